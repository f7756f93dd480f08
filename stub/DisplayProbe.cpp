/*
 * Probes whether a display can actually be reached by connecting to it, not by trusting the
 * environment alone. DisplayReachable tries a Qt platform other than xcb or wayland, then the
 * Wayland socket, then the X server, and stops at the first success. Each socket probe opens a
 * fresh close-on-exec socket, connects with a bounded wait through ConnectWithin and closes it
 * again, so no connection stays open. Environment reads an unset variable as an empty string,
 * which every probe treats as absent.
 */
#include "DisplayProbe.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quiba::stub {

namespace {

// The bound holds per connect attempt; TcpAnswers may try several addresses, each waiting up to
// two seconds.
constexpr int kConnectTimeoutMs = 2000;
// X display number n listens on TCP port 6000 + n, so "host:2" is probed on port 6002.
constexpr int kX11BasePort = 6000;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Connects a non-blocking socket and waits a bounded time for the answer.
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A non-blocking connect may still finish at once, which is common for local sockets;
    // otherwise EINPROGRESS means it is still pending.
    if (::connect(fd, address, length) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    pollfd wait{fd, POLLOUT, 0};
    // poll gives 0 on timeout and -1 on error; only 1 means the socket became writable.
    if (::poll(&wait, 1, kConnectTimeoutMs) != 1)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    // Writable alone does not mean connected: SO_ERROR holds the outcome of the pending connect,
    // for example a refused connection.
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// A local stream socket at path; abstract: in the abstract namespace (leading NUL).
bool LocalSocketAnswers(const std::string& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a NUL byte in sun_path; address was zeroed, so that byte is
    // already there and the name is copied after it.
    const size_t offset = abstract ? 1 : 0;
    // A name that does not fit, with room left for the terminator, is treated as not answering
    // rather than cut short.
    if (path.size() + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The length counts exactly the name bytes and no terminator; for an abstract name every byte
    // within the length is part of the name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool answered = ConnectWithin(fd, reinterpret_cast<const sockaddr*>(&address), length);
    ::close(fd);
    return answered;
}

bool TcpAnswers(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // hints leaves the family unspecified, so both IPv4 and IPv6 addresses of the host come back
    // and are tried in order.
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool answered = false;
    // The loop stops at the first address that answers; sockets that cannot be created are
    // skipped.
    for (addrinfo* at = found; at && !answered; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0)
            continue;
        answered = ConnectWithin(fd, at->ai_addr, at->ai_addrlen);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return answered;
}

// DISPLAY is "[host]:number[.screen]"; without a host (or "unix") the server listens
// on a local socket, else on TCP port 6000 + number.
bool X11Reachable()
{
    const std::string display = Environment("DISPLAY");
    // The last colon separates the number, so a host containing colons of its own keeps them.
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = display.substr(0, colon);
    // "host:10.0" gives host "host" and number "10"; in ":1" there is no dot, find returns npos
    // and substr takes the rest, "1".
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    // Digits only and at most five of them, so the std::stoi below cannot overflow.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5)
        return false;
    if (host.empty() || host == "unix") {
        const std::string socket = "/tmp/.X11-unix/X" + number;
        // ":0" gives "/tmp/.X11-unix/X0", tried first in the abstract namespace, then as a file in
        // the file system.
        return LocalSocketAnswers(socket, true) || LocalSocketAnswers(socket, false);
    }
    return TcpAnswers(host, kX11BasePort + std::stoi(number));
}

bool WaylandReachable()
{
    std::string socket = Environment("WAYLAND_DISPLAY");
    if (socket.empty())
        return false;
    // A relative name such as "wayland-0" lives in XDG_RUNTIME_DIR; without that folder it cannot
    // be found and counts as unreachable.
    if (socket.front() != '/') {
        const std::string runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        socket = runtime + "/" + socket;
    }
    return LocalSocketAnswers(socket, false);
}

// A chosen platform that shows its windows without X11 or Wayland.
bool OtherPlatformChosen()
{
    const std::string platform = Environment("QT_QPA_PLATFORM");
    // rfind with position 0 is a prefix test, so "xcb" and any value starting with "wayland" count
    // as needing a display; any other non-empty value counts as able.
    return !platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0;
}

}  // namespace

bool DisplayReachable()
{
    // The environment check needs no connection, so it goes first; with short-circuiting, a
    // working Wayland socket is enough even when DISPLAY is stale.
    return OtherPlatformChosen() || WaylandReachable() || X11Reachable();
}

}  // namespace quiba::stub

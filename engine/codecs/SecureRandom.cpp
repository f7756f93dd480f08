/*
 * Fills a buffer from getrandom, retrying interrupted calls and taking short reads in turn. When
 * getrandom fails or returns nothing, it falls back to reading /dev/urandom from the start of the
 * buffer.
 */
#include "codecs/SecureRandom.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "base/Exception.h"

namespace quiba {

namespace {

// /dev/urandom for kernels or sandboxes without the getrandom call.
bool FillFromDevice(uint8_t* buffer, size_t n)
{
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, buffer + done, n - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    return done == n;
}

}  // namespace

void FillSecureRandom(uint8_t* buffer, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::getrandom(buffer + done, n - done, 0);
        // An interrupted call is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    // The device fills all n bytes again, overwriting any that getrandom already wrote.
    if (done == n || FillFromDevice(buffer, n))
        return;
    throw Exception("The system's random source is not available");
}

}  // namespace quiba

#include "WindowModuleLoader.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

// The module's bytes, placed in the program by WindowModuleImage.S.
extern "C" const char quiba_stub_window_module_start[];
extern "C" const char quiba_stub_window_module_end[];

namespace quiba::stub {

namespace {

// An anonymous file holding the bytes; -1 when the kernel offers none (before 3.17).
// The system call is made directly, so the program does not need the C library
// version that first wrapped it.
int MemoryFileWith(std::string_view bytes)
{
    const int fd = static_cast<int>(::syscall(SYS_memfd_create, "quiba-stub-window", MFD_CLOEXEC));
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<size_t>(wrote);
    }
    return fd;
}

}  // namespace

std::string_view EmbeddedWindowModule()
{
    return {quiba_stub_window_module_start,
            static_cast<size_t>(quiba_stub_window_module_end - quiba_stub_window_module_start)};
}

TWindowModule::TWindowModule(std::string_view image)
{
    if (image.empty()) {
        failure_ = "this program carries no window module";
        return;
    }
    const int fd = MemoryFileWith(image);
    if (fd < 0) {
        failure_ = std::string("no memory file for the window module: ") + std::strerror(errno);
        return;
    }
    // Local binding: the module's C++ symbols resolve to the system's runtime it links,
    // never to this program's static one (which exports none anyway).
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ::close(fd);
    if (!handle_) {
        const char* why = ::dlerror();
        failure_ = why ? why : "the window module did not load";
        return;
    }
    run_ = reinterpret_cast<QuibaStubWindowRunFunc>(::dlsym(handle_, QUIBA_STUB_WINDOW_ENTRY));
    if (!run_)
        failure_ = "the window module has no entry point";
}

TWindowModule::~TWindowModule()
{
    // The module stays loaded: Qt registers exit handlers that still run after this.
}

}  // namespace quiba::stub

#pragma once
// The window module the program carries inside itself: written to an anonymous
// memory file and loaded from there, so nothing is left on disk and nothing needs a
// writable folder. Loading fails quietly (no loader message reaches the user) when
// the machine lacks what the module links, Qt 6 Widgets above all; the program then
// works in text mode.

#include <string>
#include <string_view>

#include "WindowModuleApi.h"

namespace quiba::stub {

class TWindowModule {
public:
    // Loads the module from its bytes. Loaded() tells whether it worked; Failure() then
    // says why, for a diagnosis the user asks for.
    explicit TWindowModule(std::string_view image);
    ~TWindowModule();
    TWindowModule(const TWindowModule&) = delete;
    TWindowModule& operator=(const TWindowModule&) = delete;

    bool Loaded() const { return run_ != nullptr; }
    const std::string& Failure() const { return failure_; }
    // Shows the window for package; the exit status (only when Loaded()).
    int Run(const QuibaStubPackage& package, int argc, char** argv) const { return run_(&package, argc, argv); }

private:
    void* handle_ = nullptr;
    QuibaStubWindowRunFunc run_ = nullptr;
    std::string failure_;
};

// The module's bytes as the build placed them in the program (empty when none).
std::string_view EmbeddedWindowModule();

}  // namespace quiba::stub

#pragma once
// The program's side of the window module's interface: the package opened with the
// stub's engine, offered to the window as the plain C table of WindowModuleApi.h.
// Every call from the window is answered here, and every engine event is passed on
// to the window's callbacks; no exception crosses back to the window.

#include <string>

#include "StubEngine.h"
#include "WindowModuleApi.h"

namespace quiba::stub {

class TWindowHost {
public:
    explicit TWindowHost(const std::string& packagePath);
    TWindowHost(const TWindowHost&) = delete;
    TWindowHost& operator=(const TWindowHost&) = delete;

    const QuibaStubPackage& Package() const { return package_; }
    TStubEngine& Engine() { return engine_; }

private:
    static int EntryCount(void* context);
    static const char* EntryName(void* context, int index);
    static int MethodSupported(void* context, int index);
    static int Extract(void* context, const QuibaStubRunOptions* options, const QuibaStubRunEvents* events,
                       char* error, int capacity);
    static const char* DestDir(void* context);

    void ConnectEvents(const QuibaStubRunEvents& events);

    TStubEngine engine_;
    std::string packagePath_;
    std::string settingsBlock_;
    std::string nameText_;
    QuibaStubPackage package_{};
};

}  // namespace quiba::stub

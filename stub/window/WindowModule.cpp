// The window module's one exported function: the self-extractor program calls it,
// through the C table of WindowModuleApi.h, when a display is there and this module
// loaded (the system has Qt 6 Widgets). Everything else in the module stays hidden.
#include <QApplication>
#include <exception>

#include "ManagerPath.h"
#include "StubMainForm.h"
#include "WindowModuleApi.h"

extern "C" __attribute__((visibility("default"))) int QuibaStubWindowRun(const QuibaStubPackage* package, int argc,
                                                                          char** argv)
{
    using namespace quiba::stub;
    if (!package || package->ApiVersion != QUIBA_STUB_WINDOW_API_VERSION)
        return 2;
    // No exception may reach the program, whose C++ runtime is another one.
    try {
        QApplication app(argc, argv);
        QApplication::setApplicationName(kStubTitle);
        QApplication::setApplicationDisplayName(kStubTitle);
        QtStubPrompts prompts;
        const QString managerPath = ReadManagerPath(*OpenManagerSettings());
        TMainForm window(*package, managerPath, prompts);
        window.show();
        window.exec();
        return 0;
    } catch (const std::exception&) {
        return 2;
    } catch (...) {
        return 2;
    }
}

// Xtrahead, the self-extractor: run as the front of a package, it reads its own file
// as an archive and extracts it, in a window, or in text mode when there is no display.
#include <QApplication>
#include <QCoreApplication>

#include "ManagerPath.h"
#include "StubMainForm.h"
#include "TextModeRun.h"

namespace {

// The program's own file, whatever name or link it was started by.
const QString kOwnFile = QStringLiteral("/proc/self/exe");

// True when no window system can be reached: neither X11 nor Wayland is named and no
// other Qt platform was chosen.
bool NoDisplay()
{
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace quiba::stub;
    if (NoDisplay()) {
        QCoreApplication app(argc, argv);
        TTerminalConsole console;
        console.Warn(kNoDisplayNotice);
        return TTextModeRun(kOwnFile, console).Run();
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(kStubTitle);
    QApplication::setApplicationDisplayName(kStubTitle);
    QtStubPrompts prompts;
    const QString managerPath = ReadManagerPath(*OpenManagerSettings());
    TMainForm window(kOwnFile, managerPath, prompts);
    window.show();
    window.exec();
    return 0;
}

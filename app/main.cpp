// The Quiba archive manager: builds the option store, shows the main window, and
// saves everything again at the end.
#include <QApplication>
#include <algorithm>

#include "app/desktop/Association.h"
#include "app/desktop/DesktopExtraction.h"
#include "app/desktop/ZipAssociationCheck.h"
#include "app/window/MainForm.h"
#include "dialogs/AssocDialog.h"
#include "dialogs/TipOfDay.h"
#include "uibase/FileStyles.h"
#include "uibase/Options.h"
#include "uibase/QtPrompts.h"
#include "uibase/SettingsLocation.h"

int main(int argc, char** argv)
{
    using namespace quiba::app;
    QApplication app(argc, argv);
    // No display name: the platform would add it to every window's title, and each
    // window's title is exactly its own.
    QApplication::setApplicationName(QStringLiteral("Quiba"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quiba"));

    // The desktop's Extract Here and Extract to Folder: no main window, only progress.
    TExtractPlace place = TExtractPlace::Here;
    QStringList archives;
    if (ParseDesktopExtraction(QCoreApplication::arguments().mid(1), place, archives)) {
        // Only the thread setting counts here; nothing is saved back.
        const int workers = CreateOptionStore(OpenUserSettings())->GetOption(optWorkers).toInt();
        QtPrompts prompts;
        return RunDesktopExtraction(archives, place, prompts, static_cast<unsigned>(std::max(workers, 0)));
    }

    auto options = CreateOptionStore(OpenUserSettings());
    TFileStyleList styles;
    styles.LoadStyles(options->Settings());

    QtPrompts prompts;
    int result = 0;
    {
        TMainform window(*options, styles, prompts);
        prompts.SetParent(&window);
        window.show();
        CheckZipAssociation(*options, prompts, TZipAssociation(QCoreApplication::applicationFilePath()), &window);
        if (options->GetOption(optStartupTips).toBool()) {
            TTipOfDay tips(*options, &window);
            prompts.RunDialog(tips);
        }
        window.OpenFromCommandLine(QCoreApplication::arguments().mid(1));
        result = app.exec();
    }
    styles.SaveStyles(options->Settings());
    options->SaveAll();
    return result;
}

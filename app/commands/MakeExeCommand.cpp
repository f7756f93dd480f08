// "Make EXE File...": the open archive as a self-extracting package. The dialog and the
// build live in sfx/; the window lends them its engine and prompts, and afterwards reads
// its archive again so that nothing the build set in memory (the settings as archive
// comment) stays with the open archive.

#include <QAction>
#include <QCoreApplication>
#include <QDir>

#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "uibase/Options.h"
#include "uibase/OptionsManager.h"
#include "uibase/Prompts.h"
#include "write/VUDEvu.h"
#include "SfxBuilder.h"
#include "ZipExeDialog.h"

namespace quiba::app {

void TMainform::ConnectMakeExeCommand()
{
    connect(Actions.MakeExe, &QAction::triggered, this, &TMainform::MakeEXEFile1Click);
}

void TMainform::MakeEXEFile1Click()
{
    if (EngineRunning)
        return;
    TEngineRunGuard running(*this);
    // The package's "Run Quiba" starts the program that built it: recorded now, where
    // the self-extractor looks, not only when this window closes.
    options_.SetOption(optQuibaPath, QDir::toNativeSeparators(QCoreApplication::applicationFilePath()), true);
    options_.Settings().sync();

    sfx::TZIPEXE dialog(this);
    sfx::TSfxBuilder builder(*engine_, prompts_, ArchiveName);
    if (StartPackage)
        builder.StartPackage = StartPackage;
    dialog.OnHelp = [this](const QString& topic) { ShowHelpTopic(topic); };
    dialog.OnCreate = [&builder](sfx::TZIPEXE& d) { builder.Build(d.SettingsLines()); };

    engine_->CloseArchive();
    engine_->SetZipName(std::string());
    prompts_.RunDialog(dialog);

    QString failure = builder.Failure;
    engine_->CloseArchive();
    engine_->SetZipName(ArchiveName.toStdString());
    try {
        if (!ArchiveName.isEmpty())
            engine_->ReadDirectory();
    } catch (const std::exception& error) {
        if (failure.isEmpty())
            failure = QString::fromStdString(error.what());
    }
    ReportFailure(failure);
}

}  // namespace quiba::app

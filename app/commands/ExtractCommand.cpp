// The Extract command: the extract dialog, then an extraction run of all or the
// selected entries into the chosen folder.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "base/ZipExceptions.h"
#include "dialogs/ExtractDialog.h"
#include "uibase/Options.h"
#include "uibase/Prompts.h"
#include "uibase/SizeFormat.h"
#include "uibase/WaitCursor.h"
#include "write/VUDEvu.h"

namespace quiba::app {

void TMainform::ErrorBox(const QString& text)
{
    prompts_.Message(QStringLiteral("Quiba"), text, MessageIcon::Error, mbOk, mbOk);
}

void TMainform::ReportFailure(const QString& failure)
{
    if (failure.isEmpty())
        return;
    log_->AddError(failure);
    // The user chose to close during the run: its cancellation needs no box.
    if (!ClosePending)
        ErrorBox(failure);
}

void TMainform::ExtractCommand()
{
    quiba::TVOZEvOvo& engine = *engine_;
    engine.SetZipName(ArchiveName.toStdString());
    engine.FilesList.clear();
    if (!QFileInfo::exists(ArchiveName)) {
        log_->AddError(QStringLiteral("file not found: ") + ArchiveName);
        log_->AddDetail(QStringLiteral("The file you are working on no longer exists"));
        ErrorBox(QStringLiteral("Error: file not found: ") + ArchiveName);
        return;
    }
    {
        TExtract dialog(options_, engine, prompts_, ExtractDestination, this);
        dialog.OnHelp = [this](const QString& anchor) { ShowHelpTopic(anchor); };
        // Relative names typed into the dialog are taken from the folder its tree shows;
        // when that folder cannot be made current, the tree starts at the home folder.
        const QString shown = dialog.TreeFolder();
        if (shown.isEmpty() || !QDir::setCurrent(shown))
            dialog.ShowTreeFolder(QDir::homePath());
        if (prompts_.RunDialog(dialog) != QDialog::Accepted)
            return;
        engine.RetainAttributes = dialog.SetOriginalAttributes().isChecked();
        engine.SetRootDir(dialog.RootDirectory().text().toStdString());
    }
    uint32_t started = 0;
    StartTiming(started);
    if (ExtractDestination.isEmpty()) {
        log_->AddError(QStringLiteral("No extract directory specified"));
        return;
    }
    int count = 0;
    QString failure;
    QString declined;
    {
        TEngineRunGuard running(*this);
        TWaitCursor cursor;
        // A line for each file extracted: written in chunks, so that tens of thousands
        // of files do not hold the window.
        TLogDisplay::TBatch logBatch(*log_);
        engine.FilesList.clear();
        const bool allFiles = options_.GetOption(optAllFiles).toBool();
        const QList<int> rows = allFiles ? QList<int>() : CollectSelectedItems();
        if (!allFiles && rows.isEmpty()) {
            log_->AddError(QStringLiteral("Extracting selected files, but no files selected"));
            ErrorBox(QStringLiteral("Error - no files selected"));
            return;
        }
        engine.DoAll = allFiles;
        engine.SetDestDir(ExtractDestination.toStdString());
        engine.RecreateDirs = options_.GetOption(optZipDirs).toBool();
        try {
            engine.SetZipName(ArchiveName.toStdString());
        } catch (const quiba::EIncompleteZip&) {
        }
        // The selected rows go to the engine by index: each is extracted as itself.
        SelectEngineEntries(rows);
        try {
            count = engine.Extract();
        } catch (const quiba::ENotEnoughRoom& error) {
            // The user was asked whether to extract anyway and said no: the log tells why
            // nothing was extracted, without a box repeating the question.
            declined = QString::fromUtf8(error.what());
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    engine.DoAll = false;
    if (!declined.isEmpty()) {
        log_->AddError(declined);
        return;
    }
    // A run that ended in an error did not finish: the error is shown (with the normal
    // cursor back) instead of a "Done in" line that would read as success.
    if (!failure.isEmpty()) {
        ReportFailure(failure);
        return;
    }
    log_->AddStatus(QStringLiteral("Done in %1").arg(ElapsedText(started)));
    log_->AddDetail(QString::number(count) +
                    (count == 1 ? QStringLiteral(" file was extracted") : QStringLiteral(" files were extracted")));
    if (started > 10000 && options_.GetOption(optBeepOnLongOps).toBool())
        QApplication::beep();
}

}  // namespace quiba::app

// The commands that write the archive: Add (through the add dialog), Remove Files,
// Fix ZIP, the archive comment and the in-place entry comment.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "app/glue/BeepRule.h"
#include "app/list/ArchiveListModel.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "base/ZipExceptions.h"
#include "dialogs/AddForm.h"
#include "dialogs/CommentEditor.h"
#include "uibase/Options.h"
#include "uibase/Prompts.h"
#include "uibase/SizeFormat.h"
#include "uibase/WaitCursor.h"
#include "write/VUDEvu.h"

namespace quiba::app {

namespace {

// The text the in-place comment field shows while several rows are selected.
const QString kMultipleFiles = QStringLiteral("<Multiple Files>");

quiba::TZipAction ZipActionOf(int index)
{
    switch (index) {
    case 0: return quiba::zaReplace;
    case 2: return quiba::zaFreshen;
    default: return quiba::zaUpdate;
    }
}

}  // namespace

void TMainform::ConnectUpdateCommands()
{
    connect(Actions.AddFiles, &QAction::triggered, this, &TMainform::AddButClick);
    connect(Actions.RemoveFiles, &QAction::triggered, this, &TMainform::DeleteButClick);
    connect(Actions.FixZip, &QAction::triggered, this, &TMainform::FixZIP1Click);
    connect(Actions.ZipComment, &QAction::triggered, this, &TMainform::ZipComment1Click);
    // The toolbar's "Add" and the status bar's comment indicator trigger these actions.
}

void TMainform::AddButClick()
{
    quiba::TVUDEvu& engine = *engine_;
    Busy = true;
    if (ArchiveName.isEmpty()) {
        log_->AddError(QStringLiteral("Open a zip file first"));
        ErrorBox(QStringLiteral("Error - open a zip file first"));
        return;
    }
    engine.FilesList.clear();
    uint32_t started = 0;
    QStringList entries;
    bool storePaths = false;
    bool recurse = false;
    {
        TAddForm dialog(options_, engine, prompts_, this);
        dialog.OnHelp = [this](const QString& anchor) { ShowHelpTopic(anchor); };
        dialog.SelectionList().clear();
        const int result = prompts_.RunDialog(dialog);
        const QString folder = dialog.CurrentFolder();
        if (!folder.isEmpty())
            QDir::setCurrent(folder);
        if (result != QDialog::Accepted)
            return;
        StartTiming(started);
        engine.PackLevel = dialog.CompressionLevel().value();
        engine.SetRootDir(dialog.RootDirectory().text().toStdString());
        engine.SetStoreVolumes(dialog.SaveVolumeInfo().isChecked());
        engine.Store83Names = dialog.DosNames().isChecked();
        engine.DosNames = dialog.NamesForOldTools().isChecked();
        engine.StoreSymLinks = dialog.StoreLinks().isChecked();
        engine.Encryption = dialog.UsesAes() ? quiba::TEncryption::Aes256 : quiba::TEncryption::Traditional;
        engine.ZipAction = ZipActionOf(dialog.ExistingComponents());
        entries = dialog.Entries();
        storePaths = dialog.SaveFolderInfo().isChecked();
        recurse = dialog.RecurseFolders().isChecked();
    }
    if (entries.isEmpty()) {
        log_->AddError(QStringLiteral("No files selected for adding"));
        return;
    }

    int count = 0;
    QString failure;
    {
        TEngineRunGuard running(*this);
        Busy = true;
        TWaitCursor cursor;
        try {
            engine.SetZipName(ArchiveName.toStdString());
            engine.FilesList.clear();
            for (const QString& entry : entries)
                engine.FilesList.push_back(entry.toStdString());
            engine.SetStorePaths(storePaths);
            engine.Recurse = recurse;
            try {
                count = engine.ZipFiles();
            } catch (const quiba::EIncompleteZip&) {
                count = 0;
            }
            LogAdditionDone(count, started);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    // The list shows what is on disk now, also after a failed run (which left the
    // archive as it was).
    ReloadArchive();
    ReportFailure(failure);
}

// The lines that close a run adding files, and the beep that may follow it.
void TMainform::LogAdditionDone(int count, uint32_t& started)
{
    log_->AddStatus(QStringLiteral("Done in %1").arg(ElapsedText(started)));
    log_->AddDetail(QString::number(count) +
                    (count == 1 ? QStringLiteral(" file was added") : QStringLiteral(" files were added")));
    ApplyBeepRule(options_, started);
}

void TMainform::DeleteButClick()
{
    quiba::TVUDEvu& engine = *engine_;
    try {
        engine.SetZipName(ArchiveName.toStdString());
    } catch (const quiba::EIncompleteZip&) {
    }
    const QList<int> rows = CollectSelectedItems();
    if (rows.isEmpty()) {
        log_->AddError(QStringLiteral("No files to delete"));
        ErrorBox(QStringLiteral("Error - no files to delete"));
        return;
    }
    const int answer = prompts_.Message(QStringLiteral("Confirm"),
                                        QStringLiteral("Delete selected files from: ") + ArchiveName + QLatin1Char('?'),
                                        MessageIcon::Question, mbYes | mbNo, mbYes);
    if (answer != mbYes)
        return;
    QString failure;
    {
        TEngineRunGuard running(*this);
        // Rewriting a large archive takes a while: the bar shows it and Escape stops it
        // (the archive then stays as it was).
        StartProgress(100, QStringLiteral("Removing files, press ESC to cancel"));
        engine.FilesList.clear();
        for (int row : rows)
            engine.FilesList.push_back(ItemFullName(row).toStdString());
        try {
            engine.RemoveEntries();
        } catch (const std::exception&) {
            // A removal that fails leaves the archive as it was; the reload shows it.
        }
        double total = 0;
        for (int i = 0; i < engine.EntryCount(); ++i)
            total += engine.EntrySize(i);
        CalcTotSize(total);
        try {
            engine.SaveChanges();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        EndProgress();
    }
    ReloadArchive();
    ReportFailure(failure);
}

void TMainform::FixZIP1Click()
{
    QString failure;
    QString fixedName;
    int written = 0;
    {
        TEngineRunGuard running(*this);
        TWaitCursor cursor;
        const std::string before = engine_->ZipName();
        try {
            written = engine_->RepairArchive();
            // A repair that wrote a file leaves the engine on it; a cancelled one does not.
            if (engine_->ZipName() != before)
                fixedName = QString::fromStdString(engine_->ZipName());
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    if (fixedName.isEmpty()) {
        ReloadArchive();
        ReportFailure(failure);
        return;
    }
    // The user is told where the repaired copy went and what it holds, and may go on
    // with it; otherwise the window stays on the archive it showed.
    const QString holds = written == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(written);
    log_->AddStatus(QStringLiteral("Fixed archive written to ") + fixedName);
    log_->AddDetail(QStringLiteral("It holds ") + holds);
    const int answer = prompts_.Message(QStringLiteral("Fix ZIP"),
                                        QStringLiteral("The fixed archive was written to %1 and holds %2.\n\n"
                                                       "Do you want to open it?")
                                            .arg(fixedName, holds),
                                        MessageIcon::Question, mbYes | mbNo, mbYes);
    if (answer == mbYes)
        OpenArchive(fixedName, true);
    else
        ReloadArchive();
}

void TMainform::ZipComment1Click()
{
    quiba::TVUDEvu& engine = *engine_;
    QString failure;
    try {
        TCommentEditor editor(this);
        if (!engine.ZipName().empty()) {
            const QString current = QString::fromStdString(engine.ArchiveComment());
            editor.Prepare(QFileInfo(QString::fromStdString(engine.ZipName())).fileName(),
                           engine.HasArchiveComment() ? current : QString());
            if (prompts_.RunDialog(editor) == QDialog::Accepted) {
                // The editor shows line breaks as "\n"; a comment written with "\r\n"
                // that was not edited stays as it was.
                const QString text = editor.Editor().toPlainText();
                QString shown = current;
                shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                if (text != shown)
                    engine.SetArchiveComment(text.toStdString());
            }
        }
        TEngineRunGuard running(*this);
        StartProgress(100, QStringLiteral("Saving changes, press ESC to cancel"));
        engine.SaveChanges();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    EndProgress();
    SetCommentIndicator(!engine.ArchiveComment().empty());
    ReportFailure(failure);
}

void TMainform::InPlaceCommentAcceptText(const QString& text)
{
    const QList<int> rows = CollectSelectedItems();
    // With several rows the field shows a placeholder, not a comment: accepting it
    // unchanged would overwrite every selected entry's comment with it.
    if (rows.size() >= 2 && text == kMultipleFiles)
        return;
    QString failure;
    {
        TEngineRunGuard running(*this);
        try {
            for (int row : rows) {
                const int entry = listModel_->EntryIndexOf(ItemFullName(row));
                if (entry < 0)
                    continue;
                engine_->SetEntryComment(entry, text.toStdString());
                engine_->SaveChanges();
                RefreshItem(row);
            }
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    ReportFailure(failure);
}

}  // namespace quiba::app

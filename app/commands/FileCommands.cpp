// The commands on the archive file itself: New, Save As, Copy, Move and Delete ZIP File,
// and Test ZIP; and the wiring of these and of the entry commands (EntryCommands.cpp).

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QTreeView>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <utility>
#include <unistd.h>

#include "app/desktop/ShellFileOperation.h"
#include "app/glue/BeepRule.h"
#include "app/list/QuibaListView.h"
#include "app/settings/RecentDocuments.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "app/window/WindowExtras.h"
#include "base/ZipExceptions.h"
#include "dialogs/BrowseFolderDlg.h"
#include "platform/NativePath.h"
#include "uibase/Options.h"
#include "uibase/Prompts.h"
#include "uibase/SizeFormat.h"
#include "write/VUDEvu.h"

namespace quiba::app {

namespace {

const QString kZipFilter = QStringLiteral("ZIP files (*.zip)|*.zip|JAR Files (*.jar)|*.jar");

QString WithSeparator(const QString& folder)
{
    return folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator();
}

// Puts an empty archive (an end record and nothing else) in place of the file at path
// by one rename, so the old file is either still there or replaced, never just gone.
bool ReplaceWithEmptyArchive(const QString& path, QString& error)
{
    static const char kEmptyArchive[22] = {'P', 'K', 5, 6};
    const std::filesystem::path target(path.toStdString());
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string temporary = (folder / "QVZXXXXXX").string();
    const int handle = ::mkstemp(temporary.data());
    if (handle < 0) {
        error = QString::fromStdString(std::generic_category().message(errno));
        return false;
    }
    const bool written = ::write(handle, kEmptyArchive, sizeof kEmptyArchive) == sizeof kEmptyArchive &&
                         ::fchmod(handle, 0644) == 0 && ::fsync(handle) == 0;
    const int writeErrno = errno;
    ::close(handle);
    std::error_code renamed;
    if (written)
        std::filesystem::rename(temporary, target, renamed);
    if (!written || renamed) {
        error = QString::fromStdString(written ? renamed.message() : std::generic_category().message(writeErrno));
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace

void TMainform::ConnectFileCommands()
{
    connect(Actions.New, &QAction::triggered, this, &TMainform::NewZipButClick);
    connect(Actions.SaveAs, &QAction::triggered, this, &TMainform::SaveAs1Click);
    connect(Actions.CopyZip, &QAction::triggered, this, &TMainform::CopyZIP1Click);
    connect(Actions.MoveZip, &QAction::triggered, this, &TMainform::MoveZIP1Click);
    connect(Actions.DeleteZip, &QAction::triggered, this, &TMainform::DeleteZIP1Click);
    connect(Actions.TestZip, &QAction::triggered, this, &TMainform::TestZip);
    connect(Actions.Execute, &QAction::triggered, this, &TMainform::StringGrid1DblClick);
    connect(Actions.ViewEdit, &QAction::triggered, this, &TMainform::ViewImage1Click);
    // A double-click on a row executes it, in every view style; not while a run is in
    // progress, when the commands are closed.
    auto executeRow = [this](const QModelIndex& index) {
        if (index.isValid() && ArchiveOpen && !EngineRunning)
            StringGrid1DblClick();
    };
    connect(&list_->Details(), &QAbstractItemView::doubleClicked, this, executeRow);
    connect(&list_->Icons(), &QAbstractItemView::doubleClicked, this, executeRow);
}

bool TMainform::RunFileOperation(const QStringList& sources, int operation, const QString& target)
{
    TShellFileOperation operationRun(prompts_);
    if (PrepareShellOperation)
        PrepareShellOperation(operationRun);
    if (operationRun.Run(ShellPathList(sources), fofSilent, operation,
                         target.isEmpty() ? QString() : ShellPathList({target})))
        return true;
    if (!operationRun.Aborted) {
        log_->AddError(operationRun.ErrorText);
        ErrorBox(operationRun.ErrorText);
    }
    return false;
}

void TMainform::NewZipButClick()
{
    FileDialogRequest request;
    request.caption = QStringLiteral("Create New ZIP File");
    request.filter = kZipFilter;
    request.startFolder = options_.GetOption(optSaveDlgInitialDir).toString();
    request.mustExist = false;
    request.confirmOverwrite = false;  // the command asks itself, below
    QString name;
    if (!prompts_.OpenFile(request, name))
        return;
    options_.SetOption(optSaveDlgInitialDir, QDir::toNativeSeparators(QFileInfo(name).absolutePath()));
    if (!name.toLower().contains(QStringLiteral(".zip")))
        name += QStringLiteral(".zip");
    const QFileInfo existing(name);
    if (existing.exists() || existing.isSymLink()) {
        const int answer = prompts_.Message(QStringLiteral("Confirm"),
                                            QStringLiteral("Overwrite Existing File: ") + name + QLatin1Char('?'),
                                            MessageIcon::Question, mbYes | mbNo, mbYes);
        if (answer != mbYes)
            return;
        // The old file gives way to an empty archive in one step: should anything fail
        // here, the old file is still there and the window is as it was.
        QString error;
        if (!ReplaceWithEmptyArchive(name, error)) {
            const QString text = QStringLiteral("Could not replace ") + name + QStringLiteral(": ") + error;
            log_->AddError(text);
            ErrorBox(text);
            return;
        }
    }
    CloseCurrentArchive();
    Actions.SaveAs->setEnabled(true);
    const bool removable =
        engine_->VolumeProvider().IsRemovable(platform::FromNativePath(QFileInfo(name).absoluteFilePath().toStdString()));
    engine_->SetMultiMode(removable ? quiba::mmSpan : quiba::mmNone);
    if (options_.GetOption(optAddToRecentDocs).toBool() && !AddToRecentDocuments(name))
        log_->AddError(QStringLiteral("Could not add ") + name + QStringLiteral(" to the recent documents"));
    // The new name goes to the end of the recent archives.
    recentFiles_.removeAll(name);
    if (recentMax_ > 0) {
        while (recentFiles_.size() >= recentMax_)
            recentFiles_.removeLast();
        recentFiles_.append(name);
    }
    RebuildRecentMenu();
    EnableArchiveButtons(true);
    ArchiveOpen = true;
    ArchiveName = name;
    DoMainMenuUpdate();
    CalcTotSize(0);
}

void TMainform::SaveAs1Click()
{
    FileDialogRequest request;
    request.caption = QStringLiteral("Save As");
    request.filter = kZipFilter;
    request.startFolder = SaveDialogFolder;
    request.fileName = QFileInfo(ArchiveName).fileName();
    request.mustExist = false;
    request.confirmOverwrite = false;  // the file operation asks before replacing
    QString name;
    if (!prompts_.SaveFile(request, name))
        return;
    SaveDialogFolder = WithSeparator(QDir::toNativeSeparators(QFileInfo(name).absolutePath()));
    if (RunFileOperation({ArchiveName}, foCopy, name))
        OpenArchive(name, true);
}

void TMainform::CopyZIP1Click()
{
    TBrowseFolderDlg picker(this);
    picker.SetSelectedPath(SaveDialogFolder);
    const bool accepted = prompts_.RunDialog(picker) == QDialog::Accepted;
    const QString folder = picker.SelectedPath();
    if (accepted && !folder.isEmpty())
        RunFileOperation({ArchiveName}, foCopy, WithSeparator(folder) + QFileInfo(ArchiveName).fileName());
    if (!folder.isEmpty())
        SaveDialogFolder = WithSeparator(folder);
}

void TMainform::MoveZIP1Click()
{
    TBrowseFolderDlg picker(this);
    picker.SetSelectedPath(SaveDialogFolder);
    const bool accepted = prompts_.RunDialog(picker) == QDialog::Accepted;
    const QString folder = picker.SelectedPath();
    if (!folder.isEmpty())
        SaveDialogFolder = WithSeparator(folder);
    if (!accepted || folder.isEmpty())
        return;
    // A real move: the archive is afterwards only at the new place (across file
    // systems the original goes only once the copy is complete), and the window
    // follows it there. On a failure the archive stays open where it was.
    const QString target = WithSeparator(folder) + QFileInfo(ArchiveName).fileName();
    if (RunFileOperation({ArchiveName}, foMove, target))
        OpenArchive(target, true);
}

void TMainform::DeleteZIP1Click()
{
    const int answer =
        prompts_.Message(QStringLiteral("Confirm Delete"), QStringLiteral("Do you wish to delete ") + ArchiveName + "?",
                         MessageIcon::Question, mbYes | mbNo | mbCancel, mbNo);
    if (answer != mbYes)
        return;
    const QString name = ArchiveName;
    CloseCurrentArchive();
    // A new archive that nothing was added to yet has no file to delete.
    if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
        return;
    // The desktop's trash first, so a mistaken delete can be undone; where there is no
    // trash for the file it is deleted. When the file cannot be deleted the archive
    // comes back into the window, so the user is not left looking at nothing while the
    // file is still there.
    const bool trashed = MoveToTrash ? MoveToTrash(name) : QFile::moveToTrash(name);
    if (trashed)
        return;
    if (!RunFileOperation({name}, foDelete, QString()) && QFileInfo::exists(name))
        OpenArchive(name, false);
}

void TMainform::TestZip()
{
    uint32_t elapsed = 0;
    StartTiming(elapsed);
    const int count = engine_->EntryCount();
    StartProgress(count, QStringLiteral("Testing..."));
    bool allGood = true;
    QString failure;
    QString canceled;
    {
        TEngineRunGuard running(*this);
        // A line and a verdict for each entry: written in chunks, so that tens of
        // thousands of entries do not hold the window.
        TLogDisplay::TBatch logBatch(*log_);
        auto logVerdict = [this](int i, const QString& verdict) {
            log_->AddCommand(QStringLiteral("Testing ") + QString::fromStdString(engine_->EntryPath(i)) +
                             QString::fromStdString(engine_->EntryName(i)));
            log_->AddDetail(verdict);
        };
        // One run tests every entry; each verdict is logged as it comes. The engine's
        // own lines during the test are left out; errors still show.
        int next = 0;  // the entry the run is on
        const bool doAll = engine_->DoAll;
        engine_->DoAll = true;
        // The bar shows the test over all entries: the per-entry events would restart
        // it and repaint the status line for every entry. Escape still reaches the run
        // through the engine's message processing.
        auto startUnZip = std::exchange(engine_->OnStartUnZip, nullptr);
        auto filePercent = std::exchange(engine_->OnFilePercentDone, nullptr);
        auto totalPercent = std::exchange(engine_->OnTotalPercentDone, nullptr);
        log_->Disable();
        try {
            engine_->TestEntries([&](int i, bool good, const std::string& error) {
                log_->Enable();
                logVerdict(i, good ? QStringLiteral("OK") : QStringLiteral("Damaged"));
                log_->Disable();
                // The first error that ended an entry's test is shown at the end.
                if (!error.empty() && failure.isEmpty())
                    failure = QString::fromStdString(error);
                allGood = allGood && good;
                next = i + 1;
                SetProgress(i);
                extras_->RunAdvanced(static_cast<double>(next) / std::max(count, 1));
            });
        } catch (const std::exception& error) {
            log_->Enable();
            // Stopped by Escape (or a close): the entries tested so far keep their
            // verdicts and the rest have none. Any other end (a password question
            // cancelled, a file cut short) leaves an entry that did not pass.
            if (dynamic_cast<const quiba::EUserCanceled*>(&error) && (CancelRequested || ClosePending)) {
                canceled = QString::fromUtf8(error.what());
            } else {
                if (next < count)
                    logVerdict(next, QStringLiteral("Damaged"));
                allGood = false;
                failure = QString::fromUtf8(error.what());
            }
        }
        log_->Enable();
        engine_->DoAll = doAll;
        engine_->OnStartUnZip = std::move(startUnZip);
        engine_->OnFilePercentDone = std::move(filePercent);
        engine_->OnTotalPercentDone = std::move(totalPercent);
    }
    EndProgress();
    if (!canceled.isEmpty()) {
        log_->AddError(canceled);
        return;
    }
    log_->AddStatus(allGood ? QStringLiteral("All the files are OK") : QStringLiteral("There are some Damaged Files"));
    prompts_.Message(QStringLiteral("Zip Test"),
                     allGood ? QStringLiteral("All the files are OK")
                             : QStringLiteral("There are some Damaged Files. Check the output log"),
                     MessageIcon::Information, mbOk, mbOk);
    ElapsedText(elapsed);
    ApplyBeepRule(options_, elapsed);
    if (!failure.isEmpty())
        ErrorBox(failure);
}

}  // namespace quiba::app

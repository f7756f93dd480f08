// The main window's loading of an archive into the list and the folder tree, and the
// commands that act on the list itself (open, close, selection).

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTreeView>

#include "app/glue/DiskFillGuards.h"
#include "app/list/ArchiveListModel.h"
#include "app/list/FolderTree.h"
#include "app/list/QuibaListView.h"
#include "app/settings/RecentDocuments.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "app/window/WindowExtras.h"
#include "base/ZipExceptions.h"
#include "uibase/Options.h"
#include "uibase/Prompts.h"
#include "uibase/SizeFormat.h"
#include "uibase/WaitCursor.h"
#include "write/VUDEvu.h"

namespace quiba::app {

namespace {

// Rows between two turns of the event loop while filling: often enough for Escape to
// answer at once, rare enough that a 100,000-entry list is not slowed by it.
constexpr int kRowsPerEventTurn = 256;

// Sets a flag for its lifetime and restores the earlier value on every way out.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = saved_; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

}  // namespace

TEngineRunGuard::TEngineRunGuard(TMainform& window) : window_(window), wasRunning_(window.EngineRunning)
{
    // A cancel request belongs to the run it was made in; one left from before (an
    // Escape pressed while nothing ran) must not end this one. Only a close that is
    // waiting for runs to end keeps cancelling.
    if (!wasRunning_)
        window_.CancelRequested = window_.ClosePending;
    window_.EngineRunning = true;
    window_.DoMainMenuUpdate();
}

TEngineRunGuard::~TEngineRunGuard()
{
    window_.EngineRunning = wasRunning_;
    if (!wasRunning_) {
        window_.Busy = false;
        window_.CancelRequested = false;
    }
    window_.DoMainMenuUpdate();
    window_.EnableArchiveButtons(window_.ArchiveOpen);
    if (!wasRunning_)
        window_.RunEnded();
}

void TMainform::RunEngineOperation(const std::function<void()>& work)
{
    TEngineRunGuard running(*this);
    work();
}

void TMainform::connectArchiveCommands()
{
    connect(Actions.ExtractFiles, &QAction::triggered, this, &TMainform::ExtractCommand);
    connect(Actions.Open, &QAction::triggered, this, &TMainform::OpenCommand);
    connect(Actions.Close, &QAction::triggered, this, &TMainform::CloseCurrentArchive);
    connect(Actions.SelectAll, &QAction::triggered, this, [this] { SelectRows(1); });
    connect(Actions.SelectNone, &QAction::triggered, this, [this] { SelectRows(0); });
    connect(Actions.InvertSelection, &QAction::triggered, this, [this] { SelectRows(2); });
    connect(this, &TMainform::RecentFileChosen, this, [this](const QString& path) { OpenArchive(path, true); });
    // The list follows the tree's current folder, whether moved by mouse or keyboard;
    // not while the tree is being rebuilt or the list filled.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!fillingList_ && !EngineRunning)
            FillList(QStringLiteral("Creating icons..."), false, {});
    });
    // Keyboard shortcuts must follow the archive and the selection too, not only menus.
    connect(list_->Details().selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainform::DoMainMenuUpdate);
    ConnectUpdateCommands();
    ConnectFileCommands();
    ConnectMakeExeCommand();
    ConnectToolCommands();
}

void TMainform::SetCaption(const QString& caption)
{
    // The window's own title only: the application's display name would be added to
    // every window's title by the platform.
    setWindowTitle(caption);
}

void TMainform::OpenCommand()
{
    FileDialogRequest request;
    request.caption = QStringLiteral("Open");
    request.filter = QStringLiteral("ZIP files (*.zip)|*.zip|JAR Files (*.jar)|*.jar");
    request.startFolder = options_.GetOption(optOpenDlgInitialDir).toString();
    request.mustExist = true;
    QString chosen;
    if (!prompts_.OpenFile(request, chosen))
        return;
    engine_->Password.clear();
    OpenArchive(chosen, true);
    options_.SetOption(optOpenDlgInitialDir, QDir::toNativeSeparators(QFileInfo(ArchiveName).absolutePath()));
}

void TMainform::OpenFromCommandLine(const QStringList& parameters)
{
    if (!ArchiveName.isEmpty() || parameters.isEmpty())
        return;
    const QString joined = JoinCommandLine(parameters);
    if (joined.isEmpty())
        return;
    // The name as stored on disk; a path naming no file is used unchanged, which
    // leads to the question whether to create it.
    const QFileInfo info(joined);
    const QString path = info.exists() ? info.absoluteFilePath() : joined;
    OpenArchive(QDir::toNativeSeparators(path), true);
}

void TMainform::OpenArchive(const QString& path, bool log)
{
    // Another archive: edited copies of the old one are offered back first.
    const auto opening = extras_->Opening(path);
    uint32_t started = 0;
    StartTiming(started);
    // Loading is a run like any other: nothing else starts meanwhile, and closing the
    // window waits for it to stop.
    TEngineRunGuard running(*this);
    {
        TFlagScope rebuilding(fillingList_);
        treeModel_->clear();
    }
    Busy = true;
    if (!log)
        log_->Disable();
    if (!ClosePending)
        CancelRequested = false;
    // An archive opened read-only for listing stays so when it is loaded again.
    if (path != ArchiveName)
        engine_->ListOverlapping = false;
    ArchiveName = path;
    engine_->SetMultiMode(quiba::mmNone);
    CloseCurrentArchive();

    auto load = [&] {
        if (path.trimmed().isEmpty())
            return;
        SetCaption(QStringLiteral("Quiba - [") + path + QLatin1Char(']'));
        if (!QFileInfo::exists(path)) {
            const int answer =
                prompts_.Message(QStringLiteral("Create New ZIP"),
                                 QStringLiteral("The specified file does not exist do you wish to create it?"),
                                 MessageIcon::Question, mbYes | mbNo | mbCancel, mbYes);
            if (answer != mbYes)
                return;
        }
        // A name ending in "?" makes the engine ask for the file: the one chosen is the
        // archive from here on.
        engine_->SetZipName(path.toStdString());
        const QString name = QString::fromStdString(engine_->ZipName());
        ArchiveName = name;
        SetCaption(QStringLiteral("Quiba - [") + name + QLatin1Char(']'));
        if (options_.GetOption(optAddToRecentDocs).toBool() && !AddToRecentDocuments(name))
            log_->AddError(QStringLiteral("Could not add ") + name + QStringLiteral(" to the recent documents"));
        AddRecentFile(name);
        QDir::setCurrent(QFileInfo(name).absolutePath());
        log_->AddStatus(QStringLiteral("Reading file: %1").arg(name));
        incompleteRefused_ = false;
        try {
            engine_->ReadDirectory();
        } catch (const quiba::EOverlappingEntries&) {
            // Entries that share their bytes would fill the disk when extracted: such an
            // archive is opened only when the user asks, and then for listing.
            if (!OfferListingOnly(prompts_, *log_, *engine_, ArchiveName)) {
                CloseCurrentArchive();
                return;
            }
        } catch (const quiba::EUserCanceled& error) {
            // Escape (or a close) while the directory was read: nothing half-read is shown.
            log_->AddError(QString::fromUtf8(error.what()));
            CloseCurrentArchive();
            return;
        } catch (const std::exception& error) {
            // The window shows whatever the engine still holds; the log says what failed.
            log_->AddError(QString::fromUtf8(error.what()));
        }
        if (incompleteRefused_) {
            CloseCurrentArchive();
            return;
        }
        listModel_->Clear();
        engine_->Password.clear();
        ArchiveOpen = true;
        BuildFolderTree();
        if (!FillList(QStringLiteral("Loading file, press ESC to cancel"), true, [this] { CancelLoading(); }))
            return;
        SetCommentIndicator(!engine_->ArchiveComment().empty());
        log_->AddStatus(QStringLiteral("Done in %1").arg(ElapsedText(started)));
        log_->AddDetail(QStringLiteral("Contains %1 files").arg(engine_->EntryCount()));
        WarnOfLargeExpansion(*log_, *engine_);
        EnableArchiveButtons(true);
        if (started > 10000 && options_.GetOption(optBeepOnLongOps).toBool())
            QApplication::beep();
    };
    try {
        load();
    } catch (const std::exception& error) {
        // Setting the name can end in the user's refusal (the file dialog for a name
        // ending in "?" cancelled): nothing is open then, and the command ends here.
        log_->Enable();
        log_->AddError(QString::fromUtf8(error.what()));
        CloseCurrentArchive();
    }

    Busy = false;
    CancelRequested = false;
    log_->Enable();
    DoMainMenuUpdate();
    double total = 0;
    for (int i = 0; i < engine_->EntryCount(); ++i)
        total += engine_->EntrySize(i);
    CalcTotSize(total);
}

void TMainform::ReloadArchive()
{
    log_->AddStatus(QStringLiteral("Reloading Zip..."));
    OpenArchive(ArchiveName, false);
    log_->AddStatus(QStringLiteral("Done"));
}

void TMainform::CancelLoading()
{
    engine_->Cancel();
    CancelRequested = false;
    Busy = false;
    log_->AddError(QStringLiteral("Operation canceled by the user"));
    CloseCurrentArchive();
}

void TMainform::CloseCurrentArchive()
{
    if (extras_)
        extras_->ArchiveClosing();
    sizePane_->setText(QStringLiteral("Total Unzipped Size:"));
    SetCaption(QStringLiteral("Quiba"));
    treeModel_->clear();
    listModel_->Clear();
    engine_->CloseArchive();
    ArchiveOpen = false;
    SetCommentIndicator(false);
    EnableArchiveButtons(false);
    DoMainMenuUpdate();
}

bool TMainform::FillList(const QString& status, bool cancellable, const std::function<void()>& cancelAction)
{
    if (!ArchiveOpen) {
        progressBar_->hide();
        return false;
    }
    TFlagScope filling(fillingList_);
    TWaitCursor cursor;
    list_->setUpdatesEnabled(false);
    listModel_->Clear();
    const int count = engine_->EntryCount();
    StartProgress(count, status);
    const bool filtered = !tree_->isHidden();
    const QString folder = filtered ? SelectedTreeFolder() : QString();

    std::vector<TListRow> rows;
    for (int i = 0; i < count; ++i) {
        if (filtered && QString::fromStdString(engine_->EntryPath(i)) != folder)
            continue;
        if (i % kRowsPerEventTurn == 0) {
            SetProgress(i);
            QCoreApplication::processEvents();
            // A close waiting for the run stops any filling, cancellable or not.
            if ((cancellable || ClosePending) && CancelRequested) {
                listModel_->Clear();
                list_->setUpdatesEnabled(true);
                EndProgress();
                if (cancelAction)
                    cancelAction();
                return false;
            }
        }
        rows.push_back(TArchiveListModel::RowFromEngine(*engine_, i));
        // Every row filled is indexed, also those the filter field holds back for now;
        // here, between the turns of the event loop, and not after them in one piece.
        listModel_->SetEntryIndex(FullNameOf(rows.back()), rows.back().entryIndex);
    }
    listModel_->BeginFill();
    for (TListRow& row : rows)
        listModel_->AddRow(std::move(row));
    listModel_->EndFill();
    EndProgress();
    list_->setUpdatesEnabled(true);
    return true;
}

void TMainform::BuildFolderTree()
{
    if (tree_->isHidden())
        return;
    TFlagScope rebuilding(fillingList_);
    tree_->setUpdatesEnabled(false);
    QStringList paths;
    paths.reserve(engine_->EntryCount());
    for (int i = 0; i < engine_->EntryCount(); ++i)
        paths << QString::fromStdString(engine_->EntryPath(i));
    quiba::app::BuildFolderTree(*treeModel_, paths);
    tree_->expand(treeModel_->index(0, 0));
    tree_->setUpdatesEnabled(true);
}

QString TMainform::SelectedTreeFolder()
{
    return quiba::app::SelectedTreeFolder(*tree_);
}

QList<int> TMainform::CollectSelectedItems() const
{
    QList<int> rows;
    for (const QModelIndex& index : list_->Details().selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TMainform::SelectEngineEntries(const QList<int>& rows)
{
    for (int i = 0; i < engine_->EntryCount(); ++i)
        engine_->SetEntrySelected(i, false);
    for (int row : rows) {
        const int entry = listModel_->Row(row).entryIndex;
        if (entry >= 0 && entry < engine_->EntryCount())
            engine_->SetEntrySelected(entry, true);
    }
}

QString TMainform::ItemFullName(int row) const
{
    return listModel_->ItemFullName(row);
}

void TMainform::RefreshItem(int row)
{
    const int entry = listModel_->EntryIndexOf(ItemFullName(row));
    if (entry < 0)
        return;
    listModel_->UpdateRow(row, TArchiveListModel::RowFromEngine(*engine_, entry), true);
}

void TMainform::SelectRows(int how)
{
    QItemSelectionModel* selection = list_->Details().selectionModel();
    const int rows = listModel_->rowCount();
    if (rows == 0)
        return;
    const QItemSelection all(listModel_->index(0, 0), listModel_->index(rows - 1, TArchiveListModel::ColumnCount - 1));
    switch (how) {
    case 0: selection->clearSelection(); break;
    case 1: selection->select(all, QItemSelectionModel::Select); break;
    default: selection->select(all, QItemSelectionModel::Toggle); break;
    }
}

void TMainform::ToggleFolderTree(bool visible)
{
    tree_->setVisible(visible);
    Actions.FolderTree->setChecked(visible);
    BuildFolderTree();
    FillList(QStringLiteral("Creating icons..."), false, {});
}

}  // namespace quiba::app

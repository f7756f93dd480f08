/*
 * Adds Extract Here, Extract to Folder and Open With to the host window, a status-bar pane with
 * the remaining time of engine runs, and passwords kept per archive. It also watches copies opened
 * with another program, so that a changed copy can go back into the archive. The engine's handlers
 * are wrapped: each wrapper calls the handler installed before it, then does its own step.
 * Opening() and ArchiveClosing() bracket changes of archive: moving to another archive offers the
 * changed copies and forgets the passwords, while reopening the same archive keeps both.
 */
#include "app/window/WindowExtras.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <utility>

#include "app/desktop/DesktopApplications.h"
#include "app/desktop/OpenWithDialog.h"
#include "app/desktop/OpenWithWatcher.h"
#include "app/list/ArchiveListModel.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainActions.h"
#include "uibase/Options.h"
#include "uibase/OptionsManager.h"
#include "uibase/Prompts.h"
#include "uibase/SizeFormat.h"
#include "uibase/WaitCursor.h"
#include "write/VUDEvu.h"

namespace quiba::app {

namespace {

// The level a copy goes back with: the level the archive's additions use.
int PackLevelFor(int addLevel)
{
    // An option value below 1 goes back at level 1, and one above 9 at level 9.
    return std::clamp(addLevel, 1, 9);
}

}  // namespace

// watcher_ and runPaneCheck_ are children of this object, and runPane_ is a child of the status
// bar. The actions belong to the host window. The actions must exist before InsertIntoMenus places
// them.
TWindowExtras::TWindowExtras(TExtrasHost& window, TPrompts& prompts, TOptionsManager& options)
    : window_(window), prompts_(prompts), options_(options), watcher_(new TOpenWithWatcher(this)),
      runPane_(new QLabel(window.HostWindow().statusBar())), runPaneCheck_(new QTimer(this))
{
    ExtractHere = new QAction(QStringLiteral("Extract Here"), &window_.HostWindow());
    ExtractHere->setObjectName(QStringLiteral("ExtractHere"));
    ExtractHere->setStatusTip(QStringLiteral("Extract all files beside the Zip file"));
    ExtractToFolder = new QAction(ExtractToFolderCaption({}), &window_.HostWindow());
    ExtractToFolder->setObjectName(QStringLiteral("ExtractToFolder"));
    ExtractToFolder->setStatusTip(QStringLiteral("Extract all files into a folder named after the Zip file"));
    OpenWith = new QAction(QStringLiteral("Open With..."), &window_.HostWindow());
    OpenWith->setObjectName(QStringLiteral("OpenWith"));
    OpenWith->setStatusTip(QStringLiteral("Opens the selected file with a program of your choice"));
    connect(ExtractHere, &QAction::triggered, this, [this] { ExtractHereCommand(TExtractPlace::Here); });
    connect(ExtractToFolder, &QAction::triggered, this, [this] { ExtractHereCommand(TExtractPlace::ToFolder); });
    connect(OpenWith, &QAction::triggered, this, &TWindowExtras::OpenWithCommand);
    InsertIntoMenus();

    runPane_->setObjectName(QStringLiteral("RunStatusPane"));
    window_.HostWindow().statusBar()->addPermanentWidget(runPane_);
    runPane_->hide();
    // A run that ended by an error sends no completion event: the pane goes once no
    // run is in progress any more.
    runPaneCheck_->setInterval(500);
    // Polls every 500 ms. It is started only once the pane first shows text, and stopped by
    // StopRun.
    connect(runPaneCheck_, &QTimer::timeout, this, [this] {
        if (!window_.IsEngineRunning())
            StopRun();
    });

    // The watcher reports here each watched copy that was written.
    watcher_->OnReady = [this](const QString& path) { CopyReady(path); };
    ConnectEngineEvents();
}

TWindowExtras::~TWindowExtras() = default;

void TWindowExtras::InsertIntoMenus()
{
    // Beside Extract Files... and Execute wherever they are offered: the Actions menu
    // and the list's context menu.
    for (QMenu* menu : window_.HostWindow().findChildren<QMenu*>()) {
        const QList<QAction*> items = menu->actions();
        // Only menus holding both Extract Files and Execute at this moment get the new items;
        // other menus are skipped.
        const qsizetype extract = items.indexOf(window_.HostActions().ExtractFiles);
        const qsizetype execute = items.indexOf(window_.HostActions().Execute);
        if (extract < 0 || execute < 0)
            continue;
        // Inserting before the item that follows Extract Files puts the two new items right after
        // it; when Extract Files is last, nullptr appends them.
        menu->insertActions(extract + 1 < items.size() ? items.at(extract + 1) : nullptr,
                            {ExtractHere, ExtractToFolder});
        menu->insertAction(execute + 1 < items.size() ? items.at(execute + 1) : nullptr, OpenWith);
        // Enabled states and the folder caption are worked out again each time one of these menus
        // opens.
        connect(menu, &QMenu::aboutToShow, this, &TWindowExtras::UpdateActions);
    }
    // Keyboard shortcuts and toolbar states follow the selection, as the menus do.
    connect(window_.ArchiveList().selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TWindowExtras::UpdateActions);
}

void TWindowExtras::UpdateActions()
{
    // An archive must be open and no engine run may be in progress.
    const bool open = window_.HasOpenArchive() && !window_.IsEngineRunning();
    ExtractHere->setEnabled(open);
    ExtractToFolder->setEnabled(open);
    ExtractToFolder->setText(ExtractToFolderCaption(window_.HasOpenArchive() ? window_.OpenArchiveName() : QString()));
    // Open With needs exactly one selected row.
    OpenWith->setEnabled(open && window_.SelectedCount() == 1);
}

// ---- Engine events: kept passwords and the run status ----------------------------------

void TWindowExtras::ConnectEngineEvents()
{
    quiba::TVUDEvu& e = window_.Engine();
    // The window's handler is moved into the wrapper, which calls it. A handler assigned after
    // this replaces the wrapper and the extras' step along with it.
    auto askPassword = std::move(e.OnBadPassword);
    e.OnBadPassword = [this, askPassword](quiba::TVOZEvOvo& sender, int index, std::string& password) {
        // A password typed for this archive before is tried first, without a word.
        const std::string kept = passwords_.Offer(window_.OpenArchiveName(), password);
        // A non-empty kept password is used and the earlier handler is never asked. Otherwise that
        // handler asks, and whatever password it leaves is remembered for this archive.
        if (!kept.empty()) {
            password = kept;
            return;
        }
        if (askPassword)
            askPassword(sender, index, password);
        passwords_.Remember(window_.OpenArchiveName(), password);
    };
    auto startUnZip = std::move(e.OnStartUnZipInfo);
    e.OnStartUnZipInfo = [this, startUnZip](quiba::TVOZEvOvo& sender, int files, int64_t bytes, bool& stop) {
        if (startUnZip)
            startUnZip(sender, files, bytes, stop);
        // A negative byte count becomes 0, and RunProgress then shows no rate.
        StartRun(static_cast<uint64_t>(std::max<int64_t>(bytes, 0)));
    };
    auto startZip = std::move(e.OnStartZipInfo);
    e.OnStartZipInfo = [this, startZip](quiba::TVUDEvu& sender, int files, int64_t bytes, quiba::TEndCentral& end,
                                        bool& stop) {
        if (startZip)
            startZip(sender, files, bytes, end, stop);
        StartRun(static_cast<uint64_t>(std::max<int64_t>(bytes, 0)));
    };
    auto total = std::move(e.OnTotalPercentDone);
    e.OnTotalPercentDone = [this, total](quiba::TVOZEvOvo& sender, int percent) {
        if (total)
            total(sender, percent);
        // A percentage becomes a share: 40 becomes 0.4.
        RunAdvanced(percent / 100.0);
    };
    auto unzipped = std::move(e.OnUnZipComplete);
    e.OnUnZipComplete = [this, unzipped](quiba::TVOZEvOvo& sender, int count) {
        if (unzipped)
            unzipped(sender, count);
        StopRun();
    };
    auto zipped = std::move(e.OnZipComplete);
    e.OnZipComplete = [this, zipped](quiba::TVUDEvu& sender, int count) {
        if (zipped)
            zipped(sender, count);
        StopRun();
    };
}

void TWindowExtras::StartRun(uint64_t totalBytes)
{
    // The pane stays hidden until Update has something to say, which is after the quiet period.
    runProgress_.Start(totalBytes);
    runPane_->clear();
    runPane_->hide();
}

void TWindowExtras::RunAdvanced(double done)
{
    const QString text = runProgress_.Update(done);
    if (text.isEmpty())
        return;
    runPane_->setText(text);
    runPane_->show();
    if (!runPaneCheck_->isActive())
        runPaneCheck_->start();
}

void TWindowExtras::StopRun()
{
    runProgress_.Stop();
    runPane_->hide();
    runPane_->clear();
    runPaneCheck_->stop();
}

// ---- Extract Here, Extract to Folder ---------------------------------------------------

void TWindowExtras::ExtractHereCommand(TExtractPlace place)
{
    // Returns silently when no archive is open or a run is already in progress.
    if (!window_.HasOpenArchive() || window_.IsEngineRunning())
        return;
    TLogDisplay& log = window_.Log();
    const QString archive = window_.OpenArchiveName();
    // A missing archive file is logged and shown before any engine run starts.
    if (!QFileInfo::exists(archive)) {
        log.AddError(QStringLiteral("file not found: ") + archive);
        window_.ErrorBox(QStringLiteral("Error: file not found: ") + archive);
        return;
    }
    uint32_t started = 0;
    StartTiming(started);
    TExtractHereResult result;
    // result is set inside the operation through the by-reference capture. Each existing file
    // needs a Yes to be replaced, and No is the default.
    window_.RunEngineOperation([&] {
        TWaitCursor cursor;
        result = RunExtractHere(window_.Engine(), archive, place, [this](const QString& file) {
            return prompts_.Message(QStringLiteral("Confirm Replace"),
                                    QStringLiteral("Replace existing copy of ") + file + QLatin1Char('?'),
                                    MessageIcon::Question, mbYes | mbNo, mbNo) == mbYes;
        });
    });
    // On failure only the failure is reported; the done lines are not logged.
    if (!result.failure.isEmpty()) {
        window_.ReportFailure(result.failure);
        return;
    }
    log.AddStatus(QStringLiteral("Done in %1").arg(ElapsedText(started)));
    log.AddDetail(QString::number(result.count) + (result.count == 1 ? QStringLiteral(" file was extracted")
                                                                     : QStringLiteral(" files were extracted")));
    log.AddDetail(QStringLiteral("Extracted to ") + result.destination);
}

// ---- Open With, and the watched copies -------------------------------------------------

void TWindowExtras::OpenWithCommand()
{
    const QList<int> rows = window_.CollectSelectedItems();
    // Several selected rows are also turned away, with the same log line.
    if (rows.size() != 1) {
        window_.Log().AddError(QStringLiteral("No files selected"));
        return;
    }
    QStringList paths;
    // Anything but 1 (every entry extracted) stops here; see ExtractItemsToTemp for the other
    // codes.
    if (window_.ExtractItemsToTemp(rows, paths) != 1)
        return;
    const QString path = paths.first();
    const QString fileName = window_.ListModel().Row(rows.first()).fileName;
    // The MIME type of the extracted copy chooses which applications are offered.
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    TOpenWithDialog dialog(fileName, ApplicationsForType(type), &window_.HostWindow());
    if (prompts_.RunDialog(dialog) != QDialog::Accepted)
        return;
    TDesktopApplication app;
    if (!dialog.Chosen(app))
        return;
    const QStringList command = CommandLineFor(app, path);
    // Watched from before the program starts: whatever it writes counts as a change.
    WatchOpenedCopy(rows.first(), path, 0);
    qint64 programId = 0;
    // An empty command or a failed start drops the watch, so the copy is never offered back.
    if (command.isEmpty() ||
        !QProcess::startDetached(command.first(), command.mid(1), QFileInfo(path).absolutePath(), &programId)) {
        watcher_->Unwatch(path);
        window_.Log().AddError(QStringLiteral("Could not start ") + app.name);
        return;
    }
    watcher_->SetProgram(path, programId);
    window_.Log().AddInfo(QStringLiteral("Opened %1 with %2").arg(fileName, app.name));
}

void TWindowExtras::WatchOpenedCopy(int row, const QString& path, qint64 programId)
{
    quiba::TVUDEvu& engine = window_.Engine();
    const TListRow& listRow = window_.ListModel().Row(row);
    TWatchedEntry entry;
    entry.copyPath = path;
    entry.fullName = window_.ItemFullName(row);
    // Only encrypted rows carry a password: the engine's current one, or else the latest password
    // kept for the archive.
    if (listRow.encrypted) {
        // The password that has just opened it: the engine keeps the one that fitted.
        entry.password = engine.Password.empty() ? passwords_.Latest(window_.OpenArchiveName()) : engine.Password;
    }
    entry.packLevel = PackLevelFor(options_.GetOption(optCompressLevel).toInt());
    // Remembered so that ArchiveClosing knows there are copies to offer.
    watchedArchive_ = window_.OpenArchiveName();
    watcher_->Watch(entry, programId);
}

void TWindowExtras::CopyReady(const QString& path)
{
    const TWatchedEntry* entry = watcher_->Entry(path);
    if (!entry || !window_.HasOpenArchive())
        return;
    // Not now while a run, a question or a dialog is in progress: later.
    if (asking_ || window_.IsEngineRunning() || QApplication::activeModalWidget()) {
        watcher_->Retry(path);
        return;
    }
    asking_ = true;
    const QString name = entry->fullName;
    const int answer = prompts_.Message(QStringLiteral("Quiba"),
                                        QStringLiteral("The file %1 was modified. Update it in the archive?").arg(name),
                                        MessageIcon::Question, mbYes | mbNo, mbYes);
    asking_ = false;
    // The watch may be gone by the time the question closes; then nothing is saved.
    if (!watcher_->Entry(path))
        return;
    if (answer == mbYes)
        PutBack(path);
    else
        watcher_->TakeCurrent(path);  // declined: asked again only after a further change
}

bool TWindowExtras::PutBack(const QString& path)
{
    const TWatchedEntry* watched = watcher_->Entry(path);
    if (!watched)
        return false;
    // Copied, because entry.fullName is still needed for the log after SaveEntryBack has reloaded
    // the archive.
    const TWatchedEntry entry = *watched;
    quiba::TVUDEvu& engine = window_.Engine();
    // The entry goes back as it was: encrypted with its password (or not at all) and at
    // its level, whatever earlier commands left in the engine.
    const std::string password = std::exchange(engine.Password, entry.password);
    const int level = std::exchange(engine.PackLevel, entry.packLevel);
    const bool saved = window_.SaveEntryBack(path);
    engine.Password = password;
    engine.PackLevel = level;
    if (saved) {
        // Only a successful save makes the current state of the copy the new base; a failed save
        // leaves the watch as it was.
        watcher_->TakeCurrent(path);
        window_.Log().AddInfo(QStringLiteral("Updated ") + entry.fullName);
    }
    return saved;
}

void TWindowExtras::OfferChangedCopies()
{
    // With no archive open nothing is offered, but the watches are still cleared below.
    const QStringList changed = window_.HasOpenArchive() ? watcher_->ChangedCopies() : QStringList();
    if (!changed.isEmpty()) {
        QString text;
        // One copy is named in the question; several are counted.
        if (changed.size() == 1) {
            text = QStringLiteral("The file %1 was modified. Update it in the archive?")
                       .arg(watcher_->Entry(changed.first())->fullName);
        } else {
            text = QStringLiteral("%1 files opened from the archive were modified. Update them in the archive?")
                       .arg(changed.size());
        }
        const int answer = prompts_.Message(QStringLiteral("Quiba"), text, MessageIcon::Question, mbYes | mbNo, mbYes);
        if (answer == mbYes) {
            // Each save reloads the archive: that is an opening of the same archive,
            // which keeps the watches until all are back.
            TOpeningScope saving(*this);
            for (const QString& path : changed)
                PutBack(path);
        }
    }
    // The watches and the remembered archive are dropped whether the user accepted or declined.
    watcher_->Clear();
    watchedArchive_.clear();
}

TWindowExtras::TOpeningScope::TOpeningScope(TWindowExtras& extras) : extras_(extras)
{
    // A counter rather than a flag, so that nested scopes keep opening_ above zero until the
    // outermost one ends.
    ++extras_.opening_;
}

TWindowExtras::TOpeningScope::~TOpeningScope()
{
    --extras_.opening_;
}

TWindowExtras::TOpeningScope TWindowExtras::Opening(const QString& path)
{
    // Opening the archive that is open again (a reload) keeps everything.
    if (opening_ == 0 && path != window_.OpenArchiveName())
        ArchiveClosing();
    return TOpeningScope(*this);
}

void TWindowExtras::ArchiveClosing()
{
    // Inside an opening nothing is offered or forgotten; this is how a reload or a save back keeps
    // the watches.
    if (opening_ > 0)
        return;
    if (!watchedArchive_.isEmpty())
        OfferChangedCopies();
    // The kept passwords are forgotten on every close that happens outside an opening.
    passwords_.Forget();
}

}  // namespace quiba::app

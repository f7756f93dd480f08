#pragma once
// TWindowExtras: the main window's commands and helpers beyond its menus' first set:
// "Extract Here" and "Extract to Folder" (ExtractHere.h), "Open With..." and the
// watching of entries opened in desktop programs (OpenWithWatcher.h), the passwords
// kept for the open archive (ArchivePasswords.h), and the remaining time of long runs
// in the status bar (RunProgress.h). It hooks onto the window's engine events after
// the window has installed its own, and passes every event on to them.

#include <QObject>
#include <QPointer>
#include <QString>

#include <QList>
#include <QStringList>
#include <functional>

#include "app/desktop/ExtractHere.h"
#include "app/glue/ArchivePasswords.h"
#include "app/window/RunProgress.h"

class QAction;
class QLabel;
class QMainWindow;
class QTimer;
class QTreeView;

namespace quiba {
class TVUDEvu;
}

namespace quiba::app {

class TArchiveListModel;
class TLogDisplay;
struct TMainActions;
class TOpenWithWatcher;
class TOptionsManager;
class TPrompts;

// What the extras use of the main window that owns them. The window implements it, so
// the extras never include the window's header.
class TExtrasHost {
public:
    // Parent of the extras' actions and dialogs, with the menus and the status bar.
    virtual QMainWindow& HostWindow() = 0;
    virtual TMainActions& HostActions() = 0;
    virtual QTreeView& ArchiveList() = 0;
    virtual TArchiveListModel& ListModel() = 0;
    virtual TLogDisplay& Log() = 0;
    virtual quiba::TVUDEvu& Engine() = 0;
    virtual bool HasOpenArchive() const = 0;
    virtual QString OpenArchiveName() const = 0;
    virtual bool IsEngineRunning() const = 0;
    virtual int SelectedCount() const = 0;
    virtual QList<int> CollectSelectedItems() const = 0;
    virtual QString ItemFullName(int row) const = 0;
    virtual int ExtractItemsToTemp(const QList<int>& rows, QStringList& paths) = 0;
    virtual bool SaveEntryBack(const QString& path) = 0;
    virtual void ErrorBox(const QString& text) = 0;
    virtual void ReportFailure(const QString& failure) = 0;
    // Runs work as an engine operation: the commands that would start another one are
    // disabled until it returns or throws.
    virtual void RunEngineOperation(const std::function<void()>& work) = 0;

protected:
    ~TExtrasHost() = default;
};

class TWindowExtras : public QObject {
    Q_OBJECT
public:
    TWindowExtras(TExtrasHost& window, TPrompts& prompts, TOptionsManager& options);
    ~TWindowExtras() override;

    QAction* ExtractHere = nullptr;
    QAction* ExtractToFolder = nullptr;
    QAction* OpenWith = nullptr;

    TArchivePasswords& Passwords() { return passwords_; }
    TOpenWithWatcher& Watcher() { return *watcher_; }
    QLabel& RunStatusPane() { return *runPane_; }
    // Tests give the run status their own clock.
    void SetRunClock(TRunProgress::TClock clock) { runProgress_ = TRunProgress(std::move(clock)); }

    // Extract Here / Extract to Folder on the open archive, no dialog.
    void ExtractHereCommand(TExtractPlace place);
    // Open With...: the selected entry in a desktop application the user picks.
    void OpenWithCommand();
    // Watches the copy of row extracted to path and opened in a desktop program
    // (programId: the program Quiba started, 0 when the desktop started one).
    void WatchOpenedCopy(int row, const QString& path, qint64 programId);
    // A long run reports the share done (0 to 1); the status pane follows.
    void RunAdvanced(double done);

    // The window opens path: when that is another archive than the one whose copies are
    // watched, the changed copies are offered once and everything kept for the old one
    // is dropped. Until the returned scope ends, closing is part of that opening.
    class TOpeningScope {
    public:
        explicit TOpeningScope(TWindowExtras& extras);
        ~TOpeningScope();
        TOpeningScope(const TOpeningScope&) = delete;
        TOpeningScope& operator=(const TOpeningScope&) = delete;

    private:
        TWindowExtras& extras_;
    };
    TOpeningScope Opening(const QString& path);
    // The window closes the archive: the changed copies are offered once (one
    // question for all), then the copies are no longer watched and the kept passwords
    // are forgotten. Nothing happens when the close is part of an opening.
    void ArchiveClosing();

private:
    void ConnectEngineEvents();
    void InsertIntoMenus();
    void UpdateActions();
    // A watched copy changed and was let go of: the question, and on Yes the update.
    void CopyReady(const QString& path);
    // Puts a watched copy back into the archive under its entry, with its password and
    // level; true when it was saved.
    bool PutBack(const QString& path);
    void OfferChangedCopies();
    void StartRun(uint64_t totalBytes);
    void StopRun();

    TExtrasHost& window_;
    TPrompts& prompts_;
    TOptionsManager& options_;
    TArchivePasswords passwords_;
    TOpenWithWatcher* watcher_;
    QLabel* runPane_;
    QTimer* runPaneCheck_;
    TRunProgress runProgress_;
    QString watchedArchive_;
    int opening_ = 0;
    bool asking_ = false;
};

}  // namespace quiba::app

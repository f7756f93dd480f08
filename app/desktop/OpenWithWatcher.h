#pragma once
// TOpenWithWatcher: the extracted copies of entries that were opened in a desktop
// program (Execute, Open With...), watched so that an edit made there can go back into
// the archive. A copy is ready to be offered when its content differs from what was
// last extracted or put back, the program has let go of it (the program Quiba started
// has ended; where the desktop started it and Quiba cannot tell, the copy has stayed
// unchanged for a moment), and it is still there. Several copies are watched at once.
// Programs are started detached (they outlive Quiba) and looked after by process id.
//
// Editors often save by writing a new file and renaming it over the old one, which
// ends a watch on the file itself; the folders are watched too, and a copy's watch is
// renewed whenever its folder changes.

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <string>

namespace quiba::app {

// How a copy goes back into the archive: under the entry it came from, encrypted with
// the password that opened it (none for a plain entry), at the entry's level.
struct TWatchedEntry {
    QString copyPath;  // native path of the extracted copy
    QString fullName;  // the entry's stored full name, as the list shows it
    std::string password;
    int packLevel = 6;
};

class TOpenWithWatcher : public QObject {
    Q_OBJECT
public:
    explicit TOpenWithWatcher(QObject* parent = nullptr);

    // Starts watching entry.copyPath as it is now; programId, when not 0, is the
    // process id of the program Quiba started on it. Watching a path again replaces the
    // earlier watch.
    void Watch(const TWatchedEntry& entry, qint64 programId = 0);
    // The program Quiba started on a watched copy (started after the watch began, so
    // that nothing it writes can slip in before the content is noted).
    void SetProgram(const QString& copyPath, qint64 programId);
    void Unwatch(const QString& copyPath) { Drop(copyPath); }
    bool IsWatched(const QString& copyPath) const { return copies_.contains(copyPath); }
    QStringList WatchedPaths() const { return copies_.keys(); }
    const TWatchedEntry* Entry(const QString& copyPath) const;
    // The copy as it is now becomes what the archive holds (after putting it back, or
    // after the user declined): it is offered again only after a further change.
    void TakeCurrent(const QString& copyPath);
    // Copies whose content differs from what the archive holds, program running or not.
    QStringList ChangedCopies() const;
    // Stops watching everything (the archive is closed).
    void Clear();

    // How long a copy must stay unchanged, when no program is known to hold it, before
    // it is offered.
    int SettleMilliseconds = 1500;
    // A copy is ready to be offered. The receiver asks the user and calls TakeCurrent,
    // or calls Retry when it cannot ask now.
    std::function<void(const QString& copyPath)> OnReady;
    // Looks at a copy again after a while (the window was busy when it was ready).
    void Retry(const QString& copyPath);
    // Whether the program of a process id still runs. Unset: the system is asked.
    std::function<bool(qint64 programId)> ProgramRuns;
    // How often the programs are looked at, in milliseconds.
    int ProgramPollMilliseconds = 500;

private:
    struct Copy {
        TWatchedEntry entry;
        QByteArray digest;     // of the content the archive holds
        QByteArray lastSeen;   // digest at the latest look, to tell when it settles
        qint64 program = 0;  // 0: none known, or it has ended
        QTimer* settle = nullptr;
    };
    static QByteArray Digest(const QString& path);
    void Touched(const QString& path);
    void FolderTouched(const QString& folder);
    void Settled(const QString& path);
    bool Runs(qint64 programId) const;
    // Copies whose program has ended are looked at again.
    void PollPrograms();
    void Drop(const QString& path);

    QFileSystemWatcher watcher_;
    QHash<QString, Copy> copies_;
    QTimer programPoll_;
};

}  // namespace quiba::app

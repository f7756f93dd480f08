/*
 * Tracks extracted copies by SHA-256 digest to decide when an edited copy is offered back to the
 * archive. Each copy keeps the digest of the archived content, the digest at the latest look, the
 * id of the program holding it and a single-shot settle timer. File and folder change signals
 * reach Touched, which records a digest and restarts that timer, and Settled calls OnReady once
 * the content differs, has held still for one interval and no known program runs. One shared poll
 * timer runs while a copy has a program id and treats a program that has ended as a fresh change.
 */
#include "app/desktop/OpenWithWatcher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <utility>
#include <signal.h>

namespace quiba::app {

TOpenWithWatcher::TOpenWithWatcher(QObject* parent) : QObject(parent)
{
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &TOpenWithWatcher::Touched);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &TOpenWithWatcher::FolderTouched);
    connect(&programPoll_, &QTimer::timeout, this, &TOpenWithWatcher::PollPrograms);
}

bool TOpenWithWatcher::Runs(qint64 programId) const
{
    // Ids of 0 or below mean no program, which also keeps kill away from 0 and negative ids, since
    // those address process groups.
    if (programId <= 0)
        return false;
    if (ProgramRuns)
        return ProgramRuns(programId);
    // Signal 0 only asks whether the process exists; EPERM: it does, as another user's.
    return ::kill(static_cast<pid_t>(programId), 0) == 0 || errno == EPERM;
}

void TOpenWithWatcher::PollPrograms()
{
    bool anyRunning = false;
    for (const QString& path : copies_.keys()) {
        Copy& copy = copies_[path];
        if (copy.program == 0)
            continue;
        if (Runs(copy.program)) {
            anyRunning = true;
            continue;
        }
        // The program let go of the copy when it ended: look at the copy right then.
        copy.program = 0;
        Touched(path);
    }
    // The poll stops once no copy has a live program, and Watch or SetProgram start it again.
    if (!anyRunning)
        programPoll_.stop();
}

QByteArray TOpenWithWatcher::Digest(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty digest, which Settled and ChangedCopies treat
    // as gone, not as changed.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

void TOpenWithWatcher::Watch(const TWatchedEntry& entry, qint64 programId)
{
    // Dropping first frees the timer of an earlier watch on the same path before the new one is
    // set up.
    Drop(entry.copyPath);
    Copy copy;
    copy.entry = entry;
    copy.digest = Digest(entry.copyPath);
    copy.lastSeen = copy.digest;
    copy.program = programId;
    copy.settle = new QTimer(this);
    copy.settle->setSingleShot(true);
    const QString path = entry.copyPath;
    // The lambda captures the path rather than the Copy, because the hash stores its own copy of
    // this struct and the lookup must go through copies_.
    connect(copy.settle, &QTimer::timeout, this, [this, path] { Settled(path); });
    if (programId > 0 && !programPoll_.isActive())
        programPoll_.start(ProgramPollMilliseconds);
    copies_.insert(path, copy);
    watcher_.addPath(path);
    // Several copies in one folder share the folder watch, and Drop removes it only with the last
    // of them.
    watcher_.addPath(QFileInfo(path).absolutePath());
}

void TOpenWithWatcher::SetProgram(const QString& copyPath, qint64 programId)
{
    auto found = copies_.find(copyPath);
    if (found == copies_.end())
        return;
    found->program = programId;
    if (programId > 0 && !programPoll_.isActive())
        programPoll_.start(ProgramPollMilliseconds);
}

const TWatchedEntry* TOpenWithWatcher::Entry(const QString& copyPath) const
{
    const auto found = copies_.constFind(copyPath);
    return found == copies_.constEnd() ? nullptr : &found->entry;
}

void TOpenWithWatcher::TakeCurrent(const QString& copyPath)
{
    auto found = copies_.find(copyPath);
    if (found == copies_.end())
        return;
    found->digest = Digest(copyPath);
    found->lastSeen = found->digest;
    found->settle->stop();
}

QStringList TOpenWithWatcher::ChangedCopies() const
{
    QStringList changed;
    for (auto it = copies_.constBegin(); it != copies_.constEnd(); ++it) {
        const QByteArray now = Digest(it.key());
        if (!now.isEmpty() && now != it->digest)
            changed << it.key();
    }
    changed.sort();
    return changed;
}

void TOpenWithWatcher::Clear()
{
    for (const QString& path : copies_.keys())
        Drop(path);
}

void TOpenWithWatcher::Drop(const QString& path)
{
    auto found = copies_.find(path);
    if (found == copies_.end())
        return;
    delete found->settle;
    copies_.erase(found);
    watcher_.removePath(path);
    const QString folder = QFileInfo(path).absolutePath();
    for (const Copy& other : std::as_const(copies_))
        if (QFileInfo(other.entry.copyPath).absolutePath() == folder)
            return;
    watcher_.removePath(folder);
}

void TOpenWithWatcher::FolderTouched(const QString& folder)
{
    // Normalized so that it compares equal to the absolutePath of the copies.
    const QString absolute = QDir(folder).absolutePath();
    for (const QString& path : copies_.keys())
        if (QFileInfo(path).absolutePath() == absolute)
            Touched(path);
}

void TOpenWithWatcher::Touched(const QString& path)
{
    auto found = copies_.find(path);
    if (found == copies_.end())
        return;
    // A save by rename leaves the watch on the old file: renew it on the new one.
    if (QFileInfo::exists(path) && !watcher_.files().contains(path))
        watcher_.addPath(path);
    found->lastSeen = Digest(path);
    found->settle->start(SettleMilliseconds);
}

void TOpenWithWatcher::Settled(const QString& path)
{
    auto found = copies_.find(path);
    if (found == copies_.end())
        return;
    const QByteArray now = Digest(path);
    // Gone (between a delete and a rename), unchanged, or back as it was: nothing to offer.
    if (now.isEmpty() || now == found->digest)
        return;
    // Example: content A is archived and an editor writes B, so Touched stores B and starts the
    // timer. If B is still there when the timer fires, now equals lastSeen and the copy goes on.
    // If it became C in the meantime, lastSeen becomes C and the wait starts again.
    if (now != found->lastSeen) {
        // Still being written: wait until it has stayed the same for a moment.
        found->lastSeen = now;
        found->settle->start(SettleMilliseconds);
        return;
    }
    // The program still has it open: it is asked about when the program ends.
    if (Runs(found->program))
        return;
    // The copy is not looked at again until its next change, a Retry, or the end of its program.
    if (OnReady)
        OnReady(path);
}

void TOpenWithWatcher::Retry(const QString& copyPath)
{
    auto found = copies_.find(copyPath);
    if (found != copies_.end())
        found->settle->start(SettleMilliseconds);
}

}  // namespace quiba::app

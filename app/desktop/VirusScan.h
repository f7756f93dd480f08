#pragma once
// The virus scan's pieces that do not need the window: the folder the archive is
// extracted into, and the scanner's program with its arguments. The scanner is
// started as a program with a list of arguments, never through a shell, so nothing
// in a folder or archive name can run a command.

#include <QString>
#include <QStringList>

namespace quiba::app {

struct TScanCommand {
    QString Program;
    QStringList Arguments;
};

// The scanner's command: Path is the program, the extraction folder is its first
// argument, and Params follow, split at blanks by QProcess::splitCommand: double
// quotes hold blanks together ("a b" is one argument), nothing else is interpreted.
TScanCommand ScanCommandFor(const QString& path, const QString& folder, const QString& params);

// Makes a new, empty folder for the scan inside tempFolder, named after the archive's
// file name ("backup.zip"), or "backup.zip (2)", "backup.zip (3)" ... when a folder of
// that name is already there, so the scanner never sees files an earlier scan left.
// Only the user can read it. The folder's path, or empty with error set.
QString MakeScanFolder(const QString& tempFolder, const QString& archiveFileName, QString& error);

// Starts the scanner and returns at once without waiting for it. Empty on success,
// else why it could not be started.
QString StartScanner(const TScanCommand& command);

}  // namespace quiba::app

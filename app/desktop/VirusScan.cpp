/*
 * Assembles the virus scanner's command, makes a new owner-only folder to extract the archive
 * into, and starts the scanner without waiting for it. MakeScanFolder tries numbered names until
 * one can be made, and stops when a failure is not caused by a name that is already taken. The
 * command is kept as a program plus a list of arguments, which StartScanner hands to QProcess
 * unchanged.
 */
#include "app/desktop/VirusScan.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>

namespace quiba::app {
namespace {

// More same-named scan folders than anyone leaves behind; past this something is wrong.
constexpr int kMaxScanFolders = 1000;

}  // namespace

TScanCommand ScanCommandFor(const QString& path, const QString& folder, const QString& params)
{
    TScanCommand command;
    command.Program = path;
    // The folder goes in before the split params, so a folder path with blanks stays one argument;
    // params -r "a b" add the two arguments -r and a b.
    command.Arguments << folder << QProcess::splitCommand(params);
    return command;
}

QString MakeScanFolder(const QString& tempFolder, const QString& archiveFileName, QString& error)
{
    const QDir parent(tempFolder);
    if (!parent.exists()) {
        error = QStringLiteral("The temporary folder %1 does not exist").arg(QDir::toNativeSeparators(tempFolder));
        return {};
    }
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Try 1 uses the bare name; try 2 gives "backup.zip (2)", and so on up to kMaxScanFolders.
    for (int number = 1; number <= kMaxScanFolders; ++number) {
        const QString name =
            number == 1 ? archiveFileName : QStringLiteral("%1 (%2)").arg(archiveFileName).arg(number);
        const QString path = parent.filePath(name);
        // mkdir fails on an existing name, so the folder used is always one made here.
        if (parent.mkdir(name, ownerOnly))
            return QDir::toNativeSeparators(path);
        // mkdir failed and nothing is at the path, so the cause is not a name clash and a higher
        // number would fail the same way.
        if (!QFileInfo::exists(path)) {
            error = QStringLiteral("Could not create the folder %1: %2")
                        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
    }
    // Every name from 1 to kMaxScanFolders was already taken.
    error = QStringLiteral("Could not create a new folder for %1 in %2")
                .arg(archiveFileName, QDir::toNativeSeparators(tempFolder));
    return {};
}

QString StartScanner(const TScanCommand& command)
{
    QProcess process;
    process.setProgram(command.Program);
    process.setArguments(command.Arguments);
    // Detached, so the scanner keeps running after the local QProcess is destroyed.
    if (process.startDetached())
        return {};
    return process.errorString();
}

}  // namespace quiba::app

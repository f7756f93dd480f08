#include "AfterExtractCommand.h"

#include <QFileInfo>
#include <QProcess>

namespace quiba::stub {

namespace {

bool IsProgram(const QFileInfo& file)
{
    return file.isFile() && file.isExecutable();
}

}  // namespace

TAfterExtractCommand ResolveAfterExtractCommand(const QString& line, const QString& extractFolder,
                                                const TSystemFolders& folders)
{
    TAfterExtractCommand command;
    if (line.isEmpty() || line == kNoCommand)
        return command;
    const QString expanded = ExpandMacros(line, extractFolder, folders);
    const QFileInfo whole(expanded);
    if (whole.isFile()) {
        command.Kind = IsProgram(whole) ? TAfterExtractCommand::Program : TAfterExtractCommand::Document;
        command.File = expanded;
        return command;
    }
    QStringList words = QProcess::splitCommand(expanded);
    if (words.isEmpty()) {
        command.Kind = TAfterExtractCommand::Missing;
        command.File = expanded;
        return command;
    }
    command.File = words.takeFirst();
    const QFileInfo first(command.File);
    if (!first.isFile()) {
        command.Kind = TAfterExtractCommand::Missing;
    } else if (IsProgram(first)) {
        command.Kind = TAfterExtractCommand::Program;
        command.Arguments = words;
    } else {
        command.Kind = TAfterExtractCommand::Document;
    }
    return command;
}

}  // namespace quiba::stub

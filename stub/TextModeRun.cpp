#include "TextModeRun.h"

#include <QProcess>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "AfterExtractCommand.h"
#include "StubEngine.h"

namespace quiba::stub {

namespace {

const QString kNotATerminal = QStringLiteral("standard input is not a terminal");

bool IsYes(const QString& answer)
{
    const QString a = answer.trimmed().toLower();
    return a == QStringLiteral("y") || a == QStringLiteral("yes");
}

// Turns echo off for its lifetime (when standard input is a terminal).
class TEchoOff {
public:
    TEchoOff()
    {
        active_ = ::tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (!active_)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~TEchoOff()
    {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

}  // namespace

bool TTerminalConsole::Interactive() const
{
    return ::isatty(STDIN_FILENO) == 1;
}

void TTerminalConsole::Say(const QString& line)
{
    std::cout << line.toStdString() << std::endl;
}

void TTerminalConsole::Warn(const QString& line)
{
    std::cerr << line.toStdString() << std::endl;
}

QString TTerminalConsole::Ask(const QString& prompt, bool secret)
{
    std::cout << prompt.toStdString() << std::flush;
    std::string answer;
    if (secret) {
        TEchoOff echoOff;
        std::getline(std::cin, answer);
        std::cout << std::endl;
    } else {
        std::getline(std::cin, answer);
    }
    return QString::fromStdString(answer);
}

TTextModeRun::TTextModeRun(const QString& packagePath, TConsole& console, const TSystemFolders& folders)
    : packagePath_(packagePath), console_(console), folders_(folders)
{
    StartProgram = [](const QString& program, const QStringList& arguments, const QString& folder) {
        return QProcess::startDetached(program, arguments, folder);
    };
}

int TTextModeRun::Run()
{
    TStubEngine engine;
    const TStubSetup setup = ApplySettings(engine.OpenPackage(packagePath_), PackageFolder(packagePath_), folders_);
    const QString folder = setup.UseTemp ? folders_.Temp : setup.CustomFolder;
    console_.Say(setup.Title);
    console_.Say(setup.Welcome);
    console_.Say(QStringLiteral("Extract To: ") + folder);

    bool skipChosen = false;
    engine.UserInterface.MessageBox = [this](const std::string& caption, const std::string& text,
                                             TMessageButtons buttons, TMessageIcon) {
        console_.Warn(QString::fromStdString(caption) + QStringLiteral(": ") + QString::fromStdString(text));
        return RefusingAnswer(buttons);
    };
    engine.OnStartUnZip = [&](TVOZEvOvo&, int index, std::string& fileName, bool& skip) {
        console_.Say(QStringLiteral("Extracting: ") + QString::fromStdString(fileName));
        if (!engine.MethodSupported(index)) {
            console_.Warn(kUnknownMethodCaption + QStringLiteral(": ") + kUnknownMethodText + QStringLiteral(": ") +
                          engine.EntryNameText(index));
            skip = true;
        }
    };
    engine.OnPromptForOverwrite = [&](TVOZEvOvo&, bool& overwrite, int index, std::string&) {
        const QString question = QStringLiteral("Replace existing copy of: ") + engine.EntryNameText(index);
        if (!console_.Interactive()) {
            console_.Warn(question + QStringLiteral(": not replaced, ") + kNotATerminal);
            overwrite = false;
            return;
        }
        overwrite = IsYes(console_.Ask(question + QStringLiteral(" [y/N] "), false));
    };
    engine.OnBadPassword = [&](TVOZEvOvo&, int index, std::string& newPassword) {
        const QString name = engine.EntryNameText(index);
        if (!console_.Interactive()) {
            console_.Warn(name + QStringLiteral(" is encrypted with a password: skipped, ") + kNotATerminal);
            skipChosen = true;
            return;
        }
        const QString answer = console_.Ask(
            name + QStringLiteral(" is encrypted with a password. Please enter the password (empty: Skip File): "),
            true);
        skipChosen = answer.isEmpty();
        if (!skipChosen)
            newPassword = answer.toStdString();
    };
    engine.OnSkippingFile = [&](TVOZEvOvo&, TSkipReason reason, const std::string&, int index, bool&) {
        if (reason == skipBadPassword && !skipChosen)
            console_.Warn(QStringLiteral("Incorrect password for: ") + engine.EntryNameText(index) +
                          QStringLiteral("\nSkipping"));
        else if (reason == skipNoOverwrite)
            console_.Warn(QStringLiteral("Not replaced: ") + engine.EntryNameText(index));
        else if (reason == skipCreateError)
            console_.Warn(QStringLiteral("Could not create: ") + engine.EntryNameText(index));
    };
    engine.OnBadCRC = [&](TVOZEvOvo&, uint32_t, uint32_t, int index) {
        console_.Warn(QStringLiteral("Bad CRC, not extracted: ") + engine.EntryNameText(index));
    };

    engine.OverwriteMode = static_cast<TUZOverwriteMode>(setup.OverwriteMode);
    engine.ReplaceReadOnly = setup.ReplaceReadOnly;
    int extracted = 0;
    try {
        engine.SetDestDir(folder.toStdString());
        extracted = engine.ExtractPackage();
    } catch (const std::exception& error) {
        console_.Warn(QString::fromStdString(error.what()));
        return tmFailed;
    }
    console_.Say(ExtractionResultText(engine.EntryCount(), extracted));
    RunAfterExtractCommand(setup, QString::fromStdString(engine.DestDir()));
    return extracted == engine.EntryCount() ? tmAllExtracted : tmSomeNotExtracted;
}

void TTextModeRun::RunAfterExtractCommand(const TStubSetup& setup, const QString& folder)
{
    const TAfterExtractCommand command = ResolveAfterExtractCommand(setup.Command, folder, folders_);
    switch (command.Kind) {
    case TAfterExtractCommand::None: break;
    case TAfterExtractCommand::Program:
        if (!StartProgram(command.File, command.Arguments, folder))
            console_.Warn(QStringLiteral("Could not start ") + command.File);
        break;
    case TAfterExtractCommand::Document:
        console_.Warn(QStringLiteral("Not opened without a display: ") + command.File);
        break;
    case TAfterExtractCommand::Missing:
        console_.Warn(QStringLiteral("The file ") + command.File + QStringLiteral(" doesnt exist"));
        break;
    }
}

}  // namespace quiba::stub

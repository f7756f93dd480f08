/*
 * Drives one text-mode run: the package is opened, its settings are applied as the window would
 * apply them, the engine's events are routed to the console, and then the files are extracted,
 * listed or tested. Questions go to the terminal when standard input is one. Otherwise an
 * overwrite question keeps the file and a password question skips it, each with a warning.
 * Extraction ends with the settings' after-extract command. Each action returns a TTextModeStatus
 * for the exit code.
 */
#include "TextModeRun.h"

#include <cstdio>

#include "AfterExtractCommand.h"
#include "DetachedStart.h"
#include "SfxSettingsLines.h"

namespace quiba::stub {

namespace {

const std::string kNotATerminal = "standard input is not a terminal";
const std::string kOverwriteChoices = "? [y]es, [n]o, [A]ll, [N]one: ";

// The stored name as the user reads it on this system.
std::string ShownName(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

std::string ListingRow(uint64_t size, TDateTime stamp, const std::string& name)
{
    const DateParts when = DecodeDateTime(stamp);
    char row[64];
    std::snprintf(row, sizeof row, "%12llu  %04d-%02d-%02d %02d:%02d  ", static_cast<unsigned long long>(size),
                  when.year, when.month, when.day, when.hour, when.minute);
    return row + name;
}

}  // namespace

TTextModeRun::TTextModeRun(const std::string& packagePath, TConsole& console, const TTextModeOptions& options,
                           const std::string& runFolder, const TSystemFolders& folders)
    : packagePath_(packagePath), console_(console), options_(options), runFolder_(runFolder), folders_(folders)
{
    StartProgram = StartDetached;
}

int TTextModeRun::Run()
{
    // The settings come from the package comment, so the package is opened first. They are applied
    // even for List and Test, which do not use them.
    const std::string comment = engine_.OpenPackage(packagePath_);
    const TStubSetup setup = ApplySettings(sfx::SplitSfxLines(comment), runFolder_, folders_);
    // Handlers are connected before any action, so engine messages raised while listing or testing
    // also reach the console.
    ConnectQuestions();
    switch (options_.Action) {
    case TTextModeOptions::List: return List();
    case TTextModeOptions::Test: return Test();
    default: return Extract(setup);
    }
}

// Terminal: ask, with All and None for the rest of the run. Otherwise the question
// cannot be asked, and the file stays.
bool TTextModeRun::AskOverwrite(int index)
{
    const std::string name = engine_.EntryName(index);
    const std::string question = "Replace existing copy of: " + name;
    // A remembered All or None answers every later question without asking, even when standard
    // input is not a terminal.
    if (overwriteForAll_ >= 0)
        return overwriteForAll_ == 1;
    if (!console_.Interactive()) {
        console_.Warn(question + ": not replaced, " + kNotATerminal);
        return false;
    }
    for (;;) {
        // An unknown answer asks again, and an empty one means no. Single letters are
        // case-sensitive: "A" means All, while "a" repeats the question.
        const std::string answer = sfx::TrimBlanks(console_.Ask(question + kOverwriteChoices, false));
        if (answer == "y" || answer == "yes")
            return true;
        if (answer.empty() || answer == "n" || answer == "no")
            return false;
        if (answer == "A" || answer == "All" || answer == "all")
            return (overwriteForAll_ = 1) == 1;
        if (answer == "N" || answer == "None" || answer == "none")
            return (overwriteForAll_ = 0) == 1;
    }
}

void TTextModeRun::ConnectQuestions()
{
    engine_.UserInterface.MessageBox = [this](const std::string& caption, const std::string& text,
                                              TMessageButtons buttons, TMessageIcon) {
        console_.Warn(caption + ": " + text);
        // Nobody is asked: the text is printed, and the result is whatever RefusingAnswer picks
        // for these buttons.
        return RefusingAnswer(buttons);
    };
    engine_.OnPromptForOverwrite = [this](TVOZEvOvo&, bool& overwrite, int index, std::string&) {
        overwrite = AskOverwrite(index);
    };
    engine_.OnBadPassword = [this](TVOZEvOvo&, int index, std::string& newPassword) {
        const std::string name = engine_.EntryName(index);
        if (!console_.Interactive()) {
            console_.Warn(name + " is encrypted with a password: skipped, " + kNotATerminal);
            // Without a terminal the file is skipped. skipChosen_ stops OnSkippingFile from adding
            // an "Incorrect password" warning for it.
            skipChosen_ = true;
            return;
        }
        const std::string answer =
            console_.Ask(name + " is encrypted with a password. Please enter the password (empty: Skip File): ", true);
        // An empty answer chooses Skip and leaves newPassword as it was.
        skipChosen_ = answer.empty();
        if (!skipChosen_)
            newPassword = answer;
    };
    engine_.OnSkippingFile = [this](TVOZEvOvo&, TSkipReason reason, const std::string&, int index, bool&) {
        const std::string name = engine_.EntryName(index);
        // skipBadPassword after a typed password means that password was wrong. After a chosen
        // skip it stays silent, and reasons not listed here are not reported.
        if (reason == skipBadPassword && !skipChosen_)
            console_.Warn("Incorrect password for: " + name + "\nSkipping");
        else if (reason == skipNoOverwrite)
            console_.Warn("Not replaced: " + name);
        else if (reason == skipCreateError)
            console_.Warn("Could not create: " + name);
    };
    engine_.OnBadCRC = [this](TVOZEvOvo&, uint32_t, uint32_t, int index) {
        console_.Warn("Bad CRC, not extracted: " + engine_.EntryName(index));
    };
    engine_.OnTotalPercentDone = [this](TVOZEvOvo&, int percent) { console_.Progress(percent); };
}

TUZOverwriteMode TTextModeRun::ChosenOverwriteMode(const TStubSetup& setup) const
{
    // A command-line choice overrides both cases. setup.OverwriteMode is still 1 (Always) when the
    // settings stopped before their overwrite line.
    if (options_.OverwriteMode)
        return static_cast<TUZOverwriteMode>(*options_.OverwriteMode);
    // A user at the terminal is asked, as every extracting tool there asks; a script
    // gets the rule the package was made with.
    return console_.Interactive() ? Prompt : static_cast<TUZOverwriteMode>(setup.OverwriteMode);
}

int TTextModeRun::Extract(const TStubSetup& setup)
{
    // The folder is chosen in this order: --directory, then the temporary folder, then the custom
    // folder, which is the run folder when the directory line is empty.
    const std::string folder =
        !options_.Folder.empty() ? options_.Folder : setup.UseTemp ? folders_.Temp : setup.CustomFolder;
    console_.Say(setup.Title);
    console_.Say(setup.Welcome);
    console_.Say("Extract To: " + folder);

    // Each entry is announced. An entry whose compression method the engine does not support is
    // skipped with the Zip Error text.
    engine_.OnStartUnZip = [this](TVOZEvOvo&, int index, std::string& fileName, bool& skip) {
        console_.Say("Extracting: " + fileName);
        if (!engine_.MethodSupported(index)) {
            console_.Warn(kUnknownMethodCaption + ": " + kUnknownMethodText + ": " + engine_.EntryName(index));
            skip = true;
        }
    };
    engine_.OverwriteMode = ChosenOverwriteMode(setup);
    engine_.ReplaceReadOnly = setup.ReplaceReadOnly;
    int extracted = 0;
    try {
        engine_.SetDestDir(folder);
        extracted = engine_.ExtractPackage();
    } catch (const std::exception& error) {
        // Progress is ended first, so its line is erased and not redrawn after the message. A
        // failure also skips the after-extract command.
        console_.EndProgress();
        console_.Warn(error.what());
        return tmFailed;
    }
    console_.EndProgress();
    console_.Say(ExtractionResultText(engine_.EntryCount(), extracted));
    // The command runs even when some files were not extracted, and it runs in the engine's
    // destination folder.
    RunAfterExtractCommand(setup, engine_.DestDir());
    return extracted == engine_.EntryCount() ? tmAllExtracted : tmSomeNotExtracted;
}

int TTextModeRun::List()
{
    console_.Say("        Size  Date       Time   Name");
    uint64_t total = 0;
    for (int i = 0; i < engine_.EntryCount(); ++i) {
        total += engine_.EntrySize(i);
        console_.Say(ListingRow(engine_.EntrySize(i), engine_.EntryDateTime(i), ShownName(engine_.EntryFullName(i))));
    }
    // The summary row puts the summed sizes under the size column, followed by the entry count,
    // with "entry" for exactly one.
    char summary[64];
    std::snprintf(summary, sizeof summary, "%12llu  %d %s", static_cast<unsigned long long>(total),
                  engine_.EntryCount(), engine_.EntryCount() == 1 ? "entry" : "entries");
    console_.Say(summary);
    return tmAllExtracted;
}

int TTextModeRun::Test()
{
    int good = 0;
    try {
        // Without an archive no entry is tested: good stays 0 and is compared with EntryCount.
        if (engine_.HasArchive())
            engine_.TestEntries([&](int index, bool passed, const std::string& failure) {
            const std::string name = ShownName(engine_.EntryFullName(index));
            // An unsupported method counts as a failure: the entry is reported and good is not
            // raised.
            if (!engine_.MethodSupported(index)) {
                console_.Warn("FAILED: " + name + ": " + kUnknownMethodText);
                return;
            }
            if (passed) {
                ++good;
                console_.Say("OK: " + name);
            } else {
                console_.Warn("FAILED: " + name + (failure.empty() ? std::string() : ": " + failure));
            }
        });
    } catch (const std::exception& error) {
        console_.EndProgress();
        console_.Warn(error.what());
        return tmFailed;
    }
    console_.EndProgress();
    const int total = engine_.EntryCount();
    console_.Say(good == total ? "All files (" + std::to_string(total) + ") passed the test"
                               : "Some files failed the test (All Files: " + std::to_string(total) +
                                     "; Good: " + std::to_string(good) + ")");
    return good == total ? tmAllExtracted : tmSomeNotExtracted;
}

void TTextModeRun::RunAfterExtractCommand(const TStubSetup& setup, const std::string& folder)
{
    const TAfterExtractCommand command = ResolveAfterExtractCommand(setup.Command, folder, folders_);
    switch (command.Kind) {
    case TAfterExtractCommand::None: break;
    case TAfterExtractCommand::Program:
        // The program is started in the extraction folder. A false return only produces a warning
        // and does not change the exit status.
        if (!StartProgram(command.File, command.Arguments, folder))
            console_.Warn("Could not start " + command.File);
        break;
    // With no display there is nothing to open a document with, so only its name is reported.
    case TAfterExtractCommand::Document: console_.Warn("Not opened without a display: " + command.File); break;
    case TAfterExtractCommand::Missing: console_.Warn("The file " + command.File + " doesnt exist"); break;
    }
}

}  // namespace quiba::stub

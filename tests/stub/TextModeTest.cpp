// The package at a terminal: the package's settings, questions on the terminal or
// answered by the package's rules without one, the command line's choices (folder,
// overwrite rule, list, test), and an exit status that says whether everything came out.

#include <gtest/gtest.h>

#include <deque>
#include <utime.h>

#include "StubTestSupport.h"
#include "TextModeRun.h"

using namespace quiba;
using namespace quiba::stub;
using namespace quiba::stub::test;
using namespace quiba::sfx;
namespace fs = std::filesystem;

namespace {

// A console that answers questions from a queue and keeps a record of everything the run prints,
// asks and reports as progress, so tests can check the exact text and its order; interactive
// decides whether the run may ask at all.
class ScriptedConsole : public TConsole {
public:
    bool Interactive() const override { return interactive; }
    void Say(const std::string& line) override { said.push_back(line); }
    void Warn(const std::string& line) override { warned.push_back(line); }
    // Each prompt is stored with " (secret)" added when hidden input is asked for, so one string
    // checks both the wording and the hiding. If more questions come than scripted answers, the
    // test fails and gets an empty answer back, which the password prompt's own text treats as
    // Skip File.
    std::string Ask(const std::string& prompt, bool secret) override
    {
        asked.push_back(prompt + (secret ? " (secret)" : ""));
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << prompt;
            return {};
        }
        const std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Progress(int percent) override { progress.push_back(percent); }
    // The -1 marks the moment the bar is ended. Tests then check that it comes after the last
    // percentage and before the result line.
    void EndProgress() override { progress.push_back(-1); }

    bool Said(const std::string& line) const { return std::find(said.begin(), said.end(), line) != said.end(); }

    // True stands for a terminal on standard input; tests set it false to act as a script with
    // nothing to answer.
    bool interactive = true;
    std::deque<std::string> answers;
    std::vector<std::string> said, warned, asked;
    std::vector<int> progress;
};

// Each test gets a fresh temporary folder and a source archive made by Info-ZIP zip, and is
// skipped without one. dest_ is the folder the package names, and runFolder_ is a separate folder
// the run is told it was started from.
class TextModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive_ = dir_ / "source.zip";
        if (!MakeSourceArchive(dir_.Path(), archive_, sources_))
            GTEST_SKIP() << "Info-ZIP zip is needed to make the packages";
        dest_ = dir_.Path() / "out";
        // runFolder_ is kept apart from dir_, which holds the package, so tests can tell the
        // folder the package is run from from the package's own folder.
        runFolder_ = dir_.Path() / "here";
        fs::create_directories(runFolder_);
    }

    // A package whose directory line names dest_ unless lines set it (to "" for none).
    std::string Package(std::map<int, std::string> lines)
    {
        if (!lines.count(slDirectory))
            lines[slDirectory] = dest_.string();
        // Every package in a test shares one name, so any earlier one is removed first; the folder
        // test builds several in a loop.
        const std::string package = dir_ / "setup.EXE";
        fs::remove(package);
        BuildPackage(archive_, package, SettingsLines(lines));
        return package;
    }

    // The run gets the current folder with a trailing slash and dir_ as the temporary folder.
    // StartProgram is replaced so that commands are only recorded, as "program arg arg", and
    // reported as started. The return value is the run's exit status.
    int Run(const std::string& package, const TTextModeOptions& options = {})
    {
        TTextModeRun run(package, console_, options, runFolder_.string() + "/",
                         {dir_.Path().string(), "/usr", "/usr/bin"});
        // The third argument is ignored here.
        run.StartProgram = [this](const std::string& program, const std::vector<std::string>& arguments,
                                  const std::string&) {
            std::string line = program;
            for (const std::string& argument : arguments)
                line += " " + argument;
            started_.push_back(line);
            return true;
        };
        return run.Run();
    }

    // Puts files of the package's names into dest_, one older and one newer than its entries.
    void PlaceOlderAndNewerCopies()
    {
        fs::create_directories(dest_ / "docs");
        const std::string older = (dest_ / "stored.raw").string();
        const std::string newer = (dest_ / "docs/readme.txt").string();
        quiba::test::WriteFile(older, std::string("old copy"));
        quiba::test::WriteFile(newer, std::string("new copy"));
        // utime sets both access and modification time. zip dates its entries from the source
        // files, which are newer than the first stamp and older than the second. So stored.raw
        // counts as older than its entry and docs/readme.txt as newer.
        utimbuf longAgo{946684800, 946684800};  // 2000-01-01
        ::utime(older.c_str(), &longAgo);
        utimbuf future{4102444800, 4102444800};  // 2100-01-01
        ::utime(newer.c_str(), &future);
    }

    quiba::test::TempDir dir_;
    PackageSources sources_;
    std::string archive_;
    fs::path dest_;
    fs::path runFolder_;
    ScriptedConsole console_;
    std::vector<std::string> started_;
};

// Only secret.txt is encrypted, so the one scripted answer goes to the single password question,
// and the caption line is the first thing said.
TEST_F(TextModeTest, AsksOnATerminalAndExtractsBitForBit)
{
    const std::string package = Package({{slCaption, "Acme"}});
    console_.answers = {"secret"};
    EXPECT_EQ(Run(package), tmAllExtracted);
    EXPECT_EQ(FilesBelow(dest_), sources_.files);
    EXPECT_EQ(console_.asked, std::vector<std::string>{
                                  "secret.txt is encrypted with a password. Please enter the password (empty: Skip "
                                  "File):  (secret)"});
    EXPECT_EQ(console_.said.front(), "Acme");
    EXPECT_EQ(console_.said.back(), "All files (7) were extracted");
    EXPECT_TRUE(console_.warned.empty()) << console_.warned.front();
    // The progress climbs to 100 and is ended before the result is said.
    ASSERT_GE(console_.progress.size(), 2u);
    // The last element is the -1 end marker, so only the entries before it must climb.
    EXPECT_TRUE(std::is_sorted(console_.progress.begin(), console_.progress.end() - 1));
    EXPECT_EQ(console_.progress[console_.progress.size() - 2], 100);
    EXPECT_EQ(console_.progress.back(), -1);
}

// Without a terminal nothing is asked: the password and the overwrite question are
// refused, said so on standard error, and the status says some were not extracted.
TEST_F(TextModeTest, RefusesQuestionsWithoutATerminal)
{
    // Overwrite rule 0 asks about each existing file, and without a terminal that question and the
    // password are both refused. That gives 7 - 2 = 5 extracted.
    const std::string package = Package({{slOverwriteMode, "0"}});
    fs::create_directories(dest_);
    quiba::test::WriteFile((dest_ / "stored.raw").string(), std::string("mine"));
    console_.interactive = false;
    EXPECT_EQ(Run(package), tmSomeNotExtracted);
    EXPECT_TRUE(console_.asked.empty());
    EXPECT_EQ(console_.warned,
              (std::vector<std::string>{
                  "secret.txt is encrypted with a password: skipped, standard input is not a terminal",
                  "Replace existing copy of: stored.raw: not replaced, standard input is not a terminal",
                  "Not replaced: stored.raw"}));
    EXPECT_EQ(FilesBelow(dest_).at("stored.raw"), "mine");
    EXPECT_FALSE(fs::exists(dest_ / "secret.txt"));
    EXPECT_EQ(console_.said.back(), "Some files were not extracted (All Files: 7; Extracted: 5)");
}

// Answers are used in question order. Entries come by name, so readme.txt is asked first, then the
// password twice for secret.txt, then stored.raw. The command still starts even though some files
// were not extracted.
TEST_F(TextModeTest, OverwriteAnswersAndWrongPasswordOnATerminal)
{
    const std::string package = Package({{slOverwriteMode, "0"}, {slCommand, "/bin/true --flag"}});
    fs::create_directories(dest_ / "docs");
    quiba::test::WriteFile((dest_ / "stored.raw").string(), std::string("mine"));
    quiba::test::WriteFile((dest_ / "docs/readme.txt").string(), std::string("mine too"));
    // readme.txt: yes; the wrong password twice (given up); stored.raw: no.
    console_.answers = {"y", "wrong", "wrong", "n"};
    EXPECT_EQ(Run(package), tmSomeNotExtracted);
    EXPECT_EQ(FilesBelow(dest_).at("docs/readme.txt"), sources_.files.at("docs/readme.txt"));
    EXPECT_EQ(FilesBelow(dest_).at("stored.raw"), "mine");
    EXPECT_EQ(console_.asked.front(), "Replace existing copy of: readme.txt? [y]es, [n]o, [A]ll, [N]one: ");
    EXPECT_NE(std::find(console_.warned.begin(), console_.warned.end(), "Incorrect password for: secret.txt\nSkipping"),
              console_.warned.end());
    EXPECT_EQ(started_, std::vector<std::string>{"/bin/true --flag"});
}

// Who decides about a file that is there already: the command line's choice, else the
// user at a terminal, else the package's own rule.
struct OverwriteRuleRow {
    // The row's name, used as the name of the test instance.
    const char* what;
    bool terminal;
    const char* packageRule;           // settings line 6
    std::optional<int> optionRule;     // -o
    std::deque<std::string> answers;   // to the question, when asked
    // Whether the older stored.raw and the newer docs/readme.txt end up as the package's copies.
    bool replacesOlder, replacesNewer;
    // How many questions the run must ask; no password question counts, because secret.txt is left
    // out of the package.
    size_t questions;
};

class TextModeOverwriteTest : public TextModeTest, public ::testing::WithParamInterface<OverwriteRuleRow> {};

TEST_P(TextModeOverwriteTest, ExistingFilesFollowTheRuleThatApplies)
{
    const OverwriteRuleRow& row = GetParam();
    // The archive is rebuilt without the encrypted entry, and src is cleared so no stale
    // secret.txt gets packed again.
    sources_.files.erase("secret.txt");
    fs::remove(archive_);
    fs::remove_all(dir_.Path() / "src");
    ASSERT_TRUE(MakeSourceArchive(dir_.Path(), archive_, sources_));
    const std::string package = Package({{slOverwriteMode, row.packageRule}});
    PlaceOlderAndNewerCopies();
    console_.interactive = row.terminal;
    console_.answers = row.answers;
    TTextModeOptions options;
    options.OverwriteMode = row.optionRule;
    Run(package, options);
    const auto files = FilesBelow(dest_);
    EXPECT_EQ(files.at("stored.raw") == sources_.files.at("stored.raw"), row.replacesOlder);
    EXPECT_EQ(files.at("docs/readme.txt") == sources_.files.at("docs/readme.txt"), row.replacesNewer);
    EXPECT_EQ(console_.asked.size(), row.questions);
    // Every scripted answer must have been used, so a row that lists more answers than were asked
    // fails.
    EXPECT_TRUE(console_.answers.empty());
}

// On a terminal, package rule 1 still asks once; "A" replaces both files and "N" replaces neither.
// Rule 2 asks twice: "y" goes to readme.txt and "n" to stored.raw. Without a terminal the package
// rule decides alone, and rule 3 replaces only the older stored.raw. An -o choice overrides both
// the terminal and the package rule; rule 4 replaces only the newer readme.txt.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextModeOverwriteTest,
    ::testing::Values(
        OverwriteRuleRow{"terminal_asks_despite_always_all", true, "1", std::nullopt, {"A"}, true, true, 1},
        OverwriteRuleRow{"terminal_asks_despite_always_none", true, "1", std::nullopt, {"N"}, false, false, 1},
        OverwriteRuleRow{"terminal_yes_then_no", true, "2", std::nullopt, {"y", "n"}, false, true, 2},
        OverwriteRuleRow{"script_follows_package_always", false, "1", std::nullopt, {}, true, true, 0},
        OverwriteRuleRow{"script_follows_package_never", false, "2", std::nullopt, {}, false, false, 0},
        OverwriteRuleRow{"script_follows_package_if_newer", false, "3", std::nullopt, {}, true, false, 0},
        OverwriteRuleRow{"option_never_on_a_terminal", true, "1", 2, {}, false, false, 0},
        OverwriteRuleRow{"option_always_over_package_never", false, "2", 1, {}, true, true, 0},
        OverwriteRuleRow{"option_older", false, "1", 4, {}, false, true, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// Where the files go: the folder of -d, else the package's folder line, where an empty
// line and ":DIR\" stand for the folder the package is run from (not the package's own).
TEST_F(TextModeTest, FolderComesFromTheOptionTheSettingsOrTheCurrentFolder)
{
    // Without secret.txt, each row can end in tmAllExtracted with no answers scripted.
    sources_.files.erase("secret.txt");
    fs::remove(archive_);
    fs::remove_all(dir_.Path() / "src");
    ASSERT_TRUE(MakeSourceArchive(dir_.Path(), archive_, sources_));
    struct Row {
        std::string directoryLine;
        std::string optionFolder;
        fs::path expected;
    };
    const std::vector<Row> rows = {
        {"", "", runFolder_},
        {":DIR\\unpacked", "", runFolder_ / "unpacked"},
        {(dir_.Path() / "named").string(), "", dir_.Path() / "named"},
        {"", (dir_.Path() / "chosen").string(), dir_.Path() / "chosen"},
        {(dir_.Path() / "named").string(), (dir_.Path() / "chosen2").string(), dir_.Path() / "chosen2"},
    };
    for (const Row& row : rows) {
        // Two rows extract under runFolder_, so it is emptied each time and FilesBelow sees only
        // this row's files.
        fs::remove_all(runFolder_);
        fs::create_directories(runFolder_);
        const std::string package = Package({{slDirectory, row.directoryLine}});
        TTextModeOptions options;
        options.Folder = row.optionFolder;
        EXPECT_EQ(Run(package, options), tmAllExtracted) << row.directoryLine << " " << row.optionFolder;
        EXPECT_EQ(FilesBelow(row.expected), sources_.files) << row.expected;
        // dir_ holds the package, so stored.raw there would mean the package's own folder was
        // used.
        EXPECT_FALSE(fs::exists(dir_.Path() / "stored.raw")) << "extracted beside the package";
    }
}

// The listing's row of an entry as the engine dates it.
std::string ListedRow(const std::string& package, const std::string& name)
{
    // The expected row is built straight from the engine's directory, with the same layout as the
    // listing. Backslashes become slashes so names compare with the listed ones.
    TVOZEvOvo zip;
    zip.SetZipName(package);
    zip.ReadDirectory();
    for (int i = 0; i < zip.EntryCount(); ++i) {
        std::string full = zip.EntryFullName(i);
        std::replace(full.begin(), full.end(), '\\', '/');
        if (full != name)
            continue;
        const DateParts when = DecodeDateTime(zip.EntryDateTime(i));
        char row[64];
        std::snprintf(row, sizeof row, "%12llu  %04d-%02d-%02d %02d:%02d  ",
                      static_cast<unsigned long long>(zip.EntrySize(i)), when.year, when.month, when.day, when.hour,
                      when.minute);
        return row + name;
    }
    // A text that matches no listed row, so a missing entry fails the lookup visibly.
    return "(no entry " + name + ")";
}

// Listing shows every entry with its size, date and full name, and writes nothing.
TEST_F(TextModeTest, ListOnlyShowsTheEntriesAndExtractsNothing)
{
    const std::string package = Package({});
    TTextModeOptions options;
    options.Action = TTextModeOptions::List;
    EXPECT_EQ(Run(package, options), tmAllExtracted);
    EXPECT_FALSE(fs::exists(dest_));
    EXPECT_TRUE(console_.asked.empty());
    // Nine lines: the heading, seven entries and the total.
    ASSERT_EQ(console_.said.size(), 9u);  // heading, seven entries, total
    EXPECT_EQ(console_.said.front(), "        Size  Date       Time   Name");
    std::vector<std::string> names;
    for (size_t i = 1; i + 1 < console_.said.size(); ++i)
        names.push_back(console_.said[i].substr(32));
    // Sorted so the check does not depend on the order of the listing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"docs/", "docs/deep/", "docs/deep/data.bin", "docs/readme.txt",
                                               "empty/", "secret.txt", "stored.raw"}));
    EXPECT_NE(std::find(console_.said.begin(), console_.said.end(), ListedRow(package, "docs/deep/data.bin")),
              console_.said.end());
    // The total line uses the same 12-wide size field, followed by the entry count.
    EXPECT_EQ(console_.said.back(), "      186004  7 entries");
}

// Testing reads every entry without writing anything: all pass with the password, an
// entry that cannot be opened fails and the status says so.
TEST_F(TextModeTest, TestOnlyChecksEveryEntryAndWritesNothing)
{
    const std::string package = Package({});
    TTextModeOptions options;
    options.Action = TTextModeOptions::Test;
    console_.answers = {"secret"};
    EXPECT_EQ(Run(package, options), tmAllExtracted);
    EXPECT_FALSE(fs::exists(dest_));
    EXPECT_TRUE(console_.Said("OK: docs/deep/data.bin"));
    EXPECT_EQ(console_.said.back(), "All files (7) passed the test");

    // Resetting the console clears its records and answers and makes it interactive again, so
    // interactive is then turned off. secret.txt cannot get a password and fails its test.
    console_ = {};
    console_.interactive = false;
    EXPECT_EQ(Run(package, options), tmSomeNotExtracted);
    EXPECT_FALSE(fs::exists(dest_));
    EXPECT_NE(std::find_if(console_.warned.begin(), console_.warned.end(),
                           [](const std::string& line) { return line.rfind("FAILED: secret.txt", 0) == 0; }),
              console_.warned.end());
    // Good: 6 is the seven entries less the failed secret.txt.
    EXPECT_EQ(console_.said.back(), "Some files failed the test (All Files: 7; Good: 6)");
}

}  // namespace

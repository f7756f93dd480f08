// Extraction without a display: the package's settings, questions on the terminal or
// refused without one, and an exit status that says whether everything came out.

#include <gtest/gtest.h>

#include <deque>

#include "StubTestSupport.h"
#include "TextModeRun.h"

using namespace quiba::stub;
using namespace quiba::stub::test;
using namespace quiba::sfx;
namespace fs = std::filesystem;

namespace {

class ScriptedConsole : public TConsole {
public:
    bool Interactive() const override { return interactive; }
    void Say(const QString& line) override { said << line; }
    void Warn(const QString& line) override { warned << line; }
    QString Ask(const QString& prompt, bool secret) override
    {
        asked << prompt + (secret ? " (secret)" : "");
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << prompt.toStdString();
            return {};
        }
        const QString answer = answers.front();
        answers.pop_front();
        return answer;
    }

    bool interactive = true;
    std::deque<QString> answers;
    QStringList said, warned, asked;
};

class TextModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive_ = dir_ / "source.zip";
        if (!MakeSourceArchive(dir_.Path(), archive_, sources_))
            GTEST_SKIP() << "Info-ZIP zip is needed to make the packages";
        dest_ = dir_.Path() / "out";
    }

    std::string Package(std::map<int, QString> lines)
    {
        lines[slDirectory] = QString::fromStdString(dest_.string());
        const std::string package = dir_ / "setup.EXE";
        fs::remove(package);
        BuildPackage(archive_, package, SettingsLines(lines));
        return package;
    }

    int Run(const std::string& package)
    {
        TTextModeRun run(QString::fromStdString(package), console_,
                         {QString::fromStdString(dir_.Path().string()), "/usr", "/usr/bin"});
        run.StartProgram = [this](const QString& program, const QStringList& arguments, const QString&) {
            started_ << program + " " + arguments.join(' ');
            return true;
        };
        return run.Run();
    }

    quiba::test::TempDir dir_;
    PackageSources sources_;
    std::string archive_;
    fs::path dest_;
    ScriptedConsole console_;
    QStringList started_;
};

TEST_F(TextModeTest, AsksOnATerminalAndExtractsBitForBit)
{
    const std::string package = Package({{slCaption, "Acme"}});
    console_.answers = {"secret"};
    EXPECT_EQ(Run(package), tmAllExtracted);
    EXPECT_EQ(FilesBelow(dest_), sources_.files);
    EXPECT_EQ(console_.asked,
              QStringList{"secret.txt is encrypted with a password. Please enter the password (empty: Skip File):  (secret)"});
    EXPECT_EQ(console_.said.first(), "Acme");
    EXPECT_EQ(console_.said.last(), "All files (7) were extracted");
    EXPECT_TRUE(console_.warned.isEmpty()) << console_.warned.join('\n').toStdString();
}

// Without a terminal nothing is asked: the password and the overwrite question are
// refused, said so on standard error, and the status says some were not extracted.
TEST_F(TextModeTest, RefusesQuestionsWithoutATerminal)
{
    const std::string package = Package({{slOverwriteMode, "0"}});
    fs::create_directories(dest_);
    quiba::test::WriteFile((dest_ / "stored.raw").string(), std::string("mine"));
    console_.interactive = false;
    EXPECT_EQ(Run(package), tmSomeNotExtracted);
    EXPECT_TRUE(console_.asked.isEmpty());
    EXPECT_EQ(console_.warned,
              (QStringList{"secret.txt is encrypted with a password: skipped, standard input is not a terminal",
                           "Replace existing copy of: stored.raw: not replaced, standard input is not a terminal",
                           "Not replaced: stored.raw"}));
    EXPECT_EQ(FilesBelow(dest_).at("stored.raw"), "mine");
    EXPECT_FALSE(fs::exists(dest_ / "secret.txt"));
    EXPECT_EQ(console_.said.last(), "Some files were not extracted (All Files: 7; Extracted: 5)");
}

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
    EXPECT_TRUE(console_.warned.contains("Incorrect password for: secret.txt\nSkipping"));
    EXPECT_EQ(started_, QStringList{"/bin/true --flag"});
}

// The real package, started with no display and no terminal, says so and extracts.
TEST_F(TextModeTest, PackageWithoutDisplayExtractsAndReportsByExitStatus)
{
    using namespace quiba::test;
    sources_.files.erase("secret.txt");
    fs::remove(archive_);
    fs::remove_all(dir_.Path() / "src");
    ASSERT_TRUE(MakeSourceArchive(dir_.Path(), archive_, sources_));
    const std::string package = Package({});
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
    auto result = RunCommand(env + Quote(package) + " </dev/null");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find(kNoDisplayNotice.toStdString()), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("All files (6) were extracted"), std::string::npos) << result.output;
    EXPECT_EQ(FilesBelow(dest_), sources_.files);

    // An encrypted entry cannot be asked for: exit status 1.
    WriteFile((dir_.Path() / "src/secret.txt").string(), std::string("hidden"));
    ASSERT_EQ(RunCommand("cd " + Quote((dir_.Path() / "src").string()) + " && zip -q -P pw " + Quote(archive_) +
                         " secret.txt")
                  .exitCode,
              0);
    const std::string second = Package({});
    result = RunCommand(env + Quote(second) + " </dev/null");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("Some files were not extracted (All Files: 7; Extracted: 6)"), std::string::npos)
        << result.output;
}

}  // namespace

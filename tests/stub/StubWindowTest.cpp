// The self-extractor's window on real packages (the real stub in front of archives
// made by Info-ZIP zip), driven offscreen through its prompts.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <sys/stat.h>
#include <utime.h>

#include "PasswordForm.h"
#include "StubMainForm.h"
#include "StubTestSupport.h"
#include "WindowHost.h"

using namespace quiba;
using namespace quiba::stub;
using namespace quiba::stub::test;
using namespace quiba::sfx;
namespace fs = std::filesystem;

namespace {

// The window on a package the program's side has opened, joined by the same C table
// the program hands to its window module.
struct OpenWindow {
    std::unique_ptr<TWindowHost> host;
    std::unique_ptr<TMainForm> form;
    TMainForm* operator->() const { return form.get(); }
    TStubEngine& Engine() const { return host->Engine(); }
};

class StubWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive_ = dir_ / "source.zip";
        if (!MakeSourceArchive(dir_.Path(), archive_, sources_))
            GTEST_SKIP() << "Info-ZIP zip is needed to make the packages";
        dest_ = dir_.Path() / "out";
    }

    // A package with the given settings; the destination line names dest_ unless set.
    std::string Package(std::map<int, std::string> lines = {})
    {
        if (!lines.count(slDirectory))
            lines[slDirectory] = dest_.string();
        const std::string package = dir_ / ("package" + std::to_string(++packages_) + ".EXE");
        BuildPackage(archive_, package, SettingsLines(lines));
        return package;
    }

    OpenWindow Window(const std::string& package, const QString& managerPath = {})
    {
        OpenWindow window;
        window.host = std::make_unique<TWindowHost>(package);
        window.form = std::make_unique<TMainForm>(window.host->Package(), managerPath, prompts_, folders_);
        return window;
    }

    // Answers the password box with text (OK), or skips it when text is empty.
    void AnswerPassword(const QString& text)
    {
        prompts_.dialogScripts.push_back([text](QDialog& dialog) {
            auto& box = static_cast<TPassword&>(dialog);
            if (text.isEmpty()) {
                box.Button3().click();
                return QDialog::Rejected;
            }
            box.Edit1().setText(text);
            EXPECT_TRUE(box.Button1().isEnabled());
            box.Button1().click();
            return QDialog::Accepted;
        });
    }

    std::map<std::string, std::string> ExpectedFiles() const { return sources_.files; }

    quiba::test::TempDir dir_;
    PackageSources sources_;
    std::string archive_;
    fs::path dest_;
    int packages_ = 0;
    ScriptedStubPrompts prompts_;
    TSystemFolders folders_{(dir_.Path() / "systemp").string(), "/usr", "/usr/bin"};
};

// Stored, deflated and encrypted entries and folders come out bit for bit; the status
// line counts every entry, folders included.
TEST_F(StubWindowTest, ExtractsEveryEntryBitForBit)
{
    auto window = Window(Package());
    EXPECT_EQ(window->Edit1().text().toStdString(), dest_.string());
    AnswerPassword("secret");
    window->Extract1().click();
    EXPECT_EQ(FilesBelow(dest_), ExpectedFiles());
    EXPECT_TRUE(fs::is_directory(dest_ / "empty"));
    const int entries = window.Engine().EntryCount();
    EXPECT_EQ(entries, 7);  // four files, the folders docs, docs/deep and empty
    EXPECT_EQ(window->StatusBar1().text(), QString("All files (%1) were extracted").arg(entries));
    ASSERT_EQ(prompts_.dialogsRun.size(), 1u);
    EXPECT_EQ(prompts_.dialogsRun[0], "Password");
    EXPECT_EQ(window->PasswordBox().Label1().text(), "secret.txt");
    EXPECT_TRUE(window->Extract1().isEnabled());
    EXPECT_TRUE(prompts_.messages.empty()) << prompts_.MessageTexts().join("\n").toStdString();
}

// The progress bar is full once a run is over, beside its result, and starts from 0
// again with the next run.
TEST_F(StubWindowTest, ProgressBarIsFullAfterARunAndStartsAgainFromZero)
{
    auto window = Window(Package());
    int atPassword = -1;
    prompts_.dialogScripts.push_back([&](QDialog& dialog) {
        atPassword = window->ProgressBar1().value();
        static_cast<TPassword&>(dialog).Edit1().setText("secret");
        return QDialog::Accepted;
    });
    window->Extract1().click();
    EXPECT_EQ(window->ProgressBar1().value(), 100);
    EXPECT_EQ(window->StatusBar1().text(), "All files (7) were extracted");
    // secret.txt comes between the other entries: the bar is on its way there.
    EXPECT_GT(atPassword, 0);
    EXPECT_LT(atPassword, 100);

    // The second run asks before each file it finds: the bar is no longer full then.
    window->OverwriteChoice().button(Prompt)->click();
    std::vector<int> atQuestions;
    prompts_.onMessage = [&] { atQuestions.push_back(window->ProgressBar1().value()); };
    prompts_.answers = {sbYes, sbYes, sbYes, sbYes};
    window->Extract1().click();
    ASSERT_EQ(atQuestions.size(), 4u);
    for (int value : atQuestions)
        EXPECT_LT(value, 100);
    EXPECT_EQ(window->ProgressBar1().value(), 100);
}

// Each overwrite mode against files already there: one older and one newer than the
// entries (dated by zip from the source files, which are older than "now").
struct OverwriteRow {
    const char* what;
    int mode;
    std::deque<int> answers;  // for Prompt
    bool replacesOlder;
    bool replacesNewer;
};

class StubOverwriteTest : public StubWindowTest, public ::testing::WithParamInterface<OverwriteRow> {};

TEST_P(StubOverwriteTest, ExistingFilesFollowTheChosenMode)
{
    const OverwriteRow& row = GetParam();
    auto window = Window(Package());
    fs::create_directories(dest_ / "docs");
    const std::string older = (dest_ / "stored.raw").string();
    const std::string newer = (dest_ / "docs/readme.txt").string();
    quiba::test::WriteFile(older, std::string("old copy"));
    quiba::test::WriteFile(newer, std::string("new copy"));
    utimbuf longAgo{946684800, 946684800};  // 2000-01-01
    ::utime(older.c_str(), &longAgo);
    utimbuf future{4102444800, 4102444800};  // 2100-01-01
    ::utime(newer.c_str(), &future);

    window->OverwriteChoice().button(row.mode)->click();
    prompts_.answers = row.answers;
    AnswerPassword("secret");
    window->Extract1().click();

    const auto files = FilesBelow(dest_);
    EXPECT_EQ(files.at("stored.raw") == ExpectedFiles().at("stored.raw"), row.replacesOlder);
    EXPECT_EQ(files.at("docs/readme.txt") == ExpectedFiles().at("docs/readme.txt"), row.replacesNewer);
    EXPECT_EQ(files.at("docs/deep/data.bin"), ExpectedFiles().at("docs/deep/data.bin"));
    if (row.mode == Prompt) {
        // Entries come in name order: docs/readme.txt, then stored.raw.
        EXPECT_EQ(prompts_.MessageTexts(), (QStringList{"Unzip: Replace existing copy of: readme.txt",
                                                         "Unzip: Replace existing copy of: stored.raw"}));
        EXPECT_EQ(prompts_.messages[0].buttons, sbYes | sbNo);
    } else {
        EXPECT_TRUE(prompts_.messages.empty());
    }
    const int entries = window.Engine().EntryCount();
    const int kept = !row.replacesOlder + !row.replacesNewer;
    EXPECT_EQ(window->StatusBar1().text(),
              kept == 0 ? QString("All files (%1) were extracted").arg(entries)
                        : QString("Some files were not extracted (All Files: %1; Extracted: %2)")
                              .arg(entries)
                              .arg(entries - kept));
}

INSTANTIATE_TEST_SUITE_P(Modes, StubOverwriteTest,
                         ::testing::Values(OverwriteRow{"Prompt_yes_then_no", Prompt, {sbYes, sbNo}, false, true},
                                           OverwriteRow{"Always", Always, {}, true, true},
                                           OverwriteRow{"Never", Never, {}, false, false},
                                           OverwriteRow{"IfNewer", ifNewer, {}, true, false},
                                           OverwriteRow{"IfOlder", ifOlder, {}, false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// The window applies the settings: caption, bold centred welcome text, button caption,
// temporary folder, home page, read-only choice and overwrite mode.
TEST_F(StubWindowTest, WindowShowsThePackageSettings)
{
    auto window = Window(Package({{slCaption, "Acme Tools 2.1"},
                                  {slDirectory, ":TEMP\\"},
                                  {slMessage, "Welcome to the Acme tools."},
                                  {slBold, "TRUE"},
                                  {slAlignment, "2"},
                                  {slButtonCaption, "Install"},
                                  {slUrl, "https://acme.example/"},
                                  {slReplaceReadOnly, "TRUE"},
                                  {slOverwriteMode, "3"}}));
    EXPECT_EQ(window->windowTitle(), "Quiba SFX");
    EXPECT_EQ(window->Panel1().text(), "Acme Tools 2.1");
    EXPECT_EQ(window->CustomLabel1().text(), "Welcome to the Acme tools.");
    EXPECT_TRUE(window->CustomLabel1().font().bold());
    EXPECT_EQ(window->CustomLabel1().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(window->Extract1().text(), "Install");
    EXPECT_TRUE(window->RadioButton2().isChecked());
    EXPECT_FALSE(window->Edit1().isEnabled());
    EXPECT_FALSE(window->Browse1().isEnabled());
    EXPECT_TRUE(window->Edit1().text().isEmpty());
    EXPECT_TRUE(window->HomePage1().isEnabled());
    EXPECT_FALSE(window->RunQuiba1().isEnabled());
    EXPECT_TRUE(window->ReplaceReadOnly1().isChecked());
    EXPECT_EQ(window->OverwriteChoice().checkedId(), 3);

    window->HomePage1().click();
    EXPECT_EQ(prompts_.opened, QStringList{"https://acme.example/"});
    // Extracting into the system temporary folder.
    AnswerPassword("secret");
    window->Extract1().click();
    EXPECT_EQ(FilesBelow(folders_.Temp), ExpectedFiles());
}

// A stub without an archive behind it (the program file itself) shows its defaults and
// extracts nothing.
TEST_F(StubWindowTest, ProgramWithoutArchiveShowsDefaultsAndExtractsNothing)
{
    auto window = Window(StubProgram());
    EXPECT_EQ(window->Panel1().text(), "Quiba SFX 5.0");
    EXPECT_EQ(window->CustomLabel1().text(), "Welcome to Quiba 5.0 Self-Extracting-Exe");
    EXPECT_FALSE(window->CustomLabel1().font().bold());
    EXPECT_EQ(window->Extract1().text(), "Extract");
    EXPECT_EQ(window->OverwriteChoice().checkedId(), 1);
    EXPECT_FALSE(window->HomePage1().isEnabled());
    EXPECT_EQ(window->Edit1().text().toStdString(), fs::path(StubProgram()).parent_path().string() + "/");
    window->Extract1().click();
    EXPECT_EQ(window->StatusBar1().text(), "All files (0) were extracted");
}

// Passwords: a wrong one brings the box back, "Skip File" skips silently, the same
// wrong one again is reported; the box keeps the last text.
TEST_F(StubWindowTest, PasswordBoxRetriesSkipsAndReports)
{
    const std::string package = Package();
    {
        auto window = Window(package);
        AnswerPassword("wrong");
        AnswerPassword("secret");
        window->Extract1().click();
        EXPECT_EQ(prompts_.dialogsRun.size(), 2u);
        EXPECT_EQ(FilesBelow(dest_).at("secret.txt"), ExpectedFiles().at("secret.txt"));
        EXPECT_EQ(window->PasswordBox().Edit1().text(), "secret");
        EXPECT_EQ(window->PasswordBox().Edit1().echoMode(), QLineEdit::Password);
    }
    fs::remove_all(dest_);
    prompts_.dialogsRun.clear();
    {
        auto window = Window(package);
        AnswerPassword("");
        window->Extract1().click();
        EXPECT_FALSE(fs::exists(dest_ / "secret.txt"));
        EXPECT_TRUE(prompts_.messages.empty());
        EXPECT_EQ(window->StatusBar1().text(), "Some files were not extracted (All Files: 7; Extracted: 6)");
    }
    {
        auto window = Window(package);
        AnswerPassword("wrong");
        // The box still holds "wrong": confirming it again gives up on the entry.
        prompts_.dialogScripts.push_back([](QDialog& dialog) {
            auto& box = static_cast<TPassword&>(dialog);
            EXPECT_EQ(box.Edit1().text(), "wrong");
            box.Button1().click();
            return QDialog::Accepted;
        });
        window->Extract1().click();
        EXPECT_FALSE(fs::exists(dest_ / "secret.txt"));
        EXPECT_EQ(prompts_.MessageTexts(), QStringList{"Bad Password: Incorrect password for: secret.txt\nSkipping"});
    }
}

// Only stored and deflated entries are extracted; another method is refused with the
// engine's words and the rest goes on.
TEST_F(StubWindowTest, OtherMethodsAreRefused)
{
    if (quiba::test::RunCommand("cd " + quiba::test::Quote((dir_.Path() / "src").string()) +
                                " && zip -q -Z bzip2 " + quiba::test::Quote(archive_) + " docs/readme.txt")
            .exitCode != 0)
        GTEST_SKIP() << "this zip writes no bzip2";
    auto window = Window(Package());
    AnswerPassword("secret");
    window->Extract1().click();
    EXPECT_EQ(prompts_.MessageTexts(), QStringList{"Zip Error: Unknown Compression Method"});
    EXPECT_FALSE(fs::exists(dest_ / "docs/readme.txt"));
    EXPECT_EQ(FilesBelow(dest_).at("docs/deep/data.bin"), ExpectedFiles().at("docs/deep/data.bin"));
    EXPECT_EQ(window->StatusBar1().text(), "Some files were not extracted (All Files: 7; Extracted: 6)");
}

// Names that climb out of the folder or start at the root land inside it, if at all.
TEST_F(StubWindowTest, HostileNamesStayInsideTheChosenFolder)
{
    if (!quiba::test::HasTool("python3"))
        GTEST_SKIP() << "python3 makes the hostile archive";
    const std::string hostile = dir_ / "hostile.zip";
    const std::string script = dir_ / "make.py";
    quiba::test::WriteFile(script, std::string("import sys, zipfile\n"
                                               "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                               "    z.writestr('../escaped.txt', b'up')\n"
                                               "    z.writestr('a/../../../escaped2.txt', b'upper')\n"
                                               "    z.writestr(sys.argv[2], b'root')\n"
                                               "    z.writestr('fine.txt', b'fine')\n"));
    const std::string absolute = (dir_.Path() / "absolute.txt").string();
    ASSERT_EQ(quiba::test::RunCommand("python3 " + quiba::test::Quote(script) + " " + quiba::test::Quote(hostile) +
                                      " " + quiba::test::Quote(absolute))
                  .exitCode,
              0);
    const fs::path nest = dir_.Path() / "n1" / "n2";
    fs::create_directories(nest);
    dest_ = nest / "out";
    archive_ = hostile;
    auto window = Window(Package());
    window->Extract1().click();
    EXPECT_FALSE(fs::exists(dir_.Path() / "absolute.txt"));
    for (const fs::path& outside : {nest / "escaped.txt", nest.parent_path() / "escaped.txt",
                                    dir_.Path() / "escaped2.txt", nest / "escaped2.txt",
                                    nest.parent_path() / "escaped2.txt"})
        EXPECT_FALSE(fs::exists(outside)) << outside;
    EXPECT_EQ(FilesBelow(dest_).at("fine.txt"), "fine");
    for (const auto& [name, bytes] : FilesBelow(nest))
        EXPECT_EQ(name.rfind("out/", 0), 0u) << name;
}

// The command of line 3 runs after extraction, from the folder extracted to; a
// missing one is reported.
TEST_F(StubWindowTest, CommandRunsAfterExtraction)
{
    sources_.files["setup.sh"] = "#!/bin/sh\n";
    fs::remove(archive_);
    ASSERT_TRUE(MakeSourceArchive(dir_.Path() / "again", archive_, sources_));
    ASSERT_EQ(quiba::test::RunCommand("chmod 755 " + quiba::test::Quote((dir_.Path() / "again/src/setup.sh").string()) +
                                      " && cd " + quiba::test::Quote((dir_.Path() / "again/src").string()) +
                                      " && zip -q " + quiba::test::Quote(archive_) + " setup.sh")
                  .exitCode,
              0);
    {
        auto window = Window(Package({{slCommand, ":DIR\\setup.sh --mode \"full install\""}}));
        AnswerPassword("secret");
        window->Extract1().click();
        ASSERT_EQ(prompts_.started.size(), 1u);
        EXPECT_EQ(prompts_.started[0].program.toStdString(), (dest_ / "setup.sh").string());
        EXPECT_EQ(prompts_.started[0].arguments, (QStringList{"--mode", "full install"}));
    }
    {
        auto window = Window(Package({{slCommand, ":DIR\\docs/readme.txt"}}));
        AnswerPassword("secret");
        window->Extract1().click();
        EXPECT_EQ(prompts_.opened, QStringList{QString::fromStdString((dest_ / "docs/readme.txt").string())});
    }
    {
        auto window = Window(Package({{slCommand, ":DIR\\missing.exe"}}));
        AnswerPassword("secret");
        window->Extract1().click();
        EXPECT_EQ(prompts_.MessageTexts(),
                  QStringList{"Error: The file " + QString::fromStdString((dest_ / "missing.exe").string()) +
                              " doesnt exist"});
    }
}

// The window cannot be closed while it extracts; afterwards it can.
TEST_F(StubWindowTest, ClosingIsRefusedWhileExtracting)
{
    auto window = Window(Package());
    window->show();
    bool closedDuringRun = true;
    prompts_.dialogScripts.push_back([&](QDialog& dialog) {
        EXPECT_TRUE(window->Extracting());
        EXPECT_FALSE(window->Exit1().isEnabled());
        EXPECT_FALSE(window->Extract1().isEnabled());
        window->close();
        window->reject();
        closedDuringRun = !window->isVisible();
        auto& box = static_cast<TPassword&>(dialog);
        box.Edit1().setText("secret");
        return QDialog::Accepted;
    });
    window->Extract1().click();
    EXPECT_FALSE(closedDuringRun);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Exit1().isEnabled());
    window->Exit1().click();
    EXPECT_FALSE(window->isVisible());
}

// "Run Quiba" starts the recorded archive manager, and is enabled only when it exists.
TEST_F(StubWindowTest, RunQuibaStartsTheRecordedManager)
{
    const std::string package = Package();
    const std::string manager = dir_ / "quiba";
    quiba::test::WriteFile(manager, std::string("#!/bin/sh\n"));
    {
        auto window = Window(package, QString::fromStdString(manager));
        ASSERT_TRUE(window->RunQuiba1().isEnabled());
        window->RunQuiba1().click();
        ASSERT_EQ(prompts_.started.size(), 1u);
        EXPECT_EQ(prompts_.started[0].program.toStdString(), manager);
        // Enabled again after an extraction.
        AnswerPassword("secret");
        window->Extract1().click();
        EXPECT_TRUE(window->RunQuiba1().isEnabled());
    }
    {
        auto window = Window(package, QString::fromStdString(dir_ / "gone"));
        EXPECT_FALSE(window->RunQuiba1().isEnabled());
        EXPECT_TRUE(window->RunQuiba1().toolTip().contains(QString::fromStdString(dir_ / "gone")));
    }
}

// The user's choice of replacing read-only files holds for a second run.
TEST_F(StubWindowTest, ReadOnlyChoiceSurvivesASecondRun)
{
    auto window = Window(Package());
    window->ReplaceReadOnly1().setChecked(true);
    AnswerPassword("secret");
    window->Extract1().click();
    const std::string target = (dest_ / "stored.raw").string();
    quiba::test::WriteFile(target, std::string("changed by the user"));
    ::chmod(target.c_str(), 0444);
    window->Extract1().click();
    EXPECT_TRUE(window->ReplaceReadOnly1().isChecked());
    EXPECT_EQ(FilesBelow(dest_).at("stored.raw"), ExpectedFiles().at("stored.raw"));
    EXPECT_EQ(window->StatusBar1().text(), "All files (7) were extracted");
}

// The "..." button puts the chosen folder into the field.
TEST_F(StubWindowTest, BrowsePutsTheChosenFolderInTheField)
{
    auto window = Window(Package());
    prompts_.folderAnswer = "/somewhere/else";
    window->Browse1().click();
    EXPECT_EQ(prompts_.pickerCaptions, QStringList{"Select where you want to extract the files"});
    EXPECT_EQ(window->Edit1().text(), "/somewhere/else");
    window->RadioButton2().setChecked(true);
    EXPECT_FALSE(window->Browse1().isEnabled());
    window->RadioButton1().setChecked(true);
    EXPECT_TRUE(window->Browse1().isEnabled());
}

}  // namespace

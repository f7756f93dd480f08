// The main window's answers to the engine's events during real extraction runs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <utime.h>

#include "dialogs/ExtractDialog.h"
#include "uibase/FileStyles.h"
#include <QComboBox>
#include <QRadioButton>
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "base/ZipExceptions.h"
#include "dialogs/InvalidPwdDlg.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "write/VUDEvu.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"
#include "VOZEvOvoTestArchive.h"

using namespace quiba::app;
using quiba::app::test::ScriptedPrompts;
using namespace quiba::test;

namespace {

// Three entries dated 2001-05-01 12:00, one of them in a folder.
const char* kMakeArchive = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("one.txt", "two.txt", "sub/three.txt"):
        z.writestr(zipfile.ZipInfo(name, (2001, 5, 1, 12, 0, 0)), (name + "\n") * 100)
)PY";

// Each test gets a fresh temporary folder holding a three-entry archive made by Python, its own
// settings file and a main window with that archive open. Questions go to ScriptedPrompts, which
// answers from queued answers and scripts and records what was asked.
class EngineEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without python3 the archive cannot be made, so the test is skipped rather than failed.
        if (!HasTool("python3"))
            GTEST_SKIP() << "python3 is needed to make the test archive";
        // The C locale fixes the decimal point, so sizes read "2.93 KB" whatever the machine's
        // locale is.
        QLocale::setDefault(QLocale::c());
        archive_ = dir_.filePath("three.zip");
        // The script is written to a file and then run with the archive path as its only argument,
        // which it reads as sys.argv[1].
        WriteFile(dir_.filePath("make.py").toStdString(), std::string(kMakeArchive));
        ASSERT_EQ(RunCommand("python3 " + Quote(dir_.filePath("make.py").toStdString()) + " " +
                             Quote(archive_.toStdString()))
                      .exitCode,
                  0);
        // Settings live in a file inside the temporary folder, so no test reads or changes the
        // user's own settings.
        options_ = CreateOptionStore(OpenSettingsFile(dir_.filePath("Quiba.conf")));
        // The window keeps references to the options, styles and prompts. All three are members
        // declared before window_, so they outlive it.
        window_ = std::make_unique<TMainform>(*options_, styles_, prompts_);
        window_->OpenArchive(archive_, false);
        // Cleared so the lines written while opening do not count in the tests' expected lists.
        window_->Log().Clear();
        dest_ = dir_.filePath("out");
        // The destination must exist before any extraction into it.
        QDir().mkpath(dest_);
    }
    // Restores the folder that was current when the fixture was built, so a change made during one
    // test does not carry into the next.
    void TearDown() override { QDir::setCurrent(startFolder_); }

    // Extracts every entry into dest_ and rebuilds its folders, and returns the engine's count of
    // extracted files. OverwriteMode is set to Prompt, so each existing file is decided through
    // the window's handling of the engine's events.
    int ExtractAll()
    {
        quiba::TVUDEvu& e = window_->Engine();
        e.SetDestDir(dest_.toStdString());
        e.DoAll = true;
        e.RecreateDirs = true;
        e.OverwriteMode = quiba::Prompt;
        return e.Extract();
    }

    // A line starting with '[' loses everything up to and including its first "] ". Other lines
    // are only trimmed.
    QStringList LogTexts() const
    {
        QStringList texts;
        for (const QString& line : window_->Log().Lines())
            texts << (line.startsWith('[') ? line.mid(line.indexOf("] ") + 2) : line.trimmed());
        return texts;
    }

    // Taken when the fixture is constructed, before SetUp runs.
    QString startFolder_ = QDir::currentPath();
    QTemporaryDir dir_;
    QString archive_, dest_;
    std::unique_ptr<TOptionsManager> options_;
    TFileStyleList styles_;
    ScriptedPrompts prompts_;
    // Declared last so it is destroyed first, while the options, styles, prompts and temporary
    // folder it uses still exist.
    std::unique_ptr<TMainform> window_;
};

}  // namespace

TEST_F(EngineEventsTest, ExtractionLogsEveryFile)
{
    EXPECT_EQ(ExtractAll(), 3);
    const QStringList texts = LogTexts();
    ASSERT_EQ(texts.size(), 7) << texts.join("\n").toStdString();
    EXPECT_EQ(texts[0], "Beggining unzip");
    EXPECT_EQ(texts[1], "Number of files to be unzipped: 3");
    // one.txt and two.txt are 8 bytes × 100 = 800 each, and sub/three.txt is 14 × 100 = 1400. That
    // makes 3000 bytes, and 3000 / 1024 = 2.93 KB.
    EXPECT_EQ(texts[2], "Total data to process: 2.93 KB");
    EXPECT_EQ(texts[3], "Files unzipping to: " + dest_);
    EXPECT_EQ(texts[4], "Unzipped file one.txt to " + dest_);
    EXPECT_EQ(texts[5], "Unzipped file two.txt to " + dest_);
    // RecreateDirs rebuilds the entry's folder, so the target of the third line is dest_ with /sub
    // appended.
    EXPECT_EQ(texts[6], "Unzipped file three.txt to " + dest_ + "/sub");
    // The four summary lines are info lines, and each file line is a command line.
    EXPECT_EQ(window_->Log().LineKinds(),
              (QList<int>{lkInfo, lkInfo, lkInfo, lkInfo, lkCommand, lkCommand, lkCommand}));
    EXPECT_TRUE(QFileInfo::exists(dest_ + "/sub/three.txt"));
}

TEST_F(EngineEventsTest, OverwriteDecisionFollowsTheOption)
{
    // Existing copies dated 2001-06-01, a month after the entries.
    ASSERT_EQ(ExtractAll(), 3);
    // In each case only one.txt's content and its log line are checked.
    const QString existing = dest_ + "/one.txt";
    struct Case { int mode; QList<int> answers; bool replaced; };
    const Case cases[] = {
        {0, {mbYes, mbNo, mbNo}, true},  // asks for each of the three files
        {1, {}, true},
        {2, {}, false},
        {3, {}, false},  // the entry is older than the file
        {4, {}, true},   // the entry is older: replace
    };
    for (const auto& c : cases) {
        // Each case first overwrites all three copies, so the previous case's outcome does not
        // matter.
        for (const char* name : {"one.txt", "two.txt", "sub/three.txt"}) {
            const QString path = dest_ + "/" + name;
            WriteFile(path.toStdString(), std::string("local copy"));
            struct utimbuf times{};
            // utime sets both the access and the modification time, which makes every local copy
            // newer than the entries.
            times.actime = times.modtime = QDateTime(QDate(2001, 6, 1), QTime(12, 0)).toSecsSinceEpoch();
            utime(path.toUtf8().constData(), &times);
        }
        // The decision comes from this option, not from the engine's OverwriteMode, which
        // ExtractAll always sets to Prompt.
        options_->SetOption(optOverwriteMode, c.mode);
        window_->Log().Clear();
        prompts_.messages.clear();
        // In mode 0 the answers are used in archive order: Yes for one.txt, then No for two.txt
        // and No for sub/three.txt.
        for (int a : c.answers)
            prompts_.messageAnswers.push_back(a);
        ExtractAll();
        const std::vector<uint8_t> content = ReadFile(existing.toStdString());
        // A replaced file no longer holds "local copy".
        EXPECT_EQ(std::string(content.begin(), content.end()) != "local copy", c.replaced) << "mode " << c.mode;
        const QString expected = (c.replaced ? "Replacing existing copy of " : "Keeping existing copy of ") +
                                 QDir::toNativeSeparators(existing);
        EXPECT_TRUE(LogTexts().contains(expected)) << "mode " << c.mode << "\n" << LogTexts().join("\n").toStdString();
        if (c.mode == 0) {
            // Mode 0 asks once per existing file, three times in all. The other modes ask nothing.
            ASSERT_EQ(prompts_.messages.size(), 3u);
            EXPECT_EQ(prompts_.messages[0].caption, "Confirm Replace");
            EXPECT_EQ(prompts_.messages[0].text, "Replace existing copy of " + QDir::toNativeSeparators(existing) + "?");
        } else {
            EXPECT_TRUE(prompts_.messages.empty()) << "mode " << c.mode;
        }
    }
}

TEST_F(EngineEventsTest, WrongPasswordAsksAgainOrCancels)
{
    if (!HasTool("zip"))
        GTEST_SKIP() << "zip is needed for an encrypted archive";
    const QString secret = dir_.filePath("secret.zip");
    WriteFile(dir_.filePath("a.txt").toStdString(), std::string("first secret\n"));
    WriteFile(dir_.filePath("b.txt").toStdString(), std::string("second secret\n"));
    // zip -P encrypts both files with the password "right". Running zip from dir_ keeps the entry
    // names free of folders.
    ASSERT_EQ(RunCommand("cd " + Quote(dir_.path().toStdString()) + " && zip -q -P right " +
                         Quote(secret.toStdString()) + " a.txt b.txt")
                  .exitCode,
              0);
    window_->OpenArchive(secret, false);

    QString prefilled;
    // The dialog comes up showing the password that failed, and the script replaces it with the
    // right one.
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        auto& box = static_cast<TInvalidPwdDlg&>(d);
        prefilled = box.PasswordField().text();
        box.PasswordField().setText("right");
        return int(QDialog::Accepted);
    });
    window_->Engine().Password = "wrong";
    // Only one dialog script is queued, yet both entries come out, so the corrected password also
    // serves b.txt.
    EXPECT_EQ(ExtractAll(), 2);
    EXPECT_EQ(prefilled, "wrong");
    // "second secret\n" is 14 bytes.
    EXPECT_EQ(ReadFile((dest_ + "/b.txt").toStdString()).size(), 14u);

    // Cancel: "Invalid Password for file ..." and the run stops. The archive is opened
    // afresh, so the password typed above is no longer offered.
    window_->CloseCurrentArchive();
    window_->OpenArchive(secret, false);
    QDir(dest_).removeRecursively();
    QDir().mkpath(dest_);
    window_->Engine().Password = "wrong";
    prompts_.dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    // The OK answers the "Password Error" box that follows the rejected dialog.
    prompts_.messageAnswers.push_back(mbOk);
    EXPECT_THROW(ExtractAll(), quiba::EUserCanceled);
    // dialogsRun is never cleared, so it holds the one dialog from the first run plus the one from
    // this run.
    EXPECT_EQ(prompts_.dialogsRun.size(), 2u);  // asked once, and only for the first entry
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages.back().caption, "Password Error");
    EXPECT_EQ(prompts_.messages.back().text, "Invalid Password for file a.txt");
    // The run stops at a.txt, so b.txt is never written.
    EXPECT_FALSE(QFileInfo::exists(dest_ + "/b.txt"));
}

TEST_F(EngineEventsTest, ExtractCommandThroughTheDialog)
{
    QString title;
    // The script fills in the dialog, presses Extract and returns the result that ExtractClicked
    // left on the dialog, standing in for the dialog's own exec.
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        auto& dialog = static_cast<TExtract&>(d);
        title = dialog.windowTitle();
        dialog.ExtractTo().setCurrentText(dest_);
        dialog.AllFiles().setChecked(true);
        dialog.ExtractClicked();
        return d.result();
    });
    window_->Actions.ExtractFiles->trigger();
    EXPECT_EQ(title, "Select Extract Directory");
    EXPECT_EQ(window_->ExtractDestination, dest_);
    EXPECT_TRUE(QFileInfo::exists(dest_ + "/sub/three.txt"));
    const QStringList texts = LogTexts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_TRUE(texts[texts.size() - 2].startsWith("Done in ")) << texts.join("\n").toStdString();
    EXPECT_EQ(texts.last(), "3 files were extracted");
    // The recent-folder option is stored as CRLF-terminated lines. With one folder it is that
    // folder followed by "\r\n".
    EXPECT_EQ(options_->GetOption(optRecentFolders).toString(), dest_ + "\r\n");

    // Selected files with nothing selected: refused with the error box.
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        auto& dialog = static_cast<TExtract&>(d);
        dialog.SelectedFiles().setChecked(true);
        dialog.ExtractClicked();
        return d.result();
    });
    // This OK answers the error box. The messages list was still empty here, because the first run
    // asked nothing.
    prompts_.messageAnswers.push_back(mbOk);
    window_->Actions.ExtractFiles->trigger();
    EXPECT_EQ(LogTexts().last(), "Extracting selected files, but no files selected");
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, "Error - no files selected");
    EXPECT_EQ(prompts_.messages[0].caption, "Quiba");
}

TEST(ExtractDialogRecent, MostRecentFirstNoDuplicatesThirtyAtMost)
{
    QStringList folders;
    // Thirty-one pushes against a cap of thirty, so /f0, the oldest, is dropped.
    for (int i = 0; i < 31; ++i)
        folders = PushRecentFolder(folders, QString("/f%1").arg(i));
    EXPECT_EQ(folders.size(), 30);
    EXPECT_EQ(folders.first(), "/f30");
    EXPECT_EQ(folders.last(), "/f1");
    // /F5 differs from /f5 only in letter case. The old spelling is removed and the new one goes
    // to the front, so the size stays 30.
    folders = PushRecentFolder(folders, "/F5");
    EXPECT_EQ(folders.size(), 30);
    EXPECT_EQ(folders.first(), "/F5");
    EXPECT_EQ(folders.count("/f5"), 0);
}

namespace {

// Writes count files of the given size into folder and returns their paths.
std::vector<std::string> MakeFiles(const QString& folder, int count, size_t size)
{
    QDir().mkpath(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // Incompressible, so the compressor writes output all along the file.
        std::string data(size, '\0');
        // Each file starts its xorshift sequence from a different state, so no two files share
        // content.
        uint32_t state = 2463534242u + static_cast<uint32_t>(i);
        for (char& c : data) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            c = static_cast<char>(state);
        }
        // The files are named f0.bin, f1.bin and so on.
        const std::string path = (folder + QString("/f%1.bin").arg(i)).toStdString();
        WriteFile(path, data);
        paths.push_back(path);
    }
    return paths;
}

}  // namespace

TEST_F(EngineEventsTest, AddingLogsEveryFile)
{
    quiba::TVUDEvu& e = window_->Engine();
    const QString target = dir_.filePath("new.zip");
    e.SetZipName(target.toStdString());
    // Two 3000-byte files make 6000 bytes, and 6000 / 1024 = 5.86 KB.
    e.FilesList = MakeFiles(dir_.filePath("in"), 2, 3000);
    e.PackLevel = 6;
    window_->Log().Clear();
    EXPECT_EQ(e.ZipFiles(), 2);
    const QStringList texts = LogTexts();
    ASSERT_GE(texts.size(), 9) << texts.join("\n").toStdString();
    EXPECT_EQ(texts[0], "Beggining zip");
    EXPECT_EQ(texts[1], "Number of files to be zipped: 2");
    EXPECT_EQ(texts[2], "Total bytes to process: 5.86 KB");
    EXPECT_TRUE(texts[3].startsWith("Zipped file ")) << texts[3].toStdString();
    EXPECT_EQ(texts[4], "Compressed Size: 2.93 KB");  // incompressible: stored
    // Each file line is followed by its two sizes, and 3000 bytes is 2.93 KB.
    EXPECT_EQ(texts[5], "Uncompressed Size: 2.93 KB");
    EXPECT_EQ(window_->Log().LineKinds()[3], lkCommand);
    // unzip -t tests every entry of the new archive. An exit code of 0 means all of them passed.
    EXPECT_EQ(RunCommand("unzip -tq " + Quote(target.toStdString())).exitCode, 0);
}

TEST_F(EngineEventsTest, EscapeDuringAnAddLeavesTheArchiveUnchanged)
{
    // The archive's bytes before the add, kept to compare after the cancel.
    const std::vector<uint8_t> before = ReadFile(archive_.toStdString());
    quiba::TVUDEvu& e = window_->Engine();
    e.SetZipName(archive_.toStdString());
    // Each file is 3 MiB (3 << 20 bytes), so compressing the first one takes long enough for the
    // posted key event to be handled while it runs.
    e.FilesList = MakeFiles(dir_.filePath("big"), 2, 3 << 20);
    window_->Busy = true;
    // Escape is released while the first file is being compressed, after the window
    // reset the request for that file.
    auto onStart = e.OnStartZip;
    e.OnStartZip = [&](quiba::TVUDEvu& sender, const std::string& name, quiba::TZipHeaderInfo& header, bool& skip) {
        onStart(sender, name, header, skip);
        // postEvent only queues the release. It is delivered when events are processed during the
        // compression.
        QCoreApplication::postEvent(window_.get(),
                                    new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    };
    EXPECT_THROW(e.ZipFiles(), quiba::EUserCanceled);
    EXPECT_EQ(ReadFile(archive_.toStdString()), before);
    // No QVZ temporary file, hidden or not, is left in the folder that holds the archive.
    const QStringList left = QDir(dir_.path()).entryList({"QVZ*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(",").toStdString();
}

// A set of numbered part files opens and extracts from the window without a single
// question: each part is found by its number, and each is read as itself.
TEST_F(EngineEventsTest, NumberedPartsOpenAndExtractWithoutAsking)
{
    quiba::test::TestArchive set;
    set.Add("a.txt", "on the first part");
    set.NewPart();
    set.Add("b.txt", "on the second part");
    set.Finish("", 30);  // the directory goes on into a third part
    ASSERT_EQ(set.PartCount(), 3u);
    // The parts are written as set.001, set.002 and set.003. The "00%1" pattern gives three-digit
    // names only up to nine parts.
    for (size_t i = 0; i < set.PartCount(); ++i)
        WriteFile(dir_.filePath(QStringLiteral("set.00%1").arg(i + 1)).toStdString(), set.Bytes(i));

    // The last part, where the directory ends, is the one opened.
    window_->OpenArchive(dir_.filePath("set.003"), false);
    ASSERT_EQ(window_->Engine().EntryCount(), 2);
    EXPECT_EQ(ExtractAll(), 2);
    const auto text = [&](const QString& name) {
        const std::vector<uint8_t> bytes = ReadFile((dest_ + "/" + name).toStdString());
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text("a.txt"), "on the first part");
    EXPECT_EQ(text("b.txt"), "on the second part");
    // No message box was shown for any part.
    EXPECT_TRUE(prompts_.messages.empty());
}

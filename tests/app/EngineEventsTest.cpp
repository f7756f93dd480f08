// The main window's answers to the engine's events during real extraction runs.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <utime.h>

#include "ExtractDialog.h"
#include "FileStyles.h"
#include <QComboBox>
#include <QRadioButton>
#include "InvalidPwdDlg.h"
#include "LogDisplay.h"
#include "MainForm.h"
#include "Options.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "SettingsLocation.h"
#include "TestSupport.h"
#include "VOZEvOvo.h"
#include "ZipExceptions.h"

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

class EngineEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasTool("python3"))
            GTEST_SKIP() << "python3 is needed to make the test archive";
        QLocale::setDefault(QLocale::c());
        archive_ = dir_.filePath("three.zip");
        WriteFile(dir_.filePath("make.py").toStdString(), std::string(kMakeArchive));
        ASSERT_EQ(RunCommand("python3 " + Quote(dir_.filePath("make.py").toStdString()) + " " +
                             Quote(archive_.toStdString()))
                      .exitCode,
                  0);
        options_ = CreateOptionStore(OpenSettingsFile(dir_.filePath("Quiba.conf")));
        window_ = std::make_unique<TMainform>(*options_, styles_, prompts_);
        window_->OpenArchive(archive_, false);
        window_->Log().Clear();
        dest_ = dir_.filePath("out");
        QDir().mkpath(dest_);
    }
    void TearDown() override { QDir::setCurrent(startFolder_); }

    int ExtractAll()
    {
        quiba::TVOZEvOvo& e = window_->Engine();
        e.SetDestDir(dest_.toStdString());
        e.DoAll = true;
        e.RecreateDirs = true;
        e.OverwriteMode = quiba::Prompt;
        return e.Extract();
    }

    QStringList LogTexts() const
    {
        QStringList texts;
        for (const QString& line : window_->Log().Lines())
            texts << (line.startsWith('[') ? line.mid(line.indexOf("] ") + 2) : line.trimmed());
        return texts;
    }

    QString startFolder_ = QDir::currentPath();
    QTemporaryDir dir_;
    QString archive_, dest_;
    std::unique_ptr<TOptionsManager> options_;
    TFileStyleList styles_;
    ScriptedPrompts prompts_;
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
    EXPECT_EQ(texts[2], "Total data to process: 2.93 KB");
    EXPECT_EQ(texts[3], "Files unzipping to: " + dest_);
    EXPECT_EQ(texts[4], "Unzipped file one.txt to " + dest_);
    EXPECT_EQ(texts[5], "Unzipped file two.txt to " + dest_);
    EXPECT_EQ(texts[6], "Unzipped file three.txt to " + dest_ + "/sub");
    EXPECT_EQ(window_->Log().LineKinds(),
              (QList<int>{lkInfo, lkInfo, lkInfo, lkInfo, lkCommand, lkCommand, lkCommand}));
    EXPECT_TRUE(QFileInfo::exists(dest_ + "/sub/three.txt"));
}

TEST_F(EngineEventsTest, OverwriteDecisionFollowsTheOption)
{
    // Existing copies dated 2001-06-01, a month after the entries.
    ASSERT_EQ(ExtractAll(), 3);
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
        for (const char* name : {"one.txt", "two.txt", "sub/three.txt"}) {
            const QString path = dest_ + "/" + name;
            WriteFile(path.toStdString(), std::string("local copy"));
            struct utimbuf times{};
            times.actime = times.modtime = QDateTime(QDate(2001, 6, 1), QTime(12, 0)).toSecsSinceEpoch();
            utime(path.toUtf8().constData(), &times);
        }
        options_->SetOption(optOverwriteMode, c.mode);
        window_->Log().Clear();
        prompts_.messages.clear();
        for (int a : c.answers)
            prompts_.messageAnswers.push_back(a);
        ExtractAll();
        const std::vector<uint8_t> content = ReadFile(existing.toStdString());
        EXPECT_EQ(std::string(content.begin(), content.end()) != "local copy", c.replaced) << "mode " << c.mode;
        const QString expected = (c.replaced ? "Replacing existing copy of " : "Keeping existing copy of ") +
                                 QDir::toNativeSeparators(existing);
        EXPECT_TRUE(LogTexts().contains(expected)) << "mode " << c.mode << "\n" << LogTexts().join("\n").toStdString();
        if (c.mode == 0) {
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
    ASSERT_EQ(RunCommand("cd " + Quote(dir_.path().toStdString()) + " && zip -q -P right " +
                         Quote(secret.toStdString()) + " a.txt b.txt")
                  .exitCode,
              0);
    window_->OpenArchive(secret, false);

    QString prefilled;
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        auto& box = static_cast<TInvalidPwdDlg&>(d);
        prefilled = box.PasswordField().text();
        box.PasswordField().setText("right");
        return int(QDialog::Accepted);
    });
    window_->Engine().Password = "wrong";
    EXPECT_EQ(ExtractAll(), 2);
    EXPECT_EQ(prefilled, "wrong");
    EXPECT_EQ(ReadFile((dest_ + "/b.txt").toStdString()).size(), 14u);

    // Cancel: "Invalid Password for file ..." and the run stops.
    QDir(dest_).removeRecursively();
    QDir().mkpath(dest_);
    window_->Engine().Password = "wrong";
    prompts_.dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    prompts_.messageAnswers.push_back(mbOk);
    EXPECT_THROW(ExtractAll(), quiba::EUserCanceled);
    EXPECT_EQ(prompts_.dialogsRun.size(), 2u);  // asked once, and only for the first entry
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages.back().caption, "Password Error");
    EXPECT_EQ(prompts_.messages.back().text, "Invalid Password for file a.txt");
    EXPECT_FALSE(QFileInfo::exists(dest_ + "/b.txt"));
}

TEST_F(EngineEventsTest, ExtractCommandThroughTheDialog)
{
    QString title;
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
    EXPECT_EQ(options_->GetOption(optRecentFolders).toString(), dest_ + "\r\n");

    // Selected files with nothing selected: refused with the error box.
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        auto& dialog = static_cast<TExtract&>(d);
        dialog.SelectedFiles().setChecked(true);
        dialog.ExtractClicked();
        return d.result();
    });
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
    for (int i = 0; i < 31; ++i)
        folders = PushRecentFolder(folders, QString("/f%1").arg(i));
    EXPECT_EQ(folders.size(), 30);
    EXPECT_EQ(folders.first(), "/f30");
    EXPECT_EQ(folders.last(), "/f1");
    folders = PushRecentFolder(folders, "/F5");
    EXPECT_EQ(folders.size(), 30);
    EXPECT_EQ(folders.first(), "/F5");
    EXPECT_EQ(folders.count("/f5"), 0);
}

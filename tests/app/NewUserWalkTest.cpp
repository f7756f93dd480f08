// A first session with the program, step by step as a new user would take it: create
// an archive, add a folder, extract it into a new folder, test it, give it a comment,
// remove a file. Every step goes through the real commands and dialogs; after each one
// the archive on disk is checked with Python and unzip, and no step may end in a box
// saying the command is not there.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <iostream>

#include "dialogs/AddForm.h"
#include "dialogs/CommentEditor.h"
#include "dialogs/ExtractDialog.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

class NewUserWalk : public ArchiveCommandTest {
protected:
    QStringList LogTexts() const
    {
        QStringList texts;
        for (const QString& line : window_->Log().Lines())
            texts << line.mid(line.indexOf(QLatin1Char(' ')) + 1).trimmed();
        return texts;
    }
    void ExpectNoMissingCommand()
    {
        for (const auto& m : prompts_.messages)
            EXPECT_FALSE(m.text.contains("not available yet")) << m.text.toStdString();
    }
};

TEST_F(NewUserWalk, CreateAddExtractTestCommentRemove)
{
    if (!HasTool("unzip"))
        GTEST_SKIP() << "unzip checks the archive after each step";
    // The user's files: a folder with a subfolder and an empty folder.
    const QString photos = root_ + "/Photos";
    QDir().mkpath(photos + "/2026/empty");
    const std::vector<std::pair<QString, std::string>> files = {
        {"notes.txt", Repeat("holiday notes\n", 50)},
        {"2026/beach.jpg", Repeat("\x01\x02\x03 not really a picture ", 400)},
        {"2026/list.csv", Repeat("a,b,c\n", 300)},
    };
    for (const auto& [name, data] : files)
        WriteFile((photos + "/" + name).toStdString(), data);

    // 1. New: "holiday" becomes holiday.zip, created by the first Add.
    const QString archive = root_ + "/holiday.zip";
    prompts_.fileAnswers.push_back({true, root_ + "/holiday"});
    window_->Actions.New->trigger();
    EXPECT_EQ(window_->ArchiveName, archive);
    EXPECT_TRUE(window_->Actions.AddFiles->isEnabled());

    // 2. Add the folder with its subfolders, keeping folder names.
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        auto& dialog = static_cast<TAddForm&>(d);
        dialog.SetCurrentFolder(photos);
        dialog.AddFolderClicked();
        dialog.RecurseFolders().setChecked(true);
        dialog.SaveFolderInfo().setChecked(true);
        dialog.AddClicked();
        return d.result();
    });
    window_->Actions.AddFiles->trigger();
    ASSERT_TRUE(QFileInfo::exists(archive)) << LogTexts().join("\n").toStdString();
    EXPECT_EQ(RunCommand("unzip -tq " + Quote(archive.toStdString())).exitCode, 0);
    EXPECT_EQ(window_->ListModel().rowCount(), 3);
    EXPECT_TRUE(LogTexts().contains("3 files were added")) << LogTexts().join("\n").toStdString();

    // 3. Extract everything into a folder that does not exist yet.
    const QString restored = root_ + "/Restored";
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        auto& dialog = static_cast<TExtract&>(d);
        dialog.ExtractTo().setCurrentText(restored);
        dialog.AllFiles().setChecked(true);
        dialog.ExtractClicked();
        return d.result();
    });
    window_->Actions.ExtractFiles->trigger();
    EXPECT_EQ(LogTexts().last(), "3 files were extracted");
    // The stored folder names come back below the new folder.
    QStringList restoredFiles;
    for (QDirIterator it(restored, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        restoredFiles << QDir(restored).relativeFilePath(it.next());
    ASSERT_EQ(restoredFiles.size(), 3) << restoredFiles.join(", ").toStdString();
    for (const auto& [name, data] : files) {
        const auto match = std::find_if(restoredFiles.begin(), restoredFiles.end(),
                                        [&](const QString& f) { return f.endsWith("Photos/" + name); });
        ASSERT_NE(match, restoredFiles.end()) << name.toStdString();
        EXPECT_EQ(ReadFile((restored + "/" + *match).toStdString()), std::vector<uint8_t>(data.begin(), data.end()))
            << name.toStdString();
    }

    // 4. Test: every file is sound.
    prompts_.messageAnswers.push_back(mbOk);
    window_->Actions.TestZip->trigger();
    ASSERT_FALSE(prompts_.messages.empty());
    EXPECT_EQ(prompts_.messages.back().caption, "Zip Test");
    EXPECT_EQ(prompts_.messages.back().text, "All the files are OK");

    // 5. A comment for the archive.
    prompts_.dialogScripts.push_back([](QDialog& d) {
        static_cast<TCommentEditor&>(d).Editor().setPlainText("Summer 2026");
        return int(QDialog::Accepted);
    });
    window_->Actions.ZipComment->trigger();
    EXPECT_EQ(PythonZipCheck(archive).rfind("names:", 0), 0u);
    const auto comment = RunCommand("python3 -c " +
                                    Quote("import sys,zipfile; print(zipfile.ZipFile(sys.argv[1]).comment.decode())") +
                                    " " + Quote(archive.toStdString()));
    EXPECT_EQ(comment.output, "Summer 2026\n");
    EXPECT_TRUE(window_->CommentIndicator().isVisibleTo(window_.get()));

    // 6. Remove one file after confirming.
    Select({window_->ListModel().ItemFullName(0)});
    const QString removed = window_->ListModel().ItemFullName(0);
    prompts_.messageAnswers.push_back(mbYes);
    window_->Actions.RemoveFiles->trigger();
    EXPECT_EQ(window_->ListModel().rowCount(), 2);
    const std::string left = PythonZipCheck(archive);
    EXPECT_EQ(left.rfind("names:", 0), 0u) << left;
    EXPECT_EQ(left.find(QString(removed).replace('\\', '/').toStdString()), std::string::npos) << left;
    EXPECT_EQ(RunCommand("unzip -tq " + Quote(archive.toStdString())).exitCode, 0);

    ExpectNoMissingCommand();
    // The walk's log, for whoever reads the test output.
    std::cout << "restored: " << restoredFiles.join(", ").toStdString() << "\n"
              << LogTexts().join("\n").toStdString() << "\n";
}

}  // namespace

// The main window under the ways users break it: closing it during a run or a load,
// Escape aimed at a dialog, resizing, Enter and Ctrl+C, the folder tree by keyboard,
// the private folder of extracted copies, the extract dialog's start, tree and Help,
// the toolbar, the title, an archive path ending in "?" and Delete ZIP File's trash.
// Every test drives the real window over real archives made by Python's zipfile.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QDirIterator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QFileSystemModel>
#include <sys/stat.h>

#include "app/desktop/HelpWindow.h"
#include "app/list/QuibaListView.h"
#include "dialogs/AddForm.h"
#include "dialogs/ExtractDialog.h"
#include "write/VUDEvu.h"
#include "ArchiveCommandFixture.h"

namespace quiba::app::test {
namespace {

using quiba::test::ReadFile;
using quiba::test::WriteFile;

class WindowFaultsTest : public ArchiveCommandTest {
protected:
    void SetUp() override
    {
        ArchiveCommandTest::SetUp();
        if (IsSkipped())
            return;
        dest_ = root_ + "/out";
        ASSERT_TRUE(QDir().mkpath(dest_));
    }

    // The extract dialog, answered with all files into folder.
    void ScriptExtractAll(const QString& folder)
    {
        prompts_.dialogScripts.push_back([folder](QDialog& d) {
            auto& dialog = static_cast<TExtract&>(d);
            dialog.ExtractTo().setCurrentText(folder);
            dialog.AllFiles().setChecked(true);
            dialog.ExtractClicked();
            return d.result();
        });
    }

    QStringList Extracted() const
    {
        QStringList names;
        QDirIterator it(dest_, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QDir(dest_).relativeFilePath(it.next());
        names.sort();
        return names;
    }

    QAction* ToolbarButton(const QString& text)
    {
        for (QAction* a : window_->MainToolbar().actions())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no toolbar button " << text.toStdString();
        return nullptr;
    }

    // Where the help window shows a heading: its top relative to the browser's view,
    // or -1 when the heading is not in view.
    static int HeadingTop(THelpWindow& help, const QString& heading)
    {
        QTextBrowser& browser = help.Browser();
        const QTextCursor found = browser.document()->find(heading);
        if (found.isNull())
            return -1;
        const QRect at = browser.cursorRect(found);
        return at.top() >= 0 && at.bottom() <= browser.viewport()->height() ? at.top() : -1;
    }

    QString dest_;
};

// Closing during a run asks; Yes stops the run at its next check, the archive stays as
// it was, and once the run has unwound the window closes and saves its settings.
TEST_F(WindowFaultsTest, ClosingDuringAnExtractionCancelsItThenCloses)
{
    Open(archive_);
    window_->show();
    const std::vector<uint8_t> before = Bytes(archive_);
    ASSERT_FALSE(options_->Settings().contains("Toolbars/State"));
    ScriptExtractAll(dest_);
    bool openDuringRun = true;
    // The close arrives at the run's first turn of the event loop.
    QTimer::singleShot(0, window_.get(), [&] {
        openDuringRun = window_->Actions.Open->isEnabled();
        window_->close();
    });
    prompts_.messageAnswers.push_back(mbYes);
    window_->Actions.ExtractFiles->trigger();

    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Quiba");
    EXPECT_EQ(prompts_.messages[0].text, "An operation is in progress. Cancel it and close?");
    EXPECT_EQ(prompts_.messages[0].buttons, mbYes | mbNo);
    EXPECT_FALSE(openDuringRun);
    EXPECT_TRUE(Extracted().isEmpty()) << Extracted().join(",").toStdString();
    EXPECT_TRUE(LogTexts().contains("User Aborted Operation")) << LogTexts().join("\n").toStdString();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->ArchiveOpen);
    EXPECT_TRUE(options_->Settings().contains("Toolbars/State"));
    EXPECT_FALSE(options_->GetOption(optQuibaPath).toString().isEmpty());
    EXPECT_EQ(Bytes(archive_), before);
}

// No keeps the run going: everything is extracted and the window stays.
TEST_F(WindowFaultsTest, RefusingToCloseLetsTheRunFinish)
{
    Open(archive_);
    window_->show();
    ScriptExtractAll(dest_);
    QTimer::singleShot(0, window_.get(), [&] { window_->close(); });
    prompts_.messageAnswers.push_back(mbNo);
    window_->Actions.ExtractFiles->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts_.messages.size(), 1u);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(Extracted(), (QStringList{"one.txt", "sub/three.txt", "two.txt"}));
    EXPECT_EQ(LogTexts().last(), "3 files were extracted");
}

// Closing while a large list is being filled: the load stops, nothing is left open.
TEST_F(WindowFaultsTest, ClosingWhileAListIsFilledStopsTheLoad)
{
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 1500; ++i)
        many.push_back({"f" + std::to_string(i) + ".txt", "x"});
    const QString large = root_ + "/large.zip";
    ASSERT_TRUE(MakeZip(large, many));
    window_->show();
    bool recentDuringLoad = true;
    QTimer::singleShot(0, window_.get(), [&] {
        recentDuringLoad = window_->RecentMenu().isEnabled() && window_->Actions.Open->isEnabled();
        window_->close();
    });
    prompts_.messageAnswers.push_back(mbYes);
    window_->OpenArchive(large, true);
    EXPECT_EQ(prompts_.messages.size(), 1u);
    EXPECT_FALSE(recentDuringLoad);
    EXPECT_LT(window_->ListModel().rowCount(), 1500);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->ArchiveOpen);
    EXPECT_TRUE(options_->Settings().contains("Toolbars/State"));
}

// An Escape that was not aimed at the window during a run (the one closing the Add
// dialog, or one pressed while nothing ran) does not end the next run.
TEST_F(WindowFaultsTest, EarlierEscapeDoesNotAbortTheNextRun)
{
    Open(archive_);
    window_->show();
    struct Case {
        const char* what;
        std::function<void()> escape;
    };
    const Case cases[] = {
        {"Escape closes the Add dialog",
         [this] {
             prompts_.dialogScripts.push_back([](QDialog& d) {
                 QTest::keyRelease(&d, Qt::Key_Escape);
                 return int(QDialog::Rejected);
             });
             window_->Actions.AddFiles->trigger();
         }},
        {"Escape on the idle window after a cancelled Add",
         [this] {
             prompts_.dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
             window_->Actions.AddFiles->trigger();
             QTest::keyRelease(&window_->ArchiveList(), Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dest_).removeRecursively();
        window_->Log().Clear();
        c.escape();
        ScriptExtractAll(dest_);
        window_->Actions.ExtractFiles->trigger();
        EXPECT_EQ(Extracted(), (QStringList{"one.txt", "sub/three.txt", "two.txt"}));
        EXPECT_EQ(LogTexts().last(), "3 files were extracted") << LogTexts().join("\n").toStdString();

        c.escape();
        prompts_.messageAnswers.push_back(mbOk);
        window_->Actions.TestZip->trigger();
        ASSERT_FALSE(prompts_.messages.empty());
        EXPECT_EQ(prompts_.messages.back().text, "All the files are OK");
        prompts_.messages.clear();
    }
}

// Escape aimed at the window during Test ZIP stops it; no entry is called damaged.
TEST_F(WindowFaultsTest, EscapeStopsTestZip)
{
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 400; ++i)
        many.push_back({"f" + std::to_string(i) + ".txt", Repeat("data ", 4000)});
    const QString large = root_ + "/tested.zip";
    ASSERT_TRUE(MakeZip(large, many));
    Open(large);
    window_->show();
    QTimer::singleShot(0, window_.get(), [&] {
        EXPECT_TRUE(window_->ProgressBar().isVisible());
        EXPECT_EQ(window_->MessagePane().text(), "Testing...");
        QTest::keyRelease(&window_->ArchiveList(), Qt::Key_Escape);
    });
    window_->Actions.TestZip->trigger();
    EXPECT_TRUE(prompts_.messages.empty());
    const QStringList texts = LogTexts();
    EXPECT_EQ(texts.last(), "User Aborted Operation");
    EXPECT_FALSE(texts.contains("Damaged"));
    EXPECT_LT(texts.count("OK"), 400);
    EXPECT_FALSE(window_->ProgressBar().isVisible());
}

// The status panes share the bar 3:2 and never hold the window wider than it is made.
TEST_F(WindowFaultsTest, WindowKeepsTheSizeItIsGiven)
{
    Open(archive_);
    window_->show();
    window_->resize(1000, 600);
    QCoreApplication::processEvents();
    window_->MessagePane().setText(QString(300, 'x'));
    window_->resize(800, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(window_->size(), QSize(800, 600));
    const int sizes[] = {700, 950, 640, 1200, 820, 600, 1000, 760, 900, 650};
    for (int width : sizes) {
        window_->resize(width, 560);
        QCoreApplication::processEvents();
        EXPECT_EQ(window_->size(), QSize(width, 560));
        const double ratio = double(window_->MessagePane().width()) / window_->SizePane().width();
        EXPECT_NEAR(ratio, 1.5, 0.1) << width;
    }
    window_->StartProgress(10, "Testing...");
    QCoreApplication::processEvents();
    EXPECT_NEAR(double(window_->MessagePane().width()) / window_->ProgressBar().width(), 1.5, 0.1);
    window_->EndProgress();
}

// Copies for Execute and View/Edit go into a folder of this process only (mode 0700),
// which is gone when the window is.
TEST_F(WindowFaultsTest, CopiesLiveInAPrivateFolderGoneAtExit)
{
    // Another user's folder where the copy would have gone in the shared folder.
    ASSERT_TRUE(QDir().mkpath(temp_ + "/one.txt"));
    Open(archive_);
    Select({"one.txt"});
    window_->Actions.Execute->trigger();
    ASSERT_EQ(opened_.size(), 1);
    const QString folder = QFileInfo(opened_[0]).absolutePath();
    EXPECT_EQ(QFileInfo(folder).absolutePath(), temp_);
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("QVZ"));
    const std::vector<uint8_t> copy = Bytes(opened_[0]);
    EXPECT_EQ(std::string(copy.begin(), copy.end()), Repeat("one\n", 100));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A second command uses the same folder.
    Select({"sub\\three.txt"});
    window_->Actions.Execute->trigger();
    ASSERT_EQ(opened_.size(), 2);
    EXPECT_EQ(opened_[1], folder + "/sub/three.txt");
    window_.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo(temp_ + "/one.txt").isDir());
}

// The extract dialog: starts at the archive's folder, its tree renames nothing, an
// empty destination asks for a folder, New Folder asks for a name, Help shows topic 100.
TEST_F(WindowFaultsTest, ExtractDialogStartTreeAndEmptyDestination)
{
    Open(archive_);
    QString startText;
    bool editable = true;
    bool editorOpened = true;
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        auto& dialog = static_cast<TExtract&>(d);
        startText = dialog.ExtractTo().currentText();
        const QModelIndex current = dialog.FolderTree().currentIndex();
        editable = (dialog.FolderTree().model()->flags(current) & Qt::ItemIsEditable) != 0;
        dialog.FolderTree().setCurrentIndex(current);
        QTest::keyClick(&dialog.FolderTree(), Qt::Key_F2);
        editorOpened = !dialog.FolderTree().viewport()->findChildren<QLineEdit*>().isEmpty();
        // New Folder: the name is asked for and the folder made in the tree's folder.
        prompts_.inputAnswers.push_back({true, "made here"});
        dialog.NewFolderClicked();
        // Empty destination: a folder is asked for; a cancel keeps the dialog open.
        dialog.ExtractTo().setCurrentText("");
        dialog.AllFiles().setChecked(true);
        prompts_.folderAnswers.push_back({false, ""});
        dialog.ExtractClicked();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        prompts_.folderAnswers.push_back({true, dest_});
        dialog.ExtractClicked();
        return d.result();
    });
    window_->Actions.ExtractFiles->trigger();
    EXPECT_EQ(startText, root_);
    EXPECT_FALSE(editable);
    EXPECT_FALSE(editorOpened);
    EXPECT_TRUE(QFileInfo(root_ + "/made here").isDir());
    EXPECT_EQ(window_->ExtractDestination, dest_);
    EXPECT_EQ(Extracted(), (QStringList{"one.txt", "sub/three.txt", "two.txt"}));
    EXPECT_FALSE(LogTexts().contains("No extract directory specified"));

    // The next time the dialog starts with the folder used last.
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        startText = static_cast<TExtract&>(d).ExtractTo().currentText();
        return int(QDialog::Rejected);
    });
    window_->Actions.ExtractFiles->trigger();
    EXPECT_EQ(startText, dest_);
}

// Every Help button opens its own topic in the help window.
TEST_F(WindowFaultsTest, HelpButtonsOpenTheirTopics)
{
    Open(archive_);
    struct Case {
        QAction* command;
        QString topicHeading;
    };
    const Case cases[] = {{window_->Actions.ExtractFiles, "Extracting files"},
                          {window_->Actions.AddFiles, "Adding files"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topicHeading.toStdString());
        int top = -1;
        prompts_.dialogScripts.push_back([&](QDialog& d) {
            QPushButton* help = nullptr;
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == "Help")
                    help = b;
            EXPECT_NE(help, nullptr);
            if (help)
                help->click();
            QCoreApplication::processEvents();
            if (window_->Help())
                top = HeadingTop(*window_->Help(), c.topicHeading);
            return int(QDialog::Rejected);
        });
        c.command->trigger();
        EXPECT_GE(top, 0);
    }
}

// View/Edit and Execute on the toolbar are enabled exactly when their commands are.
TEST_F(WindowFaultsTest, ToolbarFollowsTheCommands)
{
    Open(archive_);
    struct Case {
        QStringList rows;
        bool oneRow;
    };
    const Case cases[] = {{{}, false}, {{"one.txt"}, true}, {{"one.txt", "two.txt"}, false}};
    for (const Case& c : cases) {
        Select(c.rows);
        for (const char* text : {"View/Edit", "Execute"}) {
            QAction* button = ToolbarButton(text);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->isEnabled(), c.oneRow) << text << " " << c.rows.size();
        }
        EXPECT_TRUE(ToolbarButton("Extract")->isEnabled());
        EXPECT_TRUE(ToolbarButton("Add")->isEnabled());
    }
    window_->CloseCurrentArchive();
    for (const char* text : {"View/Edit", "Execute", "Extract", "Add"})
        EXPECT_FALSE(ToolbarButton(text)->isEnabled()) << text;
}

// The title is the window's own; the application's display name is left alone.
TEST_F(WindowFaultsTest, TitleIsExactlyTheArchive)
{
    const QString displayName = QGuiApplication::applicationDisplayName();
    Open(archive_);
    EXPECT_EQ(window_->windowTitle(), "Quiba - [" + archive_ + "]");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), displayName);
}

// The folder tree follows the keyboard; Enter on a row executes it; Ctrl+C in the log
// copies the log's selection (not the archive's entries).
TEST_F(WindowFaultsTest, KeyboardInTreeListAndLog)
{
    window_->Actions.FolderTree->trigger();
    Open(archive_);
    window_->show();
    QTreeView& tree = window_->FolderTreeView();
    tree.setCurrentIndex(tree.model()->index(0, 0));
    EXPECT_EQ(window_->ListModel().rowCount(), 2);
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.currentIndex().data().toString(), "sub");
    ASSERT_EQ(window_->ListModel().rowCount(), 1);
    EXPECT_EQ(window_->ListModel().ItemFullName(0), "sub\\three.txt");
    QTest::keyClick(&tree, Qt::Key_Up);
    EXPECT_EQ(window_->ListModel().rowCount(), 2);

    Select({"two.txt"});
    window_->ArchiveList().setCurrentIndex(window_->ListModel().index(RowOf("two.txt"), 0));
    QTest::keyClick(&window_->ArchiveList(), Qt::Key_Return);
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_TRUE(opened_[0].endsWith("/two.txt"));

    window_->Log().AddStatus("first line");
    window_->Log().AddDetail("second line");
    window_->LogWindow().show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    window_->LogEditor().setFocus();
    window_->LogEditor().selectAll();
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(&window_->LogEditor(), Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains("first line")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("second line")) << copied.toStdString();
}

// A path ending in "?" asks for the archive; a cancel ends the open quietly, a chosen
// file is the archive from then on.
TEST_F(WindowFaultsTest, PathEndingInQuestionMark)
{
    const QString asked = root_ + "/which.zip?";
    prompts_.messageAnswers.push_back(mbYes);  // "create it?"
    prompts_.fileAnswers.push_back({false, ""});
    window_->OpenFromCommandLine({asked});
    EXPECT_FALSE(window_->ArchiveOpen);
    EXPECT_EQ(LogTexts().last(), "User canceled setting zip file name.");

    prompts_.messageAnswers.push_back(mbYes);
    prompts_.fileAnswers.push_back({true, archive_});
    window_->ArchiveName.clear();
    window_->OpenFromCommandLine({asked});
    EXPECT_TRUE(window_->ArchiveOpen);
    EXPECT_EQ(window_->ArchiveName, archive_);
    EXPECT_EQ(window_->windowTitle(), "Quiba - [" + archive_ + "]");
    EXPECT_EQ(window_->ListModel().rowCount(), 3);
    // Later commands use the chosen archive without asking again.
    ScriptExtractAll(dest_);
    window_->Actions.ExtractFiles->trigger();
    EXPECT_EQ(Extracted().size(), 3);
    EXPECT_TRUE(prompts_.fileAnswers.empty());
}

// Delete ZIP File puts the archive into the desktop's trash, where it can be restored.
TEST_F(WindowFaultsTest, DeleteZipFileMovesToTheTrash)
{
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", root_.toUtf8());  // the trash of the home folder's file system
    Open(archive_);
    const std::vector<uint8_t> before = Bytes(archive_);
    prompts_.messageAnswers.push_back(mbYes);
    window_->Actions.DeleteZip->trigger();
    qputenv("HOME", home);
    EXPECT_EQ(prompts_.messages.back().caption, "Confirm Delete");
    EXPECT_FALSE(QFileInfo::exists(archive_));
    EXPECT_FALSE(window_->ArchiveOpen);
    const QString trashed = root_ + "/share/Trash/files/three.zip";
    EXPECT_EQ(Bytes(trashed), before);
    EXPECT_TRUE(QFileInfo::exists(root_ + "/share/Trash/info/three.zip.trashinfo"));
}

}  // namespace
}  // namespace quiba::app::test

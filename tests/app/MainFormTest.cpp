/*
 * Tests the main window TMainform, built on an option store in a temporary directory, a file style
 * list and scripted prompts, so no real dialog waits for a user. The tests cover the default
 * window, which actions are enabled for a given archive state and selection, the engine-run guard,
 * joining of command-line parts, the status-bar panes and progress, settings kept over a restart,
 * view styles, Escape, and the dialog, help and log-legend commands. Start opens the settings file
 * anew each time. So after Finish, a second Start sees what the first window stored.
 */
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QHeaderView>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include "app/desktop/HelpWindow.h"
#include "uibase/FileStyles.h"
#include <QTextBrowser>
#include <QFile>
#include "app/list/QuibaListView.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"

using namespace quiba::app;
using quiba::app::test::ScriptedPrompts;

namespace {

class MainFormTest : public ::testing::Test {
protected:
    // Each call makes a new option store from the same file, so a restart test reads back what was
    // saved.
    std::unique_ptr<TMainform> Start()
    {
        options_ = CreateOptionStore(OpenSettingsFile(dir_.filePath("Quiba.conf")));
        styles_.LoadStyles(options_->Settings());
        return std::make_unique<TMainform>(*options_, styles_, prompts_);
    }

    // Ends a window the way the program does: close, then save every option.
    void Finish(std::unique_ptr<TMainform> window)
    {
        window->close();
        window.reset();
        // SaveAll comes after the window has closed and been destroyed, so the restarted window
        // reads whatever the first window stored into the options on the way.
        options_->SaveAll();
    }

    // Gives the list some rows and selects the first count of them.
    void FakeRows(TMainform& w, int rows, int selected)
    {
        // The model is kept in the fixture because the view does not own a model given by
        // setModel.
        model_ = std::make_unique<QStandardItemModel>(rows, 2);
        w.ArchiveList().setModel(model_.get());
        // Whole rows are selected, one selection per row.
        for (int r = 0; r < selected; ++r)
            w.ArchiveList().selectionModel()->select(model_->index(r, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QTemporaryDir dir_;
    std::unique_ptr<TOptionsManager> options_;
    TFileStyleList styles_;
    ScriptedPrompts prompts_;
    std::unique_ptr<QStandardItemModel> model_;
};

}  // namespace

TEST_F(MainFormTest, FreshConfigurationGivesTheDefaultWindow)
{
    auto w = Start();
    EXPECT_EQ(w->windowTitle(), "Quiba");
    EXPECT_EQ(w->size(), QSize(774, 556));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // With no saved geometry, the 774×556 window is centred on the primary screen.
    EXPECT_EQ(w->pos(), QPoint((screen.width() - 774) / 2, (screen.height() - 556) / 2));
    // Style 3 is Details, the list view with columns.
    EXPECT_EQ(w->ViewStyle(), 3);
    EXPECT_TRUE(w->Actions.Details->isChecked());
    EXPECT_FALSE(w->Actions.FolderTree->isChecked());
    EXPECT_FALSE(w->Actions.ShowLog->isChecked());
    EXPECT_TRUE(w->LogWindow().isHidden());
    EXPECT_EQ(w->Actions.New->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(w->Actions.RemoveFiles->statusTip(), "Remove files from Zip..");
    EXPECT_EQ(w->Actions.Execute->shortcut(), QKeySequence("F9"));
    EXPECT_EQ(w->MainToolbar().windowTitle(), "Main Toolbar");
    EXPECT_EQ(w->SizePane().text(), "Total Unzipped Size:");
}

TEST_F(MainFormTest, MenuEnablingFollowsArchiveAndSelection)
{
    auto w = Start();
    struct Case { bool open; int rows; int selected; QString name; };
    // The last row checks that an ".exe" name turns off making an EXE and editing the comment,
    // while other actions follow the open state and the selection.
    const Case cases[] = {
        {false, 0, 0, ""},
        {true, 3, 0, "/tmp/a.zip"},
        {true, 3, 1, "/tmp/a.zip"},
        {true, 3, 2, "/tmp/a.zip"},
        {true, 3, 1, "/tmp/setup.exe"},
    };
    for (const auto& c : cases) {
        FakeRows(*w, c.rows, c.selected);
        // The archive state is set directly; DoMainMenuUpdate then works out each action's enabled
        // state from it.
        w->ArchiveOpen = c.open;
        w->ArchiveName = c.name;
        w->DoMainMenuUpdate();
        const std::string at = std::to_string(c.selected) + " selected, " + c.name.toStdString();
        EXPECT_EQ(w->Actions.AddFiles->isEnabled(), c.open) << at;
        EXPECT_EQ(w->Actions.TestZip->isEnabled(), c.open) << at;
        EXPECT_EQ(w->Actions.ExportHtml->isEnabled(), c.open) << at;
        EXPECT_EQ(w->Actions.RemoveFiles->isEnabled(), c.open && c.selected >= 1) << at;
        EXPECT_EQ(w->Actions.Cut->isEnabled(), c.open && c.selected >= 1) << at;
        EXPECT_EQ(w->Actions.Execute->isEnabled(), c.open && c.selected == 1) << at;
        EXPECT_EQ(w->Actions.ViewEdit->isEnabled(), c.open && c.selected == 1) << at;
        EXPECT_EQ(w->Actions.MakeExe->isEnabled(), c.open && !c.name.endsWith(".exe")) << at;
        EXPECT_EQ(w->Actions.ZipComment->isEnabled(), c.open && !c.name.endsWith(".exe")) << at;
        EXPECT_TRUE(w->Actions.New->isEnabled());
        EXPECT_TRUE(w->Actions.Open->isEnabled());
    }
    // After a load of an ".exe" archive the comment command goes too.
    w->EnableArchiveButtons(true);
    EXPECT_FALSE(w->Actions.ZipComment->isEnabled());
    EXPECT_FALSE(w->Actions.MakeExe->isEnabled());
}

TEST_F(MainFormTest, NothingStartsWhileAnEngineRunIsInProgress)
{
    auto w = Start();
    FakeRows(*w, 3, 1);
    w->ArchiveOpen = true;
    w->ArchiveName = "/tmp/a.zip";
    {
        // While the guard lives, every command that would start work is off. Leaving the scope
        // enables the actions again for the current state and resets Busy and CancelRequested.
        TEngineRunGuard running(*w);
        w->Busy = true;
        w->CancelRequested = true;
        for (QAction* a : {w->Actions.Open, w->Actions.New, w->Actions.AddFiles, w->Actions.ExtractFiles,
                           w->Actions.RemoveFiles, w->Actions.Execute, w->Actions.TestZip})
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        w->DoMainMenuUpdate();  // opening a menu during the run changes nothing
        EXPECT_FALSE(w->Actions.AddFiles->isEnabled());
    }
    EXPECT_TRUE(w->Actions.Open->isEnabled());
    EXPECT_TRUE(w->Actions.AddFiles->isEnabled());
    EXPECT_TRUE(w->Actions.Execute->isEnabled());
    EXPECT_FALSE(w->Busy);
    EXPECT_FALSE(w->CancelRequested);
}

TEST_F(MainFormTest, CommandLineParametersAreJoined)
{
    // Parts are joined by single spaces, so a path split at its spaces comes back whole.
    EXPECT_EQ(JoinCommandLine({"C:\\My", "Files\\a", ".zip"}), "C:\\My Files\\a .zip");
    // Outer whitespace is trimmed; no parts give an empty string.
    EXPECT_EQ(JoinCommandLine({" /tmp/x.zip "}), "/tmp/x.zip");
    EXPECT_EQ(JoinCommandLine({}), "");
}

TEST_F(MainFormTest, StatusBarPanesAndProgress)
{
    auto w = Start();
    w->show();
    w->resize(1000, 600);
    QCoreApplication::processEvents();
    // The message and size panes share the bar 3:2.
    const int panes = w->MessagePane().width() + w->SizePane().width();
    EXPECT_GT(panes, w->statusBar()->width() * 9 / 10);
    EXPECT_NEAR(double(w->MessagePane().width()) / w->SizePane().width(), 1.5, 0.1);

    w->StartProgress(200, "Reading file: a.zip");
    EXPECT_EQ(w->MessagePane().text(), "Reading file: a.zip");
    EXPECT_TRUE(w->ProgressBar().isVisible());
    EXPECT_FALSE(w->SizePane().isVisible());
    w->SetProgress(50);
    // The bar shows percent of the total: 50 of 200 is 25.
    EXPECT_EQ(w->ProgressBar().value(), 25);
    w->EndProgress();
    EXPECT_FALSE(w->ProgressBar().isVisible());
    EXPECT_TRUE(w->SizePane().isVisible());
    // EndProgress sets the total back to -1, hides the bar, brings back the size pane and clears
    // the message.
    EXPECT_EQ(w->ProgressTotal, -1);
    EXPECT_EQ(w->MessagePane().text(), "");
    w->CalcTotSize(1572864);
    // 1572864 bytes is 1.5 × 1048576, so "1.50 MB", formatted as FormatSize does.
    EXPECT_EQ(w->SizePane().text(), "Total Unzipped Size: 1.50 MB");
}

TEST_F(MainFormTest, SettingsSurviveARestart)
{
    auto w = Start();
    w->show();
    w->setGeometry(40, 50, 800, 600);
    w->SetViewStyle(1);
    w->AddRecentFile("/data/one.zip");
    w->AddRecentFile("/data/two.zip");
    // Adding a file already in the list moves it to the front without a duplicate, so two entries
    // remain.
    w->AddRecentFile("/data/one.zip");
    w->Actions.ShowLog->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->LogWindow().isVisible());
    w->resizeDocks({&w->LogWindow()}, {150}, Qt::Vertical);
    w->ArchiveList().setColumnWidth(0, 222);
    // Moves logical column 5 to visual position 1; the test after the restart checks that this
    // order was kept.
    w->ArchiveList().header()->moveSection(5, 1);  // "Path" second
    QCoreApplication::processEvents();
    // The height is read after the dock has settled, since it may differ from the 150 asked for.
    const int logHeight = w->LogWindow().height();
    const QRect placed = w->geometry();
    Finish(std::move(w));

    auto again = Start();
    again->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again->geometry(), placed);
    EXPECT_EQ(again->ViewStyle(), 1);
    EXPECT_TRUE(again->Actions.SmallIcons->isChecked());
    EXPECT_EQ(again->RecentFiles(), (QStringList{"/data/one.zip", "/data/two.zip"}));
    EXPECT_EQ(again->RecentMenu().actions().size(), 2);
    // Recent-file menu entries are named from MRU1 onward.
    EXPECT_EQ(again->RecentMenu().actions()[0]->objectName(), "MRU1");
    EXPECT_TRUE(again->LogWindow().isVisible());
    EXPECT_TRUE(options_->GetOption(optShowOutput).toBool());
    EXPECT_EQ(options_->GetOption(optLogTBHeight).toInt(), logHeight);
    EXPECT_EQ(again->LogWindow().height(), logHeight);
    EXPECT_EQ(again->ArchiveList().columnWidth(0), 222);
    EXPECT_EQ(again->ArchiveList().header()->visualIndex(5), 1);
}

TEST_F(MainFormTest, ViewStylesSwitchTheListView)
{
    auto w = Start();
    struct Case { QAction* action; int style; bool details; };
    const Case cases[] = {{w->Actions.LargeIcons, 0, false}, {w->Actions.SmallIcons, 1, false},
                          {w->Actions.ListStyle, 2, false}, {w->Actions.Details, 3, true}};
    for (const auto& c : cases) {
        c.action->trigger();
        EXPECT_EQ(w->ViewStyle(), c.style);
        EXPECT_TRUE(c.action->isChecked());
        // Only Details shows the archive list itself; the other styles use a different view.
        EXPECT_EQ(&w->ListView().Current() == &w->ArchiveList(), c.details) << c.style;
    }
}

TEST_F(MainFormTest, EscapeCancelsOnlyWhileBusy)
{
    auto w = Start();
    w->show();
    QTest::keyRelease(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->CancelRequested);
    w->Busy = true;
    // When busy, Escape released on the list, a child widget, still requests a cancel.
    QTest::keyRelease(&w->ArchiveList(), Qt::Key_Escape);
    EXPECT_TRUE(w->CancelRequested);
}

TEST_F(MainFormTest, OptionsAndAboutOpenTheirDialogs)
{
    auto w = Start();
    // The script closes the Options dialog with 0; dialogsRun records each dialog's title.
    prompts_.dialogScripts.push_back([](QDialog&) { return 0; });
    w->Actions.Options->trigger();
    EXPECT_EQ(prompts_.dialogsRun.back(), "Options");
    EXPECT_TRUE(prompts_.messages.empty());

    prompts_.dialogScripts.push_back([](QDialog& d) { return d.windowTitle() == "About Quiba" ? 1 : 0; });
    w->Actions.About->trigger();
    EXPECT_EQ(prompts_.dialogsRun.back(), "About Quiba");
}

TEST_F(MainFormTest, HelpPagesAreBuiltIn)
{
    auto w = Start();
    w->Actions.Tutorial->trigger();
    ASSERT_NE(w->Help(), nullptr);
    EXPECT_TRUE(w->Help()->isVisible());
    const QString page = w->Help()->Browser().toPlainText();
    EXPECT_TRUE(page.contains("Tutorial")) << page.toStdString();
    EXPECT_TRUE(page.contains("Click \"Size\" in the list heading"));
    EXPECT_EQ(w->windowIcon().isNull(), false);
}

TEST_F(MainFormTest, LogLegendFromThePanelMenu)
{
    auto w = Start();
    w->Actions.LogLegend->trigger();
    // The legend writes five lines, and one of them is an error line.
    EXPECT_EQ(w->Log().Lines().size(), 5);
    // The error line of the legend opens the panel (ShowLogOnError is on by default).
    EXPECT_FALSE(w->LogWindow().isHidden());
    EXPECT_TRUE(w->Actions.ShowLog->isChecked());
}

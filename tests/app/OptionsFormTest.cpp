// The Options dialog: every page's controls against the option store, ExtendedStyles
// built from the View page and applied to the list, the column boxes with Defaults and
// All, the file classes with the list editor and colour buttons, and "&OK" re-applying
// the window's settings.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <thread>

#include "app/list/ListExtendedStyles.h"
#include "app/list/QuibaListView.h"
#include "app/window/MainForm.h"
#include "dialogs/ColorButton.h"
#include "dialogs/EditItems.h"
#include "dialogs/OptionsForm.h"
#include "uibase/FileStyles.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "write/VUDEvu.h"
#include "ScriptedPrompts.h"

using namespace quiba::app;
using namespace quiba::app::test;

namespace {

// Each test gets a store on a settings file in its own temporary folder, plus the default
// file-style list. It also gets scripted prompts that answer the dialogs, message boxes, input
// boxes and file pickers the form opens.
class OptionsFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options_ = CreateOptionStore(OpenSettingsFile(dir_.filePath("Quiba.conf")));
        // ResetStyles leaves the single default class, Executables, whose background is (217, 222,
        // 255).
        styles_.ResetStyles();
    }

    // The list gives one width per column, and a 0 marks a hidden column. That is why box 2 starts
    // unchecked while box 1, at 160, starts checked.
    std::unique_ptr<TOptionsForm> Form(const QList<int>& widths = {150, 160, 0, 75, 75, 100, 60, 0, 0, 75})
    {
        return std::make_unique<TOptionsForm>(*options_, styles_, prompts_, widths);
    }

    // The list editor, filled with items and accepted.
    void AnswerListEditor(const QStringList& items, QStringList* shownItems = nullptr)
    {
        // The script runs when the form opens its next modal dialog through prompts_, so it must
        // be queued before the click that opens the list editor.
        prompts_.dialogScripts.push_back([items, shownItems](QDialog& shown) {
            auto& editor = static_cast<TfrmEditItems&>(shown);
            EXPECT_EQ(editor.windowTitle(), "File Class Extensions");
            editor.show();
            // shownItems records the items the editor opened with, before they are cleared.
            if (shownItems)
                *shownItems = editor.Items();
            editor.List().clear();
            for (const QString& item : items) {
                // Items go in the way a user enters them, through the field and the Add button, so
                // the editor's own handling of each item applies.
                editor.Field().setText(item);
                editor.AddButton().click();
            }
            editor.hide();
            // Returning Accepted makes the form take the edited items; a script that returns
            // Rejected makes it drop them.
            return int(QDialog::Accepted);
        });
    }

    QTemporaryDir dir_;
    std::unique_ptr<TOptionsManager> options_;
    TFileStyleList styles_;
    ScriptedPrompts prompts_;
};

TEST_F(OptionsFormTest, PagesButtonsAndCaptions)
{
    auto form = Form();
    EXPECT_EQ(form->windowTitle(), "Options");
    QStringList tabs;
    for (int i = 0; i < form->Pages().count(); ++i)
        tabs << form->Pages().tabText(i);
    // There are four pages in this order, and the dialog opens on the Program page.
    EXPECT_EQ(tabs, QStringList({"Program", "View", "Anti-Virus", "File Styles"}));
    EXPECT_EQ(form->CurrentPage(), TOptionsForm::pgProgram);
    EXPECT_EQ(form->OkButton().text(), "&OK");
    EXPECT_TRUE(form->OkButton().isDefault());
    EXPECT_EQ(form->CancelButton().text(), "&Cancel");
    EXPECT_EQ(form->HelpButton().text(), "Help");
    EXPECT_EQ(form->AddToRecentDocs().text(), "Add recently used ZIPs to \"My Documents\" in the Start Menu");
    EXPECT_EQ(form->ShowLogOnError().text(), "Automaticaly show log if any error occurs");
    EXPECT_EQ(form->HotTrack().text(), "Hot track select in the list ");
    // The doubled ampersand shows as one '&' in the caption instead of marking a mnemonic.
    EXPECT_EQ(form->KeepDirectoryPaste().text(), "Keep directory information on paste or drag && drop");
    EXPECT_EQ(form->ColumnBox(1).text(), "Date && Time");
    EXPECT_EQ(form->RecentFilesCount().minimum(), 1);
    EXPECT_EQ(form->RecentFilesCount().maximum(), 9);
    EXPECT_TRUE(form->Bold().font().bold());
    EXPECT_TRUE(form->Italic().font().italic());
    EXPECT_TRUE(form->Underline().font().underline());
    EXPECT_TRUE(form->Strikeout().font().strikeOut());
    EXPECT_EQ(form->BackgroundColor().text(), "Background Color");
    EXPECT_EQ(form->ForegroundColor().text(), "Foreground Color");

    QString asked;
    // OnHelp receives the anchor text that the Help button sends; the test checks only that text.
    form->OnHelp = [&](const QString& anchor) { asked = anchor; };
    form->HelpButton().click();
    EXPECT_EQ(asked, "260");
}

TEST_F(OptionsFormTest, DefaultsAreShownAndEveryProgramOptionRoundTrips)
{
    auto form = Form();
    EXPECT_TRUE(form->StartupTips().isChecked());
    EXPECT_TRUE(form->BeepOnLongOps().isChecked());
    EXPECT_TRUE(form->ShowLogOnError().isChecked());
    EXPECT_TRUE(form->AddToRecentDocs().isChecked());
    EXPECT_TRUE(form->ShowAssocDialog().isChecked());
    EXPECT_EQ(form->RecentFilesCount().value(), 6);
    EXPECT_FALSE(form->KeepDirectoryPaste().isChecked());
    EXPECT_FALSE(form->TreeViewPasteInFolder().isChecked());
    EXPECT_EQ(form->ExtendedStyles(), 528);
    EXPECT_EQ(form->Workers().value(), 0);
    // A worker count of 0 shows as "All cores (N)". N is the reported hardware thread count, or 1
    // when the platform reports 0.
    EXPECT_EQ(form->Workers().text(),
              QString("All cores (%1)").arg(std::max(1u, std::thread::hardware_concurrency())));

    // Every checkbox is flipped from its default, so any value that failed to round-trip shows up
    // still equal to its default.
    for (QCheckBox* box : {&form->StartupTips(), &form->BeepOnLongOps(), &form->ShowLogOnError(),
                           &form->AddToRecentDocs(), &form->ShowAssocDialog(), &form->KeepDirectoryPaste(),
                           &form->TreeViewPasteInFolder()})
        box->setChecked(!box->isChecked());
    form->RecentFilesCount().setValue(3);
    form->Workers().setValue(3);
    form->ScannerPath().setText("/opt/av/scan");
    form->ScannerParams().setText("-r --quiet");
    form->RunMinimized().setChecked(true);
    // OK writes every control back to the store; the table below lists what each option should now
    // hold.
    form->OkButton().click();
    EXPECT_EQ(form->result(), QDialog::Accepted);

    const struct {
        int option;
        QVariant value;
    } expected[] = {
        {optStartupTips, false},          {optBeepOnLongOps, false},      {optShowLogOnError, false},
        {optAddToRecentDocs, false},      {optShowAssocDialog, false},    {optKeepDirectoryPaste, true},
        {optTreeViewPasteInFolder, true}, {optRecentFilesCount, 3},       {optAntiVirusPath, QString("/opt/av/scan")},
        {optAntiVirusParams, QString("-r --quiet")}, {optAntiVirusRunMini, true}, {optWorkers, 3},
    };
    for (const auto& row : expected)
        EXPECT_EQ(options_->GetOption(row.option), row.value) << options_->Option(row.option).ValueName.toStdString();

    // A new dialog shows what was stored.
    auto again = Form();
    EXPECT_FALSE(again->StartupTips().isChecked());
    EXPECT_TRUE(again->TreeViewPasteInFolder().isChecked());
    EXPECT_EQ(again->RecentFilesCount().value(), 3);
    EXPECT_EQ(again->Workers().value(), 3);
    EXPECT_EQ(again->ScannerParams().text(), "-r --quiet");
    EXPECT_TRUE(again->RunMinimized().isChecked());
}

TEST_F(OptionsFormTest, CancelStoresNothing)
{
    auto form = Form();
    form->StartupTips().setChecked(false);
    form->GridLines().setChecked(true);
    form->ScannerPath().setText("/opt/av/scan");
    // Cancel closes with Rejected and writes none of the edits, whether they were made on the
    // Program, View or Anti-Virus page.
    form->CancelButton().click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(options_->GetOption(optStartupTips).toBool());
    EXPECT_EQ(options_->GetOption(optExtendedStyles).toInt(), 528);
    EXPECT_EQ(options_->GetOption(optAntiVirusPath).toString(), "");
}

TEST_F(OptionsFormTest, ExtendedStylesAreBuiltFromTheViewBoxes)
{
    const struct {
        bool grid, hot, fullRow, flat, underline;
        // Each row sets one View box on top of the base 528: grid lines add 1, hot track 8,
        // full-row select 32, flat scroll bar 256 and underline hot 1024. All five give 528 + 1 +
        // 8 + 32 + 256 + 1024 = 1849.
        int styles;
    } rows[] = {
        {false, false, false, false, false, 528}, {true, false, false, false, false, 529},
        {false, true, false, false, false, 536},  {false, false, true, false, false, 560},
        {false, false, false, true, false, 784},  {false, false, false, false, true, 1552},
        {true, true, true, true, true, 1849},
    };
    for (const auto& row : rows) {
        // Each new form starts from what the previous row stored, so all five boxes are set
        // explicitly and carry-over cannot affect the result.
        auto form = Form();
        form->GridLines().setChecked(row.grid);
        form->HotTrack().setChecked(row.hot);
        form->FullRowSelect().setChecked(row.fullRow);
        form->FlatScrollBar().setChecked(row.flat);
        form->UnderlineHot().setChecked(row.underline);
        form->OkButton().click();
        EXPECT_EQ(options_->GetOption(optExtendedStyles).toInt(), row.styles);
        // Reopening checks the reverse mapping: each box is read back from the stored bits.
        auto again = Form();
        EXPECT_EQ(again->GridLines().isChecked(), row.grid);
        EXPECT_EQ(again->HotTrack().isChecked(), row.hot);
        EXPECT_EQ(again->FullRowSelect().isChecked(), row.fullRow);
        EXPECT_EQ(again->FlatScrollBar().isChecked(), row.flat);
        EXPECT_EQ(again->UnderlineHot().isChecked(), row.underline);
    }
}

TEST_F(OptionsFormTest, ColumnBoxesDefaultsAndAll)
{
    auto form = Form({150, 160, 0, 75, 75, 100, 60, 0, 0, 75});
    // Column 0 is always shown; its box is partly checked and disabled so it cannot be turned off.
    EXPECT_EQ(form->ColumnBox(0).checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(form->ColumnBox(0).isEnabled());
    EXPECT_TRUE(form->ColumnBox(1).isChecked());
    EXPECT_FALSE(form->ColumnBox(2).isChecked());

    for (int c = 1; c < TOptionsForm::ColumnCount; ++c)
        form->ColumnBox(c).setChecked(c % 2 == 0);
    // Defaults checks the first box fully and restores the default set, whatever was ticked
    // before. In that set only Type, Comment and Password are off.
    form->DefaultsButton().click();
    EXPECT_EQ(form->ColumnBox(0).checkState(), Qt::Checked);
    QStringList unchecked;
    for (int c = 0; c < TOptionsForm::ColumnCount; ++c)
        if (!form->ColumnBox(c).isChecked())
            unchecked << form->ColumnBox(c).text();
    EXPECT_EQ(unchecked, QStringList({"Type", "Comment", "Password"}));

    // All ticks every box, after which ColumnWidths gives a non-zero width for each column,
    // including those that were 0.
    form->AllButton().click();
    for (int c = 0; c < TOptionsForm::ColumnCount; ++c)
        EXPECT_EQ(form->ColumnBox(c).checkState(), Qt::Checked) << c;
    EXPECT_EQ(form->ColumnWidths(), QList<int>({150, 75, 75, 75, 75, 100, 50, 75, 75, 75}));
    // Unticking a box reports width 0 for that column straight away.
    form->ColumnBox(2).setChecked(false);
    EXPECT_EQ(form->ColumnWidths()[2], 0);
}

TEST_F(OptionsFormTest, ScannerPathIsPickedAsAProgramFile)
{
    auto form = Form();
    form->SetPage(TOptionsForm::pgAntiVirus);
    form->ScannerPath().setText("/opt/av/scan");
    // The queued answer is used by the next open-file request.
    prompts_.fileAnswers = {{true, "/usr/bin/clamscan"}};
    form->BrowseScanner().click();
    ASSERT_EQ(prompts_.fileRequests.size(), 1u);
    // The picker starts in the folder of the current path, with its file name filled in:
    // /opt/av/scan splits into /opt/av and scan.
    EXPECT_EQ(prompts_.fileRequests[0].startFolder, "/opt/av");
    EXPECT_EQ(prompts_.fileRequests[0].fileName, "scan");
    EXPECT_EQ(form->ScannerPath().text(), "/usr/bin/clamscan");
    // A cancelled picker leaves the path as it was.
    prompts_.fileAnswers = {{false, ""}};
    form->BrowseScanner().click();
    EXPECT_EQ(form->ScannerPath().text(), "/usr/bin/clamscan");
}

TEST_F(OptionsFormTest, AddingAFileClass)
{
    auto form = Form();
    ASSERT_EQ(form->FileClasses().count(), 1);
    EXPECT_EQ(form->FileClasses().itemText(0), "Executables");
    // The form asks for the name first and the extensions second, so both answers are queued
    // before the click.
    prompts_.inputAnswers = {{true, "Archives"}};
    AnswerListEditor({".ZIP", ".7z"});
    form->AddClassClick();
    ASSERT_EQ(prompts_.inputsAsked.size(), 1u);
    EXPECT_EQ(prompts_.inputsAsked[0].caption, "File Class Name");
    EXPECT_EQ(prompts_.inputsAsked[0].prompt, "Please enter the name for the new file class");
    EXPECT_EQ(prompts_.inputsAsked[0].initial, "");
    ASSERT_EQ(styles_.Count(), 2);
    const TFileStyle& added = styles_.StyleAt(1);
    EXPECT_EQ(added.Name, "Archives");
    // Extensions entered as .ZIP and .7z are stored lower-cased, one per line.
    EXPECT_EQ(added.Extensions(), ".zip\n.7z");
    // A new class starts with no font style and both colours 0, and the form selects it and shows
    // those values.
    EXPECT_EQ(added.Style, 0);
    EXPECT_EQ(added.TextColor, 0u);
    EXPECT_EQ(added.BackColor, 0u);
    EXPECT_EQ(form->FileClasses().currentText(), "Archives");
    EXPECT_EQ(form->SelectedClass(), &added);
    EXPECT_FALSE(form->Bold().isChecked());
    EXPECT_EQ(form->BackgroundColor().Color(), QColor(0, 0, 0));
}

TEST_F(OptionsFormTest, AClassNameThatExistsInAnyCaseIsRefused)
{
    auto form = Form();
    // The name check ignores case, so EXECUTABLES clashes with Executables. The error is shown,
    // nothing is added and the list editor never opens.
    prompts_.inputAnswers = {{true, "EXECUTABLES"}};
    // mbOk answers the error message box.
    prompts_.messageAnswers = {mbOk};
    form->AddClassClick();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Error");
    EXPECT_EQ(prompts_.messages[0].text, "A file class named EXECUTABLES already exists");
    EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(styles_.Count(), 1);
    EXPECT_TRUE(prompts_.dialogsRun.empty()) << "no list editor";
}

TEST_F(OptionsFormTest, CancellingTheNameOrTheListCreatesNothing)
{
    auto form = Form();
    // The first click cancels at the name. The second gives a name, but the list editor returns
    // Rejected, so neither click adds a class.
    prompts_.inputAnswers = {{false, ""}, {true, "Pictures"}};
    prompts_.dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    form->AddClassClick();
    form->AddClassClick();
    EXPECT_EQ(styles_.Count(), 1);
    EXPECT_EQ(form->FileClasses().count(), 1);
}

TEST_F(OptionsFormTest, ModifyReplacesTheExtensionsAndRemoveDeletesTheClass)
{
    auto form = Form();
    form->FileClasses().setCurrentIndex(0);
    QStringList shown;
    // The editor opens with the class's current extensions, and the accepted list replaces all of
    // them.
    AnswerListEditor({".exe", ".com", ".bat"}, &shown);
    form->ModifyClassClick();
    EXPECT_EQ(shown, QStringList{".exe"});
    EXPECT_EQ(styles_.StyleAt(0).Extensions(), ".exe\n.com\n.bat");

    // Saving first lets the test see that removing a class rewrites the saved group.
    styles_.SaveStyles(options_->Settings());
    // Remove deletes the selected class from the list and from the settings, so Count drops to 0
    // and the entry keys go.
    form->RemoveClassClick();
    EXPECT_EQ(styles_.Count(), 0);
    EXPECT_EQ(form->FileClasses().count(), 0);
    EXPECT_EQ(options_->Settings().value("FontStyles/Count").toInt(), 0);
    EXPECT_FALSE(options_->Settings().contains("FontStyles/Name0"));
    // Nothing selected: both do nothing.
    form->RemoveClassClick();
    // With no class selected neither click opens a dialog, so the only dialog run is still the
    // first editor.
    form->ModifyClassClick();
    EXPECT_TRUE(prompts_.dialogsRun.size() == 1u);
}

TEST_F(OptionsFormTest, StyleChangesActAtOnceAndSurviveCancel)
{
    auto form = Form();
    form->FileClasses().setCurrentIndex(0);
    EXPECT_EQ(form->BackgroundColor().Color(), QColor(217, 222, 255));
    // The style boxes write straight into the selected TFileStyle, so the change shows in styles_
    // before OK is pressed.
    form->Bold().setChecked(true);
    form->Strikeout().setChecked(true);
    EXPECT_EQ(styles_.StyleAt(0).Style, fsBold | fsStrikeOut);
    // ChooseColor sets the colour directly, without opening a dialog.
    form->ForegroundColor().ChooseColor(QColor(128, 0, 0));
    EXPECT_EQ(styles_.StyleAt(0).TextColor, RgbColor(128, 0, 0));
    // The full colour chooser fills a custom slot too.
    prompts_.dialogScripts.push_back([](QDialog& shown) {
        static_cast<QColorDialog&>(shown).setCurrentColor(QColor(1, 2, 3));
        return int(QDialog::Accepted);
    });
    // ChooseOther opens a QColorDialog through prompts_. The colour accepted there becomes the
    // background and also goes into the first custom colour slot.
    form->BackgroundColor().ChooseOther();
    EXPECT_EQ(styles_.StyleAt(0).BackColor, RgbColor(1, 2, 3));
    EXPECT_EQ(form->BackgroundColor().CustomColors()[0], QColor(1, 2, 3));
    // Cancel doesn't undo style edits, because they were already made on the shared list.
    form->CancelButton().click();
    EXPECT_EQ(styles_.StyleAt(0).Style, fsBold | fsStrikeOut);
    EXPECT_EQ(styles_.StyleAt(0).TextColor, RgbColor(128, 0, 0));
}

TEST_F(OptionsFormTest, SelectingAClassLoadsItWithoutWritingBack)
{
    auto extra = std::make_unique<TFileStyle>();
    extra->Name = "Text";
    extra->Style = fsItalic | fsUnderline;
    extra->TextColor = RgbColor(0, 0, 255);
    extra->BackColor = RgbColor(255, 255, 0);
    styles_.Add(std::move(extra));
    auto form = Form();
    // Selecting index 0 and then 1 fills the controls from class 1.
    form->FileClasses().setCurrentIndex(0);
    form->FileClasses().setCurrentIndex(1);
    EXPECT_FALSE(form->Bold().isChecked());
    EXPECT_TRUE(form->Italic().isChecked());
    EXPECT_TRUE(form->Underline().isChecked());
    EXPECT_EQ(form->ForegroundColor().Color(), QColor(0, 0, 255));
    EXPECT_EQ(form->BackgroundColor().Color(), QColor(255, 255, 0));
    // The first class was not touched by loading the second.
    EXPECT_EQ(styles_.StyleAt(0).Style, 0);
    EXPECT_EQ(styles_.StyleAt(0).BackColor, RgbColor(217, 222, 255));
    EXPECT_EQ(styles_.StyleAt(1).Style, fsItalic | fsUnderline);
}

// Adds a main window built on the fixture's store, style list and prompts, so Options runs through
// the window's own action.
class OptionsWindowTest : public OptionsFormTest {
protected:
    void SetUp() override
    {
        OptionsFormTest::SetUp();
        window_ = std::make_unique<TMainform>(*options_, styles_, prompts_);
    }

    // Runs Options... with the given changes, then "&OK".
    void RunOptions(std::function<void(TOptionsForm&)> change)
    {
        // The dialog the action opens is the TOptionsForm. The script applies the changes, clicks
        // OK and returns the form's result as the dialog's result.
        prompts_.dialogScripts.push_back([change](QDialog& shown) {
            auto& form = static_cast<TOptionsForm&>(shown);
            change(form);
            form.OkButton().click();
            return form.result();
        });
        // The script must already be queued, since the action runs the dialog through prompts_ at
        // once.
        window_->Actions.Options->trigger();
    }

    std::unique_ptr<TMainform> window_;
};

TEST_F(OptionsWindowTest, TheTypeColumnHidesAndComesBackWithItsWidth)
{
    QTreeView& details = window_->ArchiveList();
    // Showing column 2 gives it a width of 75, both in the view and in the window's stored widths.
    RunOptions([](TOptionsForm& form) { form.ColumnBox(2).setChecked(true); });
    EXPECT_FALSE(details.isColumnHidden(2));
    EXPECT_EQ(details.columnWidth(2), 75);
    EXPECT_EQ(window_->ColumnWidths()[2], 75);
    RunOptions([](TOptionsForm& form) {
        EXPECT_TRUE(form.ColumnBox(2).isChecked());
        form.ColumnBox(2).setChecked(false);
    });
    // Unticking hides the column and records its width as 0.
    EXPECT_TRUE(details.isColumnHidden(2));
    EXPECT_EQ(window_->ColumnWidths()[2], 0);
    RunOptions([](TOptionsForm& form) { form.ColumnBox(2).setChecked(true); });
    EXPECT_EQ(details.columnWidth(2), 75);
    // Three dialogs ran, and no message box appeared.
    EXPECT_EQ(prompts_.dialogsRun.size(), 3u);
    EXPECT_TRUE(prompts_.messages.empty()) << "not \"not available yet\"";
}

TEST_F(OptionsWindowTest, OkAppliesTheExtendedStylesToTheList)
{
    // 529 is the base 528 plus 1 for grid lines.
    RunOptions([](TOptionsForm& form) { form.GridLines().setChecked(true); });
    EXPECT_EQ(options_->GetOption(optExtendedStyles).toInt(), 529);
    QTreeView& details = window_->ArchiveList();
    auto* delegate = dynamic_cast<TListStyleDelegate*>(details.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->Styles(), 529);
    // Without full-row select, focus is not shown across all columns and the scroll bar has no
    // style sheet. Headers can still be moved.
    EXPECT_FALSE(details.allColumnsShowFocus()) << "no full-row select";
    EXPECT_TRUE(details.verticalScrollBar()->styleSheet().isEmpty());
    EXPECT_TRUE(details.header()->sectionsMovable());

    RunOptions([](TOptionsForm& form) {
        form.GridLines().setChecked(false);
        form.FullRowSelect().setChecked(true);
        form.FlatScrollBar().setChecked(true);
        form.HotTrack().setChecked(true);
        form.UnderlineHot().setChecked(true);
    });
    // Every box except grid lines gives 1849 − 1 = 1848. Full-row select shows focus across all
    // columns, flat scroll bars give a style sheet in both the details and icon views, and hot
    // track turns on mouse tracking.
    EXPECT_EQ(delegate->Styles(), 1848);
    EXPECT_TRUE(details.allColumnsShowFocus());
    EXPECT_FALSE(details.verticalScrollBar()->styleSheet().isEmpty());
    EXPECT_FALSE(window_->ListView().Icons().horizontalScrollBar()->styleSheet().isEmpty());
    EXPECT_TRUE(details.hasMouseTracking());
}

TEST_F(OptionsWindowTest, HotTrackSelectSelectsTheRowTheMouseRestsOn)
{
    QStandardItemModel model(3, 2);
    QTreeView& details = window_->ArchiveList();
    RunOptions([](TOptionsForm& form) { form.HotTrack().setChecked(true); });
    // The model is set after the dialog ran, so the styles must be applied again to reach the new
    // model.
    details.setModel(&model);
    // A new model: the styles are applied again as the window does on every reload.
    ApplyExtendedStyles(window_->ListView(), options_->GetOption(optExtendedStyles).toInt());
    // Emitting entered simulates the mouse resting on row 2.
    emit details.entered(model.index(2, 1));
    // The selection may come later from the event loop, so the check waits up to three seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return details.selectionModel()->isRowSelected(2, {}); }, 3000));
    EXPECT_EQ(details.selectionModel()->selectedRows().size(), 1);
}

TEST_F(OptionsWindowTest, OkReappliesTheWindowsSettings)
{
    // Each added file goes to the front, so the list reads 4, 3, 2, 1.
    for (const char* name : {"/a/1.zip", "/a/2.zip", "/a/3.zip", "/a/4.zip"})
        window_->AddRecentFile(name);
    window_->Actions.FolderTree->trigger();
    ASSERT_FALSE(window_->FolderTreeView().isHidden());
    // Lowering the count to 2 and pressing OK cuts the recent list down to its two newest files.
    RunOptions([](TOptionsForm& form) { form.RecentFilesCount().setValue(2); });
    EXPECT_EQ(window_->RecentFiles(), QStringList({"/a/4.zip", "/a/3.zip"}));
    // What the user set in the window before opening the dialog stays.
    EXPECT_FALSE(window_->FolderTreeView().isHidden());
}

TEST_F(OptionsWindowTest, TheThreadCountReachesTheEngine)
{
    EXPECT_EQ(window_->Engine().Workers, 0u) << "all cores by default";
    RunOptions([](TOptionsForm& form) { form.Workers().setValue(1); });
    EXPECT_EQ(window_->Engine().Workers, 1u);
    // Setting 0 again returns the engine to all cores.
    RunOptions([](TOptionsForm& form) { form.Workers().setValue(0); });
    EXPECT_EQ(window_->Engine().Workers, 0u);
}

}  // namespace

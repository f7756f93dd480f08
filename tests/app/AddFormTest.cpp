// The add dialog on its own: the controls and their starting values, the entry strings
// of the selection list, dropping files, and the values it stores.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include "dialogs/AddForm.h"
#include "dialogs/BrowseFolderDlg.h"
#include "dialogs/EnterPwd.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "write/VUDEvu.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"

using namespace quiba::app;
using quiba::app::test::ScriptedPrompts;
using namespace quiba::test;

namespace {

// Waits until the file list shows the current folder's items.
bool WaitForFileList(TAddForm& dialog, int rows)
{
    // QFileSystemModel fills its rows asynchronously, so this processes events in 50 ms slices
    // until the shown root has at least the given number of rows, or 5 seconds have passed. It
    // returns whether the count was reached.
    QElapsedTimer timer;
    timer.start();
    auto& model = static_cast<QFileSystemModel&>(*dialog.FileList().model());
    while (model.rowCount(dialog.FileList().rootIndex()) < rows && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return model.rowCount(dialog.FileList().rootIndex()) >= rows;
}

void SelectInFileList(TAddForm& dialog, const QStringList& names)
{
    // Looks up each name by its full path under the dialog's current folder. The ASSERT ends the
    // helper early on a name the model does not know. Select|Rows adds to the selection rather
    // than replacing it.
    auto& model = static_cast<QFileSystemModel&>(*dialog.FileList().model());
    for (const QString& name : names) {
        const QModelIndex index = model.index(QDir(dialog.CurrentFolder()).filePath(name));
        ASSERT_TRUE(index.isValid()) << name.toStdString();
        dialog.FileList().selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// A double-click as the mouse makes it: a click, then the second press.
void DoubleClick(QAbstractItemView& view, const QModelIndex& index)
{
    // The item must lie inside the viewport for its center to be hit; callers scroll it into view
    // first.
    const QPoint at = view.visualRect(index).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
}

class AddFormTest : public ::testing::Test {
protected:
    // The source folder holds three files and one subfolder, four items at its top level, which is
    // what WaitForFileList waits for.
    void SetUp() override
    {
        src_ = QDir(dir_.path()).filePath("src");
        QDir().mkpath(src_ + "/sub");
        WriteFile((src_ + "/a.txt").toStdString(), std::string("alpha\n"));
        WriteFile((src_ + "/B.dat").toStdString(), std::string("beta\n"));
        WriteFile((src_ + "/noext").toStdString(), std::string("plain\n"));
        WriteFile((src_ + "/sub/c.txt").toStdString(), std::string("gamma\n"));
        // Each test gets its own options file in its own temporary folder.
        options_ = CreateOptionStore(OpenSettingsFile(dir_.filePath("Quiba.conf")));
    }

    std::unique_ptr<TAddForm> Open()
    {
        // Every dialog shares the fixture's options, engine and prompts, so what one dialog stores
        // or sets, the next one sees.
        return std::make_unique<TAddForm>(*options_, engine_, prompts_);
    }

    QTemporaryDir dir_;
    QString src_;
    std::unique_ptr<TOptionsManager> options_;
    quiba::TVUDEvu engine_;
    ScriptedPrompts prompts_;
};

}  // namespace

TEST_F(AddFormTest, StartsFromTheStoredOptions)
{
    {
        // Scoped so that this first dialog is gone before the options are changed for the second
        // one.
        auto d = Open();
        EXPECT_EQ(d->windowTitle(), "Add Files");
        EXPECT_EQ(d->StatusLine().text(), "Select Files To Add");
        auto* pages = d->findChild<QTabWidget*>();
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->tabText(0), "Standard");
        EXPECT_EQ(pages->tabText(1), "Advanced");
        QStringList buttons;
        // Captions are compared with their "&" mnemonics, as the dialog sets them.
        for (auto* b : d->findChildren<QPushButton*>())
            buttons << b->text();
        for (const char* caption : {"Select All Files", "Add &Wildcard", "Add Folder", "Add Files", "Remove", "Sort",
                                    "Password...", "...", "&Add", "Cancel", "Help"})
            EXPECT_TRUE(buttons.contains(caption)) << caption;
        EXPECT_EQ(d->FileFilter().text(), "*.*");
        // Defaults: level 5 (not the control's own 6), "Update", everything else off.
        EXPECT_EQ(d->CompressionLevel().value(), 5);
        EXPECT_EQ(d->CompressionLevel().minimum(), 1);
        EXPECT_EQ(d->CompressionLevel().maximum(), 9);
        EXPECT_TRUE(d->UpdateButton().isChecked());
        EXPECT_EQ(d->ExistingComponents(), 1);
        EXPECT_FALSE(d->DosNames().isChecked());
        EXPECT_FALSE(d->SaveFolderInfo().isChecked());
        EXPECT_FALSE(d->SaveVolumeInfo().isChecked());
        EXPECT_FALSE(d->RecurseFolders().isChecked());
        EXPECT_TRUE(d->RootDirectory().text().isEmpty());
        EXPECT_TRUE(d->SelectionList().acceptDrops());
        // The level is changed with the arrows only.
        auto* levelText = d->CompressionLevel().findChild<QLineEdit*>();
        ASSERT_NE(levelText, nullptr);
        EXPECT_TRUE(levelText->isReadOnly());
        // Help opens this dialog's topic.
        QString anchor;
        // OnHelp receives the help anchor in place of opening the help itself.
        d->OnHelp = [&](const QString& a) { anchor = a; };
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == "Help")
                b->click();
        EXPECT_EQ(anchor, "110");
        EXPECT_TRUE(d->isHidden());  // and does not close it
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
    // These values should all show up in the next dialog. Replace mode 2 maps to the Freshen
    // button (0 is Replace, 1 is Update, matching ExistingComponents of 1 above).
    options_->SetOption(optAddLasDir, src_);
    options_->SetOption(optCompressLevel, 9);
    options_->SetOption(optReplaceMode, 2);
    options_->SetOption(optRootDirWildcards, QString("/some/root"));
    options_->SetOption(optDOS83Names, true);
    options_->SetOption(optSaveFolderInfo, true);
    options_->SetOption(optSaveVolumeInfo, true);
    options_->SetOption(optRecurseFolders, true);
    auto d = Open();
    EXPECT_EQ(d->CurrentFolder(), src_);
    EXPECT_EQ(d->CompressionLevel().value(), 9);
    EXPECT_TRUE(d->FreshenButton().isChecked());
    EXPECT_EQ(d->RootDirectory().text(), "/some/root");
    EXPECT_TRUE(d->DosNames().isChecked());
    EXPECT_TRUE(d->SaveFolderInfo().isChecked());
    EXPECT_TRUE(d->SaveVolumeInfo().isChecked());
    EXPECT_TRUE(d->RecurseFolders().isChecked());
}

// Covers the entry strings each way of adding produces, how duplicates are handled, and the bare
// masks given when no folder is current.
TEST_F(AddFormTest, SelectionListEntryStrings)
{
    auto d = Open();
    d->SetCurrentFolder(src_);
    // The file list has to show the folder's four items before selections by path can find them.
    ASSERT_TRUE(WaitForFileList(*d, 4));

    // Add Folder twice and Select All Files: one entry for the folder.
    d->AddFolderClicked();
    d->AddFolderClicked();
    for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == "Select All Files")
            b->click();
    EXPECT_EQ(d->Entries(), QStringList{src_ + "/*.*"});

    // Add Files: a file gives its path, a folder its path with "/*.*"; both in the
    // order the file list shows them (folders first), and an entry already present is
    // not repeated.
    SelectInFileList(*d, {"noext", "a.txt", "sub"});
    // Selected in the order noext, a.txt, sub, but added in the file list's order; the second call
    // adds nothing new.
    d->AddFilesClicked();
    d->AddFilesClicked();
    EXPECT_EQ(d->Entries(),
              (QStringList{src_ + "/*.*", src_ + "/sub/*.*", src_ + "/a.txt", src_ + "/noext"}));

    // Add Wildcard: asks with the folder as prompt; a mask without "." or a cancelled
    // box adds nothing.
    prompts_.inputAnswers = {{true, "*.txt"}, {true, "readme"}, {false, ""}, {true, "*.txt"}};
    for (int i = 0; i < 4; ++i)
        d->AddWildcardClicked();
    ASSERT_EQ(prompts_.inputsAsked.size(), 4u);
    EXPECT_EQ(prompts_.inputsAsked[0].caption, "Add Wildcard (for example *.exe)");
    // The prompt is the current folder with a trailing "/".
    EXPECT_EQ(prompts_.inputsAsked[0].prompt, src_ + "/");
    EXPECT_EQ(prompts_.inputsAsked[0].initial, "");
    EXPECT_EQ(d->Entries().size(), 5);
    EXPECT_EQ(d->Entries().last(), src_ + "/*.txt");

    // Add Files with nothing selected changes nothing.
    d->FileList().clearSelection();
    // With no selection the list stays at five entries.
    d->AddFilesClicked();
    EXPECT_EQ(d->Entries().size(), 5);

    // A tree without a current folder gives the bare mask.
    d->SetCurrentFolder(QString());
    EXPECT_EQ(d->CurrentFolder(), "");
    // Emptied first, so the expected list below holds only the two bare masks.
    d->SelectionList().clear();
    d->AddFolderClicked();
    prompts_.inputAnswers = {{true, "*.exe"}};
    d->AddWildcardClicked();
    EXPECT_EQ(d->Entries(), (QStringList{"*.*", "*.exe"}));
    EXPECT_EQ(prompts_.inputsAsked.back().prompt, "");
}

TEST_F(AddFormTest, RemoveTakesTheFocusedEntryAndSortIgnoresCase)
{
    auto d = Open();
    const QStringList paths = {src_ + "/noext", src_ + "/B.dat", src_ + "/a.txt"};
    // With sorting off, dropped paths keep the given order.
    d->AddDroppedFiles(paths);
    EXPECT_EQ(d->Entries(), paths);

    // Sorted, case-insensitively, while the button is down; new entries go in order.
    d->SortButton().click();
    EXPECT_TRUE(d->SortButton().isChecked());
    EXPECT_EQ(d->Entries(), (QStringList{src_ + "/a.txt", src_ + "/B.dat", src_ + "/noext"}));
    d->AddDroppedFiles({src_ + "/sub"});
    EXPECT_EQ(d->Entries(), (QStringList{src_ + "/a.txt", src_ + "/B.dat", src_ + "/noext", src_ + "/sub/*.*"}));
    // The second click turns sorting off again.
    d->SortButton().click();
    EXPECT_FALSE(d->SelectionList().isSortingEnabled());

    // Remove: only the focused entry goes, even with others selected; the same index
    // keeps the focus.
    TSelectionList& list = d->SelectionList();
    // Row 1 (B.dat) has the focus while rows 2 and 3 are only selected; only B.dat goes.
    list.setCurrentRow(1);
    list.item(2)->setSelected(true);
    list.item(3)->setSelected(true);
    d->RemoveClicked();
    EXPECT_EQ(d->Entries(), (QStringList{src_ + "/a.txt", src_ + "/noext", src_ + "/sub/*.*"}));
    // Row 1 is now noext, so the second Remove takes it.
    EXPECT_EQ(list.currentRow(), 1);
    d->RemoveClicked();
    EXPECT_EQ(d->Entries(), (QStringList{src_ + "/a.txt", src_ + "/sub/*.*"}));

    // Nothing focused: nothing removed.
    list.setCurrentRow(-1);
    d->RemoveClicked();
    EXPECT_EQ(d->Entries().size(), 2);
}

TEST_F(AddFormTest, DeleteKeyRemovesChosenEntriesAndDoubleClickEntersFolder)
{
    auto d = Open();
    d->show();
    d->activateWindow();
    // Key clicks and mouse clicks need the dialog shown and active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));

    // Delete in the selection list takes every chosen entry, not only the focused one.
    const QStringList paths = {src_ + "/noext", src_ + "/B.dat", src_ + "/a.txt"};
    d->AddDroppedFiles(paths);
    TSelectionList& list = d->SelectionList();
    list.setFocus();
    list.setCurrentRow(0);
    list.item(0)->setSelected(true);
    list.item(2)->setSelected(true);
    // Rows 0 and 2 (noext and a.txt) are selected, so Delete leaves only B.dat.
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(d->Entries(), QStringList{src_ + "/B.dat"});

    // A double-click on a folder of the file list makes it the current folder; on a
    // file it does not.
    d->SetCurrentFolder(src_);
    ASSERT_TRUE(WaitForFileList(*d, 4));
    auto& model = static_cast<QFileSystemModel&>(*d->FileList().model());
    const QModelIndex file = model.index(src_ + "/a.txt");
    // Scrolling makes visualRect fall inside the viewport, so the clicks land on the item.
    d->FileList().scrollTo(file);
    DoubleClick(d->FileList(), file);
    EXPECT_EQ(d->CurrentFolder(), src_);
    const QModelIndex sub = model.index(src_ + "/sub");
    d->FileList().scrollTo(sub);
    DoubleClick(d->FileList(), sub);
    // cleanPath keeps the comparison independent of how the dialog spells the folder, such as a
    // trailing separator.
    EXPECT_EQ(QDir::cleanPath(d->CurrentFolder()), src_ + "/sub");
    // The subfolder's one item is c.txt.
    EXPECT_TRUE(WaitForFileList(*d, 1));
}

// Sends drag events directly to the list's viewport, which is where the list takes drops.
TEST_F(AddFormTest, DroppingFilesOnTheSelectionList)
{
    auto d = Open();
    TSelectionList& list = d->SelectionList();
    // The events do not take the mime data; it is deleted by hand at the end.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(src_ + "/a.txt"), QUrl::fromLocalFile(src_ + "/sub"),
                   QUrl::fromLocalFile(src_ + "/missing.txt"), QUrl::fromLocalFile(src_ + "/a.txt")});
    const QPoint at = list.viewport()->rect().center();

    // The enter event has to be accepted for the list to take the drop that follows.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Files as they are, folders with "/*.*", missing paths ignored, no duplicate check.
    EXPECT_EQ(d->Entries(), (QStringList{src_ + "/a.txt", src_ + "/sub/*.*", src_ + "/a.txt"}));

    // A link drag is not taken.
    QDropEvent link(QPointF(at), Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &link);
    EXPECT_EQ(d->Entries().size(), 3);
    delete data;
}

// Three rounds, one rejected and two accepted. Every round stores the option values when its
// dialog is destroyed; only an accepted round also writes the flat mirror keys.
TEST_F(AddFormTest, SettingsAreStoredOnDestructionMirrorValuesOnlyOnAdd)
{
    QSettings& settings = options_->Settings();
    struct Case {
        bool accept;
        int level;
        int action;
        bool flags;
    };
    // The rejected case comes first, so the mirror keys are still absent when it is checked.
    const Case cases[] = {{false, 8, 0, true}, {true, 3, 2, false}, {true, 7, 1, true}};
    QString lastMirror;
    for (const Case& c : cases) {
        {
            auto d = Open();
            d->SetCurrentFolder(src_ + "/sub");
            d->CompressionLevel().setValue(c.level);
            (c.action == 0 ? d->ReplaceButton() : c.action == 1 ? d->UpdateButton() : d->FreshenButton()).setChecked(true);
            d->DosNames().setChecked(c.flags);
            d->SaveFolderInfo().setChecked(c.flags);
            d->SaveVolumeInfo().setChecked(!c.flags);
            d->RecurseFolders().setChecked(c.flags);
            d->RootDirectory().setText(c.flags ? "/r" : "");
            if (c.accept) {
                d->AddClicked();
                EXPECT_EQ(d->result(), QDialog::Accepted);
            } else {
                d->reject();
            }
        }
        // These hold for rejected and accepted dialogs alike, because the values are stored on
        // destruction.
        EXPECT_EQ(options_->GetOption(optAddLasDir).toString(), src_ + "/sub");
        EXPECT_EQ(options_->GetOption(optCompressLevel).toInt(), c.level);
        EXPECT_EQ(options_->GetOption(optReplaceMode).toInt(), c.action);
        EXPECT_EQ(options_->GetOption(optDOS83Names).toBool(), c.flags);
        EXPECT_EQ(options_->GetOption(optSaveFolderInfo).toBool(), c.flags);
        EXPECT_EQ(options_->GetOption(optSaveVolumeInfo).toBool(), !c.flags);
        EXPECT_EQ(options_->GetOption(optRecurseFolders).toBool(), c.flags);
        EXPECT_EQ(options_->GetOption(optRootDirWildcards).toString(), c.flags ? "/r" : "");
        if (!c.accept) {
            EXPECT_FALSE(settings.contains("CompressValue"));
            EXPECT_FALSE(settings.contains("Recurse"));
            continue;
        }
        // Mirror values are written as "1" and "0" strings. StoreVolumes follows the volume box,
        // which is set to the opposite of flags.
        const QString one = c.flags ? "1" : "0";
        EXPECT_EQ(settings.value("Recurse").toString(), one);
        EXPECT_EQ(settings.value("DirName").toString(), one);
        EXPECT_EQ(settings.value("CompressValue").toString(), QString::number(c.level));
        EXPECT_EQ(settings.value("AddZipAction").toString(), QString::number(c.action));
        EXPECT_EQ(settings.value("Store83Names").toString(), one);
        EXPECT_EQ(settings.value("StoreVolumes").toString(), c.flags ? "0" : "1");
    }
    // Stored without a write of their own: the file gets them with the next save.
    EXPECT_FALSE(settings.contains("Add/CompressLevel"));
    // After the save, the file's key carries the last round's level, 7.
    options_->SaveAll();
    EXPECT_EQ(settings.value("Add/CompressLevel").toString(), "7");
}

// Each accepted password box sets the engine's password at once, a rejected one leaves it alone,
// and closing the dialog does not undo it.
TEST_F(AddFormTest, PasswordBoxSetsTheEnginePasswordAtOnce)
{
    auto d = Open();
    // A value set beforehand, so the test can tell whether the password changed.
    engine_.Password = "before";
    QString title;
    prompts_.dialogScripts.push_back([&](QDialog& box) {
        title = box.windowTitle();
        static_cast<TEnterPwd&>(box).PasswordField().setText("secret");
        return int(QDialog::Accepted);
    });
    prompts_.dialogScripts.push_back([](QDialog& box) {
        static_cast<TEnterPwd&>(box).PasswordField().setText("ignored");
        return int(QDialog::Rejected);
    });
    // The third script accepts with the field left empty; the second dialog uses it to clear the
    // password.
    prompts_.dialogScripts.push_back([](QDialog&) { return int(QDialog::Accepted); });
    d->PasswordClicked();
    EXPECT_EQ(title, "Password");
    EXPECT_EQ(engine_.Password, "secret");
    d->PasswordClicked();  // cancelled: unchanged
    EXPECT_EQ(engine_.Password, "secret");
    // Rejecting and destroying the dialog does not undo the password already set.
    d->reject();
    d.reset();
    EXPECT_EQ(engine_.Password, "secret");  // survives a cancelled dialog
    d = Open();
    d->PasswordClicked();  // accepted empty: cleared
    EXPECT_EQ(engine_.Password, "");
}

TEST_F(AddFormTest, RootFolderPickerStartsAtTheFieldsFolder)
{
    auto d = Open();
    // The field names a folder that does not exist ("partial"), so the picker starts at its
    // existing parent, sub, with or without a trailing separator.
    d->RootDirectory().setText(src_ + "/sub/partial");
    QString startedAt;
    prompts_.dialogScripts.push_back([&](QDialog& box) {
        auto& picker = static_cast<TBrowseFolderDlg&>(box);
        startedAt = picker.SelectedPath();
        // Accepting with this path copies it into the field.
        picker.SetSelectedPath(src_);
        return int(QDialog::Accepted);
    });
    prompts_.dialogScripts.push_back([&](QDialog& box) {
        static_cast<TBrowseFolderDlg&>(box).SetSelectedPath(dir_.path());
        return int(QDialog::Rejected);
    });
    d->BrowseRootClicked();
    EXPECT_TRUE(startedAt == src_ + "/sub/" || startedAt == src_ + "/sub") << startedAt.toStdString();
    EXPECT_EQ(QDir::cleanPath(d->RootDirectory().text()), src_);
    // The second script changes the picked path but rejects, so the field keeps src_.
    d->BrowseRootClicked();  // cancelled: the field keeps its text
    EXPECT_EQ(QDir::cleanPath(d->RootDirectory().text()), src_);
}

TEST_F(AddFormTest, EnterInTheFilterAppliesTheMaskWithoutClosing)
{
    auto d = Open();
    d->SetCurrentFolder(src_);
    d->show();
    // Shown so that the key press reaches the filter, and waited on so the unfiltered list is
    // complete before it is compared.
    ASSERT_TRUE(WaitForFileList(*d, 4));
    auto& model = static_cast<QFileSystemModel&>(*d->FileList().model());
    auto visible = [&] {
        QStringList names;
        const QModelIndex root = d->FileList().rootIndex();
        for (int r = 0; r < model.rowCount(root); ++r)
            names << model.fileName(model.index(r, 0, root));
        names.sort();
        return names;
    };
    // "*.*" lists files without an extension too.
    EXPECT_EQ(visible(), (QStringList{"B.dat", "a.txt", "noext", "sub"}));
    d->FileFilter().setFocus();
    d->FileFilter().setText("*.txt");
    // Return in the filter applies the mask instead of pressing the default Add button.
    QTest::keyClick(&d->FileFilter(), Qt::Key_Return);
    QElapsedTimer timer;
    timer.start();
    // The model refilters asynchronously; events are processed for up to 3 seconds until the two
    // txt-less files drop out.
    while (visible().size() > 2 && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(visible(), (QStringList{"a.txt", "sub"}));  // folders stay listed
    EXPECT_TRUE(d->isVisible());
    // The dialog was neither accepted nor closed by Return.
    EXPECT_EQ(d->result(), QDialog::Rejected);
    d->reject();
}

TEST_F(AddFormTest, ExecuteOpensTheSelectedEntriesInOrder)
{
    auto d = Open();
    QStringList opened;
    // OnOpenEntry receives each entry opened, so the test can record them in place of opening
    // them.
    d->OnOpenEntry = [&](const QString& entry) { opened << entry; };
    d->AddDroppedFiles({src_ + "/a.txt", src_ + "/B.dat", src_ + "/noext"});
    TSelectionList& list = d->SelectionList();
    // Selected out of order (row 2, then row 0), but opened in list order.
    list.item(2)->setSelected(true);
    list.item(0)->setSelected(true);
    // The list's context menu holds one item, "&Execute" on F9.
    ASSERT_EQ(list.actions().size(), 1);
    QAction* execute = list.actions().first();
    EXPECT_EQ(execute->text(), "&Execute");
    EXPECT_EQ(execute->shortcut(), QKeySequence(Qt::Key_F9));
    execute->trigger();
    EXPECT_EQ(opened, (QStringList{src_ + "/a.txt", src_ + "/noext"}));
    // A double-click does the same.
    opened.clear();
    // A double-click on one item opens every selected entry, not only the one clicked.
    emit list.itemDoubleClicked(list.item(0));
    EXPECT_EQ(opened, (QStringList{src_ + "/a.txt", src_ + "/noext"}));
}

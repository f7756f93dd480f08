/*
 * Each small dialog is built directly and checked for its title, its visible texts and its
 * behaviour when accepted or rejected. Dialogs that the code runs rather than shows go through
 * ScriptedPrompts, whose queued scripts inspect and fill the dialog before returning its result.
 * Dialogs that keep settings get a settings file in a temporary folder. Their stored choices can
 * then be read back, and a second dialog can be built to see them return.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeView>
#include <QTemporaryDir>
#include <QTest>

#include "dialogs/AboutForm.h"
#include "dialogs/BrowseFolderDlg.h"
#include "dialogs/CommentEditor.h"
#include "dialogs/DragDrop.h"
#include "dialogs/EditItems.h"
#include "dialogs/EnterPwd.h"
#include "dialogs/ExtractDialog.h"
#include "dialogs/IncompleteZipDlg.h"
#include "dialogs/InfoForm.h"
#include "dialogs/InvalidPwdDlg.h"
#include "dialogs/TipOfDay.h"
#include "read/VOZEvOvo.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"

using namespace quiba::app;
using quiba::app::test::ScriptedPrompts;

namespace {

// Gathers label texts, then button texts, then group box titles from every descendant widget, so a
// test can check for a string without knowing which widget shows it.
QStringList Texts(const QWidget& w)
{
    QStringList texts;
    for (const QLabel* l : w.findChildren<QLabel*>())
        texts << l->text();
    for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
        texts << b->text();
    for (const QGroupBox* g : w.findChildren<QGroupBox*>())
        texts << g->title();
    return texts;
}

}  // namespace

TEST(SmallDialogs, PasswordBox)
{
    TEnterPwd box;
    EXPECT_EQ(box.windowTitle(), "Password");
    const QStringList texts = Texts(box);
    EXPECT_TRUE(texts.contains(" Password "));
    EXPECT_TRUE(texts.contains("Note"));
    EXPECT_TRUE(texts.contains("&OK"));
    EXPECT_TRUE(texts.contains("&Cancel"));
    EXPECT_TRUE(texts.contains("The password will be applied to every file you subsequently add or extract from the "
                               "current ZIP, and will be automatically cleared when the ZIP is closed."));
    EXPECT_EQ(box.PasswordField().echoMode(), QLineEdit::Password);
    EXPECT_EQ(box.Password(), "");  // accepted without typing: empty
}

TEST(SmallDialogs, InvalidPasswordFlow)
{
    ScriptedPrompts prompts;
    QString seenFile, seenPrefill;
    prompts.dialogScripts.push_back([&](QDialog& d) {
        // The script assumes the dialog handed to RunDialog is a TInvalidPwdDlg, which gives it
        // the file label and the password field.
        auto& dlg = static_cast<TInvalidPwdDlg&>(d);
        seenFile = dlg.FileLabel().text();
        seenPrefill = dlg.PasswordField().text();
        EXPECT_TRUE(Texts(d).contains("Enter new password or Cancel to skip file:"));
        dlg.PasswordField().setText("right");
        return int(QDialog::Accepted);
    });
    int cancels = 0;
    // Accepting returns the text typed into the field, replacing the prefilled wrong password, and
    // the cancel callback is not called.
    EXPECT_EQ(AskNewPassword(prompts, nullptr, "data.bin", "wrong", [&] { ++cancels; }), "right");
    EXPECT_EQ(seenFile, "File: data.bin");
    EXPECT_EQ(seenPrefill, "wrong");
    EXPECT_EQ(prompts.dialogsRun.back(), "Invalid Password");
    EXPECT_EQ(cancels, 0);

    // When the dialog is rejected, AskNewPassword shows a "Password Error" message (answered OK),
    // calls the cancel callback once and returns an empty password.
    prompts.dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    prompts.messageAnswers.push_back(mbOk);
    EXPECT_EQ(AskNewPassword(prompts, nullptr, "data.bin", "wrong", [&] { ++cancels; }), "");
    EXPECT_EQ(cancels, 1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, "Password Error");
    EXPECT_EQ(prompts.messages[0].text, "Invalid Password for file data.bin");
}

TEST(SmallDialogs, IncompleteZipBox)
{
    TIncompleteZipDlg box;
    EXPECT_EQ(box.windowTitle(), "Incomplete Zip File!");
    EXPECT_TRUE(Texts(box).contains(" Incomplete Zip File "));
    EXPECT_TRUE(TIncompleteZipDlg::Text().startsWith("This zip file is not complete. It may be part of a muliple-disk"));
    EXPECT_TRUE(TIncompleteZipDlg::Text().endsWith("possible.\n\nIf downloaded this file form the Internet, try "
                                                   "downloading again"));
    // ModeFor maps the box's result code: Accepted treats the archive as bad, and Rejected treats
    // it as part of a multi-part set.
    EXPECT_EQ(TIncompleteZipDlg::ModeFor(QDialog::Accepted), quiba::izAssumeBad);
    EXPECT_EQ(TIncompleteZipDlg::ModeFor(QDialog::Rejected), quiba::izAssumeMulti);
}

TEST(SmallDialogs, CommentEditorAndInformationBox)
{
    TCommentEditor editor;
    EXPECT_EQ(editor.windowTitle(), "Comments");
    // Prepare puts the archive name into the title and loads the comment text unchanged, with its
    // tab and line break.
    editor.Prepare("a.zip", "first line\n\tindented");
    EXPECT_EQ(editor.windowTitle(), "Editing Zip Comment for a.zip");
    EXPECT_EQ(editor.Editor().toPlainText(), "first line\n\tindented");
    EXPECT_EQ(editor.Editor().lineWrapMode(), QPlainTextEdit::NoWrap);
    // With tabChangesFocus off, Tab inserts a tab character into the comment instead of moving to
    // the next control.
    EXPECT_FALSE(editor.Editor().tabChangesFocus());

    TInfoForm info;
    EXPECT_EQ(info.windowTitle(), "ZIP Information");
    const QStringList texts = Texts(info);
    EXPECT_TRUE(texts.contains(" Zip Information "));
    for (const QString& caption : TInfoForm::Captions())
        EXPECT_TRUE(texts.contains(caption)) << caption.toStdString();
    // Value returns the field that belongs to a caption; writing to it and reading back shows the
    // same widget is found each time.
    info.Value("Files:").setText("3");
    EXPECT_EQ(info.Value("Files:").text(), "3");
}

TEST(SmallDialogs, DragDropChoiceIsRemembered)
{
    QTemporaryDir dir;
    // The settings file lives in a temporary folder, so remembered choices start empty for each
    // run.
    auto settings = OpenSettingsFile(dir.filePath("Quiba.conf"));
    {
        TDragDrop fresh(*settings, true);
        EXPECT_EQ(fresh.windowTitle(), "Confirm Action");
        EXPECT_TRUE(fresh.OpenFirst().isChecked());
        EXPECT_TRUE(Texts(fresh).contains("Add Selected FiIe(s) to ZIP"));
        // Checking "add" and accepting gives choice 1, and by the time the dialog is destroyed it
        // has stored DDAddSelected=1 and DDOpenFirst=0.
        fresh.AddSelected().setChecked(true);
        fresh.accept();
        EXPECT_EQ(fresh.Choice(), 1);
    }
    EXPECT_EQ(settings->value("DDAddSelected").toString(), "1");
    EXPECT_EQ(settings->value("DDOpenFirst").toString(), "0");
    {
        // No archive open: adding is impossible, so opening is offered instead.
        TDragDrop noArchive(*settings, false);
        EXPECT_TRUE(noArchive.OpenFirst().isChecked());
        EXPECT_FALSE(noArchive.AddSelected().isEnabled());
        // Rejecting gives choice 2.
        noArchive.reject();
        EXPECT_EQ(noArchive.Choice(), 2);
    }
    TDragDrop withArchive(*settings, true);
    EXPECT_TRUE(withArchive.OpenFirst().isChecked());  // the last dialog stored its choice
}

TEST(SmallDialogs, TipOfTheDayCountsAndWraps)
{
    QTemporaryDir dir;
    auto options = CreateOptionStore(OpenSettingsFile(dir.filePath("Quiba.conf")));
    struct Case { int stored; int shown; };
    // Each case stores the last tip shown and expects the next one. 14 wraps to 1 and 5 moves on
    // to 6, while 0 and 99, outside 1..14, both restart at 1.
    for (const Case c : {Case{14, 1}, Case{0, 1}, Case{5, 6}, Case{99, 1}}) {
        options->SetOption(optLastTip, c.stored);
        TTipOfDay tips(*options);
        EXPECT_EQ(tips.Current(), c.shown) << c.stored;
        EXPECT_EQ(tips.CounterLabel().text(), QString("Tip %1 of 14").arg(c.shown));
    }
    // A stored 13 shows tip 14, the last one, and NextTip then wraps to 1.
    options->SetOption(optLastTip, 13);
    TTipOfDay tips(*options);
    EXPECT_EQ(tips.windowTitle(), "Tip of the Day");
    EXPECT_EQ(tips.TipLabel().text(), "This is the last Tip. You can turn them off now");
    tips.NextTip();
    EXPECT_EQ(tips.Current(), 1);
    EXPECT_TRUE(tips.TipLabel().text().startsWith("Welcome to Quiba. You can visit the Quiba Resource Center at: "));
    EXPECT_TRUE(tips.ShowOnStartup().isChecked());
    tips.ShowOnStartup().setChecked(false);
    // Accepting stores both the tip now shown and the state of the startup check box.
    tips.accept();
    EXPECT_EQ(options->GetOption(optLastTip).toInt(), 1);
    EXPECT_FALSE(options->GetOption(optStartupTips).toBool());
    // Written at once, not only at exit.
    EXPECT_EQ(options->Settings().value("General/LastTip").toString(), "1");
    EXPECT_EQ(options->Settings().value("General/StartupTips").toString(), "0");
    // Tips are numbered 1 to 14, and every one of them must have text.
    for (int n = 1; n <= 14; ++n)
        EXPECT_FALSE(TTipOfDay::TipText(n).isEmpty());
}

TEST(SmallDialogs, ListEditor)
{
    TfrmEditItems editor;
    editor.SetItems({".txt", ".doc"});
    editor.show();
    EXPECT_EQ(editor.Items(), (QStringList{".txt", ".doc"}));
    EXPECT_FALSE(editor.AddButton().isEnabled());
    EXPECT_FALSE(editor.RemoveButton().isEnabled());
    // The Add button becomes enabled only once the field holds text.
    QTest::keyClicks(&editor.Field(), ".txt");
    EXPECT_TRUE(editor.AddButton().isEnabled());
    // Adding appends the field's text to the end of the list and then clears the field.
    editor.AddButton().click();
    EXPECT_EQ(editor.Items(), (QStringList{".txt", ".doc", ".txt"}));  // duplicates allowed
    EXPECT_TRUE(editor.Field().text().isEmpty());
    // Remove becomes enabled only while a row is current.
    editor.List().setCurrentRow(0);
    EXPECT_TRUE(editor.RemoveButton().isEnabled());
    editor.RemoveButton().click();
    editor.RemoveButton().click();  // nothing selected now: no effect
    EXPECT_EQ(editor.Items(), (QStringList{".doc", ".txt"}));
}

TEST(SmallDialogs, AboutBoxAndFolderPicker)
{
    TAboutForm about;
    EXPECT_EQ(about.windowTitle(), "About Quiba");
    const QStringList texts = Texts(about);
    EXPECT_TRUE(texts.contains("Quiba"));
    EXPECT_TRUE(texts.contains("Version 5.1.0\nDecember 9, 2002"));
    EXPECT_TRUE(texts.contains("Web site:"));
    EXPECT_TRUE(texts.contains("Email:"));
    // Three links: the makers' site, their mail address and the product's page.
    QStringList links;
    // Links are found as the labels that open external links, and each label's object name holds
    // its target.
    for (const QLabel* l : about.findChildren<QLabel*>())
        if (l->openExternalLinks())
            links << l->objectName();
    EXPECT_EQ(links, (QStringList{TAboutForm::WebSite, TAboutForm::ProductSite,
                                  "mailto:" + TAboutForm::SupportMail}));

    QTemporaryDir dir;
    TBrowseFolderDlg picker;
    EXPECT_EQ(picker.windowTitle(), "Select Folder");
    // The picker reports back exactly the path it was given.
    picker.SetSelectedPath(dir.path());
    EXPECT_EQ(picker.SelectedPath(), dir.path());
}

TEST(SmallDialogs, ExtractDialogStatusLineShowsTheHintUnderTheMouse)
{
    QTemporaryDir dir;
    auto options = CreateOptionStore(OpenSettingsFile(dir.filePath("Quiba.conf")));
    quiba::TVOZEvOvo engine;
    ScriptedPrompts prompts;
    QString destination;
    TExtract dialog(*options, engine, prompts, destination);
    EXPECT_EQ(dialog.StatusLine().text(), "Select Extration Folder");

    // Sends an enter event as the mouse would on entering the control, then reads the status line,
    // which the dialog updates from that event.
    auto enter = [&](QWidget& control) {
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&control, &event);
        return dialog.StatusLine().text();
    };
    EXPECT_EQ(enter(dialog.Password()), "Leave empty for no password");
    EXPECT_EQ(enter(dialog.Overwrite()), "What to do when a file to extract already exists");
    // Entering the password field again shows its hint again, so the line follows the last control
    // entered rather than keeping the first hint.
    EXPECT_EQ(enter(dialog.Password()), "Leave empty for no password");

    // Every control the user can work with has its own hint.
    QStringList seen;
    QList<QWidget*> controls;
    // Collects the controls a user can act on: buttons, combo boxes, line edits and the folder
    // tree. Child widgets that Qt creates inside combo boxes and tab bars are left out.
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if ((qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
             w == &dialog.FolderTree()) &&
            !qobject_cast<QComboBox*>(w->parentWidget()) &&  // the combo box's own editor
            !qobject_cast<QTabBar*>(w->parentWidget()))      // the page tabs' scroll arrows
            controls << w;
    for (QWidget* w : controls) {
        const QString hint = enter(*w);
        EXPECT_FALSE(hint.isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString();
        // Each hint must differ from every hint seen before, so no two controls share one.
        EXPECT_FALSE(seen.contains(hint)) << hint.toStdString();
        seen << hint;
    }
    // At least 14 controls are required, so the loop above cannot pass vacuously on an empty list.
    EXPECT_GE(seen.size(), 14);
}

// The text editor window "Quiba Edit" on its own: colouring, editing behaviours, the
// close question, case conversion, find and replace boxes, Save As, printing to PDF,
// menus, toolbar and status bar, and what it stores in the option store.

#include <gtest/gtest.h>

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QToolBar>

#include "dialogs/editor/SearchBoxes.h"
#include "dialogs/editor/TextEdit.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"

using namespace quiba::app;
using quiba::app::test::ScriptedPrompts;

namespace {

using Sci = QsciScintillaBase;

class TextEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test has its own temporary folder, so the option store starts empty and nothing
        // carries over between tests.
        options_ = CreateOptionStore(OpenSettingsFile(dir_.filePath("Quiba.conf")));
    }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        // Writes the bytes to a file of that name in the test folder and returns its path; a
        // failed open is recorded as a test failure, but the path is still returned.
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as a marker text, so a comparison fails instead of
        // matching an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // A window on a copy of bytes named name; saving back records the file's bytes.
    std::unique_ptr<TTextEdit> Open(const QString& name, const QByteArray& bytes)
    {
        auto editor = std::make_unique<TTextEdit>(*options_, prompts_);
        // The archive name is set because the printed page header shows it together with the entry
        // name.
        editor->ArchiveName = "/archives/work.zip";
        editor->SetDisplayName(name);
        EXPECT_TRUE(editor->LoadFile(WriteFile(name, bytes)));
        // SaveBack receives the path of the file written for the archive. Recording its bytes lets
        // tests compare exactly what would go back, and saveBackSucceeds_ lets a test make the
        // save fail.
        editor->SaveBack = [this](const QString& path) {
            savedBack_ << ReadFile(path);
            return saveBackSucceeds_;
        };
        return editor;
    }

    static void Type(QsciScintilla& surface, const QByteArray& text)
    {
        // SCI_REPLACESEL inserts at the caret as typed text would, replacing any selection, and
        // counts as an edit.
        surface.SendScintilla(Sci::SCI_REPLACESEL, text.constData());
    }

    // Moves the caret; the surface tells of caret moves when it next updates its view.
    static void GoTo(QsciScintilla& surface, int line, int index)
    {
        surface.setCursorPosition(line, index);
        // Repainting and processing events make the surface report the move now, so line trimming
        // and the position pane react before the next step.
        surface.repaint();
        QApplication::processEvents();
    }

    static QStringList ActionTexts(const QList<QAction*>& actions)
    {
        QStringList texts;
        for (const QAction* a : actions)
            texts << (a->isSeparator() ? QString("-") : a->text());
        return texts;
    }

    QTemporaryDir dir_;
    std::unique_ptr<TOptionsManager> options_;
    ScriptedPrompts prompts_;
    QList<QByteArray> savedBack_;
    // The value the save-back callback returns; a test sets it to false to see a failed save.
    bool saveBackSucceeds_ = true;
};

}  // namespace

TEST_F(TextEditTest, ColouringFollowsTheNameAndColoursKeywords)
{
    struct Case {
        QString name;
        QByteArray text;
        QByteArray keyword;
        QString language;
    };
    const Case cases[] = {
        {"main.cpp", "int main() { return 0; }\n", "return", "C++"},
        {"unit.INC", "begin x := 1; end;\n", "begin", "Object Pascal"},
        {"Form1.dfm", "object Form1: TForm1\nend\n", "object", "Borland Forms"},
        {"site.css", "body { color: red; }\n", "color", "Cascading Style Sheet"},
        {"page.html", "<html><body>x</body></html>\n", "html", "HTML"},
        {"setup.ini", "[section]\nkey=value\n", "[section]", "INI File"},
        {"App.java", "public class App {}\n", "class", "Java"},
        {"app.js", "function f() { return 1; }\n", "function", "JavaScript"},
        {"run.vbs", "Dim x\nx = 1\n", "Dim", "MS VBScript"},
        {"tool.pl", "my $x = 1;\n", "my", "Perl"},
        {"index.php", "<?php echo $name; ?>\n", "echo", "PHP"},
        {"tool.py", "def f():\n    return 1\n", "def", "Python"},
        {"schema.sql", "select a from b;\n", "select", "SQL"},
        {"Module1.bas", "Dim x As Integer\n", "Integer", "Visual Basic"},
        {"doc.xml", "<?xml version=\"1.0\"?><a b=\"c\"/>\n", "a", "XML"},
    };
    for (const Case& c : cases) {
        auto editor = Open(c.name, c.text);
        EXPECT_EQ(editor->Language(), c.language) << c.name.toStdString();
        QsciScintilla& surface = editor->Surface();
        ASSERT_NE(surface.lexer(), nullptr) << c.name.toStdString();
        // The window is not shown, so styling is forced over the whole text before any style is
        // read.
        surface.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
        // For XML, the search for "a" starts at the tag "<a", so the position found is the tag
        // name.
        const long at = c.text.indexOf(c.keyword, c.keyword == "a" ? c.text.indexOf("<a") : 0);
        const long keywordStyle = surface.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(at));
        // The keyword has a style of its own with a colour other than the text's.
        EXPECT_NE(keywordStyle, 0) << c.name.toStdString();
        EXPECT_NE(surface.lexer()->color(static_cast<int>(keywordStyle)), surface.lexer()->color(0))
            << c.name.toStdString();
    }
    // README gets neither a language nor a lexer. "Program.cs" gets no language, because ".cs"
    // first occurs inside the stylesheet mask "*.css".
    auto plain = Open("README", "int main\n");
    EXPECT_EQ(plain->Language(), "");
    EXPECT_EQ(plain->Surface().lexer(), nullptr);
    auto cs = Open("Program.cs", "class A {}\n");
    EXPECT_EQ(cs->Language(), "");
}

TEST_F(TextEditTest, WindowFontGutterAndTitle)
{
    auto editor = Open("a.txt", "x\n");
    EXPECT_EQ(editor->windowTitle(), "Quiba Edit");
    QsciScintilla& surface = editor->Surface();
    EXPECT_EQ(surface.marginType(0), QsciScintilla::NumberMargin);
    EXPECT_GT(surface.marginWidth(0), 0);
    EXPECT_TRUE(QFontInfo(surface.font()).fixedPitch());
    EXPECT_EQ(surface.font().pointSize(), 10);
    EXPECT_TRUE(surface.autoIndent());
    EXPECT_FALSE(surface.indentationsUseTabs());
}

TEST_F(TextEditTest, UntouchedTextSavesBackTheSameBytes)
{
    // The cases cover LF and CR LF endings, trailing blanks, a BOM, Latin-1 bytes and a missing
    // final line break. An untouched document must go back exactly as read, with none of these
    // normalised.
    const QByteArray cases[] = {
        "unix\nlines  \n\ttabbed\n",
        "dos\r\nlines  \r\n",
        "\xEF\xBB\xBF" "bom caf\xC3\xA9\n",
        "latin caf\xE9\n",
        "no final line break   ",
    };
    for (const QByteArray& bytes : cases) {
        savedBack_.clear();
        auto editor = Open("a.txt", bytes);
        // Saving must call SaveBack exactly once and leave the window marked as saved back.
        ASSERT_TRUE(editor->SaveToArchive());
        ASSERT_EQ(savedBack_.size(), 1);
        EXPECT_EQ(savedBack_[0], bytes);
        EXPECT_TRUE(editor->SavedBack());
    }
    // The format pane shows the encoding and line ending detected on load.
    auto latin = Open("l.txt", "x\xE9\n");
    EXPECT_EQ(latin->FormatPane().text(), "Latin-1, LF");
    auto dos = Open("d.txt", "\xEF\xBB\xBFx\r\n");
    EXPECT_EQ(dos->FormatPane().text(), "UTF-8 with BOM, CR LF");
}

TEST_F(TextEditTest, EditedLinesLoseTrailingBlanksOthersKeepThem)
{
    auto editor = Open("a.txt", "keep  \nedit\nalso kept \t\n");
    editor->show();
    QsciScintilla& surface = editor->Surface();
    GoTo(surface, 1, 4);
    Type(surface, "ed   ");
    GoTo(surface, 2, 0);  // leaving the edited line trims it
    EXPECT_EQ(surface.text(1), "edited\n");
    // Typing "!  " after "keep  " gives "keep  !  ". Saving trims only the final two blanks, and
    // the ones before "!" stay.
    GoTo(surface, 0, 6);
    Type(surface, "!  ");
    // Still on the line: saving trims it too, and only the edited lines.
    ASSERT_TRUE(editor->SaveToArchive());
    EXPECT_EQ(savedBack_.last(), QByteArray("keep  !\nedited\nalso kept \t\n"));
    // A new line typed in a CR LF file ends with CR LF.
    auto dos = Open("d.txt", "a\r\nb\r\n");
    GoTo(dos->Surface(), 0, 1);
    // SCI_NEWLINE after "a" inserts the file's own CR LF, so the typed "c" is saved as its own CR
    // LF line between a and b.
    dos->Surface().SendScintilla(Sci::SCI_NEWLINE);
    Type(dos->Surface(), "c");
    ASSERT_TRUE(dos->SaveToArchive());
    EXPECT_EQ(savedBack_.last(), QByteArray("a\r\nc\r\nb\r\n"));
}

TEST_F(TextEditTest, SmartTabGoesToTheNextWordOfTheLineAbove)
{
    auto editor = Open("a.txt", "int    value;\n\n");
    QsciScintilla& surface = editor->Surface();
    GoTo(surface, 1, 0);
    surface.setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QApplication::sendEvent(&surface, &tab);
    Type(surface, "x");
    EXPECT_EQ(surface.text(1), "       x\n");
}

TEST_F(TextEditTest, CloseQuestionOnlyForUnsavedChanges)
{
    struct Case {
        const char* what;
        bool edit;
        bool saveFirst;
        bool editAfterSave;
        std::vector<int> answers;  // to "Save changes to ...?"
        bool saveSucceeds;
        bool asked;
        bool closed;
        int saves;
    };
    // Cancel and a failed save both keep the window open, while Yes saves once before closing.
    // After a successful save back, a further edit closes without a question.
    const Case cases[] = {
        {"untouched", false, false, false, {}, true, false, true, 0},
        {"edited, No", true, false, false, {mbNo}, true, true, true, 0},
        {"edited, Cancel", true, false, false, {mbCancel}, true, true, false, 0},
        {"edited, Yes", true, false, false, {mbYes}, true, true, true, 1},
        {"edited, Yes, save fails", true, false, false, {mbYes}, false, true, false, 1},
        {"saved back, edited again", true, true, true, {}, true, false, true, 1},
    };
    for (const Case& c : cases) {
        savedBack_.clear();
        prompts_.messages.clear();
        saveBackSucceeds_ = c.saveSucceeds;
        auto editor = Open("notes.txt", "text\n");
        editor->show();
        if (c.edit)
            Type(editor->Surface(), "more ");
        if (c.saveFirst) {
            ASSERT_TRUE(editor->SaveToArchive());
        }
        if (c.editAfterSave)
            Type(editor->Surface(), "again ");
        // Answers are replaced for each case, and messages were cleared above, so nothing from an
        // earlier case is counted; any question not queued fails the test.
        prompts_.messageAnswers.assign(c.answers.begin(), c.answers.end());
        editor->Actions.Close->trigger();
        EXPECT_EQ(editor->isVisible(), !c.closed) << c.what;
        ASSERT_EQ(prompts_.messages.size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) {
            EXPECT_EQ(prompts_.messages[0].caption, "Save Changes?");
            EXPECT_EQ(prompts_.messages[0].text, "Save changes to notes.txt?");
            EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Question);
            EXPECT_EQ(prompts_.messages[0].buttons, mbYes | mbNo | mbCancel);
        }
        EXPECT_EQ(savedBack_.size(), c.saves) << c.what;
        editor->hide();
    }
}

TEST_F(TextEditTest, BinaryEntryIsReadOnlyAndNeverSavedBack)
{
    // The explicit length of 10 keeps the bytes that follow the NULs, which would otherwise end
    // the literal.
    QByteArray bytes("MZ\0\0\x90\x01text", 10);
    auto editor = Open("tool.exe", bytes);
    EXPECT_TRUE(editor->Format().binary);
    EXPECT_TRUE(editor->Surface().isReadOnly());
    EXPECT_FALSE(editor->BinaryNotice().isHidden());
    EXPECT_TRUE(editor->BinaryNotice().text().contains("binary"));
    EXPECT_FALSE(editor->Actions.Save->isEnabled());
    // The surface holds all 10 bytes, NULs included.
    EXPECT_EQ(editor->Surface().length(), bytes.size());
    // Saving back is refused with a message box, which is answered OK.
    prompts_.messageAnswers = {mbOk};
    EXPECT_FALSE(editor->SaveToArchive());
    EXPECT_TRUE(savedBack_.isEmpty());
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text,
              "tool.exe is binary data: it cannot be saved back into the archive from the editor.");
    // Save As still writes the bytes as they were.
    const QString copy = dir_.filePath("copy.exe");
    prompts_.fileAnswers = {{true, copy}};
    editor->SaveAs();
    EXPECT_EQ(ReadFile(copy), bytes);
    auto text = Open("a.txt", "text");
    EXPECT_TRUE(text->BinaryNotice().isHidden());
}

TEST_F(TextEditTest, LargeEntryAsksBeforeLoading)
{
    const QString path = dir_.filePath("huge.log");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is one byte over kLargeEntryBytes.
        ASSERT_TRUE(file.resize(kLargeEntryBytes + 1));
    }
    TTextEdit editor(*options_, prompts_);
    editor.SetDisplayName("huge.log");
    // Answering No to the size question makes LoadFile return false and leaves the surface empty.
    prompts_.messageAnswers = {mbNo};
    EXPECT_FALSE(editor.LoadFile(path));
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Quiba Edit");
    EXPECT_TRUE(prompts_.messages[0].text.startsWith("huge.log is 50.0"));
    EXPECT_EQ(prompts_.messages[0].buttons, mbYes | mbNo);
    EXPECT_EQ(editor.Surface().length(), 0);

    // Exactly the limit loads without a question.
    const QString limit = dir_.filePath("limit.log");
    {
        QFile file(limit);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The lines are 64 bytes each, so kLargeEntryBytes / 64 of them reach the limit exactly,
        // which the static_assert guarantees has no remainder.
        const QByteArray line = QByteArray(63, 'a') + '\n';
        static_assert(kLargeEntryBytes % 64 == 0);
        for (qint64 i = 0; i < kLargeEntryBytes / 64; ++i)
            file.write(line);
        ASSERT_EQ(file.size(), kLargeEntryBytes);
    }
    EXPECT_TRUE(editor.LoadFile(limit));
    // The count is still one message, because a file at the limit raises no question.
    EXPECT_EQ(prompts_.messages.size(), 1u);
}

TEST_F(TextEditTest, TitleCaseOfTheSelection)
{
    auto editor = Open("a.txt", "say o'neil x-ray 2ND now\n");
    QsciScintilla& surface = editor->Surface();
    // The case actions are disabled while nothing is selected.
    EXPECT_FALSE(editor->Actions.TitleCase->isEnabled());
    surface.setSelection(0, 4, 0, 20);
    for (QAction* a : {editor->Actions.UpperCase, editor->Actions.LowerCase, editor->Actions.TitleCase})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // The converted text stays selected, so the upper-case conversion that follows works on the
    // same range.
    editor->Actions.TitleCase->trigger();
    EXPECT_EQ(surface.text(), "say O'Neil X-Ray 2nd now\n");
    EXPECT_EQ(surface.selectedText(), "O'Neil X-Ray 2nd");
    editor->Actions.UpperCase->trigger();
    EXPECT_EQ(surface.text(), "say O'NEIL X-RAY 2ND now\n");
    // One undo reverts the whole upper-case conversion.
    surface.undo();
    EXPECT_EQ(surface.text(), "say O'Neil X-Ray 2nd now\n");
    // "say" is lowered and then title-cased, giving "Say".
    surface.setSelection(0, 0, 0, 3);
    editor->Actions.LowerCase->trigger();
    surface.setSelection(0, 0, 0, 3);
    editor->Actions.TitleCase->trigger();
    EXPECT_EQ(surface.text(), "Say O'Neil X-Ray 2nd now\n");
}

TEST_F(TextEditTest, FindAndReplaceBoxes)
{
    auto editor = Open("a.txt", "Word word sword word\n");
    QsciScintilla& surface = editor->Surface();
    editor->Actions.Find->trigger();
    TFindBox& find = editor->FindBox();
    EXPECT_TRUE(find.isVisible());
    EXPECT_EQ(find.windowTitle(), "Find");
    find.FindText().setText("word");
    find.MatchCase().setChecked(true);
    find.WholeWord().setChecked(true);
    // In "Word word sword word", with case and whole word matched, the hits are at 5 and 16.
    // "Word" at 0 fails the case match, and the "word" at 11 inside "sword" fails the whole-word
    // test.
    find.FindNextButton().click();
    EXPECT_EQ(surface.SendScintilla(Sci::SCI_GETSELECTIONSTART), 5);
    find.FindNextButton().click();
    EXPECT_EQ(surface.SendScintilla(Sci::SCI_GETSELECTIONSTART), 16);
    find.FindNextButton().click();  // no more: nothing changes
    EXPECT_EQ(surface.SendScintilla(Sci::SCI_GETSELECTIONSTART), 16);
    // Searching up starts before the selection at 16 and finds 5.
    find.Up().setChecked(true);
    find.FindNextButton().click();
    EXPECT_EQ(surface.SendScintilla(Sci::SCI_GETSELECTIONSTART), 5);

    editor->Actions.Replace->trigger();
    TReplaceBox& replace = editor->ReplaceBox();
    EXPECT_EQ(replace.windowTitle(), "Replace");
    replace.FindText().setText("word");
    replace.ReplaceText().setText("text");
    replace.WholeWord().setChecked(true);
    GoTo(surface, 0, 0);
    replace.ReplaceButton().click();  // any case: "Word" is first
    EXPECT_EQ(surface.text(), "text word sword word\n");
    replace.MatchCase().setChecked(true);
    // With case matched, both remaining whole words "word" are replaced, and "sword" is skipped as
    // a whole-word miss.
    replace.ReplaceAllButton().click();
    EXPECT_EQ(surface.text(), "text text sword text\n");
    replace.FindText().setText("zzz");
    // A text found nowhere leaves the document unchanged.
    replace.ReplaceAllButton().click();
    EXPECT_EQ(surface.text(), "text text sword text\n");
}

TEST_F(TextEditTest, SearchTextsAreStoredAndComeBack)
{
    // Stored values fill the boxes when the window opens, and the edited texts are back in the
    // store by the time the window is destroyed.
    options_->SetOption(optFindText, "alpha");
    options_->SetOption(optReplaceFind, "beta");
    options_->SetOption(optReplaceReplace, "gamma");
    {
        auto editor = Open("a.txt", "x");
        EXPECT_EQ(editor->FindBox().FindText().text(), "alpha");
        EXPECT_EQ(editor->ReplaceBox().FindText().text(), "beta");
        EXPECT_EQ(editor->ReplaceBox().ReplaceText().text(), "gamma");
        editor->FindBox().FindText().setText("one");
        editor->ReplaceBox().FindText().setText("two");
        editor->ReplaceBox().ReplaceText().setText("three");
    }
    EXPECT_EQ(options_->GetOption(optFindText).toString(), "one");
    EXPECT_EQ(options_->GetOption(optReplaceFind).toString(), "two");
    EXPECT_EQ(options_->GetOption(optReplaceReplace).toString(), "three");
}

TEST_F(TextEditTest, SaveAsPrefixesTheFilterAtEveryUse)
{
    options_->SetOption(optEditorSaveDir, dir_.path());
    auto editor = Open("Notes.Txt", "hello\n");
    const QString target = dir_.filePath("out/saved");
    QDir().mkpath(dir_.filePath("out"));
    // The first Save As is accepted and the second cancelled, so two requests are logged but only
    // one file is written.
    prompts_.fileAnswers = {{true, target}, {false, ""}};
    editor->SaveAs();
    editor->SaveAs();
    ASSERT_EQ(prompts_.fileRequests.size(), 2u);
    // Each use puts "*.Txt|*.Txt|" in front of the filter as it stood, so the second request
    // carries the prefix twice.
    EXPECT_EQ(prompts_.fileRequests[0].filter, "*.Txt|*.Txt|All Files (*.*)|*.*");
    EXPECT_EQ(prompts_.fileRequests[1].filter, "*.Txt|*.Txt|*.Txt|*.Txt|All Files (*.*)|*.*");
    EXPECT_EQ(prompts_.fileRequests[0].startFolder, dir_.path());
    EXPECT_TRUE(prompts_.fileRequests[0].confirmOverwrite);
    // The default extension is added; the folder becomes the next start folder.
    EXPECT_EQ(ReadFile(target + ".Txt"), "hello\n");
    EXPECT_EQ(options_->GetOption(optEditorSaveDir).toString(), dir_.filePath("out"));
    EXPECT_EQ(prompts_.fileRequests[1].startFolder, dir_.filePath("out"));
    EXPECT_TRUE(savedBack_.isEmpty());

    // A place that cannot be written: the error, and the window stays.
    prompts_.fileAnswers = {{true, dir_.filePath("missing/folder/x.txt")}};
    prompts_.messageAnswers = {mbOk};
    editor->SaveAs();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(prompts_.messages[0].text.startsWith("Could not write " + dir_.filePath("missing/folder/x.txt")));
}

TEST_F(TextEditTest, MenusToolbarAndStatusBar)
{
    auto editor = Open("a.txt", "one\ntwo\tx\n");
    editor->show();
    QMenuBar* bar = editor->Frame().menuBar();
    QStringList titles;
    for (QAction* a : bar->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Find", "&View"}));
    const QList<QAction*> menus = bar->actions();
    EXPECT_EQ(ActionTexts(menus[0]->menu()->actions()),
              QStringList({"&Save", "Save As..", "&Print", "Send...", "-", "&Close"}));
    EXPECT_EQ(ActionTexts(menus[1]->menu()->actions()),
              QStringList({"&Undo", "Redo", "-", "C&ut", "&Copy", "&Paste", "-", "&Select All", "Change Text Case"}));
    // The case submenu hangs from the last entry of the Edit menu.
    QMenu* textCase = menus[1]->menu()->actions().last()->menu();
    ASSERT_NE(textCase, nullptr);
    EXPECT_EQ(ActionTexts(textCase->actions()), QStringList({"Upper Case", "Lower Case", "Title Case"}));
    EXPECT_EQ(ActionTexts(menus[2]->menu()->actions()), QStringList({"&Find...", "&Replace..."}));
    EXPECT_EQ(ActionTexts(menus[3]->menu()->actions()), QStringList({"Toolbar"}));

    struct Shortcut {
        QAction* action;
        const char* keys;
    };
    const TTextEditActions& a = editor->Actions;
    const Shortcut shortcuts[] = {{a.Save, "Ctrl+S"}, {a.Undo, "Ctrl+Z"}, {a.Cut, "Ctrl+X"}, {a.Copy, "Ctrl+C"},
                                  {a.Paste, "Ctrl+V"}, {a.Find, "Ctrl+F"}, {a.Replace, "Ctrl+R"}};
    for (const Shortcut& s : shortcuts)
        EXPECT_EQ(s.action->shortcut(), QKeySequence(s.keys)) << s.keys;
    EXPECT_EQ(ActionTexts(editor->Toolbar().actions()),
              QStringList({"&Save", "-", "&Undo", "Redo", "-", "C&ut", "&Copy", "&Paste", "-", "&Find...",
                           "&Replace..."}));
    EXPECT_EQ(a.Save->statusTip(), "Saves the current file to the Zip");

    // The hint of the command under the mouse goes to the hint pane.
    QStatusTipEvent tip(a.Save->statusTip());
    QApplication::sendEvent(&editor->Frame(), &tip);
    EXPECT_EQ(editor->HintPane().text(), "Saves the current file to the Zip");

    // Caret position, both counted from 1; a tab counts to its stop.
    EXPECT_EQ(editor->PositionPane().text(), "Line: 1, Col: 1");
    GoTo(editor->Surface(), 1, 4);
    EXPECT_EQ(editor->PositionPane().text(), "Line: 2, Col: 9");
    EXPECT_EQ(editor->LockPane(0).text(), "CAPS");
    EXPECT_EQ(editor->LockPane(1).text(), "NUM");
    EXPECT_EQ(editor->LockPane(2).text(), "SCRL");

    // Ctrl+S on the surface saves back.
    editor->show();
    editor->activateWindow();
    editor->Surface().setFocus();
    a.Save->trigger();
    EXPECT_EQ(savedBack_.size(), 1);
}

TEST_F(TextEditTest, ToolbarVisibilityIsCheckedAndRemembered)
{
    {
        auto editor = Open("a.txt", "x");
        editor->show();
        EXPECT_TRUE(editor->Actions.ViewToolbar->isChecked());
        EXPECT_TRUE(editor->Toolbar().isVisible()) << editor->isVisible() << editor->Frame().isVisible();
        // Triggering the view action hides the toolbar and unchecks the action.
        editor->Actions.ViewToolbar->trigger();
        EXPECT_FALSE(editor->Toolbar().isVisible());
        EXPECT_FALSE(editor->Actions.ViewToolbar->isChecked());
        editor->Toolbar().show();  // shown another way: the check follows
        EXPECT_TRUE(editor->Actions.ViewToolbar->isChecked());
        editor->Toolbar().hide();
    }
    // The toolbar state is stored under Toolbars/Editor by the time the window is destroyed, and a
    // new window opens with the toolbar hidden as it was left.
    EXPECT_TRUE(options_->Settings().contains("Toolbars/Editor"));
    auto again = Open("a.txt", "x");
    again->show();
    EXPECT_FALSE(again->Toolbar().isVisible());
    EXPECT_FALSE(again->Actions.ViewToolbar->isChecked());
}

TEST_F(TextEditTest, SendGoesToTheMailCommand)
{
    auto editor = Open("a.txt", "x");
    int mailed = 0;
    // Send only calls the SendMail callback, once per trigger.
    editor->SendMail = [&mailed] { ++mailed; };
    editor->Actions.Send->trigger();
    EXPECT_EQ(mailed, 1);
}

TEST_F(TextEditTest, PrintsToPdfWithHeaderAndFooter)
{
    if (!quiba::test::HasTool("pdftotext") || !quiba::test::HasTool("pdfinfo"))
        GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) read the printed file";
    QByteArray text;
    // 150 lines do not fit on one page, so several pages are printed and the header and footer on
    // each can be counted.
    for (int i = 1; i <= 150; ++i)
        text += "int line" + QByteArray::number(i) + " = " + QByteArray::number(i) + ";\n";
    auto editor = Open("main.cpp", text);
    const QString pdf = dir_.filePath("printed.pdf");
    // The script points the print dialog's printer at a PDF file instead of a device and accepts.
    prompts_.dialogScripts.push_back([&](QDialog& dialog) {
        auto* box = qobject_cast<QPrintDialog*>(&dialog);
        EXPECT_NE(box, nullptr);
        if (!box)
            return int(QDialog::Rejected);
        box->printer()->setOutputFormat(QPrinter::PdfFormat);
        box->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    editor->Print();
    EXPECT_EQ(prompts_.dialogsRun.size(), 1u);
    EXPECT_EQ(editor->PositionPane().text(), "Printing Completed");
    const auto info = quiba::test::RunCommand("pdfinfo " + quiba::test::Quote(pdf.toStdString()));
    ASSERT_EQ(info.exitCode, 0) << info.output;
    const auto pagesAt = info.output.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos);
    // Reads the page count after "Pages:" in pdfinfo's output; stoi skips the blanks before the
    // number.
    const int pages = std::stoi(info.output.substr(pagesAt + 6));
    EXPECT_GT(pages, 1);
    EXPECT_NE(info.output.find("main.cpp"), std::string::npos) << "document title";
    const auto out = quiba::test::RunCommand("pdftotext -layout " + quiba::test::Quote(pdf.toStdString()) + " -");
    ASSERT_EQ(out.exitCode, 0);
    const QString printed = QString::fromStdString(out.output);
    // The header with archive and entry name and the footer text appear once per page, and each
    // page carries its own "Page: n of total".
    EXPECT_EQ(printed.count("/archives/work.zip: main.cpp"), pages);
    EXPECT_EQ(printed.count("Printed By Quiba 5.0."), pages);
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(printed.contains(QString("Page: %1 of %2").arg(page).arg(pages))) << page;
    EXPECT_TRUE(printed.contains("int line1 = 1;"));
    EXPECT_TRUE(printed.contains("int line150 = 150;"));
    // The date is printed in the current locale's short format.
    EXPECT_TRUE(printed.contains(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
    // No page placeholder may be left unreplaced in the printed text.
    EXPECT_FALSE(printed.contains("$PAGE"));
    // The screen font is back after printing.
    EXPECT_EQ(editor->Surface().lexer()->font(0).family(), QFont(editor->Surface().font()).family());

    // A cancelled print box prints nothing.
    prompts_.dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    // The file is removed first, so its absence afterwards shows the cancelled print wrote
    // nothing.
    QFile::remove(pdf);
    editor->Print();
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

// View/Edit of a text entry: the editor opens on the extracted copy, saving puts the
// text back into the archive under the entry's stored path, and the archive is checked
// with unzip and Python's zipfile.

#include <Qsci/qsciscintilla.h>

#include "app/commands/EntryCommands.h"
#include "dialogs/editor/TextEdit.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

// Adds helpers that drive View/Edit through the scripted prompts and read the saved archive back.
class EditEntryTest : public ArchiveCommandTest {
protected:
    // Runs View/Edit on the entry with the given full name; edit acts in the open editor.
    void EditEntry(const QString& fullName, const std::function<void(TTextEdit&)>& edit)
    {
        Select({fullName});
        bool shown = false;
        // The script captures shown and edit by reference, so the prompt seam has to run it during
        // trigger(); the check after trigger confirms that it did.
        prompts_.dialogScripts.push_back([&](QDialog& dialog) {
            auto* editor = qobject_cast<TTextEdit*>(&dialog);
            EXPECT_NE(editor, nullptr) << dialog.windowTitle().toStdString();
            if (!editor)
                return int(QDialog::Rejected);
            shown = true;
            edit(*editor);
            // Rejected is returned either way, because saving happens through the editor's own
            // actions inside edit and not through the dialog result.
            return int(QDialog::Rejected);
        });
        window_->Actions.ViewEdit->trigger();
        EXPECT_TRUE(shown);
    }

    std::string Unzipped(const QString& archive, const std::string& name)
    {
        // unzip -p writes the entry's bytes to stdout, so the output is the stored content; the
        // name uses the archive's forward slashes.
        const CommandResult result = RunCommand("unzip -p " + Quote(archive.toStdString()) + " " + Quote(name));
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }

    static QByteArray ArchiveBytes(const QString& path)
    {
        QFile file(path);
        // An unreadable file gives an empty array, so a before/after comparison still has a value
        // to compare.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

}  // namespace

TEST_F(EditEntryTest, SavedTextGoesBackUnderItsStoredPathWithItsLineEndings)
{
    if (!HasTool("unzip"))
        GTEST_SKIP() << "unzip reads the saved archive";
    const QString archive = root_ + "/docs.zip";
    ASSERT_TRUE(MakeZip(archive, {{"docs/a.txt", "line one\nline two\n"},
                                  {"a.txt", "the other a.txt\n"},
                                  {"dos.txt", "first\r\nsecond\r\n"}}));
    Open(archive);
    // The list shows full names with backslashes, while the entry is stored as docs/a.txt; the
    // second a.txt checks that the right one of the two is replaced.
    EditEntry("docs\\a.txt", [&](TTextEdit& editor) {
        EXPECT_EQ(editor.DisplayName(), "a.txt");
        EXPECT_EQ(editor.Surface().text(), "line one\nline two\n");
        editor.Surface().setCursorPosition(2, 0);
        editor.Surface().insert("three\n");
        editor.Surface().SendScintilla(QsciScintilla::SCI_GOTOPOS, editor.Surface().length());
        editor.Actions.Save->trigger();
        EXPECT_TRUE(editor.SavedBack());
        // Edited again after saving back: closing asks nothing.
        editor.Surface().insert("unsaved");
        editor.show();
        editor.Actions.Close->trigger();
    });
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_EQ(Unzipped(archive, "docs/a.txt"), "line one\nline two\nthree\n");
    EXPECT_EQ(Unzipped(archive, "a.txt"), "the other a.txt\n");
    const std::string names = PythonZipCheck(archive);
    // rfind at position 0 is a starts-with test on the script's output.
    EXPECT_TRUE(names.rfind("names:", 0) == 0) << names;
    for (const char* name : {"docs/a.txt", "a.txt", "dos.txt"})
        EXPECT_NE(names.find(name), std::string::npos) << names;
    // Exactly two commas, as expected for three names: saving replaced docs/a.txt instead of
    // adding another entry.
    EXPECT_EQ(std::count(names.begin(), names.end(), ','), 2) << names;
    // The extracted working copy is gone once the editor has saved and closed.
    EXPECT_FALSE(QFileInfo::exists(window_->EntryCopyFolder() + "docs/a.txt"));
    // unzip -tq tests every entry, so exit code 0 means the rewritten archive is consistent.
    EXPECT_EQ(RunCommand("unzip -tq " + Quote(archive.toStdString())).exitCode, 0);

    // A CR LF file keeps CR LF, also on a line the user adds.
    EditEntry("dos.txt", [](TTextEdit& editor) {
        editor.Surface().SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        editor.Surface().SendScintilla(QsciScintilla::SCI_REPLACESEL, "third");
        // SCI_NEWLINE inserts the document's own line ending, so the added line gets CR LF as
        // well.
        editor.Surface().SendScintilla(QsciScintilla::SCI_NEWLINE);
        editor.Actions.Save->trigger();
    });
    EXPECT_EQ(Unzipped(archive, "dos.txt"), "first\r\nsecond\r\nthird\r\n");
}

TEST_F(EditEntryTest, UntouchedEntriesSaveBackByteIdentical)
{
    if (!HasTool("unzip"))
        GTEST_SKIP() << "unzip reads the saved archive";
    // The entries carry trailing spaces, CR LF, a UTF-8 byte order mark and bytes that are not
    // valid UTF-8; each must survive a save without edits.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"unix.txt", "tabs\tand trailing spaces   \nend\n"},
        {"dos.ini", "[a]\r\nkey = value  \r\n"},
        {"bom.xml", "\xEF\xBB\xBF<a>caf\xC3\xA9</a>"},
        {"latin.pas", "caf\xE9 cr\xE8me\n"},
    };
    const QString archive = root_ + "/kept.zip";
    ASSERT_TRUE(MakeZip(archive, entries));
    Open(archive);
    for (const auto& [name, bytes] : entries) {
        EditEntry(QString::fromStdString(name), [](TTextEdit& editor) { editor.Actions.Save->trigger(); });
        EXPECT_EQ(Unzipped(archive, name), bytes) << name;
    }
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(EditEntryTest, BinaryEntryIsNotSavedBack)
{
    const QString archive = root_ + "/bin.zip";
    // The literal is split so that \x7f does not absorb the hex digit E, and the length 10 keeps
    // the embedded NUL bytes.
    ASSERT_TRUE(MakeZip(archive, {{"tool.bin", std::string("\x7f" "ELF\0\0\1text", 10)}}));
    Open(archive);
    const QByteArray before = ArchiveBytes(archive);
    // One Ok answers the error box shown when saving back is refused.
    prompts_.messageAnswers = {mbOk};
    EditEntry("tool.bin", [](TTextEdit& editor) {
        EXPECT_TRUE(editor.Surface().isReadOnly());
        EXPECT_FALSE(editor.SaveToArchive());
    });
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Error);
    // Refusing leaves the archive file byte for byte as it was.
    EXPECT_EQ(ArchiveBytes(archive), before);
}

TEST_F(EditEntryTest, CloseQuestionYesSavesBack)
{
    if (!HasTool("unzip"))
        GTEST_SKIP() << "unzip reads the saved archive";
    const QString archive = root_ + "/ask.zip";
    ASSERT_TRUE(MakeZip(archive, {{"sub/notes.txt", "old\n"}}));
    Open(archive);
    // Yes answers the "Save changes" question asked on Close.
    prompts_.messageAnswers = {mbYes};
    EditEntry("sub\\notes.txt", [](TTextEdit& editor) {
        editor.Surface().selectAll();
        editor.Surface().replaceSelectedText("new\n");
        editor.show();
        editor.Actions.Close->trigger();
        EXPECT_FALSE(editor.isVisible());
    });
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, "Save changes to notes.txt?");
    EXPECT_EQ(Unzipped(archive, "sub/notes.txt"), "new\n");
}

TEST_F(EditEntryTest, NamesOutsideTheImageListOpenTheEditor)
{
    const QString archive = root_ + "/names.zip";
    ASSERT_TRUE(MakeZip(archive, {{"source.c", "int x;\n"}, {"photo.jp", "jp\n"}, {"drawing.tiff", "tiff\n"}}));
    Open(archive);
    const struct {
        const char* name;
        const char* language;
    } cases[] = {{"source.c", "C++"}, {"photo.jp", ""}, {"drawing.tiff", ""}};
    for (const auto& c : cases) {
        EXPECT_FALSE(OpensInImageViewer(c.name)) << c.name;
        EditEntry(c.name, [&](TTextEdit& editor) {
            EXPECT_EQ(editor.DisplayName(), c.name);
            EXPECT_EQ(editor.Language(), c.language) << c.name;
        });
    }
    // The uppercase extension still opens the image viewer, so the image-list match ignores case,
    // while photo.jp and drawing.tiff fall outside it.
    EXPECT_TRUE(OpensInImageViewer("photo.JPG"));
}

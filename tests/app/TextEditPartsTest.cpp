// The text editor's parts on their own: the choice of colouring by file name, the form
// file lexer, the file formats the editor reads and writes, case conversion, and
// searching and replacing in the editing surface.

#include <gtest/gtest.h>

#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>

#include <QLocale>

#include "dialogs/editor/EditorScheme.h"
#include "dialogs/editor/FormFileLexer.h"
#include "dialogs/editor/HighlighterTable.h"
#include "dialogs/editor/TextCase.h"
#include "dialogs/editor/TextFileFormat.h"
#include "dialogs/editor/TextSearch.h"
#include "QtPrinters.h"

using namespace quiba::app;

namespace {

// Maps a file name to the language of the table entry that ChooseHighlighter picks, or to an empty
// string when it returns a negative index for no match.
QString LanguageFor(const QString& name)
{
    const int chosen = ChooseHighlighter(name);
    return chosen < 0 ? QString() : Highlighters()[static_cast<size_t>(chosen)].language;
}

}  // namespace

TEST(Highlighters, SearchedInNameOrder)
{
    // The table order is the search order, so this list also fixes which mask wins when two
    // entries share an extension.
    QStringList names;
    for (const THighlighter& h : Highlighters())
        names << h.language;
    EXPECT_EQ(names, QStringList({"Borland Forms", "C++", "Cascading Style Sheet", "HTML", "INI File", "Java",
                                  "JavaScript", "MS VBScript", "Object Pascal", "Perl", "PHP", "Python", "SQL",
                                  "Visual Basic", "XML"}));
}

TEST(Highlighters, FirstMatchingMaskChoosesTheLanguage)
{
    struct Case {
        QString name;
        QString language;
    };
    // Matching ignores case ("a.H", "index.HTML") and needs the whole extension, so "page.ht"
    // matches nothing. Only the last extension counts ("backup.tar.py"), and a name with no
    // extension or only a leading dot gets no language.
    const Case cases[] = {
        {"unit.INC", "Object Pascal"},  // also a PHP mask: the first in order wins
        {"readme", ""},
        {"notes.cs", ""},  // ".cs" first occurs inside "*.css"
        {"main.cpp", "C++"},
        {"a.H", "C++"},
        {"list.hpp", "C++"},
        {"site.css", "Cascading Style Sheet"},
        {"index.htm", "HTML"},
        {"index.HTML", "HTML"},
        {"page.ht", ""},
        {"setup.ini", "INI File"},
        {"App.java", "Java"},
        {"app.js", "JavaScript"},
        {"run.vbs", "MS VBScript"},
        {"Project1.dpr", "Object Pascal"},
        {"lib.pm", "Perl"},
        {"form.cgi", "Perl"},
        {"index.php3", "PHP"},
        {"view.phtml", "PHP"},
        {"tool.py", "Python"},
        {"backup.tar.py", "Python"},
        {"schema.sql", "SQL"},
        {"Module1.bas", "Visual Basic"},
        {"style.xslt", "XML"},
        {"doc.dtd", "XML"},
        {"Form1.dfm", "Borland Forms"},
        {"Form1.xfm", "Borland Forms"},
        {"trailing.", ""},
        {".profile", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageFor(c.name), c.language) << c.name.toStdString();
}

TEST(Highlighters, OnlyTheFirstOccurrenceOfTheExtensionCounts)
{
    // ".a" first occurs in the mask list inside "*.ab", and only that first occurrence is tested,
    // so the exact "*.a" after it does not count; with the order swapped, it matches.
    EXPECT_TRUE(FilterHasExtension("X (*.a)|*.ab;*.a", ".a") == false);
    EXPECT_TRUE(FilterHasExtension("X (*.a)|*.a;*.ab", ".a"));
    // Here ".ab" is found first as the whole mask "*.ab", so it matches.
    EXPECT_TRUE(FilterHasExtension("X|*.ab;*.A", ".ab"));
    // The description before "|" is not searched.
    EXPECT_FALSE(FilterHasExtension("Files (*.zz)|*.c", ".zz"));
    // An empty extension never matches.
    EXPECT_FALSE(FilterHasExtension("X|*.c", ""));
}

TEST(FormFileLexer, StylesEachKindOfToken)
{
    const QByteArray text = "object Form1: TForm1\n"
                            "  Caption = 'It''s'#13'ok'\n"
                            "  Left = -8\n"
                            "  Glyph.Data = {\n"
                            "    0A0B}\n"
                            "  Font.Name = x\n"
                            "end\n";
    bool braces = false;
    // braces carries state between calls: true means a binary block opened with "{" is still
    // unclosed at the end of the stretch.
    const std::vector<int> styles = FormFileStyles(text, braces);
    // The lexer returns one style for each byte of input.
    ASSERT_EQ(styles.size(), static_cast<size_t>(text.size()));
    EXPECT_FALSE(braces);
    struct Case {
        QByteArray token;
        int style;
    };
    const Case cases[] = {
        {"object", TFormFileLexer::Keyword},       {"Form1", TFormFileLexer::Identifier},
        {"TForm1", TFormFileLexer::Identifier},    {"Caption", TFormFileLexer::Property},
        {"'It''s'#13'ok'", TFormFileLexer::String}, {"-8", TFormFileLexer::Number},
        {"Glyph.Data", TFormFileLexer::Property},  {"{\n    0A0B}", TFormFileLexer::BinaryData},
        {"Font.Name", TFormFileLexer::Property},   {"end", TFormFileLexer::Keyword},
        {"=", TFormFileLexer::Symbol},
    };
    // Each token is located at its first occurrence in the text, and every byte of it must carry
    // the expected style, except blanks and line breaks, which are not checked.
    for (const Case& c : cases) {
        const qsizetype at = text.indexOf(c.token);
        ASSERT_GE(at, 0) << c.token.toStdString();
        for (qsizetype i = at; i < at + c.token.size(); ++i) {
            if (c.token[i - at] == ' ' || c.token[i - at] == '\n')
                continue;
            EXPECT_EQ(styles[static_cast<size_t>(i)], c.style) << c.token.toStdString() << " at " << i;
        }
    }
}

TEST(FormFileLexer, BinaryDataGoesOnIntoTheNextStretch)
{
    bool braces = false;
    // This stretch opens a brace and ends before the closing one, so braces is left true for the
    // next call.
    FormFileStyles("  Data = {\n  0A0B\n", braces);
    EXPECT_TRUE(braces);
    const std::vector<int> styles = FormFileStyles("  0C0D}\n  Tag = 1\n", braces);
    EXPECT_FALSE(braces);
    // Offsets in "  0C0D}\n  Tag = 1\n": 2 is the first hex digit, 6 the brace, 10 the T of Tag
    // and 16 the digit 1.
    EXPECT_EQ(styles[2], TFormFileLexer::BinaryData);
    EXPECT_EQ(styles[6], TFormFileLexer::BinaryData);  // the closing brace
    EXPECT_EQ(styles[10], TFormFileLexer::Property);   // "Tag"
    EXPECT_EQ(styles[16], TFormFileLexer::Number);
}

TEST(TextFileFormat, EveryFileComesBackByteForByte)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        TTextEncoding encoding;
        TLineEnding ending;
        bool binary;
    };
    // The two NUL placements straddle the probe. A NUL at index kBinaryProbeSize - 1, the last
    // byte probed, marks the file binary. A NUL at index kBinaryProbeSize is not seen, so that
    // file stays UTF-8.
    QByteArray lateNul(kBinaryProbeSize, 'a');
    lateNul += '\0';
    QByteArray earlyNul(kBinaryProbeSize - 1, 'a');
    earlyNul += '\0';
    // "mostly LF" has two LF and one CR LF, so the more frequent ending wins. Bytes that are not
    // valid UTF-8 (cut short, overlong, surrogate, or after a BOM) decode as Latin-1.
    const Case cases[] = {
        {"LF", "one\ntwo\n", TTextEncoding::Utf8, TLineEnding::Lf, false},
        {"CR LF", "one\r\ntwo\r\n", TTextEncoding::Utf8, TLineEnding::CrLf, false},
        {"CR", "one\rtwo\r", TTextEncoding::Utf8, TLineEnding::Cr, false},
        {"mostly LF", "a\nb\nc\r\n", TTextEncoding::Utf8, TLineEnding::Lf, false},
        {"no line break", "just text", TTextEncoding::Utf8, TLineEnding::Lf, false},
        {"empty", "", TTextEncoding::Utf8, TLineEnding::Lf, false},
        {"UTF-8", "caf\xC3\xA9\n", TTextEncoding::Utf8, TLineEnding::Lf, false},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n", TTextEncoding::Utf8WithBom, TLineEnding::CrLf, false},
        {"Latin-1", "caf\xE9 \xE0 la cr\xE8me\n", TTextEncoding::Latin1, TLineEnding::Lf, false},
        {"cut-short UTF-8", "caf\xC3", TTextEncoding::Latin1, TLineEnding::Lf, false},
        {"overlong UTF-8", "\xC0\xAF", TTextEncoding::Latin1, TLineEnding::Lf, false},
        {"UTF-8 surrogate", "\xED\xA0\x80", TTextEncoding::Latin1, TLineEnding::Lf, false},
        {"four-byte UTF-8", "\xF0\x9F\x98\x80\n", TTextEncoding::Utf8, TLineEnding::Lf, false},
        {"BOM before Latin-1", "\xEF\xBB\xBF" "caf\xE9", TTextEncoding::Latin1, TLineEnding::Lf, false},
        {"NUL in the first 8 KB", earlyNul, TTextEncoding::Latin1, TLineEnding::Lf, true},
        {"NUL after the first 8 KB", lateNul, TTextEncoding::Utf8, TLineEnding::Lf, false},
    };
    for (const Case& c : cases) {
        const TDecodedTextFile decoded = DecodeTextFile(c.bytes);
        EXPECT_EQ(decoded.format.encoding, c.encoding) << c.what;
        EXPECT_EQ(decoded.format.lineEnding, c.ending) << c.what;
        EXPECT_EQ(decoded.format.binary, c.binary) << c.what;
        // Only the encoding is passed back in, so line endings, and a BOM read as Latin-1, must
        // survive inside the decoded document for the bytes to match.
        EXPECT_EQ(EncodeTextFile(decoded.document, decoded.format.encoding), c.bytes) << c.what;
    }
    // A UTF-8 BOM is removed from the document and recorded in the format instead.
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBFx").document, QByteArray("x"));
    EXPECT_EQ(EncodingName(TTextEncoding::Utf8WithBom), "UTF-8 with BOM");
    EXPECT_EQ(EncodingName(TTextEncoding::Latin1), "Latin-1");
    EXPECT_EQ(LineEndingName(TLineEnding::CrLf), "CR LF");
}

TEST(TextCase, TitleCaseRule)
{
    struct Case {
        QString text;
        QString title;
    };
    // In "o'neil x-ray 2ND", the apostrophe (39) and hyphen (45) are at or below 47 and so start
    // words. In "2ND", the digit opens the word, so N and D are lowered.
    const Case cases[] = {
        {"hello WORLD", "Hello World"},
        {"o'neil x-ray 2ND", "O'Neil X-Ray 2nd"},
        {"a/b.c,d", "A/B.C,D"},             // "/" (47), "." and "," start words
        {"x_y:z[w", "X_y:z[w"},             // "_", ":" and "[" are above 47
        {"tab\tnew\nline", "Tab\tNew\nLine"},
        {QString::fromUtf8("\xC3\xA9mile zOLA"), QString::fromUtf8("\xC3\xA9mile Zola")},  // é stays, m follows it
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertCase(c.text, TTextCase::Title), c.title) << c.text.toStdString();
}

TEST(TextCase, UpperAndLowerCaseChangeAccentedLettersToo)
{
    // The C locale is passed explicitly so the result does not depend on the machine's locale;
    // accented letters still change case.
    const QLocale c = QLocale::c();
    EXPECT_EQ(ConvertCase(QString::fromUtf8("caf\xC3\xA9 x-1"), TTextCase::Upper, c), QString::fromUtf8("CAF\xC3\x89 X-1"));
    EXPECT_EQ(ConvertCase(QString::fromUtf8("\xC3\x89T\xC3\x89"), TTextCase::Lower, c), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
}

class TextSearchTest : public ::testing::Test {
protected:
    // Puts the caret at the given position with no selection, which is where FindNext, ReplaceNext
    // and ReplaceAll start from.
    void SetText(const QString& text, int caret = 0)
    {
        surface_.setText(text);
        surface_.SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(caret));
    }

    QString Selected() { return surface_.selectedText(); }
    long SelectionStart() { return surface_.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART); }
    long Caret() { return surface_.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS); }

    QsciScintilla surface_;
};

TEST_F(TextSearchTest, FindHonoursCaseWordAndDirection)
{
    const QString text = "Cat cat catalog CAT cat";
    struct Case {
        int caret;
        TSearchOptions options;
        long foundAt;  // -1: not found
    };
    // Options are {match case, whole word, backwards}. "cat" candidates sit at 0 ("Cat"), 4, 8
    // (inside "catalog"), 16 ("CAT") and 20. Going forwards, a match starts at or after the caret,
    // so caret 1 skips 0. Going backwards from 3, only "Cat" lies before the caret, and it fails
    // the case match.
    const Case cases[] = {
        {0, {false, false, false}, 0},    // any case, from the start
        {1, {false, false, false}, 4},
        {1, {true, false, false}, 4},
        {5, {true, false, false}, 8},     // "cat" inside "catalog"
        {5, {true, true, false}, 20},     // whole word and case: past "catalog" and "CAT"
        {21, {true, true, false}, -1},
        {23, {true, true, true}, 20},     // backwards from the end
        {20, {true, true, true}, 4},
        {20, {false, true, true}, 16},
        {3, {true, true, true}, -1},
    };
    for (const Case& c : cases) {
        SetText(text, c.caret);
        const bool found = FindNext(surface_, "cat", c.options);
        // A failed search must leave the caret where it was with no selection, and no search may
        // change the text.
        EXPECT_EQ(found, c.foundAt >= 0) << "caret " << c.caret;
        if (c.foundAt >= 0) {
            EXPECT_EQ(SelectionStart(), c.foundAt) << "caret " << c.caret;
            EXPECT_EQ(Selected().toLower(), "cat");
        } else {
            EXPECT_EQ(Caret(), c.caret);
            EXPECT_FALSE(surface_.hasSelectedText());
        }
        EXPECT_EQ(surface_.text(), text);
    }
}

TEST_F(TextSearchTest, FindNextMovesOnFromTheSelection)
{
    // With a selection, a forward search starts after it and a backward one ends before it, giving
    // 0, then 3, then 0 again.
    SetText("ab ab ab");
    ASSERT_TRUE(FindNext(surface_, "ab", {}));
    EXPECT_EQ(SelectionStart(), 0);
    ASSERT_TRUE(FindNext(surface_, "ab", {}));
    EXPECT_EQ(SelectionStart(), 3);
    ASSERT_TRUE(FindNext(surface_, "ab", {false, false, true}));
    EXPECT_EQ(SelectionStart(), 0);
}

TEST_F(TextSearchTest, ReplaceTakesTheNextOccurrenceFromTheCaret)
{
    // From caret 1, the "one" at 0 lies behind the caret and "One" at 4 fails the case match, so
    // the one at 8 is replaced. The caret ends at 11, after "two", with nothing left to replace.
    SetText("one One one", 1);
    ASSERT_TRUE(ReplaceNext(surface_, "one", "two", {true, false, false}));
    EXPECT_EQ(surface_.text(), "one One two");
    EXPECT_EQ(Caret(), 11);
    EXPECT_FALSE(ReplaceNext(surface_, "one", "two", {true, false, false}));
    EXPECT_EQ(surface_.text(), "one One two");

    // A selected occurrence (as Find Next leaves it) is the one replaced.
    SetText("ab ab");
    ASSERT_TRUE(FindNext(surface_, "ab", {}));
    ASSERT_TRUE(ReplaceNext(surface_, "ab", "X", {}));
    EXPECT_EQ(surface_.text(), "X ab");
}

TEST_F(TextSearchTest, ReplaceAllFromTheCaretOnwardsInOneUndoStep)
{
    struct Case {
        QString text;
        int caret;
        QString find, with;
        TSearchOptions options;
        QString result;
        int count;
    };
    // Caret 2 skips the first "a", giving 3 replacements. Replacing "a" with "aa" gives 4 and
    // ends, so the search goes on after each inserted text. Without whole-word matching, the "tea"
    // in "team" is replaced too.
    const Case cases[] = {
        {"a a a a", 2, "a", "b", {}, "a b b b", 3},
        {"a a a a", 0, "a", "aa", {}, "aa aa aa aa", 4},  // the replacement holds the text
        {"Tea tea team", 0, "tea", "x", {true, true, false}, "Tea x team", 1},
        {"Tea tea team", 0, "tea", "x", {false, false, false}, "x x xm", 3},
        {"nothing here", 0, "zz", "y", {}, "nothing here", 0},
    };
    for (const Case& c : cases) {
        SetText(c.text, c.caret);
        // The undo history is cleared so that the single undo below can only revert what
        // ReplaceAll did, which shows all replacements form one step.
        surface_.SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
        EXPECT_EQ(ReplaceAll(surface_, c.find, c.with, c.options), c.count) << c.text.toStdString();
        EXPECT_EQ(surface_.text(), c.result);
        if (c.count > 0) {
            surface_.undo();
            EXPECT_EQ(surface_.text(), c.text) << "one undo step";
        }
    }
}

TEST_F(TextSearchTest, SearchesALatin1DocumentByItsCharacters)
{
    // With UTF-8 off, the surface holds Latin-1 bytes. The search text, given as a QString, must
    // still match é there, and the case match leaves the upper-case word alone.
    surface_.setUtf8(false);
    const QByteArray latin1 = "caf\xE9 CAF\xC9";
    surface_.SendScintilla(QsciScintilla::SCI_SETTEXT, latin1.constData());
    EXPECT_EQ(ReplaceAll(surface_, QString::fromUtf8("caf\xC3\xA9"), "tea", {true, false, false}), 1);
    EXPECT_EQ(surface_.text(), QString::fromUtf8("tea CAF\xC3\x89"));
}

TEST(EditorScheme, DarkPaletteGetsLightTextOnItsOwnBackground)
{
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x24));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    EXPECT_TRUE(IsDarkPalette(dark));
    EXPECT_FALSE(IsDarkPalette(light));

    QsciLexerCPP lexer;
    const QFont font = EditorFont();
    const int keyword = QsciLexerCPP::Keyword;
    const QColor lightKeyword = lexer.defaultColor(keyword);
    // In the dark scheme, every style's paper is the palette's base colour. A keyword keeps the
    // hue of its default colour but turns light (lightness of at least 150) so it shows on that
    // paper. Keywords are bold, and styles use the given font family.
    ApplyColourScheme(lexer, font, true, dark);
    EXPECT_EQ(lexer.paper(keyword), dark.color(QPalette::Base));
    EXPECT_GE(lexer.color(keyword).lightness(), 150);
    EXPECT_EQ(lexer.color(keyword).hslHue(), lightKeyword.hslHue());
    EXPECT_TRUE(lexer.font(keyword).bold());
    EXPECT_EQ(lexer.font(QsciLexerCPP::Comment).family(), font.family());

    // Applying the light scheme to the same lexer restores white paper and the default keyword
    // colour, so the scheme can be switched both ways.
    ApplyColourScheme(lexer, font, false, light);
    EXPECT_EQ(lexer.paper(keyword), QColor(Qt::white));
    EXPECT_EQ(lexer.color(keyword), lightKeyword);
}

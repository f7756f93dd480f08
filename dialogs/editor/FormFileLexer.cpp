/*
 * Colours form text for the editor. styleText takes the bytes from the start of the line being
 * restyled up to the end of the range. FormFileStyles runs a FormFileScanner over them and gives
 * every byte a style, and the styles are written back in runs of equal style. Between calls, the
 * only state carried over is whether the text before the stretch ended inside braces, and that is
 * read back from the style and character of the preceding byte. description, defaultColor and
 * defaultFont supply the style table that ApplyColourScheme reads.
 */
#include "dialogs/editor/FormFileLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>
#include <vector>

namespace quiba::app {

namespace {

// Only ASCII letters and the underscore start a word, so each byte of a multi-byte UTF-8 character
// is styled as a Symbol.
bool IsWordStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsWordChar(char c)
{
    return IsWordStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The word is taken by value so it can be lowered in place; "OBJECT", "Object" and "object" are
// all keywords.
bool IsKeyword(QByteArray word)
{
    word = word.toLower();
    return word == "object" || word == "inherited" || word == "inline" || word == "end" || word == "item";
}

// Styles one stretch of text; every byte gets exactly one style.
class FormFileScanner {
public:
    // Every style starts as Default. Spaces, tabs and line breaks keep it, because Token steps
    // over them without marking.
    FormFileScanner(const QByteArray& text, bool insideBraces)
        : text_(text), styles_(static_cast<size_t>(text.size()), TFormFileLexer::Default), braces_(insideBraces)
    {
    }

    // Each pass advances pos_ by at least one byte: Token always steps, and BinaryData always
    // moves past its closing brace or runs to the end. The loop therefore ends. Run moves styles_
    // out, so it serves a single call.
    std::vector<int> Run(bool& insideBraces)
    {
        while (pos_ < text_.size()) {
            if (braces_)
                BinaryData();
            else
                Token();
        }
        insideBraces = braces_;
        return std::move(styles_);
    }

private:
    void Mark(qsizetype from, qsizetype to, int style)
    {
        for (qsizetype i = from; i < to; ++i)
            styles_[static_cast<size_t>(i)] = style;
    }

    // Past the end, At returns '\0', which fails every test, so one- and two-byte lookaheads need
    // no bounds checks.
    char At(qsizetype i) const { return i < text_.size() ? text_[i] : '\0'; }

    // The bytes up to and including the closing brace are binary data. Without a brace, the rest
    // of the stretch is binary and braces_ stays true, so the next stretch carries on inside the
    // braces.
    void BinaryData()
    {
        const qsizetype from = pos_;
        while (pos_ < text_.size() && text_[pos_] != '}')
            ++pos_;
        if (pos_ < text_.size()) {
            ++pos_;  // the closing brace
            braces_ = false;
        }
        Mark(from, pos_, TFormFileLexer::BinaryData);
    }

    void Token()
    {
        const char c = text_[pos_];
        const qsizetype from = pos_;
        // A line break re-arms lineStart_, because only the first token on a line can be a
        // property name.
        if (c == '\n' || c == '\r') {
            lineStart_ = true;
            ++pos_;
            return;
        }
        if (c == ' ' || c == '\t') {
            ++pos_;
            return;
        }
        const bool firstOnLine = lineStart_;
        lineStart_ = false;
        if (c == '{') {
            braces_ = true;
            ++pos_;
            Mark(from, pos_, TFormFileLexer::BinaryData);
        } else if (c == '\'') {
            QuotedString();
            Mark(from, pos_, TFormFileLexer::String);
        } else if (c == '#' && IsDigit(At(pos_ + 1))) {
            ++pos_;
            while (IsDigit(At(pos_)))
                ++pos_;
            Mark(from, pos_, TFormFileLexer::String);
        } else if (IsDigit(c) || ((c == '-' || c == '+') && IsDigit(At(pos_ + 1))) ||
                   (c == '$' && IsHexDigit(At(pos_ + 1)))) {
            ++pos_;
            while (IsHexDigit(At(pos_)) || At(pos_) == '.' || At(pos_) == 'e' || At(pos_) == 'E')
                ++pos_;
            Mark(from, pos_, TFormFileLexer::Number);
        } else if (IsWordStart(c)) {
            // A dot joins two words only when a word start follows it: "Font.Name" is one word,
            // while "Font." stops before the dot.
            while (IsWordChar(At(pos_)) || (At(pos_) == '.' && IsWordStart(At(pos_ + 1))))
                ++pos_;
            Mark(from, pos_, WordStyle(text_.mid(from, pos_ - from), firstOnLine));
        } else {
            ++pos_;
            Mark(from, pos_, TFormFileLexer::Symbol);
        }
    }

    // A string in single quotes, a doubled quote standing for one; it ends at the
    // line's end when unclosed.
    void QuotedString()
    {
        // Steps past the opening quote. The loop stops at a line break, so an unclosed string
        // never runs onto the next line.
        ++pos_;
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') {
            // In 'it''s', the doubled quote consumes both bytes and the loop carries on; a lone
            // quote is taken as the closing one.
            if (text_[pos_] == '\'') {
                if (At(pos_ + 1) != '\'') {
                    ++pos_;
                    return;
                }
                ++pos_;
            }
            ++pos_;
        }
    }

    // WordStyle is called with pos_ just past the word. Keywords win wherever they stand. In "
    // Caption = 'x'", Caption is first on its line and '=' follows it, so it is a Property. In
    // "object Form1: TForm1", Form1 is an Identifier.
    int WordStyle(const QByteArray& word, bool firstOnLine) const
    {
        if (IsKeyword(word))
            return TFormFileLexer::Keyword;
        qsizetype next = pos_;
        while (At(next) == ' ' || At(next) == '\t')
            ++next;
        return firstOnLine && At(next) == '=' ? TFormFileLexer::Property : TFormFileLexer::Identifier;
    }

    // The scanner holds only a reference, so it must not outlive the text; FormFileStyles uses it
    // as a temporary.
    const QByteArray& text_;
    std::vector<int> styles_;
    bool braces_;
    qsizetype pos_ = 0;
    // Starts true because styleText always begins the stretch at the start of a line.
    bool lineStart_ = true;
};

}  // namespace

std::vector<int> FormFileStyles(const QByteArray& text, bool& insideBraces)
{
    return FormFileScanner(text, insideBraces).Run(insideBraces);
}

TFormFileLexer::TFormFileLexer(QObject* parent) : QsciLexerCustom(parent) {}

// Only the eight styles have a description, so they are the only ones ApplyColourScheme recolours.
QString TFormFileLexer::description(int style) const
{
    switch (style) {
    case Default: return QStringLiteral("Default");
    case Keyword: return QStringLiteral("Keyword");
    case Property: return QStringLiteral("Property name");
    case String: return QStringLiteral("String");
    case Number: return QStringLiteral("Number");
    case BinaryData: return QStringLiteral("Binary data");
    case Symbol: return QStringLiteral("Symbol");
    case Identifier: return QStringLiteral("Identifier");
    default: return QString();
    }
}

// Default, Symbol and Identifier fall back to the base lexer's colour.
QColor TFormFileLexer::defaultColor(int style) const
{
    switch (style) {
    case Keyword: return QColor(0x00, 0x00, 0x80);
    case Property: return QColor(0x80, 0x00, 0x00);
    case String: return QColor(0x00, 0x00, 0xFF);
    case Number: return QColor(0x00, 0x80, 0x80);
    case BinaryData: return QColor(0x80, 0x80, 0x80);
    default: return QsciLexer::defaultColor(style);
    }
}

QFont TFormFileLexer::defaultFont(int style) const
{
    // Bold is set explicitly for every style, so that only Keyword is bold even if the base font
    // is bold.
    QFont font = QsciLexer::defaultFont(style);
    font.setBold(style == Keyword);
    return font;
}

void TFormFileLexer::styleText(int start, int end)
{
    QsciScintilla* surface = editor();
    // With no editor attached, or an empty range, nothing is styled.
    if (!surface || end <= start)
        return;
    // Start at the line's beginning, so property names are recognised; binary data goes
    // on from the line before when its last byte was inside braces.
    const int line = static_cast<int>(surface->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start));
    start = static_cast<int>(surface->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line));
    bool insideBraces = false;
    if (start > 0) {
        const long before = surface->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, start - 1);
        const long beforeChar = surface->SendScintilla(QsciScintilla::SCI_GETCHARAT, start - 1);
        // A preceding byte styled as BinaryData means the braces were still open, unless that byte
        // is the '}' that closed them. At position 0 the text never starts inside braces.
        insideBraces = before == BinaryData && beforeChar != '}';
    }
    // The buffer has one extra byte for the terminating null that Scintilla writes, and that byte
    // is trimmed off afterwards.
    QByteArray text(end - start + 1, '\0');
    surface->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, start, end, text.data());
    text.resize(end - start);
    const std::vector<int> styles = FormFileStyles(text, insideBraces);
    // The run lengths add up to styles.size(), which is end - start, so exactly the fetched bytes
    // are styled.
    startStyling(start);
    size_t i = 0;
    while (i < styles.size()) {
        // For example, styles [1,1,1,0,4] produce setStyling(3,1), then (1,0), then (1,4).
        size_t run = i + 1;
        while (run < styles.size() && styles[run] == styles[i])
            ++run;
        setStyling(static_cast<int>(run - i), styles[i]);
        i = run;
    }
}

}  // namespace quiba::app

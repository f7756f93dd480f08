/*
 * Adapts the editing component's lexers that are selected by name (vb, vbscript, phpscript),
 * supplying the keyword lists and style tables this program defines. TNamedLexer stores the
 * language name, the lexer name returned by lexer(), the keyword sets and a list of style entries.
 * description, defaultColor and defaultFont look up a style in that list by linear search, and
 * fall back to the base lexer for any style the list lacks. The three static factories fill these
 * in. Visual Basic and VBScript share one style table and differ only in their keywords.
 */
#include "dialogs/editor/NamedLexer.h"

namespace quiba::app {

namespace {

// Style numbers of the component's Visual Basic lexers ("vb", "vbscript").
enum VbStyle { vbDefault, vbComment, vbNumber, vbKeyword, vbString, vbPreprocessor, vbOperator, vbIdentifier, vbDate,
               // These are numbered from 0 with no gaps, and each value is used as the component's
               // style number.
               vbStringEol };

// Style numbers of the component's PHP lexer ("phpscript"), which share the numbering
// of its HTML lexer.
enum PhpStyle { phpDefault = 118, phpDoubleString, phpSingleString, phpKeyword, phpNumber, phpVariable, phpComment,
                // These run from 118 to 127 (phpOperator), which is still below the 128 styles
                // ApplyColourScheme visits, so every PHP style gets recoloured.
                phpCommentLine, phpStringVariable, phpOperator };

// The keywords are space-separated and lower case, as the constructor's comment asks for the
// case-insensitive languages.
const QByteArray kVisualBasicKeywords =
    "addressof alias and as attribute base begin binary boolean byref byte byval call case cdbl cint clng compare "
    "const csng cstr currency date decimal declare defbool defbyte defcur defdate defdbl defdec defint deflng "
    "defobj defsng defstr defvar dim do double each else elseif empty end enum eqv erase error event exit explicit "
    "false for friend function get global gosub goto if imp implements in input integer is len let lib like load "
    "lock long loop lset me mid midb mod new next not nothing null object on option optional or paramarray "
    "preserve print private property public raiseevent randomize redim rem resume return rset seek select set "
    "single static step stop string sub then time to true type typeof unload until variant wend while with "
    "withevents xor";

const QByteArray kVBScriptKeywords =
    "and begin call case class const dim do each else elseif empty end eqv erase error execute exit explicit "
    "false for function get goto if imp in is let loop me mod new next not nothing null on option or private "
    "property public randomize redim rem resume select set stop sub then to true until wend while with xor";

const QByteArray kPhpKeywords =
    "and array as break case catch class clone const continue declare default do echo else elseif empty "
    "enddeclare endfor endforeach endif endswitch endwhile eval exit extends false final finally for foreach "
    "function global if implements include include_once instanceof interface isset list namespace new null or "
    "print private protected public require require_once return static switch throw true try unset use var "
    "while xor __class__ __file__ __function__ __line__ __method__";

// bold and italic default to false; here comments are italic and keywords are bold.
std::vector<TNamedLexerStyle> VisualBasicStyles()
{
    return {{vbDefault, "Default", Qt::black},
            {vbComment, "Comment", QColor(0x00, 0x80, 0x00), false, true},
            {vbNumber, "Number", QColor(0x00, 0x80, 0x80)},
            {vbKeyword, "Keyword", QColor(0x00, 0x00, 0x80), true},
            {vbString, "String", QColor(0x80, 0x00, 0x80)},
            {vbPreprocessor, "Preprocessor", QColor(0x80, 0x80, 0x00)},
            {vbOperator, "Operator", Qt::black},
            {vbIdentifier, "Identifier", Qt::black},
            {vbDate, "Date", QColor(0x00, 0x80, 0x80)},
            {vbStringEol, "Unclosed string", QColor(0x80, 0x00, 0x80)}};
}

}  // namespace

TNamedLexer::TNamedLexer(const char* language, const char* lexerName, std::vector<QByteArray> keywordSets,
                         std::vector<TNamedLexerStyle> styles, QObject* parent)
    : QsciLexer(parent),
      language_(language),
      lexerName_(lexerName),
      keywordSets_(std::move(keywordSets)),
      styles_(std::move(styles))
{
}

// Returns a pointer into styles_, valid as long as the lexer is. If a style number is listed
// twice, the first entry wins.
const TNamedLexerStyle* TNamedLexer::Find(int style) const
{
    for (const TNamedLexerStyle& s : styles_)
        if (s.style == style)
            return &s;
    return nullptr;
}

QString TNamedLexer::description(int style) const
{
    const TNamedLexerStyle* s = Find(style);
    // Unlisted styles get an empty description, so ApplyColourScheme leaves them alone.
    return s ? QString::fromLatin1(s->description) : QString();
}

QColor TNamedLexer::defaultColor(int style) const
{
    const TNamedLexerStyle* s = Find(style);
    return s ? s->color : QsciLexer::defaultColor(style);
}

QFont TNamedLexer::defaultFont(int style) const
{
    // Only listed styles have bold and italic set; the rest keep the base font unchanged.
    QFont font = QsciLexer::defaultFont(style);
    if (const TNamedLexerStyle* s = Find(style)) {
        font.setBold(s->bold);
        font.setItalic(s->italic);
    }
    return font;
}

const char* TNamedLexer::keywords(int set) const
{
    // The component numbers keyword sets from 1.
    const size_t index = static_cast<size_t>(set - 1);
    // set is checked to be at least 1 before index is used. keywords(1) reads entry 0. An empty
    // entry, or a set past the end, gives nullptr, meaning no list.
    return set >= 1 && index < keywordSets_.size() && !keywordSets_[index].isEmpty() ? keywordSets_[index].constData()
                                                                                      : nullptr;
}

TNamedLexer* TNamedLexer::VisualBasic(QObject* parent)
{
    // A single entry, so the keywords are list 1 and every other set returns nullptr.
    return new TNamedLexer("Visual Basic", "vb", {kVisualBasicKeywords}, VisualBasicStyles(), parent);
}

TNamedLexer* TNamedLexer::VBScript(QObject* parent)
{
    return new TNamedLexer("MS VBScript", "vbscript", {kVBScriptKeywords}, VisualBasicStyles(), parent);
}

TNamedLexer* TNamedLexer::PhpScript(QObject* parent)
{
    // The PHP keywords are the fifth list of the HTML family of lexers.
    return new TNamedLexer("PHP", "phpscript", {{}, {}, {}, {}, kPhpKeywords},
                           {{phpDefault, "Default", Qt::black},
                            {phpDoubleString, "Double-quoted string", QColor(0x80, 0x00, 0x80)},
                            {phpSingleString, "Single-quoted string", QColor(0x80, 0x00, 0x80)},
                            {phpKeyword, "Keyword", QColor(0x00, 0x00, 0x80), true},
                            {phpNumber, "Number", QColor(0x00, 0x80, 0x80)},
                            {phpVariable, "Variable", QColor(0x80, 0x00, 0x00)},
                            {phpComment, "Comment", QColor(0x00, 0x80, 0x00), false, true},
                            {phpCommentLine, "Line comment", QColor(0x00, 0x80, 0x00), false, true},
                            {phpStringVariable, "Variable in string", QColor(0x80, 0x00, 0x00)},
                            {phpOperator, "Operator", Qt::black}},
                           parent);
}

}  // namespace quiba::app

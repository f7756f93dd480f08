/*
 * Holds the table of colouring languages. Each entry pairs a language name and a
 * "description|masks" filter with a factory that makes its lexer. Highlighters rebuilds and sorts
 * the list on every call. ChooseHighlighter returns an index into that sorted list, which stays
 * valid only while the table is unchanged.
 */
#include "dialogs/editor/HighlighterTable.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexerxml.h>

#include <algorithm>

#include "dialogs/editor/FormFileLexer.h"
#include "dialogs/editor/NamedLexer.h"

namespace quiba::app {

namespace {

// Adapts each lexer's constructor to THighlighter::create; the parent passed in owns the new
// lexer.
template <typename Lexer>
QsciLexer* Make(QObject* parent)
{
    return new Lexer(parent);
}

std::vector<THighlighter> BuildHighlighters()
{
    std::vector<THighlighter> list = {
        {"Borland Forms", "Borland Form Files (*.dfm;*.xfm)|*.dfm;*.xfm", Make<TFormFileLexer>},
        {"C++", "C/C++ Files (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp", Make<QsciLexerCPP>},
        {"Cascading Style Sheet", "Cascading Stylesheets (*.css)|*.css", Make<QsciLexerCSS>},
        {"HTML", "HTML Document (*.htm,*.html)|*.htm;*.html", Make<QsciLexerHTML>},
        {"INI File", "INI Files (*.ini)|*.ini", Make<QsciLexerProperties>},
        {"Java", "Java Files (*.java)|*.java", Make<QsciLexerJava>},
        {"JavaScript", "Javascript Files (*.js)|*.js", Make<QsciLexerJavaScript>},
        {"MS VBScript", "VBScript Files (*.vbs)|*.vbs", TNamedLexer::VBScript},
        {"Object Pascal", "Pascal Files (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc", Make<QsciLexerPascal>},
        {"Perl", "Perl Files (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi", Make<QsciLexerPerl>},
        {"PHP", "PHP Files (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc", TNamedLexer::PhpScript},
        {"Python", "Python Files (*.py)|*.py", Make<QsciLexerPython>},
        {"SQL", "SQL Files (*.sql)|*.sql", Make<QsciLexerSQL>},
        {"Visual Basic", "Visual Basic Files (*.bas)|*.bas", TNamedLexer::VisualBasic},
        // XML's braces are plain text: the component's XML lexer does not pair them.
        {"XML", "XML Document (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd", Make<QsciLexerXML>},
    };
    // The order decides ties: ".inc" is a mask of both Object Pascal and PHP. "object pascal"
    // sorts before "php", so ChooseHighlighter picks Object Pascal. The sort is stable, so names
    // that differ only in case keep their table order.
    std::stable_sort(list.begin(), list.end(), [](const THighlighter& a, const THighlighter& b) {
        return a.language.compare(b.language, Qt::CaseInsensitive) < 0;
    });
    return list;
}

}  // namespace

std::vector<THighlighter> Highlighters()
{
    return BuildHighlighters();
}

bool FilterHasExtension(const QString& filter, const QString& extension)
{
    if (extension.isEmpty())
        return false;
    const QString lower = filter.toLower();
    // Without a '|', indexOf gives -1 and mid(0) keeps the whole filter as masks.
    const QString masks = lower.mid(lower.indexOf(QLatin1Char('|')) + 1);
    const qsizetype at = masks.indexOf(extension.toLower());
    if (at < 0)
        return false;
    const qsizetype after = at + extension.size();
    // In "*.c;*.cpp;*.h;*.hpp", ".h" is found at "*.h;" and is followed by ';', so it matches.
    // ".hp" is first found inside "*.hpp" with 'p' after it, so it does not.
    return after == masks.size() || masks[after] == QLatin1Char(';');
}

int ChooseHighlighter(const QString& fileName)
{
    // Only the last dot counts: "main.backup.dfm" gives ".dfm". In "dir.d/file", the "extension"
    // is ".d/file", which matches no mask.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return -1;
    const QString extension = fileName.mid(dot);
    // The list is rebuilt in the same sorted order as Highlighters(), so the index returned here
    // is valid in that list.
    const std::vector<THighlighter> list = Highlighters();
    for (size_t i = 0; i < list.size(); ++i)
        if (FilterHasExtension(list[i].filter, extension))
            return static_cast<int>(i);
    return -1;
}

}  // namespace quiba::app

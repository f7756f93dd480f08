#pragma once
// The editor's colouring languages: their names, the file masks each one is chosen for,
// and how a file name picks one of them.

#include <QString>
#include <functional>
#include <vector>

class QObject;
class QsciLexer;

namespace quiba::app {

struct THighlighter {
    QString language;
    // "Description|*.a;*.b": the masks follow the first "|".
    QString filter;
    std::function<QsciLexer*(QObject* parent)> create;
};

// Every language, in the order they are searched: sorted by name, case-insensitive.
std::vector<THighlighter> Highlighters();

// True when the extension (with its dot, any case) is a mask of the filter. Only the
// first place the extension occurs in the masks counts, and it must be followed by ";"
// or end the text: ".cs" does not match "*.css".
bool FilterHasExtension(const QString& filter, const QString& extension);

// The position in Highlighters() of the first one whose masks hold the extension of
// the file name (from its last "."); -1 when the name has no extension or none holds it.
int ChooseHighlighter(const QString& fileName);

}  // namespace quiba::app

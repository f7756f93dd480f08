/*
 * Find and replace on a QScintilla surface, done by sending Scintilla messages directly. The query
 * and replacement are first turned into the document's own bytes, because positions and matching
 * work on bytes. Each search sets the search flags and a target range, then runs
 * SCI_SEARCHINTARGET. That leaves the target on the match, and ReplaceTarget overwrites that
 * target, so a replace must come straight after its search with no other change of target between
 * them.
 */
#include "dialogs/editor/TextSearch.h"

#include <Qsci/qsciscintilla.h>

namespace quiba::app {

namespace {

using Sci = QsciScintillaBase;

// Text as the surface's document holds it: UTF-8, or Latin-1 for a document that is
// not UTF-8.
QByteArray DocumentBytes(const QsciScintilla& surface, const QString& text)
{
    // Scintilla matches bytes, so the needle must be encoded the way the document is, or non-ASCII
    // text would never match.
    return surface.isUtf8() ? text.toUtf8() : text.toLatin1();
}

// A byte range [start, end) in the document. start -1, as in a default-constructed Match, means
// nothing was found.
struct Match {
    long start = -1;
    long end = -1;
    bool found() const { return start >= 0; }
};

// The first occurrence between from and to (to before from searches backwards).
Match Search(QsciScintilla& surface, const QByteArray& needle, const TSearchOptions& options, long from, long to)
{
    // Leaves the surface untouched. This also keeps ReplaceAll's loop from matching an empty span
    // at the same position forever.
    if (needle.isEmpty())
        return {};
    int flags = 0;
    if (options.matchCase)
        flags |= Sci::SCFIND_MATCHCASE;
    if (options.wholeWord)
        flags |= Sci::SCFIND_WHOLEWORD;
    // The flags are shared state on the surface, so they are set on every search and no earlier
    // search's options carry over.
    surface.SendScintilla(Sci::SCI_SETSEARCHFLAGS, flags);
    // With from 0 and to equal to the length the whole document is searched forwards; FindNext's
    // backward case gives a target from the selection start down to 0.
    surface.SendScintilla(Sci::SCI_SETTARGETSTART, from);
    surface.SendScintilla(Sci::SCI_SETTARGETEND, to);
    const long at = surface.SendScintilla(Sci::SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()),
                                          needle.constData());
    if (at < 0)
        return {};
    // After a hit, Scintilla's target is the match itself; its end is read here and the target is
    // left in place for ReplaceTarget.
    return {at, surface.SendScintilla(Sci::SCI_GETTARGETEND)};
}

long Length(QsciScintilla& surface)
{
    return surface.SendScintilla(Sci::SCI_GETLENGTH);
}

long SelectionStart(QsciScintilla& surface)
{
    return surface.SendScintilla(Sci::SCI_GETSELECTIONSTART);
}

// Replaces the target (set by the last search) and returns the replacement's length.
long ReplaceTarget(QsciScintilla& surface, const QByteArray& replacement)
{
    // The length is passed explicitly, so the replacement is written as exactly these bytes. The
    // returned count is in bytes, e.g. 3 for "abc".
    return surface.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()),
                                 replacement.constData());
}

}  // namespace

bool FindNext(QsciScintilla& surface, const QString& text, const TSearchOptions& options)
{
    // Backwards, the search runs from the selection start down to 0. Forwards, it runs from the
    // selection end, so a selected match, e.g. 10..15, is skipped and the search begins at 15.
    const QByteArray needle = DocumentBytes(surface, text);
    const Match match = options.backwards
                            ? Search(surface, needle, options, SelectionStart(surface), 0)
                            : Search(surface, needle, options, surface.SendScintilla(Sci::SCI_GETSELECTIONEND),
                                     Length(surface));
    if (!match.found())
        return false;
    // The match becomes the selection, so a following FindNext continues after it.
    surface.SendScintilla(Sci::SCI_SETSEL, match.start, match.end);
    surface.SendScintilla(Sci::SCI_SCROLLCARET);
    return true;
}

bool ReplaceNext(QsciScintilla& surface, const QString& text, const QString& replacement,
                 const TSearchOptions& options)
{
    // This always searches forwards, whatever options.backwards says, and it starts at the
    // selection start so an occurrence already selected is the one replaced.
    const Match match = Search(surface, DocumentBytes(surface, text), options, SelectionStart(surface), Length(surface));
    if (!match.found())
        return false;
    const long written = ReplaceTarget(surface, DocumentBytes(surface, replacement));
    // A match at 20 replaced by 3 bytes leaves the caret at 23.
    surface.SendScintilla(Sci::SCI_GOTOPOS, match.start + written);
    return true;
}

int ReplaceAll(QsciScintilla& surface, const QString& text, const QString& replacement, const TSearchOptions& options)
{
    const QByteArray needle = DocumentBytes(surface, text);
    const QByteArray with = DocumentBytes(surface, replacement);
    long from = SelectionStart(surface);
    int count = 0;
    // Groups every replacement into one undo step.
    surface.SendScintilla(Sci::SCI_BEGINUNDOACTION);
    // The length is read again on each pass because each replacement changes it.
    for (Match match = Search(surface, needle, options, from, Length(surface)); match.found();
         match = Search(surface, needle, options, from, Length(surface))) {
        // Go on after the replacement, so a replacement holding the text is not searched.
        from = match.start + ReplaceTarget(surface, with);
        ++count;
    }
    surface.SendScintilla(Sci::SCI_ENDUNDOACTION);
    // The caret moves only when something was replaced, and then to the end of the last
    // replacement.
    if (count > 0)
        surface.SendScintilla(Sci::SCI_GOTOPOS, from);
    return count;
}

}  // namespace quiba::app

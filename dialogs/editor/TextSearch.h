#pragma once
// Searching and replacing in the editing surface, as the find and replace boxes ask
// for it. A search that finds nothing changes nothing.

#include <QString>

class QsciScintilla;

namespace quiba::app {

struct TSearchOptions {
    bool matchCase = false;
    bool wholeWord = false;
    bool backwards = false;
};

// Selects the next occurrence after the caret (after the selection), or with backwards
// the one before the selection. True when one was found.
bool FindNext(QsciScintilla& surface, const QString& text, const TSearchOptions& options);

// Replaces the first occurrence from the caret on (a selected occurrence counts) and
// leaves the caret after the replacement. True when one was replaced.
bool ReplaceNext(QsciScintilla& surface, const QString& text, const QString& replacement,
                 const TSearchOptions& options);

// Replaces every occurrence from the caret to the end, as one step to undo; returns how
// many were replaced.
int ReplaceAll(QsciScintilla& surface, const QString& text, const QString& replacement, const TSearchOptions& options);

}  // namespace quiba::app

#pragma once
// The editor's look: its font, and its colour schemes: the colouring languages' own
// colours on a light background, or the same hues made light on a dark background when
// the desktop's palette is dark. Every style gets the editor's font, keeping its bold
// and italic.

#include <QColor>
#include <QFont>
#include <QPalette>

class QsciLexer;
class QsciScintilla;

namespace quiba::app {

// Courier New at 10 points, or the closest fixed-pitch font the system has.
QFont EditorFont();

// True when the palette's text background is dark.
bool IsDarkPalette(const QPalette& palette);

// A colour of the light scheme as it shows in the dark one: the same hue, its
// lightness mirrored so that dark colours become light.
QColor DarkSchemeColour(const QColor& light);

// Colours and font of every style of the lexer (dark: the dark scheme).
void ApplyColourScheme(QsciLexer& lexer, const QFont& font, bool dark, const QPalette& palette);

// The surface's own colours where no lexer colours the text: background, text, the
// line-number gutter, the caret and the selection.
void ApplySurfaceColours(QsciScintilla& surface, bool dark, const QPalette& palette);

}  // namespace quiba::app

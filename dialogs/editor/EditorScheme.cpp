/*
 * Sets the editor's font and colours. EditorFont picks a fixed-pitch font, and IsDarkPalette
 * decides which scheme applies. ApplyColourScheme walks every style a lexer describes and gives
 * each one the shared background, the lexer's own colour (passed through DarkSchemeColour when
 * dark), and the editor font with that style's bold and italic. ApplySurfaceColours colours the
 * parts of the editing surface that no lexer reaches. Pass the same dark flag and palette to both
 * calls so that the text and the surface agree.
 */
#include "dialogs/editor/EditorScheme.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <algorithm>

namespace quiba::app {

namespace {

// Styles a lexer may use: the component's style numbers below its predefined ones.
constexpr int kLexerStyleCount = 128;

QColor Paper(bool dark, const QPalette& palette)
{
    // When dark, the palette's text background is used; the light scheme ignores the palette and
    // is always white.
    return dark ? palette.color(QPalette::Base) : QColor(Qt::white);
}

QColor Ink(bool dark, const QPalette& palette)
{
    return dark ? palette.color(QPalette::Text) : QColor(Qt::black);
}

}  // namespace

QFont EditorFont()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // QFontInfo reports the font that was actually resolved. If the substitute for Courier New is
    // not fixed-pitch, the system's fixed font is used instead, with its size forced back to 10
    // points.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
    }
    return font;
}

bool IsDarkPalette(const QPalette& palette)
{
    // Lightness runs from 0 to 255. For example, a Base of #202020 has lightness 32, which is
    // below 128, so the palette counts as dark.
    return palette.color(QPalette::Base).lightness() < 128;
}

QColor DarkSchemeColour(const QColor& light)
{
    int hue = 0, saturation = 0, lightness = 0;
    light.getHsl(&hue, &saturation, &lightness);
    // Qt's HSL lightness is (max+min)/2. Navy 0x000080 has lightness 64 and becomes 191; black, at
    // 0, becomes 255. Light colours are clamped: lightness 200 would become 55, but it is raised
    // to 150 so that no style turns dark on the dark background.
    return QColor::fromHsl(hue, saturation, std::max(255 - lightness, 150));
}

void ApplyColourScheme(QsciLexer& lexer, const QFont& font, bool dark, const QPalette& palette)
{
    const QColor paper = Paper(dark, palette);
    lexer.setDefaultPaper(paper);
    lexer.setDefaultColor(Ink(dark, palette));
    lexer.setDefaultFont(font);
    for (int style = 0; style < kLexerStyleCount; ++style) {
        // A style without a description is one the lexer does not use, so it keeps whatever
        // colours and font it already had.
        if (lexer.description(style).isEmpty())
            continue;
        const QColor colour = lexer.defaultColor(style);
        lexer.setColor(dark ? DarkSchemeColour(colour) : colour, style);
        lexer.setPaper(paper, style);
        // Whole-line backgrounds some lexers give (unclosed strings and the like) are
        // left out: the text background stays one colour.
        lexer.setEolFill(false, style);
        // Family and size always come from the editor font, so every style has the same metrics;
        // only bold and italic come from the lexer's own default.
        QFont styleFont = font;
        const QFont own = lexer.defaultFont(style);
        styleFont.setBold(own.bold());
        styleFont.setItalic(own.italic());
        lexer.setFont(styleFont, style);
    }
}

void ApplySurfaceColours(QsciScintilla& surface, bool dark, const QPalette& palette)
{
    surface.setPaper(Paper(dark, palette));
    surface.setColor(Ink(dark, palette));
    surface.setCaretForegroundColor(Ink(dark, palette));
    surface.setMarginsBackgroundColor(dark ? palette.color(QPalette::Window) : QColor(0xF0, 0xF0, 0xF0));
    surface.setMarginsForegroundColor(dark ? palette.color(QPalette::WindowText) : QColor(0x60, 0x60, 0x60));
    surface.setSelectionBackgroundColor(palette.color(QPalette::Highlight));
    surface.setSelectionForegroundColor(palette.color(QPalette::HighlightedText));
}

}  // namespace quiba::app

/*
 * Prints the editor's text through QsciPrinter, with one header line and one footer line outside a
 * fixed body area. Print records the time and calls CountPages, which lays the text out on an
 * image at the printer's resolution; only after that are the pages drawn. formatPage fills in the
 * fields of the four texts on each page, and onPage_ is set only while Print runs.
 */
#include "dialogs/editor/EditorPrinting.h"

#include <Qsci/qsciscintilla.h>

#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <cmath>

namespace quiba::app {

namespace {

// Page layout in millimetres from the paper's edges: the text body, the header and
// footer lines, their indent from the body's sides, and the gap to the body.
constexpr double kLeftMargin = 25;
constexpr double kRightMargin = 15;
constexpr double kTopMargin = 25;
constexpr double kBottomMargin = 25;
constexpr double kHeaderMargin = 15;
constexpr double kFooterMargin = 15;
constexpr double kHeaderFooterIndent = 2;
constexpr double kHeaderFooterGap = 0.5;

// The TypeWriter hint lets Qt fall back to a fixed-pitch font when Courier New is missing.
QFont HeaderFont(bool bold)
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(bold);
    return font;
}

}  // namespace

TPageTexts EntryPageTexts(const QString& archivePath, const QString& displayName)
{
    return {archivePath + QStringLiteral(": ") + displayName, QStringLiteral("Page: $PAGENUM$ of $PAGECOUNT$"),
            QStringLiteral("Printed By Quiba 5.0. "), QStringLiteral("$DATETIME$")};
}

// Replaces every occurrence; e.g. "Page: $PAGENUM$ of $PAGECOUNT$" for page 2 of 5 becomes "Page:
// 2 of 5". The date uses the default locale's short format.
QString ExpandPageFields(QString text, int page, int pageCount, const QDateTime& printedAt)
{
    text.replace(QStringLiteral("$PAGENUM$"), QString::number(page));
    text.replace(QStringLiteral("$PAGECOUNT$"), QString::number(pageCount));
    text.replace(QStringLiteral("$DATETIME$"), QLocale().toString(printedAt, QLocale::ShortFormat));
    return text;
}

TEditorPrinter::TEditorPrinter(const TPageTexts& texts) : QsciPrinter(QPrinter::HighResolution), texts_(texts)
{
    // Full-page mode measures from the paper's edge, the same origin the margins use.
    setFullPage(true);
}

int TEditorPrinter::Millimetres(double mm) const
{
    // Converts millimetres at the printer's resolution: 25 mm at 600 dpi is 590.55, rounded to 591
    // device units.
    return static_cast<int>(std::lround(mm * resolution() / 25.4));
}

QRect TEditorPrinter::BodyArea() const
{
    return QRect(QPoint(Millimetres(kLeftMargin), Millimetres(kTopMargin)),
                 QPoint(width() - Millimetres(kRightMargin), height() - Millimetres(kBottomMargin)));
}

void TEditorPrinter::formatPage(QPainter& painter, bool drawing, QRect& area, int pageNumber)
{
    area = BodyArea();
    // When only measuring, the printer needs nothing but the body area.
    if (!drawing)
        return;
    if (onPage_)
        onPage_(pageNumber);
    // Saved and restored so the body drawn afterwards starts with the printer's own pen and font.
    painter.save();
    painter.setPen(Qt::black);
    const int left = area.left() + Millimetres(kHeaderFooterIndent);
    const int right = area.right() - Millimetres(kHeaderFooterIndent);
    const int headerTop = Millimetres(kHeaderMargin);
    const int footerBottom = height() - Millimetres(kFooterMargin);
    auto draw = [&](const QString& text, bool bold, int top, int bottom, Qt::Alignment side) {
        painter.setFont(HeaderFont(bold));
        const QRect box(QPoint(left, top), QPoint(right, bottom));
        painter.drawText(box, side | Qt::AlignVCenter | Qt::TextSingleLine,
                         ExpandPageFields(text, pageNumber, pageCount_, printedAt_));
    };
    painter.setFont(HeaderFont(false));
    const int lineHeight = QFontMetrics(painter.font(), painter.device()).height();
    // Header and footer lines end half a millimetre before the body begins or ends.
    const int headerBottom = std::min(headerTop + lineHeight, area.top() - Millimetres(kHeaderFooterGap));
    const int footerTop = std::max(footerBottom - lineHeight, area.bottom() + Millimetres(kHeaderFooterGap));
    draw(texts_.headerLeft, true, headerTop, headerBottom, Qt::AlignLeft);
    draw(texts_.headerRight, false, headerTop, headerBottom, Qt::AlignRight);
    draw(texts_.footerLeft, false, footerTop, footerBottom, Qt::AlignLeft);
    draw(texts_.footerRight, false, footerTop, footerBottom, Qt::AlignRight);
    painter.restore();
}

int TEditorPrinter::CountPages(QsciScintilla& surface)
{
    // Lay the text out on an image with the printer's resolution, so the lines break
    // and the pages end where they will on paper, without drawing anything.
    QImage measure(1, 1, QImage::Format_RGB32);
    // Dots per inch divided by 0.0254 gives dots per metre; setting both axes makes fonts on the
    // image measure as they will on the printer.
    const int dotsPerMetre = static_cast<int>(std::lround(resolution() / 0.0254));
    measure.setDotsPerMeterX(dotsPerMetre);
    measure.setDotsPerMeterY(dotsPerMetre);
    QPainter painter(&measure);
    // Magnification and wrap mode must match those printRange uses, or the count would differ from
    // the pages printed.
    surface.SendScintilla(QsciScintillaBase::SCI_SETPRINTMAGNIFICATION, magnification());
    surface.SendScintilla(QsciScintillaBase::SCI_SETPRINTWRAPMODE, static_cast<long>(wrapMode()));
    const long end = surface.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    int pages = 0;
    for (long pos = 0; pos < end; ++pages) {
        // With a draw flag of 0, SCI_FORMATRANGE only measures and returns where the next page
        // starts; a call that makes no progress still counts its page and ends the count.
        const long next = surface.SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, 0UL, &painter, BodyArea(), pos, end);
        if (next <= pos)
            return pages + 1;
        pos = next;
    }
    // An empty text never enters the loop and counts as one page.
    return std::max(pages, 1);
}

bool TEditorPrinter::Print(QsciScintilla& surface, const std::function<void(int page)>& onPage)
{
    // Taken once so every page shows the same time.
    printedAt_ = QDateTime::currentDateTime();
    pageCount_ = CountPages(surface);
    onPage_ = onPage;
    surface.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE, QsciScintillaBase::SC_PRINT_COLOURONWHITE);
    bool printed = false;
    if (surface.length() == 0) {
        // An empty text still prints its one page with header and footer.
        QPainter painter;
        printed = painter.begin(this);
        if (printed) {
            QRect area;
            formatPage(painter, true, area, 1);
        }
    } else {
        printed = printRange(&surface) != 0;
    }
    // Cleared so a later formatPage call does not run a callback that belonged to this print.
    onPage_ = nullptr;
    return printed;
}

}  // namespace quiba::app

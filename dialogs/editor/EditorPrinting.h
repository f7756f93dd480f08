#pragma once
// Printing the editor's text with a one-line header and footer: the page layout in
// millimetres, the fields filled in on every page ($PAGENUM$, $PAGECOUNT$,
// $DATETIME$), and a first pass that counts the pages so "of $PAGECOUNT$" is known
// before the first page is drawn.

#include <Qsci/qsciprinter.h>

#include <QDateTime>
#include <QString>
#include <functional>

class QsciScintilla;

namespace quiba::app {

// The four texts of a printed page; the left header is printed in bold.
struct TPageTexts {
    QString headerLeft;
    QString headerRight;
    QString footerLeft;
    QString footerRight;
};

// The header and footer the editor prints for an entry of an archive.
TPageTexts EntryPageTexts(const QString& archivePath, const QString& displayName);

// Fills the $PAGENUM$, $PAGECOUNT$ and $DATETIME$ fields of text.
QString ExpandPageFields(QString text, int page, int pageCount, const QDateTime& printedAt);

class TEditorPrinter : public QsciPrinter {
public:
    explicit TEditorPrinter(const TPageTexts& texts);

    // Prints the whole text; onPage is told the number of every page as it is drawn.
    // False when the printer could not be started.
    bool Print(QsciScintilla& surface, const std::function<void(int page)>& onPage = {});
    // The pages of the last print.
    int PageCount() const { return pageCount_; }

    void formatPage(QPainter& painter, bool drawing, QRect& area, int pageNumber) override;

private:
    int CountPages(QsciScintilla& surface);
    QRect BodyArea() const;
    int Millimetres(double mm) const;

    TPageTexts texts_;
    QDateTime printedAt_;
    int pageCount_ = 0;
    std::function<void(int)> onPage_;
};

}  // namespace quiba::app

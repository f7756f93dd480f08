/*
 * Shows the built-in help pages in a dialog filled edge to edge by one text browser, which starts
 * at the index page.
 */
#include "app/desktop/HelpWindow.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace quiba::app {

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent), browser_(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("Quiba Help"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    browser_->setOpenExternalLinks(true);
    browser_->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
    resize(560, 480);
}

void THelpWindow::ShowTopic(const QString& anchor)
{
    // An anchor only scrolls within the page already loaded, while an empty one reloads the index.
    if (anchor.isEmpty())
        browser_->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
    else
        browser_->scrollToAnchor(anchor);
}

}  // namespace quiba::app

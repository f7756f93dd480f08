/*
 * Builds the About dialog entirely in its constructor. It stacks a large framed product title, the
 * version text and a maker line above a form of clickable links: the web and product pages under
 * one row, the support mail address under another. A single OK button accepts the dialog.
 */
#include "dialogs/AboutForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quiba::app {

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Quiba"));
    auto* product = new QLabel(QStringLiteral("Quiba"), this);
    product->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    product->setAlignment(Qt::AlignCenter);
    QFont big = product->font();
    // The title's size is the inherited point size plus 8, so a 9-point default font becomes a
    // 17-point bold title.
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    product->setFont(big);
    product->setObjectName(QStringLiteral("ProductName"));
    auto* version = new QLabel(QStringLiteral("Version 5.1.0\nDecember 9, 2002"), this);
    version->setAlignment(Qt::AlignHCenter);
    version->setObjectName(QStringLiteral("Version"));
    auto* vendor = new QLabel(QStringLiteral("Made by the Quiba developers"), this);
    vendor->setAlignment(Qt::AlignHCenter);

    // Each link is a rich-text label whose shown text is HTML-escaped, so characters such as & or
    // < display literally. The url goes into href unescaped. The label opens the link through the
    // desktop itself and takes the url as its object name.
    auto link = [this](const QString& url, const QString& text) {
        auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text.toHtmlEscaped()), this);
        label->setOpenExternalLinks(true);
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        label->setObjectName(url);
        return label;
    };
    auto* sites = new QVBoxLayout;
    sites->addWidget(link(WebSite, WebSite));
    sites->addWidget(link(ProductSite, QStringLiteral("Quiba: ") + ProductSite));
    auto* links = new QFormLayout;
    links->addRow(QStringLiteral("Web site:"), sites);
    // The mail row's href gains a mailto: scheme, while the label still shows the bare address.
    links->addRow(QStringLiteral("Email:"), link(QStringLiteral("mailto:") + SupportMail, SupportMail));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // Only the accept role exists, so OK is the only way this dialog's buttons close it.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(product);
    layout->addWidget(version);
    layout->addWidget(vendor);
    layout->addLayout(links);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

}  // namespace quiba::app

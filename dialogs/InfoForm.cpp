/*
 * Builds a read-only information box with one row per caption from Captions, each pairing the
 * caption with an empty, mouse-selectable label. The labels are kept by caption in values_, and
 * the caller fills them through Value(caption).
 */
#include "dialogs/InfoForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "uibase/DialogPlacement.h"

namespace quiba::app {

const QStringList& TInfoForm::Captions()
{
    static const QStringList captions = {"Filename:", "Compressed Size:",  "Uncompressed Size:", "Ratio:",
                                         "Files:",    "Compression Level:", "Encrypted:"};
    return captions;
}

TInfoForm::TInfoForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ZIP Information"));
    auto* group = new QGroupBox(QStringLiteral(" Zip Information "), this);
    auto* form = new QFormLayout(group);
    // Rows follow the Captions order. The map key is the caption text itself, colon included, so
    // Value needs the exact string.
    for (const QString& caption : Captions()) {
        auto* value = new QLabel(group);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, value);
        values_.insert(caption, value);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // Sizing to the rows first gives CentreOverWindow the final size to centre.
    adjustSize();
    CentreOverWindow(*this, parent);
}

}  // namespace quiba::app

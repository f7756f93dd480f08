/*
 * Edits a list of strings: Add appends the text typed in the field, Remove deletes the selected
 * row, and Items returns the rows in order. The list is refilled from the SetItems copy at every
 * showing, so edits made before an earlier close are dropped when the dialog is shown again.
 */
#include "dialogs/EditItems.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quiba::app {

TfrmEditItems::TfrmEditItems(QWidget* parent)
    : QDialog(parent), prompt_(new QLabel(this)), caption_(new QLabel(QStringLiteral("Items Name"), this)),
      field_(new QLineEdit(this)), add_(new QPushButton(QStringLiteral("Add"), this)), list_(new QListWidget(this)),
      remove_(new QPushButton(QStringLiteral("Remove"), this))
{
    // Add is the default button and OK and Cancel are not auto-default, so Enter in the field adds
    // the text instead of closing the dialog.
    add_->setDefault(true);
    add_->setEnabled(false);
    remove_->setEnabled(false);
    // Add is enabled only while the field holds text, so clearing the field after an add disables
    // it again.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { add_->setEnabled(!text.isEmpty()); });
    connect(add_, &QPushButton::clicked, this, &TfrmEditItems::AddItem);
    connect(remove_, &QPushButton::clicked, this, &TfrmEditItems::RemoveItem);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Once a row has been current, Remove is never disabled again here; RemoveItem checks the
        // selection itself.
        if (row >= 0)
            remove_->setEnabled(true);
    });
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setAutoDefault(false);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* entry = new QHBoxLayout;
    entry->addWidget(field_);
    entry->addWidget(add_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addLayout(entry);
    layout->addWidget(caption_);
    layout->addWidget(list_);
    layout->addWidget(remove_, 0, Qt::AlignRight);
    layout->addWidget(buttons);
}

void TfrmEditItems::SetPrompt(const QString& prompt)
{
    prompt_->setText(prompt);
}

void TfrmEditItems::SetListCaption(const QString& caption)
{
    caption_->setText(caption);
}

QStringList TfrmEditItems::Items() const
{
    QStringList items;
    for (int i = 0; i < list_->count(); ++i)
        items << list_->item(i)->text();
    return items;
}

void TfrmEditItems::showEvent(QShowEvent* event)
{
    list_->clear();
    list_->addItems(initial_);
    QDialog::showEvent(event);
}

void TfrmEditItems::AddItem()
{
    if (field_->text().isEmpty())
        return;
    // The same text can be added more than once.
    list_->addItem(field_->text());
    field_->clear();
    field_->setFocus();
}

void TfrmEditItems::RemoveItem()
{
    const int row = list_->currentRow();
    // Nothing happens unless there is a current row that is also selected.
    if (row < 0 || !list_->item(row)->isSelected())
        return;
    delete list_->takeItem(row);
    list_->setCurrentRow(-1);
    list_->clearSelection();
}

}  // namespace quiba::app

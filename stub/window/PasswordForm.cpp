/*
 * Builds the modal password box: the entry's name, a fixed question, a masked field, and OK and
 * Skip File buttons in one column. OK accepts and Skip File rejects, so the caller tells an
 * entered password from a skip by the result of exec().
 */
#include "PasswordForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quiba::stub {

TPassword::TPassword(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Password"));
    setModal(true);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("Label1"));
    auto* question = new QLabel(QStringLiteral("is encrypted with a password. Please enter the password"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit1"));
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("Button1"));
    ok_->setDefault(true);
    QFont bold = ok_->font();
    bold.setBold(true);
    ok_->setFont(bold);
    // OK starts disabled, and the textChanged connection below enables it only while the field
    // holds text, so OK cannot be pressed with an empty field.
    ok_->setEnabled(false);
    skip_ = new QPushButton(QStringLiteral("Skip File"), this);
    skip_->setObjectName(QStringLiteral("Button3"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(skip_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name_);
    layout->addWidget(question);
    layout->addWidget(edit_);
    layout->addLayout(buttons);
    // SetFixedSize pins the box to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) { ok_->setEnabled(!text.isEmpty()); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // Skip File and the Escape key both reject, and the caller takes either one as giving the
    // entry up.
    connect(skip_, &QPushButton::clicked, this, &QDialog::reject);
}

void TPassword::SetEntryName(const QString& name)
{
    name_->setText(name);
}

}  // namespace quiba::stub

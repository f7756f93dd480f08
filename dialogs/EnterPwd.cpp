#include "EnterPwd.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quiba::app {

TEnterPwd::TEnterPwd(QWidget* parent) : QDialog(parent), field_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Password"));
    auto* group = new QGroupBox(QStringLiteral(" Password "), this);
    auto* inner = new QVBoxLayout(group);
    auto* note = new QLabel(QStringLiteral("Note"), group);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    auto* text = new QLabel(QStringLiteral("The password will be applied to every file you subsequently add or extract "
                                           "from the current ZIP, and will be automatically cleared when the ZIP is "
                                           "closed."),
                            group);
    text->setWordWrap(true);
    field_->setEchoMode(QLineEdit::Password);
    inner->addWidget(note);
    inner->addWidget(text);
    inner->addWidget(field_);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

QString TEnterPwd::Password() const
{
    return field_->text();
}

}  // namespace quiba::app

/*
 * Asks for a password in a masked field, under a note on how the password is used. Password
 * returns the typed text, which is empty when nothing was typed; the dialog itself stores nothing.
 */
#include "dialogs/EnterPwd.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "uibase/DialogButtons.h"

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
    // The characters are masked on screen, but the text is kept exactly as entered.
    field_->setEchoMode(QLineEdit::Password);
    inner->addWidget(note);
    inner->addWidget(text);
    inner->addWidget(field_);

    QDialogButtonBox* buttons = MakeDialogButtons(*this, QStringLiteral("&OK"), QStringLiteral("&Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

QString TEnterPwd::Password() const
{
    // The field keeps its text after the dialog closes, until the dialog is destroyed.
    return field_->text();
}

}  // namespace quiba::app

/*
 * Builds a dialog's button row, parented to the dialog, whose accepting and cancelling roles close
 * the dialog through accept and reject.
 */
#include "uibase/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace quiba::app {

QDialogButtonBox* MakeDialogButtons(QDialog& dialog, const QString& okCaption, const QString& cancelCaption)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(okCaption, QDialogButtonBox::AcceptRole)->setDefault(true);
    // An empty cancel caption leaves only the default accepting button.
    if (!cancelCaption.isEmpty())
        buttons->addButton(cancelCaption, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

}  // namespace quiba::app

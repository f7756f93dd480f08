/*
 * Asks for a replacement password when one did not fit an entry. AskNewPassword is the entry
 * point: it beeps and builds a TInvalidPwdDlg prefilled with the failed password. It runs the
 * dialog through the prompts and returns either the typed password or, after an error message and
 * the optional cancel callback, an empty one.
 */
#include "dialogs/InvalidPwdDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "uibase/DialogButtons.h"
#include "uibase/DialogPlacement.h"
#include "uibase/Prompts.h"

namespace quiba::app {

TInvalidPwdDlg::TInvalidPwdDlg(const QString& fileName, const QString& failedPassword, QWidget* parent)
    : QDialog(parent), file_(new QLabel(QStringLiteral("File: ") + fileName, this)), field_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Invalid Password"));
    field_->setEchoMode(QLineEdit::Password);
    // The failed password is shown masked and fully selected, so typing replaces it while pressing
    // OK alone retries it unchanged.
    field_->setText(failedPassword);
    field_->selectAll();
    QDialogButtonBox* buttons = MakeDialogButtons(*this, QStringLiteral("OK"), QStringLiteral("Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter new password or Cancel to skip file:"), this));
    layout->addWidget(file_);
    layout->addWidget(field_);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

void TInvalidPwdDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred after the base show so that the dialog's size and its parent are final.
    CentreOverWindow(*this, parentWidget());
}

QString AskNewPassword(TPrompts& prompts, QWidget* window, const QString& fileName, const QString& failedPassword,
                       const std::function<void()>& cancelRun)
{
    QApplication::beep();
    // The normal cursor while the user answers, whatever the run had set.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The dialog lives on the stack for this call only; its text is read before it goes out of
    // scope.
    TInvalidPwdDlg dialog(fileName, failedPassword, window);
    QString answer;
    if (prompts.RunDialog(dialog) == QDialog::Accepted) {
        answer = dialog.PasswordField().text();
    } else {
        prompts.Message(QStringLiteral("Password Error"), QStringLiteral("Invalid Password for file ") + fileName,
                        MessageIcon::Error, mbOk, mbOk);
        // cancelRun may be empty. The answer stays empty either way, so the caller skips the
        // entry.
        if (cancelRun)
            cancelRun();
    }
    // Restored on both paths, matching the single setOverrideCursor above.
    QApplication::restoreOverrideCursor();
    return answer;
}

}  // namespace quiba::app

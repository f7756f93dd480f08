/*
 * Builds the modal question shown when a zip has no end record: a framed, wrapped explanation
 * above OK and Cancel buttons. The caller runs it and passes the result code to ModeFor to get the
 * reading mode. The dialog beeps whenever its window is activated.
 */
#include "dialogs/IncompleteZipDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "uibase/DialogButtons.h"

namespace quiba::app {

// Static so the wording can be read without building the dialog; the constructor shows this same
// text.
QString TIncompleteZipDlg::Text()
{
    return QStringLiteral("This zip file is not complete. It may be part of a muliple-disk zip file.  If so, press "
                          "CANCEL, then insert the last disk of the disk set and try again.  \n\n"
                          "If you think it may be a corrupted zip file, press OK and an attempt will be made to read "
                          "as much of the zip file as possible.\n\n"
                          "If downloaded this file form the Internet, try downloading again");
}

TIncompleteZipDlg::TIncompleteZipDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Incomplete Zip File!"));
    auto* group = new QGroupBox(QStringLiteral(" Incomplete Zip File "), this);
    auto* inner = new QVBoxLayout(group);
    auto* text = new QLabel(Text(), group);
    text->setWordWrap(true);
    inner->addWidget(text);
    QDialogButtonBox* buttons = MakeDialogButtons(*this, QStringLiteral("OK"), QStringLiteral("Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

quiba::TIncompleteZipMode TIncompleteZipDlg::ModeFor(int dialogResult)
{
    // Any result other than Accepted, including closing the window, maps to izAssumeMulti.
    return dialogResult == QDialog::Accepted ? quiba::izAssumeBad : quiba::izAssumeMulti;
}

bool TIncompleteZipDlg::event(QEvent* event)
{
    // Activation happens on first show and again each time the user returns to the window, so each
    // one beeps; the event still goes on to QDialog.
    if (event->type() == QEvent::WindowActivate)
        QApplication::beep();
    return QDialog::event(event);
}

}  // namespace quiba::app

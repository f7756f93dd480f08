/*
 * Qt versions of the prompts the window uses: message boxes, folder picking, modal dialogs,
 * opening files or addresses with the desktop, and starting detached programs. Each one translates
 * the stub's icon and button flags into Qt's and answers in the stub's own values. Boxes and
 * pickers are parented to the active window.
 */
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#include "StubPrompts.h"

namespace quiba::stub {

int QtStubPrompts::Message(const QString& caption, const QString& text, TStubIcon icon, int buttons)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case TStubIcon::Information: box.setIcon(QMessageBox::Information); break;
    case TStubIcon::Question: box.setIcon(QMessageBox::Question); break;
    case TStubIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case TStubIcon::None: break;
    }
    // Only the requested buttons are added; when No is present, it also answers Escape.
    QPushButton* ok = (buttons & sbOk) ? box.addButton(QMessageBox::Ok) : nullptr;
    QPushButton* yes = (buttons & sbYes) ? box.addButton(QMessageBox::Yes) : nullptr;
    QPushButton* no = (buttons & sbNo) ? box.addButton(QMessageBox::No) : nullptr;
    if (no)
        box.setEscapeButton(no);
    box.exec();
    // The null checks stop a button that was never added from matching a null clickedButton().
    // When nothing else matches, the answer is No if No was offered, otherwise Ok; with
    // sbYes|sbNo, for example, Escape gives sbNo.
    if (box.clickedButton() == yes && yes)
        return sbYes;
    if (box.clickedButton() == ok && ok)
        return sbOk;
    return no ? sbNo : sbOk;
}

bool QtStubPrompts::PickFolder(const QString& caption, const QString& startFolder, QString& chosen)
{
    const QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, startFolder);
    // An empty result means the user cancelled, and chosen is then left as it was.
    if (folder.isEmpty())
        return false;
    chosen = folder;
    return true;
}

int QtStubPrompts::RunDialog(QDialog& dialog)
{
    return dialog.exec();
}

bool QtStubPrompts::OpenWithDesktop(const QString& fileOrUrl)
{
    // A leading slash marks a local path, which becomes a file URL; anything else is parsed as a
    // URL as it stands.
    const QUrl url = fileOrUrl.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(fileOrUrl) : QUrl(fileOrUrl);
    return QDesktopServices::openUrl(url);
}

bool QtStubPrompts::StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    // The program is started detached and not waited for; the result only says whether it started.
    return QProcess::startDetached(program, arguments, workingFolder);
}

}  // namespace quiba::stub

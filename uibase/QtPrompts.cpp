/*
 * Implements TPrompts with real Qt dialogs, each run modally on the stored parent widget. Message
 * turns the MessageButton bit flags into Qt standard buttons and maps the pressed one back to a
 * flag. File dialogs pass their "Description|patterns" filter through ToQtFileFilter. Every
 * returned path is converted to native separators.
 */
#include "uibase/QtPrompts.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace quiba::app {
namespace {

struct ButtonPair {
    int ours;
    QMessageBox::StandardButton qt;
};

// Table order is the order in which buttons are added to the box; the same table maps Qt's answer
// back to our flag.
constexpr ButtonPair kButtons[] = {
    {mbOk, QMessageBox::Ok},         {mbCancel, QMessageBox::Cancel},     {mbYes, QMessageBox::Yes},
    {mbNo, QMessageBox::No},         {mbYesToAll, QMessageBox::YesToAll}, {mbNoToAll, QMessageBox::NoToAll},
    {mbAbort, QMessageBox::Abort},   {mbRetry, QMessageBox::Retry},       {mbIgnore, QMessageBox::Ignore},
};

QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

QString ToQtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Parts are taken in pairs of description and patterns; an unpaired last part is ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // A trailing "(...)" is removed from the description because the patterns are appended
        // again below. Requiring paren > 0 keeps a description that starts with "(" whole.
        const int paren = static_cast<int>(description.lastIndexOf(QLatin1Char('(')));
        if (paren > 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(paren).trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Example: "Zip Files (*.ZIP)|*.zip|All Files (*.*)|*.*" becomes "Zip Files (*.zip
            // *.ZIP);;All Files (*)". "*.*" turns into "*", and each pattern is listed in lower
            // and upper case with duplicates dropped, so either case matches on case-sensitive
            // file systems.
            const QString pattern = p.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : p.trimmed();
            for (const QString& variant : {pattern.toLower(), pattern.toUpper()})
                if (!patterns.contains(variant))
                    patterns << variant;
        }
        result << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result.join(QStringLiteral(";;"));
}

int QtPrompts::Message(const QString& caption, const QString& text, MessageIcon icon, int buttons,
                       int defaultButton)
{
    // Starts with no buttons so that only the offered ones appear.
    QMessageBox box(ToQtIcon(icon), caption, text, QMessageBox::NoButton, parent_);
    for (const auto& b : kButtons) {
        if (buttons & b.ours) {
            QPushButton* button = box.addButton(b.qt);
            if (b.ours == defaultButton)
                box.setDefaultButton(button);
        }
    }
    // exec returns the standard button that was pressed.
    const int answer = box.exec();
    for (const auto& b : kButtons)
        if (answer == b.qt)
            return b.ours;
    // Reached when no offered button matched, for instance when the box was closed without
    // pressing a button: falls back to Cancel if it was offered, otherwise to the default button.
    return (buttons & mbCancel) ? mbCancel : defaultButton;
}

// Runs a file dialog for the request; true with the chosen path when accepted.
static bool RunFileDialog(QWidget* parent, const FileDialogRequest& request, bool save, QString& chosen)
{
    QFileDialog dialog(parent, request.caption, request.startFolder, ToQtFileFilter(request.filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // DontConfirmOverwrite is the inverse of confirmOverwrite.
    if (save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    else
        dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // Also returns false when the dialog was accepted with no file selected.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = QDir::toNativeSeparators(dialog.selectedFiles().first());
    return true;
}

bool QtPrompts::OpenFile(const FileDialogRequest& request, QString& chosen)
{
    return RunFileDialog(parent_, request, false, chosen);
}

bool QtPrompts::SaveFile(const FileDialogRequest& request, QString& chosen)
{
    return RunFileDialog(parent_, request, true, chosen);
}

bool QtPrompts::PickFolder(const QString& caption, const QString& startFolder, QString& chosen)
{
    const QString folder = QFileDialog::getExistingDirectory(parent_, caption, startFolder);
    // An empty result means the picker was cancelled.
    if (folder.isEmpty())
        return false;
    chosen = QDir::toNativeSeparators(folder);
    return true;
}

bool QtPrompts::InputText(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    // value supplies the initial text and is replaced only when the user confirms, so a cancel
    // leaves it unchanged.
    const QString text = QInputDialog::getText(parent_, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

int QtPrompts::RunDialog(QDialog& dialog)
{
    return dialog.exec();
}

}  // namespace quiba::app

#pragma once
// TPrompts: the one seam through which the program asks the user anything: message
// boxes, questions, file dialogs, the folder picker, input boxes and the larger modal
// dialogs. The program installs QtPrompts; tests install a scripted implementation
// that records what was asked and gives prepared answers.

#include <QString>
#include <QStringList>

class QDialog;

namespace quiba::app {

enum class MessageIcon { None, Information, Warning, Error, Question };

// Buttons a message box offers, and the answers it gives.
enum MessageButton : int {
    mbOk = 0x1,
    mbCancel = 0x2,
    mbYes = 0x4,
    mbNo = 0x8,
    mbYesToAll = 0x10,
    mbNoToAll = 0x20,
    mbAbort = 0x40,
    mbRetry = 0x80,
    mbIgnore = 0x100,
};

struct FileDialogRequest {
    QString caption;
    QString filter;      // "Zip Files (*.ZIP)|*.zip|All Files (*.*)|*.*"
    QString startFolder;
    QString fileName;    // proposed name (save dialogs)
    bool mustExist = true;       // open: the file must exist
    bool confirmOverwrite = true;  // save: ask before replacing
};

class TPrompts {
public:
    virtual ~TPrompts() = default;

    // Returns the button chosen (one of the buttons offered); closing the box counts
    // as Cancel when offered, else as the default button.
    virtual int Message(const QString& caption, const QString& text, MessageIcon icon, int buttons,
                        int defaultButton) = 0;
    virtual bool OpenFile(const FileDialogRequest& request, QString& chosen) = 0;
    virtual bool SaveFile(const FileDialogRequest& request, QString& chosen) = 0;
    virtual bool PickFolder(const QString& caption, const QString& startFolder, QString& chosen) = 0;
    virtual bool InputText(const QString& caption, const QString& prompt, QString& value) = 0;
    // Runs a modal dialog; returns its result code (QDialog::Accepted / Rejected).
    virtual int RunDialog(QDialog& dialog) = 0;
};

// Converts a filter written as "Description|patterns|..." into the form Qt's file
// dialogs take; patterns match regardless of case.
QString ToQtFileFilter(const QString& filter);

}  // namespace quiba::app

#pragma once
// TStubPrompts: the one seam through which the self-extractor asks the user anything
// or hands something to the desktop: message boxes, the folder picker, the password
// box, opening documents and addresses, starting programs. The program installs
// QtStubPrompts; tests install a scripted one that records what was asked and started.

#include <QString>
#include <QStringList>

class QDialog;

namespace quiba::stub {

enum class TStubIcon { None, Information, Question, Error };
enum TStubButtons : int { sbOk = 0x1, sbYes = 0x2, sbNo = 0x4 };

class TStubPrompts {
public:
    virtual ~TStubPrompts() = default;

    // Returns the button chosen; closing the box counts as No where it is offered.
    virtual int Message(const QString& caption, const QString& text, TStubIcon icon, int buttons) = 0;
    virtual bool PickFolder(const QString& caption, const QString& startFolder, QString& chosen) = 0;
    // Runs a modal dialog (the password box); returns its result code.
    virtual int RunDialog(QDialog& dialog) = 0;
    // Opens a document or an address with the desktop's default program.
    virtual bool OpenWithDesktop(const QString& fileOrUrl) = 0;
    // Starts a program with its arguments, no shell between; false when it did not start.
    virtual bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) = 0;
};

class QtStubPrompts : public TStubPrompts {
public:
    int Message(const QString& caption, const QString& text, TStubIcon icon, int buttons) override;
    bool PickFolder(const QString& caption, const QString& startFolder, QString& chosen) override;
    int RunDialog(QDialog& dialog) override;
    bool OpenWithDesktop(const QString& fileOrUrl) override;
    bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
};

}  // namespace quiba::stub

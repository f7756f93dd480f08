#pragma once
// TZIPEXE: the dialog "Create Self-Extracting ZIP". Its fields are the settings the
// package's self-extractor shows and follows; "Create &EXE" hands them to the builder
// and closes the dialog whatever the build's outcome.

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace quiba::sfx {

class TZIPEXE : public QDialog {
    Q_OBJECT
public:
    explicit TZIPEXE(QWidget* parent = nullptr);

    // Called by "Create &EXE" before the dialog closes.
    std::function<void(TZIPEXE& dialog)> OnCreate;
    // Called by "&Help" with the topic to show.
    std::function<void(const QString& topic)> OnHelp;

    // The eleven settings lines from the fields (line 0 is the marker).
    QStringList SettingsLines() const;

    QLineEdit& CaptionEdit() { return *caption_; }
    QLineEdit& DirectoryEdit() { return *directory_; }
    QLineEdit& CommandEdit() { return *command_; }
    QLineEdit& MessageEdit() { return *message_; }
    QComboBox& AlignText() { return *alignment_; }
    QCheckBox& BoldText() { return *bold_; }
    QLineEdit& BtnCaption() { return *buttonCaption_; }
    QLineEdit& Edit2() { return *url_; }
    QComboBox& OverwriteMode() { return *overwrite_; }
    QCheckBox& ReplaceReadOnly() { return *replaceReadOnly_; }
    QToolButton& DirectoryMacros() { return *directoryMacros_; }
    QToolButton& CommandMacros() { return *commandMacros_; }
    QPushButton& BitBtn3() { return *create_; }
    QPushButton& BitBtn2() { return *cancel_; }
    QPushButton& Button1() { return *help_; }

private:
    QToolButton* MakeMacrosButton(QLineEdit& field, const QList<QPair<QString, QString>>& entries);

    QLineEdit* caption_ = nullptr;
    QLineEdit* directory_ = nullptr;
    QLineEdit* command_ = nullptr;
    QLineEdit* message_ = nullptr;
    QComboBox* alignment_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QLineEdit* buttonCaption_ = nullptr;
    QLineEdit* url_ = nullptr;
    QComboBox* overwrite_ = nullptr;
    QCheckBox* replaceReadOnly_ = nullptr;
    QToolButton* directoryMacros_ = nullptr;
    QToolButton* commandMacros_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
};

}  // namespace quiba::sfx

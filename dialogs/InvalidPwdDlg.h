#pragma once
// TInvalidPwdDlg: a password did not fit an entry; asks for another or skips the file.

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;

namespace quiba::app {

class TPrompts;

class TInvalidPwdDlg : public QDialog {
public:
    TInvalidPwdDlg(const QString& fileName, const QString& failedPassword, QWidget* parent = nullptr);
    QLineEdit& PasswordField() { return *field_; }
    QLabel& FileLabel() { return *file_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* file_;
    QLineEdit* field_;
};

// The whole question: beep, show the box through the prompts; OK gives the typed
// password, Cancel says "Invalid Password for file ...", calls cancelRun and gives an
// empty password (the entry is skipped).
QString AskNewPassword(TPrompts& prompts, QWidget* window, const QString& fileName, const QString& failedPassword,
                       const std::function<void()>& cancelRun);

}  // namespace quiba::app

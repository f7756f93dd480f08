#pragma once
// TEnterPwd: asks for the password applied to files added or extracted from now on.

#include <QDialog>

class QLineEdit;

namespace quiba::app {

class TEnterPwd : public QDialog {
public:
    explicit TEnterPwd(QWidget* parent = nullptr);
    QLineEdit& PasswordField() { return *field_; }
    QString Password() const;

private:
    QLineEdit* field_;
};

}  // namespace quiba::app

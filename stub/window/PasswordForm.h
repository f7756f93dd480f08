#pragma once
// TPassword: the box that asks for the password of an encrypted entry. Created once
// and shown again for every entry that needs it; the field keeps the last text typed.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quiba::stub {

class TPassword : public QDialog {
    Q_OBJECT
public:
    explicit TPassword(QWidget* parent = nullptr);

    // Puts the entry's name above the question.
    void SetEntryName(const QString& name);

    QLabel& Label1() { return *name_; }
    QLineEdit& Edit1() { return *edit_; }
    QPushButton& Button1() { return *ok_; }
    QPushButton& Button3() { return *skip_; }

private:
    QLabel* name_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* skip_ = nullptr;
};

}  // namespace quiba::stub

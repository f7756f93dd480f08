#pragma once
// TAssocDialog: offers to make Quiba the program for zip files (the start-up check that
// shows it is app/desktop/ZipAssociationCheck.h).

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quiba::app {

class TOptionsManager;

class TAssocDialog : public QDialog {
public:
    static QString Text();
    static QString Question();

    // The check box shows the inverse of ShowAssocDialog.
    TAssocDialog(TOptionsManager& options, QWidget* parent = nullptr);
    // Stores ShowAssocDialog as the inverse of the check box, at once, also when the
    // dialog was never shown.
    ~TAssocDialog() override;

    QCheckBox& NeverShow() { return *neverShow_; }
    QPushButton& YesButton() { return *yes_; }
    QPushButton& NoButton() { return *no_; }
    QLabel& QuestionLabel() { return *question_; }

    // Run by "&Yes" before the dialog closes: writes the association.
    std::function<void()> OnYes;

private:
    TOptionsManager& options_;
    QLabel* question_;
    QCheckBox* neverShow_;
    QPushButton* yes_;
    QPushButton* no_;
};

}  // namespace quiba::app

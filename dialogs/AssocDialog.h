#pragma once
// TAssocDialog: offers to make Quiba the program for zip files, and the start-up check
// that shows it when Quiba is not.

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quiba::app {

class TOptionsManager;
class TPrompts;
class TZipAssociation;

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

// The check made when the main window is first shown: when Quiba is not the program
// for zip files and the user has not turned the question off, the dialog asks; "&Yes"
// writes the association (a program that is missing, or a failure to write, is told
// in a message box).
void CheckZipAssociation(TOptionsManager& options, TPrompts& prompts, const TZipAssociation& association,
                         QWidget* parent);

}  // namespace quiba::app

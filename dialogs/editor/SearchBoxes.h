#pragma once
// The editor's find box and replace box: small boxes that stay open beside the text,
// each with its own search text and options; they ask their owner to act through the
// callbacks.

#include <QDialog>
#include <functional>

#include "dialogs/editor/TextSearch.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quiba::app {

class TFindBox : public QDialog {
public:
    explicit TFindBox(QWidget* parent = nullptr);

    QLineEdit& FindText() { return *findText_; }
    QCheckBox& WholeWord() { return *wholeWord_; }
    QCheckBox& MatchCase() { return *matchCase_; }
    QRadioButton& Up() { return *up_; }
    QRadioButton& Down() { return *down_; }
    QPushButton& FindNextButton() { return *findNext_; }
    TSearchOptions Options() const;

    std::function<void()> OnFindNext;

private:
    QLineEdit* findText_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
    QRadioButton* up_;
    QRadioButton* down_;
    QPushButton* findNext_;
};

class TReplaceBox : public QDialog {
public:
    explicit TReplaceBox(QWidget* parent = nullptr);

    QLineEdit& FindText() { return *findText_; }
    QLineEdit& ReplaceText() { return *replaceText_; }
    QCheckBox& WholeWord() { return *wholeWord_; }
    QCheckBox& MatchCase() { return *matchCase_; }
    QPushButton& FindNextButton() { return *findNext_; }
    QPushButton& ReplaceButton() { return *replace_; }
    QPushButton& ReplaceAllButton() { return *replaceAll_; }
    TSearchOptions Options() const;

    std::function<void()> OnFindNext;
    std::function<void()> OnReplace;
    std::function<void()> OnReplaceAll;

private:
    QLineEdit* findText_;
    QLineEdit* replaceText_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
    QPushButton* findNext_;
    QPushButton* replace_;
    QPushButton* replaceAll_;
};

}  // namespace quiba::app

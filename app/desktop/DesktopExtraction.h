#pragma once
// The desktop's "Extract Here" and "Extract to Folder" for archive files, started as
// `quiba --extract-here FILE...` or `quiba --extract-to-folder FILE...` (the actions
// quiba.desktop offers to file managers): each archive is extracted beside itself
// (ExtractHere.h) with no main window and no dialog, only a progress window with a
// Cancel button. Questions (a password, an existing file) come through the prompts.

#include <QDialog>
#include <QStringList>

#include "app/desktop/ExtractHere.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace quiba::app {

class TPrompts;

// True when the arguments (without the program) start with one of the two options;
// place and the archives named after it are filled in.
bool ParseDesktopExtraction(const QStringList& arguments, TExtractPlace& place, QStringList& archives);

class TExtractProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit TExtractProgressWindow(QWidget* parent = nullptr);
    QLabel& Status() { return *status_; }
    QProgressBar& Bar() { return *bar_; }
    QPushButton& CancelButton() { return *cancel_; }
    bool CancelRequested = false;

private:
    QLabel* status_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

// Extracts every archive in turn; a failure is shown and the next archive follows.
// Returns the program's exit status: 0 when every archive was extracted whole.
// workers: the engine's thread setting (0: one per core).
int RunDesktopExtraction(const QStringList& archives, TExtractPlace place, TPrompts& prompts,
                         unsigned workers = 0);

}  // namespace quiba::app

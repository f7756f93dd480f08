#pragma once
// The help window: the program's help pages, built into the program. Each help context
// number is an anchor of the pages ("#190" is the tutorial).

#include <QDialog>

class QTextBrowser;

namespace quiba::app {

class THelpWindow : public QDialog {
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    // Shows the page at an anchor (empty: the top).
    void ShowTopic(const QString& anchor);
    QTextBrowser& Browser() { return *browser_; }

private:
    QTextBrowser* browser_;
};

}  // namespace quiba::app

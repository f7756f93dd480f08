#pragma once
// TCommentEditor: edits the archive comment.

#include <QDialog>

class QPlainTextEdit;

namespace quiba::app {

class TCommentEditor : public QDialog {
public:
    explicit TCommentEditor(QWidget* parent = nullptr);
    QPlainTextEdit& Editor() { return *editor_; }
    // Title "Editing Zip Comment for <name>" and the current comment.
    void Prepare(const QString& archiveFileName, const QString& comment);

private:
    QPlainTextEdit* editor_;
};

}  // namespace quiba::app

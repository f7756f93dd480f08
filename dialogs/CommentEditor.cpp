/*
 * A plain-text dialog for an archive comment. Prepare sets the title from the archive name and
 * loads the comment, and Editor() gives access to the edited text after OK.
 */
#include "dialogs/CommentEditor.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "uibase/DialogButtons.h"

namespace quiba::app {

TCommentEditor::TCommentEditor(QWidget* parent) : QDialog(parent), editor_(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Comments"));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab inserts a tab character into the comment instead of moving focus.
    editor_->setTabChangesFocus(false);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QDialogButtonBox* buttons = MakeDialogButtons(*this, QStringLiteral("OK"), QStringLiteral("Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor_);
    layout->addWidget(buttons);
    resize(480, 320);
}

void TCommentEditor::Prepare(const QString& archiveFileName, const QString& comment)
{
    editor_->clear();
    setWindowTitle(QStringLiteral("Editing Zip Comment for ") + archiveFileName);
    editor_->setPlainText(comment);
}

}  // namespace quiba::app

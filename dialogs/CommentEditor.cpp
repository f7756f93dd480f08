#include "CommentEditor.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quiba::app {

TCommentEditor::TCommentEditor(QWidget* parent) : QDialog(parent), editor_(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Comments"));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setTabChangesFocus(false);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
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

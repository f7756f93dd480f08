/*
 * Builds the question shown when Quiba is not the program for ZIP files: an icon, the explanation
 * from Text(), the bold Question() and Yes/No buttons above a "never display" check box. The check
 * box is loaded from optShowAssocDialog in the constructor and written back in the destructor, so
 * the choice is kept whichever button closes the dialog, and also when it is never shown. Yes runs
 * OnYes, when one is set, and only then accepts; No only rejects.
 */
#include "dialogs/AssocDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "uibase/Options.h"
#include "uibase/Prompts.h"

namespace quiba::app {

QString TAssocDialog::Text()
{
    return QStringLiteral("For full access to Quiba's shell interface, Quiba must be properly associated with ZIP "
                          "files. However, Quiba is not currently associated with ZIP files.");
}

QString TAssocDialog::Question()
{
    return QStringLiteral("Associate Quiba with ZIP files now?");
}

TAssocDialog::TAssocDialog(TOptionsManager& options, QWidget* parent)
    : QDialog(parent), options_(options), question_(new QLabel(Question(), this)),
      neverShow_(new QCheckBox(QStringLiteral("Never display this message again"), this))
{
    setWindowTitle(QStringLiteral("Quiba"));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* text = new QLabel(Text(), this);
    text->setWordWrap(true);
    QFont bold = question_->font();
    bold.setBold(true);
    question_->setFont(bold);
    auto* buttons = new QDialogButtonBox(this);
    yes_ = buttons->addButton(QStringLiteral("&Yes"), QDialogButtonBox::AcceptRole);
    no_ = buttons->addButton(QStringLiteral("&No"), QDialogButtonBox::RejectRole);
    // Yes is the default button, so Enter accepts and runs OnYes.
    yes_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (OnYes)
            OnYes();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The box is checked exactly when optShowAssocDialog reads as false.
    neverShow_->setChecked(!options_.GetOption(optShowAssocDialog).toBool());

    auto* texts = new QVBoxLayout;
    texts->addWidget(text);
    texts->addWidget(question_);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    layout->addWidget(neverShow_);
    setMinimumWidth(420);
}

TAssocDialog::~TAssocDialog()
{
    // A ticked box stores false, so the dialog is not offered again.
    options_.SetOption(optShowAssocDialog, !neverShow_->isChecked(), true);
}

}  // namespace quiba::app

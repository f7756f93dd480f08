/*
 * Builds the find and replace boxes as plain dialogs with their own layouts. Each action button
 * goes through Connect to a std::function member that the owner sets, so the boxes do no searching
 * themselves. Cancel only hides a box, which keeps its text and options for the next time it is
 * shown. Options packs the state of the check boxes into a TSearchOptions for the owner's search.
 */
#include "dialogs/editor/SearchBoxes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quiba::app {

namespace {

// Calls the callback when it is set.
void Connect(QPushButton* button, std::function<void()>& callback)
{
    // The lambda captures the std::function member by reference and reads it at click time, so the
    // owner can set or replace the callback after construction. The connection's context is the
    // button, a child of the box, so the connection ends before the member does.
    QObject::connect(button, &QPushButton::clicked, button, [&callback] {
        if (callback)
            callback();
    });
}

// The text field and the buttons beside it; the buttons act only while there is text.
void EnableWithText(QLineEdit* text, const QList<QPushButton*>& buttons)
{
    // The pointers and the button list are captured by copy, so the lambda outlives this call.
    auto update = [text, buttons] {
        for (QPushButton* button : buttons)
            button->setEnabled(!text->text().isEmpty());
    };
    QObject::connect(text, &QLineEdit::textChanged, text, update);
    // Running the update once here means the buttons start disabled while the field is empty.
    update();
}

}  // namespace

TFindBox::TFindBox(QWidget* parent)
    : QDialog(parent),
      findText_(new QLineEdit(this)),
      wholeWord_(new QCheckBox(QStringLiteral("Match &whole word only"), this)),
      matchCase_(new QCheckBox(QStringLiteral("Match &case"), this)),
      up_(new QRadioButton(QStringLiteral("&Up"), this)),
      down_(new QRadioButton(QStringLiteral("&Down"), this)),
      findNext_(new QPushButton(QStringLiteral("&Find Next"), this))
{
    setWindowTitle(QStringLiteral("Find"));
    // Searches go downward unless Up is picked.
    down_->setChecked(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // As the default button, Find Next is pressed by Enter typed in the text field.
    findNext_->setDefault(true);
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fi&nd what:"), findText_);
    auto* options = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    checks->addWidget(wholeWord_);
    checks->addWidget(matchCase_);
    options->addLayout(checks);
    options->addWidget(direction);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addLayout(options);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(findNext_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);

    // OnFindNext is still empty at this point, but Connect reads it when the button is clicked.
    Connect(findNext_, OnFindNext);
    // Hiding keeps the dialog and its contents alive rather than destroying them.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    EnableWithText(findText_, {findNext_});
}

TSearchOptions TFindBox::Options() const
{
    // The third value is the Up button's state, so with Down checked it is false.
    return {matchCase_->isChecked(), wholeWord_->isChecked(), up_->isChecked()};
}

TReplaceBox::TReplaceBox(QWidget* parent)
    : QDialog(parent),
      findText_(new QLineEdit(this)),
      replaceText_(new QLineEdit(this)),
      wholeWord_(new QCheckBox(QStringLiteral("Match &whole word only"), this)),
      matchCase_(new QCheckBox(QStringLiteral("Match &case"), this)),
      findNext_(new QPushButton(QStringLiteral("&Find Next"), this)),
      replace_(new QPushButton(QStringLiteral("&Replace"), this)),
      replaceAll_(new QPushButton(QStringLiteral("Replace &All"), this))
{
    setWindowTitle(QStringLiteral("Replace"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    findNext_->setDefault(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fi&nd what:"), findText_);
    form->addRow(QStringLiteral("Re&place with:"), replaceText_);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(wholeWord_);
    left->addWidget(matchCase_);
    left->addStretch();
    auto* buttons = new QVBoxLayout;
    // The buttons are stacked top to bottom in this order, with the stretch below pushing them to
    // the top.
    for (QPushButton* button : {findNext_, replace_, replaceAll_, cancel})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);

    Connect(findNext_, OnFindNext);
    Connect(replace_, OnReplace);
    Connect(replaceAll_, OnReplaceAll);
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    // The three action buttons need find text, but an empty replacement text is allowed.
    EnableWithText(findText_, {findNext_, replace_, replaceAll_});
}

TSearchOptions TReplaceBox::Options() const
{
    // The replace box always searches down.
    return {matchCase_->isChecked(), wholeWord_->isChecked(), false};
}

}  // namespace quiba::app

/*
 * Asks what to do with files dropped from another application and remembers the answer in
 * QSettings under three names, one per radio button, each holding "1" or "0". The constructor
 * reads them, the destructor writes all three back, and Choice maps the closed dialog's state to a
 * number. Without an open archive, the add option is disabled.
 */
#include "dialogs/DragDrop.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

#include "uibase/DialogButtons.h"

namespace quiba::app {

namespace {
const char* const kValueNames[] = {"DDOpenFirst", "DDAddSelected", "DDIgnore"};
}

TDragDrop::TDragDrop(QSettings& settings, bool archiveOpen, QWidget* parent)
    : QDialog(parent), settings_(settings),
      open_(new QRadioButton(QStringLiteral("Open First Selected ZIP File"), this)),
      add_(new QRadioButton(QStringLiteral("Add Selected FiIe(s) to ZIP"), this)),
      ignore_(new QRadioButton(QStringLiteral("Ignore the Dropped Files"), this))
{
    setWindowTitle(QStringLiteral("Confirm Action"));
    auto* group = new QGroupBox(QStringLiteral(" Drag and Drop Options "), this);
    auto* inner = new QVBoxLayout(group);
    auto* headline = new QLabel(QStringLiteral("You have drag and dropped files from an external application."), group);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    inner->addWidget(headline);
    inner->addWidget(new QLabel(QStringLiteral("What do you wish to do with the dropped files?"), group));
    QRadioButton* choices[] = {open_, add_, ignore_};
    for (QRadioButton* choice : choices)
        inner->addWidget(choice);
    // Open is the default, and a stored "1" then overrides it. If several names hold "1", the last
    // one read wins, since checking a radio button unchecks its siblings.
    open_->setChecked(true);
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(kValueNames[i]);
        if (settings_.contains(name) && settings_.value(name).toString() == QStringLiteral("1"))
            choices[i]->setChecked(true);
    }
    if (!archiveOpen) {
        // A remembered "add" falls back to "open" rather than leaving a disabled button checked.
        if (add_->isChecked())
            open_->setChecked(true);
        add_->setEnabled(false);
    }
    QDialogButtonBox* buttons = MakeDialogButtons(*this, QStringLiteral("&OK"), QStringLiteral("&Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

TDragDrop::~TDragDrop()
{
    const QRadioButton* choices[] = {open_, add_, ignore_};
    for (int i = 0; i < 3; ++i)
        settings_.setValue(QString::fromLatin1(kValueNames[i]),
                           choices[i]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

int TDragDrop::Choice() const
{
    // Cancel counts as ignore, whatever button is checked.
    if (result() != QDialog::Accepted || ignore_->isChecked())
        return 2;
    return add_->isChecked() ? 1 : 0;
}

}  // namespace quiba::app

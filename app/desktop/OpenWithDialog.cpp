/*
 * Builds the Open With dialog, which holds a list of the given applications in their given order
 * and a line for a command of one's own. OK, Cancel or a double-click on an item closes it. Chosen
 * reads the result afterwards: a typed command wins over the list, and otherwise the current row
 * indexes applications_, which the list mirrors item for item.
 */
#include "app/desktop/OpenWithDialog.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace quiba::app {

TOpenWithDialog::TOpenWithDialog(const QString& fileName, const QList<TDesktopApplication>& applications,
                                 QWidget* parent)
    : QDialog(parent), applications_(applications), list_(new QListWidget(this)), other_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Open With"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Choose the program to open %1 with:").arg(fileName), this));
    list_->setObjectName(QStringLiteral("Applications"));
    for (const TDesktopApplication& app : applications_)
        new QListWidgetItem(QIcon::fromTheme(app.icon), app.name, list_);
    // With no applications nothing is selected, and Chosen then returns false unless a command is
    // typed.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    layout->addWidget(list_, 1);
    auto* otherLabel = new QLabel(QStringLiteral("&Other program:"), this);
    otherLabel->setBuddy(other_);
    other_->setObjectName(QStringLiteral("OtherCommand"));
    layout->addWidget(otherLabel);
    layout->addWidget(other_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // Typing a command means that command, not the application still selected above.
    connect(other_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.trimmed().isEmpty())
            list_->clearSelection();
    });
    layout->addWidget(buttons);
    resize(420, 360);
}

bool TOpenWithDialog::Chosen(TDesktopApplication& app) const
{
    const QString command = other_->text().trimmed();
    if (!command.isEmpty()) {
        // Resetting first keeps nothing from an earlier value of app, and the command serves as
        // both name and exec.
        app = {};
        app.name = command;
        app.exec = command;
        return true;
    }
    const int row = list_->currentRow();
    // Typing a command clears the selection but keeps the current row, so a command line emptied
    // again must not fall back to that row.
    if (row < 0 || row >= applications_.size() || list_->selectedItems().isEmpty())
        return false;
    app = applications_.at(row);
    return true;
}

}  // namespace quiba::app

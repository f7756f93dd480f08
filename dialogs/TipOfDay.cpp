/*
 * Shows one tip at a time from a fixed table numbered 1 to TipCount, with a counter and a check
 * box for showing tips at start-up. The constructor reads the last tip shown and the check box
 * from the options, then moves on to the next tip. Every close writes both values back, so the
 * next start continues where this one ended.
 */
#include "dialogs/TipOfDay.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "uibase/Options.h"

namespace quiba::app {

QString TTipOfDay::TipText(int n)
{
    static const char* const tips[TipCount] = {
        "Welcome to Quiba. You can visit the Quiba Resource Center at: https://quiba.example.org/",
        "For more information about Quiba and other products go to: https://quiba.example.org/products/",
        "You can use drag and drop to quickly extract files from a Zip. All you have to do is select the file(s) and "
        "drag it to the Explorer",
        "You can use Edit->Cut, Edit->Copy to quickly extract files from a Zip and paste them (with the Explorer) "
        "wherever you like",
        "You can copy from the Explorer files and select Edit->Paste in Quiba to Add them to a Zip file",
        "You can configure a File Style, to be able to quickly recognize files of any given type. To do this, go to "
        "Tools->Options and click on File Styles.",
        "Quiba allows to view image files quickly and easily. To do this, select an image file, and click on View "
        "Image or press F5.",
        "You can edit Zip files from within Quiba, to do this click on Edit or press F5",
        "You can execute files with its Windows association application by pressing F9.",
        "You can change the look and feel of Quiba by going to Tools->Options and clicking on the Look and Feel tab.",
        "You can edit the comments of any given file inside a Zip by right clicking on it.",
        "You can execute any file using its Windows association by double clicking on it.",
        "You can do simple image edition from within Quiba, just go to the internal image viewer.",
        "This is the last Tip. You can turn them off now",
    };
    // Tips are numbered from 1; any number outside 1..TipCount gives an empty string.
    return (n >= 1 && n <= TipCount) ? QString::fromLatin1(tips[n - 1]) : QString();
}

TTipOfDay::TTipOfDay(TOptionsManager& options, QWidget* parent)
    : QDialog(parent), options_(options), tip_(new QLabel(this)), counter_(new QLabel(this)),
      showOnStartup_(new QCheckBox(QStringLiteral("Show Tips on Startup"), this))
{
    setWindowTitle(QStringLiteral("Tip of the Day"));
    auto* heading = new QLabel(QStringLiteral("Did you know..."), this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    heading->setFont(bold);
    tip_->setWordWrap(true);
    tip_->setMinimumHeight(80);
    tip_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Enter presses OK, which closes the dialog through accept and therefore through done.
    ok->setDefault(true);
    auto* next = new QPushButton(QStringLiteral("Next Tip"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(next, &QPushButton::clicked, this, &TTipOfDay::NextTip);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(showOnStartup_);
    bottom->addStretch();
    bottom->addWidget(counter_);
    bottom->addWidget(next);
    bottom->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(tip_);
    layout->addLayout(bottom);
    setMinimumWidth(480);

    showOnStartup_->setChecked(options_.GetOption(optStartupTips).toBool());
    current_ = options_.GetOption(optLastTip).toInt();
    // Shows the tip after the stored one: a stored 3 shows tip 4, and a stored TipCount, or a
    // value out of range, shows tip 1.
    NextTip();
}

void TTipOfDay::NextTip()
{
    // Wraps round: any value outside 0..TipCount-1 restarts at 0, so the increment lands on 1;
    // e.g. after tip 14 comes tip 1.
    if (current_ >= TipCount || current_ < 0)
        current_ = 0;
    ++current_;
    tip_->setText(TipText(current_));
    counter_->setText(QStringLiteral("Tip %1 of %2").arg(current_).arg(TipCount));
}

// QDialog sends accept, reject and a closed window through done, so the position and the box are
// saved however the dialog ends.
void TTipOfDay::done(int result)
{
    options_.SetOption(optLastTip, current_, true);
    options_.SetOption(optStartupTips, showOnStartup_->isChecked(), true);
    QDialog::done(result);
}

}  // namespace quiba::app

/*
 * Lays out the modal dialog whose fields become a self-extracting package's settings. Three groups
 * hold the extraction folder and command, the message with its alignment and weight, and the
 * remaining options, with Create, Cancel and Help below. The folder and command fields each get a
 * Macros menu that inserts placeholder texts at the caret. SettingsLines reads the widgets into
 * the fixed-order lines that TSfxBuilder::Build composes into the archive comment. Create calls
 * OnCreate and then closes the dialog with accept.
 */
#include "ZipExeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "SfxSettingsBlock.h"

namespace quiba::sfx {

namespace {

QString TrueFalse(bool on)
{
    // The settings block stores check boxes as these words.
    return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// A label above its field, as the dialog's groups lay them out.
void AddLabelled(QVBoxLayout& layout, const QString& label, QWidget* field, QWidget* parent)
{
    // The label is given the parent explicitly; the field comes already parented.
    layout.addWidget(new QLabel(label, parent));
    layout.addWidget(field);
}

}  // namespace

TZIPEXE::TZIPEXE(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Create Self-Extracting ZIP"));
    setModal(true);

    auto* extraction = new QGroupBox(QStringLiteral("Extraction"), this);
    auto* extractionLayout = new QVBoxLayout(extraction);
    caption_ = new QLineEdit(extraction);
    caption_->setObjectName(QStringLiteral("CaptionEdit"));
    AddLabelled(*extractionLayout, QStringLiteral("Caption of the Self Extracting Archive Program:"), caption_,
                extraction);
    directory_ = new QLineEdit(extraction);
    directory_->setObjectName(QStringLiteral("DirectoryEdit"));
    // The same four macros as the command's menu, but with kMacroDir last as the execution
    // directory; the command's menu offers it first as the extraction directory.
    directoryMacros_ = MakeMacrosButton(*directory_, {{QStringLiteral("Temporal Directory"), kMacroTemp},
                                                      {QStringLiteral("Windows Directory"), kMacroWin},
                                                      {QStringLiteral("System Directory"), kMacroSys},
                                                      {QStringLiteral("Execution Directory"), kMacroDir}});
    auto* directoryRow = new QWidget(extraction);
    auto* directoryRowLayout = new QHBoxLayout(directoryRow);
    // Zero margins keep the row aligned with the plain fields in the group.
    directoryRowLayout->setContentsMargins(0, 0, 0, 0);
    directoryRowLayout->addWidget(directory_, 1);
    directoryRowLayout->addWidget(directoryMacros_);
    AddLabelled(*extractionLayout,
                QStringLiteral("Default Extract Directory on User's Computer (empty for execution directory)"),
                directoryRow, extraction);
    command_ = new QLineEdit(extraction);
    command_->setObjectName(QStringLiteral("CommandEdit"));
    commandMacros_ = MakeMacrosButton(*command_, {{QStringLiteral("Extraction Directory"), kMacroDir},
                                                  {QStringLiteral("Temporal Directory"), kMacroTemp},
                                                  {QStringLiteral("Windows Directory"), kMacroWin},
                                                  {QStringLiteral("System Directory"), kMacroSys}});
    auto* commandRow = new QWidget(extraction);
    auto* commandRowLayout = new QHBoxLayout(commandRow);
    commandRowLayout->setContentsMargins(0, 0, 0, 0);
    commandRowLayout->addWidget(command_, 1);
    commandRowLayout->addWidget(commandMacros_);
    AddLabelled(*extractionLayout, QStringLiteral("Command Line to Execute After Extraction:"), commandRow,
                extraction);

    auto* message = new QGroupBox(QStringLiteral("Message"), this);
    auto* messageLayout = new QVBoxLayout(message);
    message_ = new QLineEdit(message);
    message_->setObjectName(QStringLiteral("MessageEdit"));
    AddLabelled(*messageLayout, QStringLiteral("Text"), message_, message);
    alignment_ = new QComboBox(message);
    alignment_->setObjectName(QStringLiteral("AlignText"));
    // The item order is the stored value: SettingsLines writes the index, so Left is "0", Right
    // "1" and Center "2".
    alignment_->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")});
    alignment_->setCurrentIndex(0);
    bold_ = new QCheckBox(QStringLiteral("Bold"), message);
    bold_->setObjectName(QStringLiteral("BoldText"));
    auto* alignmentRow = new QHBoxLayout;
    alignmentRow->addWidget(new QLabel(QStringLiteral("Alignment"), message));
    alignmentRow->addWidget(alignment_);
    alignmentRow->addWidget(bold_);
    alignmentRow->addStretch();
    messageLayout->addLayout(alignmentRow);

    auto* misc = new QGroupBox(QStringLiteral("Misc"), this);
    auto* miscLayout = new QFormLayout(misc);
    buttonCaption_ = new QLineEdit(misc);
    buttonCaption_->setObjectName(QStringLiteral("BtnCaption"));
    miscLayout->addRow(QStringLiteral("Start Button Caption:"), buttonCaption_);
    url_ = new QLineEdit(misc);
    url_->setObjectName(QStringLiteral("Edit2"));
    miscLayout->addRow(QStringLiteral("Custom URL:"), url_);
    overwrite_ = new QComboBox(misc);
    overwrite_->setObjectName(QStringLiteral("OverwriteMode"));
    // The order fixes the stored overwrite value, "0" for Ask User through "4" for If Older; the
    // default index 1 is Always.
    overwrite_->addItems({QStringLiteral("Ask User"), QStringLiteral("Always"), QStringLiteral("Never"),
                          QStringLiteral("If Newer"), QStringLiteral("If Older")});
    overwrite_->setCurrentIndex(1);
    miscLayout->addRow(QStringLiteral("Overwrite Mode:"), overwrite_);
    replaceReadOnly_ = new QCheckBox(QStringLiteral("Replace Read-Only Files"), misc);
    replaceReadOnly_->setObjectName(QStringLiteral("ReplaceReadOnly"));
    miscLayout->addRow(replaceReadOnly_);

    create_ = new QPushButton(QStringLiteral("Create &EXE"), this);
    create_->setObjectName(QStringLiteral("BitBtn3"));
    // Enter triggers Create; Help is kept from taking the default role when it has focus.
    create_->setDefault(true);
    QFont bold = create_->font();
    bold.setBold(true);
    create_->setFont(bold);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("BitBtn2"));
    help_ = new QPushButton(QStringLiteral("&Help"), this);
    help_->setObjectName(QStringLiteral("Button1"));
    help_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(create_);
    buttons->addWidget(cancel_);
    buttons->addWidget(help_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(extraction);
    layout->addWidget(message);
    layout->addWidget(misc);
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(460);

    connect(create_, &QPushButton::clicked, this, [this] {
        // OnCreate runs while the widgets are still live, so it can read SettingsLines; the dialog
        // is accepted even with no handler set.
        if (OnCreate)
            OnCreate(*this);
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Help leaves the dialog open and passes a fixed topic string to OnHelp.
    connect(help_, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(QStringLiteral("130"));
    });
}

QToolButton* TZIPEXE::MakeMacrosButton(QLineEdit& field, const QList<QPair<QString, QString>>& entries)
{
    auto* button = new QToolButton(this);
    button->setText(QStringLiteral("Macros"));
    // One click opens the menu; the menu is parented to the button and goes with it.
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    for (const auto& [text, macro] : entries) {
        const QString inserted = macro;
        QLineEdit* target = &field;
        // insert() replaces the selection and leaves the caret after the macro.
        menu->addAction(text, target, [target, inserted] { target->insert(inserted); });
    }
    button->setMenu(menu);
    return button;
}

QStringList TZIPEXE::SettingsLines() const
{
    // Starts with kSfxLineCount empty strings so every slot exists before it is filled by its
    // shared index.
    QStringList lines(kSfxLineCount);
    lines[slMarker] = kSfxMarker;
    lines[slCaption] = caption_->text();
    lines[slDirectory] = directory_->text();
    lines[slCommand] = command_->text();
    lines[slMessage] = message_->text();
    lines[slBold] = TrueFalse(bold_->isChecked());
    // Stored as the combo index, so "If Newer" becomes "3".
    lines[slOverwriteMode] = QString::number(overwrite_->currentIndex());
    lines[slReplaceReadOnly] = TrueFalse(replaceReadOnly_->isChecked());
    lines[slButtonCaption] = buttonCaption_->text();
    lines[slUrl] = url_->text();
    lines[slAlignment] = QString::number(alignment_->currentIndex());
    return lines;
}

}  // namespace quiba::sfx

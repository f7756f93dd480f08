/*
 * Builds and drives the self-extractor's main dialog. The constructor creates the widgets, opens
 * the package through the engine and turns its archive comment into setup_, which ApplySetup
 * copies into the controls before ConnectEngineEvents wires the engine's callbacks to progress,
 * status and prompts. Extract1Click copies the user's choices into the engine and runs the
 * extraction inside the click; extracting_ then blocks a second click, Exit and closing, while the
 * engine's ProcessMessages callback keeps the window working. Every message, folder choice and
 * program start goes through prompts_.
 */
#include "StubMainForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "AfterExtractCommand.h"
#include "PasswordForm.h"
#include "base/Exception.h"

namespace quiba::stub {

namespace {

const QString kCredit = QStringLiteral("Quiba SFX 5.0 - self-extracting archive made with Quiba");

// Any value other than waRight or waCenter, including one out of range, gives left alignment.
Qt::Alignment WelcomeAlignment(int alignment)
{
    switch (alignment) {
    case waRight: return Qt::AlignRight | Qt::AlignVCenter;
    case waCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

void MakeBold(QWidget& widget)
{
    // font() returns a copy, so the bold flag only takes effect once it is set back on the widget.
    QFont font = widget.font();
    font.setBold(true);
    widget.setFont(font);
}

}  // namespace

TMainForm::TMainForm(const QString& packagePath, const QString& managerPath, TStubPrompts& prompts,
                     const TSystemFolders& folders, QWidget* parent)
    : QDialog(parent), prompts_(prompts), folders_(folders), managerPath_(managerPath)
{
    setWindowTitle(kStubTitle);
    // A fixed dialog border: the window keeps the size its layout gives it.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The widgets must exist before the tooltip, ApplySetup and the engine callbacks below, which
    // all dereference them.
    CreateControls();
    // One password dialog is made here and reused for every bad-password prompt.
    password_ = new TPassword(this);

    // Run Quiba is allowed only when a path was recorded and it names an existing file; a folder
    // does not count.
    runQuibaAllowed_ = !managerPath_.isEmpty() && QFileInfo(managerPath_).isFile();
    runQuiba_->setToolTip(runQuibaAllowed_ ? managerPath_
                                           : QStringLiteral("Quiba was not found: no \"Quiba 5.0 Path\" naming a "
                                                            "program in its settings (%1)")
                                                 .arg(managerPath_.isEmpty() ? QStringLiteral("not recorded")
                                                                             : managerPath_));
    const QString packageFolder = PackageFolder(packagePath);
    // A package without an archive gives an empty comment to ApplySettings, and ExtractPackage
    // later extracts nothing.
    setup_ = ApplySettings(engine_.OpenPackage(packagePath), packageFolder, folders_);
    ApplySetup();
    // The callbacks are connected last; none of them fires before the first extraction.
    ConnectEngineEvents();
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateControls()
{
    title_ = new QLabel(kDefaultTitle, this);
    title_->setObjectName(QStringLiteral("Panel1"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setAutoFillBackground(true);
    // The banner swaps the dialog's window and text colors, so it shows as light text on a dark
    // band in a light theme.
    QPalette inverse = title_->palette();
    inverse.setColor(QPalette::Window, palette().color(QPalette::WindowText));
    inverse.setColor(QPalette::WindowText, palette().color(QPalette::Window));
    title_->setPalette(inverse);
    title_->setMargin(8);
    MakeBold(*title_);

    welcome_ = new QLabel(kDefaultWelcome, this);
    welcome_->setObjectName(QStringLiteral("CustomLabel1"));
    welcome_->setWordWrap(true);
    welcome_->setMinimumHeight(48);

    extractTo_ = new QGroupBox(QStringLiteral("Extract To: "), this);
    custom_ = new QRadioButton(QStringLiteral("Custom:"), extractTo_);
    custom_->setChecked(true);
    folder_ = new QLineEdit(extractTo_);
    folder_->setObjectName(QStringLiteral("Edit1"));
    folder_->setMinimumWidth(300);
    browse_ = new QPushButton(QStringLiteral("..."), extractTo_);
    browse_->setObjectName(QStringLiteral("Browse1"));
    browse_->setFixedWidth(32);
    temp_ = new QRadioButton(QStringLiteral("System Temporal Directory"), extractTo_);
    auto* extractToLayout = new QGridLayout(extractTo_);
    extractToLayout->addWidget(custom_, 0, 0);
    extractToLayout->addWidget(folder_, 0, 1);
    extractToLayout->addWidget(browse_, 0, 2);
    extractToLayout->addWidget(temp_, 1, 0, 1, 3);

    overwriteBox_ = new QGroupBox(QStringLiteral("Overwrite Mode: "), this);
    // The group's ids are the indexes into modes, and Extract1Click casts the checked id straight
    // to TUZOverwriteMode, so the order of this list fixes which mode each button sets.
    overwrite_ = new QButtonGroup(this);
    auto* overwriteLayout = new QGridLayout(overwriteBox_);
    const QStringList modes = {QStringLiteral("Prompt"), QStringLiteral("Always"), QStringLiteral("Never"),
                               QStringLiteral("If Newer"), QStringLiteral("If Older")};
    for (int i = 0; i < modes.size(); ++i) {
        auto* button = new QRadioButton(modes[i], overwriteBox_);
        overwrite_->addButton(button, i);
        // Three buttons per row: button 3 ("If Newer") goes to row 1, column 0.
        overwriteLayout->addWidget(button, i / 3, i % 3);
    }
    // Id 1, "Always", is checked until ApplySetup picks the package's mode.
    overwrite_->button(1)->setChecked(true);

    replaceReadOnly_ = new QCheckBox(QStringLiteral("Replace Read-Only Files"), this);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(new QLabel(QStringLiteral("Progress:"), this));
    progressRow->addWidget(progress_, 1);

    extract_ = new QPushButton(kDefaultExtractCaption, this);
    MakeBold(*extract_);
    extract_->setDefault(true);
    homePage_ = new QPushButton(QStringLiteral("Home Page"), this);
    // Home Page and Run Quiba stay disabled here; EnableControls enables them only when allowed.
    homePage_->setEnabled(false);
    runQuiba_ = new QPushButton(QStringLiteral("Run Quiba"), this);
    runQuiba_->setEnabled(false);
    exit_ = new QPushButton(QStringLiteral("Exit"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {extract_, homePage_, runQuiba_, exit_})
        buttons->addWidget(button);

    link_ = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(kProductAddress), this);
    link_->setObjectName(QStringLiteral("Label6"));
    link_->setTextFormat(Qt::RichText);
    status_ = new QLabel(kCredit, this);
    status_->setObjectName(QStringLiteral("StatusBar1"));
    status_->setFrameShape(QFrame::StyledPanel);
    status_->setFrameShadow(QFrame::Sunken);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(welcome_);
    layout->addWidget(extractTo_);
    layout->addWidget(overwriteBox_);
    layout->addWidget(replaceReadOnly_);
    layout->addLayout(progressRow);
    layout->addLayout(buttons);
    layout->addWidget(link_, 0, Qt::AlignRight);
    layout->addWidget(status_);
    // SetFixedSize makes the dialog take exactly its layout's size hint and follow it when texts
    // change.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto followCustom = [this] {
        // The isEnabled check keeps the folder field and browse button disabled when a toggle
        // happens while EnableControls has disabled the radios.
        folder_->setEnabled(custom_->isChecked() && custom_->isEnabled());
        browse_->setEnabled(custom_->isChecked() && custom_->isEnabled());
    };
    connect(custom_, &QRadioButton::toggled, this, followCustom);
    connect(temp_, &QRadioButton::toggled, this, followCustom);
    connect(browse_, &QPushButton::clicked, this, [this] {
        QString chosen;
        // The picker starts at the current text; the field changes only when a folder is actually
        // chosen.
        if (prompts_.PickFolder(QStringLiteral("Select where you want to extract the files"), folder_->text(), chosen))
            folder_->setText(chosen);
    });
    connect(extract_, &QPushButton::clicked, this, &TMainForm::Extract1Click);
    connect(homePage_, &QPushButton::clicked, this, [this] { prompts_.OpenWithDesktop(setup_.HomePage); });
    connect(runQuiba_, &QPushButton::clicked, this, [this] {
        if (!prompts_.StartProgram(managerPath_, {}, QString()))
            prompts_.Message(QStringLiteral("Error"), QStringLiteral("Could not start ") + managerPath_,
                             TStubIcon::Error, sbOk);
    });
    connect(link_, &QLabel::linkActivated, this, [this](const QString& address) { prompts_.OpenWithDesktop(address); });
    // Exit goes through the reject override, so it does nothing while an extraction runs.
    connect(exit_, &QPushButton::clicked, this, &TMainForm::reject);
}

void TMainForm::ApplySetup()
{
    // With the temporary folder chosen, CustomFolder is not written into the field, which keeps
    // its current text.
    if (setup_.UseTemp)
        temp_->setChecked(true);
    else
        folder_->setText(setup_.CustomFolder);
    title_->setText(setup_.Title);
    welcome_->setText(setup_.Welcome);
    if (setup_.Bold)
        MakeBold(*welcome_);
    extract_->setText(setup_.ExtractCaption);
    welcome_->setAlignment(WelcomeAlignment(setup_.Alignment));
    homePageAllowed_ = !setup_.HomePage.isEmpty();
    replaceReadOnly_->setChecked(setup_.ReplaceReadOnly);
    overwrite_->button(setup_.OverwriteMode)->setChecked(true);
    // Applies the allowed flags set above and in the constructor; the home page button needs a
    // non-empty address.
    EnableControls(true);
    // Moves the cursor to the end so the tail of a long folder path is visible.
    folder_->setCursorPosition(folder_->text().size());
}

void TMainForm::EnableControls(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{extract_, extractTo_, overwriteBox_, custom_, temp_,
                                                            replaceReadOnly_, exit_})
        control->setEnabled(enabled);
    // The folder field and browse button follow the Custom radio only while the dialog is enabled.
    folder_->setEnabled(enabled && custom_->isChecked());
    browse_->setEnabled(enabled && custom_->isChecked());
    runQuiba_->setEnabled(enabled && runQuibaAllowed_);
    homePage_->setEnabled(enabled && homePageAllowed_);
}

QString TMainForm::ChosenFolder() const
{
    // Short names do not exist here: the long form of a folder is the folder.
    return custom_->isChecked() ? folder_->text() : folders_.Temp;
}

void TMainForm::ConnectEngineEvents()
{
    // Lets Qt repaint and handle clicks during the extraction, which is why Extract1Click, reject
    // and closeEvent check extracting_.
    engine_.UserInterface.ProcessMessages = [] { QCoreApplication::processEvents(); };
    // Every engine message is shown as an error with OK only and answered Ok, whatever buttons or
    // icon the engine asked for.
    engine_.UserInterface.MessageBox = [this](const std::string& caption, const std::string& text, TMessageButtons,
                                              TMessageIcon) {
        prompts_.Message(QString::fromStdString(caption), QString::fromStdString(text), TStubIcon::Error, sbOk);
        return TMessageResult::Ok;
    };
    engine_.OnTotalPercentDone = [this](TVOZEvOvo&, int percent) { progress_->setValue(percent); };
    // Entries that are neither stored nor deflated are skipped, each with its own message.
    engine_.OnStartUnZip = [this](TVOZEvOvo&, int index, std::string& fileName, bool& skip) {
        status_->setText(QStringLiteral("Extracting: ") + QString::fromStdString(fileName));
        if (!engine_.MethodSupported(index)) {
            prompts_.Message(kUnknownMethodCaption, kUnknownMethodText, TStubIcon::Error, sbOk);
            skip = true;
        }
    };
    // Answering No keeps the existing copy of that entry.
    engine_.OnPromptForOverwrite = [this](TVOZEvOvo&, bool& overwrite, int index, std::string&) {
        overwrite = prompts_.Message(QStringLiteral("Unzip"),
                                     QStringLiteral("Replace existing copy of: ") + engine_.EntryNameText(index),
                                     TStubIcon::Question, sbYes | sbNo) == sbYes;
    };
    // An accepted dialog hands the typed password back for another try; cancelling sets
    // skipChosen_, so the skip that follows shows no second message.
    engine_.OnBadPassword = [this](TVOZEvOvo&, int index, std::string& newPassword) {
        password_->SetEntryName(engine_.EntryNameText(index));
        if (prompts_.RunDialog(*password_) == QDialog::Accepted) {
            newPassword = password_->Edit1().text().toStdString();
            skipChosen_ = false;
        } else {
            skipChosen_ = true;
        }
    };
    engine_.OnSkippingFile = [this](TVOZEvOvo&, TSkipReason reason, const std::string&, int index, bool&) {
        // Only bad-password skips are reported, and only when the user did not cancel the password
        // prompt.
        if (reason == skipBadPassword && !skipChosen_)
            prompts_.Message(QStringLiteral("Bad Password"),
                             QStringLiteral("Incorrect password for: ") + engine_.EntryNameText(index) +
                                 QStringLiteral("\nSkipping"),
                             TStubIcon::None, sbOk);
    };
    // Runs when the engine reports completion, before Extract1Click writes the result text to the
    // status line.
    engine_.OnUnZipComplete = [this](TVOZEvOvo&, int) {
        progress_->setValue(0);
        RunAfterExtractCommand();
    };
}

void TMainForm::Extract1Click()
{
    // ProcessMessages can deliver a second click while the engine is still working; this guard
    // ignores it.
    if (extracting_)
        return;
    EnableControls(false);
    extracting_ = true;
    // Reset for each run so a cancel from a previous extraction does not silence this run's
    // messages.
    skipChosen_ = false;
    engine_.OverwriteMode = static_cast<TUZOverwriteMode>(overwrite_->checkedId());
    engine_.DoAll = true;
    engine_.ReplaceReadOnly = replaceReadOnly_->isChecked();
    try {
        // SetDestDir and the extraction sit inside the try, so a failure in either one re-enables
        // the controls and is shown as a message.
        engine_.SetDestDir(ChosenFolder().toStdString());
        const int extracted = engine_.ExtractPackage();
        status_->setText(ExtractionResultText(engine_.EntryCount(), extracted));
    } catch (const std::exception& error) {
        extracting_ = false;
        EnableControls(true);
        prompts_.Message(kStubTitle, QString::fromStdString(error.what()), TStubIcon::Error, sbOk);
        return;
    }
    extracting_ = false;
    EnableControls(true);
}

void TMainForm::RunAfterExtractCommand()
{
    // The engine's DestDir serves both for expanding macros in the command and as the program's
    // working folder.
    const QString folder = QString::fromStdString(engine_.DestDir());
    const TAfterExtractCommand command = ResolveAfterExtractCommand(setup_.Command, folder, folders_);
    switch (command.Kind) {
    case TAfterExtractCommand::None: break;
    // Whether StartProgram succeeded is not checked here.
    case TAfterExtractCommand::Program: prompts_.StartProgram(command.File, command.Arguments, folder); break;
    case TAfterExtractCommand::Document: prompts_.OpenWithDesktop(command.File); break;
    case TAfterExtractCommand::Missing:
        // For a missing file, command.File holds the expanded name that was looked for.
        prompts_.Message(QStringLiteral("Error"), QStringLiteral("The file ") + command.File + QStringLiteral(" doesnt exist"),
                         TStubIcon::Information, sbOk);
        break;
    }
}

void TMainForm::reject()
{
    // Escape and Exit both end up here, so the dialog cannot be closed in the middle of an
    // extraction.
    if (!extracting_)
        QDialog::reject();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The window's close button is ignored the same way while extracting.
    if (extracting_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

}  // namespace quiba::stub

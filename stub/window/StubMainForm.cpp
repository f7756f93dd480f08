/*
 * Runs the self-extractor's main window over the package table the program passes in. The
 * constructor builds the controls, reads the package's settings lines into setup_ and applies
 * them. Extract1Click disables the controls, sets extracting_ and calls the package's Extract
 * synchronously on the GUI thread, passing a table of C callbacks whose context is this form.
 * Those callbacks update progress and status, ask about overwrites and passwords through prompts_,
 * and at the end run the after-extract command. While extracting_ is set, Exit, Escape and closing
 * the window are all refused.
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
#include "SfxSettingsLines.h"

namespace quiba::stub {

namespace {

// This is the status line's first text; StartUnZip replaces it with "Extracting: …" and a finished
// run with the result line.
const QString kCredit = QStringLiteral("Quiba SFX 5.0 - self-extracting archive made with Quiba");

// Maps the settings' alignment code to a Qt alignment; any value other than waRight or waCenter,
// unknown ones included, falls back to left.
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
    QFont font = widget.font();
    font.setBold(true);
    widget.setFont(font);
}

// The std::string is read as UTF-8, which matches the NUL-terminated UTF-8 texts of the C
// interface.
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Each callback's context is the form, as RunEvents sets it, so this cast holds only for callbacks
// built there.
TMainForm& FormOf(void* context)
{
    return *static_cast<TMainForm*>(context);
}

// Runs the body of a callback the program's engine calls. Whatever it throws ends
// here, answered by fallback: no exception may unwind into the program, whose C++
// runtime is another one.
template <typename T, typename Body>
T Guarded(T fallback, Body&& body)
{
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

// This is the same guard for callbacks that give no answer: a throw is swallowed and the call
// simply returns.
template <typename Body>
void Guarded(Body&& body)
{
    try {
        body();
    } catch (...) {
    }
}

}  // namespace

TMainForm::TMainForm(const QuibaStubPackage& package, const QString& managerPath, TStubPrompts& prompts,
                     const TSystemFolders& folders, QWidget* parent)
    : QDialog(parent), package_(package), prompts_(prompts), folders_(folders), managerPath_(managerPath)
{
    setWindowTitle(kStubTitle);
    // A fixed dialog border: the window keeps the size its layout gives it.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The controls must exist before the tooltip below and ApplySetup touch them.
    CreateControls();
    // One password box is created and reused for every entry; as a child, it is destroyed with the
    // form.
    password_ = new TPassword(this);

    // Run Quiba is offered only when the recorded path names an existing regular file; a folder, a
    // missing file or no record leaves it disabled, and the tooltip says why.
    runQuibaAllowed_ = !managerPath_.isEmpty() && QFileInfo(managerPath_).isFile();
    runQuiba_->setToolTip(runQuibaAllowed_ ? managerPath_
                                           : QStringLiteral("Quiba was not found: no \"Quiba 5.0 Path\" naming a "
                                                            "program in its settings (%1)")
                                                 .arg(managerPath_.isEmpty() ? QStringLiteral("not recorded")
                                                                             : managerPath_));
    // The settings block from the archive comment is split into lines and resolved against the
    // package's folder and the system folders. The resulting setup_ drives the controls, the home
    // page and the after-extract command.
    setup_ = ApplySettings(sfx::SplitSfxLines(package_.SettingsBlock), PackageFolder(package_.PackagePath), folders_);
    ApplySetup();
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateControls()
{
    title_ = new QLabel(Text(kDefaultTitle), this);
    title_->setObjectName(QStringLiteral("Panel1"));
    title_->setAlignment(Qt::AlignCenter);
    // The label paints its Window color only with autoFillBackground on. Swapping Window and
    // WindowText then draws the title as an inverted band.
    title_->setAutoFillBackground(true);
    QPalette inverse = title_->palette();
    inverse.setColor(QPalette::Window, palette().color(QPalette::WindowText));
    inverse.setColor(QPalette::WindowText, palette().color(QPalette::Window));
    title_->setPalette(inverse);
    title_->setMargin(8);
    MakeBold(*title_);

    welcome_ = new QLabel(Text(kDefaultWelcome), this);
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
    overwrite_ = new QButtonGroup(this);
    auto* overwriteLayout = new QGridLayout(overwriteBox_);
    const QStringList modes = {QStringLiteral("Prompt"), QStringLiteral("Always"), QStringLiteral("Never"),
                               QStringLiteral("If Newer"), QStringLiteral("If Older")};
    // Each button's id is its index, so checkedId() is directly the OverwriteMode code of the C
    // options: 0 Prompt up to 4 If Older. Buttons go three per row; i = 4 lands in row 1, column
    // 1.
    for (int i = 0; i < modes.size(); ++i) {
        auto* button = new QRadioButton(modes[i], overwriteBox_);
        overwrite_->addButton(button, i);
        overwriteLayout->addWidget(button, i / 3, i % 3);
    }
    // Always stays checked until ApplySetup selects the package's mode.
    overwrite_->button(1)->setChecked(true);

    replaceReadOnly_ = new QCheckBox(QStringLiteral("Replace Read-Only Files"), this);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(new QLabel(QStringLiteral("Progress:"), this));
    progressRow->addWidget(progress_, 1);

    extract_ = new QPushButton(Text(kDefaultExtractCaption), this);
    MakeBold(*extract_);
    extract_->setDefault(true);
    homePage_ = new QPushButton(QStringLiteral("Home Page"), this);
    // Home Page and Run Quiba start disabled; EnableControls turns them on only when their allowed
    // flags hold.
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
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The folder field and browse button follow the Custom choice, but only while Custom itself is
    // enabled, so a toggle during a run does not re-enable them. Both radios are connected because
    // each one emits toggled.
    auto followCustom = [this] {
        folder_->setEnabled(custom_->isChecked() && custom_->isEnabled());
        browse_->setEnabled(custom_->isChecked() && custom_->isEnabled());
    };
    connect(custom_, &QRadioButton::toggled, this, followCustom);
    connect(temp_, &QRadioButton::toggled, this, followCustom);
    connect(browse_, &QPushButton::clicked, this, [this] {
        QString chosen;
        // The field's current text is the dialog's starting folder; cancelling keeps it.
        if (prompts_.PickFolder(QStringLiteral("Select where you want to extract the files"), folder_->text(), chosen))
            folder_->setText(chosen);
    });
    connect(extract_, &QPushButton::clicked, this, &TMainForm::Extract1Click);
    connect(homePage_, &QPushButton::clicked, this, [this] { prompts_.OpenWithDesktop(Text(setup_.HomePage)); });
    connect(runQuiba_, &QPushButton::clicked, this, [this] {
        if (!prompts_.StartProgram(managerPath_, {}, QString()))
            prompts_.Message(QStringLiteral("Error"), QStringLiteral("Could not start ") + managerPath_,
                             TStubIcon::Error, sbOk);
    });
    connect(link_, &QLabel::linkActivated, this, [this](const QString& address) { prompts_.OpenWithDesktop(address); });
    // Exit goes through the overridden reject(), which does nothing during a run.
    connect(exit_, &QPushButton::clicked, this, &TMainForm::reject);
}

void TMainForm::ApplySetup()
{
    // With the temporary folder chosen, the custom field keeps whatever text it had; otherwise it
    // takes the custom folder from the settings.
    if (setup_.UseTemp)
        temp_->setChecked(true);
    else
        folder_->setText(Text(setup_.CustomFolder));
    title_->setText(Text(setup_.Title));
    welcome_->setText(Text(setup_.Welcome));
    if (setup_.Bold)
        MakeBold(*welcome_);
    extract_->setText(Text(setup_.ExtractCaption));
    welcome_->setAlignment(WelcomeAlignment(setup_.Alignment));
    homePageAllowed_ = !setup_.HomePage.empty();
    replaceReadOnly_->setChecked(setup_.ReplaceReadOnly);
    overwrite_->button(setup_.OverwriteMode)->setChecked(true);
    // EnableControls recomputes every enabled state from the flags just set, including
    // homePageAllowed_.
    EnableControls(true);
    // With the cursor at the end, a long path shows its tail, the part that names the folder.
    folder_->setCursorPosition(folder_->text().size());
}

void TMainForm::EnableControls(bool enabled)
{
    // This runs with false before Extract and with true after it. Home Page and Run Quiba also
    // need their allowed flags, and the folder field and browse button need Custom to be checked.
    for (QWidget* control : std::initializer_list<QWidget*>{extract_, extractTo_, overwriteBox_, custom_, temp_,
                                                            replaceReadOnly_, exit_})
        control->setEnabled(enabled);
    folder_->setEnabled(enabled && custom_->isChecked());
    browse_->setEnabled(enabled && custom_->isChecked());
    runQuiba_->setEnabled(enabled && runQuibaAllowed_);
    homePage_->setEnabled(enabled && homePageAllowed_);
}

QString TMainForm::ChosenFolder() const
{
    // Short names do not exist here: the long form of a folder is the folder.
    return custom_->isChecked() ? folder_->text() : Text(folders_.Temp);
}

// The returned text belongs to the program and stays valid only until the next EntryName call, so
// it is copied into a QString at once.
QString TMainForm::EntryName(int index) const
{
    return Text(package_.EntryName(package_.Context, index));
}

// The window's answers to the program's engine. Each callback is a plain function of
// the C table: nothing may be thrown from here into the program.
QuibaStubRunEvents TMainForm::RunEvents()
{
    // The table is zero-initialised so no member is left indeterminate. Each callback is a
    // captureless lambda, which converts to the plain function pointer the C table needs.
    QuibaStubRunEvents events{};
    events.Context = this;
    // This lets the window repaint and take input while Extract blocks the GUI thread. That is why
    // reject, closeEvent and Extract1Click must check extracting_.
    events.ProcessMessages = [](void*) { Guarded([] { QCoreApplication::processEvents(); }); };
    events.Message = [](void* context, const char* caption, const char* text) {
        Guarded([&] { FormOf(context).prompts_.Message(Text(caption), Text(text), TStubIcon::Error, sbOk); });
    };
    events.TotalPercentDone = [](void* context, int percent) {
        Guarded([&] { FormOf(context).progress_->setValue(percent); });
    };
    events.StartUnZip = [](void* context, int index, const char* fileName) {
        // The fallback of 1 skips the entry if anything throws. The answer 0 lets the entry go
        // ahead; an unsupported method shows the message and answers 1 to skip it.
        return Guarded(1, [&] {
            TMainForm& form = FormOf(context);
            form.status_->setText(QStringLiteral("Extracting: ") + Text(fileName));
            if (form.package_.MethodSupported(form.package_.Context, index))
                return 0;
            form.prompts_.Message(Text(kUnknownMethodCaption), Text(kUnknownMethodText), TStubIcon::Error, sbOk);
            return 1;
        });
    };
    events.PromptForOverwrite = [](void* context, int index) {
        // The fallback of 0 keeps the existing file, and only a Yes answer replaces it, so No and
        // Escape both keep it.
        return Guarded(0, [&] {
            TMainForm& form = FormOf(context);
            return form.prompts_.Message(QStringLiteral("Unzip"),
                                         QStringLiteral("Replace existing copy of: ") + form.EntryName(index),
                                         TStubIcon::Question, sbYes | sbNo) == sbYes
                       ? 1
                       : 0;
        });
    };
    events.BadPassword = [](void* context, int index) {
        // The answer points into passwordText_, which lives in the form, so it outlives this call
        // until the next BadPassword overwrites it, as the interface requires. Rejecting the box
        // returns null to give the entry up and sets skipChosen_.
        return Guarded<const char*>(nullptr, [&]() -> const char* {
            TMainForm& form = FormOf(context);
            form.password_->SetEntryName(form.EntryName(index));
            if (form.prompts_.RunDialog(*form.password_) != QDialog::Accepted) {
                form.skipChosen_ = true;
                return nullptr;
            }
            form.skipChosen_ = false;
            form.passwordText_ = form.password_->Edit1().text().toStdString();
            return form.passwordText_.c_str();
        });
    };
    events.SkippingFile = [](void* context, int reason, int index) {
        Guarded([&] {
            TMainForm& form = FormOf(context);
            // A skip the user already chose in the password box gets no second message. Only a
            // skip for a bad password the user did not choose to give up is reported as incorrect.
            if (reason == QUIBA_STUB_SKIP_BAD_PASSWORD && !form.skipChosen_)
                form.prompts_.Message(QStringLiteral("Bad Password"),
                                      QStringLiteral("Incorrect password for: ") + form.EntryName(index) +
                                          QStringLiteral("\nSkipping"),
                                      TStubIcon::None, sbOk);
        });
    };
    events.UnZipComplete = [](void* context) {
        // The run is over: the bar stays full, so the user sees it done beside the
        // result in the status line; the next run starts it from 0 again.
        Guarded([&] {
            TMainForm& form = FormOf(context);
            form.progress_->setValue(form.progress_->maximum());
            // The after-extract command runs inside this callback, before Extract returns, while
            // extracting_ is still set.
            form.RunAfterExtractCommand();
        });
    };
    return events;
}

void TMainForm::Extract1Click()
{
    // The run is synchronous, so a second click delivered through ProcessMessages during it ends
    // here.
    if (extracting_)
        return;
    EnableControls(false);
    extracting_ = true;
    skipChosen_ = false;
    progress_->setValue(0);
    // folder must outlive Extract, because options holds only its c_str() pointer.
    const std::string folder = ChosenFolder().toStdString();
    const QuibaStubRunOptions options{folder.c_str(), overwrite_->checkedId(), replaceReadOnly_->isChecked() ? 1 : 0};
    const QuibaStubRunEvents events = RunEvents();
    // The buffer is zeroed so it stays NUL-terminated even if Extract writes nothing, and its size
    // goes in as the capacity.
    char error[1024] = {};
    const int extracted = package_.Extract(package_.Context, &options, &events, error, sizeof error);
    // The flag is cleared and the controls restored before any message, so the form can be used
    // and closed again whatever the outcome.
    extracting_ = false;
    EnableControls(true);
    // A negative count means an error ended the run; the engine's message is shown, and the status
    // line keeps its last "Extracting:" text.
    if (extracted < 0) {
        prompts_.Message(kStubTitle, Text(error), TStubIcon::Error, sbOk);
        return;
    }
    // ExtractionResultText turns the package's entry count and the number extracted, such as 10
    // and 8, into the status text.
    status_->setText(Text(ExtractionResultText(package_.EntryCount(package_.Context), extracted)));
}

void TMainForm::RunAfterExtractCommand()
{
    // The engine's DestDir, not the form's field, gives the folder the run wrote to. It is copied
    // at once, since the text is valid only until the next DestDir call.
    const std::string folder = package_.DestDir(package_.Context);
    const TAfterExtractCommand command = ResolveAfterExtractCommand(setup_.Command, folder, folders_);
    QStringList arguments;
    for (const std::string& argument : command.Arguments)
        arguments << Text(argument);
    // None does nothing. Program starts detached, with the extraction folder as its working
    // folder. Document opens with the desktop's handler. Missing names the file that was not
    // found.
    switch (command.Kind) {
    case TAfterExtractCommand::None: break;
    case TAfterExtractCommand::Program: prompts_.StartProgram(Text(command.File), arguments, Text(folder)); break;
    case TAfterExtractCommand::Document: prompts_.OpenWithDesktop(Text(command.File)); break;
    case TAfterExtractCommand::Missing:
        prompts_.Message(QStringLiteral("Error"),
                         QStringLiteral("The file ") + Text(command.File) + QStringLiteral(" doesnt exist"),
                         TStubIcon::Information, sbOk);
        break;
    }
}

// The Exit button and the Escape key end here; during a run they are ignored, so the dialog cannot
// close while Extract is still on the stack.
void TMainForm::reject()
{
    if (!extracting_)
        QDialog::reject();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The window's close button is refused in the same way during a run.
    if (extracting_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

}  // namespace quiba::stub

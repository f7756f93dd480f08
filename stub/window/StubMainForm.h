#pragma once
// TMainForm: the self-extractor's window. It shows the settings the builder stored in
// the package's archive comment and has the program extract every entry into the
// folder the user confirms; afterwards it may start the program or open the document
// the settings name. The package and its engine belong to the program: the window
// reaches them only through the plain C table of WindowModuleApi.h.

#include <QDialog>
#include <memory>

#include "StubPrompts.h"
#include "StubSetup.h"
#include "WindowModuleApi.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace quiba::stub {

class TPassword;

inline const QString kStubTitle = QStringLiteral("Quiba SFX");
inline const QString kProductAddress = QStringLiteral("https://quiba.example.org/");

class TMainForm : public QDialog {
    Q_OBJECT
public:
    // package: the package as the program opened it (its own file when it runs);
    // managerPath: where the archive manager was recorded ("" when it was not).
    TMainForm(const QuibaStubPackage& package, const QString& managerPath, TStubPrompts& prompts,
              const TSystemFolders& folders = TSystemFolders::Current(), QWidget* parent = nullptr);
    ~TMainForm() override;

    // "Extract": extracts every entry with the window's choices.
    void Extract1Click();
    bool Extracting() const { return extracting_; }

    // The settings as applied when the window was made.
    const TStubSetup& Setup() const { return setup_; }

    QLabel& Panel1() { return *title_; }
    QLabel& CustomLabel1() { return *welcome_; }
    QGroupBox& GroupBox1() { return *extractTo_; }
    QRadioButton& RadioButton1() { return *custom_; }
    QRadioButton& RadioButton2() { return *temp_; }
    QLineEdit& Edit1() { return *folder_; }
    QPushButton& Browse1() { return *browse_; }
    QGroupBox& OverWriteMode1() { return *overwriteBox_; }
    QButtonGroup& OverwriteChoice() { return *overwrite_; }
    QCheckBox& ReplaceReadOnly1() { return *replaceReadOnly_; }
    QProgressBar& ProgressBar1() { return *progress_; }
    QPushButton& Extract1() { return *extract_; }
    QPushButton& HomePage1() { return *homePage_; }
    QPushButton& RunQuiba1() { return *runQuiba_; }
    QPushButton& Exit1() { return *exit_; }
    QLabel& StatusBar1() { return *status_; }
    QLabel& Label6() { return *link_; }
    TPassword& PasswordBox() { return *password_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void ApplySetup();
    QuibaStubRunEvents RunEvents();
    QString EntryName(int index) const;
    void EnableControls(bool enabled);
    void RunAfterExtractCommand();
    QString ChosenFolder() const;

    const QuibaStubPackage& package_;
    TStubPrompts& prompts_;
    TSystemFolders folders_;
    QString managerPath_;
    // The last password typed, kept for the engine while it tries it.
    std::string passwordText_;
    TStubSetup setup_;
    bool skipChosen_ = false;
    bool extracting_ = false;
    bool runQuibaAllowed_ = false;
    bool homePageAllowed_ = false;

    QLabel* title_ = nullptr;
    QLabel* welcome_ = nullptr;
    QGroupBox* extractTo_ = nullptr;
    QRadioButton* custom_ = nullptr;
    QRadioButton* temp_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QPushButton* browse_ = nullptr;
    QGroupBox* overwriteBox_ = nullptr;
    QButtonGroup* overwrite_ = nullptr;
    QCheckBox* replaceReadOnly_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* extract_ = nullptr;
    QPushButton* homePage_ = nullptr;
    QPushButton* runQuiba_ = nullptr;
    QPushButton* exit_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* link_ = nullptr;
    TPassword* password_ = nullptr;
};

}  // namespace quiba::stub

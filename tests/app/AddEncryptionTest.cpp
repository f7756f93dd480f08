// The add dialog's encryption choice: "Traditional (compatible with old tools)" or
// "AES-256 (strong)", offered once a password is given, remembered as an option and
// logged with the add. The archives written are checked with Python's zipfile (method
// and AES block) and 7-Zip (test and extraction with the password).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "dialogs/AddForm.h"
#include "dialogs/EnterPwd.h"
#include "uibase/FileStyles.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "write/VUDEvu.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"

using namespace quiba::app;
using quiba::app::test::ScriptedPrompts;
using namespace quiba::test;

namespace {

// Both item texts are compared exactly; index 0 is the traditional method and index 1 AES-256,
// which is the order the choice index of AddWithPassword and the setCurrentIndex calls below rely
// on.
const QString kTraditional = QStringLiteral("Traditional (compatible with old tools)");
const QString kAes256 = QStringLiteral("AES-256 (strong)");

// Queues the answer "pw" for the password box and presses "Password...".
void GivePassword(TAddForm& dialog, ScriptedPrompts& prompts, const QString& password)
{
    // The script stands in for the user in the password box: it fills the field and accepts, so
    // the dialog takes the text as its password. It has to be queued before PasswordClicked, since
    // that call is what shows the box.
    prompts.dialogScripts.push_back([password](QDialog& box) {
        static_cast<TEnterPwd&>(box).PasswordField().setText(password);
        return int(QDialog::Accepted);
    });
    // Shows the password box through the prompts, which hands it to the script queued above.
    dialog.PasswordClicked();
}

// Per entry of an archive: name, method, the AES block's vendor version and inner
// method (0 without one), and the encryption flag.
const char* kMethods = R"PY(
import struct, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in sorted(z.infolist(), key=lambda i: i.filename):
        version = inner = 0
        extra = i.extra
        while len(extra) >= 4:
            tag, size = struct.unpack('<HH', extra[:4])
            if tag == 0x9901 and size == 7:
                version, vendor, strength, inner = struct.unpack('<H2sBH', extra[4:11])
            extra = extra[4 + size:]
        print(i.filename, i.compress_type, version, inner, i.flag_bits & 1)
)PY";

}  // namespace

// One profile is used across two dialogs: the choice is idle without a password, enabled once one
// is given, and stored with the options even though the dialog is rejected.
TEST(AddEncryptionChoice, OfferedWithAPasswordAndRemembered)
{
    QTemporaryDir dir;
    const QString conf = dir.filePath("Quiba.conf");
    // The options live in a file inside the temporary folder, so each run starts from a fresh
    // profile and the same file can be read back later.
    auto options = CreateOptionStore(OpenSettingsFile(conf));
    quiba::TVUDEvu engine;
    ScriptedPrompts prompts;
    {
        // The dialog is scoped so that its destructor runs before the option is checked below,
        // which is where the choice gets stored.
        TAddForm dialog(*options, engine, prompts);
        EXPECT_EQ(dialog.EncryptionLabel().text(), "Encryption:");
        ASSERT_EQ(dialog.Encryption().count(), 2);
        EXPECT_EQ(dialog.Encryption().itemText(0), kTraditional);
        EXPECT_EQ(dialog.Encryption().itemText(1), kAes256);
        // A fresh profile: traditional, and nothing to choose before a password.
        EXPECT_EQ(dialog.Encryption().currentText(), kTraditional);
        EXPECT_FALSE(dialog.UsesAes());
        EXPECT_FALSE(dialog.Encryption().isEnabled());
        EXPECT_FALSE(dialog.EncryptionLabel().isEnabled());

        // A cancelled password box gives no password.
        prompts.dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
        // The scripted box is rejected, so PasswordClicked gets no password and the choice stays
        // disabled.
        dialog.PasswordClicked();
        EXPECT_FALSE(dialog.Encryption().isEnabled());

        GivePassword(dialog, prompts, "pw");
        EXPECT_TRUE(dialog.Encryption().isEnabled());
        EXPECT_TRUE(dialog.EncryptionLabel().isEnabled());
        // Index 1 is "AES-256 (strong)".
        dialog.Encryption().setCurrentIndex(1);
        EXPECT_TRUE(dialog.UsesAes());
        // Rejecting still leaves the option set: the stored choice follows the combo box, not the
        // Add button.
        dialog.reject();
    }
    EXPECT_TRUE(options->GetOption(optAesEncryption).toBool());
    // Writes the store to the file so that the second store made from the same path reads the
    // choice back.
    options->SaveAll();

    // A new start reads the choice back; the password kept by the engine enables it.
    auto reloaded = CreateOptionStore(OpenSettingsFile(conf));
    EXPECT_TRUE(reloaded->GetOption(optAesEncryption).toBool());
    {
        // The engine still holds "pw" from the first dialog, so this dialog starts with the combo
        // enabled and no password given.
        TAddForm again(*reloaded, engine, prompts);
        EXPECT_EQ(again.Encryption().currentText(), kAes256);
        EXPECT_TRUE(again.Encryption().isEnabled());
        // Switching back to traditional and letting the dialog go stores false, as the check after
        // the block shows.
        again.Encryption().setCurrentIndex(0);
    }
    EXPECT_FALSE(reloaded->GetOption(optAesEncryption).toBool());
}

// End-to-end checks through the main window. Each test is skipped when either outside tool is
// missing.
class AddEncryptionWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasTool("python3") || !HasTool("7z"))
            GTEST_SKIP() << "python3 and 7z are the outside checks of these tests";
        // A fixed locale keeps the log lines compared below independent of the machine's language
        // settings.
        QLocale::setDefault(QLocale::c());
        // Methods runs this copy of the script.
        WriteFile(dir_.filePath("methods.py").toStdString(), std::string(kMethods));
        src_ = dir_.filePath("src");
        QDir().mkpath(src_);
        // The long entry is 50000 mixed bytes and gets deflated; the short one is 12 bytes, under
        // the 20 at which entries are stored, as the cases below expect.
        contents_ = {{"long.txt", MixedBytes(50000, 7)}, {"short.txt", "under twenty"}};
        for (const auto& [name, bytes] : contents_)
            WriteFile(src_.toStdString() + "/" + name, bytes);
        conf_ = dir_.filePath("Quiba.conf");
        options_ = CreateOptionStore(OpenSettingsFile(conf_));
        // The window shares options_ with the fixture, so the add dialog it opens reads and writes
        // the same store the tests inspect.
        window_ = std::make_unique<TMainform>(*options_, styles_, prompts_);
    }
    // Restores the process's current folder, captured when the fixture was built, so that a folder
    // change in one test cannot leak into the next.
    void TearDown() override { QDir::setCurrent(startFolder_); }

    // Creates archive through the window and adds the source folder's files with the
    // password and the encryption at index choice.
    void AddWithPassword(const QString& archive, int choice)
    {
        // The archive does not exist yet, so opening it asks whether to create it; the queued Yes
        // answers that question.
        prompts_.messageAnswers.push_back(mbYes);  // "Create New ZIP"
        window_->OpenArchive(archive, false);
        // Clearing the log leaves LogTexts with only the lines of the add that follows.
        window_->Log().Clear();
        // This script runs as the add dialog. Inside it, GivePassword queues a second script,
        // which the password box takes while the add dialog is still running. By the time the
        // trigger returns, both scripts are used up.
        prompts_.dialogScripts.push_back([this, choice](QDialog& d) {
            auto& dialog = static_cast<TAddForm&>(d);
            dialog.SetCurrentFolder(src_);
            dialog.AddFolderClicked();
            GivePassword(dialog, prompts_, "pw");
            dialog.Encryption().setCurrentIndex(choice);
            // AddClicked accepts the dialog, so d.result() gives the window Accepted and the add
            // goes ahead.
            dialog.AddClicked();
            return d.result();
        });
        window_->Actions.AddFiles->trigger();
        // A script left in the queue means the window never ran the add dialog.
        EXPECT_TRUE(prompts_.dialogScripts.empty()) << "the add dialog was not shown";
    }

    QStringList LogTexts() const
    {
        QStringList texts;
        for (const QString& line : window_->Log().Lines())
            texts << (line.startsWith('[') ? line.mid(line.indexOf("] ") + 2) : line.trimmed());
        return texts;
    }

    std::string Methods(const QString& archive)
    {
        // The output has one line per entry, sorted by name, in the format the cases spell out.
        const CommandResult r = RunCommand("python3 " + Quote(dir_.filePath("methods.py").toStdString()) + " " +
                                           Quote(archive.toStdString()));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.output;
    }

    QString startFolder_ = QDir::currentPath();
    QTemporaryDir dir_;
    QString src_, conf_;
    std::map<std::string, std::string> contents_;
    std::unique_ptr<TOptionsManager> options_;
    TFileStyleList styles_;
    ScriptedPrompts prompts_;
    std::unique_ptr<TMainform> window_;
};

TEST_F(AddEncryptionWindow, EachChoiceWritesItsMethodAndIsLogged)
{
    struct Case {
        int choice;
        const char* methods;  // methods.py's lines
        const char* logLine;
    };
    // For each case: the combo index, the script's expected output (name, method, AES vendor
    // version, inner method, encryption flag), and a log line that must appear.
    const Case cases[] = {
        // AES-256: method 99 with AE-2 over deflate for the long entry, AE-1 (CRC kept)
        // for the one under 20 bytes, which is stored.
        {1, "long.txt 99 2 8 1\nshort.txt 99 1 0 1\n", "Encryption: AES-256"},
        {0, "long.txt 8 0 0 1\nshort.txt 0 0 0 1\n", "Encryption: Traditional"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logLine);
        // Each case writes its own archive, so the two cases do not share entries.
        const QString archive = dir_.filePath(QString("choice%1.zip").arg(c.choice));
        AddWithPassword(archive, c.choice);
        EXPECT_EQ(Methods(archive), c.methods);
        EXPECT_TRUE(LogTexts().contains(c.logLine)) << LogTexts().join("\n").toStdString();
        EXPECT_TRUE(LogTexts().contains("2 files were added")) << LogTexts().join("\n").toStdString();
        // The option follows the choice made in the last add.
        EXPECT_EQ(options_->GetOption(optAesEncryption).toBool(), c.choice == 1);

        const std::string quoted = Quote(archive.toStdString());
        // The right password must pass 7-Zip's test and a wrong one must fail, which shows the
        // data is really encrypted and not only flagged.
        const CommandResult tested = RunCommand("7z t -ppw " + quoted);
        EXPECT_EQ(tested.exitCode, 0) << tested.output;
        EXPECT_NE(RunCommand("7z t -pwrong " + quoted).exitCode, 0);
        const std::string out = dir_.filePath(QString("out%1").arg(c.choice)).toStdString();
        // Extracting with the password must give back every source file's bytes unchanged.
        ASSERT_EQ(RunCommand("7z x -y -ppw -o" + Quote(out) + " " + quoted).exitCode, 0);
        for (const auto& [name, bytes] : contents_) {
            const std::vector<uint8_t> extracted = ReadFile(out + "/" + name);
            EXPECT_EQ(std::string(extracted.begin(), extracted.end()), bytes) << name;
        }
    }
}

// AES is remembered from the profile, but with no password given the add writes plain entries and
// logs no encryption line.
TEST_F(AddEncryptionWindow, WithoutAPasswordNothingIsEncryptedNorLogged)
{
    // Sets AES before the window opens the add dialog, so the dialog starts with it chosen.
    options_->SetOption(optAesEncryption, true);
    const QString archive = dir_.filePath("plain.zip");
    prompts_.messageAnswers.push_back(mbYes);
    window_->OpenArchive(archive, false);
    window_->Log().Clear();
    prompts_.dialogScripts.push_back([this](QDialog& d) {
        auto& dialog = static_cast<TAddForm&>(d);
        EXPECT_EQ(dialog.Encryption().currentText(), kAes256);  // remembered, but idle
        EXPECT_FALSE(dialog.Encryption().isEnabled());
        dialog.SetCurrentFolder(src_);
        dialog.AddFolderClicked();
        dialog.AddClicked();
        return d.result();
    });
    window_->Actions.AddFiles->trigger();
    // Deflate for the long entry, stored for the short one, no AES block, and the encryption flag
    // is 0 on both.
    EXPECT_EQ(Methods(archive), "long.txt 8 0 0 0\nshort.txt 0 0 0 0\n");
    for (const QString& line : LogTexts())
        EXPECT_FALSE(line.startsWith("Encryption:")) << line.toStdString();
    // An add without a password leaves the remembered choice as it was.
    EXPECT_TRUE(options_->GetOption(optAesEncryption).toBool());
}

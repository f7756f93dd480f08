// The zip association on Linux: "&Yes" installs quiba.desktop and makes it the default
// for application/zip in a temporary XDG home; xdg-mime then reports it and the
// start-up check stays quiet. The dialog's texts and its one option.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <map>

#include "app/desktop/Association.h"
#include "app/desktop/ZipAssociationCheck.h"
#include "dialogs/AssocDialog.h"
#include "dialogs/OptionsForm.h"
#include "uibase/FileStyles.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

// Environment variables replaced for a test and put back after it.
class TEnvironmentScope {
public:
    // Records the first value seen for the name, then sets the new one.
    void Set(const char* name, const QByteArray& value)
    {
        Remember(name);
        qputenv(name, value);
    }
    void Unset(const char* name)
    {
        Remember(name);
        qunsetenv(name);
    }
    // Puts back every variable touched, setting it again or removing it according to whether it
    // was set before the first change.
    ~TEnvironmentScope()
    {
        for (const auto& [name, saved] : saved_) {
            if (saved.first)
                qputenv(name.constData(), saved.second);
            else
                qunsetenv(name.constData());
        }
    }

private:
    // Only the first call per name saves anything, so a later Set cannot overwrite the original
    // value.
    void Remember(const char* name)
    {
        if (saved_.find(name) == saved_.end())
            saved_[name] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    }
    std::map<QByteArray, std::pair<bool, QByteArray>> saved_;
};

// Each test runs xdg-mime in its own temporary home, with the XDG folders and data dirs pointing
// into the test's folder.
class AssociationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasTool("xdg-mime"))
            GTEST_SKIP() << "xdg-mime (xdg-utils) is needed";
        home_ = dir_.filePath("home");
        config_ = dir_.filePath("config");
        data_ = dir_.filePath("data");
        // The "system" folder stays empty and stands in for the machine-wide XDG folders.
        for (const QString& folder : {home_, config_, data_, dir_.filePath("system")})
            QDir().mkpath(folder);
        environment_.Set("HOME", home_.toUtf8());
        environment_.Set("XDG_CONFIG_HOME", config_.toUtf8());
        environment_.Set("XDG_DATA_HOME", data_.toUtf8());
        // Nothing installed on the machine takes part.
        environment_.Set("XDG_DATA_DIRS", dir_.filePath("system").toUtf8());
        environment_.Set("XDG_CONFIG_DIRS", dir_.filePath("system").toUtf8());
        // With these unset, xdg-mime's desktop detection finds no desktop session.
        for (const char* name :
             {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            environment_.Unset(name);
        options_ = CreateOptionStore(OpenSettingsFile(dir_.filePath("Quiba.conf")));
    }

    // What xdg-mime itself reports as the default for zip files.
    static std::string QueriedDefault()
    {
        const auto result = RunCommand("xdg-mime query default application/zip");
        std::string text = result.output;
        // Trailing newlines and spaces are removed, so no default gives the empty string.
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    // Reads the settings file straight from disk, showing what was saved rather than what is held
    // in memory.
    QString StoredShowAssocDialog()
    {
        QSettings stored(dir_.filePath("Quiba.conf"), QSettings::IniFormat);
        return stored.value("General/ShowAssocDialog").toString();
    }

    QTemporaryDir dir_;
    QString home_, config_, data_;
    TEnvironmentScope environment_;
    std::unique_ptr<TOptionsManager> options_;
    ScriptedPrompts prompts_;
    const QString program_ = QCoreApplication::applicationFilePath();
};

TEST_F(AssociationTest, YesMakesQuibaTheDefaultAndTheCheckThenStaysQuiet)
{
    // The XDG home is new, so at first nothing is the default for zip files.
    const TZipAssociation association(program_);
    ASSERT_FALSE(association.IsDefault());
    // The script checks every text of the dialog, then clicks Yes and hands back the dialog's
    // result.
    prompts_.dialogScripts.push_back([](QDialog& shown) {
        auto& dialog = static_cast<TAssocDialog&>(shown);
        EXPECT_EQ(dialog.windowTitle(), "Quiba");
        EXPECT_TRUE(dialog.findChildren<QLabel*>().size() >= 2);
        bool textShown = false;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            textShown = textShown || label->text() == TAssocDialog::Text();
        EXPECT_TRUE(textShown);
        EXPECT_EQ(TAssocDialog::Text(), "For full access to Quiba's shell interface, Quiba must be properly associated "
                                        "with ZIP files. However, Quiba is not currently associated with ZIP files.");
        EXPECT_EQ(dialog.QuestionLabel().text(), "Associate Quiba with ZIP files now?");
        EXPECT_TRUE(dialog.QuestionLabel().font().bold());
        EXPECT_EQ(dialog.YesButton().text(), "&Yes");
        EXPECT_TRUE(dialog.YesButton().isDefault());
        EXPECT_EQ(dialog.NoButton().text(), "&No");
        EXPECT_EQ(dialog.NeverShow().text(), "Never display this message again");
        EXPECT_FALSE(dialog.NeverShow().isChecked());
        dialog.YesButton().click();
        return dialog.result();
    });
    // No message is scripted, so any error shown would be left unanswered; the test expects none.
    CheckZipAssociation(*options_, prompts_, association, nullptr);
    ASSERT_EQ(prompts_.dialogsRun.size(), 1u);
    EXPECT_TRUE(prompts_.messages.empty());

    const QString installed = data_ + "/applications/quiba.desktop";
    ASSERT_TRUE(QFile::exists(installed));
    QFile entry(installed);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The Exec line is built from ExecArgument and the %f field code for one file.
    EXPECT_TRUE(text.contains("\nExec=" + TZipAssociation::ExecArgument(program_) + " %f\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("MimeType=application/zip;"));

    EXPECT_EQ(QueriedDefault(), "quiba.desktop");
    EXPECT_TRUE(association.IsDefault());
    // The next start asks nothing (an unexpected dialog would fail the test).
    CheckZipAssociation(*options_, prompts_, association, nullptr);
    EXPECT_EQ(prompts_.dialogsRun.size(), 1u);
    EXPECT_EQ(StoredShowAssocDialog(), "1");
}

TEST_F(AssociationTest, AnInstalledEntryIsKeptAsItIs)
{
    QDir().mkpath(data_ + "/applications");
    const QByteArray own = "[Desktop Entry]\nType=Application\nName=Quiba\nExec=/opt/quiba/quiba %f\n"
                           "MimeType=application/zip;\n";
    {
        QFile file(data_ + "/applications/quiba.desktop");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(own);
    }
    // An empty string means success; the missing program test shows the error text MakeDefault
    // gives otherwise.
    EXPECT_EQ(TZipAssociation(program_).MakeDefault(), QString());
    QFile file(data_ + "/applications/quiba.desktop");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file keeps its own Exec line, unchanged byte for byte, though it names another program
    // path.
    EXPECT_EQ(file.readAll(), own);
    EXPECT_EQ(QueriedDefault(), "quiba.desktop");
}

TEST_F(AssociationTest, NeverAgainWithNoTurnsTheQuestionOffInBothPlaces)
{
    prompts_.dialogScripts.push_back([](QDialog& shown) {
        auto& dialog = static_cast<TAssocDialog&>(shown);
        // Ticking the box and answering No must turn the option off as well as declining.
        dialog.NeverShow().setChecked(true);
        dialog.NoButton().click();
        return dialog.result();
    });
    CheckZipAssociation(*options_, prompts_, TZipAssociation(program_), nullptr);
    EXPECT_FALSE(options_->GetOption(optShowAssocDialog).toBool());
    // Written at once, not only at the end of the program.
    EXPECT_EQ(StoredShowAssocDialog(), "0");
    EXPECT_EQ(QueriedDefault(), "");
    EXPECT_FALSE(QFile::exists(data_ + "/applications/quiba.desktop"));

    TFileStyleList styles;
    // The options form reads the same option store, so its box shows the change.
    TOptionsForm form(*options_, styles, prompts_, QList<int>(10, 75));
    EXPECT_EQ(form.ShowAssocDialog().text(), "Always check if Quiba is the default zip program");
    EXPECT_FALSE(form.ShowAssocDialog().isChecked());

    // With the option off the dialog is never shown, and the option stays off.
    CheckZipAssociation(*options_, prompts_, TZipAssociation(program_), nullptr);
    // The dialog count stays at one, so the second check showed nothing.
    EXPECT_EQ(prompts_.dialogsRun.size(), 1u);
    EXPECT_FALSE(options_->GetOption(optShowAssocDialog).toBool());
}

TEST_F(AssociationTest, AMissingProgramIsReportedAndNothingIsWritten)
{
    const QString missing = dir_.filePath("gone/quiba");
    prompts_.dialogScripts.push_back([](QDialog& shown) {
        static_cast<TAssocDialog&>(shown).YesButton().click();
        return shown.result();
    });
    // One OK answer is scripted for the error message that follows the Yes.
    prompts_.messageAnswers = {mbOk};
    CheckZipAssociation(*options_, prompts_, TZipAssociation(missing), nullptr);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, "Error: Program not found: " + missing);
    // The error comes before anything is written: no desktop entry and no default.
    EXPECT_FALSE(QFile::exists(data_ + "/applications/quiba.desktop"));
    EXPECT_EQ(QueriedDefault(), "");
}

TEST(DesktopEntry, ExecArgumentQuotesAndEscapesByTheEntryRules)
{
    const struct {
        const char* path;
        const char* argument;
    } rows[] = {
        {"/usr/bin/quiba", "/usr/bin/quiba"},
        {"/opt/my apps/quiba", "\"/opt/my apps/quiba\""},
        // Inside quotes $ " ` \ take a backslash, and the value's own backslashes
        // are doubled again.
        {"/tmp/a$(x)/quiba", "\"/tmp/a\\\\$(x)/quiba\""},
        {"/tmp/say \"hi\"/q", "\"/tmp/say \\\\\"hi\\\\\"/q\""},
        // A percent sign would start a field code.
        {"/tmp/100%/quiba", "/tmp/100%%/quiba"},
    };
    // The $ case is quoted with no space in it, so quoting is triggered by more than spaces; a
    // percent sign is doubled but needs no quotes.
    for (const auto& row : rows)
        EXPECT_EQ(TZipAssociation::ExecArgument(row.path), QString(row.argument)) << row.path;
}

TEST(DesktopEntry, TheEntryIsTheProgramsOwnWithItsPath)
{
    const QString entry = TZipAssociation::DesktopEntryFor("/opt/q/quiba");
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nName=Quiba\n"));
    EXPECT_TRUE(entry.contains("\nExec=/opt/q/quiba %f\n"));
    // The desktop actions start the same program with their options.
    EXPECT_TRUE(entry.contains("\nExec=/opt/q/quiba --extract-here %F\n"));
    EXPECT_TRUE(entry.contains("\nExec=/opt/q/quiba --extract-to-folder %F"));
    // Exactly three Exec lines: the main one with %f for one file, and two actions with %F for
    // several.
    EXPECT_EQ(entry.count("Exec="), 3);
    EXPECT_TRUE(entry.contains("application/zip;"));
}

}  // namespace

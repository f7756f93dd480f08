// "Make EXE File...": the dialog Create Self-Extracting ZIP, the build with its
// questions, and the package it writes, checked with unzip -t, 7z t and Python's
// zipfile and started without a display to extract itself.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <map>
#include <sys/stat.h>

#include "write/VUDEvu.h"
#include "ArchiveCommandFixture.h"
#include "ManagerPath.h"
#include "SfxBuilder.h"
#include "SfxSettingsBlock.h"
#include "ZipExeDialog.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::sfx;
using namespace quiba::test;

namespace {

const QString kTestQuestion =
    QStringLiteral("SFX: The Self-Extracting-Exe has been succesfully created. Do you want to test it?");

QStringList MessageTexts(const ScriptedPrompts& prompts)
{
    QStringList texts;
    for (const auto& m : prompts.messages)
        texts << m.caption + ": " + m.text;
    return texts;
}

// The archive comment as Python's zipfile reads it from a file.
std::string PythonComment(const QString& path)
{
    return RunCommand("python3 -c \"import sys,zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).comment)\" " +
                      Quote(path.toStdString()))
        .output;
}

class MakeExeCommandTest : public ArchiveCommandTest {
protected:
    void SetUp() override
    {
        ArchiveCommandTest::SetUp();
        if (IsSkipped())
            return;
        window_->StartPackage = [this](const QString& package) {
            startedPackages_ << package;
            return true;
        };
        Open(archive_);
    }

    // Runs the command; fill sets the dialog's fields before "Create &EXE" is pressed.
    void MakeExe(const std::function<void(TZIPEXE&)>& fill = {})
    {
        prompts_.dialogScripts.push_back([fill](QDialog& d) {
            auto& dialog = static_cast<TZIPEXE&>(d);
            if (fill)
                fill(dialog);
            dialog.BitBtn3().click();
            return dialog.result();
        });
        window_->Actions.MakeExe->trigger();
        EXPECT_TRUE(prompts_.dialogScripts.empty()) << "the dialog was not shown";
    }

    QString Package() const { return root_ + "/three.EXE"; }
    QStringList startedPackages_;
};

TEST_F(MakeExeCommandTest, DialogDefaultsMacrosAndAnEmptySettingsBlock)
{
    TZIPEXE dialog;
    EXPECT_EQ(dialog.windowTitle(), "Create Self-Extracting ZIP");
    EXPECT_EQ(dialog.AlignText().currentText(), "Left");
    EXPECT_EQ(dialog.OverwriteMode().currentText(), "Always");
    QStringList modes;
    for (int i = 0; i < dialog.OverwriteMode().count(); ++i)
        modes << dialog.OverwriteMode().itemText(i);
    EXPECT_EQ(modes, (QStringList{"Ask User", "Always", "Never", "If Newer", "If Older"}));
    EXPECT_FALSE(dialog.BoldText().isChecked());
    EXPECT_FALSE(dialog.ReplaceReadOnly().isChecked());
    EXPECT_TRUE(dialog.BitBtn3().isDefault());
    EXPECT_EQ(dialog.BitBtn3().text(), "Create &EXE");
    QStringList topics;
    dialog.OnHelp = [&topics](const QString& topic) { topics << topic; };
    dialog.Button1().click();
    EXPECT_EQ(topics, QStringList{"130"});

    // Empty fields give empty lines; the block keeps its eleven lines, each ended by CR LF.
    EXPECT_EQ(ComposeSfxBlock(dialog.SettingsLines()),
              kSfxMarker + "\r\n\r\n\r\n\r\n\r\nFALSE\r\n1\r\nFALSE\r\n\r\n\r\n0\r\n");

    // A macro goes in at the caret, in place of the selection.
    struct MacroRow {
        QToolButton* button;
        QLineEdit* field;
        QString entry;
        QString expected;
    };
    const MacroRow rows[] = {
        {&dialog.DirectoryMacros(), &dialog.DirectoryEdit(), "Windows Directory", "a:WIN\\d"},
        {&dialog.DirectoryMacros(), &dialog.DirectoryEdit(), "Execution Directory", "a:DIR\\d"},
        {&dialog.CommandMacros(), &dialog.CommandEdit(), "Extraction Directory", "a:DIR\\d"},
        {&dialog.CommandMacros(), &dialog.CommandEdit(), "System Directory", "a:SYS\\d"},
        {&dialog.CommandMacros(), &dialog.CommandEdit(), "Temporal Directory", "a:TEMP\\d"},
    };
    for (const MacroRow& row : rows) {
        row.field->setText("abcd");
        row.field->setSelection(1, 2);  // "bc"
        QStringList entries;
        for (QAction* action : row.button->menu()->actions()) {
            entries << action->text();
            if (action->text() == row.entry)
                action->trigger();
        }
        EXPECT_EQ(row.field->text(), row.expected) << row.entry.toStdString();
        if (row.button == &dialog.DirectoryMacros())
            EXPECT_EQ(entries, (QStringList{"Temporal Directory", "Windows Directory", "System Directory",
                                            "Execution Directory"}));
        else
            EXPECT_EQ(entries, (QStringList{"Extraction Directory", "Temporal Directory", "Windows Directory",
                                            "System Directory"}));
    }
}

// The package: the stub file byte for byte, then the archive with the settings as its
// comment; peers accept it, it is executable, and started without a display it
// extracts itself; the open archive shows its own comment again.
TEST_F(MakeExeCommandTest, BuildsAPackageThatPeersAcceptAndThatExtractsItself)
{
    const QString out = root_ + "/unpacked";
    prompts_.fileAnswers.push_back({true, Package()});
    prompts_.messageAnswers.push_back(mbYes);
    MakeExe([&](TZIPEXE& d) {
        d.CaptionEdit().setText("Three Files");
        d.DirectoryEdit().setText(out);
        d.MessageEdit().setText("Welcome!");
        d.BoldText().setChecked(true);
        d.AlignText().setCurrentIndex(2);
        d.BtnCaption().setText("Unpack");
        d.Edit2().setText("https://example.org/");
        d.OverwriteMode().setCurrentIndex(2);
    });
    ASSERT_EQ(prompts_.fileRequests.size(), 1u);
    EXPECT_EQ(prompts_.fileRequests[0].fileName, Package());
    EXPECT_TRUE(prompts_.fileRequests[0].filter.contains("*.EXE"));
    EXPECT_EQ(MessageTexts(prompts_), QStringList{kTestQuestion});
    EXPECT_EQ(startedPackages_, QStringList{Package()});

    const auto stub = Bytes(QDir(QCoreApplication::applicationDirPath()).filePath("Xtrahead.bin"));
    const auto package = Bytes(Package());
    ASSERT_GT(stub.size(), 1000u);
    ASSERT_GT(package.size(), stub.size());
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), package.begin()));
    struct stat st {};
    ASSERT_EQ(::stat(Package().toUtf8().constData(), &st), 0);
    EXPECT_NE(st.st_mode & 0100, 0u);

    const QString block = kSfxMarker +
                          "\r\nThree Files\r\n" + out + "\r\n\r\nWelcome!\r\nTRUE\r\n2\r\nFALSE\r\nUnpack\r\n"
                          "https://example.org/\r\n2\r\n";
    EXPECT_EQ(PythonComment(Package()), block.toStdString());
    EXPECT_EQ(PythonZipCheck(Package()), "names:one.txt,two.txt,sub/three.txt");
    if (HasTool("unzip")) {
        const auto r = RunCommand("unzip -t " + Quote(Package().toStdString()));
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    if (HasTool("7z")) {
        const auto r = RunCommand("7z t " + Quote(Package().toStdString()));
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    // The window's archive is its own again.
    EXPECT_EQ(window_->Engine().ArchiveComment(), "");
    EXPECT_EQ(window_->Engine().ZipName(), archive_.toStdString());

    const auto run = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                Quote(Package().toStdString()) + " </dev/null");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::map<QString, std::string> expected = {{"one.txt", Repeat("one\n", 100)},
                                                     {"two.txt", Repeat("two\n", 100)},
                                                     {"sub/three.txt", Repeat("three\n", 100)}};
    for (const auto& [name, text] : expected)
        EXPECT_EQ(Bytes(out + "/" + name), std::vector<uint8_t>(text.begin(), text.end())) << name.toStdString();
}

// A file of the package's name is replaced only when the user says so; No leaves it
// as it was and builds nothing.
TEST_F(MakeExeCommandTest, ExistingPackageIsKeptWhenTheUserSaysNo)
{
    WriteFile(Package().toStdString(), std::string("an older package"));
    prompts_.fileAnswers.push_back({true, Package()});
    prompts_.messageAnswers.push_back(mbNo);
    MakeExe();
    EXPECT_EQ(MessageTexts(prompts_),
              QStringList{"SFX: The file " + Package() + " already Exists, do you want to replace it?"});
    const auto bytes = Bytes(Package());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "an older package");
    EXPECT_TRUE(startedPackages_.isEmpty());

    // Yes replaces it with a package.
    prompts_.messages.clear();
    prompts_.fileAnswers.push_back({true, Package()});
    prompts_.messageAnswers = {mbYes, mbNo};
    MakeExe();
    EXPECT_EQ(MessageTexts(prompts_),
              (QStringList{"SFX: The file " + Package() + " already Exists, do you want to replace it?",
                           kTestQuestion}));
    EXPECT_EQ(PythonZipCheck(Package()), "names:one.txt,two.txt,sub/three.txt");
    EXPECT_TRUE(startedPackages_.isEmpty());
}

// The user may name the package without an extension; cancelling the save dialog
// builds nothing.
TEST_F(MakeExeCommandTest, PlainNameOrCancelledSaveDialog)
{
    const QString plain = root_ + "/three-setup";
    prompts_.fileAnswers.push_back({true, plain});
    prompts_.messageAnswers.push_back(mbNo);
    MakeExe();
    EXPECT_EQ(PythonZipCheck(plain), "names:one.txt,two.txt,sub/three.txt");
    EXPECT_FALSE(QFileInfo::exists(Package()));
    struct stat st {};
    ASSERT_EQ(::stat(plain.toUtf8().constData(), &st), 0);
    EXPECT_NE(st.st_mode & 0100, 0u);

    prompts_.messages.clear();
    prompts_.fileAnswers.push_back({false, QString()});
    MakeExe();
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_FALSE(QFileInfo::exists(Package()));
}

// Without the self-extractor program nothing is written and the error is shown.
TEST_F(MakeExeCommandTest, MissingStubFailsBeforeAnythingIsWritten)
{
    quiba::TVUDEvu engine;
    TSfxBuilder builder(engine, prompts_, archive_);
    builder.StubPath = root_ + "/no/Xtrahead.bin";
    prompts_.fileAnswers.push_back({true, Package()});
    EXPECT_EQ(builder.Build(QStringList()), QString());
    EXPECT_FALSE(builder.Failure.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Package()));
    EXPECT_TRUE(Leftovers(root_).isEmpty());
    EXPECT_TRUE(prompts_.messages.empty());
}

// The program path the manager records is where the self-extractor looks for it:
// the same value in the same settings store.
TEST_F(MakeExeCommandTest, ManagerRecordsItsPathWhereTheStubLooks)
{
    prompts_.fileAnswers.push_back({false, QString()});
    MakeExe();
    QSettings written(root_ + "/Quiba.conf", QSettings::IniFormat);
    EXPECT_EQ(quiba::stub::ReadManagerPath(written), QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(quiba::stub::OpenManagerSettings()->fileName(), OpenUserSettings()->fileName());
}

}  // namespace

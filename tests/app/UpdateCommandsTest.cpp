// The commands that write the archive, end to end through the main window and its
// real dialogs: Add, Remove Files, Fix ZIP, ZIP Comment and the in-place entry
// comment. Every result is read back with Python's zipfile and checked with unzip -t.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <utime.h>

#include "app/glue/BeepRule.h"
#include "app/list/ArchiveListModel.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "dialogs/AddForm.h"
#include "dialogs/CommentEditor.h"
#include "dialogs/EnterPwd.h"
#include "dialogs/IncompleteZipDlg.h"
#include "uibase/FileStyles.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "write/VUDEvu.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"

using namespace quiba::app;
using quiba::app::test::ScriptedPrompts;
using namespace quiba::test;

namespace {

// base.zip: a.txt dated 2030 (newer than any file on disk), old.txt dated 1990.
const char* kMakeBase = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo("a.txt", (2030, 1, 1, 12, 0, 0)), "archived a\n")
    z.writestr(zipfile.ZipInfo("old.txt", (1990, 1, 1, 12, 0, 0)), "archived old\n")
)PY";

// Prints an archive as JSON: its comment and, per entry, name, data, comment, flags.
const char* kDump = R"PY(
import sys, zipfile, json
pwd = sys.argv[2].encode() if len(sys.argv) > 2 else None
with zipfile.ZipFile(sys.argv[1]) as z:
    out = {"comment": z.comment.decode("utf-8", "replace"), "entries": []}
    for i in z.infolist():
        data = b"" if i.is_dir() else z.read(i, pwd=pwd)
        out["entries"].append({"name": i.filename, "data": data.decode("utf-8", "replace"),
                               "comment": i.comment.decode("utf-8", "replace"), "flags": i.flag_bits})
print(json.dumps(out))
)PY";

// Chooses files in the dialog's file list and presses "Add Files".
void AddFilesFrom(TAddForm& dialog, const QString& folder, const QStringList& names)
{
    // Pointing the dialog at the folder makes its file list show that folder's contents, which the
    // selection below relies on.
    dialog.SetCurrentFolder(folder);
    // The cast assumes the file list's model is a QFileSystemModel, so an item can be looked up by
    // its path through model.index(path).
    auto& model = static_cast<QFileSystemModel&>(*dialog.FileList().model());
    QElapsedTimer timer;
    timer.start();
    // QFileSystemModel fills its rows from a background thread, so events are pumped until at
    // least one row per wanted name exists or 5 seconds pass. If it times out, some names may not
    // be selected, and the size check at the end reports that.
    while (model.rowCount(dialog.FileList().rootIndex()) < names.size() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Each file is found by its full path, and its whole row is added to the selection, so earlier
    // picks stay chosen.
    for (const QString& name : names)
        dialog.FileList().selectionModel()->select(model.index(QDir(folder).filePath(name)),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Pressing "Add Files" turns the current selection into dialog entries. One entry per name is
    // expected, so a name that was not found lowers the count.
    dialog.AddFilesClicked();
    EXPECT_EQ(dialog.Entries().size(), names.size());
}

// One archive entry as dump.py reports it; flags holds the entry's general-purpose flag bits.
struct Entry {
    QString data;
    QString comment;
    int flags = 0;
};

// The parsed result of dump.py. ok stays false when the script failed, and the other fields are
// then empty.
struct Dump {
    bool ok = false;
    QString comment;
    QStringList names;  // in archive order
    // The map is keyed by entry name, so two entries with the same name would keep only the later
    // one, while names would list both.
    std::map<QString, Entry> entries;
    // A sorted copy of names, for checks that do not depend on archive order.
    QStringList Sorted() const
    {
        QStringList s = names;
        s.sort();
        return s;
    }
};

// Each test gets a temporary folder holding base.zip, a src tree of files to add, a settings file
// and a main window. The scripted prompts answer the window's boxes, file requests and dialogs
// from queues that each test fills in advance.
class UpdateCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every check goes through python3 and unzip, so without them the whole test is skipped.
        if (!HasTool("python3") || !HasTool("unzip"))
            GTEST_SKIP() << "python3 and unzip are the outside checks of these tests";
        // The C locale fixes how numbers are formatted, so text such as the "Done in N.NNN
        // seconds" log line matches the pattern checked below.
        QLocale::setDefault(QLocale::c());
        WriteFile(dir_.filePath("make.py").toStdString(), std::string(kMakeBase));
        WriteFile(dir_.filePath("dump.py").toStdString(), std::string(kDump));
        base_ = dir_.filePath("base.zip");
        // base.zip holds a.txt dated 2030 and old.txt dated 1990, so on-disk files are older than
        // the first and newer than the second.
        ASSERT_EQ(Python("make.py", {base_}).exitCode, 0);
        src_ = dir_.filePath("src");
        // mkpath also creates src itself, so sub/deep.txt has somewhere to go.
        QDir().mkpath(src_ + "/sub");
        const std::string text = "new text, new text, new text\n";
        // a.txt and old.txt share names with the archived entries, new.txt and b.dat are new, and
        // sub/deep.txt is only reached when folders are recursed.
        for (const char* name : {"a.txt", "old.txt", "new.txt", "b.dat", "sub/deep.txt"}) {
            std::string body;
            // Each body starts with the file name followed by ": new text". That start is what the
            // data checks use to tell a freshly added file from "archived ...". The 40 repeats
            // give the compressor something to work on.
            for (int i = 0; i < 40; ++i)
                body += std::string(name) + ": " + text;
            WriteFile((src_ + "/" + name).toStdString(), body);
        }
        // Options live in a settings file inside the temporary folder, so what one test stores
        // stays within that test.
        options_ = CreateOptionStore(OpenSettingsFile(dir_.filePath("Quiba.conf")));
        // The window takes the options, the file styles and the scripted prompts by reference. All
        // three are declared before it, so they outlive it.
        window_ = std::make_unique<TMainform>(*options_, styles_, prompts_);
    }
    // Add changes the process's current folder (the refusals test checks this), so the start
    // folder is restored after every test.
    void TearDown() override { QDir::setCurrent(startFolder_); }

    // Runs one of the scripts written into dir_, with each argument shell-quoted.
    CommandResult Python(const char* script, const QStringList& args)
    {
        std::string line = "python3 " + Quote(dir_.filePath(script).toStdString());
        for (const QString& a : args)
            line += " " + Quote(a.toStdString());
        return RunCommand(line);
    }

    // A non-empty password is passed to dump.py as its second argument, which the script uses to
    // read encrypted entries.
    Dump Read(const QString& archive, const QString& password = {})
    {
        Dump d;
        QStringList args{archive};
        if (!password.isEmpty())
            args << password;
        const CommandResult r = Python("dump.py", args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // When the script failed, the Dump comes back with ok false, and a failure has already
        // been recorded.
        if (r.exitCode != 0)
            return d;
        const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(r.output)).object();
        d.ok = true;
        d.comment = root["comment"].toString();
        for (const QJsonValue& v : root["entries"].toArray()) {
            const QJsonObject e = v.toObject();
            d.names << e["name"].toString();
            // Entries are stored by name for lookup by name, while names keeps the archive order.
            d.entries[e["name"].toString()] = {e["data"].toString(), e["comment"].toString(), e["flags"].toInt()};
        }
        return d;
    }

    // unzip -tq tests every entry quietly and exits with 0 only when all of them pass. -P supplies
    // the password for encrypted entries.
    static bool UnzipAccepts(const QString& archive, const QString& password = {})
    {
        std::string line = "unzip -tq ";
        if (!password.isEmpty())
            line += "-P " + Quote(password.toStdString()) + " ";
        return RunCommand(line + Quote(archive.toStdString())).exitCode == 0;
    }

    // A fresh copy of base.zip, open in the window, with an empty log.
    QString OpenCopy(const QString& name)
    {
        const QString path = dir_.filePath(name);
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(base_, path));
        window_->OpenArchive(path, false);
        // Clearing the log and the recorded messages leaves only what the next command produces.
        window_->Log().Clear();
        prompts_.messages.clear();
        return path;
    }

    // A line that starts with '[' loses everything up to and including the first "] ", so "[x]
    // Done" becomes "Done". Other lines are trimmed. If a bracketed line has no "] ", indexOf
    // gives -1 and only the '[' is dropped.
    QStringList LogTexts() const
    {
        QStringList texts;
        for (const QString& line : window_->Log().Lines())
            texts << (line.startsWith('[') ? line.mid(line.indexOf("] ") + 2) : line.trimmed());
        return texts;
    }

    // Runs the Add command with the dialog filled by fill and accepted with "&Add".
    void Add(const std::function<void(TAddForm&)>& fill)
    {
        // The script is queued before the command runs. The prompts run it when the Add dialog is
        // shown, with the dialog itself passed in.
        prompts_.dialogScripts.push_back([fill](QDialog& d) {
            auto& dialog = static_cast<TAddForm&>(d);
            // The dialog must open with no entries left over from an earlier run.
            EXPECT_TRUE(dialog.Entries().isEmpty());
            fill(dialog);
            // The script returns the result that AddClicked set on the dialog, so the command goes
            // on as it would after a real press of "&Add".
            dialog.AddClicked();
            return d.result();
        });
        window_->Actions.AddFiles->trigger();
        // A script still queued means the command never showed the dialog.
        EXPECT_TRUE(prompts_.dialogScripts.empty()) << "the add dialog was not shown";
    }

    // The selection is cleared first, so an empty list leaves no row selected.
    void SelectRows(const QList<int>& rows)
    {
        QItemSelectionModel* selection = window_->ArchiveList().selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(window_->ListModel().index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The stored-name prefix of a file below dir_ when folders are saved.
    QString Stored(const QString& path) const { return QDir::fromNativeSeparators(path).mid(1); }

    // The start folder is taken when the fixture is built, before SetUp or any Add changes the
    // current folder.
    QString startFolder_ = QDir::currentPath();
    QTemporaryDir dir_;
    QString base_, src_;
    std::unique_ptr<TOptionsManager> options_;
    TFileStyleList styles_;
    ScriptedPrompts prompts_;
    // Members are destroyed in reverse order, so the window goes first, while the prompts, styles
    // and options it holds references to still exist.
    std::unique_ptr<TMainform> window_;
};

}  // namespace

// Each case adds to a fresh copy of base.zip with the defaults restored. It then checks the entry
// names, which data each of a.txt and old.txt carries, the flag bits of new.txt, unzip's test, and
// the log lines.
TEST_F(UpdateCommandsTest, AddWithEachAdvancedSetting)
{
    struct Case {
        const char* what;
        std::function<void(TAddForm&)> fill;
        QStringList names;      // expected entries, sorted
        int count;              // files added
        QString aText;          // expected start of a.txt's data
        QString oldText;        // expected start of old.txt's data
        int newFlags;           // expected flag bits of new.txt (-1: not checked)
        QString password;
    };
    const QString s = src_;
    // AddFolderClicked adds the current folder as one entry, so every file directly in src is
    // offered.
    auto folder = [s](TAddForm& d) {
        d.SetCurrentFolder(s);
        d.AddFolderClicked();
    };
    const QString deep = Stored(s + "/sub/deep.txt");
    // In the first case, a.txt on disk is older than its 2030 entry and stays, while old.txt is
    // newer than its 1990 entry and is replaced. new.txt and b.dat are added, giving 3 files.
    const Case cases[] = {
        {"Update: newer files replace, older entries stay, new files join",
         [&](TAddForm& d) { folder(d); }, {"a.txt", "b.dat", "new.txt", "old.txt"}, 3, "archived a", "old.txt: new", 0,
         {}},
        {"Replace at level 9: every matching entry is replaced",
         [&](TAddForm& d) {
             folder(d);
             // Replace ignores dates, so all four files are written. At level 9, deflate sets bit
             // 1 of the flags, which makes new.txt's low three bits 2.
             d.ReplaceButton().setChecked(true);
             d.CompressionLevel().setValue(9);
         },
         {"a.txt", "b.dat", "new.txt", "old.txt"}, 4, "a.txt: new", "old.txt: new", 2, {}},
        {"Freshen: only entries already there, one file",
         [&](TAddForm& d) {
             folder(d);
             // Freshen only touches entries already in the archive and only when the disk file is
             // newer. Only old.txt qualifies, giving 1 file, so new.txt is absent and its flags
             // are not checked.
             d.FreshenButton().setChecked(true);
         },
         {"a.txt", "old.txt"}, 1, "archived a", "old.txt: new", -1, {}},
        {"Recurse Folders at level 1 reaches the subfolder",
         [&](TAddForm& d) {
             folder(d);
             // With recursion, deep.txt is stored without its folder. a.txt is still skipped,
             // giving 4 files. Level 1 sets deflate's bit 2, so the flags read 4.
             d.RecurseFolders().setChecked(true);
             d.CompressionLevel().setValue(1);
         },
         {"a.txt", "b.dat", "deep.txt", "new.txt", "old.txt"}, 4, "archived a", "old.txt: new", 4, {}},
        {"Recurse with Save Folder Information stores the paths",
         [&](TAddForm& d) {
             folder(d);
             d.RecurseFolders().setChecked(true);
             // With folder information, the five files are stored under their full paths minus the
             // leading '/'. Those names match no existing entry, so both archived entries keep
             // their data, and the count is 5.
             d.SaveFolderInfo().setChecked(true);
         },
         {"a.txt", Stored(s + "/a.txt"), Stored(s + "/b.dat"), Stored(s + "/new.txt"), Stored(s + "/old.txt"), deep,
          "old.txt"},
         5, "archived a", "archived old", -1, {}},
        {"A wildcard with recursion and 8.3 names (unchanged here), replacing",
         [&](TAddForm& d) {
             d.SetCurrentFolder(s);
             // The answer is queued before AddWildcardClicked asks for the mask. "*.txt" leaves
             // b.dat out, recursion brings in deep.txt, and Replace also replaces a.txt, giving 4
             // files.
             prompts_.inputAnswers.push_back({true, "*.txt"});
             d.AddWildcardClicked();
             d.RecurseFolders().setChecked(true);
             d.DosNames().setChecked(true);
             d.ReplaceButton().setChecked(true);
         },
         {"a.txt", "deep.txt", "new.txt", "old.txt"}, 4, "a.txt: new", "old.txt: new", 0, {}},
        {"A bare mask searches the root folder for wildcards",
         [&](TAddForm& d) {
             // With no current folder, AddFolderClicked adds a bare mask. The root directory field
             // then says where to look for it. Without recursion, deep.txt stays out.
             d.SetCurrentFolder(QString());
             d.AddFolderClicked();
             d.RootDirectory().setText(s);
             d.ReplaceButton().setChecked(true);
         },
         {"a.txt", "b.dat", "new.txt", "old.txt"}, 4, "a.txt: new", "old.txt: new", 0, {}},
        {"Password: new entries are encrypted",
         [&](TAddForm& d) {
             // Only new.txt and b.dat are added, both encrypted, so new.txt's flags are 1, the
             // encryption bit. The archived entries keep their plain data.
             AddFilesFrom(d, s, {"new.txt", "b.dat"});
             prompts_.dialogScripts.push_back([](QDialog& box) {
                 // The password box is answered by its own script, queued while the Add dialog's
                 // script is still running.
                 static_cast<TEnterPwd&>(box).PasswordField().setText("pw");
                 return int(QDialog::Accepted);
             });
             d.PasswordClicked();
         },
         {"a.txt", "b.dat", "new.txt", "old.txt"}, 2, "archived a", "archived old", 1, "pw"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes to its own numbered copy, so a failure in one case leaves the others'
        // archives alone.
        const QString archive = OpenCopy(QString("case%1.zip").arg(++n));
        // Every case starts from the default settings, not from the previous case's.
        for (const int id : {optCompressLevel, optReplaceMode, optDOS83Names, optRootDirWildcards, optSaveFolderInfo,
                             optSaveVolumeInfo, optRecurseFolders})
            options_->SetOption(id, options_->Option(id).DefaultValue);
        Add(c.fill);
        // The case's password, if any, is needed to read the encrypted entries' data.
        const Dump d = Read(archive, c.password);
        ASSERT_TRUE(d.ok);
        QStringList expected = c.names;
        expected.sort();
        EXPECT_EQ(d.Sorted(), expected);
        EXPECT_TRUE(d.entries.at("a.txt").data.startsWith(c.aText)) << d.entries.at("a.txt").data.toStdString();
        EXPECT_TRUE(d.entries.at("old.txt").data.startsWith(c.oldText)) << d.entries.at("old.txt").data.toStdString();
        if (c.newFlags >= 0) {
            // The mask keeps bit 0 (encryption) and bits 1–2 (deflate's compression option).
            EXPECT_EQ(d.entries.at("new.txt").flags & 7, c.newFlags);
        }
        EXPECT_TRUE(UnzipAccepts(archive, c.password));

        const QStringList texts = LogTexts();
        // The log ends with "Done in N.NNN seconds", the count line, "Reloading Zip..." and
        // finally "Done". Requiring an index of at least 2 keeps both lookups before it in range,
        // and it also fails when the line is missing (-1).
        const int reload = static_cast<int>(texts.indexOf("Reloading Zip..."));
        ASSERT_GE(reload, 2) << texts.join("\n").toStdString();
        EXPECT_TRUE(QRegularExpression("^Done in \\d+\\.\\d{3} seconds$").match(texts[reload - 2]).hasMatch())
            << texts[reload - 2].toStdString();
        EXPECT_EQ(texts[reload - 1],
                  QString::number(c.count) + (c.count == 1 ? " file was added" : " files were added"));
        EXPECT_EQ(texts.last(), "Done");
        // After the reload, the list shows one row per expected entry.
        EXPECT_EQ(window_->ListModel().rowCount(), c.names.size());  // the list shows the new archive
        // The streamed message is only built when the check fails, so messages[0] is only read
        // when a message exists.
        EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages[0].text.toStdString();
    }
}

TEST_F(UpdateCommandsTest, FirstAddCreatesANewArchiveFromTheToolbar)
{
    // An archive that does not exist yet: the window asks, then the first Add writes it.
    const QString created = dir_.filePath("created.zip");
    // The window asks whether to create the missing archive, and the queued Yes answers that
    // question.
    prompts_.messageAnswers.push_back(mbYes);
    window_->OpenArchive(created, false);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Create New ZIP");
    // Saying Yes only opens the archive as new; the file appears with the first Add.
    ASSERT_FALSE(QFileInfo::exists(created));
    window_->Log().Clear();

    QAction* addButton = nullptr;
    // The toolbar button is found by its text, so this check goes through the toolbar and not the
    // menu action.
    for (QAction* a : window_->MainToolbar().actions())
        if (a->text() == "Add")
            addButton = a;
    ASSERT_NE(addButton, nullptr);
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        auto& dialog = static_cast<TAddForm&>(d);
        EXPECT_EQ(dialog.windowTitle(), "Add Files");
        AddFilesFrom(dialog, src_, {"new.txt"});
        dialog.AddClicked();
        return d.result();
    });
    addButton->trigger();
    EXPECT_TRUE(prompts_.dialogScripts.empty());
    const Dump d = Read(created);
    EXPECT_EQ(d.names, QStringList{"new.txt"});
    EXPECT_TRUE(d.entries.at("new.txt").data.startsWith("new.txt: new"));
    EXPECT_TRUE(UnzipAccepts(created));
    EXPECT_TRUE(LogTexts().contains("1 file was added")) << LogTexts().join("\n").toStdString();
    EXPECT_EQ(window_->ListModel().rowCount(), 1);
    // The only box is the earlier creation question; the Add itself raises none.
    EXPECT_EQ(prompts_.messages.size(), 1u);
}

TEST_F(UpdateCommandsTest, EscapeDuringAnAddCancelsItAndTheArchiveStays)
{
    const QString archive = OpenCopy("escape.zip");
    // The archive's bytes are kept so they can be compared after the cancelled add.
    const std::vector<uint8_t> before = ReadFile(archive.toStdString());
    // A file big enough to be written in many pieces.
    std::string big(4 << 20, '\0');
    // The shift-and-xor steps fill the 4 MiB with varied bytes, so the work stays long enough for
    // the Escape to arrive while it runs.
    uint32_t state = 2463534242u;
    for (char& ch : big) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        ch = static_cast<char>(state);
    }
    WriteFile((src_ + "/big.bin").toStdString(), big);
    // Escape is released while the file is being compressed.
    quiba::TVUDEvu& engine = window_->Engine();
    // The window's own handler is kept and called first, so its behaviour stays as it was. Escape
    // is posted only once compression of an entry starts.
    auto onStart = engine.OnStartZip;
    engine.OnStartZip = [&](quiba::TVUDEvu& sender, const std::string& name, quiba::TZipHeaderInfo& header,
                            bool& skip) {
        onStart(sender, name, header, skip);
        // postEvent only queues the release. It is delivered when the window next processes events
        // during the work.
        QCoreApplication::postEvent(window_.get(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    };
    // OK answers the error box that reports the abort.
    prompts_.messageAnswers.push_back(mbOk);
    Add([&](TAddForm& d) { AddFilesFrom(d, src_, {"big.bin"}); });
    // The original handler is put back, so later commands do not post Escape.
    engine.OnStartZip = onStart;
    EXPECT_EQ(ReadFile(archive.toStdString()), before);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, "User Aborted Operation");
    EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(LogTexts().contains("User Aborted Operation")) << LogTexts().join("\n").toStdString();
    EXPECT_FALSE(LogTexts().contains("1 file was added"));
    // After the abort, the window reloads, and the list shows base.zip's two entries.
    EXPECT_EQ(window_->ListModel().rowCount(), 2);  // reloaded: the archive as it was
    EXPECT_FALSE(window_->Busy);
}

TEST(BeepRule, LongRunsBeepOnlyWhenAskedFor)
{
    QTemporaryDir dir;
    auto options = CreateOptionStore(OpenSettingsFile(dir.filePath("Quiba.conf")));
    struct Case {
        bool option;
        uint32_t elapsed;
        bool beeps;
    };
    // The cases show that a beep needs the option on and more than 10000 ms: 10000 gives no beep,
    // 10001 beeps, and with the option off even 60000 stays silent.
    const Case cases[] = {{true, 10000, false}, {true, 10001, true}, {false, 60000, false}, {true, 0, false}};
    for (const Case& c : cases) {
        options->SetOption(optBeepOnLongOps, c.option);
        EXPECT_EQ(NeedsBeep(*options, c.elapsed), c.beeps) << c.elapsed << " ms, option " << c.option;
    }
}

TEST_F(UpdateCommandsTest, AddRefusalsLeaveTheArchiveAsItWas)
{
    // No archive open: the error line and box, no dialog.
    prompts_.messageAnswers.push_back(mbOk);
    // No archive has been opened in this fixture yet, so the Add command is refused before any
    // dialog.
    window_->AddButClick();
    EXPECT_EQ(LogTexts().last(), "Open a zip file first");
    EXPECT_EQ(window_->Log().LineKinds().last(), lkError);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Quiba");
    EXPECT_EQ(prompts_.messages[0].text, "Error - open a zip file first");
    EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(prompts_.dialogsRun.empty());

    // Accepted with nothing chosen: the engine has taken the first five settings.
    const QString archive = OpenCopy("refuse.zip");
    const std::vector<uint8_t> before = ReadFile(archive.toStdString());
    // The dialog is accepted with settings but no entries. The settings still reach the engine,
    // but nothing is written.
    Add([](TAddForm& d) {
        d.CompressionLevel().setValue(9);
        d.FreshenButton().setChecked(true);
        d.SaveVolumeInfo().setChecked(true);
        d.RootDirectory().setText("/nowhere");
    });
    EXPECT_EQ(LogTexts(), QStringList{"No files selected for adding"});
    // Level, action and volume storing were passed on even though no file was added.
    EXPECT_EQ(window_->Engine().PackLevel, 9);
    EXPECT_EQ(window_->Engine().ZipAction, quiba::zaFreshen);
    EXPECT_TRUE(window_->Engine().StoreVolumes());
    EXPECT_EQ(ReadFile(archive.toStdString()), before);

    // Cancelled: nothing happens to the archive; the settings are the next defaults.
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        auto& dialog = static_cast<TAddForm&>(d);
        dialog.SetCurrentFolder(src_ + "/sub");
        dialog.AddFolderClicked();
        dialog.CompressionLevel().setValue(2);
        return int(QDialog::Rejected);
    });
    window_->Log().Clear();
    window_->Actions.AddFiles->trigger();
    EXPECT_TRUE(LogTexts().isEmpty()) << LogTexts().join("\n").toStdString();
    EXPECT_EQ(ReadFile(archive.toStdString()), before);
    EXPECT_EQ(options_->GetOption(optCompressLevel).toInt(), 2);
    EXPECT_EQ(options_->GetOption(optAddLasDir).toString(), src_ + "/sub");
    EXPECT_EQ(QDir::currentPath(), src_ + "/sub");
    // The stored CompressValue is still 9, from the accepted run, so the rejected dialog did not
    // write that key.
    EXPECT_EQ(options_->Settings().value("CompressValue").toString(), "9");  // from the accepted run only
}

TEST_F(UpdateCommandsTest, FilesDroppedOnTheSelectionListAreAdded)
{
    const QString archive = OpenCopy("dropped.zip");
    Add([&](TAddForm& d) {
        TSelectionList& list = d.SelectionList();
        QMimeData data;
        // One dropped file and one dropped folder. A folder becomes a "*.*" entry inside it.
        data.setUrls({QUrl::fromLocalFile(src_ + "/new.txt"), QUrl::fromLocalFile(src_ + "/sub")});
        const QPoint at = list.viewport()->rect().center();
        // The drag-enter event is sent first, so the viewport has accepted the drag before the
        // drop arrives.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &drop);
        EXPECT_EQ(d.Entries(), (QStringList{src_ + "/new.txt", src_ + "/sub/*.*"}));
    });
    const Dump d = Read(archive);
    // deep.txt is stored without its folder, and the base entries stay, so the two dropped items
    // add 2 files.
    EXPECT_EQ(d.Sorted(), (QStringList{"a.txt", "deep.txt", "new.txt", "old.txt"}));
    EXPECT_TRUE(UnzipAccepts(archive));
    EXPECT_TRUE(LogTexts().contains("2 files were added")) << LogTexts().join("\n").toStdString();
}

TEST_F(UpdateCommandsTest, RemoveFilesAsksFirst)
{
    const QString archive = OpenCopy("remove.zip");
    // Adding src's top level gives four rows: a.txt, b.dat, new.txt and old.txt.
    Add([&](TAddForm& d) {
        d.SetCurrentFolder(src_);
        d.AddFolderClicked();
    });
    ASSERT_EQ(window_->ListModel().rowCount(), 4);

    // Nothing selected: refused.
    window_->Log().Clear();
    // With no row selected, the command is refused with a log line and an error box.
    SelectRows({});
    prompts_.messageAnswers.push_back(mbOk);
    window_->DeleteButClick();
    EXPECT_EQ(LogTexts(), QStringList{"No files to delete"});
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, "Error - no files to delete");
    EXPECT_EQ(prompts_.messages[0].caption, "Quiba");

    // The names are read before any removal, since removal shifts the rows.
    const QString first = window_->ItemFullName(0);
    const QString third = window_->ItemFullName(2);
    // No is tried first and must leave all four entries. Yes then removes rows 0 and 2, leaving
    // two.
    for (const int answer : {int(mbNo), int(mbYes)}) {
        prompts_.messages.clear();
        SelectRows({0, 2});
        prompts_.messageAnswers.push_back(answer);
        window_->Actions.RemoveFiles->trigger();
        ASSERT_EQ(prompts_.messages.size(), 1u);
        EXPECT_EQ(prompts_.messages[0].text, "Delete selected files from: " + archive + "?");
        EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Question);
        EXPECT_EQ(prompts_.messages[0].buttons, mbYes | mbNo);
        const Dump d = Read(archive);
        EXPECT_EQ(d.names.size(), answer == mbYes ? 2 : 4);
        EXPECT_EQ(d.names.contains(first), answer != mbYes);
        EXPECT_EQ(d.names.contains(third), answer != mbYes);
        EXPECT_TRUE(UnzipAccepts(archive));
    }
    EXPECT_EQ(window_->ListModel().rowCount(), 2);
    EXPECT_TRUE(LogTexts().contains("Removed file " + first)) << LogTexts().join("\n").toStdString();
    EXPECT_TRUE(LogTexts().contains("Removed file " + third));
}

TEST_F(UpdateCommandsTest, FixZipWritesTheSoundEntriesToANewFile)
{
    if (!HasTool("zip"))
        GTEST_SKIP() << "zip makes the archive that is cut short";
    const QString whole = dir_.filePath("whole.zip");
    // Running zip from inside src stores the four files without a folder prefix.
    ASSERT_EQ(RunCommand("cd " + Quote(src_.toStdString()) + " && zip -q " + Quote(whole.toStdString()) +
                         " a.txt old.txt new.txt b.dat")
                  .exitCode,
              0);
    const Dump full = Read(whole);
    ASSERT_EQ(full.names.size(), 4);
    // header_offset is where the fourth entry's local header starts in the file.
    const CommandResult offset = RunCommand(
        "python3 -c " +
        Quote("import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).infolist()[3].header_offset)") + " " +
        Quote(whole.toStdString()));
    const size_t fourth = std::stoul(offset.output);

    // Cut where the fourth entry starts, or inside it; with the damaged archive open in
    // the window (its directory rebuilt by scanning), or chosen when Fix ZIP asks for it.
    struct Case {
        const char* what;
        size_t keep;
        bool openDamaged;
    };
    const Case cases[] = {
        {"cut before the fourth entry, damaged archive open", fourth, true},
        {"cut before the fourth entry, chosen when asked", fourth, false},
        {"cut inside the fourth entry, damaged archive open", fourth + 40, true},
        {"cut inside the fourth entry, chosen when asked", fourth + 40, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = ReadFile(whole.toStdString());
        // Cutting at that offset removes the fourth entry and the central directory. Cutting 40
        // bytes further leaves part of the fourth entry, which must not be recovered either.
        bytes.resize(c.keep);
        const QString cut = dir_.filePath(QString("cut%1.zip").arg(++n));
        const QString fixed = dir_.filePath(QString("fixed%1.zip").arg(n));
        WriteFile(cut.toStdString(), bytes);
        // The cut archive must really be damaged for the repair to mean anything.
        ASSERT_FALSE(UnzipAccepts(cut));

        prompts_.fileRequests.clear();
        prompts_.messages.clear();
        // Any "Incomplete Zip" question is answered "read what can be read".
        prompts_.dialogScripts.clear();
        // Extra accepting scripts cover any number of "Incomplete Zip" questions up to six.
        // Leftovers are cleared at the start of the next case.
        for (int i = 0; i < 6; ++i)
            prompts_.dialogScripts.push_back([](QDialog&) { return int(QDialog::Accepted); });
        // With the damaged file open, Fix ZIP works on it directly. Otherwise a sound copy is
        // open, and the first file answer names the damaged file.
        if (c.openDamaged) {
            window_->OpenArchive(cut, false);
        } else {
            OpenCopy(QString("sound%1.zip").arg(n));
            prompts_.fileAnswers.push_back({true, cut});
        }
        // The last file answer is the name for the repaired archive.
        prompts_.fileAnswers.push_back({true, fixed});
        window_->Log().Clear();
        // Where the fixed archive went is told in a box that offers to open it: odd
        // cases answer Yes, even ones No.
        const bool openFixed = n % 2 == 1;
        const QString shownBefore = window_->ArchiveName;
        prompts_.messageAnswers.push_back(openFixed ? mbYes : mbNo);
        window_->Actions.FixZip->trigger();
        // Unused message answers are dropped so they cannot answer a box in the next case.
        prompts_.messageAnswers.clear();
        EXPECT_TRUE(prompts_.fileAnswers.empty());
        prompts_.fileAnswers.clear();
        EXPECT_EQ(prompts_.fileRequests.back().caption, "Select a new name for the fixed file.");
        EXPECT_EQ(ReadFile(cut.toStdString()), bytes);  // the damaged file is not changed
        ASSERT_TRUE(QFileInfo::exists(fixed)) << LogTexts().join("\n").toStdString();
        ASSERT_EQ(prompts_.messages.size(), 1u);
        EXPECT_EQ(prompts_.messages[0].caption, "Fix ZIP");
        EXPECT_EQ(prompts_.messages[0].text, "The fixed archive was written to " + fixed +
                                                 " and holds 3 entries.\n\nDo you want to open it?");
        EXPECT_EQ(prompts_.messages[0].buttons, mbYes | mbNo);
        EXPECT_TRUE(LogTexts().contains("Fixed archive written to " + fixed)) << LogTexts().join("\n").toStdString();
        EXPECT_TRUE(LogTexts().contains("It holds 3 entries"));
        // The shown archive changes only when the offer to open the fixed file was accepted.
        EXPECT_EQ(window_->ArchiveName, openFixed ? fixed : shownBefore);
        if (openFixed) {
            EXPECT_EQ(window_->ListModel().rowCount(), 3);
        }
        EXPECT_TRUE(UnzipAccepts(fixed));
        const Dump d = Read(fixed);
        // Only the first three entries are recovered, in their original order, with data identical
        // to the whole archive's.
        EXPECT_EQ(d.names, (QStringList{"a.txt", "old.txt", "new.txt"}));
        for (const QString& name : d.names)
            EXPECT_EQ(d.entries.at(name).data, full.entries.at(name).data) << name.toStdString();
    }
}

TEST_F(UpdateCommandsTest, ZipCommentEditsTheArchiveComment)
{
    const QString archive = OpenCopy("comment.zip");
    // The comment indicator stays hidden while the archive has no comment.
    EXPECT_FALSE(window_->CommentIndicator().isVisibleTo(window_.get()));
    struct Step {
        bool accept;
        QString typed;
        QString expectedShown;  // what the editor held when it opened
        QString expectedComment;
    };
    // Accepting sets the comment, rejecting keeps the previous one, and accepting empty text
    // removes it.
    const Step steps[] = {
        {true, "First line\nsecond line", "", "First line\nsecond line"},
        {false, "discarded", "First line\nsecond line", "First line\nsecond line"},
        {true, "", "First line\nsecond line", ""},
    };
    for (const Step& s : steps) {
        QString title, shown;
        // The script captures the title and the text the editor opened with, then types the step's
        // text before returning.
        prompts_.dialogScripts.push_back([&](QDialog& d) {
            auto& editor = static_cast<TCommentEditor&>(d);
            title = editor.windowTitle();
            shown = editor.Editor().toPlainText();
            editor.Editor().setPlainText(s.typed);
            return int(s.accept ? QDialog::Accepted : QDialog::Rejected);
        });
        window_->Actions.ZipComment->trigger();
        EXPECT_EQ(title, "Editing Zip Comment for comment.zip");
        EXPECT_EQ(shown, s.expectedShown);
        const Dump d = Read(archive);
        EXPECT_EQ(d.comment, s.expectedComment);
        // Editing the comment leaves both entries in place.
        EXPECT_EQ(d.names.size(), 2);
        EXPECT_TRUE(UnzipAccepts(archive));
        EXPECT_EQ(window_->CommentIndicator().isVisibleTo(window_.get()), !s.expectedComment.isEmpty());
    }
    // The status bar's indicator opens the same editor.
    prompts_.dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    window_->CommentIndicator().click();
    // dialogsRun records the titles of the dialogs shown, so the last one proves the indicator
    // opened the comment editor.
    EXPECT_EQ(prompts_.dialogsRun.back(), "Editing Zip Comment for comment.zip");
}

TEST_F(UpdateCommandsTest, InPlaceCommentOnRowsThreeAndFive)
{
    const QString archive = OpenCopy("rows.zip");
    // With recursion, the archive holds five entries: the two from base and new.txt, b.dat and
    // deep.txt.
    Add([&](TAddForm& d) {
        d.SetCurrentFolder(src_);
        d.AddFolderClicked();
        d.RecurseFolders().setChecked(true);
    });
    ASSERT_EQ(window_->ListModel().rowCount(), 5);
    const QString third = window_->ItemFullName(2);
    const QString fifth = window_->ItemFullName(4);

    // One row: the field shows its comment; accepting writes it.
    SelectRows({0});
    window_->PrepareCommentField();
    // A single row without a comment shows an empty field.
    EXPECT_EQ(window_->InPlaceComment().text(), "");

    SelectRows({2, 4});
    window_->PrepareCommentField();
    // Several rows show a placeholder instead of one row's comment.
    EXPECT_EQ(window_->InPlaceComment().text(), "<Multiple Files>");
    // Pressing Enter on the placeholder writes nothing.
    const std::vector<uint8_t> before = ReadFile(archive.toStdString());
    // Accepting the unchanged placeholder must not write it as a comment, so the archive's bytes
    // stay the same.
    emit window_->InPlaceComment().returnPressed();  // the user accepts the text
    EXPECT_EQ(ReadFile(archive.toStdString()), before);

    // The keyboard path: Return in the field of the open menu accepts the text and
    // closes the menu; the menu's highlighted command (Cut here) is not triggered.
    QSignalSpy cut(window_->Actions.Cut, &QAction::triggered);
    window_->ListContextMenu().popup(QPoint(20, 20));
    window_->ListContextMenu().setActiveAction(window_->Actions.Cut);
    window_->InPlaceComment().setText("checked by hand");
    window_->InPlaceComment().setFocus();
    QTest::keyClick(&window_->InPlaceComment(), Qt::Key_Return);
    EXPECT_EQ(cut.count(), 0);
    EXPECT_FALSE(window_->ListContextMenu().isVisible());
    const Dump d = Read(archive);
    ASSERT_EQ(d.names.size(), 5);
    // Only the third and fifth entries carry the typed comment; every other entry keeps an empty
    // one.
    for (const QString& name : d.names) {
        const bool chosen = name == third || name == fifth;
        EXPECT_EQ(d.entries.at(name).comment, chosen ? "checked by hand" : "") << name.toStdString();
    }
    EXPECT_TRUE(UnzipAccepts(archive));

    // The rows show it, and the field of one row reads it back.
    SelectRows({4});
    window_->PrepareCommentField();
    EXPECT_EQ(window_->InPlaceComment().text(), "checked by hand");
}

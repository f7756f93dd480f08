/*
 * Tests the option store, the file-style list and window placement against a real settings file
 * kept in a temporary folder. Each test gets its own empty folder from the fixture, so every test
 * starts from a fresh profile. Values are planted or inspected through separate settings objects
 * opened on the same file. A store is loaded after the planting objects are destroyed, so their
 * writes are already in the file. The tests cover the defaults, how stored text is decoded for
 * each option type, what SaveAll and an immediate SetOption write, the type check on assignment,
 * file-style storage and repair, and form geometry.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include "app/settings/FormPlacement.h"
#include "uibase/FileStyles.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "QtPrinters.h"

using namespace quiba::app;

namespace {

class OptionStore : public ::testing::Test {
protected:
    // The file lives inside dir_, which is removed with the fixture, so nothing carries over
    // between tests.
    QString SettingsPath() const { return dir_.filePath(QStringLiteral("Quiba.conf")); }
    // Every call opens a new settings object on the same file. A writer must be destroyed, which
    // makes QSettings write out its changes, before another object can read them.
    std::unique_ptr<QSettings> Settings() const { return OpenSettingsFile(SettingsPath()); }
    // Builds a new store from a freshly opened settings object, so it sees everything already
    // written to the file.
    std::unique_ptr<TOptionsManager> Load() const { return CreateOptionStore(Settings()); }
    void Preset(const QString& path, const QString& text) const
    {
        // s goes out of scope when the method returns, so the planted text reaches the file before
        // a later Load reads it.
        auto s = Settings();
        s->setValue(path, text);
    }

    QTemporaryDir dir_;
};

}  // namespace

TEST_F(OptionStore, FreshProfileGivesEveryDefault)
{
    auto store = Load();
    // A fresh profile still yields one entry per option id, each filled from its default.
    ASSERT_EQ(store->Count(), optCount);
    EXPECT_EQ(store->Option(optLogTBHeight).ValueName, "LogTBHeight");
    EXPECT_EQ(store->Option(optAddLasDir).ValueName, "LasDir");
    EXPECT_EQ(store->Option(optQuibaPath).KeyPath, "SOFTWARE\\Quiba");
    EXPECT_EQ(store->GetOption(optViewStyle).toInt(), 3);
    EXPECT_EQ(store->GetOption(optExtendedStyles).toInt(), 528);
    EXPECT_EQ(store->GetOption(optTreeWidth).toInt(), 275);
    EXPECT_EQ(store->GetOption(optRecentFilesCount).toInt(), 6);
    EXPECT_EQ(store->GetOption(optCompressLevel).toInt(), 5);
    EXPECT_EQ(store->GetOption(optReplaceMode).toInt(), 1);
    EXPECT_FALSE(store->GetOption(optDosNames).toBool());
    EXPECT_TRUE(store->GetOption(optStoreLinks).toBool());
    EXPECT_EQ(store->Option(optAesEncryption).ValueName, "AesEncryption");
    EXPECT_FALSE(store->GetOption(optAesEncryption).toBool());  // traditional encryption
    EXPECT_EQ(store->Option(optWorkers).ValueName, "Workers");
    EXPECT_EQ(store->GetOption(optWorkers).toInt(), 0);  // one thread per core
    EXPECT_TRUE(store->GetOption(optStartupTips).toBool());
    EXPECT_FALSE(store->GetOption(optShowOutput).toBool());
    EXPECT_EQ(store->GetOption(optOpenDlgInitialDir).toString(), DefaultFolder());
    // The default temp folder is a non-empty path given without a trailing slash.
    EXPECT_FALSE(store->GetOption(optTempDir).toString().endsWith('/'));
    EXPECT_FALSE(store->GetOption(optTempDir).toString().isEmpty());

    // Loading the store writes no file styles, so a style list read from the same profile finds
    // the group empty.
    TFileStyleList styles;
    auto s = Settings();
    styles.LoadStyles(*s);
    EXPECT_EQ(styles.Count(), 0);
}

TEST_F(OptionStore, StoredTextsDecodeByType)
{
    // Each text is stored exactly as it would sit in the file; the checks below show how each
    // option type decodes it.
    Preset("General/ShowTree", "true");
    Preset("General/StartupTips", "-1");
    Preset("General/BeepOnLongOps", "0");
    Preset("General/ShowLogOnError", "1");
    Preset("General/ViewStyle", "abc");
    Preset("General/TreeWidth", "300");
    Preset("Quiba 5.0 Path", "/opt/quiba/quiba");
    auto store = Load();
    // For these boolean options "true", "-1" and "0" all read as false, and only "1" reads as
    // true.
    EXPECT_FALSE(store->GetOption(optShowTree).toBool());
    EXPECT_FALSE(store->GetOption(optStartupTips).toBool());
    EXPECT_FALSE(store->GetOption(optBeepOnLongOps).toBool());
    EXPECT_TRUE(store->GetOption(optShowLogOnError).toBool());
    EXPECT_EQ(store->GetOption(optViewStyle).toInt(), 0);  // unparsable at start-up: empty
    EXPECT_EQ(store->GetOption(optTreeWidth).toInt(), 300);
    // This key sits at the top level of the file, not inside a group.
    EXPECT_EQ(store->GetOption(optQuibaPath).toString(), "/opt/quiba/quiba");

    // A later load keeps the value an unparsable text cannot replace.
    store->SetOption(optViewStyle, 1);
    store->LoadAll();
    EXPECT_EQ(store->GetOption(optViewStyle).toInt(), 1);
}

TEST_F(OptionStore, SaveAllWritesTheTextForms)
{
    {
        // The inner block ends the store's life before the file is read again, so whatever SaveAll
        // wrote is on disk.
        auto store = Load();
        store->SetOption(optShowTree, true);
        store->SetOption(optRecentFiles, QStringLiteral("/a.zip\n/b.zip"));
        store->SaveAll();
    }
    auto s = Settings();
    // SaveAll also writes defaults that were never changed, and it stores numbers and booleans as
    // text; true becomes "1".
    EXPECT_EQ(s->value("Extract/OverwriteMode").toString(), "0");
    EXPECT_EQ(s->value("General/ShowTree").toString(), "1");
    EXPECT_EQ(s->value("General/StartupTips").toString(), "1");
    EXPECT_EQ(s->value("General/ExtendedStyles").toString(), "528");
    EXPECT_EQ(s->value("General/RecentFiles").toString(), "/a.zip\n/b.zip");
    EXPECT_TRUE(s->contains("Quiba 5.0 Path"));
    EXPECT_TRUE(s->contains("Add/LasDir"));
    auto again = Load();
    EXPECT_TRUE(again->GetOption(optShowTree).toBool());
    EXPECT_EQ(again->GetOption(optRecentFiles).toString(), "/a.zip\n/b.zip");
}

TEST_F(OptionStore, SetOptionChecksTheTypeAndCanSaveAtOnce)
{
    auto store = Load();
    try {
        // Assigning a boolean to an integer option throws EAssertionFailed. Its message names both
        // variant types, the key, the id, the default and the refused value, with \r\n line ends.
        store->SetOption(optViewStyle, true);
        FAIL() << "a boolean was accepted for an integer option";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Assigning VarType(11) to an option of VarType(3).\r\nOption Properties:\r\n"
                  "  RegKey: ViewStyle,\r\n  ID: 2\r\n  DefaultValue: 3\r\n  Assigning: true\r\n");
    }
    // The refused assignment leaves the previous value, the default 3, in place.
    EXPECT_EQ(store->GetOption(optViewStyle).toInt(), 3);

    // The third argument saves at once, so a separately opened settings object already reads "7"
    // without SaveAll.
    store->SetOption(optLastTip, 7, true);
    EXPECT_EQ(Settings()->value("General/LastTip").toString(), "7");
}

TEST_F(OptionStore, FileStylesLoadSaveAndRepair)
{
    TFileStyleList styles;
    // ResetStyles leaves one default class, Executables, at index 0, so the added class becomes
    // index 1.
    styles.ResetStyles();
    auto docs = std::make_unique<TFileStyle>();
    docs->Name = "Documents";
    // Mixed-case extensions come back lower-cased after a load, keeping the ';' separator.
    docs->SetExtensions(".TXT;.Doc");
    docs->Style = fsItalic | fsStrikeOut;
    docs->TextColor = RgbColor(1, 2, 3);
    styles.Add(std::move(docs));
    {
        auto s = Settings();
        styles.SaveStyles(*s);
        EXPECT_EQ(s->value("FontStyles/Styles1").toInt(), 4 | 8);  // italic is 4 when stored
        // A colour is stored as one integer with red in the low byte. The default background (217,
        // 222, 255) packs to 217 + 222×256 + 255×65536 = 16768729.
        EXPECT_EQ(s->value("FontStyles/BG0").toLongLong(), 217 | 222 << 8 | 255 << 16);
    }
    TFileStyleList loaded;
    {
        auto s = Settings();
        loaded.LoadStyles(*s);
    }
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.StyleAt(1).Extensions(), ".txt;.doc");
    EXPECT_EQ(loaded.StyleAt(1).Style, fsItalic | fsStrikeOut);
    EXPECT_TRUE(loaded.StyleAt(1).Matches(".doc"));
    EXPECT_FALSE(loaded.StyleAt(1).Matches(".TXT"));  // case-sensitive on the given extension
    EXPECT_FALSE(loaded.StyleAt(1).Matches(""));
    // The default class lists .exe, so StyleFor returns the list's own entry at index 0.
    EXPECT_EQ(loaded.StyleFor(".exe"), &loaded.StyleAt(0));

    {
        auto s = Settings();
        // RemoveStyle with true rewrites the stored group at once. Here it returns 0, and
        // Documents, the only class left, is saved at index 0.
        EXPECT_EQ(loaded.RemoveStyle(&loaded.StyleAt(0), true, *s), 0);
        EXPECT_EQ(s->value("FontStyles/Count").toInt(), 1);
        EXPECT_EQ(s->value("FontStyles/Name0").toString(), "Documents");
    }

    // A count that promises more styles than are stored: the group is replaced.
    {
        auto s = Settings();
        // Count now claims three styles while style 1 lacks its background entry, so the group
        // cannot be read as stored.
        s->setValue("FontStyles/Count", 3);
        s->remove("FontStyles/BG1");
    }
    TFileStyleList repaired;
    auto s = Settings();
    repaired.LoadStyles(*s);
    // The broken group is replaced by the single default class, and the Count key is removed from
    // the file.
    ASSERT_EQ(repaired.Count(), 1);
    EXPECT_EQ(repaired.StyleAt(0).Name, "Executables");
    EXPECT_FALSE(s->contains("FontStyles/Count"));
}

TEST_F(OptionStore, WindowPlacement)
{
    auto s = Settings();
    // Nothing is stored for MainForm yet, so the widget keeps its size and is centred on the
    // primary screen. On a 1920×1080 screen that gives ((1920 − 400) / 2, (1080 − 300) / 2) =
    // (760, 390).
    QWidget fresh;
    fresh.resize(400, 300);
    RestoreFormPlacement(fresh, "MainForm", *s);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(fresh.pos(), QPoint((screen.width() - 400) / 2, (screen.height() - 300) / 2));

    QWidget placed;
    placed.setGeometry(10, 20, 500, 400);
    SaveFormPlacement(placed, "MainForm", *s);
    // A normal, non-maximised window stores state 0.
    EXPECT_EQ(s->value("Forms/MainForm/State").toInt(), 0);
    QWidget restored;
    RestoreFormPlacement(restored, "MainForm", *s);
    EXPECT_EQ(restored.geometry(), QRect(10, 20, 500, 400));

    // With state 2 the restored widget is maximised, and its normal geometry is half the screen
    // each way: 960×540 on a 1920×1080 screen.
    s->setValue("Forms/MainForm/State", 2);
    QWidget maximised;
    RestoreFormPlacement(maximised, "MainForm", *s);
    EXPECT_TRUE(maximised.windowState() & Qt::WindowMaximized);
    const int w = screen.width() / 2, h = screen.height() / 2;
    EXPECT_EQ(maximised.normalGeometry().size(), QSize(w, h));
}

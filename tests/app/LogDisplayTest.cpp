/*
 * Checks size formatting, elapsed-time text and the log panel TLogDisplay writing into a real
 * QPlainTextEdit. The fixture builds an option store in a temporary directory and swaps in a fixed
 * clock and a counter for panel-show requests, so stamps and panel opening are predictable. The
 * tests cover stamped and continuation lines and the kind each line gets, colours, saving and
 * copying, disabled logging, and batches. In a batch, lines wait and reach the editor in chunks:
 * by a timer, when the log is read, when a chunk is full, or at the outermost batch's end.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include "app/window/LogDisplay.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "uibase/SizeFormat.h"
#include "QtPrinters.h"

using namespace quiba::app;

// The cases mark where units change: 1024 stays in bytes and 1025 becomes "1.00 KB", and 1048576
// gives "1024.00 KB", not "1.00 MB". So a unit is left only once the value is above 1024 of it.
TEST(FormatSize, UnitsAndBoundaries)
{
    // The C locale makes the decimal separator '.'. The German cases below expect ',', and the
    // locale is reset at the end so later tests are not affected.
    QLocale::setDefault(QLocale::c());
    struct Case { double bytes; const char* text; };
    const Case cases[] = {
        {0, "0 bytes"},
        {512, "512 bytes"},
        {1024, "1024 bytes"},
        {1025, "1.00 KB"},
        {1048576, "1024.00 KB"},
        {1572864, "1.50 MB"},
        {3.5 * 1024 * 1024 * 1024, "3.50 GB"},
        {2.0 * 1024 * 1024 * 1024 * 1024, "2.00 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatSize(1572864), "1,50 MB");
    // 123456 / 1024 = 120.5625, shown with two decimals and a German comma.
    EXPECT_EQ(FormatSize(123456), "120,56 KB");
    QLocale::setDefault(QLocale::c());
}

TEST(FormatSize, ElapsedTextLeavesTheMilliseconds)
{
    QLocale::setDefault(QLocale::c());
    uint32_t tick = 0;
    StartTiming(tick);
    // Moving the start tick back stands in for 1.5 s of run time without sleeping.
    tick -= 1500;  // as if the run had started 1.5 s ago
    const QString text = ElapsedText(tick);
    EXPECT_TRUE(text.endsWith(" seconds")) << text.toStdString();
    // ElapsedText leaves the elapsed milliseconds in its argument. The upper bound leaves room for
    // time that really passes during the test.
    EXPECT_GE(tick, 1500u);
    EXPECT_LT(tick, 3000u);
    EXPECT_TRUE(text.startsWith("1.5")) << text.toStdString();
}

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        // The settings file lives in the temporary directory, so each test starts from default
        // options.
        options_ = CreateOptionStore(OpenSettingsFile(dir_.filePath("Quiba.conf")));
        log_ = std::make_unique<TLogDisplay>(editor_, options_.get());
        // The log asks this clock for every stamp, so a test can move the time by assigning now_.
        log_->CurrentTime = [this] { return now_; };
        // Counts how often the log asks for its panel to be shown, for example when an error is
        // written.
        log_->OnShowPanel = [this] { ++panelShown_; };
    }

    QTemporaryDir dir_;
    std::unique_ptr<TOptionsManager> options_;
    QPlainTextEdit editor_;
    std::unique_ptr<TLogDisplay> log_;
    QTime now_ = QTime(9, 5, 3);
    int panelShown_ = 0;
};

}  // namespace

// The detail comes before any stamped line, so it is padded, and its kind below is lkCommand. A
// later detail takes the kind of the stamped line above it, as the status and detail lines show.
TEST_F(LogTest, StampsContinuationsAndKinds)
{
    log_->AddDetail("before any stamp");
    log_->AddStatus("Done in 0.120 seconds");
    log_->AddDetail("3 files");
    // Each stamped line uses the clock's time at the moment it is added.
    now_ = QTime(14, 3, 27);
    log_->AddInfo("notice");
    log_->AddCommand("Zipped file a.txt");
    log_->AddOther("other");
    const QStringList expected = {
        "           before any stamp",  // width of "00:00:00" plus 2, then a space
        "[09:05:03] Done in 0.120 seconds",
        "           3 files",
        "[14:03:27] notice",
        "[14:03:27] Zipped file a.txt",
        "[14:03:27] other",
    };
    EXPECT_EQ(log_->Lines(), expected);
    EXPECT_EQ(log_->LineKinds(), (QList<int>{lkCommand, lkStatus, lkStatus, lkInfo, lkCommand, lkOther}));
    // The texts of a stamped line and its continuation start in the same column.
    EXPECT_EQ(expected[1].indexOf("Done"), expected[2].indexOf("3 files"));
}

TEST_F(LogTest, DisabledLogWritesOnlyErrorsAndErrorsOpenThePanel)
{
    // While disabled, only errors are written; status and detail lines are dropped, not held back.
    log_->Disable();
    log_->AddStatus("Reading file: x.zip");
    log_->AddDetail("hidden");
    log_->AddError("Not a valid zip file!");
    log_->Enable();
    EXPECT_EQ(log_->Lines(), QStringList{"[09:05:03] Not a valid zip file!"});
    EXPECT_EQ(panelShown_, 1);

    // With the show-on-error option off, an error no longer opens the panel, so the count stays at
    // one.
    options_->SetOption(optShowLogOnError, false);
    log_->AddError("second");
    EXPECT_EQ(panelShown_, 1);
    log_->Clear();
    EXPECT_TRUE(log_->Lines().isEmpty());
}

TEST_F(LogTest, LegendColoursSaveAndCopy)
{
    // The legend writes one line per kind, each in its kind's colour. The error line is the third
    // block.
    log_->Legend();
    EXPECT_EQ(log_->Lines(), (QStringList{"[09:05:03] Green: Command", "[09:05:03] Purple: Status",
                                          "[09:05:03] Red: Error", "[09:05:03] Info: Navy",
                                          "[09:05:03] Other: Black"}));
    EXPECT_EQ(log_->LineKinds(), (QList<int>{lkCommand, lkStatus, lkError, lkInfo, lkOther}));
    // The line's colour is its kind's colour.
    const QTextBlock error = editor_.document()->findBlockByNumber(2);
    ASSERT_FALSE(error.layout()->formats().isEmpty());
    EXPECT_EQ(error.layout()->formats().first().format.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(LogKindColor(lkStatus), QColor(128, 0, 128));
    EXPECT_EQ(LogKindColor(lkInfo), QColor(0, 0, 128));

    const QString path = dir_.filePath("out.log");
    ASSERT_TRUE(log_->SaveToFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file holds the lines joined by '\n', with a final newline.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), log_->Lines().join('\n') + '\n');

    QTextCursor cursor(editor_.document());
    // Moving down with KeepAnchor selects the whole first line and its line break, so the
    // clipboard gets the line plus "\n".
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
    editor_.setTextCursor(cursor);
    log_->CopySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "[09:05:03] Green: Command\n");
}

namespace {

// Turns the event loop until the editor holds text or two seconds have passed.
bool WaitForText(const QPlainTextEdit& editor)
{
    // processEvents is given at most 10 ms per turn, so the batch's timer can fire and the
    // two-second limit is checked often.
    QElapsedTimer clock;
    clock.start();
    while (editor.document()->isEmpty() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !editor.document()->isEmpty();
}

}  // namespace

TEST_F(LogTest, BatchWritesItsLinesInChunksWithTheirTextsAndKinds)
{
    {
        // Lines added while the batch lives wait instead of going straight to the editor.
        TLogDisplay::TBatch batch(*log_);
        log_->AddCommand("Testing a.txt");
        log_->AddDetail("OK");
        log_->AddError("Damaged");
        // Nothing reaches the editor before the chunk is due...
        EXPECT_TRUE(editor_.document()->isEmpty());
        // ...and the timer writes it while the event loop turns, the batch still open.
        ASSERT_TRUE(WaitForText(editor_));
        // The detail "OK" gets the padded continuation column, just as it does outside a batch.
        EXPECT_EQ(editor_.toPlainText(), "[09:05:03] Testing a.txt\n           OK\n[09:05:03] Damaged");
        log_->AddCommand("Testing b.txt");
        // Reading the log writes what waits.
        EXPECT_EQ(log_->Lines().last(), "[09:05:03] Testing b.txt");
        log_->AddDetail("OK");
        // Reading Lines wrote the fourth line; the later "OK" waits, so there are four blocks.
        EXPECT_EQ(editor_.document()->blockCount(), 4);
    }
    // The batch's end writes the rest: every line as it would have been written alone,
    // coloured by its kind.
    EXPECT_EQ(editor_.document()->blockCount(), 5);
    EXPECT_EQ(log_->Lines(), (QStringList{"[09:05:03] Testing a.txt", "           OK", "[09:05:03] Damaged",
                                          "[09:05:03] Testing b.txt", "           OK"}));
    // Both "OK" details take lkCommand from the command line above them.
    EXPECT_EQ(log_->LineKinds(), (QList<int>{lkCommand, lkCommand, lkError, lkCommand, lkCommand}));
    const QTextBlock damaged = editor_.document()->findBlockByNumber(2);
    ASSERT_FALSE(damaged.layout()->formats().isEmpty());
    EXPECT_EQ(damaged.layout()->formats().first().format.foreground().color(), QColor(255, 0, 0));
    const QTextBlock testing = editor_.document()->findBlockByNumber(3);
    ASSERT_FALSE(testing.layout()->formats().isEmpty());
    EXPECT_EQ(testing.layout()->formats().first().format.foreground().color(), QColor(0, 128, 0));
}

TEST_F(LogTest, BatchWritesAFullChunkAtOnceNestedBatchesEndWithTheOuterAndClearDropsWaitingLines)
{
    TLogDisplay::TBatch outer(*log_);
    {
        TLogDisplay::TBatch inner(*log_);
        // One line short of a chunk: all of them still wait.
        for (int i = 0; i < TLogDisplay::kChunkLines - 1; ++i)
            log_->AddOther(QString::number(i));
        EXPECT_TRUE(editor_.document()->isEmpty());
        // The chunk's last line writes all kChunkLines lines at once, with the batch still open.
        log_->AddOther("last of the chunk");
        EXPECT_EQ(editor_.document()->blockCount(), TLogDisplay::kChunkLines);
        EXPECT_EQ(editor_.document()->lastBlock().text(), "[09:05:03] last of the chunk");
        log_->AddOther("waiting");
    }
    // The inner batch's end leaves the line waiting for the outer one.
    EXPECT_EQ(editor_.document()->blockCount(), TLogDisplay::kChunkLines);
    // Clear drops the waiting line too, so Lines shows only the line added after clearing.
    log_->Clear();
    log_->AddStatus("after clearing");
    EXPECT_EQ(log_->Lines(), QStringList{"[09:05:03] after clearing"});
}

// Remaining time and throughput of long runs: the arithmetic with a test clock, and the
// status bar pane during a real extraction, quiet for the first two seconds.

#include <QAction>
#include <QLabel>
#include <QRegularExpression>

#include "app/window/RunProgress.h"
#include "app/window/WindowExtras.h"
#include "uibase/SizeFormat.h"
#include "write/VUDEvu.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

TEST(RunProgressTest, RemainingTimeAndRate)
{
    int64_t now = 1000;
    TRunProgress progress([&now] { return now; });
    EXPECT_EQ(progress.Update(0.5), "");  // not started
    progress.Start(1000000);
    struct Row {
        int64_t elapsed;
        double done;
        QString text;
    };
    const Row rows[] = {
        {500, 0.1, ""},      // the first two seconds say nothing
        {2000, 0.5, ""},
        {2500, 0.0, ""},     // nothing done yet: nothing to work out
        {2500, 0.5, "3 s left, " + FormatSize(200000) + "/s"},
        {4000, 0.04, "1 min 36 s left, " + FormatSize(10000) + "/s"},
        {10000, 1.0, "0 s left, " + FormatSize(100000) + "/s"},
        {3000, 0.0004, "2 h 04 min left, " + FormatSize(1000000 * 0.0004 * 1000 / 3000) + "/s"},
    };
    for (const Row& r : rows) {
        now = 1000 + r.elapsed;
        EXPECT_EQ(progress.Update(r.done), r.text) << r.elapsed << " " << r.done;
    }
    progress.Stop();
    EXPECT_EQ(progress.Update(0.5), "");
    // Without bytes, the time alone.
    progress.Start(0);
    now += 3000;
    EXPECT_EQ(progress.Update(0.75), "1 s left");

    const std::pair<int64_t, const char*> times[] = {
        {0, "0 s left"}, {1, "1 s left"}, {59000, "59 s left"}, {60000, "1 min 00 s left"},
        {61000, "1 min 01 s left"}, {3599000, "59 min 59 s left"}, {3600000, "1 h 00 min left"},
        {7322000, "2 h 02 min left"},
    };
    for (const auto& [ms, text] : times)
        EXPECT_EQ(TRunProgress::RemainingText(ms), text) << ms;
}

class RunStatusTest : public ArchiveCommandTest {};

TEST_F(RunStatusTest, ALongExtractionShowsItsRemainingTimeAfterTwoSeconds)
{
    // Enough data for a number of progress events; each event moves the test clock on
    // by a quarter of a second.
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 8; ++i)
        entries.push_back({"data" + std::to_string(i) + ".bin", std::string(300000, char('a' + i))});
    const QString archive = root_ + "/long.zip";
    ASSERT_TRUE(MakeZip(archive, entries));
    int64_t now = 0;
    window_->Extras().SetRunClock([&now] { return now; });
    Open(archive);
    QLabel& pane = window_->Extras().RunStatusPane();
    quiba::TVUDEvu& engine = window_->Engine();
    struct Seen {
        int64_t at;
        bool visible;
        QString text;
    };
    std::vector<Seen> seen;
    auto inner = engine.OnTotalPercentDone;
    engine.OnTotalPercentDone = [&](quiba::TVOZEvOvo& sender, int percent) {
        now += 250;
        inner(sender, percent);
        seen.push_back({now, !pane.isHidden(), pane.text()});
    };
    window_->Extras().ExtractHere->trigger();
    engine.OnTotalPercentDone = inner;
    ASSERT_GT(seen.size(), 10u);
    const QRegularExpression form(R"(^\d+ (s|min \d\d s) left, .+/s$)");
    int shown = 0;
    for (const Seen& s : seen) {
        if (s.at <= TRunProgress::kQuietMilliseconds) {
            EXPECT_FALSE(s.visible) << s.at;
            continue;
        }
        if (s.visible) {
            ++shown;
            EXPECT_TRUE(form.match(s.text).hasMatch()) << s.text.toStdString();
        }
    }
    EXPECT_GT(shown, 0);
    // Over: the pane is gone.
    EXPECT_TRUE(pane.isHidden());
}

}  // namespace

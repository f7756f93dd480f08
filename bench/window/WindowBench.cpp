// The window on a large archive: opens it, selects every row and tests it, the way a
// user would, and reports for each step how long it took and the longest time the
// window did not answer: the longest gap between two turns of its event loop, seen by
// a timer that fires every 5 ms. Beside the longest gap in wall time it gives the
// longest in processor time of the window's thread: the program's own share, which
// stays the same when other work on the machine holds the processor. With --all it
// then extracts the archive, removes one entry and saves the comment (the archive is
// changed: give it a copy). Runs offscreen; every question is answered with its
// default button, the extract dialog with every file into a temporary folder.
//
//   quiba_window_bench [--all] ARCHIVE

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QTreeView>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "ExtractDialog.h"
#include "FileStyles.h"
#include "MainActions.h"
#include "MainForm.h"
#include "Options.h"
#include "Prompts.h"
#include "SettingsLocation.h"
#include "write/VUDEvu.h"

using namespace quiba::app;

namespace {

// Answers every question with its default, as a user pressing Return would.
class DefaultAnswers : public TPrompts {
public:
    int Message(const QString&, const QString&, MessageIcon, int, int defaultButton) override { return defaultButton; }
    bool OpenFile(const FileDialogRequest&, QString&) override { return false; }
    bool SaveFile(const FileDialogRequest&, QString&) override { return false; }
    bool PickFolder(const QString&, const QString&, QString&) override { return false; }
    bool InputText(const QString&, const QString&, QString&) override { return false; }
    int RunDialog(QDialog& dialog) override
    {
        auto* extract = dynamic_cast<TExtract*>(&dialog);
        if (!extract || ExtractFolder.isEmpty())
            return QDialog::Rejected;
        extract->ExtractTo().setCurrentText(ExtractFolder);
        extract->AllFiles().setChecked(true);
        extract->ExtractClicked();
        return extract->result();
    }

    QString ExtractFolder;
};

// Processor time of the calling thread, in milliseconds.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The gaps between turns of the event loop since Start: the longest in wall time (and
// where in the step it began), the longest in the thread's processor time, and how many
// went over the budget in wall time.
class PauseMeter {
public:
    static constexpr double kBudgetMs = 100;

    PauseMeter()
    {
        clock_.start();
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Turn(); });
        timer_.start();
    }
    void Start()
    {
        started_ = last_ = Now();
        lastCpu_ = ThreadMilliseconds();
        longest_ = longestCpu_ = longestAt_ = 0;
        overBudget_ = 0;
    }
    struct Figures {
        double seconds;     // the whole step
        double longestMs;   // the longest gap, wall time
        double cpuMs;       // the longest gap in processor time of the window's thread
        double atSeconds;   // when the longest gap began, from the step's start
        int overBudget;     // gaps longer than the budget
    };
    // The figures since Start, the gap up to now included.
    Figures Stop()
    {
        Turn();
        return {(Now() - started_) / 1000.0, longest_, longestCpu_, (longestAt_ - started_) / 1000.0, overBudget_};
    }

private:
    double Now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

    void Turn()
    {
        const double now = Now();
        const double cpu = ThreadMilliseconds();
        const double gap = now - last_;
        if (gap > longest_) {
            longest_ = gap;
            longestAt_ = last_;
        }
        longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
        overBudget_ += gap > kBudgetMs ? 1 : 0;
        last_ = now;
        lastCpu_ = cpu;
    }

    QElapsedTimer clock_;
    QTimer timer_;
    double started_ = 0;
    double last_ = 0;
    double lastCpu_ = 0;
    double longest_ = 0;
    double longestCpu_ = 0;
    double longestAt_ = 0;
    int overBudget_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    const bool allSteps = arguments.size() == 2 && arguments.first() == QStringLiteral("--all");
    if (arguments.size() != (allSteps ? 2 : 1)) {
        std::fprintf(stderr, "usage: quiba_window_bench [--all] ARCHIVE\n");
        return 2;
    }
    const QString archive = arguments.last();
    QTemporaryDir home;
    auto options = CreateOptionStore(OpenSettingsFile(home.filePath("Quiba.conf")));
    options->SetOption(optTempDir, home.filePath("tmp"));
    options->SetOption(optBeepOnLongOps, false);
    TFileStyleList styles;
    DefaultAnswers prompts;
    prompts.ExtractFolder = home.filePath("out");
    TMainform window(*options, styles, prompts);
    window.show();
    PauseMeter meter;
    QApplication::processEvents();

    struct Step {
        const char* name;
        std::function<void()> run;
    };
    std::vector<Step> steps = {
        {"open", [&] { window.OpenArchive(archive, true); }},
        {"select all", [&] { window.Actions.SelectAll->trigger(); }},
        {"test", [&] { window.Actions.TestZip->trigger(); }},
    };
    if (allSteps) {
        steps.push_back({"extract", [&] { window.Actions.ExtractFiles->trigger(); }});
        steps.push_back({"remove one", [&] {
                             QTreeView& list = window.ArchiveList();
                             list.selectionModel()->select(list.model()->index(0, 0),
                                                           QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
                             window.Actions.RemoveFiles->trigger();
                         }});
        steps.push_back({"comment", [&] { window.Actions.ZipComment->trigger(); }});
    }
    std::printf("%-12s %9s %14s %10s %12s %8s\n", "step", "seconds", "longest pause", "at", "longest cpu", "> 100ms");
    for (const Step& step : steps) {
        meter.Start();
        step.run();
        QApplication::processEvents();
        const PauseMeter::Figures f = meter.Stop();
        std::printf("%-12s %9.3f %11.1f ms %8.2f s %9.1f ms %8d\n", step.name, f.seconds, f.longestMs, f.atSeconds,
                    f.cpuMs, f.overBudget);
        std::fflush(stdout);
    }
    std::printf("entries: %d, selected rows: %d\n", window.Engine().EntryCount(), window.SelectedCount());
    return 0;
}

// The window on a large archive: opens it, selects every row, tests it, extracts it,
// removes one entry and saves the comment, the way a user would, and reports for each
// step how long it took and the longest time the window did not answer (the longest
// gap between two turns of its event loop, seen by a timer that fires every 5 ms).
// Runs offscreen; every question is answered with its default button, the extract
// dialog with every file into a temporary folder. The archive is changed (one entry
// fewer): give it a copy.
//
//   quiba_window_bench ARCHIVE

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

// The longest time between two turns of the event loop since Start.
class PauseMeter {
public:
    PauseMeter()
    {
        clock_.start();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Turn(); });
        timer_.start();
    }
    void Start()
    {
        started_ = last_ = clock_.elapsed();
        longest_ = 0;
    }
    // Seconds since Start and the longest pause, the one up to now included.
    std::pair<double, double> Stop()
    {
        Turn();
        return {(clock_.elapsed() - started_) / 1000.0, longest_ / 1000.0};
    }

private:
    void Turn()
    {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    QElapsedTimer clock_;
    QTimer timer_;
    qint64 started_ = 0;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quiba_window_bench ARCHIVE\n");
        return 2;
    }
    const QString archive = QString::fromLocal8Bit(argv[1]);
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
    const Step steps[] = {
        {"open", [&] { window.OpenArchive(archive, true); }},
        {"select all", [&] { window.Actions.SelectAll->trigger(); }},
        {"test", [&] { window.Actions.TestZip->trigger(); }},
        {"extract", [&] { window.Actions.ExtractFiles->trigger(); }},
        {"remove one",
         [&] {
             QTreeView& list = window.ArchiveList();
             list.selectionModel()->select(list.model()->index(0, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
             window.Actions.RemoveFiles->trigger();
         }},
        {"comment", [&] { window.Actions.ZipComment->trigger(); }},
    };
    std::printf("%-12s %10s %16s\n", "step", "seconds", "longest pause");
    for (const Step& step : steps) {
        meter.Start();
        step.run();
        QApplication::processEvents();
        const auto [seconds, pause] = meter.Stop();
        std::printf("%-12s %10.3f %16.3f\n", step.name, seconds, pause);
    }
    std::printf("entries: %d, selected rows: %d\n", window.Engine().EntryCount(), window.SelectedCount());
    return 0;
}

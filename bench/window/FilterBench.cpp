// The filter field on a large archive: how long the window takes to answer each
// keystroke typed into it (the key handled, the list narrowed, pending layouts done and
// the visible rows painted), against the budget of 100 ms a keystroke. Without an
// argument it makes an archive of 100,000 entries with Python's zipfile (in a
// temporary folder, on /dev/shm when it exists). Runs offscreen.
//
//   quiba_filter_bench [ARCHIVE]

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ArchiveListModel.h"
#include "FileStyles.h"
#include "ListFilterBar.h"
#include "MainActions.h"
#include "MainForm.h"
#include "Options.h"
#include "Prompts.h"
#include "SettingsLocation.h"

using namespace quiba::app;

namespace {

// Answers every question with its default button and refuses every file dialog, text input and
// dialog (RunDialog gives 0, which is QDialog::Rejected), so opening the archive never waits for a
// user.
class NoAnswers : public TPrompts {
public:
    int Message(const QString&, const QString&, MessageIcon, int, int defaultButton) override { return defaultButton; }
    bool OpenFile(const FileDialogRequest&, QString&) override { return false; }
    bool SaveFile(const FileDialogRequest&, QString&) override { return false; }
    bool PickFolder(const QString&, const QString&, QString&) override { return false; }
    bool InputText(const QString&, const QString&, QString&) override { return false; }
    int RunDialog(QDialog&) override { return 0; }
};

bool MakeArchive(const QString& path, int entries)
{
    // Entry i goes to folder i % 500 as an empty stored file, so entry 1234 becomes
    // folder234/file001234.txt and each folder holds 200 of the 100,000 entries.
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
        "    for i in range(int(sys.argv[2])):\n"
        "        z.writestr('folder%03d/file%06d.txt' % (i % 500, i), b'')\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, QString::number(entries)});
    // Waits up to ten minutes; a timeout, a crash or a nonzero exit of python3 all count as
    // failure, and main then exits with 1.
    return python.waitForFinished(600000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// Milliseconds from a key reaching the field until the window is idle and painted.
double TypeKey(QLineEdit& field, QWidget& list, int key, const QString& text)
{
    QElapsedTimer clock;
    clock.start();
    // sendEvent delivers press and release at once, so the field has already changed its text when
    // processEvents runs the work that change queued.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&field, &release);
    QApplication::processEvents();
    // repaint paints the viewport immediately instead of scheduling it, so painting the visible
    // rows falls inside the measured time.
    list.repaint();
    return clock.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    // The platform has to be chosen before QApplication is built; a value already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An empty template makes QTemporaryDir use the system temporary folder; the folder, the
    // generated archive and the settings file in it are removed when work is destroyed at the end
    // of main.
    QTemporaryDir work(QFileInfo::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm/quiba-filter-XXXXXX") : QString());
    QString archive = argc > 1 ? QString::fromLocal8Bit(argv[1]) : work.filePath("big.zip");
    if (argc <= 1) {
        std::fprintf(stderr, "Making an archive of 100,000 entries in %s\n", qPrintable(archive));
        if (!MakeArchive(archive, 100000)) {
            std::fprintf(stderr, "python3 could not make the archive\n");
            return 1;
        }
    }
    auto options = CreateOptionStore(OpenSettingsFile(work.filePath("Quiba.conf")));
    options->SetOption(optTempDir, work.filePath("tmp"));
    options->SetOption(optShowTree, false);
    TFileStyleList styles;
    NoAnswers prompts;
    TMainform window(*options, styles, prompts);
    window.resize(1000, 700);
    window.show();
    // The first processEvents lets the shown window lay itself out before the archive opens; the
    // second finishes what the open queued, so the row count below is the full list.
    QApplication::processEvents();
    window.OpenArchive(archive, false);
    QApplication::processEvents();
    const int entries = window.ListModel().rowCount();
    std::printf("entries shown: %d\n", entries);

    TListFilterBar& bar = window.FilterBar();
    bar.Open();
    QWidget& list = *window.ArchiveList().viewport();
    // Typed one key at a time, then taken back, then a wildcard pattern, then cleared.
    struct Key {
        int key;
        QString text;
    };
    std::vector<Key> keys;
    // A letter or digit becomes a key code by its offset: 'f' gives Qt::Key_A + 5 and '1' gives
    // Qt::Key_0 + 1; the text carries the character the field inserts.
    for (const QChar c : QStringLiteral("file0123"))
        keys.push_back({c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c)});
    // Eight backspaces take back all eight characters of "file0123"; they carry empty text, which
    // the table prints as "Backspace".
    for (int i = 0; i < 8; ++i)
        keys.push_back({Qt::Key_Backspace, QString()});
    for (const QChar c : QStringLiteral("*5.txt"))
        keys.push_back({c == '*' ? Qt::Key_Asterisk : c == '.' ? Qt::Key_Period
                        : c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'),
                        QString(c)});
    std::printf("%-10s %-12s %10s %12s\n", "key", "field", "rows", "ms");
    std::vector<double> times;
    for (const Key& k : keys) {
        const double ms = TypeKey(bar.Field(), list, k.key, k.text);
        times.push_back(ms);
        std::printf("%-10s %-12s %10d %12.2f\n", k.text.isEmpty() ? "Backspace" : qPrintable(k.text),
                    qPrintable(bar.Field().text()), window.ListModel().rowCount(), ms);
    }
    std::sort(times.begin(), times.end());
    // With 22 keystrokes (8 + 8 + 6), size() / 2 is 11, so the median is the twelfth smallest
    // time, the upper of the two middle ones.
    const double median = times[times.size() / 2];
    const double worst = times.back();
    std::printf("keystrokes: %zu, median %.2f ms, worst %.2f ms, budget 100 ms: worst/budget %.2f\n", times.size(),
                median, worst, worst / 100.0);
    // Exit code 3 marks a run whose slowest keystroke exceeded the budget, apart from the 1 of a
    // failed archive build.
    return worst <= 100.0 ? 0 : 3;
}

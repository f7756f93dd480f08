#pragma once
// TLogDisplay: writes the operation log into a read-only text view, one coloured line
// per event, each line tagged with its kind. A run that logs a line per entry opens a
// TLogDisplay::TBatch: its lines are written in chunks, a few times a second, since
// writing tens of thousands of lines one by one holds the window for many seconds.

#include <QColor>
#include <QObject>
#include <QPlainTextEdit>
#include <QTime>
#include <QTimer>
#include <QVector>
#include <functional>

namespace quiba::app {

class TOptionsManager;
class LogHighlighter;

enum TLogKind : int { lkCommand = 0, lkStatus = 1, lkError = 2, lkOther = 3, lkInfo = 4, lkContinuation = 5 };

QColor LogKindColor(int kind);
// The locale's long time without a time zone ("14:03:27").
QString LogTimeText(const QTime& time);

class TLogDisplay : public QObject {
public:
    // The editor is not owned. options may be null (then errors never open the panel).
    TLogDisplay(QPlainTextEdit& editor, const TOptionsManager* options);
    ~TLogDisplay() override;

    // For its lifetime the log's lines are kept and written in chunks: when the
    // oldest waiting line is kChunkMilliseconds old (by a timer, so while the run
    // turns the event loop), when kChunkLines wait, and when the last batch ends.
    // Reading the log (Lines, saving, copying) writes what waits first.
    class TBatch {
    public:
        explicit TBatch(TLogDisplay& log);
        ~TBatch();
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

    private:
        TLogDisplay& log_;
    };
    static constexpr int kChunkMilliseconds = 100;
    static constexpr int kChunkLines = 2000;

    void AddCommand(const QString& text) { Add(lkCommand, text); }
    void AddStatus(const QString& text) { Add(lkStatus, text); }
    void AddError(const QString& text);
    void AddOther(const QString& text) { Add(lkOther, text); }
    void AddInfo(const QString& text) { Add(lkInfo, text); }
    void AddDetail(const QString& text) { Add(lkContinuation, text); }

    void Enable() { Enabled = true; }
    void Disable() { Enabled = false; }
    void Clear();
    void ShowPanel();

    // The panel's commands.
    void CopySelection() const;
    bool SaveToFile(const QString& path) const;
    void Legend();

    // Lines and their kinds, as stored in the editor.
    QStringList Lines() const;
    QList<int> LineKinds() const;

    // Shows the window that holds the editor (installed by the main window).
    std::function<void()> OnShowPanel;

    int LastKind = lkCommand;
    bool Enabled = true;
    QTime LastTime = QTime(0, 0, 0);

    // Time source, replaceable by tests.
    std::function<QTime()> CurrentTime = [] { return QTime::currentTime(); };

private:
    struct TLine {
        QString text;
        int kind;
    };

    void Add(int kind, const QString& text);
    void Append(const QString& line, int kind);
    // Writes the waiting lines into the editor in one edit.
    void Flush() const;

    QPlainTextEdit& editor_;
    const TOptionsManager* options_;
    LogHighlighter* highlighter_;
    int batches_ = 0;
    // Lines of an open batch not yet in the editor, and the timer that writes them.
    mutable QVector<TLine> waiting_;
    QTimer* flushTimer_;
};

}  // namespace quiba::app

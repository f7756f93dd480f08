#pragma once
// TLogDisplay: writes the operation log into a read-only text view, one coloured line
// per event, each line tagged with its kind.

#include <QColor>
#include <QObject>
#include <QPlainTextEdit>
#include <QTime>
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
    void Add(int kind, const QString& text);
    void Append(const QString& line, int kind);

    QPlainTextEdit& editor_;
    const TOptionsManager* options_;
    LogHighlighter* highlighter_;
};

}  // namespace quiba::app

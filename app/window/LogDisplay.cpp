/*
 * Shows log lines in a read-only plain-text editor, coloured by kind. Add stamps each line with
 * the time and queues it through Append. Queued lines reach the document in Flush: at once when no
 * TBatch is alive or kChunkLines are waiting, else when the single-shot timer fires. Each line
 * becomes one text block whose user state holds its kind; LogHighlighter reads that state to
 * colour the line, and LineKinds returns it. Lines, LineKinds and CopySelection flush first, so
 * queued lines are included.
 */
#include "app/window/LogDisplay.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextStream>

#include "uibase/Options.h"

namespace quiba::app {

// Colours each line by the kind stored in its block; while text is selected the
// editor's normal colours apply, so the selection stays readable.
class LogHighlighter : public QSyntaxHighlighter {
public:
    explicit LogHighlighter(QPlainTextEdit& editor) : QSyntaxHighlighter(editor.document()), editor_(editor)
    {
        // Rehighlights only when a selection starts or ends, not each time its extent changes.
        connect(&editor, &QPlainTextEdit::selectionChanged, this, [this] {
            const bool selecting = editor_.textCursor().hasSelection();
            if (selecting != selecting_) {
                selecting_ = selecting;
                rehighlight();
            }
        });
    }

protected:
    void highlightBlock(const QString& text) override
    {
        // The kind is the user state Flush put on the block; a block without one reports -1 and
        // keeps the default colour.
        const int kind = currentBlockState();
        if (selecting_ || kind < 0)
            return;
        setFormat(0, static_cast<int>(text.size()), LogKindColor(kind));
    }

private:
    QPlainTextEdit& editor_;
    bool selecting_ = false;
};

QColor LogKindColor(int kind)
{
    switch (kind) {
    case lkCommand: return QColor(0, 128, 0);
    case lkStatus: return QColor(128, 0, 128);
    case lkError: return QColor(255, 0, 0);
    case lkInfo: return QColor(0, 0, 128);
    default: return QColor(0, 0, 0);
    }
}

QString LogTimeText(const QTime& time)
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    // The time-zone letter is removed and the leftover space trimmed, so a format such as
    // "HH:mm:ss t" becomes "HH:mm:ss".
    return QLocale().toString(time, format.trimmed());
}

TLogDisplay::TLogDisplay(QPlainTextEdit& editor, const TOptionsManager* options)
    : editor_(editor), options_(options), highlighter_(new LogHighlighter(editor)), flushTimer_(new QTimer(this))
{
    editor_.setReadOnly(true);
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(kChunkMilliseconds);
    connect(flushTimer_, &QTimer::timeout, this, [this] { Flush(); });
}

// Batches nest by counting: lines wait while any batch is alive, and only the outermost one ending
// flushes them.
TLogDisplay::TBatch::TBatch(TLogDisplay& log) : log_(log)
{
    ++log_.batches_;
}

TLogDisplay::TBatch::~TBatch()
{
    if (--log_.batches_ == 0)
        log_.Flush();
}

TLogDisplay::~TLogDisplay()
{
    delete highlighter_;
}

void TLogDisplay::AddError(const QString& text)
{
    if (options_ && options_->GetOption(optShowLogOnError).toBool())
        ShowPanel();
    Add(lkError, text);
}

void TLogDisplay::Add(int kind, const QString& text)
{
    // Errors are recorded even while the log is disabled.
    if (!Enabled && kind != lkError)
        return;
    if (kind == lkContinuation) {
        // Continuations are indented to the width of the bracketed stamp plus a space. For
        // "[12:00:01] " that is 8+2 spaces and one more, so the text lines up under the previous
        // line's text in its colour.
        const QString prefix(LogTimeText(LastTime).size() + 2, QLatin1Char(' '));
        Append(prefix + QLatin1Char(' ') + text, LastKind);
        return;
    }
    const QTime now = CurrentTime();
    Append(QStringLiteral("[%1] %2").arg(LogTimeText(now), text), kind);
    LastKind = kind;
    LastTime = now;
}

void TLogDisplay::Append(const QString& line, int kind)
{
    waiting_.push_back({line, kind});
    // The timer is not restarted while running, so inside a batch queued lines wait at most
    // kChunkMilliseconds from the first of them.
    if (batches_ == 0 || waiting_.size() >= kChunkLines) {
        Flush();
        return;
    }
    if (!flushTimer_->isActive())
        flushTimer_->start();
}

void TLogDisplay::Flush() const
{
    flushTimer_->stop();
    if (waiting_.isEmpty())
        return;
    QTextDocument* document = editor_.document();
    // A new document already holds one empty block; the first line is written into it, so the log
    // does not start with a blank line.
    bool empty = document->isEmpty() && document->blockCount() == 1;
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // One edit for all the lines: the document is laid out, highlighted and its
    // scroll range worked out once, not once a line.
    cursor.beginEditBlock();
    for (const TLine& line : waiting_) {
        if (!empty)
            cursor.insertBlock();
        empty = false;
        // The kind must be on the block before its text is laid out, so the
        // highlighter sees it on the first paint.
        cursor.block().setUserState(line.kind);
        cursor.insertText(line.text);
    }
    cursor.endEditBlock();
    waiting_.clear();
    // Each flush scrolls to the end so the newest line is visible.
    editor_.verticalScrollBar()->setValue(editor_.verticalScrollBar()->maximum());
}

void TLogDisplay::Clear()
{
    waiting_.clear();
    flushTimer_->stop();
    editor_.clear();
}

void TLogDisplay::ShowPanel()
{
    if (OnShowPanel)
        OnShowPanel();
}

void TLogDisplay::CopySelection() const
{
    Flush();
    // selectedText separates blocks with U+2029; these become newlines for other programs.
    QGuiApplication::clipboard()->setText(editor_.textCursor().selectedText().replace(QChar::ParagraphSeparator,
                                                                                      QLatin1Char('\n')));
}

bool TLogDisplay::SaveToFile(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const QString& line : Lines())
        out << line << '\n';
    out.flush();
    // The stream is flushed before the check, so an error writing buffered lines also returns
    // false.
    return file.error() == QFile::NoError;
}

void TLogDisplay::Legend()
{
    AddCommand(QStringLiteral("Green: Command"));
    AddStatus(QStringLiteral("Purple: Status"));
    AddError(QStringLiteral("Red: Error"));
    AddInfo(QStringLiteral("Info: Navy"));
    AddOther(QStringLiteral("Other: Black"));
}

QStringList TLogDisplay::Lines() const
{
    Flush();
    QStringList lines;
    // An empty document still has one block; returning early gives an empty list instead of one
    // empty line.
    if (editor_.document()->isEmpty())
        return lines;
    for (QTextBlock block = editor_.document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

QList<int> TLogDisplay::LineKinds() const
{
    Flush();
    QList<int> kinds;
    if (editor_.document()->isEmpty())
        return kinds;
    for (QTextBlock block = editor_.document()->begin(); block.isValid(); block = block.next())
        kinds << block.userState();
    return kinds;
}

}  // namespace quiba::app

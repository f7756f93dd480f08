/*
 * Adds typing behaviour to a QScintilla surface: indent settings, a smart Tab that lines up with
 * the next word of a line above, a top-line hint while the scroll bar is dragged, and trimming of
 * trailing blanks. Modified puts an invisible marker on every line the user inserts into or
 * deletes from. When the caret changes line, CaretMoved trims and unmarks every marked line except
 * the new caret line. The trimming_ flag keeps the object's own deletions from being marked or
 * treated as caret moves.
 */
#include "dialogs/editor/EditingBehaviours.h"

#include <Qsci/qsciscintilla.h>

#include <QCursor>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>

namespace quiba::app {

namespace {

using Sci = QsciScintillaBase;

// An invisible marker on every line the user changed whose trailing blanks are still to
// be trimmed; markers move with their lines as text is inserted and deleted above them.
constexpr int kEditedLineMarker = 24;

// Tab stops fall every eight columns; the columns SmartTab compares count tabs expanded to this
// width.
constexpr int kTabWidth = 8;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

TEditingBehaviours::TEditingBehaviours(QsciScintilla& surface) : QObject(&surface), surface_(surface)
{
    surface_.setAutoIndent(true);
    surface_.setIndentationsUseTabs(false);
    surface_.setTabWidth(kTabWidth);
    surface_.setTabIndents(true);
    surface_.setBackspaceUnindents(true);
    surface_.markerDefine(QsciScintilla::Invisible, kEditedLineMarker);
    // Dragged text is moved or copied: the component's drag-and-drop editing is on by
    // default. Typing is undone in groups: consecutive typing is one undo step.
    connect(&surface_, &QsciScintilla::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                Modified(position, type, length);
            });
    connect(&surface_, &QsciScintilla::cursorPositionChanged, this, [this](int line, int) { CaretMoved(line); });
    connect(surface_.verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int topLine) {
        // The slider value is the zero-based first visible line; one is added so it reads as a
        // line number.
        QToolTip::showText(QCursor::pos(), QStringLiteral("Top Line: %1").arg(topLine + 1), &surface_);
    });
    surface_.installEventFilter(this);
}

void TEditingBehaviours::Modified(int position, int type, int length)
{
    // Only text changes count: the object's own trims, changes not flagged as done by the user,
    // and style or marker changes are ignored.
    if (trimming_ || !(type & Sci::SC_PERFORMED_USER) || !(type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT)))
        return;
    const long first = surface_.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long last = (type & Sci::SC_MOD_INSERTTEXT)
                          ? surface_.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position + length))
                          : first;
    for (long line = first; line <= last; ++line)
        if (!(surface_.markersAtLine(static_cast<int>(line)) & (1 << kEditedLineMarker)))
            surface_.markerAdd(static_cast<int>(line), kEditedLineMarker);
}

void TEditingBehaviours::CaretMoved(int line)
{
    // Moves within one line trim nothing, so blanks the user is still typing stay until the caret
    // leaves the line.
    if (line == caretLine_ || trimming_)
        return;
    caretLine_ = line;
    TrimMarkedLines(line);
}

void TEditingBehaviours::ForgetEdits()
{
    surface_.markerDeleteAll(kEditedLineMarker);
    // Starting from the caret's real line means the next CaretMoved compares against where the
    // caret actually is.
    caretLine_ = static_cast<int>(surface_.SendScintilla(
        Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(surface_.SendScintilla(Sci::SCI_GETCURRENTPOS))));
}

void TEditingBehaviours::TrimEditedLines()
{
    // -1 matches no line, so the caret's line is trimmed as well.
    TrimMarkedLines(-1);
}

void TEditingBehaviours::TrimMarkedLines(int keepLine)
{
    // Trimming removes characters but never a line break, so line numbers stay valid as the search
    // continues from line + 1. The marker is dropped even when TrimLine left a read-only line
    // alone.
    for (int line = surface_.markerFindNext(0, 1 << kEditedLineMarker); line >= 0;
         line = surface_.markerFindNext(line + 1, 1 << kEditedLineMarker)) {
        if (line == keepLine)
            continue;
        TrimLine(line);
        surface_.markerDelete(line, kEditedLineMarker);
    }
}

void TEditingBehaviours::TrimLine(int line)
{
    const long start = surface_.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = surface_.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    long blanksFrom = end;
    // Walks back over spaces and tabs; e.g. a line starting at 0 with "ab", two spaces and a tab
    // gives blanksFrom 2 and removes three characters.
    while (blanksFrom > start &&
           IsBlank(static_cast<char>(surface_.SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(blanksFrom - 1)))))
        --blanksFrom;
    if (blanksFrom == end || surface_.isReadOnly())
        return;
    // Set around the replacement so that its modification and caret notifications are not taken as
    // user edits.
    trimming_ = true;
    surface_.SendScintilla(Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(blanksFrom));
    surface_.SendScintilla(Sci::SCI_SETTARGETEND, static_cast<unsigned long>(end));
    surface_.SendScintilla(Sci::SCI_REPLACETARGET, 0UL, "");
    trimming_ = false;
}

bool TEditingBehaviours::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &surface_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift-Tab, Tab over a selection and read-only text keep their usual handling; a true
        // from SmartTab swallows the key, and false passes it on as an ordinary Tab.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && !surface_.hasSelectedText() &&
            !surface_.isReadOnly())
            return SmartTab();
    }
    return QObject::eventFilter(watched, event);
}

bool TEditingBehaviours::SmartTab()
{
    const long caret = surface_.SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long column = surface_.SendScintilla(Sci::SCI_GETCOLUMN, static_cast<unsigned long>(caret));
    const long line = surface_.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    // The nearest line above that reaches past the caret's column gives the stop: the
    // start of its next word after that column.
    for (long above = line - 1; above >= 0; --above) {
        const long end = surface_.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(above));
        // Only the nearest line above that reaches past the caret's column is consulted; lines
        // further up are never tried.
        if (surface_.SendScintilla(Sci::SCI_GETCOLUMN, static_cast<unsigned long>(end)) <= column)
            continue;
        long pos = surface_.SendScintilla(Sci::SCI_FINDCOLUMN, static_cast<unsigned long>(above), column);
        auto charAt = [this](long p) {
            return static_cast<char>(surface_.SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(p)));
        };
        // Skips the rest of the word at that column, then the blanks after it; e.g. with the caret
        // at column 1 under "int  count", pos stops at column 5 and four spaces are inserted.
        while (pos < end && !IsBlank(charAt(pos)))
            ++pos;
        while (pos < end && IsBlank(charAt(pos)))
            ++pos;
        if (pos >= end)
            return false;  // no word further on: an ordinary tab
        const long target = surface_.SendScintilla(Sci::SCI_GETCOLUMN, static_cast<unsigned long>(pos));
        const QByteArray spaces(static_cast<qsizetype>(target - column), ' ');
        surface_.SendScintilla(Sci::SCI_ADDTEXT, static_cast<unsigned long>(spaces.size()), spaces.constData());
        return true;
    }
    return false;
}

}  // namespace quiba::app

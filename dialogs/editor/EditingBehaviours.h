#pragma once
// TEditingBehaviours: how the editor's surface behaves while the user types: automatic
// indent, tabs typed as spaces, smart tabs (Tab goes to the next word start of the line
// above), Backspace in the indent going back a level, a hint with the top line while
// the scroll bar is dragged, and trailing blanks trimmed from the lines the user edited
// once the caret leaves them, never from lines the user did not touch.

#include <QObject>

class QsciScintilla;

namespace quiba::app {

class TEditingBehaviours : public QObject {
public:
    explicit TEditingBehaviours(QsciScintilla& surface);

    // Forgets which lines were edited: a text just loaded has none.
    void ForgetEdits();
    // Trims the trailing blanks of every edited line not trimmed yet, the caret's line
    // included.
    void TrimEditedLines();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Modified(int position, int type, int length);
    void CaretMoved(int line);
    void TrimMarkedLines(int keepLine);
    void TrimLine(int line);
    bool SmartTab();

    QsciScintilla& surface_;
    int caretLine_ = 0;
    bool trimming_ = false;
};

}  // namespace quiba::app

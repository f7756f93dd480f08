/*
 * Places a dialog with its centre over a window's centre, pulled back inside its screen's right
 * and bottom edges; without a window it does nothing.
 */
#include "uibase/DialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quiba::app {

void CentreOverWindow(QWidget& dialog, const QWidget* window)
{
    if (!window)
        return;
    const QRect owner = window->frameGeometry();
    const QSize size = dialog.frameGeometry().size();
    int left = owner.center().x() - size.width() / 2;
    int top = owner.center().y() - size.height() / 2;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        // right() is the last pixel column, hence the +1: on a screen 1920 wide (right 1919), a
        // 400-wide dialog at left 1700 moves to 1520.
        if (left + size.width() > area.right() + 1)
            left = area.right() + 1 - size.width();
        if (top + size.height() > area.bottom() + 1)
            top = area.bottom() + 1 - size.height();
    }
    if (top < 0)
        top = 0;
    dialog.move(left, top);
}

}  // namespace quiba::app

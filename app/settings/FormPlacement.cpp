/*
 * Saves and restores a window's placement as five values under "Forms/<name>/": State, Width,
 * Height, Left and Top. Saving writes the window's normal rectangle, and 2 for maximized or 0
 * otherwise. Restoring centres the window on its screen when any value it needs is missing or not
 * a number.
 */
#include "app/settings/FormPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quiba::app {
namespace {

QString Path(const QString& name, const char* value)
{
    // For example, name "Main" and "Width" give "Forms/Main/Width".
    return QStringLiteral("Forms/") + name + QLatin1Char('/') + QLatin1String(value);
}

QRect ScreenRect(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    // Without any screen, a 1024×768 area is assumed.
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void CentreOnScreen(QWidget& window)
{
    const QRect screen = ScreenRect(window);
    const QSize size = window.size();
    window.move(screen.x() + (screen.width() - size.width()) / 2, screen.y() + (screen.height() - size.height()) / 2);
}

bool ReadInt(QSettings& settings, const QString& path, int& out)
{
    if (!settings.contains(path))
        return false;
    bool ok = false;
    out = settings.value(path).toInt(&ok);
    return ok;
}

}  // namespace

void SaveFormPlacement(const QWidget& window, const QString& name, QSettings& settings)
{
    // The normal geometry is the rectangle without maximizing; when it is invalid the current
    // geometry is used.
    const QRect normal = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    settings.setValue(Path(name, "State"), window.isMaximized() ? 2 : 0);
    settings.setValue(Path(name, "Width"), normal.width());
    settings.setValue(Path(name, "Height"), normal.height());
    settings.setValue(Path(name, "Left"), normal.x());
    settings.setValue(Path(name, "Top"), normal.y());
}

void RestoreFormPlacement(QWidget& window, const QString& name, QSettings& settings)
{
    int state = 0;
    if (!ReadInt(settings, Path(name, "State"), state)) {
        CentreOnScreen(window);
        return;
    }
    if (state == 2) {
        const QRect screen = ScreenRect(window);
        const int width = screen.width() / 2;
        const int height = screen.height() / 2;
        // A maximized window gets half the screen as its normal size and the saved rectangle is
        // not read: a 1920×1080 screen gives 960×540 at (480, 270).
        window.setGeometry((screen.width() - width) / 2, (screen.height() - height) / 2, width, height);
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return;
    }
    int width = 0, height = 0, left = 0, top = 0;
    // All four values are needed; a partial set applies nothing.
    if (!ReadInt(settings, Path(name, "Width"), width) || !ReadInt(settings, Path(name, "Height"), height) ||
        !ReadInt(settings, Path(name, "Left"), left) || !ReadInt(settings, Path(name, "Top"), top)) {
        CentreOnScreen(window);
        return;
    }
    window.setGeometry(left, top, width, height);
}

}  // namespace quiba::app

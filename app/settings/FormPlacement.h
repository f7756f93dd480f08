#pragma once
// Saving and restoring a window's placement under "Forms/<window name>": State (2 when
// maximised, else 0), Width, Height, Left, Top.

#include <QSettings>
#include <QString>

class QWidget;

namespace quiba::app {

void SaveFormPlacement(const QWidget& window, const QString& name, QSettings& settings);
// A missing or incomplete record centres the window. A maximised record restores the
// window maximised with normal bounds of half the screen, centred.
void RestoreFormPlacement(QWidget& window, const QString& name, QSettings& settings);

}  // namespace quiba::app

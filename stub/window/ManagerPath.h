#pragma once
// Where the archive manager recorded its own program file, so that the self-extractor
// can offer to start it. The manager writes the value "Quiba 5.0 Path" at the top of
// its settings (the key "SOFTWARE\Quiba"); this reads the same value from the same
// store, which on this platform is the user's Quiba/Quiba.conf.

#include <QSettings>
#include <QString>
#include <memory>

namespace quiba::stub {

inline const QString kManagerPathValue = QStringLiteral("Quiba 5.0 Path");

// The manager's settings store (the registry at HKEY_CURRENT_USER\SOFTWARE\Quiba on Windows).
std::unique_ptr<QSettings> OpenManagerSettings();

// The recorded program file; "" when none was recorded.
QString ReadManagerPath(QSettings& settings);

}  // namespace quiba::stub

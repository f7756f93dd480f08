#pragma once
// Where the program keeps its settings. The registry paths the program uses
// ("SOFTWARE\Quiba\General" ...) map to groups of one settings file: the key below
// "SOFTWARE\Quiba" becomes the group ("General", "Forms/MainForm"), the root key
// itself the top level. On Windows QSettings' native format puts this in the
// registry at exactly those keys.

#include <QSettings>
#include <QString>
#include <memory>

namespace quiba::app {

inline const QString kRegistryRoot = QStringLiteral("SOFTWARE\\Quiba");

// "SOFTWARE\Quiba\Forms\MainForm" -> "Forms/MainForm"; "SOFTWARE\Quiba" -> "".
QString SettingsGroupForKey(const QString& keyPath);

// The settings store: the user's Quiba/Quiba.conf (or the registry on Windows), or
// a given file (tests, portable use).
std::unique_ptr<QSettings> OpenUserSettings();
std::unique_ptr<QSettings> OpenSettingsFile(const QString& path);

}  // namespace quiba::app

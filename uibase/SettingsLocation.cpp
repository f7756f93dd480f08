/*
 * Maps registry-style key paths to QSettings groups and opens the settings store. The store is the
 * registry under HKEY_CURRENT_USER on Windows, a per-user INI file elsewhere, or a given INI file.
 */
#include "uibase/SettingsLocation.h"

namespace quiba::app {

QString SettingsGroupForKey(const QString& keyPath)
{
    QString group = keyPath;
    // Example: "SOFTWARE\Quiba\Forms\MainForm\" loses its prefix (in any case), then its
    // backslashes and edge slashes, giving "Forms/MainForm".
    if (group.startsWith(kRegistryRoot, Qt::CaseInsensitive))
        group = group.mid(kRegistryRoot.size());
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (group.startsWith(QLatin1Char('/')))
        group.remove(0, 1);
    while (group.endsWith(QLatin1Char('/')))
        group.chop(1);
    return group;
}

std::unique_ptr<QSettings> OpenUserSettings()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + kRegistryRoot,
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quiba"),
                                       QStringLiteral("Quiba"));
#endif
}

std::unique_ptr<QSettings> OpenSettingsFile(const QString& path)
{
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

}  // namespace quiba::app

/*
 * Opens the manager's settings store: the registry key on Windows, elsewhere the user-scope INI
 * store for organization and application Quiba. It then reads the recorded program path from that
 * store, which is empty when the value is absent.
 */
#include "ManagerPath.h"

namespace quiba::stub {

std::unique_ptr<QSettings> OpenManagerSettings()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Quiba"), QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quiba"),
                                       QStringLiteral("Quiba"));
#endif
}

QString ReadManagerPath(QSettings& settings)
{
    return settings.value(kManagerPathValue).toString();
}

}  // namespace quiba::stub

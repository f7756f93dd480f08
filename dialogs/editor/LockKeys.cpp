#include "dialogs/editor/LockKeys.h"

#include <QDir>
#include <QFile>

namespace quiba::app {

namespace {

// True when any keyboard light whose name ends with the suffix is lit.
bool AnyLightOn(const QString& suffix)
{
    const QDir leds(QStringLiteral("/sys/class/leds"));
    const QStringList names = leds.entryList({QStringLiteral("*") + suffix}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        QFile brightness(leds.filePath(name + QStringLiteral("/brightness")));
        if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed().toInt() > 0)
            return true;
    }
    return false;
}

}  // namespace

TLockKeys ReadLockKeys()
{
    return {AnyLightOn(QStringLiteral("::capslock")), AnyLightOn(QStringLiteral("::numlock")),
            AnyLightOn(QStringLiteral("::scrolllock"))};
}

}  // namespace quiba::app

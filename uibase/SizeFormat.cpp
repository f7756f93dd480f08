/*
 * Formats byte counts with binary units and measures elapsed time with a 32-bit millisecond tick.
 */
#include "uibase/SizeFormat.h"

#include <QLocale>
#include <chrono>

namespace quiba::app {
namespace {

uint32_t TickCount()
{
    using namespace std::chrono;
    // Truncated to 32 bits; the unsigned subtraction in ElapsedText still gives the right interval
    // across one wrap.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

QString FormatSize(double bytes)
{
    static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
    double value = bytes;
    size_t unit = 0;
    // The test is strictly greater, so 1024 bytes prints as "1024 bytes" and 1536 as "1.50 KB".
    while (value / 1024 > 1 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    const QLocale locale;
    if (unit == 0)
        return locale.toString(bytes, 'f', 0) .remove(locale.groupSeparator()) + QStringLiteral(" bytes");
    return locale.toString(value, 'f', 2).remove(locale.groupSeparator()) + QLatin1Char(' ') +
           QLatin1String(units[unit]);
}

void StartTiming(uint32_t& tick)
{
    tick = TickCount();
}

QString ElapsedText(uint32_t& tick)
{
    const uint32_t elapsed = TickCount() - tick;
    // Call StartTiming again before the next measurement.
    tick = elapsed;
    return QLocale().toString(elapsed / 1000.0, 'f', 3).remove(QLocale().groupSeparator()) +
           QStringLiteral(" seconds");
}

}  // namespace quiba::app

/*
 * Remaining time is a linear estimate from the elapsed time and the share done; throughput is the
 * part of totalBytes that share stands for, per second. Start records the clock and Update
 * subtracts that reading.
 */
#include "app/window/RunProgress.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "uibase/SizeFormat.h"

namespace quiba::app {

TRunProgress::TRunProgress(TClock clock) : clock_(std::move(clock))
{
    // Without a given clock, a QElapsedTimer started here gives the milliseconds; the shared_ptr
    // keeps it alive inside the stored lambda.
    if (!clock_) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        clock_ = [timer] { return static_cast<int64_t>(timer->elapsed()); };
    }
}

void TRunProgress::Start(uint64_t totalBytes)
{
    running_ = true;
    started_ = clock_();
    totalBytes_ = totalBytes;
}

QString TRunProgress::Update(double done)
{
    if (!running_)
        return {};
    const int64_t elapsed = clock_() - started_;
    // !(done > 0) also turns away NaN. Example: 10000 ms elapsed at 0.25 done gives 10000 * 0.75 /
    // 0.25 = 30000 ms, "30 s left".
    if (elapsed <= kQuietMilliseconds || !(done > 0))
        return {};
    done = std::min(done, 1.0);
    const auto remaining = static_cast<int64_t>(std::llround(static_cast<double>(elapsed) * (1 - done) / done));
    QString text = RemainingText(remaining);
    if (totalBytes_ > 0)
        text += QStringLiteral(", ") + RateText(static_cast<double>(totalBytes_) * done * 1000.0 / elapsed);
    return text;
}

QString TRunProgress::RemainingText(int64_t milliseconds)
{
    // Rounds up to whole seconds and a negative time counts as 0: 61001 ms gives 62 s, "1 min 02 s
    // left".
    const int64_t seconds = (std::max<int64_t>(milliseconds, 0) + 999) / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 s left").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s left").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 h %2 min left").arg(seconds / 3600).arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QString TRunProgress::RateText(double bytesPerSecond)
{
    return FormatSize(bytesPerSecond) + QStringLiteral("/s");
}

}  // namespace quiba::app

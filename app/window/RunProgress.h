#pragma once
// TRunProgress: the remaining time and throughput of a long run (add, extract, test,
// update), worked out from the share done so far and the bytes the run processes.
// Nothing is said in the first two seconds, when the rate is still mostly start-up
// cost and a short run is over before the text could be read.

#include <QString>
#include <cstdint>
#include <functional>

namespace quiba::app {

class TRunProgress {
public:
    // Milliseconds from any fixed point; tests give their own clock.
    using TClock = std::function<int64_t()>;
    static constexpr int64_t kQuietMilliseconds = 2000;

    explicit TRunProgress(TClock clock = {});

    // A run over totalBytes starts now.
    void Start(uint64_t totalBytes);
    // The share done (0 to 1) now; the text to show ("" while there is nothing to say).
    QString Update(double done);
    void Stop() { running_ = false; }
    bool Running() const { return running_; }

    // "42 s left", "3 min 05 s left", "2 h 07 min left".
    static QString RemainingText(int64_t milliseconds);
    // "12.5 MB/s".
    static QString RateText(double bytesPerSecond);

private:
    TClock clock_;
    bool running_ = false;
    int64_t started_ = 0;
    uint64_t totalBytes_ = 0;
};

}  // namespace quiba::app

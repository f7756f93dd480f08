#pragma once
// Size and elapsed-time texts used throughout the program's messages and log.

#include <QString>
#include <cstdint>

namespace quiba::app {

// "512 bytes", "1.50 KB", "3.25 GB"; the decimal separator is the locale's. The
// unit goes on past GB ("TB", "PB") so that totals of 1024 GB and more still read
// naturally instead of as thousands of GB.
QString FormatSize(double bytes);

// Stores the millisecond tick count in tick.
void StartTiming(uint32_t& tick);
// "1.234 seconds" since StartTiming; tick then holds the elapsed milliseconds.
QString ElapsedText(uint32_t& tick);

}  // namespace quiba::app

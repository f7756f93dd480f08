#pragma once
// MS-DOS packed date and time (time in the low 16 bits, date in the high 16 bits) and
// the date-time value the engine compares and shows: days since 1899-12-30 with the
// time of day as the fraction, in local time.

#include <cstdint>
#include <ctime>

namespace quiba {

using TDateTime = double;

struct DateParts {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

DateParts UnpackDosDateTime(uint32_t packed);
// Packs the parts as they are (seconds stored halved); no range checks.
uint32_t PackDosDateTime(const DateParts& parts);

// Clamps hour <= 23, minute <= 59, second <= 59, year 1980..2099, month 1..12,
// day 1..31. A value that needs no clamping is returned bit for bit.
uint32_t ValidateDosDateTime(uint32_t packed);

// False when the packed value is not a real calendar date (February 30, day 0 ...).
bool DosDateTimeToDateTime(uint32_t packed, TDateTime& result);
TDateTime DosDateTimeToDateTimeOrZero(uint32_t packed);
// Dates before 1980 become 1980-01-01 00:00:00, after 2107 the last representable.
uint32_t DateTimeToDosDateTime(TDateTime value);

bool TryEncodeDateTime(const DateParts& parts, TDateTime& result);
DateParts DecodeDateTime(TDateTime value);

// Conversions with the file system's seconds since the epoch, in local time.
TDateTime UnixTimeToDateTime(std::time_t seconds);
std::time_t DateTimeToUnixTime(TDateTime value);
uint32_t UnixTimeToDosDateTime(std::time_t seconds);
std::time_t DosDateTimeToUnixTime(uint32_t packed);

TDateTime Now();

}  // namespace quiba

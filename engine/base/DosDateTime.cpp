/*
 * Converts between packed MS-DOS date-times, calendar parts (DateParts), the fractional-day
 * TDateTime and Unix seconds. DateParts is the hub: UnpackDosDateTime and PackDosDateTime split
 * and join the bit fields, TryEncodeDateTime and DecodeDateTime map parts to and from a day count
 * through DaysFromCivil and CivilFromDays, and the Unix conversions go through the C library's
 * local time. Packed values headed for Unix time are clamped first, then encoded, and an
 * impossible calendar date becomes TDateTime 0.
 */
#include "base/DosDateTime.h"

#include <algorithm>
#include <cmath>

namespace quiba {
namespace {

bool IsLeap(int year)
{
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Indexes by month - 1, so month must be 1..12. TryEncodeDateTime's || chain checks the month
    // before this call is reached.
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Counts years from March, so the leap day falls at the end of the counted year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Rounds toward minus infinity so years before 0 land in the right 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year counted from March 1: March is 0, February ends the year.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t unixDays = era * 146097 + doe - 719468;
    // Example: 1970-01-01 gives unixDays 0 and returns 25569; 1899-12-30 returns 0.
    return unixDays + 25569;  // 1970-01-01 is day 25569 of the date-time scale
}

void CivilFromDays(int64_t days, int& year, int& month, int& day)
{
    // Inverse of DaysFromCivil: shifts the scale so day 0 is 0000-03-01 before splitting it into
    // eras.
    const int64_t z = days - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Adds the year back for January and February, undoing the March-based year.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

DateParts UnpackDosDateTime(uint32_t packed)
{
    DateParts p;
    // Seconds are stored halved in 5 bits, so the result is always even, from 0 to 62.
    p.second = static_cast<int>(packed & 0x1F) * 2;
    p.minute = static_cast<int>((packed >> 5) & 0x3F);
    p.hour = static_cast<int>((packed >> 11) & 0x1F);
    p.day = static_cast<int>((packed >> 16) & 0x1F);
    p.month = static_cast<int>((packed >> 21) & 0x0F);
    // A 7-bit offset from 1980 gives years 1980..2107.
    p.year = 1980 + static_cast<int>((packed >> 25) & 0x7F);
    return p;
}

uint32_t PackDosDateTime(const DateParts& p)
{
    // Example: 13:45:30 packs as 13<<11 | 45<<5 | 15 = 28079.
    const uint32_t time = (static_cast<uint32_t>(p.hour) << 11) | (static_cast<uint32_t>(p.minute) << 5) |
                          (static_cast<uint32_t>(p.second) / 2);
    const uint32_t date = (static_cast<uint32_t>(p.year - 1980) << 9) | (static_cast<uint32_t>(p.month) << 5) |
                          static_cast<uint32_t>(p.day);
    // The mask keeps a time whose fields exceed their bit widths from spilling into the date half.
    return (date << 16) | (time & 0xFFFF);
}

uint32_t ValidateDosDateTime(uint32_t packed)
{
    DateParts p = UnpackDosDateTime(packed);
    const DateParts original = p;
    p.hour = std::min(p.hour, 23);
    p.minute = std::min(p.minute, 59);
    // Unpacked seconds reach 62; clamped to 59, they pack back as 29 (58 seconds).
    p.second = std::min(p.second, 59);
    // Years 2100..2107 fit the bit field but are clamped to 2099.
    p.year = std::clamp(p.year, 1980, 2099);
    p.month = std::clamp(p.month, 1, 12);
    // The clamp ignores month length, so February 31 passes here and is rejected later by
    // TryEncodeDateTime.
    p.day = std::clamp(p.day, 1, 31);
    const bool clamped = p.hour != original.hour || p.minute != original.minute ||
                         p.second != original.second || p.year != original.year ||
                         p.month != original.month || p.day != original.day;
    return clamped ? PackDosDateTime(p) : packed;
}

bool TryEncodeDateTime(const DateParts& p, TDateTime& result)
{
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 ||
        p.minute > 59 || p.second < 0 || p.second > 59)
        return false;
    const double days = static_cast<double>(DaysFromCivil(p.year, p.month, p.day));
    // Example: 12:00:00 adds 0.5 to the day count.
    const double fraction = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
    result = days + fraction;
    return true;
}

DateParts DecodeDateTime(TDateTime value)
{
    DateParts p;
    // floor, not truncation: a negative value takes the earlier day and a positive fraction.
    const double whole = std::floor(value);
    int64_t seconds = std::llround((value - whole) * 86400.0);
    int64_t days = static_cast<int64_t>(whole);
    // Rounding can reach a full day (fraction 0.9999999), which carries into the next date.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    CivilFromDays(days, p.year, p.month, p.day);
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    return p;
}

bool DosDateTimeToDateTime(uint32_t packed, TDateTime& result)
{
    return TryEncodeDateTime(UnpackDosDateTime(packed), result);
}

TDateTime DosDateTimeToDateTimeOrZero(uint32_t packed)
{
    TDateTime value = 0;
    return DosDateTimeToDateTime(packed, value) ? value : 0;
}

uint32_t DateTimeToDosDateTime(TDateTime value)
{
    DateParts p = DecodeDateTime(value);
    // DateParts{} defaults to 1980-01-01 00:00:00, which packs as 0x00210000.
    if (p.year < 1980)
        return PackDosDateTime(DateParts{});
    // 2107 is the last year the 7 bits hold; 58 is the largest even second.
    if (p.year > 2107)
        return PackDosDateTime(DateParts{2107, 12, 31, 23, 59, 58});
    return PackDosDateTime(p);
}

TDateTime UnixTimeToDateTime(std::time_t seconds)
{
    std::tm local{};
    // localtime_r is the POSIX reentrant form and fills a local broken-down time.
    localtime_r(&seconds, &local);
    // tm_sec can be 60 on a leap second; capping it keeps TryEncodeDateTime from rejecting the
    // time.
    const DateParts p{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
    TDateTime result = 0;
    // If encoding fails, result stays 0.
    TryEncodeDateTime(p, result);
    return result;
}

std::time_t DateTimeToUnixTime(TDateTime value)
{
    const DateParts p = DecodeDateTime(value);
    std::tm local{};
    local.tm_year = p.year - 1900;
    local.tm_mon = p.month - 1;
    local.tm_mday = p.day;
    local.tm_hour = p.hour;
    local.tm_min = p.minute;
    local.tm_sec = p.second;
    // -1 lets mktime decide whether daylight saving time is in effect.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

uint32_t UnixTimeToDosDateTime(std::time_t seconds)
{
    return DateTimeToDosDateTime(UnixTimeToDateTime(seconds));
}

std::time_t DosDateTimeToUnixTime(uint32_t packed)
{
    // A date that cannot exist becomes TDateTime 0, which mktime then reads as 1899-12-30 local
    // time.
    return DateTimeToUnixTime(DosDateTimeToDateTimeOrZero(ValidateDosDateTime(packed)));
}

TDateTime Now()
{
    return UnixTimeToDateTime(std::time(nullptr));
}

}  // namespace quiba

/*
 * Converts between calendar fields and TDateTime day numbers, whose whole part counts days from
 * 1899-12-30 and whose fraction is the time of day. Encoders check each field and then use
 * DaysFromCivil or a millisecond count. Decoders first pass through SplitDateTime, which checks
 * the range and rounds to milliseconds, then use CivilFromDays or divide the milliseconds. Now
 * joins the local calendar fields with the system clock's milliseconds.
 */
#include "rvs_datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "rvs_exception.h"
#include "rvs_formatsettings.h"
#include "rvs_sysutils.h"

namespace {
const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// CheckRange accepts the half-open range [kMinDate, kMaxDate), so the whole of the last day's
// fraction still fits.
constexpr double kMinDate = -693593;     // 0001-01-01
constexpr double kMaxDate = 2958466;     // 9999-12-31 + 1
constexpr int64_t kMsPerDay = 86400000;

// Counts years from March so the leap day falls last; doy is the day since 1 March, e.g. 1 March
// gives (153*0+2)/5+0 = 0 and 1 January gives (153*10+2)/5 = 306 of the previous year.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;  // 25569 = 1970-01-01 as a day number
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  int64_t z = days - 25569 + 719468;
  // Subtracting 146096 before dividing makes the era a floor division for day numbers before
  // 0000-03-01.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

void CheckRange(TDateTime v) {
  if (!(v >= kMinDate && v < kMaxDate)) throw EConvertError("Invalid date/time value");
}

// Whole days towards zero and milliseconds of the day, rounded: the day number
// -1.25 is 1899-12-29 06:00. A time that rounds up to midnight moves to the
// next day, so 23:59:59.9996 never reads as 24:00:00.
void SplitDateTime(TDateTime v, int64_t& days, int64_t& ms) {
  CheckRange(v);
  // Truncation toward zero keeps the time as the distance from the day boundary, so -1.25 gives
  // days -1 and frac 0.25.
  days = static_cast<int64_t>(v);
  double frac = std::fabs(v - static_cast<double>(days));
  ms = static_cast<int64_t>(std::llround(frac * kMsPerDay));
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    days += v < 0 ? -1 : 1;
  }
}
}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) throw EConvertError("Month out of range: " + std::to_string(month));
  return kMonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  // Short-circuiting checks the month before DaysInMonth runs, so DaysInMonth cannot throw here.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  date = static_cast<double>(DaysFromCivil(year, month, day));
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d = 0;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
  // E.g. 12:00:00.000 is 43200000 ms, or 0.5 of 86400000.
  time = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / kMsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime t = 0;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError("Invalid argument to time encode");
  return t;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
  int64_t days = 0, ms = 0;
  SplitDateTime(date, days, ms);
  CivilFromDays(days, year, month, day);
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
  int64_t days = 0, ms = 0;
  SplitDateTime(time, days, ms);
  // ms is below 86400000 after SplitDateTime, so the hour stays in 0..23.
  hour = static_cast<int>(ms / 3600000);
  min = static_cast<int>(ms / 60000 % 60);
  sec = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

// The second modulo keeps negative day numbers in 0..6; the result is 1 for Sunday through 7 for
// Saturday.
int DayOfWeek(TDateTime date) {
  int64_t days = 0, ms = 0;
  SplitDateTime(date, days, ms);
  // Day 0 (1899-12-30) was a Saturday.
  return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // std::tm carries no milliseconds, so they come from the system clock's count.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch()).count() % 1000;
  // A leap second (tm_sec 60) is clamped to 59 because TryEncodeTime rejects seconds above 59.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec < 60 ? local.tm_sec : 59, static_cast<int>(ms));
}

TDateTime Date() { return std::floor(Now()); }
TDateTime Time() {
  TDateTime n = Now();
  return n - std::floor(n);
}

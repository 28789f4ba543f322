#pragma once
// Dates are days since 1899-12-30 with the time of day as the fraction
// (proleptic Gregorian calendar, years 1..9999). Text forms read FormatSettings().
#include <cstdint>
#include <string>
#include <string_view>

using TDateTime = double;

bool IsLeapYear(int year);
// Days of the month; raises EConvertError for a month outside 1..12.
int DaysInMonth(int year, int month);
// Raise EConvertError ("Invalid argument to date encode") for impossible parts.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
// Raise EConvertError for values outside the calendar (or NaN).
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime date);

TDateTime Now();
TDateTime Date();
TDateTime Time();

// FormatDateTime pictures: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt am/pm a/p ampm / : 'text' "text". An "m" right after
// an "h" or "hh" means minutes. An empty picture is "c".
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string DateToStr(TDateTime date);      // ShortDateFormat
std::string TimeToStr(TDateTime time);      // LongTimeFormat
std::string DateTimeToStr(TDateTime value); // "c": date, then the time unless it is midnight

// Read dates in the order of ShortDateFormat with DateSeparator (a missing year
// is the current one; two-digit years 00-49 are 2000-2049, 50-99 1950-1999) and
// times as h:n[:s[.z]] with an optional AM/PM marker. EConvertError when invalid.
TDateTime StrToDate(std::string_view text);
TDateTime StrToTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text);
bool TryStrToDate(std::string_view text, TDateTime& value);
bool TryStrToTime(std::string_view text, TDateTime& value);
bool TryStrToDateTime(std::string_view text, TDateTime& value);

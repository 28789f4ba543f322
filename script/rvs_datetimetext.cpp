// Dates and times as text: FormatDateTime and the StrTo... readers.
#include <cmath>
#include <vector>

#include "rvs_datetime.h"
#include "rvs_exception.h"
#include "rvs_formatsettings.h"
#include "rvs_sysutils.h"

namespace {
// The fields of one TDateTime as FormatDateTime needs them; DayOfWeek runs 1 = Sunday to 7 =
// Saturday, so DayOfWeek - 1 indexes the day-name tables.
struct TParts {
  int Year = 0, Month = 0, Day = 0, DayOfWeek = 1, Hour = 0, Min = 0, Sec = 0, MSec = 0;
};

// DecodeDate raises EConvertError for a value outside the calendar, so FormatDateTime throws
// before it writes any text.
TParts Decode(TDateTime v) {
  TParts p;
  DecodeDate(v, p.Year, p.Month, p.Day);
  DecodeTime(v, p.Hour, p.Min, p.Sec, p.MSec);
  p.DayOfWeek = ::DayOfWeek(v);
  return p;
}

// Pads with leading zeros and never cuts: Pad(7, 2) is "07", and Pad(12345, 4) stays "12345".
std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  return s.size() < static_cast<size_t>(width) ? std::string(static_cast<size_t>(width) - s.size(), '0') + s : s;
}

// Needs i <= s.size(); the unsigned subtraction would wrap otherwise.
bool StartsWithNoCase(std::string_view s, size_t i, std::string_view what) {
  return s.size() - i >= what.size() && SameText(s.substr(i, what.size()), what);
}

class TDateFormatter {
 public:
  TDateFormatter(const TParts& p, double value) : p_(p), value_(value) {}
  void Run(std::string_view f, int depth);
  std::string Out;

 private:
  // Counts the run of letter c at i in either case (| 0x20 lowers ASCII letters), so "Dd" gives 2;
  // c must be lowercase.
  size_t Count(std::string_view f, size_t i, char c) const {
    size_t n = 0;
    while (i + n < f.size() && (f[i + n] | 0x20) == c) ++n;
    return n;
  }
  bool HasAmPm(std::string_view f) const;
  int Hour12() const;
  size_t Token(std::string_view f, size_t i, int depth, bool twelve);
  size_t Nested(char lc, size_t n, int depth);
  size_t DatePart(char lc, size_t n);
  size_t TimePart(char lc, size_t n, bool twelve);
  const TParts& p_;
  double value_;
  // Set by TimePart when the last field was an hour, and cleared by every DatePart. Separators and
  // literal text leave it unchanged, so the m in "h:m" is still read as minutes.
  bool afterHour_ = false;
};

// Whether the picture has a marker outside quotes, which makes every h in it a 12-hour field. An
// unclosed quote ends the search with false.
bool TDateFormatter::HasAmPm(std::string_view f) const {
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] == '"' || f[i] == '\'') {
      size_t e = f.find(f[i], i + 1);
      if (e == std::string_view::npos) return false;
      i = e;
    } else if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") || StartsWithNoCase(f, i, "ampm")) {
      return true;
    }
  }
  return false;
}

void TDateFormatter::Run(std::string_view f, int depth) {
  // Computed for each Run, so a nested format such as LongTimeFormat decides for itself from its
  // own picture.
  bool twelve = HasAmPm(f);
  size_t i = 0;
  while (i < f.size()) i += Token(f, i, depth, twelve);
}

// One picture token at i: its text is appended, the number of characters it took returned.
size_t TDateFormatter::Token(std::string_view f, size_t i, int depth, bool twelve) {
  const TFormatSettings& fs = FormatSettings();
  char c = f[i];
  // Quoted text is copied without its quotes: "'at' h" consumes 4 characters for "at". An unclosed
  // quote takes the rest of the picture.
  if (c == '"' || c == '\'') {
    size_t e = f.find(c, i + 1);
    if (e == std::string_view::npos) e = f.size();
    Out.append(f.substr(i + 1, e - i - 1));
    return e + 1 - i;
  }
  if (c == '/') { Out += fs.DateSeparator; return 1; }
  if (c == ':') { Out += fs.TimeSeparator; return 1; }
  if (StartsWithNoCase(f, i, "am/pm")) {
    // The case of the picture's first letter is the case of the marker.
    Out += p_.Hour < 12 ? (c == 'A' ? "AM" : "am") : (c == 'A' ? "PM" : "pm");
    return 5;
  }
  if (StartsWithNoCase(f, i, "a/p")) {
    Out += p_.Hour < 12 ? (c == 'A' ? "A" : "a") : (c == 'A' ? "P" : "p");
    return 3;
  }
  if (StartsWithNoCase(f, i, "ampm")) {
    Out += p_.Hour < 12 ? fs.TimeAMString : fs.TimePMString;
    return 4;
  }
  char lc = static_cast<char>(c | 0x20);
  size_t n = Count(f, i, lc);
  // Whole formats expand only at depths 0 and 1. From depth 2 on, the letter is consumed without
  // output, so a settings format that names "c" cannot recurse without end.
  if (lc == 'c' || lc == 't' || (lc == 'd' && n >= 5)) return depth < 2 ? Nested(lc, n, depth) : 1;
  if (lc == 'y' || lc == 'm' || lc == 'd') return DatePart(lc, n);
  if (lc == 'h' || lc == 'n' || lc == 's' || lc == 'z') return TimePart(lc, n, twelve);
  // Any other character, blanks and unknown letters included, is copied as it stands.
  Out += c;
  return 1;
}

// c, t, tt, ddddd, dddddd: whole formats of the settings.
size_t TDateFormatter::Nested(char lc, size_t n, int depth) {
  const TFormatSettings& fs = FormatSettings();
  if (lc == 'c') {
    Run(fs.ShortDateFormat, depth + 1);
    // The time follows only when the fraction is nonzero. trunc rounds toward zero, so -1.5 has a
    // fraction of -0.5 and shows its time.
    if (value_ - std::trunc(value_) != 0) {
      Out += ' ';
      Run(fs.LongTimeFormat, depth + 1);
    }
    return 1;
  }
  if (lc == 't') {
    // t gives the short time and tt the long one; "ttt" is read as tt and then t.
    Run(n >= 2 ? fs.LongTimeFormat : fs.ShortTimeFormat, depth + 1);
    return n >= 2 ? 2 : 1;
  }
  Run(n == 5 ? fs.ShortDateFormat : fs.LongDateFormat, depth + 1);
  // Five d give the short date and six or more the long one. At most six are consumed, so a
  // seventh d starts a new token and prints the day number.
  return n > 6 ? 6 : n;
}

size_t TDateFormatter::DatePart(char lc, size_t n) {
  const TFormatSettings& fs = FormatSettings();
  // Only m and mm that follow an hour give minutes; mmm after an hour is still a month name.
  bool minutes = lc == 'm' && afterHour_ && n <= 2;
  afterHour_ = false;
  if (lc == 'y') {
    // y and yy give two digits, and any longer run gives the full year once: for 2024, "yy" is
    // "24" and "yyy" is "2024".
    Out += n <= 2 ? Pad(p_.Year % 100, 2) : Pad(p_.Year, 4);
  } else if (minutes) {
    Out += n == 1 ? std::to_string(p_.Min) : Pad(p_.Min, 2);
  } else if (lc == 'm') {
    const size_t month = static_cast<size_t>(p_.Month - 1);
    // mmm and longer give month names; Month is 1..12 from DecodeDate.
    Out += n == 1 ? std::to_string(p_.Month) : n == 2 ? Pad(p_.Month, 2)
         : n == 3 ? fs.ShortMonthNames[month] : fs.LongMonthNames[month];
  } else {
    const size_t day = static_cast<size_t>(p_.DayOfWeek - 1);
    // By this point a d run is at most four long, because Token sends five or more to Nested.
    Out += n == 1 ? std::to_string(p_.Day) : n == 2 ? Pad(p_.Day, 2)
         : n == 3 ? fs.ShortDayNames[day] : fs.LongDayNames[day];
  }
  return n;
}

size_t TDateFormatter::TimePart(char lc, size_t n, bool twelve) {
  if (lc == 'z') {
    // The value 5 gives "5" for z and "005" for zzz. zz consumes one letter, so it prints the
    // milliseconds twice.
    Out += n >= 3 ? Pad(p_.MSec, 3) : std::to_string(p_.MSec);
    return n >= 3 ? 3 : 1;
  }
  int v = lc == 'h' ? (twelve ? Hour12() : p_.Hour) : lc == 'n' ? p_.Min : p_.Sec;
  Out += n == 1 ? std::to_string(v) : Pad(v, 2);
  afterHour_ = lc == 'h';
  // A longer run is split into pairs: "hhh" is hh, then h.
  return n > 2 ? 2 : n;
}

int TDateFormatter::Hour12() const {
  // 0 becomes 12, 13 becomes 1, 12 stays 12.
  int h = p_.Hour % 12;
  return h == 0 ? 12 : h;
}
}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value) {
  TParts p = Decode(value);
  TDateFormatter f(p, value);
  // An empty picture is read as "c".
  f.Run(format.empty() ? std::string_view("c") : format, 0);
  return f.Out;
}

std::string DateToStr(TDateTime date) { return FormatDateTime(FormatSettings().ShortDateFormat, date); }
std::string TimeToStr(TDateTime time) { return FormatDateTime(FormatSettings().LongTimeFormat, time); }
std::string DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

namespace {
// Reads the numbers of a date or time separated by `sep` (or blanks); stops at
// the first character that is neither.
bool ReadNumbers(std::string_view s, size_t& i, const std::string& sep, std::vector<int>& nums, size_t maxCount) {
  while (i < s.size() && s[i] == ' ') ++i;
  // A number stops after nine digits, which keeps v within an int. A tenth digit stays unread, so
  // the text is later rejected by AtEnd.
  while (nums.size() < maxCount) {
    size_t start = i;
    int v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 9) v = v * 10 + (s[i++] - '0');
    // A separator with no digits after it fails: "12/" is not a date.
    if (i == start) return false;
    nums.push_back(v);
    // Stops at maxCount without consuming a trailing separator.
    if (nums.size() == maxCount) break;
    if (!sep.empty() && s.substr(i, sep.size()) == sep) i += sep.size();
    else break;
  }
  return true;
}

// The order of year, month and day in ShortDateFormat: "ymd", "mdy" or "dmy".
std::string DateOrder() {
  std::string order;
  // Only the first occurrence of each letter counts: "dd/mm/yyyy" gives "dmy". Any other result
  // falls back to "ymd".
  for (char c : FormatSettings().ShortDateFormat) {
    char lc = static_cast<char>(c | 0x20);
    if ((lc == 'y' || lc == 'm' || lc == 'd') && order.find(lc) == std::string::npos) order += lc;
  }
  return order.size() == 3 ? order : "ymd";
}

bool ScanDate(std::string_view s, size_t& i, TDateTime& value) {
  std::vector<int> n;
  // A date needs at least two numbers, so "10:30" fails here and TryStrToDateTime reads it as a
  // time.
  if (!ReadNumbers(s, i, FormatSettings().DateSeparator, n, 3) || n.size() < 2) return false;
  std::string order = DateOrder();
  int y = 0, m = 0, d = 0;
  bool yearGiven = n.size() == 3;
  // Without a year, "dmy" becomes "dm", so "5/3" is day 5 of month 3.
  if (!yearGiven) order.erase(order.find('y'), 1);
  for (size_t k = 0; k < n.size(); ++k) (order[k] == 'y' ? y : order[k] == 'm' ? m : d) = n[k];
  if (!yearGiven) {
    int cm = 0, cd = 0;
    // Only the current year is kept; the month and day are discarded.
    DecodeDate(Now(), y, cm, cd);
  } else if (y < 100) {
    // One or two digits name a year of 1950-2049.
    y += y < 50 ? 2000 : 1900;
  }
  // TryEncodeDate rejects an impossible month or day, such as 31/02.
  return TryEncodeDate(y, m, d, value);
}

bool ScanTime(std::string_view s, size_t& i, TDateTime& value) {
  std::vector<int> n;
  if (!ReadNumbers(s, i, FormatSettings().TimeSeparator, n, 3) || n.size() < 2) return false;
  int ms = 0;
  // The fraction is read only after seconds, to at most three digits, and then scaled: ".5" gives
  // 500 and ".05" gives 50.
  if (n.size() == 3 && i < s.size() && s[i] == '.') {
    size_t start = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 3) ms = ms * 10 + (s[i++] - '0');
    if (i == start) return false;
    for (size_t k = i - start; k < 3; ++k) ms *= 10;
  }
  while (i < s.size() && s[i] == ' ') ++i;
  int h = n[0];
  const TFormatSettings& fs = FormatSettings();
  // English AM and PM are accepted in any case, besides the settings' strings; an empty setting is
  // skipped.
  for (std::string_view marker : {std::string_view("AM"), std::string_view("PM"), std::string_view(fs.TimeAMString),
                                  std::string_view(fs.TimePMString)}) {
    if (!marker.empty() && StartsWithNoCase(s, i, marker)) {
      if (h < 1 || h > 12) return false;
      bool pm = SameText(marker, "PM") || marker == fs.TimePMString;
      // 12 AM gives 0, 12 PM gives 12, and 3 PM gives 15.
      h = h % 12 + (pm ? 12 : 0);
      i += marker.size();
      break;
    }
  }
  return TryEncodeTime(h, n[1], n.size() > 2 ? n[2] : 0, ms, value);
}

bool AtEnd(std::string_view s, size_t i) {
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
  return i == s.size();
}
}  // namespace

bool TryStrToDate(std::string_view text, TDateTime& value) {
  size_t i = 0;
  return ScanDate(text, i, value) && AtEnd(text, i);
}

bool TryStrToTime(std::string_view text, TDateTime& value) {
  size_t i = 0;
  return ScanTime(text, i, value) && AtEnd(text, i);
}

bool TryStrToDateTime(std::string_view text, TDateTime& value) {
  size_t i = 0;
  TDateTime d = 0, t = 0;
  // When no date is read, the whole text is read again from the start as a time alone.
  if (!ScanDate(text, i, d)) {
    i = 0;
    if (!ScanTime(text, i, t) || !AtEnd(text, i)) return false;
    value = t;
    return true;
  }
  // A date may stand alone or be followed by a time; anything else fails.
  if (!AtEnd(text, i) && (!ScanTime(text, i, t) || !AtEnd(text, i))) return false;
  // For dates before day 0 the time is subtracted, so that it moves away from zero: -1 with 0.25
  // gives -1.25.
  value = d + (d < 0 ? -t : t);
  return true;
}

TDateTime StrToDate(std::string_view text) {
  TDateTime v = 0;
  // The message quotes the text as given.
  if (!TryStrToDate(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid date");
  return v;
}

TDateTime StrToTime(std::string_view text) {
  TDateTime v = 0;
  if (!TryStrToTime(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid time");
  return v;
}

TDateTime StrToDateTime(std::string_view text) {
  TDateTime v = 0;
  if (!TryStrToDateTime(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
  return v;
}

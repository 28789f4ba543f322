/*
 * Holds the one settings object every conversion reads and fills it from the C library's locale.
 * LoadFormatSettingsFromSystem switches the process to the environment's locale. It reads
 * separators and currency from localeconv, and names and date and time patterns from nl_langinfo,
 * into a fresh copy of the defaults. The strftime patterns are turned into picture form by the two
 * helpers. At the end LC_NUMERIC goes back to "C" and the copy replaces FormatSettings() in one
 * assignment.
 */
#include "rvs_formatsettings.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

TFormatSettings& FormatSettings() {
  // A function-local static is built on first use, so it exists before any other static code reads
  // it.
  static TFormatSettings settings;
  return settings;
}

namespace {
// The locale's date format ("%m/%d/%y", "%Y年%m月%d日") turned into our picture
// form; only the order of day, month and year and the separator are kept.
std::string PictureFromStrftime(const std::string& f, std::string& separator) {
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%' || i + 1 >= f.size()) {
      // The separator is the first '/', '-' or '.' that follows an emitted part, so the characters
      // before the first part are ignored.
      if (!out.empty() && separator.empty() && (f[i] == '/' || f[i] == '-' || f[i] == '.')) separator = f[i];
      continue;
    }
    char c = f[++i];
    if (c == 'E' || c == 'O') {
      // The E and O modifiers are skipped so that "%Ey" reads as "%y". A modifier at the very end
      // ends the scan.
      if (i + 1 >= f.size()) break;
      c = f[++i];
    }
    const char* part = c == 'Y' ? "yyyy" : c == 'y' ? "yy" : c == 'm' ? "mm" : (c == 'd' || c == 'e') ? "dd" : nullptr;
    if (!part) continue;
    // Parts are always joined with '/': "%d.%m.%Y" gives "dd/mm/yyyy" with the separator ".".
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

// The locale's time format ("%H:%M:%S", "%I:%M:%S %p") in our picture form.
std::string TimePictureFromStrftime(const std::string& f) {
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%' || i + 1 >= f.size()) {
      // Text outside directives is kept, and unknown directives are dropped: "%I:%M:%S %p" gives
      // "hh:nn:ss ampm".
      out += f[i];
      continue;
    }
    switch (f[++i]) {
      case 'H': case 'I': case 'k': case 'l': out += "hh"; break;
      case 'M': out += "nn"; break;
      case 'S': out += "ss"; break;
      case 'p': case 'P': out += "ampm"; break;
      case 'T': out += "hh:nn:ss"; break;
      case 'R': out += "hh:nn"; break;
      default: break;
    }
  }
  return out;
}

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }
}  // namespace

void LoadFormatSettingsFromSystem() {
  std::setlocale(LC_ALL, "");
  // s starts from the fixed defaults rather than the current settings, and any locale value that
  // is missing leaves the default in place.
  TFormatSettings s;
  const std::lconv* lc = std::localeconv();
  if (lc) {
    if (lc->decimal_point && *lc->decimal_point) s.DecimalSeparator = lc->decimal_point;
    // Unlike the decimal point, an empty thousands separator is taken as it is, so grouping then
    // adds nothing.
    s.ThousandSeparator = Text(lc->thousands_sep);
    if (lc->currency_symbol && *lc->currency_symbol) s.CurrencyString = lc->currency_symbol;
    // Values outside 0 to 4, such as the C library's mark for an unknown count, keep the default.
    if (lc->frac_digits >= 0 && lc->frac_digits <= 4) s.CurrencyDecimals = lc->frac_digits;
    bool before = lc->p_cs_precedes != 0, space = lc->p_sep_by_space == 1;
    // Here 0 means symbol before without space and 1 symbol after; 2 and 3 add the space. Only
    // p_sep_by_space == 1 counts as a space.
    s.CurrencyFormat = before ? (space ? 2 : 0) : (space ? 3 : 1);
  }
  for (int k = 0; k < 12; ++k) {
    std::string a = Text(nl_langinfo(static_cast<nl_item>(ABMON_1 + k)));
    std::string m = Text(nl_langinfo(static_cast<nl_item>(MON_1 + k)));
    if (!a.empty()) s.ShortMonthNames[k] = a;
    if (!m.empty()) s.LongMonthNames[k] = m;
  }
  for (int k = 0; k < 7; ++k) {
    std::string a = Text(nl_langinfo(static_cast<nl_item>(ABDAY_1 + k)));
    std::string d = Text(nl_langinfo(static_cast<nl_item>(DAY_1 + k)));
    if (!a.empty()) s.ShortDayNames[k] = a;
    if (!d.empty()) s.LongDayNames[k] = d;
  }
  std::string sep;
  std::string picture = PictureFromStrftime(Text(nl_langinfo(D_FMT)), sep);
  // A picture shorter than 8 characters, such as "mm/dd" from "%m/%d", keeps the default date
  // format and separator.
  if (picture.size() >= 8) {
    s.ShortDateFormat = picture;
    s.DateSeparator = sep.empty() ? "/" : sep;
  }
  std::string time = TimePictureFromStrftime(Text(nl_langinfo(T_FMT)));
  if (time.find("hh") != std::string::npos && time.find("nn") != std::string::npos) {
    s.LongTimeFormat = time;
    // The short form is the long one without its seconds.
    size_t sec = time.find(":ss");
    // "hh:nn:ss ampm" gives "hh:nn ampm".
    s.ShortTimeFormat = sec == std::string::npos ? time : time.substr(0, sec) + time.substr(sec + 3);
  }
  std::string am = Text(nl_langinfo(AM_STR)), pm = Text(nl_langinfo(PM_STR));
  if (!am.empty() && !pm.empty()) {
    s.TimeAMString = am;
    s.TimePMString = pm;
  }
  // Numbers in the program's own text conversions keep using the C rules; only
  // our settings object carries the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  // The whole object is replaced, so values set earlier through FormatSettings() are lost.
  FormatSettings() = s;
}

// Picture formats: FormatFloat and FormatMaskText.
#include <cmath>
#include <cstdint>

#include "rvs_exception.h"
#include "rvs_format.h"
#include "rvs_formatsettings.h"
#include "rvs_sysutils.h"

namespace {
// Splits "pos;neg;zero" at semicolons outside quotes.
std::vector<std::string> Sections(std::string_view f) {
  std::vector<std::string> out(1);
  char quote = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    // A quote character is copied into the section as well, so WalkPicture can still see where the
    // literal starts and ends.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '\\' && i + 1 < f.size()) {
      out.back() += c;
      c = f[++i];
    } else if (c == ';') {
      // A semicolon after the third section ends the scan, and the rest of the format is dropped.
      if (out.size() == 3) break;
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

// What a section asks for, found in one pass over it.
struct TPicture {
  int IntPlaces = 0;      // 0 and # before the point
  // For "#0#", IntPlaces is 3 and IntZeros is 2, so the value 5 prints as "05".
  int IntZeros = 0;       // digits forced before the point (from the first 0 on)
  // For "0.0#0#", FracPlaces is 4 and FracZeros is 3. Zeros at the end of the fraction are dropped
  // down to the third decimal and no further.
  int FracZeros = 0;      // position of the last 0 after the point
  int FracPlaces = 0;     // 0 and # after the point
  bool Thousands = false;
  bool Scientific = false;
  // This is the count of 0s right after E+ or E-, which is the least number of digits the exponent
  // shows.
  int ExpDigits = 0;
};

// Walks the literal-aware picture, calling `visit` for every meaningful character.
template <class Visit>
void WalkPicture(const std::string& f, Visit visit) {
  const std::string_view all(f);
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == '"' || c == '\'') {
      size_t e = f.find(c, i + 1);
      if (e == std::string::npos) e = f.size();
      // A literal arrives with c set to 0 and its text without the quotes. An unclosed quote runs
      // to the end of the picture. Setting i to e lets the loop's ++ step past the closing quote.
      visit(i, 0, all.substr(i + 1, e - i - 1));
      i = e;
    } else if (c == '\\' && i + 1 < f.size()) {
      visit(i, 0, all.substr(i + 1, 1));
      ++i;
    } else {
      visit(i, c, std::string_view());
    }
  }
}

TPicture ReadPicture(const std::string& f) {
  TPicture p;
  bool afterPoint = false, inExp = false, sawZero = false;
  size_t skipTo = 0;
  // skipTo makes the callback pass over the sign after E. inExp then counts the exponent's 0s. The
  // first other character ends the exponent, and that includes a literal, whose c is 0.
  WalkPicture(f, [&](size_t i, char c, std::string_view) {
    if (i < skipTo) return;
    if (inExp) {
      if (c == '0') ++p.ExpDigits; else inExp = false;
      return;
    }
    if (c == '0' || c == '#') {
      if (afterPoint) {
        ++p.FracPlaces;
        if (c == '0') p.FracZeros = p.FracPlaces;
      } else {
        ++p.IntPlaces;
        if (c == '0') sawZero = true;
        // Once a 0 has been seen, every later placeholder before the point counts as forced, #
        // included.
        if (sawZero) ++p.IntZeros;
      }
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else if (c == ',' && !afterPoint) {
      p.Thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-') && !p.Scientific) {
      p.Scientific = true;
      inExp = true;
      skipTo = i + 2;
    }
  });
  return p;
}

class TPictureWriter {
 public:
  TPictureWriter(const std::string& f, const TPicture& p) : f_(f), p_(p) {}
  std::string Write(double value, bool withSign);

 private:
  // Rounds the value for the picture and splits it into integer and fraction digits.
  void Prepare(double value);
  void WriteIntegerPlaceholder();
  void WriteExponent(char e, char sign);
  const std::string& f_;
  const TPicture& p_;
  // Prepare reads d_.Exponent as the number of digits before the decimal point.
  TFloatDigits d_;
  std::string whole_, frac_, out_;
  int exponent_ = 0;
  int intSeen_ = 0;
};

void TPictureWriter::Prepare(double value) {
  d_ = FloatToDigits(value);
  // The value is rounded to the integer placeholders (at least one) plus the fraction places as
  // significant digits. The point is then moved so that exactly that many digits stand before it,
  // and the rest goes into exponent_. For 12345 with "0.00E+00": three significant digits "123",
  // Exponent 5, so exponent_ is 4 and the output is "1.23E+04". A value with no digits skips this
  // step.
  if (p_.Scientific && !d_.Digits.empty()) {
    int intDigits = p_.IntPlaces > 0 ? p_.IntPlaces : 1;
    RoundDigitsToSignificant(d_, intDigits + p_.FracPlaces);
    exponent_ = d_.Exponent - intDigits;
    d_.Exponent = intDigits;
  } else {
    RoundDigitsToDecimals(d_, p_.FracPlaces);
  }
  int n = static_cast<int>(d_.Digits.size());
  // Positions past the digit string are zeros, so the digits "12" with Exponent 4 give "1200".
  for (int k = 0; k < d_.Exponent; ++k) whole_ += k < n ? d_.Digits[static_cast<size_t>(k)] : '0';
  for (int k = 0; k < p_.FracPlaces; ++k) {
    // A negative idx gives leading zeros for values under 1. The digits "5" with Exponent -1 and
    // two places give "05", that is 0.05.
    int idx = d_.Exponent + k;
    frac_ += idx >= 0 && idx < n ? d_.Digits[static_cast<size_t>(idx)] : '0';
  }
  while (static_cast<int>(frac_.size()) > p_.FracZeros && !frac_.empty() && frac_.back() == '0') frac_.pop_back();
  // A value under 1 has an empty whole_. So 0.5 prints ".50" with "#.00" but "0.50" with "0.00".
  if (static_cast<int>(whole_.size()) < p_.IntZeros)
    whole_.insert(0, static_cast<size_t>(p_.IntZeros) - whole_.size(), '0');
}

// The k-th integer placeholder shows the digit aligned to it from the right;
// the first one also shows every digit that has no placeholder of its own.
void TPictureWriter::WriteIntegerPlaceholder() {
  // When extra is positive, it counts digits that have no placeholder, and the first placeholder
  // prints them all. For "12345" with two placeholders, extra is 3: the first placeholder prints
  // "1234" and the second prints "5". When extra is negative, the leading placeholders have no
  // digit and print nothing. For "5" with three placeholders, only the third prints.
  int extra = static_cast<int>(whole_.size()) - p_.IntPlaces;
  int from = intSeen_ == 0 ? 0 : extra + intSeen_;
  int to = extra + intSeen_ + 1;
  for (int k = from < 0 ? 0 : from; k < to; ++k) {
    out_ += whole_[static_cast<size_t>(k)];
    int left = static_cast<int>(whole_.size()) - 1 - k;
    // A separator follows a digit when a positive multiple of three digits remains to its right,
    // so 12345 prints as "12,345". The separator is read from FormatSettings at write time.
    if (p_.Thousands && left > 0 && left % 3 == 0) out_ += FormatSettings().ThousandSeparator;
  }
  ++intSeen_;
}

void TPictureWriter::WriteExponent(char e, char sign) {
  // The magnitude is padded to ExpDigits. A negative exponent always shows '-', and '+' appears
  // only for E+. So -3 with "E+00" prints "E-03", and 3 with "E-00" prints "E03".
  std::string digits = std::to_string(exponent_ < 0 ? -exponent_ : exponent_);
  if (static_cast<int>(digits.size()) < p_.ExpDigits)
    digits.insert(0, static_cast<size_t>(p_.ExpDigits) - digits.size(), '0');
  out_ += e;
  if (exponent_ < 0) out_ += '-';
  else if (sign == '+') out_ += '+';
  out_ += digits;
}

std::string TPictureWriter::Write(double value, bool withSign) {
  // Prepare appends to whole_ and frac_ without clearing them, so each writer serves a single
  // Write call.
  Prepare(value);
  out_.clear();
  // The minus sign needs digits that survive rounding, so -0.001 with "0.00" prints "0.00".
  if (withSign && !d_.Digits.empty() && d_.Negative) out_ += '-';
  size_t fracSeen = 0, skipTo = 0;
  bool afterPoint = false, expDone = false;
  WalkPicture(f_, [&](size_t i, char c, std::string_view literal) {
    if (i < skipTo) return;
    bool digit = c == '0' || c == '#';
    if (c == 0) {
      out_ += literal;
    } else if (digit && !afterPoint) {
      WriteIntegerPlaceholder();
    } else if (digit) {
      // Fraction placeholders past the trimmed frac_ print nothing.
      if (fracSeen < frac_.size()) out_ += frac_[fracSeen];
      ++fracSeen;
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      // The separator is left out when no fraction digits remain, so 5 with "0.##" prints "5".
      if (!frac_.empty()) out_ += FormatSettings().DecimalSeparator;
    } else if ((c == 'E' || c == 'e') && !expDone && i + 1 < f_.size() && (f_[i + 1] == '+' || f_[i + 1] == '-')) {
      expDone = true;
      WriteExponent(c, f_[i + 1]);
      // This skips the sign and the exponent's 0s that ReadPicture counted, because WriteExponent
      // has already printed them.
      skipTo = i + 2 + static_cast<size_t>(p_.ExpDigits);
    } else if (c != ',') {  // grouping is applied to the integer digits
      out_ += c;
    }
  });
  return out_;
}

// The rounding matches what the section would do. For a scientific picture there is no rounding,
// so only an exact zero counts.
bool RoundsToZero(double value, const TPicture& p) {
  TFloatDigits d = FloatToDigits(value);
  if (!p.Scientific) RoundDigitsToDecimals(d, p.FracPlaces);
  return d.Digits.empty();
}

// A format's sections and what each asks for. A report formats every record
// with the same few formats, so the last one of each thread is kept.
struct TParsedFormat {
  std::string Format;
  std::vector<std::string> Sections;
  std::vector<TPicture> Pictures;
};

// `format` is never empty (FormatFloat answers that itself), so the first
// call never finds the empty format the thread starts with.
const TParsedFormat& Parsed(std::string_view format) {
  // There is one cached parse per thread. The returned reference, and the references
  // TPictureWriter holds into it, stay valid until the next call to Parsed on the same thread.
  thread_local TParsedFormat last;
  if (last.Format != format) {
    TParsedFormat parsed;
    parsed.Sections = Sections(format);
    for (const std::string& section : parsed.Sections) parsed.Pictures.push_back(ReadPicture(section));
    parsed.Format = std::string(format);
    last = std::move(parsed);
  }
  return last;
}
}  // namespace

std::string FormatFloat(std::string_view format, double value) {
  // An empty format, NaN and infinities bypass pictures altogether.
  if (format.empty() || !std::isfinite(value)) return FloatToStr(value);
  const TParsedFormat& f = Parsed(format);
  const std::vector<std::string>& sec = f.Sections;
  // The zero section is chosen by rounding with the first section's picture. With "0.00;;'Zero'",
  // the value 0.004 rounds to nothing, so the output is "Zero". An empty third section falls
  // through to the checks below.
  if (sec.size() > 2 && !sec[2].empty() && RoundsToZero(value, f.Pictures[0]))
    return TPictureWriter(sec[2], f.Pictures[2]).Write(0, false);
  // The negative section gets the magnitude and adds no sign, so it shows a sign only through its
  // own literals. Without a negative section, the first section prints '-' itself.
  if (value < 0 && sec.size() > 1 && !sec[1].empty()) return TPictureWriter(sec[1], f.Pictures[1]).Write(-value, false);
  return TPictureWriter(sec[0], f.Pictures[0]).Write(value, true);
}

// ---------------------------------------------------------------- FormatMaskText

namespace {
// One character of UTF-8 text (a whole sequence, so masks never split letters).
std::string_view NextChar(std::string_view s, size_t& i) {
  // The length comes from the lead byte; ASCII and continuation bytes count as one. A sequence cut
  // off by the end of the text is clamped to what remains. The caller must pass i < s.size().
  size_t len = 1;
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
  if (i + len > s.size()) len = s.size() - i;
  std::string_view ch = s.substr(i, len);
  i += len;
  return ch;
}

bool Fits(char slot, std::string_view ch) {
  // ch must not be empty.
  unsigned char c = static_cast<unsigned char>(ch[0]);
  bool digit = c >= '0' && c <= '9';
  // Any byte from 0x80 up, that is any non-ASCII character, counts as a letter.
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
  switch (slot) {
    case 'L': case 'l': return letter;
    case 'A': case 'a': return letter || digit;
    case '0': case '9': return digit;
    case '#': return digit || c == '+' || c == '-';
    default: return true;  // C, c
  }
}

struct TMaskItem {
  bool Slot = false;
  char Kind = 0;        // slot letter
  int Case = 0;         // 1 upper, -1 lower
  std::string Literal;  // for literals
};

std::vector<TMaskItem> ParseMask(std::string_view mask) {
  const TFormatSettings& fs = FormatSettings();
  std::vector<TMaskItem> items;
  // mode is 0 for no case mapping, 1 for upper case and -1 for lower case. It applies to every
  // later slot until the next switch.
  int mode = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    char c = mask[i];
    // '!' produces no item.
    if (c == '!') continue;
    if (c == '<' && i + 1 < mask.size() && mask[i + 1] == '>') { mode = 0; ++i; continue; }
    if (c == '>') { mode = 1; continue; }
    if (c == '<') { mode = -1; continue; }
    TMaskItem item;
    if (c == '\\' && i + 1 < mask.size()) {
      // The escaped character is one whole UTF-8 sequence. The --i undoes NextChar's last step,
      // because the loop adds one. A backslash at the very end becomes a literal backslash through
      // the branch below.
      ++i;
      item.Literal = std::string(NextChar(mask, i));
      --i;
    } else if (std::string_view("LlAaCc09#").find(c) != std::string_view::npos) {
      item.Slot = true;
      item.Kind = c;
      item.Case = mode;
    } else if (c == '/') {
      // The separators come from FormatSettings when the mask is parsed, and they may be longer
      // than one character.
      item.Literal = fs.DateSeparator;
    } else if (c == ':') {
      item.Literal = fs.TimeSeparator;
    } else {
      // Any other character becomes a literal of one whole UTF-8 sequence.
      item.Literal = std::string(NextChar(mask, i));
      --i;
    }
    items.push_back(std::move(item));
  }
  return items;
}
}  // namespace

std::string FormatMaskText(std::string_view editMask, std::string_view value) {
  // editMask = mask [";" keepLiterals [";" blank]]
  size_t semi = editMask.find(';');
  // With no semicolon, semi is npos and the whole text is the mask.
  std::string_view mask = editMask.substr(0, semi);
  bool keepLiterals = true;
  std::string blank = "_";
  if (semi != std::string_view::npos) {
    std::string_view rest = editMask.substr(semi + 1);
    size_t semi2 = rest.find(';');
    // Only an exact "0" turns keepLiterals off; an empty field or "1" leaves it on.
    keepLiterals = rest.substr(0, semi2) != "0";
    // Only the first byte of the third field is used. An empty third field keeps "_".
    if (semi2 != std::string_view::npos && semi2 + 1 < rest.size()) blank = std::string(rest.substr(semi2 + 1, 1));
  }
  std::vector<TMaskItem> items = ParseMask(mask);
  std::string out;
  size_t vi = 0;
  for (const TMaskItem& item : items) {
    if (!item.Slot) {
      // Values that were saved with their literals carry a character here.
      if (keepLiterals && vi < value.size()) NextChar(value, vi);
      // The character taken from the value is thrown away whatever it is, and the mask's literal
      // is written in its place.
      out += item.Literal;
      continue;
    }
    // Once the value runs out, each remaining slot prints the blank, and literals are still
    // written.
    if (vi >= value.size()) {
      out += blank;
      continue;
    }
    std::string_view ch = NextChar(value, vi);
    // A character that does not fit is used up and shown as the blank, not tried against the next
    // slot. The mask "00-00" with "1a-23" gives "1_-23".
    if (!Fits(item.Kind, ch)) {
      out += blank;
      continue;
    }
    out += item.Case > 0 ? AnsiUpperCase(ch) : item.Case < 0 ? AnsiLowerCase(ch) : std::string(ch);
  }
  return out;
}

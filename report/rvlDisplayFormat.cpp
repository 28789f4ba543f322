#include "rvlDisplayFormat.h"

#include <cctype>


#include "rvs_datetime.h"
#include "rvs_exception.h"
#include "rvs_format.h"
#include "rvs_formatsettings.h"
#include "rvs_unicode.h"

namespace {

// directive = "%" [digits ":"] ["-"] [digits] ["." digits] type
// Returns the position after the directive, or npos when it is malformed.
size_t ReadDirective(std::string_view f, size_t pos, char& type) {
  auto digits = [&](size_t p) {
    while (p < f.size() && std::isdigit(static_cast<unsigned char>(f[p]))) ++p;
    return p;
  };
  size_t p = pos + 1;
  size_t q = digits(p);
  if (q < f.size() && f[q] == ':') p = q + 1;  // an argument index
  if (p < f.size() && f[p] == '-') ++p;
  p = digits(p);
  if (p < f.size() && f[p] == '.') p = digits(p + 1);
  if (p >= f.size()) return std::string_view::npos;
  type = static_cast<char>(std::tolower(static_cast<unsigned char>(f[p])));
  return p + 1;
}

bool IsOneCharacter(std::string_view s) { return !s.empty() && Utf8ToUtf16(s).size() == 1; }

// Puts the format's own separators in place of the user's: the last decimal
// separator of the text, and every thousand separator before it. Both are
// found in the original text, so a decimal separator that equals the user's
// thousand separator is not replaced a second time.
std::string ApplySeparators(const std::string& text, const TrvlFormatData& format) {
  const TFormatSettings& fs = FormatSettings();
  bool newDecimal = IsOneCharacter(format.DecimalSeparator) && format.DecimalSeparator != fs.DecimalSeparator;
  bool newThousand = IsOneCharacter(format.ThousandSeparator) && format.ThousandSeparator != fs.ThousandSeparator;
  size_t decimalAt = std::string::npos;
  if (newDecimal && !fs.DecimalSeparator.empty()) decimalAt = text.rfind(fs.DecimalSeparator);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (i == decimalAt) {
      out += format.DecimalSeparator;
      i += fs.DecimalSeparator.size();
    } else if (newThousand && !fs.ThousandSeparator.empty() && text.compare(i, fs.ThousandSeparator.size(),
                                                                           fs.ThousandSeparator) == 0) {
      out += format.ThousandSeparator;
      i += fs.ThousandSeparator.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string FormatNumeric(const Variant& value, const TrvlFormatData& format) {
  const std::string& f = format.FormatStr;
  std::string text;
  if (f.find('#') != std::string::npos) {
    text = FormatFloat(f, value.AsDouble());
  } else if (f.find('d') != std::string::npos || f.find('u') != std::string::npos) {
    if (!IsSingleDirectiveFormat(f, "dux")) throw EConvertError("Invalid display format: " + f);
    text = Format(f, {Variant(value.AsInt64())});
  } else {
    if (!IsSingleDirectiveFormat(f, "efgnm")) throw EConvertError("Invalid display format: " + f);
    text = Format(f, {Variant(value.AsDouble())});
  }
  return ApplySeparators(text, format);
}

double DateValue(const Variant& value) {
  TDateTime d = 0;
  if (value.IsString()) {
    if (!TryStrToDateTime(value.AsString(), d)) throw EConvertError("Not a date: " + value.AsString());
    return d;
  }
  return value.AsDouble();
}

std::string FormatBoolean(const Variant& value, const std::string& f) {
  size_t comma = f.find(',');
  bool truth = value.AsBoolean();
  // Without a comma the whole text stands for true and false prints nothing.
  if (comma == std::string::npos) return truth ? f : std::string();
  return truth ? f.substr(0, comma) : f.substr(comma + 1);
}

// The text of a value as a text view shows it. A date-time on day 0 is a
// time of day ("Time", a field of type TIME): it shows as the time alone,
// not as a time on 30 December 1899.
std::string PlainText(const Variant& value) {
  try {
    if (value.Type() == varDate) {
      const double v = value.AsDouble();
      if (v > 0 && v < 1) return TimeToStr(v);
    }
    return value.AsString();
  } catch (const Exception&) {
    return {};
  }
}

}  // namespace

bool IsSingleDirectiveFormat(std::string_view format, std::string_view types) {
  int count = 0;
  for (size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      i += 2;
      continue;
    }
    char type = 0;
    size_t next = ReadDirective(format, i, type);
    if (next == std::string_view::npos || types.find(type) == std::string_view::npos) return false;
    ++count;
    i = next;
  }
  return count == 1;
}

std::string FormatValue(const Variant& value, const TrvlFormatData& format) {
  if (value.IsNull()) return {};
  try {
    switch (format.Kind) {
      case fkText: return PlainText(value);
      case fkNumeric: return FormatNumeric(value, format);
      case fkDateTime: return FormatDateTime(format.FormatStr, DateValue(value));
      case fkBoolean: return FormatBoolean(value, format.FormatStr);
    }
  } catch (const Exception&) {
    // falls through to the plain text
  }
  return PlainText(value);
}

// suffix = expression " #" kind-letter format-string   (no ")" after " #")
TrvlFormattedExpression SplitFormatSuffix(std::string_view text) {
  TrvlFormattedExpression r;
  size_t at = text.find(" #");
  if (at == std::string_view::npos || text.find(')', at) != std::string_view::npos) {
    r.Expression = std::string(text);
    return r;
  }
  r.Expression = std::string(text.substr(0, at));
  std::string_view f = text.substr(at + 2);
  TrvlFormatData fmt;
  char kind = f.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(f[0])));
  fmt.FormatStr = std::string(f.empty() ? f : f.substr(1));
  switch (kind) {
    case 'B': fmt.Kind = fkBoolean; break;
    case 'D': case 'T': fmt.Kind = fkDateTime; break;
    case 'N': fmt.Kind = fkNumeric; break;
    default: fmt.Kind = fkText; break;
  }
  // "%2,2f" means two decimals with a comma. Pictures keep their text: in
  // "#,##0.00" the comma is the picture's thousand separator.
  if (fmt.Kind == fkNumeric && fmt.FormatStr.find('#') == std::string::npos) {
    for (char& c : fmt.FormatStr)
      if (c == ',' || c == '-' || c == '.') {
        fmt.DecimalSeparator = std::string(1, c);
        c = '.';
      }
  }
  r.Format = fmt;
  return r;
}

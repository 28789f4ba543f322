/*
 * Turns a semicolon-separated Key=Value string into TrvlConnectionSettings. ParseConnectionString
 * walks the text pair by pair: it takes the key up to '=', lets ReadValue consume the value and
 * leave pos on the ';' or at the end, and hands each pair to Apply. Apply matches the key without
 * regard to case and fills one field, so a later pair overwrites an earlier one for the same
 * setting. Unknown keys are dropped, and every malformed piece raises EConvertError.
 */
#include "rvlConnectionString.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "rvs_exception.h"

namespace {
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// value = quoted-value | { any character but ";" }
// quoted-value = ( '"' { char | '""' } '"' ) | ( "'" { char | "''" } "'" )
std::string ReadValue(const std::string& text, size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  // A quoted value keeps its inner spaces and semicolons, and a doubled quote character stands for
  // one, so 'it''s' reads as it's.
  if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
    char q = text[pos++];
    std::string v;
    for (;;) {
      if (pos >= text.size()) throw EConvertError("Unterminated quoted value in connection string");
      if (text[pos] == q) {
        if (pos + 1 < text.size() && text[pos + 1] == q) {
          v.push_back(q);
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      v.push_back(text[pos++]);
    }
    // After the closing quote only whitespace may come before the ';' or the end, so "a"b raises
    // instead of joining the two pieces.
    while (pos < text.size() && text[pos] != ';') {
      if (!std::isspace(static_cast<unsigned char>(text[pos])))
        throw EConvertError("Unexpected text after a quoted value in connection string");
      ++pos;
    }
    return v;
  }
  // An unquoted value is everything up to the next ';', trimmed, so "Data Source = x.db ;" gives
  // x.db; pos is left on the ';' (or the text's end) for the caller to step over.
  size_t end = text.find(';', pos);
  if (end == std::string::npos) end = text.size();
  std::string v = Trim(std::string_view(text).substr(pos, end - pos));
  pos = end;
  return v;
}

std::string DriverOfProvider(const std::string& provider) {
  // Matched lower-cased: empty, SQLite, Jet and ACE mean embedded SQLite. Otherwise the original
  // spelling must be 'Q' followed only by capitals or digits, so "QPSQL" passes while "qpsql" or a
  // lone "Q" raises.
  std::string p = Lower(provider);
  if (p.empty() || p == "sqlite" || StartsWith(p, "microsoft.jet.oledb") ||
      StartsWith(p, "microsoft.ace.oledb"))
    return "QSQLITE";
  // A QtSql driver name ("QPSQL", "QODBC", ...) passes through unchanged.
  if (provider.size() > 1 && provider[0] == 'Q' &&
      std::all_of(provider.begin(), provider.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)); }))
    return provider;
  throw EConvertError("Provider \"" + provider + "\" is not supported");
}

// number = digit { digit }, at most `max`
int Number(const std::string& value, int max, const std::string& fault) {
  // Testing n > max before each digit keeps n at most max*10+9, so a long digit run raises instead
  // of overflowing int. For port "70000", n stays under 65535 until the last digit and the final
  // check catches 70000.
  int n = 0;
  for (char c : value) {
    if (!std::isdigit(static_cast<unsigned char>(c)) || n > max) throw EConvertError(fault);
    n = n * 10 + (c - '0');
  }
  if (value.empty() || n > max) throw EConvertError(fault);
  return n;
}

void Apply(TrvlConnectionSettings& s, const std::string& key, const std::string& value) {
  // A key that matches none of the branches is ignored without error.
  std::string k = Lower(key);
  if (k == "provider" || k == "driver") {
    s.driver = DriverOfProvider(value);
  } else if (k == "data source" || k == "database" || k == "initial catalog" || k == "dbq") {
    s.database = value;
  } else if (k == "host" || k == "server") {
    s.host = value;
  } else if (k == "port") {
    s.port = Number(value, 65535, "Invalid port \"" + value + "\" in connection string");
  } else if (k == "connect timeout" || k == "connection timeout" || k == "timeout") {
    // 0 would mean waiting without end, which no caller wants.
    s.connectTimeout = Number(value, TrvlConnectionSettings::kMaxConnectTimeout,
                              "Invalid Connect Timeout \"" + value + "\" in connection string (1 to 3600 seconds)");
    // Number accepts 0, so the lower bound of the timeout is checked here.
    if (s.connectTimeout < 1)
      throw EConvertError("Invalid Connect Timeout \"" + value + "\" in connection string (1 to 3600 seconds)");
  } else if (k == "user id" || k == "uid" || k == "user") {
    s.user = value;
  } else if (k == "password" || k == "pwd") {
    s.password = value;
  } else if (k == "connect options") {
    s.options = value;
  }
}
}  // namespace

// connection-string = [ pair { ";" pair } ] [ ";" ]
// pair = key "=" value
TrvlConnectionSettings ParseConnectionString(const std::string& text) {
  // Settings start at the struct's defaults (QSQLITE, port -1, 15 s timeout), which stay for every
  // key the string leaves out.
  TrvlConnectionSettings s;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eq = text.find('=', pos);
    size_t semi = text.find(';', pos);
    // A ';' before the next '=' ends a piece without a key. That is allowed only when the piece is
    // blank, so "a=1;;b=2" and a trailing ';' pass, while "a=1;junk;b=2" raises.
    if (semi != std::string::npos && (eq == std::string::npos || semi < eq)) {
      if (!Trim(std::string_view(text).substr(pos, semi - pos)).empty())
        throw EConvertError("Missing \"=\" in connection string near \"" + text.substr(pos, semi - pos) + "\"");
      pos = semi + 1;
      continue;
    }
    // With no '=' left anywhere, the remaining text must be blank.
    if (eq == std::string::npos) {
      if (!Trim(std::string_view(text).substr(pos)).empty())
        throw EConvertError("Missing \"=\" in connection string near \"" + text.substr(pos) + "\"");
      break;
    }
    std::string key = Trim(std::string_view(text).substr(pos, eq - pos));
    if (key.empty()) throw EConvertError("Missing key before \"=\" in connection string");
    pos = eq + 1;
    std::string value = ReadValue(text, pos);
    Apply(s, key, value);
    // Steps over the ';' that ReadValue stopped on.
    if (pos < text.size()) ++pos;  // the ';'
  }
  return s;
}

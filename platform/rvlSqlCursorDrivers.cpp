// Statement text and what each driver gives, for the SQL record cursor.
#include "rvlSqlCursorImpl.h"

#include <QRegularExpression>
#include <QSqlDriver>

#include <algorithm>

#include "rvs_exception.h"

namespace rvlsqlcursor {

// Counts rows read through libpq or SQLite's own interface; the PostgreSQL and native SQLite
// readers add each read's row count, and SqlRowsReadNatively reports the total.
std::atomic<int64_t> gNativeRows{0};

// Accepts only a statement that reads one table: a select list not starting with DISTINCT, one
// table name (quoted with "", [] or ``, or bare), then optionally a tail beginning with WHERE,
// ORDER BY or LIMIT. Joins, several tables or subqueries do not match and give no result.
std::optional<SimpleSelect> ParseSimpleSelect(const QString& sql) {
  static const QRegularExpression re(
      QStringLiteral(R"re(^\s*select\s+(?!distinct\b)(.+?)\s+from\s+("[^"]+"|\[[^\]]+\]|`[^`]+`|[^\s,;()"\[`]+)\s*)re"
                     R"re(((?:where|order\s+by|limit)\b.*?)?\s*;?\s*$)re"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression compound(QStringLiteral(R"(\b(union|intersect|except|group\s+by)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
  auto m = re.match(sql);
  if (!m.hasMatch()) return std::nullopt;
  // table and tableAsWritten both start as written; only table loses its quotes below. For SELECT
  // a FROM "People" WHERE x=1; the tail is WHERE x=1 without the semicolon.
  SimpleSelect s{m.captured(1), m.captured(2), m.captured(2), m.captured(3)};
  // The lazy tail can still hold a compound or grouped query, whose rows match no single table
  // row.
  if (s.tail.contains(compound)) return std::nullopt;
  if (s.table.size() >= 2 && (s.table[0] == '"' || s.table[0] == '[' || s.table[0] == '`'))
    s.table = s.table.mid(1, s.table.size() - 2);
  return s;
}

// Packs a row address "(block,offset)" into one integer, the block in the high bits and the offset
// in the low 16: "(3,7)" gives 3*65536+7 = 196615.
int64_t PackCtid(std::string_view text) {
  int64_t part[2] = {0, 0};
  int k = 0, digits = 0;
  // "(0,0)" is the shortest acceptable text, five characters.
  bool ok = text.size() >= 5 && text.front() == '(' && text.back() == ')';
  for (size_t i = 1; ok && i + 1 < text.size(); ++i) {
    char c = text[i];
    if (c == ',' && k == 0 && digits > 0) {
      k = 1;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 10) {
      part[k] = part[k] * 10 + (c - '0');
      ++digits;
    } else {
      ok = false;
    }
  }
  // Also refuses a missing comma, an empty part, more than ten digits in a part and an offset
  // above 65535.
  if (!ok || k != 1 || digits == 0 || part[1] > 0xFFFF)
    throw Exception("Unexpected row address \"" + std::string(text) + "\"");
  return (part[0] << 16) | part[1];
}

// Undoes PackCtid: 196615 gives "(3,7)".
QString CtidText(int64_t packed) {
  return QStringLiteral("(%1,%2)").arg(packed >> 16).arg(packed & 0xFFFF);
}

// Null for any other driver, or when the driver's handle is not an sqlite3 pointer.
sqlite3* SQLiteHandle(const QSqlDatabase& db) {
  if (!db.driver() || db.driverName() != QLatin1String("QSQLITE")) return nullptr;
  QVariant v = db.driver()->handle();
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(v.constData());
}

void AddSQLiteColumn(TrvlSqlRecords& out, sqlite3_stmt* st, int i, bool boolean) {
  // Follows the storage class of this row's value, not the column's declared type; the default
  // case is text.
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: {
      const int64_t v = sqlite3_column_int64(st, i);
      if (boolean) out.AddBoolean(v != 0);
      else out.AddInteger(v);
      return;
    }
    case SQLITE_FLOAT: out.AddReal(sqlite3_column_double(st, i)); return;
    case SQLITE_BLOB: {
      const char* bytes = static_cast<const char*>(sqlite3_column_blob(st, i));
      out.AddBlob(bytes, static_cast<size_t>(sqlite3_column_bytes(st, i)));
      return;
    }
    case SQLITE_NULL: out.AddNull(); return;
    default: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      out.AddText(text, static_cast<size_t>(sqlite3_column_bytes(st, i)));
      return;
    }
  }
}

// Only columns QtSql reported as wide strings are retyped, from the declared type of the column in
// the statement; a statement that fails to prepare leaves every definition as it was.
void ApplyDeclaredTypes(sqlite3* handle, const QString& sql, int firstField, std::vector<TrvlFieldDef>& defs) {
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK) return;
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
  static const QRegularExpression length(QStringLiteral(R"(\(\s*(\d+)\s*\))"));
  // Column i of the definitions is statement column i + firstField, past the row id when one was
  // read.
  for (size_t i = 0; i < defs.size() && static_cast<int>(i) + firstField < sqlite3_column_count(raw); ++i) {
    const char* declared = sqlite3_column_decltype(raw, static_cast<int>(i) + firstField);
    if (!declared || defs[i].type != TrvlFieldType::ftWideString) continue;
    const QString d = QString::fromUtf8(declared).toUpper();
    if (d.contains(QLatin1String("INT"))) {
      bool small = d.contains(QLatin1String("SMALLINT")) || d.contains(QLatin1String("TINYINT")) ||
                   d.contains(QLatin1String("MEDIUMINT")) || d == QLatin1String("INT2") || d == QLatin1String("INT4");
      // SMALLINT, TINYINT, MEDIUMINT, INT2 and INT4 give ftInteger; any other declared type
      // containing INT, such as BIGINT, gives ftLargeint.
      defs[i].type = small ? TrvlFieldType::ftInteger : TrvlFieldType::ftLargeint;
    } else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) ||
               d.contains(QLatin1String("TEXT"))) {
      auto m = length.match(d);
      // VARCHAR(40) gives a size of 40; a larger declared length is capped at 1048576.
      if (m.hasMatch()) defs[i].size = std::min(m.captured(1).toInt(), 1 << 20);
    } else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) ||
               d.contains(QLatin1String("DOUB")) || d.startsWith(QLatin1String("DECIMAL"))) {
      defs[i].type = TrvlFieldType::ftFloat;
    }
  }
}

}  // namespace rvlsqlcursor

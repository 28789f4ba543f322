#include "rvlPgValue.h"

#include <QByteArray>
#include <QSqlDriver>
#include <QString>
#include <QVariant>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "rvlSqlDatabase.h"

namespace {
// Type numbers of the built-in types (pg_type.oid), as QPSQL decodes them.
enum : Oid {
  kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kRegproc = 24, kOid = 26, kXid = 28, kCid = 29,
  kFloat4 = 700, kFloat8 = 701, kAbstime = 702, kReltime = 703, kDate = 1082, kTime = 1083, kTimestamp = 1114,
  kTimestampTz = 1184, kTimeTz = 1266, kNumeric = 1700,
};
constexpr int kVarHeader = 4;  // VARHDRSZ: a type modifier's offset from the declared length

// The QVariant type QPSQL gives a column of type `oid`; every type it does
// not name is text.
QMetaType::Type MetaTypeOf(Oid oid) {
  switch (oid) {
    case kBool: return QMetaType::Bool;
    case kInt8: return QMetaType::LongLong;
    case kInt2:
    case kInt4: return QMetaType::Int;
    case kFloat4:
    case kFloat8:
    case kNumeric: return QMetaType::Double;
    case kAbstime:
    case kReltime:
    case kDate: return QMetaType::QDate;
    case kTime:
    case kTimeTz: return QMetaType::QTime;
    case kTimestamp:
    case kTimestampTz: return QMetaType::QDateTime;
    case kBytea: return QMetaType::QByteArray;
    default: return QMetaType::QString;
  }
}

// A float as QPSQL reads one: C-locale digits, or NaN / Infinity; anything
// else is no value.
QVariant FloatValue(const char* text, int length) {
  bool ok = false;
  double d = QByteArray::fromRawData(text, length).toDouble(&ok);
  if (ok) return QVariant(d);
  if (qstricmp(text, "NaN") == 0) return QVariant(std::numeric_limits<double>::quiet_NaN());
  if (qstricmp(text, "Infinity") == 0) return QVariant(std::numeric_limits<double>::infinity());
  if (qstricmp(text, "-Infinity") == 0) return QVariant(-std::numeric_limits<double>::infinity());
  return QVariant();
}
}  // namespace

PGconn* PostgreSQLHandle(const QSqlDatabase& db) {
  if (!db.driver() || db.driverName() != QLatin1String("QPSQL")) return nullptr;
  QVariant v = db.driver()->handle();
  // The plugin declares the handle by libpq's struct name.
  if (!v.isValid() || (qstrcmp(v.typeName(), "pg_conn*") != 0 && qstrcmp(v.typeName(), "PGconn*") != 0))
    return nullptr;
  return *static_cast<PGconn* const*>(v.constData());
}

bool PgReadable(const PGresult* result) {
  for (int c = 0; c < PQnfields(result); ++c) {
    if (PQfformat(result, c) != 0) return false;  // binary results are not asked for
    switch (PQftype(result, c)) {
      // Dates, times and numeric QPSQL converts by rules of its own; the
      // system integer types (oid, regproc, xid, cid) have changed their
      // QVariant type between Qt versions.
      case kDate:
      case kTime:
      case kTimeTz:
      case kTimestamp:
      case kTimestampTz:
      case kAbstime:
      case kReltime:
      case kNumeric:
      case kOid:
      case kRegproc:
      case kXid:
      case kCid: return false;
      default: break;
    }
  }
  return true;
}

TrvlFieldDef PgFieldDef(const PGresult* result, int column) {
  TrvlFieldDef d;
  d.name = PQfname(result, column);
  d.type = FieldTypeOfMetaType(MetaTypeOf(PQftype(result, column)));
  // A text type's declared length travels as the type modifier.
  int size = PQfsize(result, column), modifier = PQfmod(result, column);
  if (size == -1 && modifier >= kVarHeader) size = modifier - kVarHeader;
  d.size = size > 0 && d.type == TrvlFieldType::ftWideString ? size : 0;
  return d;
}

void AddPgValue(TrvlSqlRecords& out, const PGresult* result, int row, int column) {
  const QMetaType::Type type = MetaTypeOf(PQftype(result, column));
  if (PQgetisnull(result, row, column)) {
    out.Add(QVariant(QMetaType(type), nullptr));
    return;
  }
  const char* text = PQgetvalue(result, row, column);
  const int length = PQgetlength(result, row, column);
  switch (type) {
    case QMetaType::Bool: out.AddBoolean(text[0] == 't'); return;
    case QMetaType::Int: out.Add(QVariant(static_cast<int>(std::strtol(text, nullptr, 10)))); return;
    case QMetaType::LongLong: {
      QByteArray digits = QByteArray::fromRawData(text, length);
      // As QPSQL: a value without a sign is read unsigned.
      if (text[0] == '-') out.AddInteger(digits.toLongLong());
      else out.Add(QVariant(digits.toULongLong()));
      return;
    }
    case QMetaType::Double: out.Add(FloatValue(text, length)); return;
    case QMetaType::QByteArray: {
      size_t size = 0;
      unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
      if (!bytes) {
        out.AddBlob(nullptr, 0);
        return;
      }
      out.AddBlob(reinterpret_cast<const char*>(bytes), size);
      PQfreemem(bytes);
      return;
    }
    default: out.AddText(text, static_cast<size_t>(length)); return;  // QString and every type read as text
  }
}

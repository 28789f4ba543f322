#pragma once
// One field value of a row the SQL cursor holds. Rows are kept in memory for
// the cursor's life, and a report walks them reading fields by the million,
// so the common kinds are stored without a QVariant: integers and reals
// inline, texts as UTF-8 and blobs as bytes (short ones without a heap block).
// Anything else a driver returns (dates, booleans, small integers, ...) stays
// the QVariant the driver gave.
//
// Every value converts back to exactly the QVariant it was made from, so the
// code that binds values and formats display texts sees what QtSql gave.
#include <QVariant>

#include <cstdint>
#include <string>

#include "rvs_variant.h"

class TrvlSqlValue {
 public:
  TrvlSqlValue() = default;  // null
  TrvlSqlValue(const TrvlSqlValue& o);
  TrvlSqlValue(TrvlSqlValue&& o) noexcept;
  TrvlSqlValue& operator=(const TrvlSqlValue& o);
  TrvlSqlValue& operator=(TrvlSqlValue&& o) noexcept;
  ~TrvlSqlValue();
  static TrvlSqlValue FromQVariant(const QVariant& v);
  static TrvlSqlValue Integer(int64_t i);
  static TrvlSqlValue Real(double d);
  static TrvlSqlValue Text(const char* utf8, size_t size);
  static TrvlSqlValue Blob(const char* bytes, size_t size);

  bool IsNull() const { return kind_ == kNull; }
  bool IsInteger() const { return kind_ == kInteger; }
  int64_t IntegerValue() const { return kind_ == kInteger ? int_ : 0; }
  QVariant ToQVariant() const;
  // The same Variant QVariantToVariant gives for ToQVariant(), without the detour.
  Variant ToVariant() const;

 private:
  enum Kind : uint8_t { kNull, kInteger, kReal, kText, kBlob, kOther };
  Kind kind_ = kNull;
  void Release();
  // Copies the scalar member of `o` that kind_ (already set) names.
  void TakeScalar(const TrvlSqlValue& o);
  // Kept small (48 bytes): a cursor holds one value per field and row.
  union {
    int64_t int_;
    double real_ = 0;
    QVariant* other_;  // kOther, owned
  };
  std::string bytes_;  // kText (UTF-8), kBlob
};

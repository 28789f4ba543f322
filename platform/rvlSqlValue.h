#pragma once
// The field values of the rows the SQL cursor holds. Rows are kept in memory
// for the cursor's life, a million of them for a large name table, and a
// report walks them reading fields by the million, so no value is kept as a
// QVariant when it need not be.
//
// TrvlSqlValue is one value on its own, as the record being appended or
// edited holds them: integers and reals inline, texts as UTF-8 and blobs as
// bytes; anything else (dates, booleans, small integers, ...) stays the
// QVariant the driver gave.
//
// TrvlSqlRecords holds the rows: their values packed one record after another
// into blocks of bytes (see there), a record addressed by where it starts.
// Drivers' values are packed as they are read, without a TrvlSqlValue each.
//
// Every value, single or packed, converts back to exactly the QVariant it was
// made from, so the code that binds values and formats display texts sees what
// QtSql gave.
#include <QVariant>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rvs_variant.h"

struct sqlite3_stmt;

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
  QVariant ToQVariant() const;
  // The same Variant QVariantToVariant gives for ToQVariant(), without the detour.
  Variant ToVariant() const;
  // False for a value kept as the driver's QVariant (a date, a boolean, ...).
  bool BindsToSQLite() const { return kind_ != kOther; }
  // Binds the value to parameter `index` (from 1) of an SQLite statement as
  // QtSql's SQLite driver binds ToQVariant(); only when BindsToSQLite().
  void BindToSQLite(sqlite3_stmt* statement, int index) const;

 private:
  friend class TrvlSqlRecords;
  enum Kind : uint8_t { kNull, kInteger, kReal, kText, kBlob, kOther };
  Kind kind_ = kNull;
  void Release();
  // Copies the scalar member of `o` that kind_ (already set) names.
  void TakeScalar(const TrvlSqlValue& o);
  union {
    int64_t int_;
    double real_ = 0;
    QVariant* other_;  // kOther, owned
  };
  std::string bytes_;  // kText (UTF-8), kBlob
};

// The packed records of a cursor's rows. Records are appended to blocks of
// bytes that are never moved nor freed before Clear, so a record is addressed
// by a plain pointer to its first byte and costs the row no more than that.
// A record is the row id (when the store keeps row ids: a zigzag varint) and
// then each field's value, a kind byte followed by
//   integer, real, unsigned integer   8 bytes
//   small integer (a QVariant int)    4 bytes
//   text (UTF-8), blob                a varint length and the bytes
//   null of a type other than text    a varint QMetaType id
//   any other QVariant                a varint index into a side table
//   NULL, false, true                 nothing
// Records are never changed in place: an edited row gets a new record, and the
// bytes of edited and deleted rows stay until Clear.
class TrvlSqlRecords {
 public:
  using Record = const uint8_t*;

  // Drops every record; those to come have `width` fields and carry a row id
  // when `rowIds` is set.
  void Clear(size_t width, bool rowIds);
  size_t Width() const { return width_; }

  // A record is written as Begin, one Add per field in order, End; End gives
  // the record. The row id is ignored when the store keeps none.
  void Begin(int64_t rowId);
  void AddNull() { PutKind(kNull); }
  void AddInteger(int64_t i) { PutFixed(kInteger, &i); }
  void AddReal(double d) { PutFixed(kReal, &d); }
  void AddBoolean(bool b) { PutKind(b ? kTrue : kFalse); }
  void AddText(const char* utf8, size_t size) { PutBytes(kText, utf8, size); }
  void AddBlob(const char* bytes, size_t size) { PutBytes(kBlob, bytes, size); }
  void Add(const TrvlSqlValue& v);
  // What TrvlSqlValue::FromQVariant(v) would hold, without making one.
  void Add(const QVariant& v);
  Record End();

  // The row id the record was written with (0 without row ids).
  int64_t RowId(Record r) const;
  // Where the value of field `field` of `r` starts. The places found in the
  // record asked last are kept, so reading a row's fields one by one walks
  // the record once, and only as far as the fields asked for.
  const uint8_t* Field(Record r, size_t field) const {
    if (r != indexed_) {
      indexed_ = r;
      if (rowIds_)
        while (*r++ & 0x80) {
        }
      fields_[0] = r;
      known_ = 1;
    }
    if (field >= known_) IndexUpTo(field);
    return fields_[field];
  }

  // A packed value (from Field) as TrvlSqlValue gives it.
  QVariant ToQVariant(const uint8_t* value) const;
  Variant ToVariant(const uint8_t* value) const {
    // A text, the most common value of all, without a call of ours.
    if (value[0] == kText) {
      const uint64_t size = ReadVarint(++value);
      return Variant(std::string(reinterpret_cast<const char*>(value), size));
    }
    return OtherToVariant(value);
  }
  TrvlSqlValue ToValue(const uint8_t* value) const;

 private:
  enum Kind : uint8_t {
    kNull, kInteger, kReal, kText, kBlob, kFalse, kTrue, kInt32, kUInteger, kTypedNull, kOther
  };
  // Reads the varint at p (see PutVarint) and moves p past it.
  static uint64_t ReadVarint(const uint8_t*& p) {
    uint64_t v = *p & 0x7F;
    for (int shift = 7; *p++ & 0x80; shift += 7) v |= static_cast<uint64_t>(*p & 0x7F) << shift;
    return v;
  }
  void IndexUpTo(size_t field) const;
  Variant OtherToVariant(const uint8_t* value) const;
  // Room for `size` more bytes of the record being written, in one block.
  void Reserve(size_t size) {
    if (static_cast<size_t>(end_ - at_) < size) NewBlock(size);
  }
  void NewBlock(size_t size);
  void PutKind(Kind k) {
    Reserve(1);
    *at_++ = k;
  }
  void PutFixed(Kind k, const void* eightBytes);
  void PutBytes(Kind k, const char* bytes, size_t size) {
    Reserve(1 + 10 + size);
    *at_++ = k;
    PutVarint(size);
    if (size) std::memcpy(at_, bytes, size);
    at_ += size;
  }
  // Seven bits a byte, low bits first; room reserved by the caller.
  void PutVarint(uint64_t v) {
    for (; v >= 0x80; v >>= 7) *at_++ = static_cast<uint8_t>(v | 0x80);
    *at_++ = static_cast<uint8_t>(v);
  }
  void AddQVariant(const QVariant& v);

  size_t width_ = 0;
  bool rowIds_ = false;
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  uint8_t* record_ = nullptr;  // the record being written
  uint8_t* at_ = nullptr;      // where the next byte goes
  uint8_t* end_ = nullptr;     // the end of the current block
  size_t nextBlock_ = 0;       // the size of the next block
  std::vector<QVariant> others_;
  // The record whose fields' places are kept, and the places of its first
  // known_ fields.
  mutable Record indexed_ = nullptr;
  mutable size_t known_ = 0;
  mutable std::vector<const uint8_t*> fields_ = std::vector<const uint8_t*>(1);
};

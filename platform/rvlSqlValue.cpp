/*
 * Keeps SQL field values in two forms: one TrvlSqlValue at a time, and rows packed into byte
 * blocks by TrvlSqlRecords. A TrvlSqlValue uses its kind to say which member holds the value: int_
 * or real_ in the union, bytes_ for text and blobs, or an owned heap QVariant for anything else.
 * TrvlSqlRecords writes each value as a kind byte and a payload into blocks that only grow, and
 * Add(QVariant) follows FromQVariant's choices so both paths store a value alike. Callers must
 * call Clear first and then, for each record, call Begin, one Add per field and End. Field finds
 * where values start, and ToQVariant, ToVariant or ToValue decode from there.
 */
#include "rvlSqlValue.h"

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "rvlSqlDatabase.h"

TrvlSqlValue::TrvlSqlValue(const TrvlSqlValue& o) : kind_(o.kind_), bytes_(o.bytes_) {
  // A kOther value gets its own heap copy of the QVariant, so the two values never share or delete
  // the same one.
  if (kind_ == kOther) other_ = new QVariant(*o.other_);
  else TakeScalar(o);
}

TrvlSqlValue::TrvlSqlValue(TrvlSqlValue&& o) noexcept : kind_(o.kind_), bytes_(std::move(o.bytes_)) {
  TakeScalar(o);
  // TakeScalar copied the pointer, and Release deletes it only for kOther, so o's destructor
  // leaves it alone.
  o.kind_ = kNull;  // a moved QVariant now belongs here
}

TrvlSqlValue& TrvlSqlValue::operator=(const TrvlSqlValue& o) {
  // The copy is built first and then moved in, so if copying the QVariant throws, *this is left
  // unchanged.
  if (this != &o) *this = TrvlSqlValue(o);
  return *this;
}

TrvlSqlValue& TrvlSqlValue::operator=(TrvlSqlValue&& o) noexcept {
  if (this == &o) return *this;
  // Any QVariant this value owns must be freed before o's members overwrite the pointer to it.
  Release();
  kind_ = o.kind_;
  TakeScalar(o);
  bytes_ = std::move(o.bytes_);
  o.kind_ = kNull;
  return *this;
}

TrvlSqlValue::~TrvlSqlValue() { Release(); }

void TrvlSqlValue::TakeScalar(const TrvlSqlValue& o) {
  if (kind_ == kInteger) int_ = o.int_;
  else if (kind_ == kOther) other_ = o.other_;
  else real_ = kind_ == kReal ? o.real_ : 0;
}

void TrvlSqlValue::Release() {
  if (kind_ == kOther) delete other_;
  kind_ = kNull;
  // After Release the value is an ordinary null with the union zeroed.
  real_ = 0;
}

TrvlSqlValue TrvlSqlValue::Integer(int64_t i) {
  TrvlSqlValue v;
  v.kind_ = kInteger;
  v.int_ = i;
  return v;
}

TrvlSqlValue TrvlSqlValue::Real(double d) {
  TrvlSqlValue v;
  v.kind_ = kReal;
  v.real_ = d;
  return v;
}

TrvlSqlValue TrvlSqlValue::Text(const char* utf8, size_t size) {
  TrvlSqlValue v;
  v.kind_ = kText;
  // An empty size never touches utf8, so a null pointer with size 0 gives an empty text.
  if (size) v.bytes_.assign(utf8, size);
  return v;
}

TrvlSqlValue TrvlSqlValue::Blob(const char* bytes, size_t size) {
  TrvlSqlValue v;
  v.kind_ = kBlob;
  if (size) v.bytes_.assign(bytes, size);
  return v;
}

TrvlSqlValue TrvlSqlValue::FromQVariant(const QVariant& q) {
  // A null string is how QtSql's SQLite driver reads NULL; other null values
  // keep their type and stay as they are.
  if (q.typeId() == QMetaType::QString) {
    if (q.isNull()) return TrvlSqlValue();
    QByteArray u = q.toString().toUtf8();
    return Text(u.constData(), static_cast<size_t>(u.size()));
  }
  // A null LongLong, Double or QByteArray skips these branches and is kept as kOther, so its type
  // survives.
  if (!q.isNull() && q.typeId() == QMetaType::LongLong) return Integer(q.toLongLong());
  if (!q.isNull() && q.typeId() == QMetaType::Double) return Real(q.toDouble());
  if (!q.isNull() && q.typeId() == QMetaType::QByteArray) {
    QByteArray b = q.toByteArray();
    return Blob(b.constData(), static_cast<size_t>(b.size()));
  }
  TrvlSqlValue v;
  v.kind_ = kOther;
  v.other_ = new QVariant(q);
  return v;
}

QVariant TrvlSqlValue::ToQVariant() const {
  switch (kind_) {
    // A null QString is what FromQVariant reads back as kNull, so null survives the round trip.
    case kNull: return QVariant(QMetaType::fromType<QString>());
    case kInteger: return QVariant(static_cast<qlonglong>(int_));
    case kReal: return QVariant(real_);
    case kText:
      // An empty text is an empty string, not a null one.
      if (bytes_.empty()) return QVariant(QString(QLatin1String("")));
      return QVariant(QString::fromUtf8(bytes_.data(), static_cast<qsizetype>(bytes_.size())));
    case kBlob: return QVariant(QByteArray(bytes_.data(), static_cast<qsizetype>(bytes_.size())));
    case kOther: return *other_;
  }
  return QVariant();
}

Variant TrvlSqlValue::ToVariant() const {
  switch (kind_) {
    case kNull: return Variant::Null();
    case kInteger: return Variant(int_);
    case kReal: return Variant(real_);
    case kText:
    case kBlob: return Variant(bytes_);
    case kOther: return QVariantToVariant(*other_);
  }
  return Variant::Null();
}

void TrvlSqlValue::BindToSQLite(sqlite3_stmt* statement, int index) const {
  switch (kind_) {
    case kInteger: sqlite3_bind_int64(statement, index, int_); return;
    case kReal: sqlite3_bind_double(statement, index, real_); return;
    case kText:
      // SQLITE_STATIC means SQLite keeps a pointer into bytes_, so this value must stay alive and
      // unchanged while the statement uses the binding.
      sqlite3_bind_text64(statement, index, bytes_.data(), bytes_.size(), SQLITE_STATIC, SQLITE_UTF8);
      return;
    case kBlob:
      sqlite3_bind_blob64(statement, index, bytes_.data(), bytes_.size(), SQLITE_STATIC);
      return;
    case kNull:
    case kOther: sqlite3_bind_null(statement, index); return;
  }
}

namespace {
// Blocks start small, so a cursor of a few rows holds little, and grow to
// this size.
constexpr size_t kFirstBlock = size_t{4} << 10, kLargestBlock = size_t{1} << 20;

// Packed values have no alignment because a field can start at any byte, so they are read through
// memcpy.
template <typename T>
T ReadFixed(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A null QVariant that QVariant(QMetaType(id), nullptr) gives back as it is:
// one of Qt's own types, and no pointer (an invalid QVariant has id 0).
bool IsTypedNull(const QVariant& q) {
  if (!q.isNull()) return false;
  const int id = q.typeId();
  // An invalid QVariant (id 0) counts as a typed null and is restored as an invalid QVariant.
  if (id == QMetaType::UnknownType) return true;
  // Nulls of user types or pointer types fail this test and go to the side table whole.
  return id < QMetaType::User && !(q.metaType().flags() & QMetaType::IsPointer);
}
}  // namespace

void TrvlSqlRecords::Clear(size_t width, bool rowIds) {
  width_ = width;
  rowIds_ = rowIds;
  blocks_.clear();
  record_ = at_ = end_ = nullptr;
  nextBlock_ = kFirstBlock;
  others_.clear();
  indexed_ = nullptr;
  known_ = 0;
  // Field always writes fields_[0], so the table needs one entry even when the width is 0.
  fields_.assign(std::max<size_t>(width, 1), nullptr);
}

void TrvlSqlRecords::NewBlock(size_t size) {
  // The part of the record already written moves along: a record is never
  // split between blocks.
  const size_t written = static_cast<size_t>(at_ - record_);
  // For example, with nextBlock_ at 4096, 100 bytes written and 9000 asked for, the block gets
  // 9100 bytes and the next one 8192.
  const size_t blockSize = std::max(nextBlock_, written + size);
  nextBlock_ = std::min(nextBlock_ * 2, kLargestBlock);
  auto block = std::make_unique_for_overwrite<uint8_t[]>(blockSize);
  // The old block keeps a copy of these bytes that nothing addresses any more.
  if (written) std::memcpy(block.get(), record_, written);
  record_ = block.get();
  at_ = record_ + written;
  end_ = record_ + blockSize;
  blocks_.push_back(std::move(block));
}

void TrvlSqlRecords::PutFixed(Kind k, const void* eightBytes) {
  // One kind byte plus eight bytes of payload.
  Reserve(9);
  *at_++ = k;
  std::memcpy(at_, eightBytes, 8);
  at_ += 8;
}

void TrvlSqlRecords::Begin(int64_t rowId) {
  record_ = at_;
  if (!rowIds_) return;
  // A 64-bit varint takes at most 10 bytes at seven bits each.
  Reserve(10);
  // Zigzag keeps small negatives short: -1 becomes 1, 0 stays 0 and 1 becomes 2.
  PutVarint((static_cast<uint64_t>(rowId) << 1) ^ static_cast<uint64_t>(rowId >> 63));
}

TrvlSqlRecords::Record TrvlSqlRecords::End() {
  // A record of no fields and no row id still needs an address of its own.
  if (at_ == record_) PutKind(kNull);
  return record_;
}

void TrvlSqlRecords::Add(const TrvlSqlValue& v) {
  switch (v.kind_) {
    case TrvlSqlValue::kNull: AddNull(); return;
    case TrvlSqlValue::kInteger: AddInteger(v.int_); return;
    case TrvlSqlValue::kReal: AddReal(v.real_); return;
    case TrvlSqlValue::kText: AddText(v.bytes_.data(), v.bytes_.size()); return;
    case TrvlSqlValue::kBlob: AddBlob(v.bytes_.data(), v.bytes_.size()); return;
    case TrvlSqlValue::kOther: AddQVariant(*v.other_); return;
  }
}

void TrvlSqlRecords::Add(const QVariant& q) {
  // As FromQVariant decides.
  if (q.typeId() == QMetaType::QString) {
    if (q.isNull()) {
      AddNull();
    } else {
      const QByteArray u = q.toString().toUtf8();
      AddText(u.constData(), static_cast<size_t>(u.size()));
    }
    return;
  }
  if (!q.isNull()) {
    switch (q.typeId()) {
      case QMetaType::LongLong: AddInteger(q.toLongLong()); return;
      case QMetaType::Double: AddReal(q.toDouble()); return;
      case QMetaType::QByteArray: {
        const QByteArray b = q.toByteArray();
        AddBlob(b.constData(), static_cast<size_t>(b.size()));
        return;
      }
      default: break;
    }
  }
  AddQVariant(q);
}

// What a TrvlSqlValue keeps as a QVariant: the kinds drivers give often are
// packed without one.
void TrvlSqlRecords::AddQVariant(const QVariant& q) {
  if (IsTypedNull(q)) {
    // One kind byte plus a QMetaType id of up to 10 varint bytes.
    Reserve(1 + 10);
    *at_++ = kTypedNull;
    PutVarint(static_cast<uint64_t>(q.typeId()));
    return;
  }
  if (!q.isNull()) {
    switch (q.typeId()) {
      // A boolean costs only its kind byte, and an int costs 4 bytes.
      case QMetaType::Bool: AddBoolean(q.toBool()); return;
      case QMetaType::Int: {
        const int32_t i = q.toInt();
        Reserve(5);
        *at_++ = kInt32;
        std::memcpy(at_, &i, 4);
        at_ += 4;
        return;
      }
      case QMetaType::ULongLong: {
        const uint64_t u = q.toULongLong();
        PutFixed(kUInteger, &u);
        return;
      }
      default: break;
    }
  }
  Reserve(1 + 10);
  *at_++ = kOther;
  // The index is the side table's size, so entries keep their place until Clear empties others_.
  PutVarint(others_.size());
  others_.push_back(q);
}

int64_t TrvlSqlRecords::RowId(Record r) const {
  if (!rowIds_) return 0;
  const uint64_t z = ReadVarint(r);
  // This undoes the zigzag: z = 1 gives -1 and z = 2 gives 1.
  return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
}

// Works on the record Field last indexed and needs known_ to be at least 1. Each step starts at a
// known value and skips its kind byte and payload to find where the next value starts.
void TrvlSqlRecords::IndexUpTo(size_t field) const {
  for (; known_ <= field; ++known_) {
    const uint8_t* p = fields_[known_ - 1];
    switch (*p++) {
      case kInteger:
      case kReal:
      case kUInteger: p += 8; break;
      case kInt32: p += 4; break;
      case kText:
      case kBlob: {
        const uint64_t size = ReadVarint(p);
        p += size;
        break;
      }
      case kTypedNull:
      // The varint is read only so that p moves past it.
      case kOther: ReadVarint(p); break;
      default: break;  // NULL, false, true
    }
    fields_[known_] = p;
  }
}

QVariant TrvlSqlRecords::ToQVariant(const uint8_t* p) const {
  const Kind kind = static_cast<Kind>(*p++);
  switch (kind) {
    case kNull: return QVariant(QMetaType::fromType<QString>());
    case kInteger: return QVariant(static_cast<qlonglong>(ReadFixed<int64_t>(p)));
    case kReal: return QVariant(ReadFixed<double>(p));
    case kText: {
      const uint64_t size = ReadVarint(p);
      // An empty text is an empty string, not a null one.
      if (!size) return QVariant(QString(QLatin1String("")));
      return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(p), static_cast<qsizetype>(size)));
    }
    case kBlob: {
      const uint64_t size = ReadVarint(p);
      return QVariant(QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(size)));
    }
    case kFalse: return QVariant(false);
    case kTrue: return QVariant(true);
    case kInt32: return QVariant(ReadFixed<int32_t>(p));
    case kUInteger: return QVariant(static_cast<qulonglong>(ReadFixed<uint64_t>(p)));
    case kTypedNull: {
      const int id = static_cast<int>(ReadVarint(p));
      // Id 0 gives back an invalid QVariant, as IsTypedNull saw it.
      if (id == QMetaType::UnknownType) return QVariant();
      // A null of the stored type, with no data.
      return QVariant(QMetaType(id), nullptr);
    }
    case kOther: return others_[ReadVarint(p)];
  }
  return QVariant();
}

Variant TrvlSqlRecords::OtherToVariant(const uint8_t* p) const {
  // The common kinds become a Variant directly, without building a QVariant first.
  switch (static_cast<Kind>(*p)) {
    case kNull: return Variant::Null();
    case kInteger: return Variant(ReadFixed<int64_t>(p + 1));
    case kReal: return Variant(ReadFixed<double>(p + 1));
    case kText:
    case kBlob: {
      const uint8_t* bytes = p + 1;
      const uint64_t size = ReadVarint(bytes);
      // Text and blob both become a byte string, as TrvlSqlValue::ToVariant gives them.
      return Variant(std::string(reinterpret_cast<const char*>(bytes), size));
    }
    case kFalse: return Variant(false);
    case kTrue: return Variant(true);
    case kOther: {
      const uint8_t* index = p + 1;
      return QVariantToVariant(others_[ReadVarint(index)]);
    }
    // Small integers, unsigned integers and typed nulls are rebuilt as a QVariant first, then
    // converted.
    default: return QVariantToVariant(ToQVariant(p));
  }
}

TrvlSqlValue TrvlSqlRecords::ToValue(const uint8_t* p) const {
  const uint8_t* rest = p + 1;
  switch (static_cast<Kind>(*p)) {
    case kNull: return TrvlSqlValue();
    case kInteger: return TrvlSqlValue::Integer(ReadFixed<int64_t>(rest));
    case kReal: return TrvlSqlValue::Real(ReadFixed<double>(rest));
    case kText: {
      const uint64_t size = ReadVarint(rest);
      return TrvlSqlValue::Text(reinterpret_cast<const char*>(rest), size);
    }
    case kBlob: {
      const uint64_t size = ReadVarint(rest);
      return TrvlSqlValue::Blob(reinterpret_cast<const char*>(rest), size);
    }
    // Other kinds go through FromQVariant, so a packed int comes back as kOther holding an int
    // QVariant, the same as a driver's value would.
    default: return TrvlSqlValue::FromQVariant(ToQVariant(p));
  }
}

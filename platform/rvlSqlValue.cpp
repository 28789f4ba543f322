#include "rvlSqlValue.h"

#include <QByteArray>
#include <QString>

#include "rvlSqlDatabase.h"

TrvlSqlValue::TrvlSqlValue(const TrvlSqlValue& o) : kind_(o.kind_), bytes_(o.bytes_) {
  if (kind_ == kOther) other_ = new QVariant(*o.other_);
  else TakeScalar(o);
}

TrvlSqlValue::TrvlSqlValue(TrvlSqlValue&& o) noexcept : kind_(o.kind_), bytes_(std::move(o.bytes_)) {
  TakeScalar(o);
  o.kind_ = kNull;  // a moved QVariant now belongs here
}

TrvlSqlValue& TrvlSqlValue::operator=(const TrvlSqlValue& o) {
  if (this != &o) *this = TrvlSqlValue(o);
  return *this;
}

TrvlSqlValue& TrvlSqlValue::operator=(TrvlSqlValue&& o) noexcept {
  if (this == &o) return *this;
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

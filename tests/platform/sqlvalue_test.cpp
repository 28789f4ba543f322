// The compact row values of the SQL cursor give back exactly the QVariant they
// were made from, and the Variant the cursor's QVariant conversion gives,
// through copies, moves and assignments, and packed into records.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <utility>
#include <vector>

#include "rvlSqlDatabase.h"
#include "rvlSqlValue.h"

namespace {
std::vector<QVariant> Samples() {
  return {
      QVariant(),                                 // invalid (an unset field of a new record)
      QVariant(QMetaType::fromType<QString>()),   // NULL as QtSql reads it
      QVariant(QString("名字")),
      QVariant(QString("")),
      QVariant(QString("a text longer than any short-string buffer, 长的")),
      QVariant(static_cast<qlonglong>(-9223372036854775807LL - 1)),
      QVariant(2.5),
      QVariant(QByteArray("\x00\xff", 2)),
      QVariant(QByteArray()),
      QVariant(42),                               // a driver's small integer
      QVariant(true),
      QVariant(QDate(2020, 1, 2)),
      QVariant(QMetaType::fromType<qlonglong>()),  // a null of another type
      QVariant(QMetaType::fromType<QDate>()),
      QVariant(QMetaType::fromType<QByteArray>()),
      QVariant(QMetaType::fromType<bool>()),
      QVariant(-7),
      QVariant(false),
      QVariant(static_cast<qulonglong>(18446744073709551615ULL)),  // a server's bigint read unsigned
      QVariant(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7))),
      QVariant(QString(QChar(0)) + QString("a")),  // a text holding a zero character
      QVariant(-0.0),
      QVariant(1e300),
  };
}

void ExpectSame(const TrvlSqlValue& v, const QVariant& q, int i) {
  QVariant back = v.ToQVariant();
  EXPECT_EQ(back.typeId(), q.typeId()) << "sample " << i;
  EXPECT_EQ(back.isNull(), q.isNull()) << "sample " << i;
  EXPECT_EQ(back, q) << "sample " << i;
  Variant a = v.ToVariant(), b = QVariantToVariant(q);
  EXPECT_EQ(a.Type(), b.Type()) << "sample " << i;
  if (!b.IsNull()) {
    EXPECT_EQ(a.AsString(), b.AsString()) << "sample " << i;
  }
}
}  // namespace

TEST(SqlValue, RoundTripsThroughCopiesMovesAndAssignments) {
  auto samples = Samples();
  for (size_t i = 0; i < samples.size(); ++i) {
    const QVariant& q = samples[i];
    const int n = static_cast<int>(i);
    TrvlSqlValue v = TrvlSqlValue::FromQVariant(q);
    ExpectSame(v, q, n);
    TrvlSqlValue copy(v);
    ExpectSame(copy, q, n);
    TrvlSqlValue moved(std::move(copy));
    ExpectSame(moved, q, n);
    // Assigning over values of every other kind releases what they held.
    for (const QVariant& other : samples) {
      TrvlSqlValue target = TrvlSqlValue::FromQVariant(other);
      target = v;
      ExpectSame(target, q, n);
      TrvlSqlValue source = TrvlSqlValue::FromQVariant(q);
      target = TrvlSqlValue::FromQVariant(other);
      target = std::move(source);
      ExpectSame(target, q, n);
    }
    const TrvlSqlValue& self = v;
    v = self;  // self-assignment keeps the value
    ExpectSame(v, q, n);
  }
}

namespace {
// A text longer than the largest block of records, so its record needs a
// block of its own.
QVariant HugeText() { return QVariant(QString(600000, QChar(0x540D))); }  // 名, 3 UTF-8 bytes
}  // namespace

// Every sample packed as a field among others, in stores with and without row
// ids, reads back as the value it was packed from; records stay where they
// were written while later ones fill new blocks.
TEST(SqlRecords, PackedValuesReadBackAsTheyWere) {
  std::vector<QVariant> samples = Samples();
  samples.push_back(HugeText());
  const size_t width = samples.size();
  const std::vector<int64_t> rowIds = {0, 1, -1, 127, 128, -9223372036854775807LL - 1, 9223372036854775807LL};
  for (int way = 0; way < 4; ++way) {
    const bool withRowIds = way & 1, fromQVariant = way & 2;
    SCOPED_TRACE(std::string(withRowIds ? "with row ids" : "without row ids") +
                 (fromQVariant ? ", packed from QVariants" : ", packed from single values"));
    TrvlSqlRecords store;
    store.Clear(width, withRowIds);
    // Each record holds the samples rotated by its number, so every value
    // stands at every place and after every other kind.
    std::vector<TrvlSqlRecords::Record> records;
    const size_t count = width;
    for (size_t r = 0; r < count; ++r) {
      store.Begin(rowIds[r % rowIds.size()]);
      for (size_t f = 0; f < width; ++f) {
        const QVariant& q = samples[(r + f) % width];
        if (fromQVariant) store.Add(q);
        else store.Add(TrvlSqlValue::FromQVariant(q));
      }
      records.push_back(store.End());
    }
    // Fields are read across records in an order that defeats the kept
    // places of the last record.
    for (size_t f = 0; f < width; ++f)
      for (size_t r = 0; r < count; ++r) {
        const int n = static_cast<int>((r + f) % width);
        const uint8_t* v = store.Field(records[r], f);
        ExpectSame(store.ToValue(v), samples[(r + f) % width], n);
        QVariant back = store.ToQVariant(v);
        EXPECT_EQ(back.typeId(), samples[(r + f) % width].typeId()) << "sample " << n;
        EXPECT_EQ(back.isNull(), samples[(r + f) % width].isNull()) << "sample " << n;
        EXPECT_EQ(back, samples[(r + f) % width]) << "sample " << n;
        Variant a = store.ToVariant(v), b = QVariantToVariant(samples[(r + f) % width]);
        EXPECT_EQ(a.Type(), b.Type()) << "sample " << n;
        EXPECT_TRUE(a.IsNull() || a.AsString() == b.AsString()) << "sample " << n;
        EXPECT_EQ(store.RowId(records[r]), withRowIds ? rowIds[r % rowIds.size()] : 0);
      }
  }
}

// The values written straight into a record, as the SQLite read path does,
// are the ones TrvlSqlValue would give.
TEST(SqlRecords, DirectWritesMatchSingleValues) {
  TrvlSqlRecords store;
  store.Clear(7, true);
  store.Begin(42);
  store.AddNull();
  store.AddInteger(-5);
  store.AddReal(0.25);
  store.AddText("名字", 6);
  store.AddBlob("\0\0x", 3);
  store.AddBlob(nullptr, 0);
  store.AddBoolean(true);
  TrvlSqlRecords::Record r = store.End();
  const std::vector<QVariant> expected = {
      QVariant(QMetaType::fromType<QString>()), QVariant(static_cast<qlonglong>(-5)), QVariant(0.25),
      QVariant(QString("名字")), QVariant(QByteArray("\0\0x", 3)), QVariant(QByteArray("")), QVariant(true)};
  for (size_t f = 0; f < expected.size(); ++f) {
    ExpectSame(store.ToValue(store.Field(r, f)), expected[f], static_cast<int>(f));
    EXPECT_EQ(store.ToQVariant(store.Field(r, f)), expected[f]) << f;
  }
  EXPECT_EQ(store.ToVariant(store.Field(r, 4)).AsString(), std::string("\0\0x", 3));
  EXPECT_EQ(store.RowId(r), 42);
  // Clearing forgets the places kept for a record, also where a new record
  // lands at the same address.
  store.Clear(2, false);
  store.Begin(0);
  store.AddText("abcdefgh", 8);
  store.AddInteger(9);
  TrvlSqlRecords::Record again = store.End();
  EXPECT_EQ(store.ToQVariant(store.Field(again, 1)), QVariant(static_cast<qlonglong>(9)));
}

// The compact row values of the SQL cursor give back exactly the QVariant they
// were made from, and the Variant the cursor's QVariant conversion gives,
// through copies, moves and assignments.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QString>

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

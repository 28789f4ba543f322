/*
 * Opens named QtSql connections and turns their errors into one-line messages, and checks or
 * creates SQLite database files. It also converts values between QVariant and Variant, and gives
 * their display texts. Each TrvlSqlConnection registers a QSqlDatabase under a name of its own and
 * removes it on destruction. Dates are carried as a day count from kDayZero, with the time as a
 * fraction of a day. CreateSQLiteDatabase builds the file under a temporary name through a
 * TrvlSqlConnection and only then links it to the requested name.
 */
#include "rvlSqlDatabase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTime>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "rvlSqlCursor.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string U(const QString& s) { return s.toUtf8().toStdString(); }

// QtSql keys connections by name, so the counter gives each connection a name no other one in the
// process shares, from any thread.
QString NewConnectionName() {
  static std::atomic<int> counter{0};
  return QStringLiteral("rvl-connection-%1").arg(++counter);
}

// Variant dates count days from here, with the time of day as a fraction: 1900-01-01 12:00 is 2.5.
const QDate kDayZero(1899, 12, 30);

std::string AbsoluteName(const std::string& fileName) {
  return U(QFileInfo(Q(fileName)).absoluteFilePath());
}

// The word is matched anywhere in the text, in any case, so an option written "CONNECT_TIMEOUT=5"
// counts as set.
bool ContainsNoCase(const std::string& text, const char* word) {
  return QString::fromUtf8(text.c_str()).contains(QLatin1String(word), Qt::CaseInsensitive);
}

// The connect options with the driver's own name for the connect time-out,
// unless the options set one already. Without it the client libraries wait
// for a server that accepts a connection and never answers as long as the
// operating system keeps the socket open, which can be for ever.
std::string WithConnectTimeout(const TrvlConnectionSettings& s) {
  // With QPSQL, options "sslmode=require" and a time-out of 10, the result is
  // "sslmode=require;connect_timeout=10". Drivers with no key listed here get the options
  // unchanged.
  const char* key = nullptr;
  if (s.driver == "QPSQL") key = "connect_timeout";
  else if (s.driver == "QMYSQL" || s.driver == "QMARIADB") key = "MYSQL_OPT_CONNECT_TIMEOUT";
  else if (s.driver == "QODBC") key = "SQL_ATTR_LOGIN_TIMEOUT";
  if (!key || ContainsNoCase(s.options, key)) return s.options;
  std::string option = std::string(key) + "=" + std::to_string(s.connectTimeout);
  return s.options.empty() ? option : s.options + ";" + option;
}

// The server's reason on one line: client libraries break their messages
// into lines and indent the hints.
std::string OneLine(const QString& text) {
  QString s = text.trimmed();
  // Each line break and the blanks around it become one space: "ERROR: x\n  HINT: y" gives "ERROR:
  // x HINT: y".
  static const QRegularExpression breaks(QStringLiteral("\\s*\\n\\s*"));
  return U(s.replace(breaks, QStringLiteral(" ")));
}

std::string KindOfServer(const std::string& driver) {
  if (driver == "QPSQL") return "PostgreSQL";
  if (driver == "QMYSQL" || driver == "QMARIADB") return "MySQL";
  if (driver == "QODBC") return "ODBC";
  return driver;
}

// "无法连接 PostgreSQL 数据库 names（服务器 db.local，端口 5433，用户 ann）：<reason>"
std::string ConnectFailure(const TrvlConnectionSettings& s, const QSqlError& error) {
  // An empty host is shown as the local machine. The port and the user appear only when they are
  // set.
  std::string where = "服务器 " + (s.host.empty() ? std::string("(本机)") : s.host);
  if (s.port >= 0) where += "，端口 " + std::to_string(s.port);
  if (!s.user.empty()) where += "，用户 " + s.user;
  // The server's own text is preferred, and the driver's text is used only when the server gave
  // none.
  QString reason = error.databaseText().trimmed();
  if (reason.isEmpty()) reason = error.driverText();
  return "无法连接 " + KindOfServer(s.driver) + " 数据库 " + s.database + "（" + where + "）：" + OneLine(reason);
}
}  // namespace

void CheckSQLiteFile(const std::string& fileName) {
  // The file is checked before QtSql opens it, because opening a missing path would create a new
  // empty database there.
  QFileInfo info(Q(fileName));
  std::string shown = AbsoluteName(fileName);
  if (!info.exists()) throw Exception("找不到数据库文件 " + shown);
  if (!info.isFile()) throw Exception(shown + " 不是 SQLite 数据库文件");
  std::ifstream in(info.absoluteFilePath().toLocal8Bit().toStdString(), std::ios::binary);
  if (!in) throw Exception("无法读取数据库文件 " + shown + ": " + std::strerror(errno));
  // Only the first 20 bytes are read, enough for the 16-byte SQLite header and for the 15-byte Jet
  // or ACE mark at offset 4. A shorter read fails both tests.
  char head[20] = {};
  in.read(head, sizeof head);
  auto got = in.gcount();
  if (got == 0) return;  // SQLite takes an empty file as an empty database
  if (got >= 16 && std::memcmp(head, "SQLite format 3", 16) == 0) return;
  if (got >= 19 && (std::memcmp(head + 4, "Standard Jet DB", 15) == 0 ||
                    std::memcmp(head + 4, "Standard ACE DB", 15) == 0))
    throw Exception(shown +
                    " 是 Access (Jet) 数据库文件，本程序不读取这种格式。"
                    "请把姓名移到 SQLite 数据库文件中（用 rvl names init 新建该文件，再导入姓名）。");
  throw Exception(shown + " 不是 SQLite 数据库文件");
}

TrvlSqlConnection::TrvlSqlConnection(const TrvlConnectionSettings& s) : name_(NewConnectionName()) {
  // SQLite files are checked up front. Server databases are only checked by opening them.
  sqlite_ = s.IsSQLite();
  postgres_ = s.driver == "QPSQL";
  if (sqlite_) {
    if (s.database.empty()) throw Exception("The connection string names no Data Source");
    CheckSQLiteFile(s.database);
  }
  if (!QSqlDatabase::isDriverAvailable(Q(s.driver))) {
    std::string package = s.driver == "QPSQL" ? " (Debian package libqt6sql6-psql)" : "";
    throw Exception("The database driver " + s.driver + package + " is not installed");
  }
  {
    // The handle lives in this block so that it is gone before removeDatabase runs on the failure
    // path. QtSql warns about removing a connection that is still in use.
    QSqlDatabase db = QSqlDatabase::addDatabase(Q(s.driver), name_);
    db.setDatabaseName(sqlite_ ? QFileInfo(Q(s.database)).absoluteFilePath() : Q(s.database));
    if (!s.host.empty()) db.setHostName(Q(s.host));
    if (s.port >= 0) db.setPort(s.port);
    if (!s.user.empty()) db.setUserName(Q(s.user));
    if (!s.password.empty()) db.setPassword(Q(s.password));
    std::string options = sqlite_ ? s.options : WithConnectTimeout(s);
    if (!options.empty()) db.setConnectOptions(Q(options));
    // On success the connection stays registered under name_ until the destructor removes it.
    if (db.open()) {
      // PostgreSQL's notices ("relation ... already exists, skipping") would
      // go to standard error: they are not for the operator.
      if (postgres_) QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO warning"));
      return;
    }
    std::string message = sqlite_ ? SqlErrorText(db.lastError()) : ConnectFailure(s, db.lastError());
    // The handle is released first, so removeDatabase finds the connection unused.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    throw Exception(message);
  }
}

TrvlSqlConnection::~TrvlSqlConnection() {
  {
    // A second argument of false fetches the connection without opening it. The block ends the
    // handle's life before removeDatabase.
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(name_);
}

std::string SqlErrorText(const QSqlError& error) {
  // Both texts are used, combined: "no such table: t" with "Unable to execute statement" gives "no
  // such table: t (Unable to execute statement)". When the two texts are equal it is given once,
  // and when one is empty only the other is given.
  QString db = error.databaseText().trimmed(), driver = error.driverText().trimmed();
  if (db.isEmpty()) return U(driver);
  if (driver.isEmpty() || db == driver) return U(db);
  return U(db + QStringLiteral(" (") + driver + QStringLiteral(")"));
}

void CreateSQLiteDatabase(const std::string& fileName, const std::vector<std::string>& statements) {
  std::string shown = AbsoluteName(fileName);
  if (QFileInfo::exists(Q(fileName))) throw Exception("数据库文件 " + shown + " 已经存在，不会覆盖它");
  // The temporary file lies next to the target, so the later link() stays on one file system.
  std::string pattern = fileName + ".tmpXXXXXX";
  std::vector<char> tmp(pattern.begin(), pattern.end());
  tmp.push_back('\0');
  // mkstemp replaces the six X's with a name that does not exist yet and opens the file
  // exclusively.
  int fd = mkstemp(tmp.data());
  if (fd < 0) throw Exception("无法创建数据库文件 " + shown + ": " + std::strerror(errno));
  // mkstemp makes the file private; a database gets the user's usual mode.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  std::string tmpName(tmp.data());
  // The empty file passes CheckSQLiteFile, and the statements run on it. Any failure removes the
  // temporary file before rethrowing.
  try {
    TrvlConnectionSettings s;
    s.database = tmpName;
    TrvlSqlConnection conn(s);
    QSqlQuery q(conn.Database());
    for (const auto& st : statements)
      if (!q.exec(Q(st))) throw Exception(SqlErrorText(q.lastError()));
  } catch (...) {
    std::remove(tmpName.c_str());
    throw;
  }
  // link() fails when the target appeared meanwhile, so nothing is replaced.
  if (::link(tmpName.c_str(), fileName.c_str()) != 0) {
    int err = errno;
    std::remove(tmpName.c_str());
    if (err == EEXIST) throw Exception("数据库文件 " + shown + " 已经存在，不会覆盖它");
    throw Exception("无法创建数据库文件 " + shown + ": " + std::strerror(err));
  }
  // After the link both names refer to the same file, so removing the temporary name leaves only
  // the target.
  std::remove(tmpName.c_str());
}

Variant QVariantToVariant(const QVariant& v) {
  // Both an invalid and a null QVariant give Variant::Null.
  if (!v.isValid() || v.isNull()) return Variant::Null();
  switch (v.typeId()) {
    case QMetaType::QString: return Variant(U(v.toString()));
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar: return Variant(v.toInt());
    // Unsigned int joins the 64-bit group because its values above INT_MAX would not fit toInt.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return Variant(static_cast<int64_t>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return Variant(v.toDouble());
    case QMetaType::Bool: return Variant(v.toBool());
    // A bare date is a whole day count, and a bare time is only the fraction of a day: 06:00 gives
    // 0.25.
    case QMetaType::QDate: return Variant::FromDate(static_cast<double>(kDayZero.daysTo(v.toDate())));
    case QMetaType::QTime: return Variant::FromDate(v.toTime().msecsSinceStartOfDay() / 86400000.0);
    case QMetaType::QDateTime: {
      QDateTime dt = v.toDateTime();
      double days = static_cast<double>(kDayZero.daysTo(dt.date()));
      double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
      // For days before kDayZero the fraction is subtracted so that it keeps the sign: 1899-12-29
      // 12:00 gives -1.5.
      return Variant::FromDate(days < 0 ? days - frac : days + frac);
    }
    // Bytes are kept as they are in a string Variant, not decoded as UTF-8.
    case QMetaType::QByteArray: {
      QByteArray b = v.toByteArray();
      return Variant(std::string(b.constData(), static_cast<size_t>(b.size())));
    }
    default: return Variant(U(v.toString()));
  }
}

QVariant VariantToQVariant(const Variant& v) {
  if (v.IsEmptyOrNull()) return QVariant();
  if (v.Type() == varDate) {
    double d = v.RawDouble();
    double whole = std::trunc(d);
    qint64 ms = std::llround(std::fabs(d - whole) * 86400000.0);
    QDateTime dt(kDayZero.addDays(static_cast<qint64>(whole)), QTime(0, 0));
    return dt.addMSecs(ms);
  }
  // Booleans are tested before integers, so they stay booleans rather than becoming 0 or 1.
  if (v.Type() == varBoolean) return QVariant(v.AsBoolean());
  if (v.IsInteger()) return QVariant(static_cast<qlonglong>(v.AsInt64()));
  if (v.IsFloat()) return QVariant(v.AsDouble());
  return QVariant(Q(v.AsString()));
}

// Any type not listed here is ftUnknown.
TrvlFieldType FieldTypeOfMetaType(int id) {
  switch (id) {
    case QMetaType::QString: return TrvlFieldType::ftWideString;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt: return TrvlFieldType::ftInteger;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return TrvlFieldType::ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float: return TrvlFieldType::ftFloat;
    case QMetaType::Bool: return TrvlFieldType::ftBoolean;
    case QMetaType::QDate: return TrvlFieldType::ftDate;
    case QMetaType::QTime: return TrvlFieldType::ftTime;
    case QMetaType::QDateTime: return TrvlFieldType::ftDateTime;
    case QMetaType::QByteArray: return TrvlFieldType::ftBlob;
    default: return TrvlFieldType::ftUnknown;
  }
}

std::string DisplayTextOf(const QVariant& v, TrvlFieldType type) {
  if (!v.isValid() || v.isNull()) return std::string();
  // A blob field shows the placeholder whatever its value type, because a text value in a blob
  // column would otherwise be printed.
  if (type == TrvlFieldType::ftBlob) return "(BLOB)";
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return FloatToText(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? "True" : "False";
    case QMetaType::QDate: return U(QLocale().toString(v.toDate(), QLocale::ShortFormat));
    case QMetaType::QTime: return U(v.toTime().toString(QStringLiteral("H:mm:ss")));
    case QMetaType::QDateTime: {
      QDateTime dt = v.toDateTime();
      QString s = QLocale().toString(dt.date(), QLocale::ShortFormat);
      // The time is left off at exactly midnight, so a date stored as a datetime shows as a bare
      // date.
      if (dt.time() != QTime(0, 0)) s += QStringLiteral(" ") + dt.time().toString(QStringLiteral("H:mm:ss"));
      return U(s);
    }
    case QMetaType::QByteArray: return "(BLOB)";
    default: return U(v.toString());
  }
}

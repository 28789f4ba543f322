#pragma once
// The names the certificate benchmarks build from: read from the generator's
// file, and written into a name table of their own.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <fstream>
#include <string>
#include <vector>

#include "lumenoNameTable.h"

namespace bench {

inline std::vector<std::string> ReadNames(const std::string& file) {
  std::vector<std::string> names;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

// A new name table in `file` holding `names`; false when it could not be
// written.
inline bool FillNameDatabase(const std::string& file, const std::vector<std::string>& names) {
  lumeno::CreateNameDatabase(file);
  bool ok = true;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_names");
    db.setDatabaseName(QString::fromStdString(file));
    ok = db.open();
    if (ok) {
      db.transaction();
      QSqlQuery q(db);
      q.prepare("INSERT INTO biaozhang (\"姓名\") VALUES (?)");
      for (const auto& n : names) {
        q.addBindValue(QString::fromStdString(n));
        ok = ok && q.exec();
      }
      db.commit();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase("bench_names");
  return ok;
}

}  // namespace bench

/*
 * Maps Windows font family names to Linux families from one fixed table, used three ways.
 * FontSubstitutes looks up one family, InstallFontSubstitutes registers the whole table with
 * QFont's substitution list, and ResolveFontFamily picks the first family actually installed.
 * Family names compare without regard to case, through QString.
 */
#include "rvlFontSubstitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace {
struct Substitute {
  const char* family;
  std::vector<std::string> substitutes;
};

const std::vector<Substitute>& Table() {
  // Built once, on the first call.
  static const std::vector<Substitute> table = {
      {"宋体", {"AR PL SungtiL GB", "AR PL UMing CN", "Noto Serif CJK SC"}},
      {"SimSun", {"AR PL SungtiL GB", "AR PL UMing CN", "Noto Serif CJK SC"}},
      {"新宋体", {"AR PL SungtiL GB", "AR PL UMing CN", "Noto Serif CJK SC"}},
      {"NSimSun", {"AR PL SungtiL GB", "AR PL UMing CN", "Noto Serif CJK SC"}},
      {"黑体", {"Noto Sans CJK SC"}},
      {"SimHei", {"Noto Sans CJK SC"}},
      {"Arial", {"Liberation Sans"}},
      {"Times New Roman", {"Liberation Serif"}},
      {"Courier New", {"Liberation Mono"}},
  };
  return table;
}

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

std::vector<std::string> FontSubstitutes(const std::string& family) {
  for (const auto& s : Table())
    if (Q(s.family).compare(Q(family), Qt::CaseInsensitive) == 0) return s.substitutes;
  return {};
}

void InstallFontSubstitutes() {
  // The flag makes every later call return at once.
  static bool done = false;
  if (done) return;
  done = true;
  for (const auto& s : Table()) {
    QStringList list;
    for (const auto& f : s.substitutes) list << Q(f);
    QFont::insertSubstitutions(Q(s.family), list);
  }
}

std::string ResolveFontFamily(const std::string& family) {
  // The installed families are queried afresh on every call.
  const QStringList installed = QFontDatabase::families();
  auto has = [&](const std::string& f) { return installed.contains(Q(f), Qt::CaseInsensitive); };
  if (has(family)) return family;
  for (const auto& f : FontSubstitutes(family))
    if (has(f)) return f;
  return family;
}

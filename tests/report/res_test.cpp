// The localized string table: built-in texts, lookups, translation files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "rvlRes.h"
#include "rvlXML.h"
#include "rvs_messages.h"
#include "rvs_stream.h"

namespace fs = std::filesystem;

namespace {
// Tests the localized string table: its built-in texts and case-insensitive lookups, the
// well-formedness of the built-in tables, the script messages that read through it, loading and
// saving translation files, and listing translation names. The table is a process-wide singleton
// reached through Instance(), so each test resets it before and after running. Tests that need
// files write them into a temporary directory that belongs to the fixture and is removed
// afterwards. Tests that build their own TrvlResources objects use separate tables, so they never
// touch the shared one.
class ResourcesTest : public ::testing::Test {
 protected:
  // Reset runs first so that a translation loaded by an earlier test cannot change the texts this
  // test expects.
  void SetUp() override {
    TrvlResources::Reset();
    // Adding the process id to the directory name keeps two test processes from writing into the
    // same directory.
    dir_ = fs::temp_directory_path() / ("lumeno_res_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  // Reset runs again on teardown because a test may have loaded a translation into the singleton.
  // The whole directory is then removed, together with every file Write created.
  void TearDown() override {
    TrvlResources::Reset();
    fs::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& bytes) {
    // The file is opened in binary mode so that the CR LF line ends in the test strings reach the
    // file unchanged.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  fs::path dir_;
};
}  // namespace

// Keys are matched without regard to case, so "CLERRORS" finds the same text as "clErrors".
// Numeric keys are plain strings, and a key the table lacks comes back unchanged, so "abc" gives
// "abc".
TEST_F(ResourcesTest, LooksUpBuiltInTexts) {
  auto& r = TrvlResources::Instance();
  struct Case { const char* key; const char* text; } cases[] = {
      {"clErrors", "发生下列的错误:"}, {"xrCantFindClass", "不明的类别"}, {"prDupl", "重复的名称"},
      {"prInvProp", "无效属性值"},     {"mbError", "错误"},               {"clDSNotExist", "数据库 \"%s\" 不存在"},
      {"CLERRORS", "发生下列的错误:"}, {"1", "确定"},                     {"207", "其它"},  // "!" removed
      {"2000", "对象查看器"},          {"oiProp", "属性"},                 {"abc", "abc"},   // unknown key
  };
  // The key is streamed into the failure message, so a mismatch shows which case broke.
  for (const auto& c : cases) EXPECT_EQ(r.Get(c.key), c.text) << c.key;
  // The integer overload gives the same text as the string key "2", so numeric keys can be looked
  // up either way.
  EXPECT_EQ(r.Get(2), "取消");
  // The code page of the built-in table is 936 until a loaded file sets another one.
  EXPECT_EQ(r.CodePage(), 936);
}

// Each table's text is split on '\n' by hand. Empty lines and lines starting with '#' are skipped,
// and each remaining line must have a tab with a non-empty key before it.
TEST_F(ResourcesTest, BuiltInTablesAreWellFormed) {
  // Every non-comment line is KEY<TAB>TEXT, and no key is given two texts.
  for (const auto& t : TrvlResources::BuiltinTables()) {
    std::map<std::string, std::string> seen;
    std::string_view all(t.Text);
    int lineNo = 0;
    while (!all.empty()) {
      size_t end = all.find('\n');
      std::string line(all.substr(0, end));
      // When no newline is left, find returns npos, so the line takes the rest of the text and the
      // view is emptied. That ends the loop after the last unterminated line.
      all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
      ++lineNo;
      if (line.empty() || line[0] == '#') continue;
      size_t tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos) << t.Name << ":" << lineNo << ": " << line;
      ASSERT_GT(tab, 0u) << t.Name << ":" << lineNo;
      std::string key = line.substr(0, tab);
      // emplace fails only for a key that is already in the map. Keys are compared exactly here,
      // so two keys that differ only in case both pass.
      EXPECT_TRUE(seen.emplace(key, line.substr(tab + 1)).second) << t.Name << ": duplicate key " << key;
    }
    // More than five entries per table guards against a table that parses but is nearly empty.
    EXPECT_GT(seen.size(), 5u) << t.Name;
  }
}

// Every key that RvsMessageKeys lists must be present in the table, so a script message can never
// fall back to its bare key.
TEST_F(ResourcesTest, ScriptMessagesFollowTheTable) {
  auto& r = TrvlResources::Instance();
  for (const auto& key : RvsMessageKeys()) EXPECT_TRUE(r.Has(key)) << key;
  EXPECT_EQ(RvsMessage("SIdRedeclared"), "Identifier redeclared: ");
  Write("x.rvc",
        "<?xml version=\"1.1\"?><Resources CodePage=\"936\">"
        "<StrRes Name=\"SIdRedeclared\" Text=\"标识符重复: \"/></Resources>");
  // After loading the file, RvsMessage returns the translated text. Script messages therefore read
  // the table each time they are asked for, not a copy taken earlier.
  r.LoadFromFile((dir_ / "x.rvc").string());
  EXPECT_EQ(RvsMessage("SIdRedeclared"), "标识符重复: ");
}

// The attribute value is XML-unescaped once by the parser and then unescaped again by the table.
// "&#38;#34;" first becomes "&#34;" and then a quote, and "&#38;#13;&#38;#10;" ends up as CR LF.
TEST_F(ResourcesTest, TranslationFileTextsAreEscapedTwice) {
  auto& r = TrvlResources::Instance();
  // &#38;#34; is an escaped quote inside an escaped attribute.
  Write("de.rvc",
        "<?xml version=\"1.1\"?>\r\n<Resources CodePage=\"1252\">\r\n"
        "  <StrRes Name=\"mbError\" Text=\"Fehler &#38;#34;x&#38;#34;\"/>\r\n"
        "  <StrRes Name=\"new\" Text=\"Zeile1&#38;#13;&#38;#10;Zeile2\"/>\r\n"
        "</Resources>\r\n");
  // Loading overlays the built-in table: keys named in the file replace their texts, a new key
  // ("new") is added, and every other key keeps its built-in text.
  r.LoadFromFile((dir_ / "de.rvc").string());
  EXPECT_EQ(r.Get("mbError"), "Fehler \"x\"");
  EXPECT_EQ(r.Get("new"), "Zeile1\r\nZeile2");
  EXPECT_EQ(r.Get("clErrors"), "发生下列的错误:") << "untouched keys keep the built-in text";
  // The CodePage attribute of the Resources element replaces the code page of the table.
  EXPECT_EQ(r.CodePage(), 1252);
}

TEST_F(ResourcesTest, SavedTableLoadsBack) {
  // Two local tables are used, so the round trip does not go through the singleton. The text for
  // "q" holds quotes, '&', '<', '>' and a newline, so saving has to escape every one of them.
  TrvlResources a;
  a.Set("q", "say \"hi\" & <go>\n");
  a.Set("zh", "姓名");
  std::string file = (dir_ / "t.rvc").string();
  a.SaveToFile(file);
  TrvlResources b;
  b.LoadFromFile(file);
  EXPECT_EQ(b.Get("q"), "say \"hi\" & <go>\n");
  EXPECT_EQ(b.Get("zh"), "姓名");
}

// Entry "a" is read before the parse fails on "<oops>". The load raises "Invalid file format", and
// "a" remains in the table afterwards.
TEST_F(ResourcesTest, MalformedFileKeepsEntriesReadBeforeTheFault) {
  TrvlResources r;
  Write("bad.rvc",
        "<?xml version=\"1.1\"?><Resources CodePage=\"936\">"
        "<StrRes Name=\"a\" Text=\"A\"/><StrRes Name=\"b\" Text=\"B\"<oops></Resources>");
  try {
    r.LoadFromFile((dir_ / "bad.rvc").string());
    FAIL() << "a malformed table must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid file format");
  }
  EXPECT_EQ(r.Get("a"), "A");
  Write("other.rvc", "<?xml version=\"1.1\"?><Something/>");
  // A well-formed file whose root element is not Resources raises a TrvlInvalidXMLException, not
  // the generic format error.
  EXPECT_THROW(r.LoadFromFile((dir_ / "other.rvc").string()), TrvlInvalidXMLException);
}

// Only files whose extension is ".rvc", in any case, are listed. Each name loses its extension,
// gets a capital first letter and lower-case letters after it, and the list is sorted, so
// "GERMAN.rvc" gives "German".
TEST_F(ResourcesTest, TranslationNamesAreSortedAndCapitalised) {
  Write("GERMAN.rvc", "<?xml version=\"1.1\"?><Resources/>");
  Write("chinese.RVC", "<?xml version=\"1.1\"?><Resources/>");
  Write("readme.txt", "x");
  auto names = TrvlResources::TranslationNames(dir_.string());
  EXPECT_EQ(names, (std::vector<std::string>{"Chinese", "German"}));
  TrvlResources r;
  // Loading a translation that has no file neither raises nor adds entries, so a fresh local table
  // still holds zero entries.
  r.LoadTranslation(dir_.string(), "nosuch");  // a missing translation is skipped
  EXPECT_EQ(r.Count(), 0u);
}

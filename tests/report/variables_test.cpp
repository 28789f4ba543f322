// Variables with categories, the variant-keyed array, resolving variables
// that are expressions, styles, style sheets and Apply.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "component_fixture.h"
#include "rvlCodePage.h"
#include "rvlStyles.h"
#include "rvlVariables.h"
#include "rvlXML.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {
// Runs f and returns the message of the Exception it throws, or the marker "(no error)" if it
// returns normally. Tests compare against that marker to assert that a call did or did not throw.
// Exceptions of other types are not caught and fail the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// Collects item names in index order, including the header entries with their leading space.
// Comparing the result checks both membership and order.
std::vector<std::string> Names(const TrvlVariables& v) {
  std::vector<std::string> out;
  for (int i = 0; i < v.Count(); ++i) out.push_back(v.Items(i).Name);
  return out;
}

// Entries whose name starts with a space act as category headers: " Sales" heads Total and Tax,
// and " Misc" heads Note. Every test that changes the collection starts from a fresh copy of this
// layout.
TrvlVariables SalesExample() {
  TrvlVariables v;
  for (const char* name : {" Sales", "Total", "Tax", " Misc", "Note"}) v.Add().Name = name;
  return v;
}

// Reads the whole file as raw bytes; binary mode keeps the line endings as written. If the file
// can't be opened, the result is an empty string.
std::string ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A text view as styles see it.
class TStyledView : public TTestView, public TrvlStyledView {
 public:
  using TTestView::TTestView;
  // The style name is a plain public field, so tests can set it before Apply and read back what
  // Apply left in it.
  std::string StyleName() const override { return Style; }
  void SetStyleName(const std::string& name) override { Style = name; }
  // Keeps the colour and font, and copies the frame only when one is passed. The static cast
  // relies on StyleTest having installed a maker that builds TTestFrame objects.
  void ApplyStyle(int64_t color, const TrvlFont& font, const TrvlPersistent* frame) override {
    Color = color;
    SetFont(font);
    if (frame) Frame = static_cast<const TTestFrame&>(*frame);
  }
  std::string Style;
};

class VariablesTest : public ComponentTest {};

// SetUp installs a frame maker so that every style item gets a TTestFrame. TearDown resets it to
// nullptr so that later tests start without it. Path names files inside the temporary directory,
// which the fixture removes.
class StyleTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    SetStyleFrameMaker([] { return std::make_unique<TTestFrame>(); });
    // An ASSERT in SetUp stops the test when the temporary directory could not be created.
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override {
    SetStyleFrameMaker(nullptr);
    ComponentTest::TearDown();
  }
  std::string Path(const char* name) { return dir_.filePath(name).toStdString(); }
  QTemporaryDir dir_;
};
}  // namespace

// Categories lists the header names without their leading space. CategoryVariables matches the
// category without regard to case ("sales") and returns the entries between that header and the
// next one. An unknown category gives an empty list.
TEST_F(VariablesTest, Categories) {
  TrvlVariables v = SalesExample();
  EXPECT_EQ(v.Categories(), (std::vector<std::string>{"Sales", "Misc"}));
  EXPECT_EQ(v.CategoryVariables("sales"), (std::vector<std::string>{"Total", "Tax"}));
  EXPECT_EQ(v.CategoryVariables("Misc"), (std::vector<std::string>{"Note"}));
  EXPECT_EQ(v.CategoryVariables("None"), (std::vector<std::string>{}));

  // Each case changes its own fresh copy. AddVariable appends at the end of its category (Rate
  // after Tax, Extra after Note). Adding "note" to Sales changes no names, because Note already
  // exists under Misc. DeleteCategory removes the header and its members. DeleteVariable ignores
  // case. Set with a new name appends at the very end, which is inside the last category.
  struct Case {
    std::function<void(TrvlVariables&)> change;
    std::vector<std::string> names;
  } cases[] = {
      {[](TrvlVariables& x) { x.AddVariable("Sales", "Rate", 0.17); }, {" Sales", "Total", "Tax", "Rate", " Misc", "Note"}},
      {[](TrvlVariables& x) { x.AddVariable("Misc", "Extra", 1); }, {" Sales", "Total", "Tax", " Misc", "Note", "Extra"}},
      {[](TrvlVariables& x) { x.AddVariable("Sales", "note", 5); }, {" Sales", "Total", "Tax", " Misc", "Note"}},
      {[](TrvlVariables& x) { x.DeleteCategory("Sales"); }, {" Misc", "Note"}},
      {[](TrvlVariables& x) { x.DeleteCategory("Misc"); }, {" Sales", "Total", "Tax"}},
      {[](TrvlVariables& x) { x.DeleteVariable("TAX"); }, {" Sales", "Total", " Misc", "Note"}},
      {[](TrvlVariables& x) { x.Set("New", 1); }, {" Sales", "Total", "Tax", " Misc", "Note", "New"}},
  };
  for (const auto& k : cases) {
    TrvlVariables x = SalesExample();
    k.change(x);
    EXPECT_EQ(Names(x), k.names);
  }
  v.AddVariable("Sales", "note", 5);
  EXPECT_EQ(v.Get("Note").AsInt64(), 5);  // an existing variable only takes the value

  // The empty category means the entries before the first header. Free, added with "", lands right
  // after Loose and ahead of " Group"; Inside belongs to Group and is left out.
  TrvlVariables top;
  top.Add().Name = "Loose";
  top.AddVariable("", "Free", 1);
  top.Add().Name = " Group";
  top.Add().Name = "Inside";
  EXPECT_EQ(top.CategoryVariables(""), (std::vector<std::string>{"Loose", "Free"}));
}

// Set, Get and IndexOf all ignore case. The second Set therefore replaces the value of the same
// entry, and Count stays 1. An index past the end throws.
TEST_F(VariablesTest, ValuesByName) {
  TrvlVariables v;
  EXPECT_TRUE(v.Get("Missing").IsNull());
  v.Set("Title", "[Page]");
  v.Set("TITLE", "Report");
  EXPECT_EQ(v.Count(), 1);
  EXPECT_EQ(v.Get("title").AsString(), "Report");
  EXPECT_EQ(v.IndexOf("tItLe"), 0);
  EXPECT_TRUE(v.Add().Value.IsNull());  // new variables are null
  EXPECT_NE(ErrorOf([&] { v.Items(5); }), "(no error)");
}

// Saving writes a <variables> root with one <item> per entry, and header entries keep their
// leading space. Loading replaces the previous contents, so Stale is gone. Values come back as
// text, and a null value stays null.
TEST_F(VariablesTest, FilesKeepEntriesInOrder) {
  QTemporaryDir dir;
  std::string file = dir.filePath("vars.rvd").toStdString();
  TrvlVariables v = SalesExample();
  v.Set("Total", "SUM(<Price>) & \"元\"");
  v.Set("Tax", 12);
  v.SaveToFile(file);
  std::string text = ReadFile(file);
  EXPECT_NE(text.find("<variables>"), std::string::npos) << text;
  EXPECT_NE(text.find("<item Name=\" Sales\"/>"), std::string::npos) << text;

  TrvlVariables back;
  back.Set("Stale", 1);
  back.LoadFromFile(file);
  EXPECT_EQ(Names(back), Names(v));
  EXPECT_EQ(back.Get("Total").AsString(), "SUM(<Price>) & \"元\"");
  EXPECT_EQ(back.Get("Tax").AsString(), "12");  // variants come back as their text
  EXPECT_TRUE(back.Get("Note").IsNull());

  // A document with any other root loads as an empty collection. Elements other than item are
  // skipped, while the items around them are kept.
  struct Case {
    std::string document;
    std::vector<std::string> names;
  } cases[] = {
      {"<?xml version=\"1.0\"?><other><item Name=\"A\"/></other>", {}},
      {"<?xml version=\"1.0\"?><variables><item Name=\"A\"/><junk Name=\"B\"/><item Name=\"C\"/></variables>", {"A", "C"}},
  };
  for (const auto& k : cases) {
    TMemoryStream m(k.document);
    back.LoadFromStream(m);
    EXPECT_EQ(Names(back), k.names);
  }
  // The unclosed attribute quote makes the XML unreadable, which is reported as the generic format
  // error.
  TMemoryStream broken("<?xml version=\"1.0\"?><variables><item Name=\"A></variables>");
  EXPECT_EQ(ErrorOf([&] { back.LoadFromStream(broken); }), "Invalid file format");
}

// Keys are compared by their text form. The integer 1 and the string "1" share one slot, so three
// Sets leave two entries. A missing key reads as null.
TEST_F(VariablesTest, ArrayIsKeyedByText) {
  TrvlArray a;
  EXPECT_TRUE(a.Get(1).IsNull());
  a.Set(1, "one");
  a.Set("1", "uno");
  a.Set(2.5, "half");
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(a.Get(Variant("1")).AsString(), "uno");
  EXPECT_EQ(a.Get(2.5).AsString(), "half");
}

// A tiny evaluator: an expression is a sum of numbers and variable names.
TEST_F(VariablesTest, SelfReferencesAreReportedNotFollowed) {
  TrvlVariables v;
  v.Set("Price", "10");
  v.Set("Total", "Price + Tax");
  v.Set("Tax", "2");
  v.Set("A", "B + 1");
  v.Set("B", "C");
  v.Set("C", "A");
  v.Set("Self", "Self");
  v.Set("Number", 7);
  v.Set("Lines", "x\r\ny");
  TrvlVariableResolver r;
  // Splits the expression on '+', trims each term and adds it up. A term starting with a digit is
  // parsed as a number; any other term is resolved as a variable through the same resolver. That
  // recursion is what lets the resolver see cycles. For example, Total gives "Price + Tax", which
  // resolves to 10 + 2 = 12.
  std::function<Variant(const std::string&)> eval = [&](const std::string& e) -> Variant {
    int64_t sum = 0;
    size_t start = 0;
    // Using <= lets the term after the last '+' run once; the break on npos ends the loop.
    while (start <= e.size()) {
      size_t plus = e.find('+', start);
      std::string term = e.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
      term.erase(0, term.find_first_not_of(' '));
      term.erase(term.find_last_not_of(' ') + 1);
      sum += std::isdigit(static_cast<unsigned char>(term[0])) ? std::stoll(term) : r.Resolve(v, term, eval).AsInt64();
      if (plus == std::string::npos) break;
      start = plus + 1;
    }
    return Variant(sum);
  };
  // Number holds an integer rather than text, so it comes back as 7 without going through eval.
  EXPECT_EQ(r.Resolve(v, "Total", eval).AsInt64(), 12);
  EXPECT_EQ(r.Resolve(v, "Number", eval).AsInt64(), 7);
  EXPECT_EQ(r.Resolve(v, "Lines", eval).AsString(), "x\r\ny");  // text with a line break is not an expression
  EXPECT_TRUE(r.Resolve(v, "Missing", eval).IsNull());
  // The resolver keeps the chain of names it is inside. Reaching a name already on that chain
  // raises an error that spells out the whole loop, A -> B -> C -> A. A variable naming itself
  // gives a one-step loop.
  EXPECT_EQ(ErrorOf([&] { r.Resolve(v, "A", eval); }), "变量 \"A\" 引用了自身: A -> B -> C -> A");
  EXPECT_EQ(ErrorOf([&] { r.Resolve(v, "Self", eval); }), "变量 \"Self\" 引用了自身: Self -> Self");
  EXPECT_FALSE(r.Resolving());  // the chain is unwound after the error
  // Resolving still works after the error, because the chain was emptied.
  EXPECT_EQ(r.Resolve(v, "Total", eval).AsInt64(), 12);
}

// Add names items "StyleN" with the smallest unused N. SetName rejects a name that differs from
// another item's only in case, and leaves the old name in place. Later, deleting STYLE2 at index 1
// frees the number 2 for the next Add, even though Style3 already exists. Find ignores case. A new
// item has a transparent colour and a 10-point Arial font.
TEST_F(StyleTest, NamesAreUniqueInACollection) {
  TrvlStyles styles;
  TrvlStyleItem& s1 = styles.Add();
  TrvlStyleItem& s2 = styles.Add();
  EXPECT_EQ(s1.Name(), "Style1");
  EXPECT_EQ(s2.Name(), "Style2");
  EXPECT_EQ(ErrorOf([&] { s2.SetName("style1"); }), "Duplicate name");
  EXPECT_EQ(s2.Name(), "Style2");
  s2.SetName("STYLE2");  // its own name in another case
  styles.Add();
  styles.Delete(1);
  EXPECT_EQ(styles.Add().Name(), "Style2");  // the gap between Style1 and Style3
  EXPECT_EQ(styles.GetList(), (std::vector<std::string>{"Style1", "Style3", "Style2"}));
  EXPECT_EQ(styles.Find("style3"), &styles.Items(1));
  EXPECT_EQ(s1.Color, clTransparent);
  EXPECT_EQ(s1.Font.Name(), "Arial");
  EXPECT_EQ(s1.Font.Size(), 10);
}

// Apply visits the report's styled views. A view whose style name matches an item without regard
// to case ("title" and "Title") gets that item's colour, font and frame, and keeps its own
// spelling of the name. A name with no matching item is cleared and the view is otherwise left
// alone, so its colour stays transparent. An empty name stays empty.
TEST_F(StyleTest, ApplyGivesViewsTheirStyleAndClearsUnknownOnes) {
  TTestReport report;
  auto* page = new TTestPage(&report);
  auto* title = new TStyledView(page);
  auto* gone = new TStyledView(page);
  auto* plain = new TStyledView(page);
  title->Style = "title";
  gone->Style = "Gone";
  TrvlStyles styles(&report);
  TrvlStyleItem& s = styles.Add();
  s.SetName("Title");
  s.Color = 0xFF;
  s.Font.SetName("宋体");
  s.Font.SetStyle(fsBold);
  // Frame() is cast to TTestFrame because the fixture's maker built it.
  static_cast<TTestFrame*>(s.Frame())->Typ = 9;
  styles.Apply();
  EXPECT_EQ(title->Color, 0xFF);
  EXPECT_EQ(title->Font().Name(), "宋体");
  EXPECT_EQ(title->Font().Style(), static_cast<uint32_t>(fsBold));
  EXPECT_EQ(title->Frame.Typ, 9u);
  EXPECT_EQ(title->Style, "title");
  EXPECT_EQ(gone->Style, "");
  EXPECT_EQ(gone->Color, clTransparent);
  EXPECT_EQ(plain->Style, "");
}

// The file has a <style> root carrying the collection's Name. Each item's frame properties are
// written as attributes such as Frame.Typ.
TEST_F(StyleTest, StyleFilesAndSheets) {
  TTestReport report;
  auto* view = new TStyledView(new TTestPage(&report));
  view->Style = "Header";
  TrvlStyles styles(&report);
  styles.Name = "蓝色";
  TrvlStyleItem& h = styles.Add();
  h.SetName("Header");
  h.Color = 0xC0C0C0;
  h.Font.SetName("黑体");
  h.Font.SetSize(14);
  static_cast<TTestFrame*>(h.Frame())->Typ = 15;
  // This item becomes "Style1", because the first item was renamed to Header.
  styles.Add();
  styles.SaveToFile(Path("blue.rvy"));
  std::string text = ReadFile(Path("blue.rvy"));
  // The classic header: attribute strings in the system code page.
  EXPECT_NE(text.find("<style Name=\"" + Utf8ToCodePage("蓝色", 936) + "\">"), std::string::npos);
  EXPECT_NE(text.find("Frame.Typ=\"15\""), std::string::npos) << text;

  TrvlStyles back(&report);
  // Besides restoring the name and the items, loading applies the styles, so the view styled
  // "Header" takes the grey colour and the 14-point font.
  back.LoadFromFile(Path("blue.rvy"));  // loading applies
  EXPECT_EQ(back.Name, "蓝色");
  EXPECT_EQ(back.GetList(), (std::vector<std::string>{"Header", "Style1"}));
  EXPECT_EQ(back.Items(0).Font.Size(), 14);
  EXPECT_EQ(static_cast<TTestFrame*>(back.Items(0).Frame())->Typ, 15u);
  EXPECT_EQ(view->Font().Name(), "黑体");
  EXPECT_EQ(view->Color, 0xC0C0C0);

  // A sheet holds whole style collections. Assign copies one in; saving and loading keep their
  // order. Find ignores case, and Delete shifts the later collections down.
  TrvlStyleSheet sheet;
  sheet.Add().Assign(styles);
  TrvlStyles& red = sheet.Add();
  red.Name = "Red";
  red.Add().Color = 0xFF;
  sheet.SaveToFile(Path("sheet.xml"));
  TrvlStyleSheet sheetBack;
  sheetBack.LoadFromFile(Path("sheet.xml"));
  EXPECT_EQ(sheetBack.GetList(), (std::vector<std::string>{"蓝色", "Red"}));
  EXPECT_EQ(sheetBack.Find("red")->Items(0).Color, 0xFF);
  EXPECT_EQ(sheetBack.Find("蓝色")->Items(0).Font.Name(), "黑体");
  sheetBack.Delete(0);
  EXPECT_EQ(sheetBack.IndexOf("Red"), 0);
}

// Loading does not stop at a bad item. The unreadable colour and the duplicate "a" of "A" are
// gathered into one exception thrown after the whole document is read. All three items are still
// added, and B keeps its colour of 255.
TEST_F(StyleTest, BadStyleFilesSayWhatIsWrong) {
  TrvlStyles styles;
  TMemoryStream m(
      "<?xml version=\"1.0\"?><style Name=\"S\"><item Name=\"A\" Color=\"red\"/><item Name=\"a\"/>"
      "<item Name=\"B\" Color=\"255\"/></style>");
  std::string error = ErrorOf([&] { styles.LoadFromStream(m); });
  EXPECT_NE(error.find("Duplicate name"), std::string::npos) << error;
  EXPECT_NE(error, "(no error)");
  EXPECT_EQ(styles.Count(), 3);  // everything readable is in
  EXPECT_EQ(styles.Find("B")->Color, 255);

  // A document with another root empties the collection without an error. Truncated XML raises the
  // generic format error.
  TMemoryStream other("<?xml version=\"1.0\"?><stylesheet/>");
  styles.LoadFromStream(other);
  EXPECT_EQ(styles.Count(), 0);
  TMemoryStream broken("<?xml version=\"1.0\"?><style><item Name=\"A");
  EXPECT_EQ(ErrorOf([&] { styles.LoadFromStream(broken); }), "Invalid file format");
}

// The report keeps variables and styles in templates as PropData records.
TEST_F(StyleTest, VariablesAndStylesAsPropDataRecords) {
  // Both collections write into one writer. ParsePropData returns (record name, value) pairs in
  // the order they were written. Reading back restores the header entries, the values and the
  // frame properties.
  TrvlPropDataWriter w;
  TrvlVariables vars = SalesExample();
  vars.Set("Total", "SUM(<价格>)");
  vars.WriteRecord(w, true);
  TrvlStyles styles;
  styles.Add().SetName("标题");
  static_cast<TTestFrame*>(styles.Items(0).Frame())->Typ = 4;
  styles.WriteRecord(w, true);

  auto records = ParsePropData(w.Data());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].first, "Variables");
  EXPECT_EQ(records[1].first, "Style");
  TrvlVariables varsBack;
  varsBack.ReadRecord(records[0].second, true);
  EXPECT_EQ(Names(varsBack), Names(vars));
  EXPECT_EQ(varsBack.Get("total").AsString(), "SUM(<价格>)");
  TrvlStyles stylesBack;
  stylesBack.ReadRecord(records[1].second, true);
  ASSERT_EQ(stylesBack.Count(), 1);
  EXPECT_EQ(stylesBack.Items(0).Name(), "标题");
  EXPECT_EQ(static_cast<TTestFrame*>(stylesBack.Items(0).Frame())->Typ, 4u);

  // A record must be a list whose items are each lists holding one string. Anything else is
  // rejected with a message that names what is wrong.
  TrvlPropValue notAList;
  notAList.type = TrvlPropValue::vaLString;
  EXPECT_EQ(ErrorOf([&] { varsBack.ReadRecord(notAList, true); }), "A collection record must be a list");
  TrvlPropValue badItem;
  badItem.type = TrvlPropValue::vaList;
  badItem.items.push_back(notAList);
  EXPECT_EQ(ErrorOf([&] { stylesBack.ReadRecord(badItem, true); }), "A collection item must be a list holding one string");
  EXPECT_EQ(Names(varsBack), Names(vars));  // a bad record leaves the collection as it was
}

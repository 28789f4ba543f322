// The class registry, the component tree and the template serializer, with
// the test-only classes of component_fixture.h.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "component_fixture.h"
#include "rvlCodePage.h"
#include "rvlXML.h"
#include "rvlXMLNameIndex.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"

namespace {
// Tests the class registry, the component tree and the XML template serializer with the test
// classes of component_fixture.h. Registered property tables drive both reading and writing:
// writing skips defaults and values equal to an ancestor, while reading turns bad attribute values
// into error lines and leaves the property as it was. Loading builds the tree element by element,
// checks and makes up names, and resolves references only after the whole tree is read. The tests
// also check that the fast paths for memo text, floats and per-class attribute lookup give what
// the general conversions give, and that names, references and legacy strings go through the code
// page in force at the time.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// Saves into a memory stream and returns its bytes. With children false, only the component itself
// is written.
std::string Save(TrvlComponent& c, bool children = true) {
  TMemoryStream s;
  c.SaveToStream(s, children);
  return s.Data();
}

// Prefixes the UTF-8 XML header. A document with this header is read as UTF-8, not as code-page
// bytes.
void Load(TrvlComponent& c, const std::string& body) {
  TMemoryStream s(kHeader + body);
  c.LoadFromStream(s);
}

// The attribute text a view writes, through a one-object document.
std::string Attributes(TrvlComponent& c) {
  // A new serializer per call, so no state from an earlier write can change the attribute text.
  TrvlXMLSerializer s;
  return s.WriteProperties(c);
}

// Lists names in the order of AllObjects, a depth-first walk that does not include the report
// itself.
std::vector<std::string> Names(const TrvlComponent& c) {
  std::vector<std::string> out;
  for (TrvlComponent* o : c.AllObjects()) out.push_back(o->Name());
  return out;
}

// A report with a page holding a memo and a view that refers to the memo.
void BuildReport(TTestReport& r) {
  // The title and the memo text hold '<', '&', quotes and CR LF, so saving must escape them and
  // loading must restore them.
  r.Title = "证书 <1>";
  auto* page = new TTestPage(&r);
  page->SetName("Page1");
  auto* memo = new TTestMemo(page);
  memo->SetName("Memo1");
  memo->SetBounds(10, 20, 300.5, 18.89765);
  memo->Memo.SetText(u"姓名\r\nline \"2\" & <3>");
  memo->Frame.Typ = 9;
  memo->Lines = "x\r\ny";
  memo->OnBeforePrint = "Memo1OnBeforePrint";
  memo->Value = Variant(std::string("v"));
  // The length is given explicitly so that the embedded zero byte stays part of the blob.
  memo->Blob = std::string("\x00\x01\xFF", 3);
  auto* view = new TTestView(page);
  view->SetName("View1");
  // A reference to an object that comes earlier in the same tree. On load it resolves through the
  // name "Memo1".
  view->DataSet = memo;
  view->SetVisible(false);
  view->Font().SetName("宋体");
  view->Font().SetStyle(fsBold | fsItalic);
}
}  // namespace

// Properties are listed base class first. A property redeclared by a descendant stays in its base
// position but carries the descendant's type and default, so Align appears fourth and defaults to
// haCenter. FindProperty ignores case.
TEST_F(ComponentTest, RegistryListsPropertiesBaseFirstWithRedeclarationsInPlace) {
  const TrvlClassInfo* memo = TrvlClassRegistry::Instance().Find("trvltestmemoview");
  ASSERT_NE(memo, nullptr);
  std::vector<std::string> names;
  for (const TrvlPropInfo* p : memo->Properties()) names.push_back(p->name);
  std::vector<std::string> expected = {"Name", "Tag", "Description", "Align", "Left", "Top", "Width", "Height",
                                       "GroupIndex", "Restrictions", "Visible", "Color", "Font", "ParentFont",
                                       "Frame", "DataSet", "PageLink", "Lines", "OnBeforePrint", "Value", "OnHostClick"};
  EXPECT_EQ(names, expected);
  const TrvlPropInfo* align = memo->FindProperty("ALIGN");
  ASSERT_NE(align, nullptr);
  EXPECT_EQ(align->defaultValue, haCenter);  // the memo's redeclaration
  EXPECT_EQ(align->typeName, "TrvlTestHAlign");
  EXPECT_EQ(align->enumInfo->names[2], "haCenter");
  EXPECT_EQ(memo->FindProperty("Visible")->typeName, "Boolean");
  EXPECT_EQ(memo->FindProperty("Left")->typeName, "Extended");
  EXPECT_EQ(memo->FindProperty("Color")->typeName, "TColor");
  EXPECT_EQ(memo->FindProperty("Font")->kind, TrvlPropKind::pkObject);
  EXPECT_TRUE(memo->FindProperty("OnHostClick")->ReadOnly());
  EXPECT_FALSE(memo->FindProperty("Left")->ReadOnly());
  EXPECT_EQ(memo->FindProperty("Restrictions")->enumInfo->names[2], "rfDontMove");
  EXPECT_EQ(memo->FindProperty("Nope"), nullptr);
  EXPECT_TRUE(memo->InheritsFrom("TrvlReportComponent"));
  EXPECT_FALSE(TrvlClassRegistry::Instance().Find("TrvlReportComponent")->CanCreate());
  // Unregister refuses a class that still has a registered descendant, here TrvlTestMemoView.
  EXPECT_THROW(TrvlClassRegistry::Instance().Unregister("TrvlTestView"), Exception);  // has a descendant
}

// Properties set through the registry's setters change the object directly. An enumeration set by
// ordinal 2 becomes haCenter, and getObject returns the nested font, which has its own class info.
TEST_F(ComponentTest, PropertyGettersAndSettersGoThroughTheRegistry) {
  TTestView v;
  const TrvlClassInfo* cls = v.ClassInfo();
  cls->FindProperty("Left")->set(v, Variant(12.5));
  cls->FindProperty("Visible")->set(v, Variant(false));
  cls->FindProperty("Align")->set(v, Variant(2));
  EXPECT_EQ(v.Left(), 12.5);
  EXPECT_FALSE(v.Visible());
  EXPECT_EQ(v.HAlign, haCenter);
  EXPECT_EQ(cls->FindProperty("Top")->get(v).AsDouble(), 0);
  TrvlPersistent* font = cls->FindProperty("Font")->getObject(v);
  ASSERT_NE(font, nullptr);
  font->ClassInfo()->FindProperty("Name")->set(*font, Variant("Courier New"));
  EXPECT_EQ(v.Font().Name(), "Courier New");
}

// All the cases change one memo in turn, so the changes accumulate. Each check looks for the
// attribute with a leading space, so that "Text=" cannot match inside "Lines.Text=".
TEST_F(ComponentTest, WritesPropertiesByKind) {
  TTestReport r;
  auto* page = new TTestPage(&r);
  auto* memo = new TTestMemo(page);
  memo->SetName("Memo1");
  struct Case {
    std::function<void()> change;
    std::string attribute;
  } cases[] = {
      {[&] { memo->Memo.SetText(u"a\r\nb"); }, "Text=\"a&#13;&#10;b\""},
      {[&] { memo->SetVisible(false); }, "Visible=\"False\""},
      {[&] { memo->Frame.Typ = 9; }, "Frame.Typ=\"9\""},
      {[&] { memo->Restrictions = rfDontMove | rfDontSize; }, "Restrictions=\"6\""},
      {[&] { memo->HAlign = haBlock; }, "Align=\"haBlock\""},
      {[&] { memo->SetLeft(297 * 3.77953); }, "Left=\"1122.52041\""},
      {[&] { memo->Color = 0; }, "Color=\"0\""},
      {[&] { memo->Lines = "a\r\nb"; }, "Lines.Text=\"a&#13;&#10;b\""},
      {[&] { memo->OnBeforePrint = "Proc"; }, "OnBeforePrint=\"Proc\""},
      {[&] { memo->Description = "姓名"; }, "Description=\"\xD0\xD5\xC3\xFB\""},  // system code page
      {[&] { memo->Font().SetHeight(-16); }, "Font.Height=\"-16\""},
      {[&] { memo->Blob = "AB"; }, "PropData=\"0442" "6C6F620A020000004142\""},
  };
  // The full attribute text is added to the message so that a failure shows what was written.
  for (const auto& c : cases) {
    c.change();
    EXPECT_NE(Attributes(*memo).find(" " + c.attribute), std::string::npos) << c.attribute << "\n" << Attributes(*memo);
  }
  std::string text = Attributes(*memo);
  // Defaults and unstored properties are not written.
  for (const char* absent : {"Visible=\"True\"", "GroupIndex=", "OnHostClick", " Name=", "Font.Size"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  // A fresh memo writes neither Visible, which is at its default, nor any Font. attribute, since
  // its font follows the parent.
  TTestMemo fresh;
  EXPECT_EQ(Attributes(fresh).find("Visible"), std::string::npos);
  EXPECT_EQ(Attributes(fresh).find("Font."), std::string::npos);  // follows the parent font
  // Left is written even at 0, because without an ancestor floats are always stored.
  EXPECT_NE(Attributes(fresh).find(" Left=\"0\""), std::string::npos);  // floats always without ancestor
}

// Comma and point both work as the decimal separator, and blanks inside digits are dropped, so "1
// 000" reads as 1000.
TEST_F(ComponentTest, ReadsFloatsWithCommaPointAndBlanks) {
  struct Case { const char* text; double left; } cases[] = {{"12,5", 12.5}, {"12.5", 12.5}, {"1 000", 1000}};
  for (const auto& c : cases) {
    TTestView v;
    TrvlXMLSerializer s;
    s.ReadProperties(std::string("Left=\"") + c.text + "\"", v);
    EXPECT_EQ(v.Left(), c.left) << c.text;
    EXPECT_TRUE(s.Errors.Empty());
  }
}

// Each bad value must give exactly one error line, leave its property at the value it had, and
// still let the Top attribute after it apply. The reasons cover an unknown boolean, an enum
// ordinal or name out of range, a set bit outside the set, an integer overflow, trailing junk, a
// malformed reference and several broken PropData records.
TEST_F(ComponentTest, BadValuesBecomeErrorLinesAndKeepTheProperty) {
  struct Case { const char* attribute; std::function<bool(const TTestView&)> unchanged; } cases[] = {
      {"Visible=\"maybe\"", [](const TTestView& v) { return v.Visible(); }},
      {"Visible=\"2\"", [](const TTestView& v) { return v.Visible(); }},
      {"Align=\"7\"", [](const TTestView& v) { return v.HAlign == haLeft; }},
      {"Align=\"haNowhere\"", [](const TTestView& v) { return v.HAlign == haLeft; }},
      {"Restrictions=\"64\"", [](const TTestView& v) { return v.Restrictions == 0; }},
      {"GroupIndex=\"99999999999\"", [](const TTestView& v) { return v.GroupIndex == 0; }},
      {"GroupIndex=\"12a\"", [](const TTestView& v) { return v.GroupIndex == 0; }},
      {"Left=\"1.2.3\"", [](const TTestView& v) { return v.Left() == 0; }},
      {"Description=\"&#12a;\"", [](const TTestView& v) { return v.Description.empty(); }},
      {"PropData=\"0442\"", [](const TTestView& v) { return v.Blob.empty(); }},             // cut short
      {"PropData=\"04426C6F620AFFFFFF7F41\"", [](const TTestView& v) { return v.Blob.empty(); }},  // length past end
      {"PropData=\"XYZ\"", [](const TTestView& v) { return v.Blob.empty(); }},
      {"PropData=\"03466F6F0201\"", [](const TTestView& v) { return v.Blob.empty(); }},   // unknown record
  };
  for (const auto& c : cases) {
    TTestView v;
    TrvlXMLSerializer s;
    // Top comes after the bad attribute, which checks that reading goes on past the error.
    s.ReadProperties(std::string(c.attribute) + " Top=\"7\"", v);
    EXPECT_EQ(s.Errors.Count(), 1) << c.attribute;
    EXPECT_TRUE(c.unchanged(v)) << c.attribute;
    EXPECT_EQ(v.Top(), 7) << c.attribute;  // the other attributes still apply
  }
}

TEST_F(ComponentTest, ReadsEnumerationsByNameOrOrdinalAndCompactKeys) {
  TTestMemo m;
  TrvlXMLSerializer s;
  // Enum names are matched without regard to case. The compact keys l, t, w and h stand for the
  // bounds and u for the memo text, and "1,5" reads as 1.5.
  s.ReadProperties("Align=\"HARIGHT\" Visible=\"false\" l=\"1,5\" t=\"2\" w=\"3\" h=\"4\" u=\"\xE5\xA7\x93&#13;&#10;b\"", m);
  EXPECT_TRUE(s.Errors.Empty()) << s.Errors.Text();
  EXPECT_EQ(m.HAlign, haRight);
  EXPECT_FALSE(m.Visible());
  EXPECT_EQ(m.Left(), 1.5);
  EXPECT_EQ(m.Height(), 4);
  EXPECT_EQ(m.Memo.Strings(0), u"姓");
  EXPECT_EQ(m.Memo.Strings(1), u"b");
  // A numeric enum value is accepted too, and the memo text is replaced, not appended to.
  s.ReadProperties("Align=\"3\" x=\"\xD0\xD5\"", m);
  EXPECT_EQ(m.HAlign, haBlock);
  EXPECT_EQ(m.Memo.Text(), u"姓\r\n");
}

// Saving, loading and saving again must give the same bytes. Loaded must run once per object, and
// the forward-declared DataSet must point at the reloaded memo.
TEST_F(ComponentTest, RoundTripGivesIdenticalBytes) {
  TTestReport r;
  BuildReport(r);
  std::string first = Save(r);
  TTestReport again;
  TMemoryStream s(first);
  again.LoadFromStream(s);
  EXPECT_TRUE(again.Errors.Empty()) << again.Errors.Text();
  EXPECT_EQ(Save(again), first);
  // FindObject ignores case, so "memo1" finds Memo1.
  auto* memo = static_cast<TTestMemo*>(again.FindObject("memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Memo.Strings(1), u"line \"2\" & <3>");
  EXPECT_EQ(memo->Blob, std::string("\x00\x01\xFF", 3));
  EXPECT_EQ(memo->LoadedCalls, 1);
  EXPECT_EQ(static_cast<TTestView*>(again.FindObject("View1"))->DataSet.get(), memo);
  EXPECT_EQ(again.Title, "证书 <1>");
}

// An unknown class gives one error line with the localized "不明的类别" text. Its whole subtree is
// skipped, including the known TrvlTestView inside it, and the sibling after it still loads.
TEST_F(ComponentTest, UnknownClassIsSkippedWithItsSubtree) {
  TTestReport r;
  Load(r, "<TrvlTestReport><TrvlTestPage Name=\"Page1\"><TrvlNoSuchView Name=\"X\"><TrvlTestView Name=\"Inner\"/>"
          "</TrvlNoSuchView><TrvlTestView Name=\"After\" Top=\"3\"/></TrvlTestPage></TrvlTestReport>");
  EXPECT_EQ(r.Errors.Lines(), std::vector<std::string>{"不明的类别 TrvlNoSuchView"});
  EXPECT_EQ(Names(r), (std::vector<std::string>{"Page1", "After"}));
  EXPECT_EQ(r.FindObject("After")->Top(), 3);
}

// The top element is read like any other element: an unknown class there is
// an error line and nothing of its subtree is read.
TEST_F(ComponentTest, AnUnknownTopElementIsSkippedWithItsSubtree) {
  // The unknown top element skips the page inside it and also its own Title attribute, so the
  // report stays empty.
  TTestReport r;
  Load(r, "<Foo Title=\"x\"><TrvlTestPage Name=\"Page1\"/></Foo>");
  EXPECT_EQ(r.Errors.Lines(), std::vector<std::string>{"不明的类别 Foo"});
  EXPECT_TRUE(Names(r).empty());
  EXPECT_EQ(r.Title, "");
}

// In a file with a legacy header the attribute text is code-page bytes, and a
// character reference stands for one byte: the low 8 bits of its code.
TEST_F(ComponentTest, ReferencesInLegacyFilesAreBytesOfTheCodePage) {
  // Each reference keeps only its low 8 bits: 321 − 256 = 65 gives "A", and 20013 − 78 × 256 = 45
  // gives "-". "&#38;" is below 256, so it stays as it is.
  const struct {
    const char* attribute;
    const char* title;
  } cases[] = {{"&#321;", "A"}, {"&#214;&#208;", "中"}, {"&#20013;", "-"}, {"a&#38;b", "a&b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attribute);
    TTestReport r;
    // The header carries no encoding, and that makes this a legacy file whose attributes are
    // code-page bytes.
    TMemoryStream s(std::string("<?xml version=\"1.0\"?><TrvlTestReport Title=\"") + c.attribute + "\"/>");
    r.LoadFromStream(s);
    EXPECT_TRUE(r.Errors.Empty()) << r.Errors.Text();
    EXPECT_EQ(r.Title, c.title);
  }
}

// A refers to B, which comes after it. C names a missing object and D names an object in another
// module. Only D's name gives an error line, and every object still gets exactly one Loaded call.
TEST_F(ComponentTest, ForwardReferencesResolveAfterTheWholeTree) {
  TTestReport r;
  Load(r, "<TrvlTestReport><TrvlTestPage Name=\"Page1\"><TrvlTestView Name=\"A\" DataSet=\"B\"/>"
          "<TrvlTestView Name=\"C\" DataSet=\"Nobody\"/><TrvlTestView Name=\"D\" DataSet=\"Form1.X\"/>"
          "<TrvlTestView Name=\"B\"/></TrvlTestPage></TrvlTestReport>");
  EXPECT_EQ(static_cast<TTestView*>(r.FindObject("A"))->DataSet.get(), r.FindObject("B"));
  // A plain name that resolves to nothing leaves the reference unset without an error line.
  EXPECT_EQ(static_cast<TTestView*>(r.FindObject("C"))->DataSet.get(), nullptr);  // unresolved: unset
  EXPECT_EQ(r.Errors.Lines(), std::vector<std::string>{"Missing Form1.X"});
  for (const char* n : {"A", "B", "C", "D"}) EXPECT_EQ(static_cast<TTestView*>(r.FindObject(n))->LoadedCalls, 1) << n;
}

// Dotted attributes apply only to nested objects that A owns, never through a reference. So
// DataSet.Top and DataSet.Frame.Typ leave Target unchanged, while Frame.Typ, Font.Name and
// Lines.Text change A. Setting a font attribute turns ParentFont off.
TEST_F(ComponentTest, DottedNamesFollowOwnedObjectsNotReferences) {
  TTestReport r;
  Load(r, "<TrvlTestReport><TrvlTestPage Name=\"Page1\"><TrvlTestView Name=\"Target\"/>"
          "<TrvlTestView Name=\"A\" DataSet=\"Target\" DataSet.Top=\"99\" DataSet.Frame.Typ=\"15\" Frame.Typ=\"5\" "
          "Font.Name=\"Courier New\" Lines.Text=\"p&#13;&#10;q\"/></TrvlTestPage></TrvlTestReport>");
  auto* a = static_cast<TTestView*>(r.FindObject("A"));
  auto* target = static_cast<TTestView*>(r.FindObject("Target"));
  EXPECT_EQ(target->Top(), 0);
  EXPECT_EQ(target->Frame.Typ, 0u);
  EXPECT_EQ(a->Frame.Typ, 5u);
  EXPECT_EQ(a->Font().Name(), "Courier New");
  EXPECT_FALSE(a->ParentFont());
  EXPECT_EQ(a->Lines, "p\r\nq");
}

// "m" duplicates "M" without regard to case and gets the stem name TestMemo1. A view named "Page1"
// duplicates the page and gets Test1. The invalid "1bad" gets Test2. The nested report is refused,
// giving four error lines in all.
TEST_F(ComponentTest, DuplicateElementsGetUniqueNames) {
  TTestReport r;
  Load(r, "<TrvlTestReport><TrvlTestPage Name=\"Page1\"><TrvlTestMemoView Name=\"M\" Top=\"1\"/>"
          "<TrvlTestMemoView Name=\"m\" Top=\"2\"/><TrvlTestView Name=\"Page1\"/>"
          "<TrvlTestReport Name=\"Inner\"/><TrvlTestView Name=\"1bad\"/></TrvlTestPage></TrvlTestReport>");
  EXPECT_EQ(Names(r), (std::vector<std::string>{"Page1", "M", "TestMemo1", "Test1", "Test2"}));
  EXPECT_EQ(r.FindObject("M")->Top(), 1);
  EXPECT_EQ(r.FindObject("TestMemo1")->Top(), 2);
  EXPECT_EQ(r.Errors.Count(), 4) << r.Errors.Text();  // two duplicates, the nested report, the bad name
}

// The first free number is taken, with case ignored: TestMemo1 and testmemo3 exist, so the next
// two names are TestMemo2 and TestMemo4.
TEST_F(ComponentTest, UniqueNamesFillTheGaps) {
  TTestReport r;
  auto* page = new TTestPage(&r);
  page->SetName("Page1");
  auto* m1 = new TTestMemo(page);
  m1->SetName("TestMemo1");
  auto* m3 = new TTestMemo(page);
  m3->SetName("testmemo3");
  auto* a = new TTestMemo(page);
  a->CreateUniqueName();
  auto* b = new TTestMemo(page);
  b->CreateUniqueName();
  EXPECT_EQ(a->Name(), "TestMemo2");
  EXPECT_EQ(b->Name(), "TestMemo4");
  // The stem comes from the class, not from any name the object already has.
  EXPECT_EQ(TTestView().NameStem(), "Test");
}

// A new name that differs only in case changes nothing. A name used elsewhere in the report, or
// one starting with a digit, raises. Non-ASCII names are allowed, and renaming an object that
// comes from the ancestor raises.
TEST_F(ComponentTest, NameRules) {
  TTestReport r;
  auto* page = new TTestPage(&r);
  page->SetName("Page1");
  auto* v = new TTestView(page);
  v->SetName("View1");
  v->SetName("VIEW1");  // same ignoring case: nothing changes
  EXPECT_EQ(v->Name(), "View1");
  try {
    v->SetName("page1");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "重复的名称");
  }
  EXPECT_THROW(v->SetName("1x"), Exception);
  v->SetName("姓名");
  EXPECT_EQ(v->Name(), "姓名");
  v->FromAncestor = true;
  try {
    v->SetName("Other");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Could not rename 姓名, it was introduced in the ancestor report");
  }
  // Objects with no report are not checked against each other, so both can be called "Same".
  TTestView free1, free2;
  free1.SetName("Same");
  free2.SetName("Same");  // no report: no uniqueness
}

// Children are listed depth-first in creation order. AbsLeft adds up the lefts along the chain,
// 100 + 10 + 5 = 115. Making a its own grandchild's child raises, deleting an object deletes its
// children, and deleting the target of a reference clears that reference.
TEST_F(ComponentTest, TreeOwnershipAndReferences) {
  TTestReport r;
  auto* page = new TTestPage(&r);
  auto* a = new TTestView(page);
  auto* b = new TTestView(a);
  auto* c = new TTestView(page);
  EXPECT_EQ(r.AllObjects(), (std::vector<TrvlComponent*>{page, a, b, c}));
  EXPECT_EQ(b->Report(), &r);
  EXPECT_EQ(b->Page(), page);
  c->DataSet = b;
  a->SetLeft(10);
  b->SetLeft(5);
  page->SetLeft(100);
  EXPECT_EQ(b->AbsLeft(), 115);
  EXPECT_THROW(a->SetParent(b), Exception);
  b->SetParent(c);
  EXPECT_EQ(c->Objects(), std::vector<TrvlComponent*>{b});
  EXPECT_TRUE(a->Objects().empty());
  delete c;  // destroys b as well
  EXPECT_EQ(page->Objects(), std::vector<TrvlComponent*>{a});
  auto* d = new TTestView(page);
  d->DataSet = a;
  delete a;
  EXPECT_EQ(d->DataSet.get(), nullptr);
}

// Clear removes objects that are not from the ancestor, but keeps the ancestor's page and view.
TEST_F(ComponentTest, ClearKeepsAncestorObjects) {
  TTestReport r;
  auto* page = new TTestPage(&r);
  page->FromAncestor = true;
  auto* inherited = new TTestView(page);
  inherited->FromAncestor = true;
  new TTestView(page);
  new TTestPage(&r);
  r.Clear();
  EXPECT_EQ(r.AllObjects(), (std::vector<TrvlComponent*>{page, inherited}));
}

// A font that was never set follows the parent. Setting one turns ParentFont off, so a size of 12
// gives a height of −16 for a and for b below it. Turning ParentFont back on makes a take the
// page's font again.
TEST_F(ComponentTest, FontsFollowTheParent) {
  TTestReport r;
  auto* page = new TTestPage(&r);
  auto* a = new TTestView(page);
  auto* b = new TTestView(a);
  page->Font().SetName("宋体");
  EXPECT_EQ(a->Font().Name(), "宋体");
  EXPECT_EQ(b->Font().Name(), "宋体");
  EXPECT_FALSE(page->ParentFont());
  EXPECT_TRUE(a->ParentFont());
  TrvlFont f;
  f.SetSize(12);
  a->SetFont(f);
  EXPECT_FALSE(a->ParentFont());
  EXPECT_EQ(a->Font().Height(), -16);
  EXPECT_EQ(b->Font().Height(), -16);
  a->SetParentFont(true);
  EXPECT_EQ(a->Font().Name(), "宋体");
  EXPECT_EQ(a->Font().Size(), 10);
  EXPECT_TRUE(a->ParentFont());
}

TEST_F(ComponentTest, DesignRestrictionsAndRememberedBounds) {
  TTestPage page;
  TrvlComponent* made = CreateForDesign(*TrvlClassRegistry::Instance().Find("TrvlTestView"), &page);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->DesignMode);
  EXPECT_EQ(made->Parent(), &page);
  // TFont is registered but is not a component, so CreateForDesign returns null for it.
  EXPECT_EQ(CreateForDesign(*TrvlClassRegistry::Instance().Find("TFont"), &page), nullptr);
  TTestView v;
  v.SetBounds(1, 2, 3, 4);
  v.DesignMode = true;
  v.Restrictions = rfDontMove;
  // In design mode, rfDontMove keeps the position but allows the size to change, and rfDontSize
  // does the reverse.
  v.SetBounds(10, 20, 30, 40);
  EXPECT_EQ(v.Left(), 1);
  EXPECT_EQ(v.Width(), 30);
  v.Restrictions = rfDontSize;
  v.SetBounds(10, 20, 50, 60);
  EXPECT_EQ(v.Left(), 10);
  EXPECT_EQ(v.Width(), 30);
  v.DesignMode = false;
  // Bounds changed between BeforePrint and AfterPrint are put back afterwards, so the right edge
  // returns to 10 + 30 = 40.
  v.BeforePrint();
  v.SetBounds(0, 0, 0, 0);
  v.AfterPrint();
  EXPECT_EQ(v.Top(), 20);
  EXPECT_EQ(v.Height(), 40);
  EXPECT_EQ(v.AbsoluteBounds().right, 40);
}

// Assign copies every published property, including empty ones that overwrite stale values, but
// not the name or children. AssignAll copies the whole tree, so saving it gives the same bytes.
TEST_F(ComponentTest, AssignCopiesExactlyThePublishedState) {
  TTestReport r;
  BuildReport(r);
  auto* memo = static_cast<TTestMemo*>(r.FindObject("Memo1"));
  TTestMemo copy;
  copy.Description = "stale";
  copy.Memo.SetText(u"stale");
  copy.Frame.Width = 3;
  copy.Assign(*memo);
  EXPECT_EQ(Attributes(copy), Attributes(*memo));
  EXPECT_EQ(copy.Description, "");
  EXPECT_EQ(copy.Memo, memo->Memo);
  EXPECT_EQ(copy.Name(), "");  // the name is not a copied property
  EXPECT_TRUE(copy.Objects().empty());

  TTestReport other;
  other.AssignAll(r);
  EXPECT_EQ(Save(other), Save(r));
  EXPECT_TRUE(other.Errors.Empty()) << other.Errors.Text();
}

TEST_F(ComponentTest, AncestorValuesAreNotWrittenAgain) {
  TTestView ancestor, v;
  ancestor.SetBounds(1, 2, 3, 4);
  ancestor.Description = "same";
  v.SetBounds(1, 2, 30, 4);
  v.Description = "same";
  v.SetVisible(false);
  TrvlXMLSerializer s;
  // Only values that differ from the ancestor are written: the width and Visible. Description is
  // equal, and the other bounds are equal too.
  EXPECT_EQ(s.WriteProperties(v, "", &ancestor), " Width=\"30\" Visible=\"False\"");
  v.Description = "";
  ancestor.SetVisible(false);
  // Description now differs, since it is empty against "same", but an empty string is not written.
  // Visible now matches the ancestor's.
  EXPECT_EQ(s.WriteProperties(v, "", &ancestor), " Width=\"30\"");  // an empty string is never written
  // Without an explicit ancestor, the serializer asks OnGetAncestor for one and compares against
  // what it returns.
  s.OnGetAncestor = [&](const std::string&) -> TrvlComponent* { return &ancestor; };
  EXPECT_EQ(s.WriteProperties(v), " Width=\"30\"");
}

// WriteObjectText writes one object as a self-closing element. ReadObjectText creates it under the
// given parent, resolves its references against the Owner report and calls Loaded once. An unknown
// class returns null and adds an error line.
TEST_F(ComponentTest, ObjectText) {
  TTestReport r;
  BuildReport(r);
  TrvlXMLSerializer s;
  auto* view = static_cast<TTestView*>(r.FindObject("View1"));
  std::string text = s.WriteObjectText(*view);
  EXPECT_EQ(text.substr(0, 14), "<TrvlTestView ");
  EXPECT_EQ(text.substr(text.size() - 2), "/>");
  auto* page = r.FindObject("Page1");
  TrvlXMLSerializer reader;
  reader.Owner = &r;
  TrvlComponent* made = reader.ReadObjectText(page, text);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Parent(), page);
  EXPECT_EQ(static_cast<TTestView*>(made)->DataSet.get(), r.FindObject("Memo1"));
  EXPECT_FALSE(made->Visible());
  EXPECT_EQ(static_cast<TTestView*>(made)->LoadedCalls, 1);
  EXPECT_EQ(reader.ReadObjectText(page, "<TrvlNoSuchView Left=\"1\"/>"), nullptr);
  EXPECT_EQ(reader.Errors.Lines(), std::vector<std::string>{"不明的类别 TrvlNoSuchView"});
}

// Objects from the ancestor are saved as "inherited" elements. Loading such an element updates the
// existing object with the same name. "Gone" matches nothing and creates nothing.
TEST_F(ComponentTest, InheritedElementsUpdateExistingObjects) {
  TTestReport r;
  auto* page = new TTestPage(&r);
  page->SetName("Page1");
  page->FromAncestor = true;
  auto* v = new TTestView(page);
  v->SetName("Kept");
  v->FromAncestor = true;
  std::string saved = Save(r);
  EXPECT_NE(saved.find("<inherited Name=\"Kept\""), std::string::npos);
  v->SetLeft(55);
  Load(r, "<TrvlTestReport><inherited Name=\"Page1\"><inherited Name=\"Kept\" Left=\"7\"/>"
          "<inherited Name=\"Gone\"/></inherited></TrvlTestReport>");
  EXPECT_EQ(r.AllObjects(), (std::vector<TrvlComponent*>{page, v}));
  EXPECT_EQ(v->Left(), 7);
  TMemoryStream forced;
  // The third argument makes the save write the class name even for ancestor objects.
  r.SaveToStream(forced, true, true);
  EXPECT_NE(forced.Data().find("<TrvlTestView Name=\"Kept\""), std::string::npos);
}

// An element that is not closed raises TrvlInvalidXMLException instead of becoming an error line.
TEST_F(ComponentTest, StructuralFaultsRaise) {
  TTestReport r;
  EXPECT_THROW(Load(r, "<TrvlTestReport><TrvlTestPage></TrvlTestReport>"), TrvlInvalidXMLException);
}

// Ten thousand memos, each referring to the one before it. The reload must produce no error lines
// and all 10001 objects, and saving again must give the same bytes.
TEST_F(ComponentTest, TenThousandObjectsLoadAndSave) {
  TTestReport r;
  auto* page = new TTestPage(&r);
  page->SetName("Page1");
  for (int i = 0; i < 10000; ++i) {
    auto* m = new TTestMemo(page);
    m->SetNameUnchecked("TestMemo" + std::to_string(i + 1));
    m->SetBounds(i % 7 * 37.7953, i * 18.89765, 200, 18.89765);
    m->Memo.SetText(u"第" + Utf8ToUtf16(std::to_string(i)) + u"号");
    if (i > 0) m->DataSet = page->Objects()[static_cast<size_t>(i - 1)];
  }
  std::string saved = Save(r);
  TTestReport again;
  TMemoryStream s(saved);
  again.LoadFromStream(s);
  EXPECT_TRUE(again.Errors.Empty()) << again.Errors.Text();
  EXPECT_EQ(again.AllObjects().size(), 10001u);
  EXPECT_EQ(Save(again), saved);
}

// Names and references are written as code-page bytes, not UTF-8, and they are read back to the
// same objects.
TEST_F(ComponentTest, NamesAndReferencesUseTheFileCodePage) {
  TTestReport r;
  auto* page = new TTestPage(&r);
  page->SetName("页");
  auto* v = new TTestView(page);
  v->SetName("姓名");
  v->DataSet = page;
  std::string saved = Save(r);
  EXPECT_NE(saved.find("Name=\"\xD2\xB3\""), std::string::npos);
  EXPECT_NE(saved.find("DataSet=\"\xD2\xB3\""), std::string::npos);
  TTestReport again;
  TMemoryStream s(saved);
  again.LoadFromStream(s);
  EXPECT_TRUE(again.Errors.Empty()) << again.Errors.Text();
  ASSERT_NE(again.FindObject("姓名"), nullptr);
  EXPECT_EQ(static_cast<TTestView*>(again.FindObject("姓名"))->DataSet.get(), again.FindObject("页"));
}

// Twenty thousand views named "A": the first keeps its name and the others get Test1 to Test19999.
// "Test5" is taken by then and becomes Test20000. Repeated duplicates of one name give one error
// line, so there are two lines in all.
TEST_F(ComponentTest, ManyDuplicateNamesStayLinear) {
  std::string body = "<TrvlTestReport><TrvlTestPage Name=\"Page1\">";
  for (int i = 0; i < 20000; ++i) body += "<TrvlTestView Name=\"A\"/>";
  body += "<TrvlTestView Name=\"Test5\"/></TrvlTestPage></TrvlTestReport>";
  TTestReport r;
  Load(r, body);
  std::vector<std::string> names = Names(r);
  ASSERT_EQ(names.size(), 20002u);
  EXPECT_EQ(names[1], "A");
  EXPECT_EQ(names[2], "Test1");
  EXPECT_EQ(names[20001], "Test20000");  // Test5 was taken by then: a duplicate too
  EXPECT_EQ(r.Errors.Count(), 2) << r.Errors.Text();  // "A" and "Test5" duplicates
}

// A reference to an object of the wrong class gives an error line naming the property and the
// expected class, and it stays unset. "nil" leaves DataSet unset without an error line.
TEST_F(ComponentTest, ReferencesOfTheWrongClassAreErrorLines) {
  TTestReport r;
  Load(r, "<TrvlTestReport><TrvlTestPage Name=\"Page1\"><TrvlTestView Name=\"A\" PageLink=\"B\" DataSet=\"B\"/>"
          "<TrvlTestView Name=\"B\" PageLink=\"Page1\" DataSet=\"nil\"/></TrvlTestPage></TrvlTestReport>");
  auto* a = static_cast<TTestView*>(r.FindObject("A"));
  auto* b = static_cast<TTestView*>(r.FindObject("B"));
  EXPECT_EQ(a->PageLink.get(), nullptr);
  EXPECT_EQ(a->DataSet.get(), b);  // the other reference still resolves
  EXPECT_EQ(b->PageLink.get(), r.FindObject("Page1"));
  EXPECT_EQ(r.Errors.Lines(), std::vector<std::string>{"A.PageLink: B is not a TrvlTestPage"});
}

namespace {
// A view whose box (a nested object) exists only once Boxed asks for one, of
// the plain frame class (1) or of a wider one with one more property (2).
class TTestWideFrame : public TTestFrame {
 public:
  std::string_view ClassName() const override { return "TrvlTestWideFrame"; }
  int Extra = 0;
};

// A view whose Box exists only after the Boxed property is set. Its class is the plain or the wide
// frame, depending on the value.
class TTestBoxed : public TTestView {
 public:
  using TTestView::TTestView;
  std::string_view ClassName() const override { return "TrvlTestBoxedView"; }
  std::unique_ptr<TTestFrame> Box;
};

// Registers the wide frame under TrvlTestFrame with an extra Extra property, and the boxed view
// with Boxed and the Box object property. Setting Boxed to 1 or 2 replaces Box, and the getter
// reports only whether a box exists.
void RegisterBoxed() {
  TrvlClassRegistry& r = TrvlClassRegistry::Instance();
  TrvlClassBuilder<TTestWideFrame> wide(r.Register("TrvlTestWideFrame", "TrvlTestFrame"));
  wide.Integer("Extra", [](const TTestWideFrame& f) { return f.Extra; },
               [](TTestWideFrame& f, int64_t v) { f.Extra = static_cast<int>(v); });
  TrvlClassBuilder<TTestBoxed> b(
      r.Register("TrvlTestBoxedView", "TrvlTestView", [](TrvlComponent* o) { return new TTestBoxed(o); }));
  b.Integer("Boxed", [](const TTestBoxed& c) { return c.Box ? 1 : 0; }, [](TTestBoxed& c, int64_t v) {
    if (v == 1) c.Box = std::make_unique<TTestFrame>();
    if (v == 2) c.Box = std::make_unique<TTestWideFrame>();
  });
  // The getter returns null while no box exists, so Box.* attributes then have nothing to apply
  // to.
  b.Object("Box", "TrvlTestFrame", [](TTestBoxed& c) -> TrvlPersistent* { return c.Box.get(); });
}
}  // namespace

// The serializer works out once per class how an attribute name applies; each
// object must still get what the general rule gives it, whatever the object
// before it looked like.
TEST_F(ComponentTest, AttributesApplyPerObjectWhateverTheObjectBefore) {
  RegisterBoxed();
  // A width of −1 means no box, and an extra of −1 means no wide box. With repeated keys that
  // differ only in case, the last one wins, so Top is 5. A box made by Boxed has a width of 1
  // until one is set.
  struct Case { const char* attributes; double width; int extra; double top; } cases[] = {
      {"Box.Width=\"2\"", -1, -1, 0},                        // no box: nothing to set
      {"Boxed=\"1\" Box.Width=\"3\"", 3, -1, 0},
      {"Box.Width=\"4\" Top=\"1\"", -1, -1, 1},
      {"Boxed=\"1\" Box.Extra=\"7\" Box.Width=\"5\"", 5, -1, 0},  // a plain frame has no Extra
      {"Boxed=\"2\" Box.Extra=\"7\" Box.Width=\"6\"", 6, 7, 0},
      {"Boxed=\"1\" Box.Extra=\"8\"", 1, -1, 0},
      {"TOP=\"3\" Top=\"4\" top=\"5\" Boxed=\"2\" BOX.EXTRA=\"9\"", 1, 9, 5},
  };
  // Loaded in the listed order and in the reverse one, so each case follows
  // objects with and without a box.
  for (bool reverse : {false, true}) {
    std::string body = "<TrvlTestReport><TrvlTestPage Name=\"Page1\">";
    const int n = static_cast<int>(std::size(cases));
    for (int k = 0; k < n; ++k) {
      // Loading in both orders makes each case follow an object with a box and one without, so any
      // lookup decided once per class has to be tried against both.
      int i = reverse ? n - 1 - k : k;
      body += "<TrvlTestBoxedView Name=\"B" + std::to_string(i) + "\" " + cases[i].attributes + "/>";
    }
    TTestReport r;
    Load(r, body + "</TrvlTestPage></TrvlTestReport>");
    // Attributes that find nothing to apply to, such as Box.Extra on a plain frame or Box.Width
    // with no box, give no error line.
    EXPECT_TRUE(r.Errors.Empty()) << r.Errors.Text();
    for (int i = 0; i < n; ++i) {
      auto* b = static_cast<TTestBoxed*>(r.FindObject("B" + std::to_string(i)));
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->Box ? b->Box->Width : -1, cases[i].width) << cases[i].attributes;
      auto* wide = dynamic_cast<TTestWideFrame*>(b->Box.get());
      EXPECT_EQ(wide ? wide->Extra : -1, cases[i].extra) << cases[i].attributes;
      EXPECT_EQ(b->Top(), cases[i].top) << cases[i].attributes;
    }
  }
}

// The memo reads u and Text as its text. With both given, the later one wins, so M1 has "b". A
// plain view reads the same keys without error, and l sets Left on both classes.
TEST_F(ComponentTest, CompactKeysAndNamesDependOnTheObject) {
  TTestReport r;
  Load(r, "<TrvlTestReport><TrvlTestPage Name=\"Page1\">"
          "<TrvlTestMemoView Name=\"M1\" u=\"a\" Text=\"b\" l=\"1\"/><TrvlTestView Name=\"V1\" u=\"a\" Text=\"b\" l=\"2\"/>"
          "<TrvlTestMemoView Name=\"M2\" u=\"c\" l=\"3\"/><TrvlTestView Name=\"V2\" l=\"4\" u=\"a\"/>"
          "</TrvlTestPage></TrvlTestReport>");
  EXPECT_TRUE(r.Errors.Empty()) << r.Errors.Text();
  EXPECT_EQ(static_cast<TTestMemo*>(r.FindObject("M1"))->Memo.Text(), u"b\r\n");
  EXPECT_EQ(static_cast<TTestMemo*>(r.FindObject("M2"))->Memo.Text(), u"c\r\n");
  for (auto [name, left] : {std::pair{"M1", 1}, {"V1", 2}, {"M2", 3}, {"V2", 4}})
    EXPECT_EQ(r.FindObject(name)->Left(), left) << name;
  // Outside a load the name is a property like any other.
  TTestView v;
  TrvlXMLSerializer s;
  // Outside a load the name is an ordinary property, so the last Name attribute read wins.
  s.ReadProperties("Name=\"Renamed\" Top=\"2\"", v);
  s.ReadProperties("Top=\"3\" Name=\"Again\"", v);
  EXPECT_EQ(v.Name(), "Again");
  EXPECT_EQ(v.Top(), 3);
}

// Legacy strings are converted with the system code page in force at the moment of the call.
// Reading the same bytes under a different code page gives different UTF-8.
TEST_F(ComponentTest, LegacyStringsFollowTheCodePageOfTheMoment) {
  TTestView v;
  TrvlXMLSerializer s;
  s.ReadProperties("Font.Name=\"\xCB\xCE\xCC\xE5\"", v);
  EXPECT_EQ(v.Font().Name(), "宋体");
  SetSystemCodePage(1252);
  s.ReadProperties("Font.Name=\"\xCB\xCE\xCC\xE5\"", v);
  std::string western = v.Font().Name();
  // The code page is put back straight away so that later checks and tests run under 936 again.
  SetSystemCodePage(936);
  EXPECT_EQ(western, "\xC3\x8B\xC3\x8E\xC3\x8C\xC3\xA5");
  s.ReadProperties("Font.Name=\"Arial\" Description=\"\xCB\xCE\xCC\xE5\"", v);
  EXPECT_EQ(v.Font().Name(), "Arial");
  EXPECT_EQ(v.Description, "宋体");
  EXPECT_TRUE(s.Errors.Empty()) << s.Errors.Text();
  // Written back the same way.
  v.Font().SetName("宋体");
  v.SetParentFont(false);
  // Writing converts back with the code page of the moment. A name read under 1252 and written
  // under 1252 gives the original bytes again.
  EXPECT_NE(s.WriteProperties(v).find("Font.Name=\"\xCB\xCE\xCC\xE5\""), std::string::npos);
  SetSystemCodePage(1252);
  v.Font().SetName(western);
  std::string written = s.WriteProperties(v);
  SetSystemCodePage(936);
  EXPECT_NE(written.find("Font.Name=\"\xCB\xCE\xCC\xE5\""), std::string::npos) << written;
}

// Memo lines are written joined with CR LF as UTF-8, the way Utf16ToUtf8
// converts the joined text, unpaired surrogates included.
TEST_F(ComponentTest, MemoLinesAreWrittenAsTheirJoinedText) {
  // The expected attribute is the CR LF-joined lines converted by Utf16ToUtf8 and escaped by
  // EscapeXMLText. That includes an unpaired surrogate split across a line break, and a pair given
  // in the wrong order.
  const std::vector<std::u16string> cases[] = {
      {}, {u""}, {u"", u""}, {u"a", u""}, {u"姓名", u"line \"2\" & <3>"},
      {u"\xD83D", u"\xDE00x", u"\xD83D\xDE00"},  // a pair split by the break, and a whole one
      {u"\xDE00\xD83D"},                           // the wrong order
  };
  for (const auto& lines : cases) {
    TTestMemo m;
    std::u16string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      m.Memo.Add(lines[i]);
      // A separator is placed only between lines, so {u"", u""} joins to "\r\n". That text is not
      // empty and must still be written.
      joined += (i ? u"\r\n" : u"") + lines[i];
    }
    std::string text = Utf16ToUtf8(joined);
    std::string written = Attributes(m);
    // Only an empty joined text is left out altogether.
    std::string expected = text.empty() ? "" : " Text=\"" + EscapeXMLText(text) + "\"";
    EXPECT_NE(written.find(expected), std::string::npos) << written;
    if (text.empty()) {
      EXPECT_EQ(written.find("Text="), std::string::npos) << written;
    }
  }
}

// Memo text and floats have a direct route for the common texts; each text
// here must give what the general conversions give.
TEST_F(ComponentTest, MemoTextReadsAsTheGeneralConversionsGiveIt) {
  // For each text and each of the keys u and Text, the memo must end up with what UnescapeXMLText
  // and Utf8ToUtf16 give. Where those raise EConvertError, there must be one error line and the
  // memo must keep "before".
  const std::string texts[] = {
      "plain",
      "荣誉证书 [biaozhang.&#34;姓名&#34;] 同志&#13;&#10;在本年度工作中成绩突出",
      "a&#13;&#10;&#13;&#10;b&#13;c&#10;d&#8232;e",  // CR LF, lone CR and LF, U+2028
      "&quot;&amp;&lt;&gt;&apos;&#;&#x41;&",         // named, unknown and broken references stay
      "&#65;&#00000066;&#128512;&#55357;&#1114111;",  // leading zeros, beyond the BMP, a lone surrogate
      "\xC3&#169;\xE5&#167;\xE5\xA7&#147;",           // references to bytes 128..255 join the bytes around
      "\xC3\x28 \xE5\xA7 \xF0\x9F\x98 \xED\xA0\x80 \xC0\xAF \xFF \x80",  // invalid and cut sequences
      "\xE5\xA7",                                     // cut at the end
      "cut&#0;here",
      "&#12a;",  // malformed: an error line, the text unchanged
      "&#99999999;",
  };
  for (const std::string& text : texts) {
    for (const char* key : {"u", "Text"}) {
      TTestMemo m;
      m.Memo.SetText(u"before");
      TWideStrings expected;
      bool bad = false;
      try {
        expected.SetText(Utf8ToUtf16(UnescapeXMLText(text)));
      } catch (const EConvertError&) {
        bad = true;
        expected.SetText(u"before");
      }
      TrvlXMLSerializer s;
      // The memo starts as "before" so that a failed conversion can be told apart from an empty
      // result.
      s.ReadProperties(std::string(key) + "=\"" + text + "\"", m);
      EXPECT_EQ(m.Memo.Text(), expected.Text()) << key << " " << text;
      EXPECT_EQ(s.Errors.Count(), bad ? 1 : 0) << key << " " << text;
    }
  }
}

// For each text, TryTextToFloat decides the expected value. Left and t must both take it, or both
// stay at −7 with a single error line between them. Comparing signbit checks that "-0" keeps its
// sign.
TEST_F(ComponentTest, FloatsReadAsTheGeneralConversionGivesThem) {
  const char* texts[] = {"0", "-0", "718.1107", "18.89765", "37.7953", "-12,5", "0.1", "123456789012345",
                         "1234567890123456", "0.000000000000001", "99999999999999.9", "1e3", "+5", "5.",
                         ".5", "1 000", "-", "1,2,3", "", "nan", "0x10"};
  for (const char* text : texts) {
    double expected = 0;
    bool ok = TryTextToFloat(text, expected);
    TTestView v;
    v.SetLeft(-7);
    v.SetTop(-7);
    TrvlXMLSerializer s;
    s.ReadProperties(std::string("Left=\"") + text + "\" t=\"" + text + "\"", v);
    EXPECT_EQ(s.Errors.Count(), ok ? 0 : 1) << text;  // the same line once
    for (double got : {v.Left(), v.Top()}) {
      EXPECT_EQ(got, ok ? expected : -7) << text;
      EXPECT_EQ(std::signbit(got), std::signbit(ok ? expected : -7)) << text;
    }
  }
}

// Five thousand entries force the index to grow. Lookups ignore case, including the non-ASCII "Ä"
// against "ä", but "A" is a different letter. Inserting a name already taken, in any case, returns
// false and keeps the first object. An empty name is refused, and Clear empties the index.
TEST(NameIndexTest, FindsNamesIgnoringCaseAndGrows) {
  TrvlNameIndex index;
  std::vector<std::unique_ptr<TTestView>> views;
  for (int i = 0; i < 5000; ++i) {
    views.push_back(std::make_unique<TTestView>());
    ASSERT_TRUE(index.Insert("Memo" + std::to_string(i), views.back().get()));
  }
  auto* page = new TTestView;
  views.emplace_back(page);
  EXPECT_TRUE(index.Insert("页Ä", page));
  EXPECT_EQ(index.Size(), 5001u);
  struct Case { const char* name; TrvlComponent* object; } cases[] = {
      {"memo0", views[0].get()}, {"MEMO4999", views[4999].get()}, {"mEmO123", views[123].get()},
      {"页ä", page}, {"页Ä", page}, {"Memo5000", nullptr}, {"Memo", nullptr}, {"", nullptr}, {"页A", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(index.Find(c.name), c.object) << c.name;
  EXPECT_FALSE(index.Insert("MEMO7", page));  // taken: unchanged
  EXPECT_EQ(index.Find("memo7"), views[7].get());
  EXPECT_FALSE(index.Insert("", page));
  EXPECT_EQ(index.Size(), 5001u);
  index.Clear();
  EXPECT_EQ(index.Find("memo0"), nullptr);
}

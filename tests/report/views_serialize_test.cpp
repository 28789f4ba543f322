// Views in templates: every property written in template order and read back
// byte for byte; new objects write nothing but their name and geometry.
#include <cstdlib>
#include <regex>

#include "rvlUnicodeUtils.h"
#include "rvs_unicode.h"
#include "views_fixture.h"

namespace {

// Attribute names of the element that carries Name="name", in order.
std::vector<std::string> AttributeNames(const std::string& doc, const std::string& name) {
  // Finds the first occurrence of Name="name", which is where that element's attributes begin, and
  // cuts the text up to the next '>'. The Name attribute itself is therefore the first name
  // returned. If no '>' follows, the cut runs to the end of the document.
  size_t at = doc.find("Name=\"" + name + "\"");
  EXPECT_NE(at, std::string::npos) << name;
  if (at == std::string::npos) return {};
  // The self-closing '/' stays in the cut text, but the pattern below needs letters followed by
  // =", so the slash never shows up as a name.
  std::string element = doc.substr(at, doc.find('>', at) - at);
  std::vector<std::string> names;
  // Dots are allowed in names, so Frame.LeftLine.Color comes out as one name. Values are written
  // escaped (a quote becomes &#34;), so nothing inside a value matches =".
  std::regex attr(R"(([A-Za-z.]+)=")");
  for (std::sregex_iterator it(element.begin(), element.end(), attr), end; it != end; ++it) names.push_back((*it)[1]);
  return names;
}

// Rich text is kept as bytes, whatever they are.
std::string RichBytes() {
  // The three trailing bytes include a NUL, so they are built with an explicit length; a plain
  // literal would end at the NUL. The bytes are not valid RTF, which shows the view keeps rich
  // text untouched.
  return "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Arial;}}\\f0 Hello \\b [Name]\\b0 \\par }" +
         std::string("\0\x01\xff", 3);
}

// One view of each class with values that differ from the defaults.
void FillAllViews(TViewsReport& report) {
  // The report owns the page and the data set. The memo and the subreport refer to them, and the
  // template writes those references as the objects' names: DataSet="Names" and Page="Page2".
  auto* page = new TrvlReportPage(&report);
  page->SetName("Page2");
  auto* data = new TrvlUserDataSet(&report);
  data->SetName("Names");

  auto* memo = new TrvlMemoView(&report);
  memo->SetName("Memo1");
  memo->SetBounds(10.5, 20.25, 300, 40);
  memo->Align = baWidth;
  memo->Printable = false;
  memo->ShiftMode = smWhenOverlapped;
  memo->GroupIndex = 3;
  memo->Restrictions = rfDontMove | rfDontSize;
  // Written as Visible="False", which ValuesAsWrittenAndRead checks.
  memo->SetVisible(false);
  memo->OnAfterData = "Memo1OnAfterData";
  memo->OnAfterPrint = "Memo1OnAfterPrint";
  memo->OnBeforePrint = "Memo1OnBeforePrint";
  memo->OnPreviewClick = "Memo1OnPreviewClick";
  memo->OnPreviewDblClick = "Memo1OnPreviewDblClick";
  memo->Hint = "提示";
  memo->ShowHint = true;
  memo->StretchMode = smMaxHeight;
  memo->FirstParaBreak = memo->LastParaBreak = true;
  // A negative cursor value, to show that signed values are written and read back.
  memo->Cursor = -21;
  memo->TagStr = "[Tag]";
  memo->URL = "http://example.org/?a=1&b=2";
  memo->AutoWidth = true;
  memo->AllowExpressions = false;
  memo->AllowHTMLTags = true;
  memo->BrushStyle = 6;
  memo->CharSpacing = 1.5;
  memo->Clipped = false;
  memo->Color = 65535;
  memo->DataField = "姓名";
  memo->DataSet = data;
  memo->DataSetName = "名单";
  // All four DisplayFormat fields differ from the defaults, so all four DisplayFormat attributes
  // appear for Memo1. Compare SysMemo1, which writes only two of them.
  memo->DisplayFormat.Data = {",", ".", "%2.2f", fkNumeric};
  // The delimiters contain '<' and '>'. They are written as &#60;,&#62;.
  memo->ExpressionDelimiters = "<,>";
  TrvlFont font;
  font.SetName("宋体");
  font.SetSize(16);
  font.SetStyle(fsBold | fsItalic);
  font.SetCharset(134);
  // Setting a font makes ParentFont false. So ParentFont is written, and reads back false, even
  // though it is never set directly.
  memo->SetFont(font);
  // Left plus bottom comes out as Frame.Typ="9" in the saved text.
  memo->Frame.SetTyp(ftLeft | ftBottom);
  memo->Frame.SetColor(255);
  memo->Frame.SetStyle(fsDash);
  memo->Frame.SetWidth(2);
  memo->Frame.SetDropShadow(true);
  memo->Frame.SetShadowColor(8421504);
  memo->Frame.SetShadowWidth(3);
  // Each side overrides a different property. The sides come out as LeftLine, TopLine, BottomLine,
  // whatever the order they were set in. The left line keeps the frame's fsDash style because only
  // its colour is overridden.
  memo->Frame.LeftLine().SetColor(16711680);
  memo->Frame.BottomLine().SetStyle(fsDouble);
  memo->Frame.TopLine().SetWidth(0.5);
  memo->GapX = 3;
  memo->GapY = 0;
  memo->HAlign = haCenter;
  memo->HideZeros = true;
  memo->Highlight.Condition = "Value > 5";
  memo->Highlight.Color = 65280;
  memo->Highlight.Font.SetStyle(fsBold);
  memo->LineSpacing = 4;
  // Holds CJK text, '<', '&', double and single quotes, and a CRLF. Each of them must be escaped
  // on writing and restored exactly on reading.
  memo->SetText("第一行 <a & \"b\">\r\n'second' line");
  memo->ParagraphGap = 1.25;
  // Read back as 90. A template value of 450 also comes back as 90.
  memo->SetRotation(90);
  memo->RTLReading = true;
  memo->Style = "Heading";
  memo->SuppressRepeated = memo->Underlines = memo->UseDefaultCharset = memo->WordBreak = true;
  memo->WordWrap = memo->Wysiwyg = false;
  memo->VAlign = vaCenter;

  auto* memo2 = new TrvlMemoView(&report);
  memo2->SetName("Memo2");
  memo2->SetBounds(10, 70, 300, 40);
  // The target is created before the link is set. The link is written as FlowTo="Memo2" and
  // resolved to the loaded Memo2 when the template is read.
  memo->FlowTo = memo2;

  auto* sys = new TrvlSysMemoView(&report);
  sys->SetName("SysMemo1");
  sys->SetBounds(400, 10, 100, 20);
  sys->HAlign = haRight;
  sys->SetText("[Page#] / [TotalPages#]");
  // Only the kind and the format string change, so SysMemo1 writes just DisplayFormat.FormatStr
  // and DisplayFormat.Kind.
  sys->DisplayFormat.Data.Kind = fkDateTime;
  sys->DisplayFormat.Data.FormatStr = "yyyy-mm-dd";

  auto* shape = new TrvlShapeView(&report);
  shape->SetName("Shape1");
  shape->SetBounds(10, 120, 80, 60);
  shape->BrushStyle = 4;
  shape->Color = 12632256;
  shape->Cursor = 1;
  shape->Curve = 3;
  shape->Frame.SetWidth(1.5);
  shape->Shape = skDiamond;
  shape->TagStr = "shape";
  shape->URL = "#shape";

  auto* line = new TrvlLineView(&report);
  line->SetName("Line1");
  line->SetBounds(100, 120, 100, 50);
  line->StretchMode = smActualHeight;
  line->TagStr = "line";
  line->ArrowEnd = line->ArrowSolid = line->ArrowStart = line->Diagonal = true;
  line->ArrowLength = 30;
  line->ArrowWidth = 8;
  line->Frame.SetColor(255);
  line->Frame.SetWidth(2);

  auto* pic = new TrvlPictureView(&report);
  pic->SetName("Picture1");
  pic->SetBounds(220, 120, 64, 48);
  pic->Cursor = 2;
  pic->Center = true;
  pic->DataField = "Photo";
  pic->DataSetName = "名单";
  pic->Frame.SetTyp(15);
  pic->FileLink = "photos/[Name].png";
  pic->ImageIndex = 2;
  pic->KeepAspectRatio = false;
  pic->Stretched = false;
  pic->TagStr = "pic";
  pic->URL = "#pic";
  pic->HightQuality = true;
  // ASSERT_TRUE in a void helper only returns from FillAllViews. Each caller checks
  // HasFatalFailure before it goes on.
  ASSERT_TRUE(pic->Picture.Picture.LoadFromBytes(ViewsTest::Fixture("pictures/rgba.png")));

  auto* rich = new TrvlRichView(&report);
  rich->SetName("Rich1");
  rich->SetBounds(300, 120, 200, 60);
  rich->StretchMode = smMaxHeight;
  rich->AllowExpressions = false;
  rich->BrushStyle = 2;
  rich->Color = 16777215;
  rich->Cursor = 3;
  rich->DataField = "Notes";
  rich->DataSetName = "名单";
  rich->ExpressionDelimiters = "{{,}}";
  rich->Frame.SetTyp(4);
  rich->GapX = 4;
  rich->GapY = 2;
  rich->TagStr = "rich";
  rich->URL = "#rich";
  rich->Wysiwyg = false;
  // Saved as the PropData attribute, which is the last attribute of Rich1.
  rich->RichText = RichBytes();

  // No bounds are set; Rich2 is only the target of Rich1's FlowTo.
  auto* rich2 = new TrvlRichView(&report);
  rich2->SetName("Rich2");
  rich->FlowTo = rich2;

  auto* sub = new TrvlSubreport(&report);
  sub->SetName("Subreport1");
  sub->SetBounds(10, 200, 500, 30);
  // Written as Page="Page2".
  sub->PageRef = page;
  sub->PrintOnParent = true;
}

TEST_F(ViewsTest, NewObjectsWriteOnlyNameAndGeometry) {
  TViewsReport report;
  for (const char* cls : {"TrvlMemoView", "TrvlSysMemoView", "TrvlShapeView", "TrvlLineView", "TrvlPictureView",
                          "TrvlRichView", "TrvlSubreport"}) {
    SCOPED_TRACE(cls);
    // Each class is created through the registry by name, exactly as a template load would create
    // it.
    TrvlComponent* v = TrvlClassRegistry::Instance().Find(cls)->Create(&report);
    ASSERT_NE(v, nullptr);
    v->CreateUniqueName();
    v->SetBounds(10, 20.5, 30, 40);
    TrvlXMLSerializer s;
    // The expected text holds only the geometry: the name given by CreateUniqueName is not part of
    // WriteProperties' output. The Top of 20.5 shows that fractions are written as they stand.
    EXPECT_EQ(s.WriteProperties(*v), " Left=\"10\" Top=\"20.5\" Width=\"30\" Height=\"40\"");
  }
}

TEST_F(ViewsTest, AllViewsRoundTripByteForByte) {
  TViewsReport report;
  FillAllViews(report);
  // A failed picture load inside FillAllViews is fatal, so the test stops here.
  if (HasFatalFailure()) return;
  std::string saved = Save(report);
  TViewsReport again;
  Load(again, saved);
  // gtest streams the message only when the check fails. Lines()[0] is therefore read only when
  // there is at least one line.
  EXPECT_TRUE(again.Errors.Lines().empty()) << again.Errors.Lines()[0];
  EXPECT_EQ(Save(again), saved);

  // And the committed template reads and writes back unchanged. With
  // LUMENO_WRITE_FIXTURES set the template is written anew (look at the
  // difference before committing it).
  const std::string fixtureFile = std::string(LUMENO_TEST_DATA) + "/views/all_views.rvt";
  // The fixture is rewritten before it is read. The checks below then compare against the fresh
  // file, and the last check passes by construction.
  if (std::getenv("LUMENO_WRITE_FIXTURES"))
    SaveFileSafely(fixtureFile, [&](TStream& s) { s.Write(saved.data(), static_cast<int64_t>(saved.size())); });
  std::string fixture = Fixture("views/all_views.rvt");
  TViewsReport fromFile;
  Load(fromFile, fixture);
  EXPECT_TRUE(fromFile.Errors.Lines().empty());
  // The committed file must reload and save to identical bytes on its own.
  EXPECT_EQ(Save(fromFile), fixture);
  // This ties the current writer to the committed template. A change in property order or
  // formatting shows up here.
  EXPECT_EQ(saved, fixture) << "tests/data/views/all_views.rvt differs from what the views write";
}

TEST_F(ViewsTest, AttributesComeInTemplateOrder) {
  TViewsReport report;
  FillAllViews(report);
  if (HasFatalFailure()) return;
  std::string doc = Save(report);
  // The full expected order for the fully filled memo. Font.Color, Font.Name, all the
  // Highlight.Font attributes and ParentFont appear even though only some of them are set: once a
  // font differs from the parent's, its whole record is written.
  std::vector<std::string> want = {"Name", "Align", "Printable", "ShiftMode", "Left", "Top", "Width", "Height",
                                   "GroupIndex", "Restrictions", "Visible", "OnAfterData", "OnAfterPrint",
                                   "OnBeforePrint", "OnPreviewClick", "OnPreviewDblClick", "Hint", "ShowHint",
                                   "StretchMode", "FirstParaBreak", "LastParaBreak", "Cursor", "TagStr", "URL",
                                   "AutoWidth", "AllowExpressions", "AllowHTMLTags", "BrushStyle", "CharSpacing",
                                   "Clipped", "Color", "DataField", "DataSet", "DataSetName",
                                   "DisplayFormat.DecimalSeparator", "DisplayFormat.ThousandSeparator",
                                   "DisplayFormat.FormatStr", "DisplayFormat.Kind", "ExpressionDelimiters", "FlowTo",
                                   "Font.Charset", "Font.Color", "Font.Height", "Font.Name", "Font.Style",
                                   "Frame.Color", "Frame.DropShadow", "Frame.ShadowColor", "Frame.ShadowWidth",
                                   "Frame.Style", "Frame.Typ", "Frame.Width", "Frame.LeftLine.Color",
                                   "Frame.TopLine.Width", "Frame.BottomLine.Style", "GapX", "GapY", "HAlign",
                                   "HideZeros", "Highlight.Font.Charset", "Highlight.Font.Color",
                                   "Highlight.Font.Height", "Highlight.Font.Name", "Highlight.Font.Style",
                                   "Highlight.Color", "Highlight.Condition", "LineSpacing", "ParagraphGap",
                                   "ParentFont", "Rotation", "RTLReading", "Style", "SuppressRepeated", "Underlines",
                                   "UseDefaultCharset", "WordBreak", "WordWrap", "Wysiwyg", "VAlign", "Text"};
  EXPECT_EQ(AttributeNames(doc, "Memo1"), want);
  // Views that change few properties write only those, placed after the geometry.
  EXPECT_EQ(AttributeNames(doc, "SysMemo1"),
            (std::vector<std::string>{"Name", "Left", "Top", "Width", "Height", "DisplayFormat.FormatStr",
                                      "DisplayFormat.Kind", "HAlign", "Text"}));
  EXPECT_EQ(AttributeNames(doc, "Shape1"),
            (std::vector<std::string>{"Name", "Left", "Top", "Width", "Height", "BrushStyle", "Color", "Cursor",
                                      "Curve", "Frame.Width", "Shape", "TagStr", "URL"}));
  EXPECT_EQ(AttributeNames(doc, "Line1"),
            (std::vector<std::string>{"Name", "Left", "Top", "Width", "Height", "StretchMode", "TagStr", "ArrowEnd",
                                      "ArrowLength", "ArrowSolid", "ArrowStart", "ArrowWidth", "Frame.Color",
                                      "Frame.Width", "Diagonal"}));
  // Picture.PropData sits between KeepAspectRatio and Stretched in the template order.
  EXPECT_EQ(AttributeNames(doc, "Picture1"),
            (std::vector<std::string>{"Name", "Left", "Top", "Width", "Height", "Cursor", "Center", "DataField",
                                      "DataSetName", "Frame.Typ", "FileLink", "ImageIndex", "KeepAspectRatio",
                                      "Picture.PropData", "Stretched", "TagStr", "URL", "HightQuality"}));
  // The rich view's bytes are written as PropData with no prefix, and they come last.
  EXPECT_EQ(AttributeNames(doc, "Rich1"),
            (std::vector<std::string>{"Name", "Left", "Top", "Width", "Height", "StretchMode", "AllowExpressions",
                                      "BrushStyle", "Color", "Cursor", "DataField", "DataSetName",
                                      "ExpressionDelimiters", "FlowTo", "Frame.Typ", "GapX", "GapY", "TagStr", "URL",
                                      "Wysiwyg", "PropData"}));
  EXPECT_EQ(AttributeNames(doc, "Subreport1"),
            (std::vector<std::string>{"Name", "Left", "Top", "Width", "Height", "Page", "PrintOnParent"}));
}

TEST_F(ViewsTest, ValuesAsWrittenAndRead) {
  TViewsReport report;
  FillAllViews(report);
  if (HasFatalFailure()) return;
  std::string doc = Save(report);
  // The PropData entries match only the first bytes of the hex records, since the full records
  // depend on the picture fixture and the rich bytes. Restrictions="6" comes from rfDontMove |
  // rfDontSize.
  for (const char* text : {" Frame.Typ=\"9\"", " Rotation=\"90\"", " ExpressionDelimiters=\"&#60;,&#62;\"",
                           " Frame.BottomLine.Style=\"fsDouble\"", " Frame.TopLine.Width=\"0.5\"",
                           " Highlight.Color=\"65280\"", " DisplayFormat.Kind=\"fkNumeric\"", " Restrictions=\"6\"",
                           " Visible=\"False\"", " FlowTo=\"Memo2\"", " DataSet=\"Names\"", " Page=\"Page2\"",
                           " Picture.PropData=\"0444617461", " PropData=\"085269636845646974"}) {
    EXPECT_NE(doc.find(text), std::string::npos) << text;
  }
  TViewsReport again;
  Load(again, doc);
  auto* memo = dynamic_cast<TrvlMemoView*>(again.FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text(), "第一行 <a & \"b\">\r\n'second' line");
  EXPECT_EQ(memo->Frame.BottomLine().Style(), fsDouble);
  // The bottom line was overridden, but the left line only had its colour changed, so it keeps the
  // frame's own style.
  EXPECT_EQ(memo->Frame.LeftLine().Style(), fsDash);
  EXPECT_EQ(memo->FlowTo.get(), again.FindObject("Memo2"));
  EXPECT_EQ(memo->Font().Name(), "宋体");
  // True only if the font setting was lost on reading.
  EXPECT_FALSE(memo->ParentFont());
  auto* pic = dynamic_cast<TrvlPictureView*>(again.FindObject("Picture1"));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->Picture.Picture.Kind(), TrvlPictureKind::pkPNG);
  // The picture bytes must come back exactly as loaded from the fixture file.
  EXPECT_EQ(pic->Picture.Picture.Bytes(), Fixture("pictures/rgba.png"));
  auto* rich = dynamic_cast<TrvlRichView*>(again.FindObject("Rich1"));
  ASSERT_NE(rich, nullptr);
  EXPECT_EQ(rich->RichText, RichBytes());
  auto* sub = dynamic_cast<TrvlSubreport*>(again.FindObject("Subreport1"));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->PageRef.get(), again.FindObject("Page2"));
}

TEST_F(ViewsTest, ReadingRulesOfViewProperties) {
  TViewsReport report;
  // The template is given as raw text, to test how values that the writer would never produce are
  // read.
  Load(report,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TrvlViewsTestReport>\r\n"
       "  <TrvlMemoView Name=\"M\" Rotation=\"450\" Frame.Width=\"3\" Frame.LeftLine.Width=\"1\" Text=\"x\"/>\r\n"
       "  <TrvlPictureView Name=\"P\" Picture.PropData=\"04446174610A080000000341424300000000\"/>\r\n"
       "  <TrvlShapeView Name=\"S\" Shape=\"4\" Frame.Typ=\"9\"/>\r\n"
       "  <TrvlShapeView Name=\"T\" Frame.Typ=\"255\" Curve=\"2\"/>\r\n"
       "</TrvlViewsTestReport>\r\n");
  auto* m = dynamic_cast<TrvlMemoView*>(report.FindObject("M"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Rotation(), 90);
  // Frame.Width sets all four sides; a side read after it keeps its own.
  EXPECT_EQ(m->Frame.TopLine().Width(), 3);
  EXPECT_EQ(m->Frame.LeftLine().Width(), 1);
  auto* s = dynamic_cast<TrvlShapeView*>(report.FindObject("S"));
  ASSERT_NE(s, nullptr);
  // A numeric value of 4 is read as skDiamond, the same value as the named constant.
  EXPECT_EQ(s->Shape, skDiamond);
  EXPECT_EQ(s->Frame.Typ(), 9u);
  auto* t = dynamic_cast<TrvlShapeView*>(report.FindObject("T"));
  ASSERT_NE(t, nullptr);
  // 255 sets bits beyond the four sides, so the whole value is rejected and the default 0 stays.
  // Curve, read after Frame.Typ, still loads.
  EXPECT_EQ(t->Frame.Typ(), 0u);  // bits beyond the four sides: an error line, nothing set
  EXPECT_EQ(t->Curve, 2);
  // A picture record that is no picture: one error line, an empty picture,
  // and the rest of the template loads.
  auto* p = dynamic_cast<TrvlPictureView*>(report.FindObject("P"));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->Picture.Picture.Empty());
  const auto& errors = report.Errors.Lines();
  // There are exactly two errors, in element order: P's picture error comes before T's Frame.Typ
  // error.
  ASSERT_EQ(errors.size(), 2u);
  // Matched as a substring, since each line has more text around the message.
  EXPECT_NE(errors[0].find("Picture: Invalid argument: unknown picture format"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("Frame.Typ"), std::string::npos) << errors[1];
}

}  // namespace

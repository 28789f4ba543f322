// Scripts that draw: a bitmap's canvas with pen, brush, font and pixels, the
// picture given to a picture view, pictures saved and loaded, a metafile
// canvas; and the ini, memo, view and owner members scripts reach around them.
#include "engine_fixture.h"

#include <QTemporaryDir>

#include "rvs_stream.h"

namespace {

// Fixture for the drawing tests: every file a script writes goes into a private temporary folder,
// and the helpers build the views that scripts reach by name and read pixels back.
class ScriptGraphicsTest : public EngineTest {
 protected:
  // QTemporaryDir deletes its folder when the fixture is destroyed, so files saved by one test
  // never reach another.
  QTemporaryDir dir_;
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  // Creates a picture view on the given band, 100 by 50 at the band's origin, named so that a
  // script can refer to it as a global.
  TrvlPictureView* PictureView(TrvlComponent* band, const std::string& name) {
    auto* view = new TrvlPictureView(band);
    view->SetName(name);
    view->SetBounds(0, 0, 100, 50);
    return view;
  }
  // A pixel of a picture as 0xRRGGBB.
  static uint32_t Rgb(const TrvlPicture& p, int x, int y) { return p.Image().Pixels[y * p.Width() + x] & 0xFFFFFF; }
};

// The script fills the left 20 columns red with no pen, sets one blue pixel at (30, 5), draws a
// lime line along row 19, and leaves (35, 10) untouched, so that pixel keeps the new bitmap's
// white.
TEST_F(ScriptGraphicsTest, ABitmapDrawnByTheScriptBecomesThePictureOfAView) {
  auto* band = Band<TrvlReportTitle>("Title", 0, 60);
  TrvlPictureView* view = PictureView(band, "Picture1");
  report_->ScriptText =
      "var B: TBitmap; begin B := TBitmap.Create; B.Width := 40; B.Height := 20;"
      " B.Canvas.Pen.Style := psClear; B.Canvas.Brush.Color := clRed; B.Canvas.FillRect(0, 0, 20, 20);"
      " B.Canvas.Pixels[30, 5] := clBlue; B.Canvas.Pen.Style := psSolid; B.Canvas.Pen.Color := clLime;"
      " B.Canvas.MoveTo(0, 19); B.Canvas.LineTo(40, 19);"
      " Report.Variables['P'] := B.Canvas.Pixels[5, 5]; Report.Variables['Out'] := B.Canvas.Pixels[99, 5];"
      " B.Canvas.Font.Size := 12; Report.Variables['TW'] := B.Canvas.TextWidth('图表'); "
      " Picture1.Picture.Assign(B); Report.Variables['W'] := Picture1.Picture.Width * 1000 + Picture1.Picture.Height;"
      " B.Free; end.";
  // With RestoreAfterRun off, the variables and views keep what the script left, so Calc and the
  // view checks below can read them after Build.
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build()) << report_->ErrorsText();
  // TColor keeps its bytes as blue-green-red, so clRed reads back as 0x0000FF, while the Rgb
  // helper gives 0xRRGGBB and therefore expects 0xFF0000 for the same pixel.
  EXPECT_EQ(report_->Calc("<P>").AsInt64(), 0x0000FF) << "clRed reads back as clRed";
  EXPECT_EQ(report_->Calc("<Out>").AsInt64(), 0x1FFFFFFF) << "outside the picture: clNone";
  EXPECT_GT(report_->Calc("<TW>").AsInt64(), 10);
  // A 40 by 20 picture gives 40 * 1000 + 20 = 40020.
  EXPECT_EQ(report_->Calc("<W>").AsInt64(), 40020);
  // These checks read the view's picture after the script has already called B.Free, so the view
  // must hold its own pixels.
  const TrvlPicture& p = view->Picture.Picture;
  ASSERT_EQ(p.Width(), 40);
  EXPECT_EQ(Rgb(p, 5, 5), 0xFF0000u);
  EXPECT_EQ(Rgb(p, 30, 5), 0x0000FFu);
  EXPECT_EQ(Rgb(p, 35, 10), 0xFFFFFFu);
  EXPECT_EQ(Rgb(p, 30, 19), 0x00FF00u);
}

// Rectangle(0, 0, 17, 9) reaches past the 16 by 8 image, so every pixel turns navy. Each refused
// step adds its own digit to r: an oversized width adds 1, a missing file adds 10, and a canvas on
// a freed metafile adds 100, for 111 in total.
TEST_F(ScriptGraphicsTest, PicturesSaveLoadAndRecord) {
  auto* band = Band<TrvlReportTitle>("Title", 0, 60);
  TrvlPictureView* view = PictureView(band, "Picture1");
  TrvlPictureView* second = PictureView(band, "Picture2");
  std::string png = Path("drawn.png"), jpg = Path("drawn.jpg");
  report_->ScriptText =
      "var G: TPngImage; J: TJPEGImage; M: TMetafile; MC: TMetafileCanvas; r: Integer;"
      "begin G := TPngImage.Create; G.Width := 16; G.Height := 8; G.Canvas.Brush.Color := clNavy;"
      " G.Canvas.Pen.Style := psClear; G.Canvas.Rectangle(0, 0, 17, 9); G.SaveToFile('" + png + "');"
      " J := TJPEGImage.Create; J.Width := 4; J.Height := 4; J.SaveToFile('" + jpg + "');"
      " Picture1.LoadFromFile('" + png + "'); Picture2.Picture.Assign(Picture1.Picture);"
      " M := TMetafile.Create; M.Width := 10; M.Height := 10; MC := TMetafileCanvas.Create(M, 0);"
      " MC.Pixels[2, 3] := clYellow; Report.Variables['M'] := MC.Pixels[2, 3]; MC.Free;"
      " r := 0; try G.Width := 100000; except r := r + 1; end; try Picture1.LoadFromFile('" + Path("none.png") + "');"
      " except r := r + 10; end; M.Free; try TMetafileCanvas.Create(M, 0); except r := r + 100; end;"
      " Report.Variables['R'] := r; G.Free; J.Free; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build()) << report_->ErrorsText();
  // A PNG file carries "PNG" in bytes 1 to 3, and a JPEG file starts with FF D8, so these two
  // checks show the real format was written, not just a file with the right extension.
  EXPECT_EQ(ReadFileBytes(png).substr(1, 3), "PNG");
  EXPECT_EQ(ReadFileBytes(jpg).substr(0, 2), "\xFF\xD8");
  ASSERT_EQ(view->Picture.Picture.Width(), 16);
  // clNavy, which is 0x800000 as a TColor, is 0x000080 in the RGB order the helper returns.
  EXPECT_EQ(Rgb(view->Picture.Picture, 3, 3), 0x000080u);
  EXPECT_EQ(second->Picture.Picture.Width(), 16);
  // clYellow as a TColor is 0x00FFFF; reading it back from the metafile canvas gives that same
  // value.
  EXPECT_EQ(report_->Calc("<M>").AsInt64(), 0x00FFFF);
  EXPECT_EQ(report_->Calc("<R>").AsInt64(), 111);
}

// Each passing check adds its own power of two to n, from 1 up to 256, so 511 means all nine
// passed. The WriteBinaryStream call writes a NUL in the middle of the bytes, and reading them
// back must still return all 3.
TEST_F(ScriptGraphicsTest, IniMembersOfEveryKind) {
  std::string ini = Path("s.ini");
  report_->ScriptText =
      "var f: TIniFile; m: TMemIniFile; L: TStringList; S, S2: TMemoryStream; n: Integer; t: String;"
      "begin f := TIniFile.Create('" + ini + "'); f.WriteDate('D', 'day', EncodeDate(2026, 12, 13));"
      " f.WriteTime('D', 'at', EncodeTime(8, 30, 0, 0)); f.WriteDateTime('D', 'both', EncodeDate(2026, 1, 2) + EncodeTime(3, 4, 5, 0));"
      " S := TMemoryStream.Create; S.Write('a' + Chr(0) + 'b', 3); f.WriteBinaryStream('B', 'bytes', S); f.Free;"
      " m := TMemIniFile.Create('" + ini + "'); n := 0;"
      " if m.ReadDate('D', 'day', 0) = EncodeDate(2026, 12, 13) then n := n + 1;"
      " if Abs(m.ReadTime('D', 'at', 0) - EncodeTime(8, 30, 0, 0)) < 1e-6 then n := n + 2;"
      " if Abs(m.ReadDateTime('D', 'both', 0) - EncodeDate(2026, 1, 2) - EncodeTime(3, 4, 5, 0)) < 1e-6 then n := n + 4;"
      " if m.ReadDate('D', 'missing', 7) = 7 then n := n + 8;"
      " if m.ValueExists('D', 'day') and not m.ValueExists('D', 'nope') then n := n + 16;"
      " S2 := TMemoryStream.Create; if m.ReadBinaryStream('B', 'bytes', S2) = 3 then n := n + 32;"
      " L := TStringList.Create; m.ReadSections(L); t := L.CommaText;"
      " S.Clear; m.SaveIniFileToStream(S); m.Clear; if not m.SectionExists('D') then n := n + 64;"
      " S.Position := 0; m.LoadIniFileFromStream(S); if m.ValueExists('B', 'bytes') then n := n + 128;"
      " m.GetStrings(L); L.Add('[New]'); L.Add('k=v'); m.SetStrings(L); if m.ReadString('New', 'k', '') = 'v' then n := n + 256;"
      " Report.Variables['N'] := n; Report.Variables['T'] := Length(t) * 100 + L.Count;"
      " m.Free; L.Free; S.Free; S2.Free; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build()) << report_->ErrorsText();
  // If this is not 511, the bits that are missing show which checks failed; for example, 511 - 32
  // would mean the binary read came back with the wrong length.
  EXPECT_EQ(report_->Calc("<N>").AsInt64(), 511);
  // "D,B": three characters; the lines of [D] (3 keys) and [B] (1) with their headers, and two more.
  EXPECT_EQ(report_->Calc("<T>").AsInt64(), 308);
}

// The field reads 7, so the after-data handler stores 14. Charset 134 keeps both Chinese
// characters in AnsiText; charset 0 turns each into '?', and 'é中' written through AnsiText comes
// back as 'é?'.
TEST_F(ScriptGraphicsTest, MemoValueAnsiTextAndTagStrOfEveryView) {
  // One row whose field n holds 7; the memo's Value reads from it while the data band prints.
  Data("D", {"n"}, {{Variant(7)}});
  auto* data = Band<TrvlMasterData>("Data1", 0, 20);
  data->SetDataSetName("D");
  TrvlMemoView* memo = Memo(data, "Memo1", "[D.\"n\"]");
  memo->OnAfterData = "Memo1AfterData";
  auto* shape = new TrvlShapeView(data);
  shape->SetName("Shape1");
  report_->ScriptText =
      "procedure Memo1AfterData(Sender: TrvlComponent); begin Report.Variables['V'] := Memo1.Value * 2; end;"
      "begin Memo1.Font.Charset := 134; Shape1.TagStr := 'tag'; Report.Variables['Tag'] := Length(Shape1.TagStr);"
      " Memo1.Text := '中文'; Report.Variables['A'] := Trim(Memo1.AnsiText) = '中文'; Memo1.Font.Charset := 0;"
      " Report.Variables['L'] := Trim(Memo1.AnsiText) = '?' + '?'; Memo1.AnsiText := 'é中'; Report.Variables['T'] := Trim(Memo1.Text) = 'é?';"
      " Memo1.Text := '[D.\"n\"]';"
      " Report.Variables['Own'] := (Memo1.Owner = Data1) and (Report.Owner = nil); Report.Variables['CS'] := Memo1.Font.Charset; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build()) << report_->ErrorsText();
  EXPECT_EQ(report_->Calc("<V>").AsInt64(), 14);
  EXPECT_EQ(report_->Calc("<Tag>").AsInt64(), 3);
  EXPECT_TRUE(report_->Calc("<A>").AsBoolean()) << "the GB code page holds both characters";
  EXPECT_TRUE(report_->Calc("<L>").AsBoolean()) << "the Western code page holds neither";
  EXPECT_TRUE(report_->Calc("<T>").AsBoolean());
  EXPECT_TRUE(report_->Calc("<Own>").AsBoolean());
  EXPECT_EQ(report_->Calc("<CS>").AsInt64(), 0);
}

}  // namespace

namespace {
// A script may load a template into a report object of its own; the report
// that runs the script may not replace itself.
TEST_F(ScriptGraphicsTest, AnotherReportLoadsATemplateTheRunningOneRefuses) {
  // The report under test only needs a title band; all the loading happens in a separate report
  // that the script creates and frees.
  Band<TrvlReportTitle>("Title", 0, 20);
  report_->ScriptText =
      "var R: TrvlReport; begin R := TrvlReport.Create(nil);"
      " Report.Variables['Ok'] := R.LoadFromFile('" LUMENO_TEST_DATA "/certificate_basic.rvt');"
      " Report.Variables['Missing'] := R.LoadFromFile('" LUMENO_TEST_DATA "/no-such.rvt');"
      " Report.Variables['Refused'] := 0; try Report.LoadFromFile('x.rvt'); except Report.Variables['Refused'] := 1; end;"
      " R.Free; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build()) << report_->ErrorsText();
  EXPECT_TRUE(report_->Calc("<Ok>").AsBoolean());
  EXPECT_FALSE(report_->Calc("<Missing>").AsBoolean());
  EXPECT_EQ(report_->Calc("<Refused>").AsInt64(), 1);
}
}  // namespace

namespace {
// Collections: the report's variables and styles through TCollection's
// members, and a script's own TrvlArray of values by key.
TEST_F(ScriptGraphicsTest, CollectionsOfVariablesStylesAndArrays) {
  // First exists before the script runs and Second is added by it, which gives 2000. Items[1] is
  // named Second, six letters, adding 600. One style adds 10, and Find matching 'title' against
  // 'Title' adds 1, for 2611.
  Band<TrvlReportTitle>("Title", 0, 20);
  report_->Variables.Set("First", Variant(1));
  report_->ScriptText =
      "var C: TCollection; A: TrvlArray; S: TrvlStyleItem; n: Integer;"
      "begin Report.Variables['Second'] := 2; C := Report.Variables; n := C.Count * 1000;"
      " n := n + Length(TrvlVariable(C.Items[1]).Name) * 100;"
      " S := Report.Styles.Add; S.Name := 'Title'; S.Color := clRed; n := n + Report.Styles.Count * 10;"
      " if Report.Styles.Find('title') = S then n := n + 1;"
      " A := TrvlArray.Create; A[3] := 'three'; A['k'] := 4; Report.Variables['A'] := A.Count * 10 + A['k'];"
      " A.Clear; Report.Variables['AC'] := A.Count; A.Free;"
      " Report.Styles.Clear; Report.Variables['N'] := n + Report.Styles.Count; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build()) << report_->ErrorsText();
  EXPECT_EQ(report_->Calc("<N>").AsInt64(), 2611);
  EXPECT_EQ(report_->Calc("<A>").AsInt64(), 24);
  EXPECT_EQ(report_->Calc("<AC>").AsInt64(), 0);
  // Styles.Clear in the script reaches the report itself, so no styles remain after the run.
  EXPECT_EQ(report_->Styles().Count(), 0);
}
}  // namespace

namespace {
// A view saved to a stream and loaded into another takes its properties; a
// load while the report is being built is refused.
TEST_F(ScriptGraphicsTest, ObjectsSaveAndLoadThroughStreams) {
  // Memo1 is saved with width 150 and loaded into Memo2 before the build. The before-print handler
  // tries the same load while the band is building; that load raises, and the handler records it
  // as Refused = 1.
  auto* band = Band<TrvlReportTitle>("Title", 0, 40);
  Memo(band, "Memo1", "copied text", 0, 20, 10, 150);
  TrvlMemoView* second = Memo(band, "Memo2", "old", 20);
  band->OnBeforePrint = "TitleBeforePrint";
  report_->ScriptText =
      "var S: TMemoryStream;"
      "procedure TitleBeforePrint(Sender: TrvlComponent); begin S.Position := 0;"
      " try Memo2.LoadFromStream(S); except Report.Variables['Refused'] := 1; end; end;"
      "begin S := TMemoryStream.Create; Memo1.SaveToStream(S); S.Position := 0; Memo2.LoadFromStream(S);"
      " Report.Variables['T'] := fftBoolean; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build()) << report_->ErrorsText();
  EXPECT_EQ(second->Text(), "copied text");
  EXPECT_DOUBLE_EQ(second->Width(), 150);
  EXPECT_EQ(report_->Calc("<Refused>").AsInt64(), 1);
  // The test fixes the script constant fftBoolean at 2.
  EXPECT_EQ(report_->Calc("<T>").AsInt64(), 2);
}
}  // namespace

namespace {
// A rich-text view's control: plain text in, RTF kept, plain text out.
TEST_F(ScriptGraphicsTest, ARichViewsRichEditTakesAndGivesText) {
  // The text is written with a CRLF break and two Chinese characters, and must read back
  // unchanged; RichText must hold RTF, starting with "{\rtf", both in the script and on the view
  // afterwards.
  auto* band = Band<TrvlReportTitle>("Title", 0, 60);
  auto* rich = new TrvlRichView(band);
  rich->SetName("Rich1");
  rich->SetBounds(0, 0, 200, 40);
  report_->ScriptText =
      "begin Rich1.RichEdit.Text := 'one' + #13#10 + '第二'; Report.Variables['T'] := Rich1.RichEdit.Text = 'one' + #13#10 + '第二'; Report.Variables['L'] := Length(Rich1.RichEdit.Text);"
      " Report.Variables['R'] := Copy(Rich1.RichEdit.RichText, 1, 5) = '{\\rtf'; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build()) << report_->ErrorsText();
  // On failure, the message shows the length the script read back, which helps tell a lost line
  // break from lost characters.
  EXPECT_TRUE(report_->Calc("<T>").AsBoolean()) << report_->Calc("<L>").AsInt64();
  EXPECT_TRUE(report_->Calc("<R>").AsBoolean());
  EXPECT_EQ(rich->RichText.substr(0, 5), "{\\rtf");
}
}  // namespace

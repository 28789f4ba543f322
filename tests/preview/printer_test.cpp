// Printer objects against a fake print system: the paper table, the virtual
// printer, the printer list and the settings a physical printer sends to its
// device.
#include <gtest/gtest.h>

#include "fake_print_system.h"
#include "rvlMessageBox.h"
#include "rvlPrinter.h"
#include "rvlRes.h"

namespace {

// Records each message box as "caption: text" and answers mrOk at once, so a test can compare what
// was shown and no box waits for a click; the kind and the last argument are ignored.
class CapturedMessages : public TrvlMessageBoxHook {
 public:
  int Show(TrvlMsgKind, const std::string& caption, const std::string& text, int) override {
    Shown.push_back(caption + ": " + text);
    return mrOk;
  }
  std::vector<std::string> Shown;
};

// Builds a fake queue whose port is made from its name, duplex starts at ddSimplex, and whose
// paper list begins with the driver's own code 256 entry and bin list with code 7, so tests can
// check that these are merged with the library's own custom and default entries rather than listed
// twice.
FakeQueue Queue(const std::string& name, int paper = 9, int orientation = 1) {
  FakeQueue s;
  s.Name = name;
  s.Port = "ipp://localhost/" + name;
  s.Mode.PaperSize = paper;
  s.Mode.Orientation = orientation;
  s.Mode.Duplex = ddSimplex;
  s.Mode.Fields = dmfPaperSize | dmfOrientation | dmfCopies | dmfDuplex | dmfDefaultSource;
  s.Papers = {{256, "Driver custom"}, {9, "A4"}, {11, "A5"}, {1, "Letter"}};
  s.Bins = {{7, "Automatic"}, {1, "Upper"}, {2, "Lower"}};
  return s;
}

// Each test installs its own fake system; TearDown removes it and the settings-dialog hook before
// restoring the previous message hook, so no later test prints to this fake or sees its messages.
class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { previousHook_ = SetMessageBoxHook(&messages_); }
  void TearDown() override {
    UsePrintSystem(nullptr);
    SetPrinterSettingsDialog(nullptr);
    SetMessageBoxHook(previousHook_);
  }
  // Installs a fake system with the given printers and builds the list.
  TrvlPrinters& Install(std::vector<FakeQueue> printers, const std::string& defaultName = "") {
    // The printers and default are written into the shared state before the fake system is made
    // from it; the fake keeps the same state_, so tests can still read Applied, Log and Pages
    // after the call.
    state_->Printers = std::move(printers);
    state_->Default = defaultName;
    UsePrintSystem(std::make_unique<FakePrintSystem>(state_));
    return Printers();
  }
  // dynamic_cast on a reference throws std::bad_cast when the current printer is not a
  // TrvlPrinter, so call this only after installing at least one queue.
  TrvlPrinter& Physical() { return dynamic_cast<TrvlPrinter&>(Printers().Printer()); }

  std::shared_ptr<FakePrintState> state_ = std::make_shared<FakePrintState>();
  CapturedMessages messages_;
  TrvlMessageBoxHook* previousHook_ = nullptr;
};

// Codes 48, 49, 0, 69 and the custom code 256 report not found; code 35 shows a row may be wider
// than it is tall (176 x 125).
TEST(PaperTable, HasTheSixtySixRowsWithoutCodes48And49) {
  EXPECT_EQ(PaperTable().size(), 66u);
  struct Case {
    int code;
    bool found;
    double width, height;
  } cases[] = {{1, true, 215.9, 279.4}, {9, true, 210, 297},     {12, true, 250, 354},  {26, true, 863.6, 1117.6},
               {35, true, 176, 125},    {47, true, 220, 220},     {68, true, 322, 445},  {48, false, 0, 0},
               {49, false, 0, 0},       {256, false, 0, 0},       {0, false, 0, 0},      {69, false, 0, 0}};
  for (const Case& c : cases) {
    double w = 0, h = 0;
    EXPECT_EQ(GetPaperDimensions(c.code, w, h), c.found) << c.code;
    // A failed lookup leaves no dimensions worth checking.
    if (!c.found) continue;
    EXPECT_DOUBLE_EQ(w, c.width) << c.code;
    EXPECT_DOUBLE_EQ(h, c.height) << c.code;
  }
}

TEST_F(PrinterTest, ListTextsComeFromTheStringTable) {
  // Texts set in the resource table replace the built-in ones; Reset afterwards brings back "虚拟"
  // and "自定", which later tests expect.
  TrvlResources::Instance().Set("prVirtual", "Virtual");
  TrvlResources::Instance().Set("prCustom", "Custom");
  TrvlCustomPrinter& p = Install({}).Printer();
  EXPECT_EQ(p.Name(), "Virtual");
  EXPECT_EQ(p.PaperList().Name(0), "Custom");
  // The lookup ignores case: "custom" finds "Custom".
  EXPECT_EQ(p.PaperNameToCode("custom"), 256);
  TrvlResources::Reset();
}

TEST_F(PrinterTest, WithoutPrintersTheVirtualPrinterIsCurrent) {
  TrvlPrinters& list = Install({});
  ASSERT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.HasPhysicalPrinters());
  EXPECT_EQ(list.PrinterIndex(), 0);
  EXPECT_EQ(list.PrinterNames(), std::vector<std::string>{"虚拟"});
  TrvlCustomPrinter& p = list.Printer();
  ASSERT_NE(dynamic_cast<TrvlVirtualPrinter*>(&p), nullptr);
  EXPECT_TRUE(p.Initialized());
  EXPECT_EQ(p.DPI().X, 600);
  EXPECT_EQ(p.DPI().Y, 600);
  EXPECT_EQ(p.DefaultPaper(), 9);
  EXPECT_EQ(p.DefaultPaperWidth(), 210);
  EXPECT_EQ(p.DefaultPaperHeight(), 297);
  EXPECT_EQ(p.DefaultOrientation(), poPortrait);
  for (double m : {p.LeftMargin(), p.TopMargin(), p.RightMargin(), p.BottomMargin()}) EXPECT_EQ(m, 5);
  EXPECT_EQ(p.PaperList().Name(0), "自定");
  EXPECT_EQ(p.PaperList().Code(0), 256);
  EXPECT_EQ(p.BinList().Name(0), "预设");
  EXPECT_EQ(p.BinList().Code(0), 7);
  // It prints nothing, and says so.
  EXPECT_FALSE(p.StartDocument());
  EXPECT_FALSE(p.Printing());
}

// A4 landscape swaps to 297 x 210; with a table code the width and height arguments are ignored;
// code 48, absent from the table, falls back to custom 256 with the given size; a custom size in
// landscape is kept as given, not swapped.
TEST_F(PrinterTest, VirtualPrinterViewParams) {
  TrvlCustomPrinter& p = Install({}).Printer();
  struct Case {
    int paper;
    TrvlPrinterOrientation orientation;
    double width, height;
    int wantPaper;
    double wantWidth, wantHeight;
  } cases[] = {
      {9, poLandscape, 0, 0, 9, 297, 210},       {9, poPortrait, 1, 1, 9, 210, 297},
      {256, poPortrait, 100, 150, 256, 100, 150}, {48, poPortrait, 100, 150, 256, 100, 150},
      {12, poPortrait, 0, 0, 12, 250, 354},       {256, poLandscape, 150, 100, 256, 150, 100},
  };
  for (const Case& c : cases) {
    p.SetViewParams(c.paper, c.orientation, c.width, c.height);
    EXPECT_EQ(p.Paper(), c.wantPaper) << c.paper;
    EXPECT_EQ(p.PaperWidth(), c.wantWidth) << c.paper;
    EXPECT_EQ(p.PaperHeight(), c.wantHeight) << c.paper;
    EXPECT_EQ(p.Orientation(), c.orientation) << c.paper;
    // Whatever the paper, the four 5 mm margins stay.
    EXPECT_EQ(p.LeftMargin() + p.TopMargin() + p.RightMargin() + p.BottomMargin(), 20) << c.paper;
  }
  // Arguments are paper, orientation, width, height, bin, duplex, copies; here paper 11 and bin 2
  // are kept.
  p.SetPrintParams(11, poPortrait, 0, 0, 2, 4, 3);
  EXPECT_EQ(p.Paper(), 11);
  EXPECT_EQ(p.Bin(), 2);
}

TEST_F(PrinterTest, ListSelectsTheSystemDefault) {
  TrvlPrinters& list = Install({Queue("Office Laser"), Queue("Label Printer", 11, 2)}, "Label Printer");
  EXPECT_TRUE(list.HasPhysicalPrinters());
  EXPECT_EQ(list.PrinterNames(), (std::vector<std::string>{"Office Laser", "Label Printer"}));
  EXPECT_EQ(list.PrinterIndex(), 1);
  EXPECT_EQ(list.DefaultPrinterName(), "Label Printer");
  EXPECT_EQ(list.Printer().Port(), "ipp://localhost/Label Printer");
  EXPECT_EQ(list.IndexOfName("label printer"), 1);
  EXPECT_EQ(list.IndexOfName("Nowhere"), -1);
  EXPECT_TRUE(list.Printer().Initialized());
  // Opening a printer reads its settings, so only the selected one is initialized until another is
  // chosen.
  EXPECT_FALSE(list.Items(0).Initialized());  // only the selected printer is opened

  list.SetPrinterIndex(0);
  EXPECT_EQ(list.PrinterIndex(), 0);
  EXPECT_TRUE(list.Items(0).Initialized());
  // An index past the end leaves the selection unchanged, while -1 selects the system default,
  // which is index 1 here.
  list.SetPrinterIndex(7);  // outside the list: ignored
  EXPECT_EQ(list.PrinterIndex(), 0);
  list.SetPrinterIndex(-1);
  EXPECT_EQ(list.PrinterIndex(), 1);
}

// A default name that matches no queue selects index 0.
TEST_F(PrinterTest, UnknownDefaultSelectsTheFirstPrinter) {
  EXPECT_EQ(Install({Queue("A"), Queue("B")}, "Gone").PrinterIndex(), 0);
}

TEST_F(PrinterTest, InitPrinterTakesTheDeviceSettings) {
  TrvlCustomPrinter& p = Install({Queue("Label Printer", 11, 2)}).Printer();
  ASSERT_TRUE(p.Initialized());
  EXPECT_EQ(p.Paper(), 11);
  EXPECT_EQ(p.DefaultPaper(), 11);
  // Queue orientation 2 reads as landscape, so A5 becomes 210 x 148.
  EXPECT_EQ(p.Orientation(), poLandscape);
  EXPECT_EQ(p.DefaultOrientation(), poLandscape);
  EXPECT_EQ(p.PaperWidth(), 210);
  EXPECT_EQ(p.PaperHeight(), 148);
  EXPECT_EQ(p.DefaultPaperWidth(), 210);
  EXPECT_EQ(p.LeftMargin(), 5);
  EXPECT_EQ(p.RightMargin(), 5);
  EXPECT_EQ(p.TopMargin(), 5);
  EXPECT_EQ(p.BottomMargin(), 5);
  // -1 means no bin or duplex chosen in the properties dialog is in force.
  EXPECT_EQ(p.Bin(), -1);
  EXPECT_EQ(p.Duplex(), -1);
  // The device's own custom and automatic entries are not listed twice.
  ASSERT_EQ(p.PaperList().Count(), 4);
  EXPECT_EQ(p.PaperList().Code(0), 256);
  EXPECT_EQ(p.PaperList().Name(1), "A4");
  ASSERT_EQ(p.BinList().Count(), 3);
  // Bin code 7 shows under the library's name "预设", not the driver's "Automatic".
  EXPECT_EQ(p.BinList().Name(0), "预设");
  EXPECT_EQ(p.BinList().Code(1), 1);
}

TEST_F(PrinterTest, NameAndCodeLookups) {
  TrvlCustomPrinter& p = Install({Queue("Office Laser")}).Printer();
  struct Case {
    const char* name;
    int paper, bin;
  } cases[] = {{"A4", 9, 7},        {"a5", 11, 7},     {"Letter", 1, 7}, {"Legal", 256, 7},
               {"", 256, 7},        {"自定", 256, 7},  {"Upper", 256, 1}, {"lower", 256, 2},
               {"预设", 256, 7}};
  // Unknown or empty paper names give custom 256 and unknown bin names give 7; matching ignores
  // case.
  for (const Case& c : cases) {
    EXPECT_EQ(p.PaperNameToCode(c.name), c.paper) << c.name;
    EXPECT_EQ(p.BinNameToCode(c.name), c.bin) << c.name;
  }
  // Index 2 because the list is 256, A4, A5, Letter; a code absent from the list gives -1.
  EXPECT_EQ(p.PaperIndex(11), 2);
  EXPECT_EQ(p.PaperIndex(12), -1);
  EXPECT_EQ(p.BinIndex(7), 0);
  EXPECT_EQ(p.BinIndex(2), 2);
}

TEST_F(PrinterTest, UnreadableOrUnopenablePrinterStaysUninitialized) {
  FakeQueue unreadable = Queue("Broken");
  unreadable.Unreadable = true;
  FakeQueue unopenable = Queue("Gone");
  unopenable.Unopenable = true;
  TrvlPrinters& list = Install({unreadable, unopenable});
  // Either fault leaves the printer without settings: both parameter calls are ignored, the paper
  // stays 9 and no document starts.
  for (int i = 0; i < 2; ++i) {
    list.SetPrinterIndex(i);
    TrvlPrinter& p = Physical();
    EXPECT_FALSE(p.Initialized()) << i;
    EXPECT_EQ(p.DevMode(), nullptr) << i;
    p.SetViewParams(11, poLandscape, 0, 0);
    p.SetPrintParams(11, poLandscape, 0, 0, 7, 1, 1);
    EXPECT_EQ(p.Paper(), 9) << i;
    EXPECT_FALSE(p.StartDocument()) << i;
  }
}

TEST_F(PrinterTest, ZeroResolutionIsReportedAndLeavesThePrinterUnusable) {
  FakeQueue queue = Queue("Zero");
  queue.Dpi = 0;
  TrvlCustomPrinter& p = Install({queue}).Printer();
  EXPECT_FALSE(p.Initialized());
  EXPECT_EQ(p.PaperWidth(), 0);
  // The caption "错误" comes before the text in the captured form.
  EXPECT_EQ(messages_.Shown, std::vector<std::string>{"错误: Printer selected is not valid"});
}

TEST_F(PrinterTest, ViewParamsOnADevice) {
  TrvlPrinter& p = (Install({Queue("Office Laser")}), Physical());
  p.SetViewParams(11, poLandscape, 0, 0);
  EXPECT_EQ(state_->Applied.PaperSize, 11);
  EXPECT_EQ(state_->Applied.Orientation, 2);
  // Setting the view marks only paper size and orientation as changed on the device.
  EXPECT_EQ(state_->Applied.Fields, static_cast<unsigned>(dmfPaperSize | dmfOrientation));
  EXPECT_EQ(p.Paper(), 11);
  EXPECT_EQ(p.Orientation(), poLandscape);
  EXPECT_EQ(p.PaperWidth(), 210);
  EXPECT_EQ(p.PaperHeight(), 148);

  // A custom size puts the device on A4 with the orientation and keeps A4's margins.
  p.SetViewParams(256, poPortrait, 100, 150);
  EXPECT_EQ(state_->Applied.PaperSize, 9);
  EXPECT_EQ(state_->Applied.Orientation, 1);
  EXPECT_EQ(p.Paper(), 256);
  EXPECT_EQ(p.PaperWidth(), 100);
  EXPECT_EQ(p.PaperHeight(), 150);
  EXPECT_EQ(p.RightMargin(), 5);
}

// The fields are cut to paper and orientation so the test sees whether duplex was marked; it is
// marked only when the value changes, and arguments 1 or 0 leave the device alone.
TEST_F(PrinterTest, PrintParamsDuplex) {
  struct Case {
    int deviceDuplex, argument;
    int wantDuplex;
    bool wantMarked;
  } cases[] = {
      {ddHorizontal, 1, ddHorizontal, false},  // dmNone: leave the device alone
      {ddHorizontal, 4, ddSimplex, true},      // dmSimplex
      {ddSimplex, 2, ddVertical, true},        // dmVertical
      {ddSimplex, 3, ddHorizontal, true},      // dmHorizontal
      {ddSimplex, 4, ddSimplex, false},        // already simplex
      {ddSimplex, 0, ddSimplex, false},        // out of range: left alone
  };
  for (const Case& c : cases) {
    FakeQueue queue = Queue("Office Laser");
    queue.Mode.Duplex = c.deviceDuplex;
    queue.Mode.Fields = dmfPaperSize | dmfOrientation;
    Install({queue});
    Physical().SetPrintParams(9, poPortrait, 0, 0, 7, c.argument, 1);
    EXPECT_EQ(state_->Applied.Duplex, c.wantDuplex) << c.argument;
    EXPECT_EQ((state_->Applied.Fields & dmfDuplex) != 0, c.wantMarked) << c.argument;
  }
}

// A custom size goes to the device in tenths of a millimetre, in portrait order (297 x 210
// landscape becomes 2100 x 2970), and 150.04 rounds to 1500; a table code sends zero sizes and no
// size fields.
TEST_F(PrinterTest, PrintParamsPaperSizes) {
  struct Case {
    int paper;
    TrvlPrinterOrientation orientation;
    double width, height;
    int wantWidth, wantLength;
  } cases[] = {
      {256, poLandscape, 297, 210, 2100, 2970},  // the device takes portrait dimensions
      {256, poPortrait, 100, 150.04, 1000, 1500},
      {9, poLandscape, 297, 210, 0, 0},
  };
  for (const Case& c : cases) {
    TrvlPrinter& p = (Install({Queue("Office Laser")}), Physical());
    p.SetPrintParams(c.paper, c.orientation, c.width, c.height, 7, 1, 2);
    const TrvlDevMode& m = state_->Applied;
    EXPECT_EQ(m.PaperSize, c.paper);
    EXPECT_EQ(m.Orientation, c.orientation == poLandscape ? 2 : 1);
    EXPECT_EQ(m.Copies, 2);
    EXPECT_EQ(m.PaperWidth, c.wantWidth) << c.paper;
    EXPECT_EQ(m.PaperLength, c.wantLength) << c.paper;
    bool sized = (m.Fields & dmfPaperWidth) && (m.Fields & dmfPaperLength);
    EXPECT_EQ(sized, c.paper == 256);
    EXPECT_EQ(p.Paper(), c.paper);
    EXPECT_EQ(p.Orientation(), c.orientation);
    EXPECT_EQ(p.PaperWidth(), c.orientation == poLandscape ? 297 : 100);
  }
}

TEST_F(PrinterTest, PropertiesDialogChoicesWinUntilTheDocumentEnds) {
  TrvlPrinter& p = (Install({Queue("Office Laser")}), Physical());
  // Bin 4 differs from the device's 7, so it is sent and marked.
  p.SetPrintParams(9, poPortrait, 0, 0, 4, 1, 1);  // bin differs from the device's: set
  EXPECT_EQ(state_->Applied.DefaultSource, 4);
  EXPECT_TRUE(state_->Applied.Fields & dmfDefaultSource);

  EXPECT_FALSE(p.PropertiesDlg());  // no dialog installed
  SetPrinterSettingsDialog([](const std::string& name, TrvlDevMode& m) {
    EXPECT_EQ(name, "Office Laser");
    m.DefaultSource = 2;
    m.Duplex = ddHorizontal;
    return true;
  });
  ASSERT_TRUE(p.PropertiesDlg());
  EXPECT_EQ(p.Bin(), 2);
  EXPECT_EQ(p.Duplex(), ddHorizontal);
  // The dialog's bin 2 and horizontal duplex outlast later arguments (bin 1, simplex 4) and are
  // dropped only when the document ends.
  p.SetPrintParams(9, poPortrait, 0, 0, 1, 4, 1);
  EXPECT_EQ(state_->Applied.DefaultSource, 2);
  EXPECT_EQ(state_->Applied.Duplex, ddHorizontal);

  ASSERT_TRUE(p.StartDocument());
  p.EndDocument();
  EXPECT_EQ(p.Bin(), -1);
  EXPECT_EQ(p.Duplex(), -1);
}

TEST_F(PrinterTest, DocumentDrawsOnTheDevicePages) {
  TrvlPrinter& p = (Install({Queue("Office Laser")}), Physical());
  p.SetOutputFileName("/tmp/out.pdf");
  TrvlPrinterCanvas& canvas = p.Canvas();
  EXPECT_EQ(canvas.Dpi(), 600);
  TrvlFontSpec font;
  font.Name = "宋体";
  font.Size = 12;
  // The canvas keeps its font across sheets, so a font set before StartSheet is used by the first
  // text run.
  canvas.SetFont(font);  // set between sheets: the next sheet starts with it

  ASSERT_TRUE(p.StartDocument());
  EXPECT_TRUE(p.Printing());
  // A second StartDocument while one is open fails without disturbing it.
  EXPECT_FALSE(p.StartDocument());  // one document at a time
  p.StartSheet();
  canvas.TextRun({10, 20}, u"张三", {10, 10});
  p.EndSheet();
  // Outside StartSheet and EndSheet the canvas has no target, so this line is recorded on neither
  // page.
  canvas.Line({0, 0}, {5, 5});  // between sheets: goes nowhere
  p.StartSheet();
  canvas.Line({1, 1}, {2, 2});
  p.EndSheet();
  EXPECT_TRUE(p.EndDocument());
  EXPECT_FALSE(p.Printing());

  ASSERT_EQ(state_->Pages.size(), 2u);
  auto texts = state_->Pages[0]->OpsOf(TrvlCanvasOp::opText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->Font, font);
  EXPECT_EQ(state_->Pages[1]->Ops().size(), 1u);
  std::vector<std::string> documentSteps;
  // Entries starting with "apply" are device-setting updates, not document steps, and are dropped
  // before comparing.
  for (const std::string& s : state_->Log)
    if (s.rfind("apply", 0) != 0) documentSteps.push_back(s);
  // Without a title the document is started as "Ravelle Document", followed by "|" and the output
  // file.
  EXPECT_EQ(documentSteps, (std::vector<std::string>{"start Ravelle Document|/tmp/out.pdf", "page", "end page", "page",
                                                     "end page", "end doc"}));
}

TEST_F(PrinterTest, AbortEndsTheDocument) {
  TrvlPrinter& p = (Install({Queue("Office Laser")}), Physical());
  p.SetDocTitle("证书");
  ASSERT_TRUE(p.StartDocument());
  p.StartSheet();
  p.AbortDocument();
  EXPECT_FALSE(p.Printing());
  // After an abort the canvas has no target, so later drawing reaches no sheet.
  EXPECT_EQ(p.Canvas().Target(), nullptr);
  EXPECT_EQ(state_->Log[state_->Log.size() - 2], "abort");
}

TEST_F(PrinterTest, RawDocumentPassesBytesUnchanged) {
  TrvlPrinter& p = (Install({Queue("Dot Matrix")}), Physical());
  p.SetDocTitle("Labels");
  ASSERT_TRUE(p.StartRawDocument());
  // The length argument is needed: built from a plain C string, the bytes would stop at the
  // embedded NUL.
  std::string bytes("\x1b@\x00\xff\r\n", 6);
  EXPECT_TRUE(p.WriteRaw(bytes));
  EXPECT_TRUE(p.EndRawDocument());
  EXPECT_EQ(state_->Raw, bytes);
  EXPECT_EQ(state_->Log.back(), "end raw");
}

}  // namespace

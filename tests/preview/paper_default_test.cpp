// New pages take the paper of the current printer once printing is installed.
#include <gtest/gtest.h>

#include <cmath>

#include "fake_print_system.h"
#include "report/component_fixture.h"
#include "report/paper_fixture.h"
#include "rvlPage.h"
#include "rvlPrinter.h"

namespace {
class PageTest : public ComponentTest {
 protected:
  void TearDown() override {
    SetDefaultPaperSource(nullptr);
    UsePrintSystem(nullptr);
    ComponentTest::TearDown();
  }
};
}  // namespace

TEST_F(PageTest, DefaultsComeFromTheCurrentPrinter) {
  auto state = std::make_shared<FakePrintState>();
  FakeQueue letter;
  letter.Name = "Letter Landscape";
  letter.Mode.PaperSize = 1;
  letter.Mode.Orientation = 2;
  FakeQueue broken;
  broken.Name = "Broken";
  broken.Unreadable = true;
  state->Printers = {letter, broken};
  struct Case {
    const char* printer;  // nullptr: no printers (the virtual one)
    ExpectedPaper paper;
  } cases[] = {{"Letter Landscape", {1, poLandscape, 279, 216}},  // the printer rounds to whole millimetres
               {"Broken", {9, poPortrait, 210, 297}},
               {nullptr, {9, poPortrait, 210, 297}}};
  for (const Case& c : cases) {
    InstallPrinting(std::make_unique<FakePrintSystem>(c.printer ? state : std::make_shared<FakePrintState>()));
    if (c.printer) Printers().SetPrinterIndex(Printers().IndexOfName(c.printer));
    ExpectNewPagePaper(c.paper);
  }
}


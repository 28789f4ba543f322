// The rulers: ticks and numbers in the designer's unit at its scale, lined
// up with the page's printable origin.
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

#include "designer_fixture.h"
#include "rvlRuler.h"

namespace {

// Answers the texts of the numbered marks in the order the ruler lists them, skipping the
// unnumbered ticks.
std::vector<QString> Numbers(const TrvlRuler& r) {
  std::vector<QString> out;
  for (const TrvlRuler::Mark& m : r.Marks())
    if (!m.text.isEmpty()) out.push_back(m.text);
  return out;
}

TEST(RulerTest, NumbersFollowUnitAndScaleAndThinOutWhenCrowded) {
  TrvlRuler r(Qt::Horizontal);
  r.resize(1000, 20);
  r.SetOrigin(0);
  r.SetUnits(ruPixels);
  r.SetScale(1);
  EXPECT_EQ(Numbers(r), (std::vector<QString>{"100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"}));
  for (const TrvlRuler::Mark& m : r.Marks()) EXPECT_NE(m.length, 2) << "no small ticks in pixels";

  r.SetUnits(ruCM);
  std::vector<QString> cm = Numbers(r);
  ASSERT_GE(cm.size(), 2u);
  EXPECT_EQ(cm[0], QStringLiteral("1"));
  // 3.77953 is pixels per millimetre at 96 dots per inch, so the first tick lies at 5 mm; at 200 %
  // it lies at 1 mm, twice as many pixels away, as a short tick of length 2.
  EXPECT_NEAR(r.Marks()[0].at, 5 * 3.77953, 1e-6) << "at 100 % a centimetre is too short for millimetre ticks";
  r.SetScale(2);
  EXPECT_NEAR(r.Marks()[0].at, 2 * 3.77953, 1e-6) << "at 200 % a tick every millimetre";
  EXPECT_EQ(r.Marks()[0].length, 2);

  // Zoomed out, only every second, then every fourth number is written.
  const struct {
    double scale;
    int every;
  } cases[] = {{1, 1}, {0.2, 2}, {0.1, 4}};
  r.SetUnits(ruPixels);
  r.resize(4000, 20);
  for (const auto& c : cases) {
    r.SetScale(c.scale);
    std::vector<QString> n = Numbers(r);
    ASSERT_GE(n.size(), 2u) << c.scale;
    EXPECT_EQ(n[1].toInt() - n[0].toInt(), 100 * c.every) << c.scale;
  }
}

TEST(RulerTest, TicksStartAtTheOriginAndSkipWhatIsScrolledAway) {
  TrvlRuler r(Qt::Vertical);
  r.resize(20, 500);
  r.SetUnits(ruPixels);
  r.SetScale(1);
  // The page starts 250 pixels before the ruler, so the first visible point is page pixel 250, a
  // half mark without a number, and the first number is 300.
  r.SetOrigin(-250);
  const std::vector<QString> n = Numbers(r);
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.front(), QStringLiteral("300"));
  r.SetSize(400);  // the page ends at 150 ruler pixels
  EXPECT_EQ(Numbers(r).back(), QStringLiteral("400")) << "no ticks beyond the page";
  EXPECT_NEAR(r.Marks().front().at, 0, 1e-9) << "tick 250 (a half mark) at the ruler's start";
}

TEST_F(DesignerTest, RulersLineUpWithThePage) {
  AddPage(report);
  Open();
  form->resize(1200, 800);
  QApplication::processEvents();
  form->UpdateRulers();
  TrvlRuler* top = form->TopRuler();
  ASSERT_TRUE(top->isVisible());
  // The ruler's origin must be where the page's printable point (0, 0) lies, taken through global
  // coordinates into the ruler's own, both before and after scrolling.
  const QPoint origin = top->mapFromGlobal(ws->mapToGlobal(ws->ScreenPoint(0, 0)));
  EXPECT_EQ(top->Origin(), origin.x());
  form->ScrollBox()->horizontalScrollBar()->setValue(100);
  EXPECT_EQ(top->Origin(), top->mapFromGlobal(ws->mapToGlobal(ws->ScreenPoint(0, 0))).x()) << "scrolling moves the ruler";
  form->Tabs()->setCurrentIndex(0);
  EXPECT_FALSE(top->isVisible()) << "no rulers on the code page";
}

}  // namespace

// The prepared report files of tests/data/prepared are made here, from the
// shipped certificate template, and must stay what the store writes today:
// the command-line tests and the fuzz seeds read them. With
// LUMENO_WRITE_FIXTURES=1 the test writes them instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pages_fixture.h"
#include "rvlViewDraw.h"

namespace {

class PreparedFixtures : public PagesTest {
 protected:
  void Check(const std::string& name, const std::string& bytes) {
    const std::string file = std::string(LUMENO_TEST_DATA) + "/prepared/" + name;
    if (std::getenv("LUMENO_WRITE_FIXTURES")) {
      SaveFileSafely(file, [&](TStream& s) { s.WriteString(bytes); });
      return;
    }
    EXPECT_EQ(ReadFileBytes(file), bytes) << file << " differs from what the store writes";
  }
};

// Three certificates with an outline entry and an anchor per name.
TEST_F(PreparedFixtures, Certificates) {
  Start();
  for (const char* name : {"张三", "李四", "王五"}) {
    Pages().AddPage(Page());
    Pages().Outline().LevelRoot();
    Pages().Outline().AddItem(name, 20);
    Pages().AddAnchor(name);
    Memo("Memo2")->SetText(name);
    Pages().AddObject(Band());
  }
  Pages().FinishBuild();
  Check("certificates.rvp", Saved());
}

// The certificate with everything a page can show: framed texts with
// backgrounds, a shape, a line, a picture and a page frame, two pages.
TEST_F(PreparedFixtures, Framed) {
  Page()->Frame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
  Page()->Frame().SetWidth(3);
  Page()->Frame().SetColor(0x2060A0);
  for (const char* name : {"Memo1", "Memo2", "Memo3"}) {
    Memo(name)->Frame.SetTyp(ftLeft | ftRight | ftTop | ftBottom);
    Memo(name)->Frame.SetColor(0x808080);
  }
  Memo("Memo1")->Color = 0xE0F0FF;
  Memo("Memo2")->Frame.SetStyle(fsDouble);
  Memo("Memo2")->Frame.SetWidth(2);
  Memo("Memo3")->Frame.SetDropShadow(true);
  auto* shape = new TrvlShapeView(Band());
  shape->SetName("Shape1");
  shape->SetBounds(20, 200, 120, 120);
  shape->Shape = skEllipse;
  shape->Color = 0x40C0FF;
  auto* line = new TrvlLineView(Band());
  line->SetName("Line1");
  line->SetBounds(100, 195, 726, 0);
  line->Frame.SetTyp(ftTop);
  line->Frame.SetWidth(2);
  auto* picture = new TrvlPictureView(Band());
  picture->SetName("Picture1");
  picture->SetBounds(800, 220, 96, 48);
  ASSERT_TRUE(picture->Picture.Picture.LoadFromBytes(
      ReadFileBytes(std::string(LUMENO_TEST_DATA) + "/pictures/rgba.png")));
  picture->PictureModified();
  Build({"张三", "李四"});
  Check("framed.rvp", Saved());
}

}  // namespace

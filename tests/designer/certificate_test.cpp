// The shipped certificate template through the designer: the name text is
// dragged down with the mouse, the template saved, and the pages built from
// the saved file show the name where it was dropped.
#include <QFile>
#include <QImage>
#include <QPainter>

#include "designer_fixture.h"
#include "rvlDBSet.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlQtCanvas.h"
#include "rvs_stream.h"

namespace {

// The certificate's data source with one name, 张三.
void OneName(TrvlUserDataSet& names) {
  names.SetName("rvlDBDataset1");
  names.Fields = {"姓名"};
  names.RangeEnd = reCount;
  names.RangeEndCount = 1;
  names.OnGetValue = [](const std::string&, Variant& v) { v = Variant("张三"); };
}

TEST_F(DesignerTest, MovingTheNameOnTheCertificateChangesTheBuiltPage) {
  // The template is copied into the test folder, so saving it overwrites the copy and never the
  // template in the source tree.
  const std::string file = dir.filePath(QStringLiteral("zhengshu.rvt")).toStdString();
  ASSERT_TRUE(QFile::copy(QStringLiteral(LUMENO_SOURCE_DIR "/app/zhengshu.rvt"), QString::fromStdString(file)));
  // The designer's settings file is pointed into the test folder as well.
  report.IniFile = dir.filePath(QStringLiteral("designer.ini")).toStdString();

  // OneName sets the range end to a count of one, so the data source gives one record, and every
  // field reads the same value. That is why the build below is expected to give exactly one page.
  TrvlUserDataSet names;
  OneName(names);

  report.LoadFromFile(file, true);
  Open();
  EXPECT_EQ(form->windowTitle().toStdString(), "Ravelle - zhengshu.rvt");
  auto* name = report.FindObject("Memo2");
  ASSERT_NE(name, nullptr);
  // The position before the drag is kept so that the drop can be checked as a pure vertical move:
  // Top grows by exactly 60 and Left stays the same.
  const double top0 = name->Top(), left0 = name->Left();
  Drag(ws, CentreOf(name), CentreOf(name) + QPointF(0, 60), Qt::NoModifier, 5);
  EXPECT_EQ(name->Top(), top0 + 60);
  EXPECT_EQ(name->Left(), left0);
  EXPECT_TRUE(form->Modified());
  // Saving clears Modified. The form is then destroyed, so the check below reads only what reached
  // the file.
  ASSERT_TRUE(form->Save(false));
  EXPECT_FALSE(form->Modified());
  form.reset();

  // A fresh report loaded from the saved file shows that the moved position was written and read
  // back, not only held in memory.
  TrvlReport saved;
  saved.EngineOptions.NewSilentMode = simSilent;
  saved.LoadFromFile(file, true);
  ASSERT_NE(saved.FindObject("Memo2"), nullptr);
  EXPECT_EQ(saved.FindObject("Memo2")->Top(), top0 + 60);
  saved.AddDataSet(&names);
  ASSERT_TRUE(saved.BuildReport()) << saved.ErrorsText();
  ASSERT_EQ(saved.PreviewPages().Count(), 1);
  TrvlReportPage* built = saved.PreviewPages().GetPage(0);
  ASSERT_NE(built, nullptr);
  // Every object on the built page is searched for the memo whose text is the name. Its absolute
  // top must match the dropped position to within 0.01.
  bool found = false;
  for (TrvlComponent* c : built->AllObjects())
    if (auto* memo = dynamic_cast<TrvlMemoView*>(c); memo && memo->Text() == "张三") {
      found = true;
      EXPECT_NEAR(memo->AbsTop(), top0 + 60, 0.01);
    }
  EXPECT_TRUE(found) << "the name is on the built page";
}

// A text object and a picture (a red seal) put on the certificate over its
// filled border are drawn on the built page where they were placed, as the
// designer showed them: they are drawn after the border, not beneath it.
TEST_F(DesignerTest, ObjectsAddedOnTheCertificatePrintOverTheBorder) {
  const std::string file = dir.filePath(QStringLiteral("zhengshu.rvt")).toStdString();
  ASSERT_TRUE(QFile::copy(QStringLiteral(LUMENO_SOURCE_DIR "/app/zhengshu.rvt"), QString::fromStdString(file)));
  // The owner gets read and write permission on the copy so that Save can overwrite it.
  QFile::setPermissions(QString::fromStdString(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  report.LoadFromFile(file, true);
  // The border filled white, as users fill it to hide the paper's colour.
  auto* border = dynamic_cast<TrvlView*>(report.FindObject("Border"));
  ASSERT_NE(border, nullptr);
  // The border gets a white fill (0xFFFFFF), so anything drawn beneath it would be hidden on the
  // built page.
  border->Color = 0xFFFFFF;
  Open();
  TrvlComponent* band = report.FindObject("MasterData1");
  ASSERT_NE(band, nullptr);
  form->ChooseInsertTool("TrvlMemoView");
  // With an insert tool chosen, the drag draws the new object over the dragged rectangle. At takes
  // positions relative to the band's top, so both objects land inside MasterData1.
  Drag(ws, At(100, band->Top() + 760), At(300, band->Top() + 800), Qt::NoModifier, 3);
  // A newly inserted object becomes the only selection, so SelectedObjects holds it at index 0.
  auto* note = dynamic_cast<TrvlMemoView*>(form->SelectedObjects.at(0));
  ASSERT_NE(note, nullptr);
  note->SetText("WWWWWWWW");
  note->Font().SetSize(20);
  form->ChooseInsertTool("TrvlPictureView");
  Drag(ws, At(900, band->Top() + 620), At(1000, band->Top() + 720), Qt::NoModifier, 3);
  auto* seal = dynamic_cast<TrvlPictureView*>(form->SelectedObjects.at(0));
  ASSERT_NE(seal, nullptr);
  TFileStream picture(LUMENO_TEST_DATA "/pictures/red16x8.jpg", TFileStream::fmOpenRead);
  ASSERT_TRUE(seal->LoadPictureFromStream(picture));
  // Without the aspect ratio kept, the picture fills its whole rectangle. The seal check depends
  // on this, since it needs red on more than half of that area.
  seal->KeepAspectRatio = false;
  form->SetModified(true);
  ASSERT_TRUE(form->Save(false));
  const QString shots = qEnvironmentVariable("LUMENO_DESIGNER_SHOTS");  // pictures for people, when asked for
  if (!shots.isEmpty()) form->grab().save(shots + QStringLiteral("/certificate-designer.png"));
  // The designed rectangles are taken in absolute report units before the form goes. They are
  // later shifted by the page margins to find the same places in the built image.
  const QRectF noteRect(note->AbsLeft(), note->AbsTop(), note->Width(), note->Height());
  const QRectF sealRect(seal->AbsLeft(), seal->AbsTop(), seal->Width(), seal->Height());
  form.reset();

  TrvlUserDataSet names;
  OneName(names);
  TrvlReport saved;
  saved.EngineOptions.NewSilentMode = simSilent;
  saved.LoadFromFile(file, true);
  saved.AddDataSet(&names);
  ASSERT_TRUE(saved.BuildReport()) << saved.ErrorsText();
  TrvlReportPage* built = saved.PreviewPages().GetPage(0);
  ASSERT_NE(built, nullptr);
  // The margins are scaled by rv01cm, the factor also used for the paper size below. This gives
  // the offset of the printable area in image pixels.
  const double ox = built->LeftMargin * rv01cm, oy = built->TopMargin * rv01cm;
  // The +1 keeps the last row and column when the scaled paper size is truncated to an int.
  QImage image(static_cast<int>(built->PaperWidth() * rv01cm) + 1, static_cast<int>(built->PaperHeight() * rv01cm) + 1,
               QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TrvlQtCanvas canvas(painter, 96);
    saved.PreviewPages().DrawPage(0, &canvas, 1, 1, 0, 0);
  }
  if (!shots.isEmpty()) image.save(shots + QStringLiteral("/certificate-built.png"));
  // count tests each pixel inside a rectangle moved by the margin offset and shrunk by 2 pixels on
  // every side, which leaves out edge pixels. For example, left 100, right 300 and ox 40 scan x
  // from 142 up to 337.
  auto count = [&](const QRectF& r, auto test) {
    int n = 0;
    for (int y = static_cast<int>(r.top() + oy) + 2; y < static_cast<int>(r.bottom() + oy) - 2; ++y)
      for (int x = static_cast<int>(r.left() + ox) + 2; x < static_cast<int>(r.right() + ox) - 2; ++x)
        n += test(image.pixel(x, y));
    return n;
  };
  // More than 50 dark pixels inside the text's rectangle means the text was drawn on top of the
  // white border.
  EXPECT_GT(count(noteRect, [](QRgb c) { return qGray(c) < 100; }), 50) << "the text shows over the border";
  // Strong red on more than half the seal's area means the picture was drawn over the border and
  // not hidden beneath it.
  EXPECT_GT(count(sealRect, [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }),
            static_cast<int>(sealRect.width() * sealRect.height() / 2))
      << "the seal shows over the border";
}

}  // namespace

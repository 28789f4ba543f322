// Designing a dialog page: File › New Dialog adds one, the object toolbar
// offers dialog controls there (and report objects elsewhere), a control is
// drawn with the mouse, drawn in the workspace as it will look, and saved.
#include <QAction>
#include <QImage>

#include "designer_fixture.h"
#include "rvlDialogControls.h"
#include "rvs_stream.h"

namespace {

class DialogPageDesignTest : public DesignerTest {};

TEST_F(DialogPageDesignTest, NewDialogOffersControlsAndDrawsThem) {
  Open();
  QAction* newDialog = form->Action("NewDialogCmd");
  ASSERT_NE(newDialog, nullptr);
  ASSERT_TRUE(newDialog->isEnabled());
  newDialog->trigger();
  auto* dialog = dynamic_cast<TrvlDialogPage*>(form->Page());
  ASSERT_NE(dialog, nullptr) << "the new page is shown";
  EXPECT_EQ(dialog->Width(), 300);
  EXPECT_TRUE(form->Modified());

  // Only dialog controls on a dialog page.
  for (const char* name : {"InsertMemo", "InsertPicture", "InsertBarCode", "BandTool"}) {
    ASSERT_NE(form->Action(name), nullptr) << name;
    EXPECT_FALSE(form->Action(name)->isVisible()) << name;
  }
  for (const char* cls : kDialogControlClasses) {
    QAction* tool = form->Action((std::string("Insert") + (cls + 4)).c_str());
    ASSERT_NE(tool, nullptr) << cls;
    EXPECT_TRUE(tool->isVisible()) << cls;
    EXPECT_FALSE(tool->text().isEmpty()) << cls;
  }

  form->Action("InsertDialogEdit")->trigger();
  Drag(ws, At(20, 30), At(180, 54), Qt::NoModifier, 4);
  ASSERT_EQ(form->SelectedObjects.size(), 1u);
  auto* edit = dynamic_cast<TrvlDialogEdit*>(form->SelectedObjects[0]);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Parent(), dialog);
  EXPECT_EQ(edit->Name(), "DialogEdit1");
  edit->Text = "ABC";

  // A new button says what it is.
  form->Action("InsertDialogButton")->trigger();
  Drag(ws, At(20, 100), At(100, 125), Qt::NoModifier, 4);
  ASSERT_EQ(form->SelectedObjects.size(), 1u);
  auto* button = dynamic_cast<TrvlDialogButton*>(form->SelectedObjects[0]);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Caption, button->Name());

  // The edit box is drawn white with its text on the button-face form.
  form->Select({});
  QApplication::processEvents();
  const QImage shot = ws->grab().toImage();
  const QPoint inside = At(140, 47).toPoint();
  EXPECT_EQ(shot.pixelColor(inside), QColor(Qt::white));
  int dark = 0;
  for (int x = At(22, 0).toPoint().x(); x < At(60, 0).toPoint().x(); ++x)
    for (int y = At(0, 32).toPoint().y(); y < At(0, 52).toPoint().y(); ++y)
      if (shot.pixelColor(x, y).lightness() < 100) ++dark;
  EXPECT_GT(dark, 10) << "the text ABC";

  // Back on a report page the report objects return.
  TrvlPage* reportPage = nullptr;
  for (TrvlComponent* c : report.Objects())
    if (auto* p = dynamic_cast<TrvlReportPage*>(c)) reportPage = p;
  ASSERT_NE(reportPage, nullptr);
  form->SetPage(reportPage);
  EXPECT_TRUE(form->Action("InsertMemo")->isVisible());
  EXPECT_FALSE(form->Action("InsertDialogEdit")->isVisible());

  TMemoryStream saved;
  report.SaveToStream(saved);
  EXPECT_NE(saved.Data().find("<TrvlDialogEdit Name=\"DialogEdit1\""), std::string::npos) << saved.Data();
}

}  // namespace

// The designer's menus beyond the edit commands: View > Options on the real
// dialog, the guides, Help > About, and the commands whose dialogs this
// designer does not hold yet, which stay visible, greyed, with their reason,
// and the page and report dialogs, which are enabled.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QSpinBox>
#include <QTimer>

#include "designer_fixture.h"
#include "rvlHelpWindow.h"
#include "rvlDesignerOptionsDialog.h"
#include "rvlRes.h"

namespace {

class MenusTest : public DesignerTest {
 protected:
  // SetUp builds one report page holding a single master data band and opens the designer on it,
  // so every test here starts with the designer showing that page.
  void SetUp() override {
    page = AddPage(report);
    AddBand<TrvlMasterData>(page, "MasterData1", 20, 100);
    Open();
  }
  // Runs `fill` on the options dialog once it shows, then presses OK (or
  // Cancel when `fill` answers false).
  void WithOptions(const std::function<bool(TrvlDesignerOptionsDialog&)>& fill) {
    bool seen = false;
    // The zero-delay timer fires only once the event loop runs, and that happens inside the modal
    // loop the options command starts, so the active modal widget at that moment is the options
    // dialog. Capturing by reference holds because trigger below does not return until the dialog
    // closes.
    QTimer::singleShot(0, form.get(), [&] {
      auto* dialog = dynamic_cast<TrvlDesignerOptionsDialog*>(QApplication::activeModalWidget());
      // A failing ASSERT here only leaves the lambda; seen then stays false and the check after
      // trigger reports it.
      ASSERT_NE(dialog, nullptr);
      seen = true;
      // When fill answers true but the dialog refuses its input, accept leaves it open; the reject
      // that follows closes it so the modal loop ends. When fill answers false, only the reject
      // runs.
      if (fill(*dialog)) dialog->accept();
      if (dialog->isVisible()) dialog->reject();
    });
    form->Action("OptionsCmd")->trigger();
    EXPECT_TRUE(seen);
  }
  TrvlReportPage* page = nullptr;
};

TEST_F(MenusTest, OptionsChangeUnitGridAndBands) {
  WithOptions([](TrvlDesignerOptionsDialog& d) {
    EXPECT_EQ(d.UnitsBox->currentIndex(), ruPixels) << "the dialog starts from the settings in use";
    // With pixels in use, the step typed into GridEdit[2] is the one GridX reports afterwards.
    d.UnitsBox->setCurrentIndex(ruPixels);
    d.GridEdit[2]->setText(QStringLiteral("8"));
    d.ShowGridCB->setChecked(false);
    d.BandCaptionsCB->setChecked(false);
    d.BandsGapSE->setValue(10);
    return true;
  });
  EXPECT_EQ(form->Units(), ruPixels);
  EXPECT_EQ(ws->GridX(), 8);
  EXPECT_FALSE(ws->ShowGrid());
  EXPECT_FALSE(ws->ShowBandCaptions());
  // A caption height of zero is what lets the band's top reach 0 in the check below.
  EXPECT_EQ(ws->BandCaptionHeight(), 0);
  EXPECT_EQ(ws->BandsGap(), 10);
  EXPECT_EQ(Find("MasterData1")->Top(), 0) << "the bands stack again without captions";

  WithOptions([](TrvlDesignerOptionsDialog& d) {
    d.UnitsBox->setCurrentIndex(ruCM);
    // The step is typed with a comma as the decimal separator and is read as 0.5; GridX then holds
    // 0.5 times the factor 37.7953 used in the check, not 0.5 itself.
    d.GridEdit[0]->setText(QStringLiteral("0,5"));
    return true;
  });
  EXPECT_EQ(form->Units(), ruCM);
  EXPECT_DOUBLE_EQ(ws->GridX(), 0.5 * 37.7953);

  // A step that is no positive number keeps the dialog open with a message.
  for (const char* bad : {"0", "-1", "abc", "1e9"}) {
    // The messages are cleared for each value, so the count afterwards shows that each value alone
    // gave exactly one message: zero, a negative, text and a step that is too large are all
    // refused.
    messages.asked.clear();
    WithOptions([&](TrvlDesignerOptionsDialog& d) {
      d.GridEdit[2]->setText(QString::fromLatin1(bad));
      // fill presses OK itself to see the refusal, then answers false so WithOptions cancels the
      // dialog that is still open.
      d.accept();
      EXPECT_TRUE(d.isVisible()) << bad;
      return false;
    });
    EXPECT_EQ(messages.asked.size(), 1u) << bad;
  }
  EXPECT_DOUBLE_EQ(ws->GridX(), 0.5 * 37.7953) << "Cancel changes nothing";
}

TEST_F(MenusTest, GuidesCanBeHiddenAndDeleted) {
  // The designer opened by SetUp is closed first, so the guides placed on the page before Open are
  // the ones the new designer loads.
  form.reset();
  page->HGuides = {"200"};
  page->VGuides = {"100"};
  Open();
  // The guides command toggles, so a second trigger brings ShowGuides back to true.
  form->Action("ShowGuidesCmd")->trigger();
  EXPECT_FALSE(ws->ShowGuides());
  form->Action("ShowGuidesCmd")->trigger();
  EXPECT_TRUE(ws->ShowGuides());
  const int snapshots = form->UndoBuffer().UndoCount();
  form->Action("DeleteGuidesCmd")->trigger();
  EXPECT_TRUE(page->HGuides.empty());
  EXPECT_TRUE(page->VGuides.empty());
  // Deleting both lists of guides is taken as a single undo snapshot.
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + 1);
  form->Action("UndoCmd")->trigger();
  // After undo the page is fetched again by name rather than used through page.
  auto* again = static_cast<TrvlReportPage*>(Find("Page1"));
  EXPECT_EQ(again->HGuides, std::vector<std::string>{"200"}) << "undo brings them back";
}

TEST_F(MenusTest, AboutShowsWhatTheProgramIs) {
  form->Action("AboutCmd")->trigger();
  // About asks exactly one message, of the information kind, and its text must carry the program's
  // name.
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(messages.asked[0].kind, TrvlMsgKind::mkInformation);
  EXPECT_NE(messages.asked[0].text.find("Lumeno"), std::string::npos);
}

// Help contents (F1) shows the designer's section of the built-in README.
TEST_F(MenusTest, HelpShowsTheDesignerSection) {
  // The help text is one section: it opens with the designer's heading and holds no further
  // level-two heading, so it stops before the next section of the README.
  const QString help = DesignerHelpText();
  ASSERT_TRUE(help.startsWith(QStringLiteral("## The report designer"))) << help.left(80).toStdString();
  EXPECT_FALSE(help.contains(QStringLiteral("\n## ")));
  QString shown, title;
  // OnNextDialog handles the help window when it opens, reading its title and the plain text of
  // the browser named HelpText before closing it.
  OnNextDialog([&](QDialog* d) {
    title = d->windowTitle();
    shown = d->findChild<QTextBrowser*>(QStringLiteral("HelpText"))->toPlainText();
    d->reject();
  });
  QAction* contents = form->Action("HelpContentsCmd");
  EXPECT_EQ(contents->shortcut(), QKeySequence(Qt::Key_F1));
  contents->trigger();
  EXPECT_EQ(title, QStringLiteral("帮助内容"));
  EXPECT_TRUE(shown.contains(QStringLiteral("F9"))) << shown.left(200).toStdString();
}

// Every item of every menu has a caption from the string table and stands
// in a menu.
TEST_F(MenusTest, EveryMenuItemHasACaption) {
  // The not-built reason is the tooltip that greyed commands carry, so none of these enabled
  // commands may show it.
  const std::string reason = TrvlResources::Instance().Get("dsNotBuilt");
  for (const char* name : {"HelpContentsCmd", "NewItemCmd", "PageSettingsCmd", "ReportDataCmd", "VariablesCmd", "ReportStylesCmd", "ReportOptionsCmd"}) {
    QAction* a = form->Action(name);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_TRUE(a->isEnabled()) << name;
    EXPECT_NE(a->toolTip().toStdString(), reason) << name;
    // associatedObjects is non-empty once the action has been added to a widget such as a menu.
    EXPECT_FALSE(a->associatedObjects().isEmpty()) << name << " stands in a menu";
  }
  std::vector<QMenu*> menus;
  // Menus are gathered two levels deep: each menu of the menu bar and the submenus it holds
  // directly; deeper submenus are not visited.
  for (QAction* top : form->menuBar()->actions())
    if (QMenu* menu = top->menu()) {
      menus.push_back(menu);
      for (QAction* a : menu->actions())
        if (a->menu()) menus.push_back(a->menu());
    }
  EXPECT_GE(menus.size(), 6u) << "File, Edit, View with Toolbars, Report, Help";
  for (QMenu* menu : menus) {
    EXPECT_FALSE(menu->title().isEmpty());
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
      // A caption made only of digits means the string table gave back the key rather than its
      // text.
      EXPECT_FALSE(a->text().contains(QRegularExpression(QStringLiteral("^[0-9]+$"))))
          << a->objectName().toStdString() << ": a key instead of its text";
    }
  }
}

}  // namespace

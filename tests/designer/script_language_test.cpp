// The script-language box on the designer's toolbar and the vertical bands of
// the Insert Band menu, on the real window.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>

#include "designer_fixture.h"
#include "rvlDesignerOptions.h"
#include "rvlSyntaxMemo.h"
#include "rvs_itools.h"

namespace {

// Every test starts with one page, a master band and a non-empty script. Switching the language
// therefore has a script to clear and puts the question to the user.
class ScriptLanguageTest : public DesignerTest {
 protected:
  void SetUp() override {
    page = AddPage(report);
    AddBand<TrvlMasterData>(page, "MasterData1", 20, 100);
    report.ScriptText = "begin\r\n  ShowMessage('x');\r\nend.";
  }
  QComboBox* Box() { return form->findChild<QComboBox*>(QStringLiteral("LangCB")); }
  // Picks `language` the way a user does: open the list, walk to the entry
  // with the arrow keys, Enter.
  void Choose(const char* language) {
    QComboBox* box = Box();
    ASSERT_NE(box, nullptr);
    // The entry must match exactly. A failed ASSERT here returns only from Choose, not from the
    // test.
    const int target = box->findText(QString::fromLatin1(language));
    ASSERT_GE(target, 0) << language;
    box->showPopup();
    QAbstractItemView* view = box->view();
    // Arrow keys walk from the current row to the target and Return commits the choice. This goes
    // through the box's user path instead of setCurrentIndex.
    const int from = view->currentIndex().row();
    for (int i = from; i < target; ++i) QTest::keyClick(view, Qt::Key_Down);
    for (int i = from; i > target; --i) QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
  }
  std::string Code() { return form->CodeEditor()->Text().toStdString(); }
  // The style the code editor draws the first character of `line` in.
  int FirstStyle(const std::u16string& line) {
    // Styles is given a one-line text and line number 1 (lines count from 1), and at(0) takes the
    // style of that line's first character.
    return form->CodeEditor()->Highlighter().Styles({line}, 1).at(0);
  }
  TrvlReportPage* page = nullptr;
};

TEST_F(ScriptLanguageTest, BoxListsTheRegisteredLanguagesAndShowsTheReports) {
  report.ScriptLanguage = "JScript";
  Open();
  QComboBox* box = Box();
  ASSERT_NE(box, nullptr);
  std::vector<std::string> listed;
  for (int i = 0; i < box->count(); ++i) listed.push_back(box->itemText(i).toStdString());
  // The box lists the registered languages in the order LanguageNames gives them.
  EXPECT_EQ(listed, LanguageNames());
  EXPECT_EQ(box->currentText(), "JScript");
  EXPECT_EQ(form->CodeEditor()->Highlighter().Syntax(), "JScript");
  auto* label = form->findChild<QLabel*>(QStringLiteral("LangLabel"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "语言:");
  EXPECT_TRUE(box->isVisible());
}

// A language the box does not list is shown as stored, left unchanged in the report, and does not
// mark the form as modified.
TEST_F(ScriptLanguageTest, AnUnknownStoredLanguageStaysVisibleAsStored) {
  report.ScriptLanguage = "Lua";
  Open();
  EXPECT_EQ(Box()->currentText(), "Lua");
  EXPECT_EQ(report.ScriptLanguage, "Lua");
  EXPECT_FALSE(form->Modified());
}

// For each target language, the answer Yes replaces the script with that language's empty program:
// braces with a blank line for C++Script, an empty text for the others.
TEST_F(ScriptLanguageTest, YesGivesTheLanguagesEmptyProgramAndHighlighting) {
  const struct {
    const char* language;
    const char* program;
  } cases[] = {{"C++Script", "{\r\n\r\n}"}, {"JScript", ""}, {"BasicScript", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The language and script are reset on each pass because the previous pass changed them; Open
    // builds a new window.
    report.ScriptLanguage = "PascalScript";
    report.ScriptText = "begin\r\n  ShowMessage('x');\r\nend.";
    Open();
    form->Tabs()->setCurrentIndex(0);
    // messages records every question asked, and answers supplies the replies in order.
    messages.asked.clear();
    messages.answers = {mrYes};
    Choose(c.language);
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].text, "清除所有的脚本，你要继续吗?");
    EXPECT_EQ(messages.asked[0].buttons, mbYes | mbNo);
    EXPECT_EQ(report.ScriptLanguage, c.language);
    EXPECT_EQ(Code(), c.program);
    EXPECT_EQ(report.ScriptText, c.program);
    EXPECT_EQ(form->CodeEditor()->Highlighter().Syntax(), c.language);
    EXPECT_EQ(Box()->currentText(), c.language);
    EXPECT_TRUE(form->Modified());
    // A window that is not active cannot take focus, so in that case only the language switch
    // itself is checked.
    EXPECT_TRUE(form->CodeEditor()->hasFocus() || !form->isActiveWindow());
  }
}

TEST_F(ScriptLanguageTest, HighlightingFollowsTheNewLanguage) {
  Open();
  // At first the Pascal highlighting marks begin as a keyword and switch not. After the switch to
  // C++Script, the two are reversed.
  EXPECT_NE(FirstStyle(u"switch (x)"), tsKeyword) << "not a Pascal word";
  EXPECT_EQ(FirstStyle(u"begin"), tsKeyword);
  messages.answers = {mrYes};
  Choose("C++Script");
  EXPECT_EQ(FirstStyle(u"switch (x)"), tsKeyword);
  EXPECT_NE(FirstStyle(u"begin"), tsKeyword);
}

// Answering No leaves the language, the box, the code, the highlighting and the modified flag as
// they were, and records no undo step.
TEST_F(ScriptLanguageTest, NoKeepsTheScriptAndTheBoxShowsTheOldLanguage) {
  Open();
  messages.answers = {mrNo};
  Choose("JScript");
  EXPECT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(report.ScriptLanguage, "PascalScript");
  EXPECT_EQ(Box()->currentText(), "PascalScript");
  EXPECT_EQ(Code(), "begin\r\n  ShowMessage('x');\r\nend.");
  EXPECT_EQ(form->CodeEditor()->Highlighter().Syntax(), "PascalScript");
  EXPECT_FALSE(form->Modified());
  EXPECT_FALSE(form->Action("UndoCmd")->isEnabled());
}

// Picking the language already in use asks nothing and changes nothing.
TEST_F(ScriptLanguageTest, ChoosingTheSameLanguageAsksNothing) {
  Open();
  Choose("PascalScript");
  EXPECT_TRUE(messages.asked.empty());
  EXPECT_FALSE(form->Modified());
}

// A single undo brings back both the language and the old script, and leaves nothing more to undo.
// Redo applies both again.
TEST_F(ScriptLanguageTest, OneUndoBringsBackTheLanguageAndTheScript) {
  Open();
  messages.answers = {mrYes};
  Choose("C++Script");
  ASSERT_EQ(report.ScriptLanguage, "C++Script");
  ASSERT_TRUE(form->Action("UndoCmd")->isEnabled());
  form->Action("UndoCmd")->trigger();
  EXPECT_EQ(report.ScriptLanguage, "PascalScript");
  EXPECT_EQ(Box()->currentText(), "PascalScript");
  EXPECT_EQ(Code(), "begin\r\n  ShowMessage('x');\r\nend.");
  EXPECT_EQ(form->CodeEditor()->Highlighter().Syntax(), "PascalScript");
  EXPECT_FALSE(form->Action("UndoCmd")->isEnabled()) << "one step, back at the opened state";
  form->Action("RedoCmd")->trigger();
  EXPECT_EQ(report.ScriptLanguage, "C++Script");
  EXPECT_EQ(Box()->currentText(), "C++Script");
  EXPECT_EQ(Code(), "{\r\n\r\n}");
}

TEST_F(ScriptLanguageTest, SavedTemplateKeepsTheChosenLanguage) {
  Open();
  messages.answers = {mrYes};
  Choose("C++Script");
  const std::string file = dir.filePath(QStringLiteral("lang.rvt")).toStdString();
  // The save asks for a file name, and dialogAnswer supplies it; the reloaded report must keep
  // both the language and its empty program.
  dialogAnswer = file;
  ASSERT_TRUE(form->Save(true));
  TrvlReport again;
  again.LoadFromFile(file);
  EXPECT_EQ(again.ScriptLanguage, "C++Script");
  EXPECT_EQ(again.ScriptText, "{\r\n\r\n}");
}

TEST_F(ScriptLanguageTest, NewReportStartsWithTheDefaultLanguagesProgram) {
  // Constructing a TrvlDesigner makes it the active one, so the old active designer is saved here
  // and restored at the end.
  TrvlDesigner* before = TrvlDesigner::Active();
  TrvlDesigner options;  // the active one while it lives
  options.DefaultScriptLanguage = "C++Script";
  Open();
  form->Action("NewReportCmd")->trigger();
  EXPECT_EQ(report.ScriptLanguage, "C++Script");
  EXPECT_EQ(report.ScriptText, "{\r\n\r\n}");
  EXPECT_EQ(Box()->currentText(), "C++Script");
  EXPECT_EQ(form->CodeEditor()->Highlighter().Syntax(), "C++Script");
  // The window is destroyed while options is still alive, and the active designer is restored
  // before options goes out of scope.
  form.reset();
  TrvlDesigner::SetActive(before);
}

// Three windows are opened in turn. The first has script editing restricted, the second is opened
// with true (per the message, on one built page), and the third is plain; only the last may enable
// the box.
TEST_F(ScriptLanguageTest, BoxIsGreyedWhereTheScriptIsOutOfReach) {
  TrvlDesigner* before = TrvlDesigner::Active();
  TrvlDesigner options;
  options.Restrict(drDontEditReportScript);
  Open();
  EXPECT_FALSE(Box()->isEnabled());
  form.reset();
  TrvlDesigner::SetActive(before);
  Open(true);
  EXPECT_FALSE(Box()->isEnabled()) << "one built page";
  form.reset();
  Open();
  EXPECT_TRUE(Box()->isEnabled());
}

// ------------------------------------------------------------ vertical bands

TEST_F(ScriptLanguageTest, VerticalBandsMenuInsertsVerticalBands) {
  Open();
  // The vertical bands menu must be a submenu inside the Insert Band menu, under its own title.
  auto* menu = form->findChild<QMenu*>(QStringLiteral("VerticalBandsPopup"));
  ASSERT_NE(menu, nullptr);
  auto* bands = form->findChild<QMenu*>(QStringLiteral("BandsPopup"));
  ASSERT_NE(bands, nullptr);
  EXPECT_TRUE(bands->actions().contains(menu->menuAction()));
  EXPECT_EQ(menu->title(), "垂直Band");
  const struct {
    const char* cls;
    const char* caption;
  } kinds[] = {{"TrvlHeader", "表头"},         {"TrvlFooter", "表尾"},           {"TrvlMasterData", "主数据"},
               {"TrvlDetailData", "明细数据"}, {"TrvlSubdetailData", "次明细数据"}, {"TrvlGroupHeader", "群组页眉"},
               {"TrvlGroupFooter", "群组页脚"}, {"TrvlChild", "子对象"}};
  // The menu has exactly these eight actions, in this order.
  ASSERT_EQ(menu->actions().size(), static_cast<qsizetype>(std::size(kinds)));
  for (size_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(kinds[i].cls);
    QAction* a = menu->actions()[static_cast<qsizetype>(i)];
    EXPECT_EQ(a->text(), kinds[i].caption);
    // MasterData1's top is recorded before each insertion; adding a vertical band must not move
    // the horizontal bands.
    const double bottomBefore = report.FindObject("MasterData1")->Top();
    a->trigger();
    // Each trigger selects the new band alone. Its width and left both equal the default band
    // height, and its parent is the page.
    ASSERT_EQ(form->SelectedObjects.size(), 1u);
    auto* band = dynamic_cast<TrvlBand*>(form->SelectedObjects[0]);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->ClassName(), kinds[i].cls);
    EXPECT_TRUE(band->Vertical);
    EXPECT_EQ(band->Parent(), page);
    EXPECT_EQ(band->Width(), form->DefaultBandHeight());
    EXPECT_EQ(band->Left(), form->DefaultBandHeight());
    EXPECT_EQ(report.FindObject("MasterData1")->Top(), bottomBefore) << "horizontal bands stay where they are";
  }
  // Each insertion is one change.
  const std::string last = form->SelectedObjects[0]->Name();
  form->Action("UndoCmd")->trigger();
  EXPECT_EQ(report.FindObject(last.c_str()), nullptr);
  EXPECT_NE(report.FindObject("MasterData1"), nullptr);
}

TEST_F(ScriptLanguageTest, VerticalBandsSurviveSaveAndLoad) {
  Open();
  // The action for each vertical band is named Vertical plus the band's class name.
  form->findChild<QAction*>(QStringLiteral("VerticalTrvlMasterData"))->trigger();
  const std::string name = form->SelectedObjects.at(0)->Name();
  const std::string file = dir.filePath(QStringLiteral("vbands.rvt")).toStdString();
  dialogAnswer = file;
  ASSERT_TRUE(form->Save(true));
  TrvlReport again;
  again.LoadFromFile(file);
  auto* band = dynamic_cast<TrvlBand*>(again.FindObject(name.c_str()));
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(band->Vertical);
  EXPECT_EQ(band->ClassName(), "TrvlMasterData");
}

}  // namespace

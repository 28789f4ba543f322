// The designer window on the real widgets: pages and tabs, the scale box,
// open, save and close with their questions, recent files, restrictions,
// settings, the preview command and the one-page preview mode.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>

#include "designer_fixture.h"
#include "rvlDBSet.h"
#include "rvlDesignerOptions.h"
#include "rvlDesignerWindows.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlSettings.h"
#include "rvlSyntaxMemo.h"
#include "rvs_stream.h"

namespace {

// Returns the whole file as bytes, or an empty string when the file cannot be opened for reading,
// so a missing file and an empty file compare as equal.
std::string ReadFile(const std::string& name) {
  QFile f(QString::fromStdString(name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// Collects the tab captions from left to right, so a test can check the whole tab order, the code
// and data tabs included, with one vector comparison.
std::vector<std::string> TabTexts(QTabBar* tabs) {
  std::vector<std::string> out;
  for (int i = 0; i < tabs->count(); ++i) out.push_back(tabs->tabText(i).toStdString());
  return out;
}

// Every path these helpers build lies in the fixture's temporary directory, which goes away with
// the fixture.
class DesignerFormTest : public DesignerTest {
 protected:
  // Joins a bare file name onto the temporary directory, e.g. "t.rvt" becomes the directory path
  // followed by "/t.rvt".
  std::string Path(const char* name) { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
  // A small template on disk with one memo in a master data band.
  std::string WriteTemplate(const char* name, const char* memoText = "x") {
    // A separate local report is built and saved, so the fixture's report changes only when a test
    // loads the file into it.
    TrvlReport r;
    TrvlReportPage* p = AddPage(r);
    auto* band = AddBand<TrvlMasterData>(p, "MasterData1", 20, 80);
    AddMemo(band, "Memo1", 10, 10, 100, 20, memoText);
    const std::string file = Path(name);
    r.SaveToFile(file);
    return file;
  }
  // Settings in a file of this test's own.
  void PrivateSettings() { report.IniFile = Path("designer.ini"); }
};

// Opening on an empty report must create the data page and then Page1. The tab bar puts the code
// and data tabs before the pages, so Page1 is tab 2, where the designer starts, still unmodified.
TEST_F(DesignerFormTest, ReportWithoutPagesGetsDataAndPage1) {
  Open();
  ASSERT_EQ(report.Objects().size(), 2u);
  EXPECT_EQ(report.Objects()[0]->Name(), "Data");
  EXPECT_NE(dynamic_cast<TrvlDataPage*>(report.Objects()[0]), nullptr);
  EXPECT_EQ(report.Objects()[1]->Name(), "Page1");
  EXPECT_EQ(TabTexts(form->Tabs()), (std::vector<std::string>{"代码", "数据", "Page1"}));
  EXPECT_EQ(form->CurrentTab(), 2) << "the first page that is not the data page";
  EXPECT_EQ(form->Page(), report.Objects()[1]);
  EXPECT_FALSE(form->Modified());
}

// The report has pages but no data page. Opening must insert one at the front and move the data
// sources from a page and a band onto it.
TEST_F(DesignerFormTest, MissingDataPageGoesInFrontAndTakesTheDialogComponents) {
  auto* taken = new TrvlReportPage(&report);
  taken->SetName("Data");  // the name is taken: the data page gets another
  TrvlReportPage* page = AddPage(report, "Page2");
  auto* band = AddBand<TrvlMasterData>(page, "MasterData1", 20, 80);
  std::vector<TrvlComponent*> sources;
  // One source each on the page named "Data", on the band and on Page2, in that order. The
  // expected left positions below follow this order.
  for (TrvlComponent* parent : std::vector<TrvlComponent*>{taken, band, page}) {
    auto* ds = new TrvlUserDataSet(parent);
    ds->CreateUniqueName();
    sources.push_back(ds);
  }
  // AddPage added a data page for the empty report: remove it to start without.
  for (TrvlComponent* c : report.Objects())
    if (dynamic_cast<TrvlDataPage*>(c)) {
      // The loop stops at the first data page it deletes, so the list is not read again after the
      // deletion.
      delete c;
      break;
    }
  Open();
  auto* data = dynamic_cast<TrvlDataPage*>(report.Objects().front());
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data->Name(), "Data");
  // The moved sources line up in one row at top 20, 64 apart: 60, 124, 188, in creation order.
  const double lefts[] = {60, 124, 188};
  for (size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(sources[i]->Parent(), data);
    EXPECT_EQ(sources[i]->Left(), lefts[i]);
    EXPECT_EQ(sources[i]->Top(), 20);
  }
  // The new data page carries the data tab's caption even though its name is not "Data".
  EXPECT_EQ(TabTexts(form->Tabs())[1], "数据");
}

TEST_F(DesignerFormTest, ScaleBoxTakesTypedPercentages) {
  AddPage(report);
  Open();
  // Each case is typed in turn and starts from the scale the previous one left. "0", "-40" and ""
  // fall back to 1. "5000" is capped at 20 (2000%). "75,5" reads the comma as a decimal point and
  // is shown rounded to 76%. "abc" keeps the previous 0.755.
  struct Case {
    const char* typed;
    double scale;
    const char* shown;
  } const cases[] = {
      {"150 %", 1.5, "150%"}, {"0", 1, "100%"},    {"5000", 20, "2000%"},  {"75,5", 0.755, "76%"},
      {"abc", 0.755, "76%"},  {"-40", 1, "100%"},  {"", 1, "100%"},
  };
  // Select-all and Backspace clear the box first, so the typed text replaces the old text instead
  // of adding to it.
  for (const Case& c : cases) {
    QLineEdit* edit = form->ScaleBox()->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromUtf8(c.typed));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(form->Scale(), c.scale) << c.typed;
    EXPECT_DOUBLE_EQ(ws->Scale(), c.scale) << c.typed;
    // For the empty entry only the scale is checked, not the text shown.
    if (*c.typed) {
      EXPECT_EQ(edit->text().toStdString(), c.shown) << c.typed;
    }
  }
  // The "whole page" item fits the page into the scroll box.
  form->resize(800, 600);
  // Item 7 is the whole-page entry. At 800 by 600 the page must fit the viewport height, which
  // forces the scale below 1.
  form->ApplyScaleText(form->ScaleBox()->itemText(7));
  EXPECT_LT(form->Scale(), 1);
  EXPECT_LE(ws->height(), form->ScrollBox()->viewport()->height());
}

// The scale box shows the scale the page is drawn at: the default, the one
// stored by the last session, and 100 % on the data page.
TEST_F(DesignerFormTest, ScaleBoxShowsTheScaleInUse) {
  // A settings file of the test's own lets the second form read the scale that the first form
  // stored on closing.
  PrivateSettings();
  AddPage(report);
  auto shown = [&] { return form->ScaleBox()->currentText().toStdString(); };
  // Built without show: the scale box must already match the workspace scale.
  form = std::make_unique<TrvlDesignerForm>(report);
  EXPECT_EQ(form->Workspace()->Scale(), 1);
  EXPECT_EQ(shown(), "100%") << "a first session";
  form->SetScale(0.5);
  // The form is unmodified, so close asks nothing and returns true; closing stores the settings
  // that the next form reads.
  ASSERT_TRUE(form->close());
  form = std::make_unique<TrvlDesignerForm>(report);
  form->show();
  EXPECT_EQ(form->Workspace()->Scale(), 0.5);
  EXPECT_EQ(shown(), "50%") << "the stored scale, as drawn";
  // Tab 1 is the data page, drawn at 100 percent whatever the stored scale. Going back to tab 2
  // brings 50 percent back.
  form->Tabs()->setCurrentIndex(1);  // the data page is drawn at 100 %
  EXPECT_EQ(form->Workspace()->Scale(), 1);
  EXPECT_EQ(shown(), "100%");
  form->Tabs()->setCurrentIndex(2);
  EXPECT_EQ(shown(), "50%");
  // 1.37 is shown as the whole percentage 137%.
  form->SetScale(1.37);
  EXPECT_EQ(shown(), "137%");
}

// The open and save dialogs are the toolkit's own: with its Chinese
// translation loaded they speak Chinese, and the filter is the string table's.
TEST_F(DesignerFormTest, OpenAndSaveDialogsSpeakChinese) {
  PrivateSettings();
  AddPage(report);
  Open();
  // Clearing the callback that Open installed makes the form use the toolkit's real file dialog,
  // which the timer below inspects.
  form->FileDialog = nullptr;
  for (bool save : {false, true}) {
    bool checked = false;
    // Open and Save block in the dialog's modal loop; the single-shot timer fires inside it. The
    // flag records that it ran, so a dialog that never appeared fails the check afterwards.
    QTimer::singleShot(0, form.get(), [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      QStringList texts{dialog->windowTitle()};
      for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->isVisible()) texts << l->text();
      for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->isVisible()) texts << b->text();
      for (QString t : texts) {
        // Strips each ampersand and the letter after it, e.g. "&Open" becomes "pen", so mnemonic
        // letters are ignored. Any run of two or more Latin letters left then counts as
        // untranslated text.
        t.remove(QRegularExpression(QStringLiteral("&.")));  // the keyboard letters
        EXPECT_FALSE(t.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")))) << t.toStdString();
      }
      // The filter is compared verbatim with the string-table entry, and the full filter list is
      // printed on failure.
      EXPECT_TRUE(dialog->nameFilters().contains(QStringLiteral("报表 (*.rvt)")))
          << dialog->nameFilters().join(QLatin1Char('|')).toStdString();
      checked = true;
      // Rejecting ends the modal loop and returns control to Open or Save.
      dialog->reject();
    });
    if (save) form->Save(true);
    else form->Open();
    EXPECT_TRUE(checked) << (save ? "save" : "open");
  }
}

// Nine templates are opened into a list that keeps eight, so the first drops out. Reopening a
// listed file moves it to the end without growing the list.
TEST_F(DesignerFormTest, RecentFilesKeepEightAndReopeningMovesToTheEnd) {
  PrivateSettings();
  std::vector<std::string> files;
  for (int i = 0; i < 9; ++i) {
    const std::string name = std::to_string(i) + ".rvt";  // (GCC 12 warns wrongly about "r" + a temporary)
    files.push_back(WriteTemplate(name.c_str()));
  }
  Open();
  // After all nine opens, files[0] is gone and files[1] is the oldest entry.
  for (const std::string& f : files) form->Open(f);
  ASSERT_EQ(form->RecentFiles().size(), 8u);
  EXPECT_EQ(form->RecentFiles().front(), files[1]) << "the oldest went";
  form->Open(files[3]);
  EXPECT_EQ(form->RecentFiles().size(), 8u);
  EXPECT_EQ(form->RecentFiles().back(), files[3]);
  int shown = 0;
  // Recent-file menu entries are recognised by their object name.
  for (QAction* a : form->FileMenu()->actions())
    if (a->objectName() == "RecentFile") ++shown;
  EXPECT_EQ(shown, 8);
  // Kept between sessions.
  form->close();
  // The form is closed and destroyed so that the next Open builds a new form, which must read the
  // list from the settings file.
  form.reset();
  Open();
  EXPECT_EQ(form->RecentFiles().size(), 8u);
  EXPECT_EQ(form->RecentFiles().back(), files[3]);
}

// With saving restricted, the save command is disabled, Save returns false and the file keeps its
// bytes. Close asks nothing, yet the modified flag still reaches the report.
TEST_F(DesignerFormTest, DontSaveReportRefusesSavingAndClosesWithoutAsking) {
  const std::string file = WriteTemplate("t.rvt");
  const std::string before = ReadFile(file);
  report.LoadFromFile(file);
  // The options object is created before Open and lives until the test ends, so the form is opened
  // while its restriction exists.
  TrvlDesigner options;
  options.Restrict(drDontSaveReport);
  Open();
  form->SetModified(true);
  EXPECT_FALSE(form->Action("SaveCmd")->isEnabled());
  EXPECT_FALSE(form->Save(false));
  EXPECT_EQ(ReadFile(file), before);
  // Earlier messages are dropped, so only what close asks is checked.
  messages.asked.clear();
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(messages.asked.empty());
  EXPECT_TRUE(report.Modified) << "the report learns it was changed";
}

TEST_F(DesignerFormTest, CloseAsksAndFollowsTheAnswer) {
  const std::string file = WriteTemplate("t.rvt");
  report.LoadFromFile(file);
  PrivateSettings();
  Open();
  form->SetModified(true);
  // Answers are taken from the front of the queue. Cancel keeps the window open, so close returns
  // false.
  messages.answers = {mrCancel};
  EXPECT_FALSE(form->close());
  ASSERT_EQ(messages.asked.size(), 1u);
  // The question names the file without its folder and is compared byte for byte, spacing
  // included.
  EXPECT_EQ(messages.asked[0].text, "保存修改至  t.rvt?");
  EXPECT_EQ(messages.asked[0].buttons, mbYes | mbNo | mbCancel);

  // Yes saves the file.
  auto* memo = report.FindObject("Memo1");
  // Moving the memo to 44 lets the reloaded file prove that Yes wrote the change.
  memo->SetLeft(44);
  messages.answers = {mrYes};
  EXPECT_TRUE(form->close());
  // A fresh report reads the file back, so only what reached the disk is seen.
  TrvlReport back;
  back.LoadFromFile(file);
  EXPECT_EQ(back.FindObject("Memo1")->Left(), 44);
  EXPECT_FALSE(report.Modified);
}

TEST_F(DesignerFormTest, CloseWithNoLeavesTheFileAndYesWithoutANameAsksForOne) {
  PrivateSettings();
  AddPage(report);
  Open();
  form->SetModified(true);
  // Yes on an untitled report: the save dialog; cancelling it keeps the window.
  messages.answers = {mrYes};
  // An empty answer from the test's file callback means the dialog was cancelled, so close returns
  // false. The callback records that a save dialog was asked for.
  dialogAnswer = "";
  EXPECT_FALSE(form->close());
  EXPECT_EQ(fileDialogs, 1);
  EXPECT_TRUE(lastDialogWasSave);
  // The question names the default untitled file name.
  EXPECT_NE(messages.asked.back().text.find("Untitled.rvt"), std::string::npos);
  // No closes without writing, and the report is left unmodified.
  messages.answers = {mrNo};
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(report.Modified);
}

TEST_F(DesignerFormTest, SaveAsWritesTheChosenFileAndAFailedSaveKeepsTheOld) {
  PrivateSettings();
  const std::string file = WriteTemplate("t.rvt");
  report.LoadFromFile(file);
  Open();
  report.FindObject("Memo1")->SetTop(40);
  form->SetModified(true);
  // The path has no extension; Save adds ".rvt", and copy.rvt becomes the file name and appears in
  // the window title.
  dialogAnswer = Path("copy");  // the extension is added
  EXPECT_TRUE(form->Save(true));
  EXPECT_EQ(report.FileName(), Path("copy.rvt"));
  EXPECT_FALSE(form->Modified());
  EXPECT_EQ(form->windowTitle().toStdString(), "Ravelle - copy.rvt");
  TrvlReport back;
  back.LoadFromFile(Path("copy.rvt"));
  EXPECT_EQ(back.FindObject("Memo1")->Top(), 40);

  // A target that cannot be replaced (a folder of that name): an error, the
  // report stays modified and keeps its file name.
  form->SetModified(true);
  // A folder at the target path makes the write fail. The mkdir is asserted, since without the
  // folder the save would succeed.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("busy.rvt")));
  dialogAnswer = Path("busy.rvt");
  messages.asked.clear();
  // The failed Save returns false and shows one error; the form stays modified and keeps copy.rvt
  // as the file name.
  EXPECT_FALSE(form->Save(true));
  EXPECT_TRUE(form->Modified());
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(messages.asked[0].kind, TrvlMsgKind::mkError);
  EXPECT_EQ(report.FileName(), Path("copy.rvt"));
}

TEST_F(DesignerFormTest, OpeningBadOrMissingTemplates) {
  PrivateSettings();
  AddPage(report);
  Open();
  // Missing: the "cannot load" message, then an empty report to design.
  form->Open(Path("missing.rvt"));
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_NE(messages.asked[0].text.find("无法载入文件"), std::string::npos);
  EXPECT_EQ(TabTexts(form->Tabs()), (std::vector<std::string>{"代码", "数据", "Page1"}));

  // A template with a bad property and a cut-off end: shown once, the rest kept.
  const std::string file = Path("bad.rvt");
  {
    // Create mode writes a template that stops short after a memo whose Left is not a number,
    // inside a band carrying an unknown attribute.
    TFileStream out(file, TFileStream::fmCreate);
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TrvlReport><TrvlDataPage Name=\"Data\"/>"
        "<TrvlReportPage Name=\"P1\"><TrvlMasterData Name=\"MasterData1\" Height=\"80\" Bogus=\"1\">"
        "<TrvlMemoView Name=\"Kept\" Left=\"x\" Width=\"50\" Height=\"20\"/>";
    out.Write(text.data(), static_cast<int64_t>(text.size()));
  }
  messages.asked.clear();
  // Both problems are reported in exactly one message, and the memo named Kept survives.
  form->Open(file);
  EXPECT_EQ(messages.asked.size(), 1u);
  EXPECT_NE(report.FindObject("Kept"), nullptr);
  EXPECT_EQ(TabTexts(form->Tabs()), (std::vector<std::string>{"代码", "数据", "P1"}));

  // A folder given as a template: an error message, and an empty report.
  messages.asked.clear();
  // The temporary directory itself is passed as the template.
  form->Open(dir.path().toStdString());
  EXPECT_FALSE(messages.asked.empty());
  EXPECT_EQ(TabTexts(form->Tabs()), (std::vector<std::string>{"代码", "数据", "Page1"}));
}

// A template that cannot be read must not be written over: the designer
// shows a new empty report without a file name, so Save asks for one.
TEST_F(DesignerFormTest, AFailedOpenNeverOverwritesTheDamagedFile) {
  PrivateSettings();
  const std::string good = WriteTemplate("good.rvt");
  const std::string damaged = Path("damaged.rvt");
  // Three kinds of damaged content. Each case rewrites damaged.rvt, reloads the good template and
  // opens a fresh form.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not XML at all", std::string("\x01\x02PK this is no template \xff\xfe")},
      {"a broken tag", "<?xml version=\"1.0\"?><TrvlReport><TrvlReportPage Name=\"P1\" Left=\"1"},
      {"a stray end tag", "<TrvlReport></TrvlReportPage></TrvlReport>"},
  };
  for (const auto& c : cases) {
    {
      TFileStream out(damaged, TFileStream::fmCreate);
      out.Write(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    }
    // Starting each case from the good template means the failed open replaces a loaded report,
    // not an empty one.
    report.LoadFromFile(good);
    Open();
    messages.asked.clear();
    form->Open(damaged);
    EXPECT_FALSE(messages.asked.empty()) << c.what << ": the failure is shown";
    EXPECT_EQ(TabTexts(form->Tabs()), (std::vector<std::string>{"代码", "数据", "Page1"})) << c.what;
    EXPECT_EQ(form->Page(), report.FindObject("Page1")) << c.what << ": a page to design";
    EXPECT_EQ(report.FileName(), "") << c.what;
    EXPECT_FALSE(form->windowTitle().contains(QStringLiteral("damaged"))) << form->windowTitle().toStdString();
    // A change, then Save: the save dialog (cancelled here), nothing written.
    form->NewPage();
    fileDialogs = 0;
    dialogAnswer.clear();
    ASSERT_TRUE(form->Action("SaveCmd")->isEnabled());
    form->Action("SaveCmd")->trigger();
    EXPECT_EQ(fileDialogs, 1) << c.what << ": Save asks where to write";
    EXPECT_EQ(ReadFile(damaged), c.bytes) << c.what << ": the damaged file is unchanged";
    // The form is destroyed before the next case opens another.
    form.reset();
  }
}

TEST_F(DesignerFormTest, CodeAndDataTabsCannotBeDragged) {
  AddPage(report, "Page1");
  AddPage(report, "Page2");
  AddPage(report, "Page3");
  Open();
  QTabBar* tabs = form->Tabs();
  ASSERT_EQ(TabTexts(tabs), (std::vector<std::string>{"代码", "数据", "Page1", "Page2", "Page3"}));
  // Centre of tab i in tab-bar coordinates, as Drag expects.
  auto centre = [&](int i) { return QPointF(tabs->tabRect(i).center()); };
  // Page3 dropped on Page1.
  Drag(tabs, centre(4), centre(2), Qt::NoModifier, 3);
  EXPECT_EQ(TabTexts(tabs), (std::vector<std::string>{"代码", "数据", "Page3", "Page1", "Page2"}));
  // Page3 becomes report object 1, right after the data page at 0, so the report's page order
  // follows the tabs.
  EXPECT_EQ(report.Objects()[1]->Name(), "Page3");
  EXPECT_TRUE(form->Modified());
  // Neither onto nor from the data tab or the code tab.
  Drag(tabs, centre(3), centre(1), Qt::NoModifier, 3);
  Drag(tabs, centre(1), centre(3), Qt::NoModifier, 3);
  Drag(tabs, centre(0), centre(4), Qt::NoModifier, 3);
  EXPECT_EQ(TabTexts(tabs), (std::vector<std::string>{"代码", "数据", "Page3", "Page1", "Page2"}));
}

TEST_F(DesignerFormTest, LeavingTheEditedCodePageMarksTheReportModified) {
  AddPage(report);
  Open();
  // Tab 0 is the code page, which has no design page.
  form->Tabs()->setCurrentIndex(0);
  ASSERT_EQ(form->Page(), nullptr);
  EXPECT_FALSE(form->Modified());
  // Setting the text counts as loading; only keys typed into the editor count as an edit.
  form->CodeEditor()->SetText(QStringLiteral("begin\n  ShowMessage('x');\nend."));
  EXPECT_FALSE(form->Modified()) << "loading the text is no change";
  QTest::keyClicks(form->CodeEditor(), QStringLiteral("//"));
  EXPECT_TRUE(form->Modified()) << "a change through the editor is";
  form->Tabs()->setCurrentIndex(2);
  EXPECT_TRUE(form->Modified());
  // Leaving the tab writes the editor text into ScriptText with CR LF line breaks, the typed "//"
  // in front.
  EXPECT_EQ(report.ScriptText, "//begin\r\n  ShowMessage('x');\r\nend.");
}

TEST_F(DesignerFormTest, StartupScreenIsRaisedOnceTheWindowRuns) {
  AddPage(report);
  TrvlDesigner options;
  int shown = 0;
  options.OnShowStartupScreen = [&] { ++shown; };
  Open();
  EXPECT_EQ(shown, 0);
  // The startup screen is queued rather than called during Open, so it runs once the event loop
  // processes events, and only once.
  QApplication::processEvents();
  EXPECT_EQ(shown, 1);
}

TEST_F(DesignerFormTest, DeletePageKeepsTheDataPageAndOnePage) {
  AddPage(report, "Page1");
  Open();
  // With only the data page and one report page, DeletePageCmd is disabled. It is enabled once
  // NewPageCmd adds Page2.
  EXPECT_FALSE(form->Action("DeletePageCmd")->isEnabled()) << "two pages";
  form->Action("NewPageCmd")->trigger();
  ASSERT_EQ(TabTexts(form->Tabs()), (std::vector<std::string>{"代码", "数据", "Page1", "Page2"}));
  EXPECT_EQ(form->Page()->Name(), "Page2");
  EXPECT_TRUE(form->Action("DeletePageCmd")->isEnabled());
  form->Tabs()->setCurrentIndex(1);
  EXPECT_FALSE(form->Action("DeletePageCmd")->isEnabled()) << "the data page";
  form->Tabs()->setCurrentIndex(2);
  // Deleting Page1 leaves Page2 shown and the report modified, and with one page left the command
  // is disabled again.
  form->Action("DeletePageCmd")->trigger();
  EXPECT_EQ(TabTexts(form->Tabs()), (std::vector<std::string>{"代码", "数据", "Page2"}));
  EXPECT_EQ(form->Page()->Name(), "Page2");
  EXPECT_TRUE(form->Modified());
  EXPECT_FALSE(form->Action("DeletePageCmd")->isEnabled());
}

TEST_F(DesignerFormTest, RestrictedTabsJumpAhead) {
  AddPage(report);
  TrvlDesigner options;
  options.Restrict(drDontEditReportScript);
  options.Restrict(drDontEditInternalDatasets);
  Open();
  // With the script and internal data restricted, choosing tab 0 jumps forward past the code and
  // data tabs to tab 2.
  form->Tabs()->setCurrentIndex(0);
  EXPECT_EQ(form->CurrentTab(), 2);
  EXPECT_EQ(form->Page()->Name(), "Page1");
}

TEST_F(DesignerFormTest, WorkspaceColourZeroIsNeverStored) {
  PrivateSettings();
  AddPage(report);
  Open();
  form->SetScale(1.5);
  form->SetWorkspaceColor(QColor(0, 0, 0));
  form->close();
  auto store = report.OpenSettings();
  // With the colour black, nothing is written for the form, not even the 1.5 scale.
  EXPECT_FALSE(store->SectionExists("Form4.TrvlDesignerForm")) << "nothing written with colour 0";

  // A stored 0 makes the next start use the defaults.
  store->WriteFloat("Form4.TrvlDesignerForm", "Scale", 2);
  store->WriteInteger("Form4.TrvlDesignerForm", "WorkspaceColor", 0);
  store->Flush();
  form.reset();
  Open();
  // LoadSettings is also called explicitly after Open, and must still give the defaults.
  form->LoadSettings();
  EXPECT_EQ(form->Scale(), 1);
  EXPECT_NE(form->WorkspaceColor(), QColor(0, 0, 0));

  // A good colour: written and read back with the scale.
  form->SetScale(1.5);
  form->SetWorkspaceColor(QColor(250, 250, 240));
  form->close();
  form.reset();
  // Built without Open, the form reads the stored scale and colour when it is constructed.
  form = std::make_unique<TrvlDesignerForm>(report);
  EXPECT_EQ(form->Scale(), 1.5);
  EXPECT_EQ(form->WorkspaceColor(), QColor(250, 250, 240));
}

TEST_F(DesignerFormTest, PreviewModeSwitchesReportCommandsOff) {
  AddPage(report);
  TrvlDesigner host;  // allows everything but saving
  host.Restrict(drDontSaveReport);
  // In preview mode the page and report commands are disabled, and the host's own save restriction
  // also disables SaveAs.
  Open(/*preview=*/true);
  for (const char* name : {"NewPageCmd", "OpenCmd", "NewReportCmd", "PreviewCmd", "DeletePageCmd"})
    EXPECT_FALSE(form->Action(name)->isEnabled()) << name;
  EXPECT_FALSE(form->Action("SaveAsCmd")->isEnabled()) << "the host's own restriction holds too";
  // While the preview form lives, the active options are not the host's; destroying the form
  // brings them back.
  EXPECT_NE(TrvlDesigner::Active(), &host);
  // The tabs stay on the page.
  form->Tabs()->setCurrentIndex(0);
  EXPECT_EQ(form->CurrentTab(), 2);
  form.reset();
  EXPECT_EQ(TrvlDesigner::Active(), &host) << "the host's options come back";
}

TEST_F(DesignerFormTest, PreviewModeCloseAsksAboutThePreviewPage) {
  AddPage(report);
  Open(/*preview=*/true);
  form->SetModified(true);
  // In preview mode close asks about the preview page. No closes the window and leaves the report
  // unmodified.
  messages.answers = {mrNo};
  EXPECT_TRUE(form->close());
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(messages.asked[0].text, "保存变更至预览页面?");
  EXPECT_FALSE(report.Modified);
}


TEST_F(DesignerFormTest, PreviewBuildsAndPutsTheTemplateBack) {
  TrvlReportPage* page = AddPage(report);
  auto* band = AddBand<TrvlMasterData>(page, "MasterData1", 20, 80);
  // Three rows with one memo make one page. The script moves the memo to 300 while the report is
  // built.
  band->SetRowCount(3);
  AddMemo(band, "Memo1", 10, 10, 100, 20, "[Line]");
  report.ScriptText = "begin\r\n  Memo1.Left := 300;\r\nend.";
  CountingWindows windows;
  Open();
  // After the preview the template must be back: the memo at 10, in design mode, with Page1 shown.
  form->Preview();
  EXPECT_EQ(windows.shown, 1);
  EXPECT_EQ(windows.pages, 1);
  auto* memo = report.FindObject("Memo1");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Left(), 10) << "what the script changed is gone";
  EXPECT_TRUE(memo->DesignMode);
  EXPECT_EQ(form->Page()->Name(), "Page1");
  // The form's object list must be two longer than Page1's full object list, as before the build.
  EXPECT_EQ(form->Objects.size(), report.FindObject("Page1")->AllObjects().size() + 2);
}

TEST_F(DesignerFormTest, PreviewWithAScriptErrorShowsTheCodePage) {
  AddPage(report);
  report.ScriptText = "begin\r\n  x := ;\r\nend.";
  CountingWindows windows;
  Open();
  form->Preview();
  EXPECT_EQ(windows.shown, 0);
  EXPECT_EQ(form->CurrentTab(), 0);
  EXPECT_EQ(form->CodeEditor()->CaretPos().Line, 2) << "the caret on the error's line";
  EXPECT_FALSE(form->CodeEditor()->Message().isEmpty()) << "the error in the message bar";
  ASSERT_FALSE(messages.asked.empty());
}

TEST_F(DesignerFormTest, NewReportLaysOutTitleDataAndFooter) {
  AddPage(report);
  Open();
  // The height is read before NewReport, since it depends on the unit in use when asked.
  const double h = form->DefaultBandHeight();  // of the unit in use when asked
  form->NewReport();
  auto* title = report.FindObject("ReportTitle1");
  auto* master = report.FindObject("MasterData1");
  auto* footer = report.FindObject("PageFooter1");
  auto* memo = dynamic_cast<TrvlMemoView*>(report.FindObject("Memo1"));
  ASSERT_TRUE(title && master && footer && memo);
  EXPECT_EQ(title->Height(), h);
  EXPECT_LT(title->Top(), master->Top());
  EXPECT_LT(master->Top(), footer->Top());
  EXPECT_EQ(memo->Parent(), footer);
  EXPECT_EQ(memo->Text(), "[Page#]");
  EXPECT_EQ(memo->HAlign, haRight);
  // The title's top equals the band caption height, so it sits right under its caption.
  EXPECT_EQ(title->Top(), ws->BandCaptionHeight()) << "stacked under its caption";
  EXPECT_TRUE(report.FileName().empty());
  // The new report has no file name, so the window title shows the untitled name and the form is
  // unmodified.
  EXPECT_EQ(form->windowTitle().toStdString(), "Ravelle - Untitled.rvt");
  EXPECT_FALSE(form->Modified());
}

TEST_F(DesignerFormTest, InsertBandMenuStacksLastAndDisablesBandsThatExist) {
  TrvlReportPage* page = AddPage(report);
  AddBand<TrvlPageHeader>(page, "PageHeader1", 20, 40);
  Open();
  // The band is inserted by class name below the existing PageHeader1, at the default height, and
  // becomes the only selected object.
  auto* band = form->InsertBand("TrvlMasterData");
  ASSERT_NE(band, nullptr);
  EXPECT_GT(band->Top(), report.FindObject("PageHeader1")->Top());
  EXPECT_EQ(band->Height(), form->DefaultBandHeight());
  EXPECT_EQ(form->SelectedObjects, std::vector<TrvlComponent*>{band});
  QMenu* menu = form->findChild<QMenu*>(QStringLiteral("BandsPopup"));
  ASSERT_NE(menu, nullptr);
  // Emitting aboutToShow triggers the update that runs before the menu pops up. Only the page
  // header, which already exists, ends up disabled.
  emit menu->aboutToShow();
  for (QAction* a : menu->actions()) {
    const bool exists = a->objectName() == "TrvlPageHeader";
    EXPECT_EQ(a->isEnabled(), !exists) << a->objectName().toStdString();
  }
}

TEST_F(DesignerFormTest, OpenDesignerWindowRunsModallyAndReportsTheChange) {
  const std::string file = WriteTemplate("t.rvt");
  report.LoadFromFile(file);
  PrivateSettings();
  bool sawOpen = false;
  // Runs inside the modal loop of OpenDesignerWindow: it checks that a window is open for the
  // report, then marks each top-level designer form modified and closes it with No queued.
  QTimer::singleShot(0, [&] {
    sawOpen = DesignerWindowOpen(report);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TrvlDesignerForm*>(w)) {
        f->SetModified(true);
        messages.answers = {mrNo};
        f->close();
      }
  });
  // The result tells whether the report was changed; No keeps nothing, so it is false, and
  // afterwards no designer window is open for the report.
  const bool modified = OpenDesignerWindow(report, true, false);
  EXPECT_TRUE(sawOpen);
  EXPECT_FALSE(modified) << "No keeps nothing";
  EXPECT_FALSE(DesignerWindowOpen(report));
}

}  // namespace

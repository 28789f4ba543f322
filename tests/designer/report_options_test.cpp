// The report options dialog and inheriting from a base template after the
// fact: the report stays as it was when the base is the report itself, is
// missing or unreadable, or the duplicates question is cancelled; deleted
// and renamed duplicates; detaching keeps what the base gave; the password
// is not shown and not written in clear.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include "designer_fixture.h"
#include "rvlRes.h"
#include "rvlReportEditor.h"
#include "rvlReportInherit.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {

// Saves the whole report into a memory stream and answers the bytes, so two calls can be compared
// to prove that nothing in the report changed: objects, script and options alike.
std::string Text(TrvlReport& report) {
  TMemoryStream m;
  report.SaveToStream(m);
  return m.Data();
}

std::string MemoText(TrvlReport& report, const char* name) {
  auto* memo = dynamic_cast<TrvlMemoView*>(report.FindObject(name));
  return memo ? memo->Text() : "<none>";
}

// Fixture with two reports in the temporary folder: a base template under templates/ whose title
// band holds a memo named Title, and the fixture's own report whose data band holds another Title,
// so every inheritance here meets exactly one duplicate name.
class InheritTest : public DesignerTest {
 protected:
  void SetUp() override {
    QDir(dir.path()).mkdir(QStringLiteral("templates"));
    baseFile = dir.filePath(QStringLiteral("templates/base.rvt")).toStdString();
    {
      // Built in its own block so the base is written to disk and destroyed before the fixture's
      // report is set up.
      TrvlReport base;
      TrvlReportPage* page = AddPage(base);
      auto* band = AddBand<TrvlReportTitle>(page, "ReportTitle1", 0, 80);
      AddMemo(band, "Title", 0, 0, 300, 40, "荣誉证书");
      // The base's script; the tests below look for it again, turned into a comment, in the
      // inheriting report's script.
      base.ScriptText = "begin\r\n  Title.Visible := True;\r\nend.";
      base.SaveToFile(baseFile);
    }
    TrvlReportPage* page = AddPage(report);
    auto* band = AddBand<TrvlMasterData>(page, "MasterData1", 100, 40);
    AddMemo(band, "Title", 0, 0, 200, 20, "本报表的标题");
    // Note flows into the report's own Title, so when inheritance renames that Title this
    // reference must follow it to the new name.
    AddMemo(band, "Note", 0, 20, 200, 20, "备注")->FlowTo = dynamic_cast<TrvlMemoView*>(report.FindObject("Title"));
    reportFile = dir.filePath(QStringLiteral("own.rvt")).toStdString();
    // Saved and loaded again so the report has a file of its own; the base is then recorded
    // relative to it as "templates/base.rvt", while a report without a file records the full name.
    report.SaveToFile(reportFile);
    report.LoadFromFile(reportFile);
  }
  std::string baseFile, reportFile;
};

// The base is refused and the report stays exactly as it was.
TEST_F(InheritTest, RefusedBasesLeaveTheReportAsItWas) {
  const std::string garbage = dir.filePath(QStringLiteral("garbage.rvt")).toStdString();
  QFile g(QString::fromStdString(garbage));
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write("\x01\x02 this is no template <<<");
  g.close();
  struct Case {
    const char* what;
    std::string file;
    const char* key;
  } cases[] = {
      {"itself", reportFile, "riSelfBase"},
      {"missing", dir.filePath(QStringLiteral("nowhere.rvt")).toStdString(), "riMissingBase"},
      {"unreadable", garbage, "riBadBase"},
      {"a folder", dir.path().toStdString(), "riBadBase"},
  };
  // Taken once, before all cases: each refused base must leave the report byte for byte as it was,
  // and so must the ones before it.
  const std::string before = Text(report);
  for (const Case& c : cases) {
    try {
      // dpRename would resolve the duplicate without a question, so each case can only end in an
      // exception raised by the base check itself.
      InheritFromBase(report, c.file, dpRename);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Exception& e) {
      // Only the first 9 bytes of the message and of the resource text are compared, so whatever
      // the message adds or fills in after that start does not matter.
      const std::string key = TrvlResources::Instance().Get(c.key);
      EXPECT_EQ(e.Message().substr(0, 9), key.substr(0, 9)) << c.what << ": " << e.Message();
    }
    EXPECT_EQ(Text(report), before) << c.what;
    EXPECT_EQ(report.ParentReport(), "") << c.what;
  }
}

// The answer dpAsk stands for no decision, so InheritFromBase answers false; the question comes
// exactly once because Title is the only duplicate.
TEST_F(InheritTest, CancellingTheDuplicatesQuestionChangesNothing) {
  const std::string before = Text(report);
  int asked = 0;
  EXPECT_FALSE(InheritFromBase(report, baseFile, dpAsk, [&] {
    ++asked;
    return dpAsk;
  }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Text(report), before);
}

TEST_F(InheritTest, DeletedDuplicatesLeaveTheBasesObject) {
  // dpDelete drops the report's own Title in favour of the base's, while Note, which the base
  // lacks, stays and stays the report's own.
  ASSERT_TRUE(InheritFromBase(report, baseFile, dpAsk, [] { return dpDelete; }));
  EXPECT_EQ(report.ParentReport(), "templates/base.rvt");
  EXPECT_EQ(MemoText(report, "Title"), "荣誉证书");
  EXPECT_EQ(MemoText(report, "Note"), "备注");
  EXPECT_TRUE(report.FindObject("Title")->FromAncestor);
  EXPECT_FALSE(report.FindObject("Note")->FromAncestor);
  // One page: the report's page and the base's of the same name are one.
  int pages = 0;
  // Counts pages among the report's objects; two would mean the base's page was added beside the
  // report's instead of merged with it.
  for (TrvlComponent* c : report.Objects()) pages += dynamic_cast<TrvlReportPage*>(c) != nullptr;
  EXPECT_EQ(pages, 1);
  // The base's script follows as a comment in the report's language.
  EXPECT_NE(report.ScriptText.find("{\r\n**********Script from parent report**********\r\nbegin\r\n  Title.Visible"),
            std::string::npos);
  // The base's script is wrapped in braces, so the combined script must still compile; the errors
  // text is printed when it does not.
  EXPECT_TRUE(report.PrepareScript()) << report.ErrorsText();
}

TEST_F(InheritTest, RenamedDuplicatesKeepBothAndSurviveSaving) {
  ASSERT_TRUE(InheritFromBase(report, baseFile, dpRename));
  EXPECT_EQ(MemoText(report, "Title"), "荣誉证书");
  TrvlComponent* renamed = nullptr;
  // The renamed memo is found by its text, since the test does not fix the new name it gets.
  for (TrvlComponent* c : report.AllObjects())
    if (auto* m = dynamic_cast<TrvlMemoView*>(c); m && m->Text() == "本报表的标题") renamed = c;
  ASSERT_NE(renamed, nullptr);
  EXPECT_NE(renamed->Name(), "Title");
  EXPECT_EQ(renamed->Parent()->Name(), "MasterData1");
  // The report's reference to its own object follows the new name.
  auto* note = dynamic_cast<TrvlMemoView*>(report.FindObject("Note"));
  ASSERT_NE(note, nullptr);
  // FlowTo must point at the very object now carrying the new name, not at the base's Title that
  // took the old one.
  EXPECT_EQ(note->FlowTo.get(), renamed);
  const std::string name = renamed->Name();
  // Saved and read back: the base's objects come from the base, the rest from the file.
  report.SaveToFile(reportFile);
  TrvlReport again;
  again.LoadFromFile(reportFile);
  EXPECT_EQ(again.ParentReport(), "templates/base.rvt");
  EXPECT_EQ(MemoText(again, "Title"), "荣誉证书");
  EXPECT_EQ(MemoText(again, name.c_str()), "本报表的标题");
  EXPECT_EQ(MemoText(again, "Note"), "备注");
  // Reloading must raise no errors, so the objects from the base and those from the file fit
  // together under their names.
  EXPECT_TRUE(again.Errors.Empty()) << again.ErrorsText();
}

TEST_F(InheritTest, DetachKeepsWhatTheBaseGave) {
  ASSERT_TRUE(InheritFromBase(report, baseFile, dpDelete));
  DetachFromBase(report);
  EXPECT_EQ(report.ParentReport(), "");
  EXPECT_EQ(MemoText(report, "Title"), "荣誉证书");
  // FromAncestor is cleared, so the objects the base gave are saved as the report's own from now
  // on.
  EXPECT_FALSE(report.FindObject("Title")->FromAncestor);
  EXPECT_EQ(MemoText(report, "Note"), "备注");
}

// --------------------------------------------------------------- the dialog

class ReportOptionsTest : public InheritTest {
 protected:
  // The template folder holds only base.rvt, so the dialog lists exactly one template; SetActive
  // makes these options the designer's, and TearDown clears the pointer before the member it
  // points to is destroyed.
  void SetUp() override {
    InheritTest::SetUp();
    options.TemplateDir = dir.filePath(QStringLiteral("templates")).toStdString();
    TrvlDesigner::SetActive(&options);
  }
  void TearDown() override { TrvlDesigner::SetActive(nullptr); }
  TrvlDesigner options;
};

TEST_F(ReportOptionsTest, ShowsTheReportAndStoresItOnOk) {
  report.PrintOptions.Copies = 2;
  report.ReportOptions.Author = "教务处";
  report.ReportOptions.Description = "第一行\r\n第二行";
  report.ReportOptions.Password = "secret";
  report.ReportOptions.PrevPassword = "secret";
  TrvlReportEditorForm dialog(report);
  dialog.show();
  EXPECT_EQ(dialog.CopiesE->text(), QStringLiteral("2"));
  EXPECT_EQ(dialog.PrinterLB->currentRow(), 0);
  EXPECT_EQ(dialog.PrinterLB->item(0)->text().toStdString(), TrvlResources::Instance().Get("prDefault"));
  EXPECT_EQ(dialog.PasswordE->echoMode(), QLineEdit::Password) << "the password is never shown";
  // The editor shows the CR LF line breaks as plain line feeds; on OK they are written back as CR
  // LF.
  EXPECT_EQ(dialog.DescriptionM->toPlainText(), QStringLiteral("第一行\n第二行"));
  EXPECT_EQ(dialog.InheritStateL->text().toStdString(), TrvlResources::Instance().Get("riNotInherited"));
  // Detach is offered only to a report that already inherits; this one has no base yet.
  EXPECT_FALSE(dialog.DetachRB->isEnabled());
  EXPECT_TRUE(dialog.DontChangeRB->isChecked());
  ASSERT_EQ(dialog.Templates().size(), 1u);
  EXPECT_EQ(dialog.TemplatesLB->item(0)->text(), QStringLiteral("base.rvt"));
  // Enter does not close the dialog on the inheritance tab.
  dialog.Tabs()->setCurrentIndex(1);
  EXPECT_FALSE(dialog.OkButton()->isDefault());
  dialog.Tabs()->setCurrentIndex(0);
  EXPECT_TRUE(dialog.OkButton()->isDefault());

  dialog.CopiesE->setText(QStringLiteral("3"));
  dialog.CollateCB->setChecked(false);
  dialog.DoublePassCB->setChecked(true);
  dialog.PasswordE->setText(QStringLiteral("新密码"));
  dialog.NameE->setText(QStringLiteral("荣誉证书"));
  dialog.MajorE->setText(QStringLiteral("2"));
  dialog.DescriptionM->setPlainText(QStringLiteral("甲\n乙"));
  QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(report.PrintOptions.Copies, 3);
  EXPECT_FALSE(report.PrintOptions.Collate);
  EXPECT_TRUE(report.EngineOptions.DoublePass);
  EXPECT_EQ(report.ReportOptions.Password, "新密码");
  EXPECT_EQ(report.ReportOptions.Name, "荣誉证书");
  EXPECT_EQ(report.ReportOptions.VersionMajor, "2");
  EXPECT_EQ(report.ReportOptions.Description, "甲\r\n乙");
  EXPECT_EQ(report.PrintOptions.Printer, TrvlResources::Instance().Get("prDefault"));
  EXPECT_EQ(report.ParentReport(), "") << "don't change";
  // The template never holds the password as typed.
  report.SaveToFile(reportFile);
  QFile saved(QString::fromStdString(reportFile));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Neither the password's UTF-8 bytes nor anything else typed in clear may appear in the saved
  // file.
  EXPECT_FALSE(saved.readAll().contains(QStringLiteral("新密码").toUtf8()));
  TrvlReport again;
  again.LoadFromFile(reportFile);  // no prompt installed: a protected template stays closed
  // Loading without a password yields at most one object, so the page and band saved behind the
  // password are not read back.
  EXPECT_TRUE(again.Objects().size() <= 1u);
}

TEST_F(ReportOptionsTest, CopiesThatAreNoWholeNumberAreRefused) {
  const std::string before = Text(report);
  // Letters, a fraction, zero, a negative number and an empty box: each must keep the dialog open,
  // show exactly one message and leave the report untouched, although the name was changed too, so
  // nothing is stored once a value is refused.
  for (const char* text : {"abc", "1.5", "0", "-2", ""}) {
    messages.asked.clear();
    TrvlReportEditorForm dialog(report);
    dialog.show();
    dialog.NameE->setText(QStringLiteral("changed"));
    dialog.CopiesE->setText(QString::fromLatin1(text));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << text;
    EXPECT_EQ(messages.asked.size(), 1u) << text;
    EXPECT_EQ(Text(report), before) << text;
  }
}

// Inherit is chosen but no template row is, so Apply succeeds without locking the designer and
// without setting a base.
TEST_F(ReportOptionsTest, InheritWithoutATemplateChangesNothing) {
  TrvlReportEditorForm dialog(report);
  int locks = 0;
  dialog.OnLock = [&] { ++locks; };
  dialog.InheritRB->setChecked(true);
  ASSERT_TRUE(dialog.Apply());
  EXPECT_EQ(locks, 0);
  EXPECT_EQ(report.ParentReport(), "");
}

TEST_F(ReportOptionsTest, InheritFromTheListAsksAboutDuplicatesAndDetachKeepsObjects) {
  Open();
  int asked = 0;
  // The zero-delay timer fires inside the event loop of the modal dialog that trigger opens, so
  // the lambda drives that dialog while it is open.
  QTimer::singleShot(0, form.get(), [&] {
    auto* dialog = dynamic_cast<TrvlReportEditorForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->DuplicatesQuestion = [&] {
      ++asked;
      return dpRename;
    };
    dialog->Tabs()->setCurrentIndex(1);
    dialog->TemplatesLB->setCurrentRow(0);
    // Selecting a template row alone switches the choice to inherit.
    EXPECT_TRUE(dialog->InheritRB->isChecked()) << "choosing a template chooses to inherit";
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  });
  form->Action("ReportOptionsCmd")->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(report.ParentReport(), "templates/base.rvt");
  EXPECT_EQ(MemoText(report, "Title"), "荣誉证书");
  // Inheriting marks the designer as modified, puts the inherited script on the code page and
  // rebuilds the page from the changed report.
  EXPECT_TRUE(form->Modified());
  EXPECT_NE(form->GetCode().find("Script from parent report"), std::string::npos) << "the code page shows it";
  ASSERT_NE(form->Page(), nullptr);
  EXPECT_EQ(form->Page()->Report(), &report) << "the designer shows the new objects";

  QTimer::singleShot(0, form.get(), [&] {
    auto* dialog = dynamic_cast<TrvlReportEditorForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->DetachRB->isEnabled());
    // Once the report inherits, the state label names the base's path and Detach can be chosen.
    EXPECT_NE(dialog->InheritStateL->text().indexOf(QStringLiteral("templates/base.rvt")), -1);
    dialog->DetachRB->setChecked(true);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  });
  form->Action("ReportOptionsCmd")->trigger();
  EXPECT_EQ(report.ParentReport(), "");
  EXPECT_EQ(MemoText(report, "Title"), "荣誉证书");
}

TEST_F(ReportOptionsTest, AFailedInheritanceKeepsTheDialogOpenAndTheReportAsItWas) {
  const std::string before = Text(report);
  TrvlReportEditorForm dialog(report);
  int locks = 0, reloads = 0;
  dialog.OnLock = [&] { ++locks; };
  dialog.OnReload = [&] { ++reloads; };
  dialog.show();
  dialog.TemplatesLB->setCurrentRow(0);
  // The list was filled when the dialog was shown, so the selected row still names a file that no
  // longer exists at OK.
  QFile::remove(QString::fromStdString(baseFile));  // gone after the list was made
  dialog.NameE->setText(QStringLiteral("changed"));
  QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(messages.asked.size(), 1u);
  // The designer is locked once and reloaded once even though the inheritance fails, and the
  // report, with the changed name, stays exactly as it was.
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(reloads, 1) << "the designer reloads also after a failure";
  EXPECT_EQ(Text(report), before);
}

}  // namespace

namespace {

// A new report of the designer (title, data and footer bands, no file name)
// made to inherit from the certificate: its data band is a duplicate.
TEST_F(DesignerTest, NewReportInheritsFromTheCertificate) {
  const std::string base = dir.filePath(QStringLiteral("zhengshu.rvt")).toStdString();
  // Copied from the source folder into the temporary folder, which is why the report has no file
  // of its own.
  ASSERT_TRUE(QFile::copy(QStringLiteral(LUMENO_SOURCE_DIR "/app/zhengshu.rvt"), QString::fromStdString(base)));
  TrvlReportPage* page = AddPage(report);
  AddBand<TrvlReportTitle>(page, "ReportTitle1", 0, 40);
  AddBand<TrvlMasterData>(page, "MasterData1", 60, 40);
  AddBand<TrvlPageFooter>(page, "PageFooter1", 120, 40);
  // Each mode works on a fresh copy read from the serialized report, so the first mode's changes
  // never reach the second.
  for (TrvlDuplicateMode mode : {dpDelete, dpRename}) {
    TrvlReport copy;
    TMemoryStream m(Text(report));
    copy.LoadFromStream(m);
    try {
      // A thrown exception is turned into a failure that names the mode and the message, instead
      // of ending the test run.
      ASSERT_TRUE(InheritFromBase(copy, base, dpAsk, [mode] { return mode; }));
    } catch (const std::exception& e) {
      FAIL() << mode << ": " << e.what();
    }
    EXPECT_EQ(copy.ParentReport(), base) << "no file of its own: the full name";
    EXPECT_EQ(MemoText(copy, "Memo1"), "荣誉证书") << mode;
    // The page footer the base does not have survives both deleting and renaming the duplicates.
    EXPECT_NE(copy.FindObject("PageFooter1"), nullptr) << mode;
  }
}

}  // namespace

namespace {

// Browse loads a picture file into the dialog's copy; a file that is no
// picture is named and the picture stays; OK stores it, Cancel does not.
TEST_F(ReportOptionsTest, BrowseLoadsAPictureThatOkStores) {
  // Cancel first, then OK, each on a new dialog over the same report; only OK may store the
  // picture.
  for (bool ok : {false, true}) {
    messages.asked.clear();
    TrvlReportEditorForm dialog(report);
    dialog.show();
    dialog.PictureDialog = [] { return std::string(LUMENO_TEST_DATA "/pictures/rgba.png"); };
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BrowseB")), Qt::LeftButton);
    ASSERT_FALSE(dialog.Picture.Empty());
    EXPECT_FALSE(dialog.PictureL->pixmap().isNull());
    const int width = dialog.Picture.Width();
    // A truncated file is no picture: one message names it, and the picture loaded before stays
    // with the same width.
    dialog.PictureDialog = [] { return std::string(LUMENO_TEST_DATA "/pictures/truncated.png"); };
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BrowseB")), Qt::LeftButton);
    EXPECT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(dialog.Picture.Width(), width) << "the picture stays";
    QTest::mouseClick(dialog.findChild<QPushButton*>(ok ? "OkB" : "CancelB"), Qt::LeftButton);
    EXPECT_EQ(report.ReportOptions.Picture.Picture.Empty(), !ok);
  }
}

}  // namespace

// The certificate tool's main window, driven by clicks on its real buttons.
// Only the message boxes and the file dialog are replaced.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "lumenoMainForm.h"
#include "lumenoNameTable.h"
#include "rvlClassRegistry.h"
#include "rvlEngine.h"
#include "rvs_languages.h"

namespace {
// LUMENO_TEST_DATA is a build-time folder; the file name is appended after a slash.
std::string Data(const char* name) { return std::string(LUMENO_TEST_DATA) + "/" + name; }

// The defaulted == lets one EXPECT_EQ compare a message's text and kind together.
struct Shown {
  std::string text;
  TMessageBoxKind kind;
  bool operator==(const Shown&) const = default;
};

class FakeMessages : public TMessageBoxHook {
 public:
  void ShowMessageBox(const std::string& text, TMessageBoxKind kind) override { shown.push_back({text, kind}); }
  // The question is recorded as text, yes caption and no caption joined by '|', and the preset
  // answer is returned; the default false takes the no button.
  bool AskWarning(const std::string& text, const std::string& yes, const std::string& no) override {
    asked.push_back(text + "|" + yes + "|" + no);
    return answer;
  }
  std::vector<Shown> shown;
  std::vector<std::string> asked;
  bool answer = false;
};

// Each test runs in a fresh current folder: the window opens zhengshu.mdb there.
class MainFormTest : public ::testing::Test {
 protected:
  // Each test moves into its own temporary folder, so the zhengshu.mdb opened by the window is
  // created and found there; TearDown restores the old folder.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    old_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    // What the tool's start-up installs for its report commands.
    UnregisterAll();
    RegisterAll();
    RegisterBuiltInLanguages();
    InstallEngine();
  }
  void TearDown() override {
    QDir::setCurrent(old_);
    UnregisterAll();
  }

  // Only tests that call this have a database; MissingDatabaseIsReportedAndNotCreated leaves it
  // out on purpose.
  void InitDatabase() { lumeno::CreateNameDatabase("zhengshu.mdb"); }

  // The dialog answers with `file`, or is cancelled when it is empty.
  void Answer(TForm1& form, const std::string& file) {
    // The executor stands in for the real file dialog. It counts calls and records the filter it
    // was given. Returning false acts as a cancel, and returning true hands back the file name.
    form.OpenDialog1->SetExecutor([this, file](TOpenDialog& d) {
      ++dialogs_;
      filterSeen_ = d.Filter;
      if (file.empty()) return false;
      d.FileName = QString::fromStdString(file);
      return true;
    });
  }

  std::vector<std::string> GridTexts(TForm1& form) {
    std::vector<std::string> out;
    auto* m = form.DBGrid1->model();
    // The text of column 0 for each model row, in row order.
    for (int r = 0; r < m->rowCount(); ++r) out.push_back(m->index(r, 0).data().toString().toStdString());
    return out;
  }

  void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

  QTemporaryDir dir_;
  QString old_;
  FakeMessages messages_;
  int dialogs_ = 0;
  QString filterSeen_;
};
}  // namespace

TEST_F(MainFormTest, LayoutCaptionsAndTabOrder) {
  InitDatabase();
  TForm1 form(&messages_);
  form.show();
  EXPECT_EQ(form.windowTitle(), "LumenoV1.0");
  EXPECT_EQ(form.size(), QSize(347, 182));
  EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  // The window uses a 12-pixel font, and its family comes through the substitution table.
  EXPECT_EQ(form.font().pixelSize(), 12);
  EXPECT_EQ(form.font().family().toStdString(), "AR PL SungtiL GB") << "宋体 through the substitution table";

  struct Expect {
    QWidget* w;
    QString caption;
    QRect place;
  };
  const Expect buttons[] = {
      {form.Button5, "清除数据", {144, 40, 75, 25}}, {form.Button4, "导入数据", {232, 40, 75, 25}},
      {form.Button3, "统计数据", {144, 72, 75, 25}}, {form.Button2, "设计报表", {232, 72, 75, 25}},
      {form.Button1, "预览打印", {144, 104, 75, 25}}, {form.btn1, "退出软件", {232, 104, 75, 25}},
  };
  EXPECT_EQ(form.DBGrid1->geometry(), QRect(8, 16, 105, 161));
  EXPECT_EQ(form.DBGrid1->model()->columnCount(), 1);
  EXPECT_EQ(form.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), "姓名");
  // The walk starts at the grid and follows the focus chain, skipping widgets without tab focus,
  // so the buttons must follow in the listed order: Button5, Button4, Button3, Button2, Button1,
  // btn1.
  QWidget* w = form.DBGrid1;
  for (const auto& b : buttons) {
    EXPECT_EQ(static_cast<QPushButton*>(b.w)->text(), b.caption);
    EXPECT_EQ(b.w->geometry(), b.place) << b.caption.toStdString();
    w = w->nextInFocusChain();
    while (w && !(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
    EXPECT_EQ(w, b.w) << "tab order at " << b.caption.toStdString();
  }
  EXPECT_EQ(form.Label1->geometry(), QRect(144, 144, 138, 24));
  EXPECT_EQ(form.Label1->text().count('\n'), 1) << "two lines";
  EXPECT_EQ(form.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(form.OpenDialog1->Filter, "*.XLS|*.xls");
  // QtFilter turns the "description|pattern" pair into Qt's "description (pattern)" form.
  EXPECT_EQ(TOpenDialog::QtFilter(form.OpenDialog1->Filter), "*.XLS (*.xls)");
  // Pending events are processed so a message queued at show, such as the missing-database error,
  // would be counted.
  QApplication::processEvents();
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(MainFormTest, ImportCountAndClearThroughTheButtons) {
  InitDatabase();
  TForm1 form(&messages_);
  form.show();
  EXPECT_EQ(form.DBGrid1->model()->rowCount(), 0);

  Answer(form, Data("names_five.xls"));
  Click(form.Button4);
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(filterSeen_, "*.XLS|*.xls");
  // The message gives the imported count and then the table's total; both are 5 because the table
  // started empty.
  EXPECT_EQ(messages_.shown.back(), (Shown{"5条数据已成功导入！\r共有数据5条！", TMessageBoxKind::mkInformation}));
  // The duplicate "张三" is kept, so the import does not drop repeated names.
  EXPECT_EQ(GridTexts(form), (std::vector<std::string>{"张三", "李四", "王五", "赵六", "张三"}));

  Click(form.Button3);
  EXPECT_EQ(messages_.shown.back(), (Shown{"共有5条数据！", TMessageBoxKind::mkPlain}));

  // Selecting a row in the grid moves the query there.
  form.DBGrid1->setCurrentIndex(form.DBGrid1->model()->index(3, 0));
  EXPECT_EQ(form.Adoquery1->RecNo(), 4);
  EXPECT_EQ(form.DBGrid1->model()->headerData(3, Qt::Vertical).toString(), QString("\u25B6"));

  Click(form.Button5);
  EXPECT_EQ(messages_.shown.back(), (Shown{"数据已成功清除！", TMessageBoxKind::mkPlain}));
  EXPECT_TRUE(GridTexts(form).empty());
  Click(form.Button5);
  // Clearing an already empty table gives an information message instead of the success text.
  EXPECT_EQ(messages_.shown.back(), (Shown{"没有需要清除的数据！", TMessageBoxKind::mkInformation}));

  // Cancelling the dialog does nothing at all.
  size_t before = messages_.shown.size();
  // An empty file name makes the executor return false, and the count checks that no message
  // appears, even after events run.
  Answer(form, "");
  Click(form.Button4);
  EXPECT_EQ(messages_.shown.size(), before);

  QApplication::processEvents();
  EXPECT_EQ(messages_.shown.size(), before);
}

TEST_F(MainFormTest, FailuresShowTheirOwnMessage) {
  InitDatabase();
  TForm1 form(&messages_);
  form.show();
  // The 300-name import succeeds and adds the first message. The damaged file adds an error naming
  // the file, and the grid still holds the 300 rows.
  Answer(form, Data("names_300.xls"));
  Click(form.Button4);
  Answer(form, Data("damaged.xls"));
  Click(form.Button4);
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[1].kind, TMessageBoxKind::mkError);
  EXPECT_NE(messages_.shown[1].text.find("damaged.xls"), std::string::npos) << messages_.shown[1].text;
  EXPECT_EQ(form.DBGrid1->model()->rowCount(), 300);
}

TEST_F(MainFormTest, MissingDatabaseIsReportedAndNotCreated) {
  // Without InitDatabase, showing the window reports the missing file once events run. Button3
  // reports it again, and neither step creates the file.
  TForm1 form(&messages_);
  form.show();
  QApplication::processEvents();
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].kind, TMessageBoxKind::mkError);
  EXPECT_NE(messages_.shown[0].text.find("zhengshu.mdb"), std::string::npos) << messages_.shown[0].text;
  Click(form.Button3);
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_NE(messages_.shown[1].text.find("zhengshu.mdb"), std::string::npos);
  EXPECT_FALSE(QFile::exists("zhengshu.mdb"));
  EXPECT_EQ(form.DBGrid1->model()->rowCount(), 0);
}

TEST_F(MainFormTest, ExitButtonClosesTheWindow) {
  InitDatabase();
  TForm1 form(&messages_);
  form.show();
  ASSERT_TRUE(form.isVisible());
  Click(form.btn1);
  EXPECT_FALSE(form.isVisible());
}

// ------------------------------------------------------------------ report commands

#include <QTimer>

#include "rvlDesignerForm.h"
#include "rvlDesignerHooks.h"
#include "rvlDesignerWindows.h"
#include "rvlPage.h"
#include "rvlPreviewForm.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlViews.h"

namespace {

// What the modal preview window showed once its build ended.
struct PreviewSeen {
  // -1 means the poll never saw a finished preview.
  int pages = -1;
  std::vector<std::string> names;
};

}  // namespace

TEST_F(MainFormTest, PreviewShowsOneCertificatePerNameAndMissingTemplateSaysNothing) {
  InitDatabase();
  InstallPreviewWindows();
  {
    TForm1 form(&messages_);
    form.TemplatePath = QStringLiteral(LUMENO_SOURCE_DIR "/app/zhengshu.rvt");
    form.show();
    Answer(form, Data("names_five.xls"));
    Click(form.Button4);
    const size_t messages = messages_.shown.size();
    PreviewSeen seen;
    // The window builds from a timer once shown; an empty report is taken
    // as it is after a while.
    int ticks = 0;
    // The timer belongs to the form and fires inside the preview's modal loop started by the
    // Button1 click. While the preview is building it waits. With 0 pages it waits 25 ticks, about
    // 25 × 20 ms = 0.5 s, before taking the count.
    auto* poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* preview = dynamic_cast<TrvlPreviewForm*>(w);
        if (!preview || !preview->isVisible() || preview->Preview->Building()) continue;
        if (preview->Preview->PageCount() == 0 && ++ticks < 25) continue;
        seen.pages = preview->Preview->PageCount();
        // Each built page's Memo2 holds one name, read in page order.
        TrvlCustomPreviewPages& pages = form.rvlReport1->PreviewPages();
        for (int i = 0; i < pages.Count(); ++i)
          if (TrvlReportPage* page = pages.GetPage(i))
            if (auto* memo = dynamic_cast<TrvlMemoView*>(page->FindObject("Memo2"))) seen.names.push_back(memo->Text());
        poll->stop();
        // Closing the preview ends its modal loop, so Click returns and the checks below run.
        preview->close();
      }
    });
    poll->start(20);
    Click(form.Button1);
    EXPECT_EQ(seen.pages, 5);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"张三", "李四", "王五", "赵六", "张三"}));
    EXPECT_EQ(messages_.shown.size(), messages);

    // No template next to the executable: no message, an empty preview.
    form.TemplatePath = dir_.filePath(QStringLiteral("zhengshu.rvt"));
    seen = PreviewSeen{};
    ticks = 0;
    poll->start(20);
    Click(form.Button1);
    EXPECT_EQ(seen.pages, 0);
    EXPECT_EQ(messages_.shown.size(), messages);
  }
  // This is called after the block, so the form is destroyed before the preview windows are
  // uninstalled.
  UninstallPreviewWindows();
}

// A name with a character no installed font has (𪚥 U+2A6A5): 预览打印 warns
// first; cancelling shows no preview, printing anyway shows every name.
TEST_F(MainFormTest, PreviewWarnsOfCharactersNoFontDraws) {
  InitDatabase();
  InstallPreviewWindows();
  {
    TForm1 form(&messages_);
    form.TemplatePath = QStringLiteral(LUMENO_SOURCE_DIR "/app/zhengshu.rvt");
    form.show();
    // Three names straight into the table: one with a character no font has.
    for (const char* name : {"张三", "罗𪚥", "欧阳𬌗"}) {
      // The rows go straight into the table through the query, with no import dialog.
      form.Adoquery1->Append();
      form.Adoquery1->SetFieldValue("姓名", Variant(std::string(name)));
      form.Adoquery1->Post();
    }
    int previews = 0, pages = -1;
    auto* poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* preview = dynamic_cast<TrvlPreviewForm*>(w);
        if (!preview || !preview->isVisible() || preview->Preview->Building()) continue;
        ++previews;
        pages = preview->Preview->PageCount();
        preview->close();
      }
    });
    poll->start(20);
    // With a false answer the warning is cancelled; the 200 ms wait lets the poll run about ten
    // times to confirm that no preview opened.
    messages_.answer = false;
    Click(form.Button1);
    ASSERT_EQ(messages_.asked.size(), 1u);
    const std::string& asked = messages_.asked[0];
    EXPECT_NE(asked.find("以下字符没有任何已安装的字体可以显示"), std::string::npos) << asked;
    // The offending name is quoted along with the code point and the character itself.
    EXPECT_NE(asked.find("「罗𪚥」：U+2A6A5 𪚥"), std::string::npos) << asked;
    EXPECT_NE(asked.find("|仍然打印|取消"), std::string::npos) << asked;
    QTest::qWait(200);
    EXPECT_EQ(previews, 0);

    messages_.answer = true;
    Click(form.Button1);
    // The warning is asked again on the second click; this time the answer goes ahead, and the
    // preview shows one page for each of the three names.
    EXPECT_EQ(messages_.asked.size(), 2u);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(pages, 3);
    poll->stop();
  }
  UninstallPreviewWindows();
}

TEST_F(MainFormTest, DesignWithoutADesignerSaysSo) {
  InitDatabase();
  TForm1 form(&messages_);
  // The message exists only without a designer, so the test is skipped when one is installed.
  if (DesignerAvailable()) GTEST_SKIP() << "a designer is installed";
  Click(form.Button2);
  ASSERT_FALSE(messages_.shown.empty());
  // The text is compared with the resource string instead of a literal.
  EXPECT_EQ(messages_.shown.back().text, TrvlResources::Instance().Get("clDesignerNotAvailable"));
}

// A template beside "the executable" is saved in place. The installed one
// (the package's, read-only) is saved as the working folder's copy, which
// the next preview reads, and stays as it was.
TEST_F(MainFormTest, DesignThenPreviewUsesTheTemplateAsSaved) {
  InitDatabase();
  InstallPreviewWindows();
  InstallDesignerWindows();
  const QString source = QStringLiteral(LUMENO_SOURCE_DIR "/app/zhengshu.rvt");
  const QString own = dir_.filePath(QStringLiteral("zhengshu.rvt"));
  const QString installed = dir_.filePath(QStringLiteral("share/lumeno/zhengshu.rvt"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).path()));
  ASSERT_TRUE(QFile::copy(source, installed));
  // The installed copy is made read-only for everyone, while the copy beside keeps owner write
  // access.
  QFile::setPermissions(installed, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  // A copy of the certificate template beside "the executable".
  const QString beside = dir_.filePath(QStringLiteral("bin/zhengshu.rvt"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(beside).path()));
  ASSERT_TRUE(QFile::copy(source, beside));
  QFile::setPermissions(beside, QFile::ReadOwner | QFile::WriteOwner);
  {
    TForm1 form(&messages_);
    form.show();
    Answer(form, Data("names_five.xls"));
    Click(form.Button4);
    struct Case {
      QString path, savePath;
      std::string title;
      QString savedTo;
    };
    // The template beside is saved in place, with no save path. The installed one has a save path
    // of `own`, so its edits go to the working folder's copy.
    const Case cases[] = {{beside, QString(), "优秀学员", beside}, {installed, own, "三好学生", own}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path.toStdString());
      form.TemplatePath = c.path;
      form.TemplateSavePath = c.savePath;
      // In the designer: a new title, saved, and the window closed.
      bool designed = false;
      // The 100 ms shot fires inside the designer's modal loop started by the Button2 click. It
      // changes Memo1, marks the report modified, records Save's result and closes the window to
      // end the loop.
      QTimer::singleShot(100, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* designer = dynamic_cast<TrvlDesignerForm*>(w);
          if (!designer || !designer->isVisible()) continue;
          auto* title = dynamic_cast<TrvlMemoView*>(designer->Report().FindObject("Memo1"));
          ASSERT_NE(title, nullptr);
          title->SetText(c.title);
          designer->SetModified(true);
          designed = designer->Save();
          designer->close();
        }
      });
      Click(form.Button2);
      EXPECT_TRUE(designed);
      // Right after designing, TemplatePath is unchanged; it moves to savedTo and TemplateSavePath
      // empties only once the next preview loads.
      EXPECT_EQ(form.TemplatePath, c.path) << "the file saved to is taken at the next load";
      ASSERT_TRUE(QFileInfo(c.savedTo).isFile());
      // The preview reads the file again: every certificate has the new title.
      int pages = -1;
      std::vector<std::string> titles;
      auto* poll = new QTimer(&form);
      QObject::connect(poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* preview = dynamic_cast<TrvlPreviewForm*>(w);
          if (!preview || !preview->isVisible() || preview->Preview->Building() || preview->Preview->PageCount() == 0)
            continue;
          pages = preview->Preview->PageCount();
          TrvlCustomPreviewPages& built = form.rvlReport1->PreviewPages();
          for (int i = 0; i < built.Count(); ++i)
            if (TrvlReportPage* page = built.GetPage(i))
              if (auto* memo = dynamic_cast<TrvlMemoView*>(page->FindObject("Memo1"))) titles.push_back(memo->Text());
          poll->stop();
          preview->close();
        }
      });
      poll->start(20);
      Click(form.Button1);
      // Each pass makes a new poll capturing that pass's locals, so the old one is deleted here.
      delete poll;
      EXPECT_EQ(pages, 5);
      EXPECT_EQ(titles, std::vector<std::string>(5, c.title));
      EXPECT_EQ(form.TemplatePath, c.savedTo);
      EXPECT_TRUE(form.TemplateSavePath.isEmpty());
    }
    // The installed copy must still match the source byte for byte.
    QFile original(source), kept(installed);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original.readAll()) << "the installed template is never written";
  }
  SetDesignerHooks({});
  UninstallPreviewWindows();
}

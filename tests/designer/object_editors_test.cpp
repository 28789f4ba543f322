// The tab-order, lines and picture editors: their plain rules from tables,
// and the real dialogs reached from the designer (Edit menu, context menu,
// double-click, the inspector's "..."), with OK as one change and Cancel as
// none.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "designer_fixture.h"
#include "rvlDialogControls.h"
#include "rvlObjectInspector.h"
#include "rvlPictureEditor.h"
#include "rvlStringsEditor.h"
#include "rvlTabOrderEditor.h"
#include "rvlTabOrderRules.h"
#include "type_text.h"

namespace {

// Clicks the toolbar button of the dialog's command `name`.
void ClickCommand(QDialog* dialog, const char* name) {
  // The action is found by object name among the dialog's children, and its button through the
  // first toolbar found; a failing ASSERT only returns from this helper.
  auto* action = dialog->findChild<QAction*>(QString::fromLatin1(name));
  ASSERT_NE(action, nullptr) << name;
  auto* bar = dialog->findChild<QToolBar*>();
  QWidget* button = bar ? bar->widgetForAction(action) : nullptr;
  ASSERT_NE(button, nullptr) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}

// Gives the names in list order, so tests can compare child order as plain strings.
std::vector<std::string> Names(const std::vector<TrvlComponent*>& list) {
  std::vector<std::string> out;
  for (const TrvlComponent* c : list) out.push_back(c->Name());
  return out;
}

template <class Control>
Control* AddControl(TrvlComponent* parent, const char* name, double top, int tabOrder = -1) {
  auto* c = new Control(parent);
  c->SetName(name);
  c->SetBounds(10, top, 120, 22);
  c->TabOrder = tabOrder;
  return c;
}

// ------------------------------------------------------------ tab order

TEST(TabOrderRules, ListMoveAndRenumber) {
  TrvlReport report;
  auto* page = new TrvlDialogPage(&report);
  auto* label = AddControl<TrvlDialogLabel>(page, "Label1", 10);
  // Edit1 and Button1 share tab order 7 and Check1 has -1, yet the list follows child order, so
  // TabOrderControls does not sort by these numbers.
  auto* edit = AddControl<TrvlDialogEdit>(page, "Edit1", 40, 7);
  auto* button = AddControl<TrvlDialogButton>(page, "Button1", 70, 7);
  auto* check = AddControl<TrvlDialogCheckBox>(page, "Check1", 100);
  // A label takes no focus: it is not listed.
  const std::vector<TrvlDialogControl*> listed = TabOrderControls(*page);
  EXPECT_EQ(listed, (std::vector<TrvlDialogControl*>{edit, button, check}));
  EXPECT_EQ(TabOrderEntry(*edit), "Edit1: " + edit->ClassDescription());

  // Each case swaps two children and gives the child order expected afterwards; the cases run in
  // sequence on the same page, so each starts from the order the one before left.
  struct Case {
    TrvlComponent* a;
    TrvlComponent* b;
    std::vector<std::string> order;
  } cases[] = {
      {edit, check, {"Label1", "Check1", "Button1", "Edit1"}},
      {check, edit, {"Label1", "Edit1", "Button1", "Check1"}},  // and back
      {label, label, {"Label1", "Edit1", "Button1", "Check1"}},  // with itself: nothing
      {label, &report, {"Label1", "Edit1", "Button1", "Check1"}},  // not a child: nothing
  };
  for (const Case& c : cases) {
    // Swapping Edit1, the second child, with Check1, the fourth, gives Label1, Check1, Button1,
    // Edit1; the next case swaps them back, and a swap with itself or with the report, which is
    // not a child, leaves the order as it is.
    ExchangeChildren(*page, c.a, c.b);
    EXPECT_EQ(Names(page->Objects()), c.order);
  }
  // Entries no longer children are skipped; children not named keep their turn after the others.
  auto* gone = AddControl<TrvlDialogEdit>(page, "Gone", 130);
  delete gone;
  // From Label1, Edit1, Button1, Check1, naming Check1 and Label1 puts them first, and Edit1 and
  // Button1 follow in the order they already had.
  SetChildOrder(*page, {check, gone, label});
  EXPECT_EQ(Names(page->Objects()), (std::vector<std::string>{"Check1", "Label1", "Edit1", "Button1"}));

  // Renumbering follows the list order Check1, Edit1, Button1 that SetChildOrder left, giving 0, 1
  // and 2; the label is not in the list, so its -1 is untouched.
  RenumberTabOrders(TabOrderControls(*page));
  EXPECT_EQ(check->TabOrder, 0);
  EXPECT_EQ(edit->TabOrder, 1);
  EXPECT_EQ(button->TabOrder, 2);
  EXPECT_EQ(label->TabOrder, -1) << "the label keeps its number";
}

class TabOrderTest : public DesignerTest {
 protected:
  // The report gets an ordinary page first and the dialog page second, so the designer opens on
  // the report page and tests switch to Dialog1 with SetPage. The tab orders 2, -1 and 0 differ
  // from the child order, so a renumbering is visible.
  void SetUp() override {
    AddPage(report);
    dialog = new TrvlDialogPage(&report);
    dialog->SetName("Dialog1");
    AddControl<TrvlDialogLabel>(dialog, "Label1", 10);
    edit = AddControl<TrvlDialogEdit>(dialog, "Edit1", 40, 2);
    button = AddControl<TrvlDialogButton>(dialog, "Button1", 70, -1);
    combo = AddControl<TrvlDialogComboBox>(dialog, "Combo1", 100, 0);
  }
  // Reads the captions of the ControlsLB list in row order; without that list it gives an empty
  // list, so a size check fails instead of dereferencing null.
  QStringList Entries(QDialog* d) {
    QStringList out;
    auto* list = d->findChild<QListWidget*>(QStringLiteral("ControlsLB"));
    for (int i = 0; list && i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  TrvlDialogPage* dialog = nullptr;
  TrvlDialogEdit* edit = nullptr;
  TrvlDialogButton* button = nullptr;
  TrvlDialogComboBox* combo = nullptr;
};

TEST_F(TabOrderTest, CommandShownOnDialogPagesOnly) {
  Open();
  QAction* command = form->Action("TabOrderCmd");
  ASSERT_NE(command, nullptr);
  EXPECT_FALSE(command->isVisible()) << "a report page has no tab order";
  // BuildContextMenu returns a new menu on each call, which the test deletes after looking at it.
  QMenu* popup = form->BuildContextMenu();
  EXPECT_FALSE(popup->actions().contains(command));
  delete popup;
  form->SetPage(dialog);
  EXPECT_TRUE(command->isVisible());
  EXPECT_EQ(command->text(), QStringLiteral("Tab键次序..."));
  auto* editMenu = form->menuBar()->findChild<QMenu*>(QStringLiteral("EditMenu"));
  ASSERT_NE(editMenu, nullptr);
  EXPECT_TRUE(editMenu->actions().contains(command));
  popup = form->BuildContextMenu();
  EXPECT_TRUE(popup->actions().contains(command));
  delete popup;
}

TEST_F(TabOrderTest, MovesChangeChildOrderAndTabOrdersCancelRestoresBoth) {
  Open();
  form->SetPage(dialog);
  // The undo count and child order are taken before the first run, so both the Cancel run and the
  // OK run are compared with the same starting state.
  const int snapshots = form->UndoBuffer().UndoCount();
  const std::vector<std::string> before = Names(dialog->Objects());
  // Cancel runs first; because it restores the order, the OK run starts from the same list and the
  // same clicks give the same result.
  for (bool ok : {false, true}) {
    bool ran = false;
    OnNextDialog([&](QDialog* d) {
      ran = true;
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Tab键次序"));
      const QStringList entries = Entries(d);
      ASSERT_EQ(entries.size(), 3) << "the label is not listed";
      EXPECT_EQ(entries[0], QString::fromStdString("Edit1: " + edit->ClassDescription()));
      auto* list = d->findChild<QListWidget*>(QStringLiteral("ControlsLB"));
      auto* down = d->findChild<QPushButton*>(QStringLiteral("DownB"));
      auto* up = d->findChild<QPushButton*>(QStringLiteral("UpB"));
      // Edit1, first in the list, goes down twice to the last row; the third Down and the Up on
      // the new first row change nothing.
      ClickItem(list, 0);
      QTest::mouseClick(down, Qt::LeftButton);
      QTest::mouseClick(down, Qt::LeftButton);
      QTest::mouseClick(down, Qt::LeftButton);  // already last: nothing
      EXPECT_EQ(list->currentRow(), 2) << "the moved entry stays chosen";
      ClickItem(list, 0);
      QTest::mouseClick(up, Qt::LeftButton);  // already first: nothing
      // The dialog changes child order and tab orders while it is still open: Button1, Combo1 and
      // Edit1 are renumbered 0, 1 and 2 before any button is pressed, which is why Cancel must
      // restore both.
      EXPECT_EQ(Names(dialog->Objects()), (std::vector<std::string>{"Label1", "Button1", "Combo1", "Edit1"}));
      EXPECT_EQ(Entries(d)[2].left(6), QStringLiteral("Edit1:"));
      EXPECT_EQ(button->TabOrder, 0);
      EXPECT_EQ(combo->TabOrder, 1);
      EXPECT_EQ(edit->TabOrder, 2);
      ClickButton(d, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    });
    form->Action("TabOrderCmd")->trigger();
    ASSERT_TRUE(ran);
    if (!ok) {
      EXPECT_EQ(Names(dialog->Objects()), before);
      // Cancel puts back the tab orders of SetUp, 2, -1 and 0, leaves no undo snapshot and does
      // not mark the designer modified.
      EXPECT_EQ(edit->TabOrder, 2);
      EXPECT_EQ(button->TabOrder, -1);
      EXPECT_EQ(combo->TabOrder, 0);
      EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots);
      EXPECT_FALSE(form->Modified());
      continue;
    }
    EXPECT_EQ(Names(dialog->Objects()), (std::vector<std::string>{"Label1", "Button1", "Combo1", "Edit1"}));
    // After OK the order stays, Edit1 keeps the 2 it got as the last entry, and the whole change
    // is one undo snapshot.
    EXPECT_EQ(edit->TabOrder, 2);
    EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + 1);
    EXPECT_TRUE(form->Modified());
  }
  // Undo brings back the order the page had.
  form->Action("UndoCmd")->trigger();
  // After undo the page is looked up again by name rather than used through dialog.
  auto* restored = dynamic_cast<TrvlDialogPage*>(Find("Dialog1"));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(Names(restored->Objects()), before);
}

TEST_F(TabOrderTest, SelectedControlListsItsSiblings) {
  Open();
  form->SetPage(dialog);
  // With Button1 selected the dialog lists the three focusable children of its page, the same as
  // with nothing selected; Escape closes it.
  form->Select({button});
  QStringList shown;
  OnNextDialog([&](QDialog* d) {
    shown = Entries(d);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  form->Action("TabOrderCmd")->trigger();
  EXPECT_EQ(shown.size(), 3);
}

// ------------------------------------------------------------ lines

class LinesEditorTest : public DesignerTest {
 protected:
  // Combo1's Items hold two lines separated by CR LF; the designer opens on the dialog page with
  // Combo1 selected, so the inspector shows its rows.
  void SetUp() override {
    AddPage(report);
    dialog = new TrvlDialogPage(&report);
    dialog->SetName("Dialog1");
    combo = AddControl<TrvlDialogComboBox>(dialog, "Combo1", 40);
    combo->Items = "一\r\n二";
    Open();
    form->SetPage(dialog);
    form->Select({combo});
  }
  TrvlDialogPage* dialog = nullptr;
  TrvlDialogComboBox* combo = nullptr;
};

TEST_F(LinesEditorTest, InspectorStringsRowOpensTheLinesEditor) {
  TrvlObjectInspector* insp = form->Inspector();
  struct Case {
    bool ok;
    std::string items;
  } cases[] = {{false, "一\r\n二"}, {true, "一\r\n二\r\n三𠀁"}};
  // Cancel runs first, so both runs start from the two lines; each run adds a third line, and only
  // the OK run keeps it, joined with CR LF, and adds an undo snapshot.
  for (const Case& c : cases) {
    const int snapshots = form->UndoBuffer().UndoCount();
    insp->SelectRow("Items");
    ASSERT_NE(insp->DialogButton(), nullptr);
    QString shown;
    OnNextDialog([&](QDialog* d) {
      EXPECT_EQ(d->objectName(), QStringLiteral("TrvlStringsEditorForm"));
      EXPECT_EQ(d->windowTitle(), QStringLiteral("字串清单"));
      auto* edit = d->findChild<QPlainTextEdit*>();
      // The editor shows the lines joined by a single line feed, each CR LF becoming one break.
      shown = edit->toPlainText();
      // Ctrl+End moves to the end of the text and Return starts a new line; the typed line holds a
      // character outside the Basic Multilingual Plane. Ctrl+Return presses OK and Escape cancels.
      QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
      QTest::keyClick(edit, Qt::Key_Return);
      TypeText(edit, QStringLiteral("三𠀁"));
      QTest::keyClick(edit, c.ok ? Qt::Key_Return : Qt::Key_Escape, c.ok ? Qt::ControlModifier : Qt::NoModifier);
    });
    QTest::mouseClick(insp->DialogButton(), Qt::LeftButton);
    EXPECT_EQ(shown, QStringLiteral("一\n二"));
    EXPECT_EQ(combo->Items, c.items);
    EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + (c.ok ? 1 : 0));
  }
  // ItemList splits the stored text at its line breaks into three entries, the last keeping the
  // wide character whole.
  EXPECT_EQ(combo->ItemList(), (std::vector<std::string>{"一", "二", "三𠀁"}));
}

// ------------------------------------------------------------ picture

// Picture files of every kind the tests need, written once per test.
class PictureFiles {
 public:
  // The files are written into dir when the object is built: a 4 by 3 red PNG, the same image
  // scaled to 6 by 5 as BMP, a PNG name holding plain text, and cut.png holding only the first 40
  // bytes of red.png.
  explicit PictureFiles(const QTemporaryDir& dir) : dir_(dir) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(Path("red.png"), "PNG");
    image.scaled(6, 5).save(Path("red.bmp"), "BMP");
    Write("junk.png", "not a picture at all");
    QFile png(Path("red.png"));
    png.open(QIODevice::ReadOnly);
    Write("cut.png", png.readAll().left(40));
  }
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  std::string File(const char* name) const { return Path(name).toStdString(); }

 private:
  void Write(const char* name, const QByteArray& bytes) {
    QFile f(Path(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
  // Only a reference to the folder is kept, so the folder has to outlive this object.
  const QTemporaryDir& dir_;
};

class PictureEditorTest : public DesignerTest {
 protected:
  // files is built in the constructor, so each test gets freshly written files.
  PictureEditorTest() : files(dir) {}
  PictureFiles files;
};

TEST_F(PictureEditorTest, LoadKeepsTheOldPictureWhenAFileCannotBeRead) {
  TrvlPictureEditorForm d(&report);
  d.show();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("图像"));
  EXPECT_EQ(d.Status()->text(), QStringLiteral("清空"));
  const std::string data = LUMENO_TEST_DATA "/pictures/";
  struct Case {
    std::string file;
    TrvlPictureKind kind;  // pkNone: refused
  } cases[] = {
      {files.File("red.png"), TrvlPictureKind::pkPNG},
      {files.File("junk.png"), TrvlPictureKind::pkNone},
      {files.File("cut.png"), TrvlPictureKind::pkNone},
      {files.File("missing.jpg"), TrvlPictureKind::pkNone},
      {files.File("red.bmp"), TrvlPictureKind::pkBitmap},
      {data + "red16x8.jpg", TrvlPictureKind::pkJPEG},
      {data + "truncated.jpg", TrvlPictureKind::pkNone},
      {data + "icon.ico", TrvlPictureKind::pkIcon},
      {data + "placeable.wmf", TrvlPictureKind::pkMetafile},
      {data + "enhanced.emf", TrvlPictureKind::pkEnhMetafile},
      {data + "unknown.bin", TrvlPictureKind::pkNone},
      {data, TrvlPictureKind::pkNone},  // a folder
  };
  for (const Case& c : cases) {
    messages.asked.clear();
    // The bytes and status before each load are kept to show that a refused file leaves both
    // untouched; junk.png follows red.png, so refusals are checked with a picture already loaded.
    const std::string before = d.Picture.Bytes();
    const QString status = d.Status()->text();
    const bool ok = c.kind != TrvlPictureKind::pkNone;
    // LoadFile answers true exactly when the case names a kind; a refused file gives one error
    // message, an accepted one none.
    EXPECT_EQ(d.LoadFile(c.file), ok) << c.file;
    ASSERT_EQ(messages.asked.size(), ok ? 0u : 1u) << c.file;
    if (ok) {
      EXPECT_EQ(d.Picture.Kind(), c.kind) << c.file;
      EXPECT_GT(d.Picture.Width(), 0) << c.file;
      // The status shows width x height, which for red.png is 4 x 3.
      EXPECT_EQ(d.Status()->text(), QStringLiteral("%1 x %2").arg(d.Picture.Width()).arg(d.Picture.Height()));
      EXPECT_FALSE(d.View()->pixmap().isNull()) << c.file;
    } else {
      EXPECT_EQ(d.Picture.Bytes(), before) << "the picture stays: " << c.file;
      EXPECT_EQ(d.Status()->text(), status);
      EXPECT_EQ(messages.asked[0].kind, TrvlMsgKind::mkError);
      EXPECT_NE(messages.asked[0].text.find(c.file), std::string::npos) << "names the file";
      EXPECT_NE(messages.asked[0].text.find("无法读取图像文件"), std::string::npos);
    }
  }
}

TEST_F(PictureEditorTest, SaveCopyPasteAndClear) {
  TrvlPictureEditorForm d(&report);
  d.show();
  ASSERT_TRUE(d.LoadFile(files.File("red.png")));
  const std::string bytes = d.Picture.Bytes();
  // Save writes the picture's own bytes, with the extension of its kind.
  ASSERT_TRUE(d.SaveFile(files.File("saved")));
  QFile saved(files.Path("saved.png"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), bytes);
  messages.asked.clear();
  // The folder does not exist inside the temporary folder, so the write fails and SaveFile answers
  // false.
  EXPECT_FALSE(d.SaveFile(files.File("no-such-folder/x.png")));
  ASSERT_EQ(messages.asked.size(), 1u) << "a file that cannot be written is named";
  EXPECT_NE(messages.asked[0].text.find("no-such-folder/x.png"), std::string::npos);

  // Copy, Clear and Paste in this order carry the picture through the clipboard; Clear sets the
  // status back to the empty caption.
  d.CopyPicture();
  d.ClearPicture();
  EXPECT_TRUE(d.Picture.Empty());
  EXPECT_EQ(d.Status()->text(), QStringLiteral("清空"));
  EXPECT_TRUE(d.PastePicture());
  EXPECT_EQ(d.Picture.Bytes(), bytes) << "the same picture comes back";

  // Another program's image is taken as PNG.
  QImage blue(7, 2, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  // An image put on the clipboard from outside the editor is taken as PNG and sized from the
  // image, 7 by 2.
  QApplication::clipboard()->setImage(blue);
  EXPECT_TRUE(d.PastePicture());
  EXPECT_EQ(d.Picture.Kind(), TrvlPictureKind::pkPNG);
  EXPECT_EQ(d.Status()->text(), QStringLiteral("7 x 2"));

  // Text is no picture: a message, and the picture stays.
  QApplication::clipboard()->setText(QStringLiteral("hello"));
  messages.asked.clear();
  // Text on the clipboard is refused, and the status keeps the 7 x 2 of the picture pasted before.
  EXPECT_FALSE(d.PastePicture());
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_NE(messages.asked[0].text.find("无效的图像格式"), std::string::npos);
  EXPECT_EQ(d.Status()->text(), QStringLiteral("7 x 2"));
}

TEST_F(PictureEditorTest, DoubleClickOnAPictureViewOkIsOneChangeCancelNone) {
  TrvlReportPage* page = AddPage(report);
  auto* band = AddBand<TrvlMasterData>(page, "MasterData1", 100, 100);
  auto* view = new TrvlPictureView(band);
  view->SetName("Picture1");
  view->SetBounds(20, 20, 60, 40);
  Open();
  // The click selects the view, which is what enables EditCmd.
  Click(ws, CentreOf(view));
  EXPECT_TRUE(form->Action("EditCmd")->isEnabled());
  const int snapshots = form->UndoBuffer().UndoCount();
  for (bool ok : {false, true}) {
    bool ran = false;
    OnNextDialog([&](QDialog* d) {
      ran = true;
      auto* editor = dynamic_cast<TrvlPictureEditorForm*>(d);
      ASSERT_NE(editor, nullptr);
      // FileDialog is replaced so LoadB gets red.png without a real file dialog; the lambda also
      // checks that it is asked to open, not save, with a filter that starts with the bitmap
      // pattern.
      editor->FileDialog = [&](bool save, const QString& filter) {
        EXPECT_FALSE(save);
        EXPECT_TRUE(filter.startsWith(QStringLiteral("图像文件 (*.bmp"))) << filter.toStdString();
        return files.File("red.png");
      };
      ClickCommand(d, "LoadB");
      EXPECT_EQ(editor->Status()->text(), QStringLiteral("4 x 3"));
      ClickButton(d, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    });
    // A double-click event followed by a release on the view's centre opens the editor, which
    // OnNextDialog then handles.
    SendMouse(ws, QEvent::MouseButtonDblClick, CentreOf(view), Qt::LeftButton, Qt::LeftButton);
    SendMouse(ws, QEvent::MouseButtonRelease, CentreOf(view), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(ran);
    // Cancel runs first and leaves the view empty with no snapshot; OK then stores the 4 by 3
    // picture as one snapshot.
    EXPECT_EQ(view->Picture.Picture.Empty(), !ok);
    EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + (ok ? 1 : 0));
  }
  EXPECT_EQ(view->Picture.Picture.Width(), 4);

  // The inspector's Picture row opens the same editor; Clear and OK empty it.
  TrvlObjectInspector* insp = form->Inspector();
  insp->SelectRow("Picture");
  ASSERT_NE(insp->DialogButton(), nullptr);
  OnNextDialog([&](QDialog* d) {
    EXPECT_EQ(d->objectName(), QStringLiteral("TrvlPictureEditorForm"));
    ClickCommand(d, "ClearB");
    ClickButton(d, QDialogButtonBox::Ok);
  });
  QTest::mouseClick(insp->DialogButton(), Qt::LeftButton);
  EXPECT_TRUE(view->Picture.Picture.Empty());
  // The Clear through the inspector is the second snapshot since the count was taken, after the OK
  // run of the loop.
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + 2);
}

// With LUMENO_DESIGNER_SHOTS set to a folder, the three dialogs as a user
// meets them are saved there for people to look at.
TEST_F(PictureEditorTest, ScreenshotsForReview) {
  const QString folder = qEnvironmentVariable("LUMENO_DESIGNER_SHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "set LUMENO_DESIGNER_SHOTS to a folder";
  auto save = [&](QWidget* w, const char* name) {
    // Pending events are processed before grab, so the widget is laid out and painted with its
    // current content.
    QApplication::processEvents();
    w->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
  };
  TrvlPictureEditorForm picture(&report);
  picture.show();
  picture.LoadFile(LUMENO_TEST_DATA "/pictures/red16x8.jpg");
  save(&picture, "dialog-picture.png");
  picture.LoadFile(LUMENO_TEST_DATA "/pictures/placeable.wmf");
  save(&picture, "dialog-picture-wmf.png");

  TrvlStringsEditorForm lines(&report);
  // The lines are set with CR LF separators, the same form the designer keeps in Items.
  lines.Text = "北京\r\n上海\r\n广州";
  lines.show();
  save(&lines, "dialog-lines.png");

  auto* page = new TrvlDialogPage(&report);
  AddControl<TrvlDialogLabel>(page, "Label1", 10);
  AddControl<TrvlDialogEdit>(page, "Edit1", 40);
  AddControl<TrvlDialogComboBox>(page, "Combo1", 70);
  AddControl<TrvlDialogCheckBox>(page, "Check1", 100);
  AddControl<TrvlDialogButton>(page, "Button1", 130);
  TrvlTabOrderEditorForm tabs(*page, &report);
  tabs.show();
  save(&tabs, "dialog-tab-order.png");
}

}  // namespace

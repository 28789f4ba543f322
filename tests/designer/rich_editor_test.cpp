// The rich text editor: the ruler's marker rules, the document's way into
// the edit box and back, and the dialog driven as a user would.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "designer_fixture.h"
#include "rvlRichEditor.h"
#include "type_text.h"

namespace {

TEST(RichRuler, MarkersAndReleases) {
  // Shown: 2 + first x 4/3, 2 + (first + left) x 4/3, width - (right + 6) x 4/3 - 6.
  const TrvlRulerMarkers m = RulerMarkers({30, 15, 12}, 500);
  EXPECT_DOUBLE_EQ(m.First, 42);
  EXPECT_DOUBLE_EQ(m.Left, 62);
  EXPECT_DOUBLE_EQ(m.Right, 470);
  struct Case {
    TrvlRulerMarkers markers;
    TrvlRulerIndents expected;
  } cases[] = {
      {{42, 62, 470}, {30, 15, 12}},  // released where they were shown: the same indents
      {{1.5, 1.5, 490}, {0, 0, 0}},
      {{-40, -80, 600}, {0, 0, 0}},   // dragged past the edges: never negative
      {{90, 10, 470}, {66, -60, 12}},  // the other lines left of the first
      {{90, -30, 470}, {66, -66, 12}}, // ... but never left of the edge
  };
  for (const Case& c : cases) {
    const TrvlRulerIndents got = RulerIndents(c.markers, 500, 9);
    EXPECT_EQ(got.First, c.expected.First) << c.markers.First;
    EXPECT_EQ(got.Left, c.expected.Left) << c.markers.Left;
    EXPECT_EQ(got.Right, c.expected.Right) << c.markers.Right;
  }
}

// Text, fonts, sizes, styles, colours, alignment and indents survive the
// way into the edit box and back; so do the paragraph marks.
TEST(RichConversion, RoundTrip) {
  const char* sources[] = {
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 SimSun;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "\\pard\\qc\\li300\\ri150\\fi-150\\f0\\fs24 Hello \\b\\cf1 bold\\b0\\cf0\\par"
      "\\pard\\f1\\fs32\\i \\u24352?\\u19977?\\u-10240?\\u-8192?\\i0\\par}",
      "{\\rtf1 one line, no paragraph mark}",
      "{\\rtf1 a\\line b\\tab c\\par\\par}",
  };
  for (const char* rtf : sources) {
    TrvlRichDocument original;
    original.Read(rtf);
    QTextDocument doc;
    RichToQt(original, doc);
    const TrvlRichDocument back = QtToRich(doc);
    ASSERT_EQ(back.Text(), original.Text()) << rtf;
    for (size_t i = 0; i < original.Size(); ++i) {
      if (original.Text()[i] == u'\r') continue;
      const TrvlRichStyle& a = original.StyleAt(i);
      const TrvlRichStyle& b = back.StyleAt(i);
      EXPECT_EQ(back.Fonts[static_cast<size_t>(b.Font)].Name, original.Fonts[static_cast<size_t>(a.Font)].Name) << i;
      EXPECT_EQ(b.Size, a.Size) << i;
      EXPECT_EQ(b.Style, a.Style) << i;
      EXPECT_EQ(b.Color, a.Color) << i;
      EXPECT_EQ(back.ParaAt(i), original.ParaAt(i)) << i;
    }
  }
}

class RichEditorTest : public DesignerTest {
 protected:
  void SetUp() override {
    TrvlReportPage* page = AddPage(report);
    auto* band = AddBand<TrvlMasterData>(page, "MasterData1", 100, 100);
    rich = new TrvlRichView(band);
    rich->SetName("Rich1");
    rich->SetBounds(20, 20, 300, 60);
    rich->RichText = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Dear \\par}";
  }
  TrvlRichDocument Saved() const {
    TrvlRichDocument d;
    d.Read(rich->RichText);
    return d;
  }
  TrvlRichView* rich = nullptr;
};

// Typing, bold from the toolbar, Insert Expression with the view's
// delimiters (left selected), bullets: all in RichText after OK only.
TEST_F(RichEditorTest, OkWritesTheEditedRichTextCancelDoesNot) {
  const std::string before = rich->RichText;
  for (bool ok : {false, true}) {
    TrvlRichEditorForm form(*rich, &report);
    form.ExpressionDialog = [](const std::string&) { return std::string("<Names.\"Name\">"); };
    form.show();
    QTextEdit* edit = form.Edit();
    edit->moveCursor(QTextCursor::Start);
    edit->moveCursor(QTextCursor::EndOfBlock);
    form.Action("BoldB")->trigger();
    TypeText(edit, QStringLiteral("张𠀀 "));
    form.Action("BoldB")->trigger();
    form.Action("ExprB")->trigger();
    EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("[Names.\"Name\"]"));
    form.Action("BulletsB")->trigger();
    EXPECT_TRUE(form.Action("BulletsB")->isChecked());
    ClickButton(&form, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
  }
  EXPECT_NE(rich->RichText, before);
  const TrvlRichDocument d = Saved();
  const std::u16string text = d.Text();
  EXPECT_EQ(text, u"\u2022\tDear \u5f20\U00020000 [Names.\"Name\"]\r");
  const size_t bold = text.find(u'\u5f20');
  EXPECT_TRUE(d.StyleAt(bold).Style & fsBoldBit);
  EXPECT_FALSE(d.StyleAt(text.find(u'[')).Style & fsBoldBit);
  EXPECT_EQ(d.StyleAt(bold).Size, 10);  // the style of the text it was typed after

  // Bullets off again.
  TrvlRichEditorForm form(*rich, &report);
  form.show();
  form.Action("BulletsB")->trigger();
  ClickButton(&form, QDialogButtonBox::Ok);
  EXPECT_EQ(Saved().Text().substr(0, 4), u"Dear");
}

// Dragging the left marker indents the paragraph; alignment buttons set it.
TEST_F(RichEditorTest, RulerAndAlignment) {
  TrvlRichEditorForm form(*rich, &report);
  form.show();
  QWidget* ruler = reinterpret_cast<QWidget*>(form.Ruler());
  const double y = ruler->height() * 0.75;  // the lower markers
  // Left marker at 2 (no indents): drag its centre from 6.5 to 46.5.
  SendMouse(ruler, QEvent::MouseButtonPress, QPointF(6.5, y), Qt::LeftButton, Qt::LeftButton);
  SendMouse(ruler, QEvent::MouseMove, QPointF(46.5, y), Qt::NoButton, Qt::LeftButton);
  SendMouse(ruler, QEvent::MouseButtonRelease, QPointF(46.5, y), Qt::LeftButton, Qt::NoButton);
  form.Action("CenterAlignB")->trigger();
  ClickButton(&form, QDialogButtonBox::Ok);
  const TrvlRichPara para = Saved().ParaAt(0);
  EXPECT_EQ(para.Align, raCenter);
  // Left = round((42 + 4.5 - 6) / (4/3)) = 30 points: 40 layout pixels for
  // the other lines, and the first line 40 pixels back.
  EXPECT_DOUBLE_EQ(para.LeftIndent, 40);
  EXPECT_DOUBLE_EQ(para.FirstIndent, -40);
}

// Save always writes ".rtf", through a temporary file; Open reads it back.
TEST_F(RichEditorTest, SaveAndOpenFiles) {
  const std::string base = dir.filePath(QStringLiteral("letter.txt")).toStdString();
  TrvlRichEditorForm form(*rich, &report);
  form.show();
  form.FileDialog = [&](bool save) { return save ? base : std::string(); };
  form.Action("SaveB")->trigger();
  const std::string saved = dir.filePath(QStringLiteral("letter.rtf")).toStdString();
  ASSERT_TRUE(QFile::exists(QString::fromStdString(saved)));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(base)));
  form.Edit()->clear();
  form.FileDialog = [&](bool save) { return save ? std::string() : saved; };
  form.Action("OpenB")->trigger();
  EXPECT_EQ(form.Edit()->toPlainText(), QStringLiteral("Dear \n"));
  // A folder is no file: an error, the text stays.
  form.FileDialog = [&](bool) { return dir.path().toStdString(); };
  form.Action("OpenB")->trigger();
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(form.Edit()->toPlainText(), QStringLiteral("Dear \n"));
}

TEST_F(RichEditorTest, EditOpensTheRichEditor) {
  Open();
  Click(ws, CentreOf(rich));
  QString title;
  OnNextDialog([&](QDialog* d) {
    title = d->windowTitle();
    auto* edit = d->findChild<QTextEdit*>(QStringLiteral("RichEdit"));
    edit->moveCursor(QTextCursor::End);
    TypeText(edit, QStringLiteral("x"));
    ClickButton(d, QDialogButtonBox::Ok);
  });
  form->Action("EditCmd")->trigger();
  EXPECT_EQ(title, QStringLiteral("RTF 文件编辑器"));
  EXPECT_TRUE(form->Modified());
  TrvlRichDocument d;
  d.Read(dynamic_cast<TrvlRichView*>(Find("Rich1"))->RichText);
  EXPECT_EQ(d.Text(), u"Dear \rx");
}

}  // namespace

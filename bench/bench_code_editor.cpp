// The designer's code editor typing at the end of a long script (offscreen
// platform): 1,000 characters typed one key at a time at the end of a
// 20,000-line PascalScript program, the editor repainted after every key,
// against Qt's plain text editor (no highlighting) typing the same keys into
// the same text. Reports the time per key and how many lines the highlighter
// tokenized per key, which shows that highlighting stays lazy (a key costs a
// few lines, not the script).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "rvlFonts.h"
#include "rvlSyntaxMemo.h"
#include "rvs_languages.h"

namespace {
QString Script(int lines) {
  QString text = QStringLiteral("procedure Step(var x: Integer);\n{ 每一步\n  加一 }\nbegin\n");
  for (int i = 0; i < lines - 6; ++i)
    text += QStringLiteral("  x := x + %1; // 第 %1 行 'text'\n").arg(i);
  text += QStringLiteral("end;\n");
  return text;
}

// Paints the editor's view as the screen would get it (render() always
// paints, exposed window or not).
void Paint(QWidget* view) {
  static QImage image;
  if (image.size() != view->size()) image = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
  view->render(&image);
}

// Sends the key of `c` and paints at once, as a user's key would be shown.
void Press(QWidget* target, QWidget* view, QChar c) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
  QApplication::sendEvent(target, &press);
  Paint(view);
}

struct TResult {
  double msPerKey = 0, worstMs = 0;
};

template <typename F>
TResult TypeKeys(int keys, F&& press) {
  TResult r;
  QElapsedTimer all;
  all.start();
  const QString typed = QStringLiteral("ShowMessage('中文'); ");
  for (int i = 0; i < keys; ++i) {
    QElapsedTimer one;
    one.start();
    press(typed[i % typed.size()]);
    r.worstMs = std::max(r.worstMs, one.nsecsElapsed() / 1e6);
  }
  r.msPerKey = all.nsecsElapsed() / 1e6 / keys;
  return r;
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TrvlFontService::Instance().InstallDefaultTable();
  RegisterBuiltInLanguages();
  const int kLines = 20000, kKeys = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
  const QString script = Script(kLines);

  TrvlSyntaxMemo memo;
  memo.resize(1000, 700);
  memo.SetSyntax("PascalScript");
  memo.show();
  memo.SetText(script);
  memo.SetCaretPos(1, memo.Model().LineCount());
  QElapsedTimer first;
  first.start();
  Paint(memo.viewport());
  const double firstMs = first.nsecsElapsed() / 1e6;
  const int firstPaint = memo.Highlighter().TakeTokenizedCount();
  const TResult ours = TypeKeys(kKeys, [&](QChar c) { Press(&memo, memo.viewport(), c); });
  const double linesPerKey = memo.Highlighter().TakeTokenizedCount() / static_cast<double>(kKeys);

  QPlainTextEdit plain;
  plain.resize(1000, 700);
  plain.setLineWrapMode(QPlainTextEdit::NoWrap);
  plain.show();
  plain.setPlainText(script);
  plain.moveCursor(QTextCursor::End);
  Paint(plain.viewport());
  const TResult reference = TypeKeys(kKeys, [&](QChar c) { Press(&plain, plain.viewport(), c); });

  std::printf("code editor: %d keys at the end of a %d-line script\n", kKeys, kLines);
  std::printf("  TrvlSyntaxMemo (highlighted)  %7.3f ms/key  worst %7.3f ms  %.1f lines tokenized/key\n",
              ours.msPerKey, ours.worstMs, linesPerKey);
  std::printf("  its first paint at the end of the script: %.1f ms, %d lines tokenized\n", firstMs, firstPaint);
  std::printf("  QPlainTextEdit (plain)        %7.3f ms/key  worst %7.3f ms\n", reference.msPerKey, reference.worstMs);
  std::printf("  target: well under one frame (16 ms) per key\n");
  return ours.msPerKey < 16 ? 0 : 1;
}

// rvl layout --width PIXELS [--font "NAME,SIZE[,bold][,italic]"]
//            [--align left|right|center|justify] [--wordbreak] [--nowrap] [--tags]
//            [--spacing LINE,CHAR,GAP] TEXT
//
// Lays TEXT out with the report's text layout and the machine's fonts, as a
// text view of that width would, and prints the wrapped lines, one per line:
// the paragraph flags (1 first line, 2 last line, 3 both), the width in layout
// pixels and the text; then "height H". Line breaks in TEXT (CR, LF) start
// paragraphs. --align is checked and accepted so a view's settings can be
// given as they are: alignment moves lines when they are drawn, it never
// changes where they break or how wide they are. No window is opened.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli_commands.h"
#include "rvlDrawText.h"
#include "rvlFonts.h"
#include "rvs_floattext.h"
#include "rvs_unicode.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: rvl layout --width PIXELS [--font \"NAME,SIZE[,bold][,italic]\"]\n"
               "                  [--align left|right|center|justify] [--wordbreak] [--nowrap] [--tags]\n"
               "                  [--spacing LINE,CHAR,GAP] TEXT\n");
  return 2;
}

struct FontArg {
  std::string name = "宋体";
  int size = 12;
  int style = 0;
};

// font := name "," size { "," ("bold" | "italic") }
bool ParseFont(const std::string& text, FontArg& font) {
  size_t comma = text.find(',');
  if (comma == std::string::npos || comma == 0) return false;
  font.name = text.substr(0, comma);
  std::string rest = text.substr(comma + 1);
  size_t next = rest.find(',');
  double size;
  if (!TryTextToFloat(rest.substr(0, next), size) || size < 1 || size > 1000) return false;
  font.size = static_cast<int>(size + 0.5);
  while (next != std::string::npos) {
    rest = rest.substr(next + 1);
    next = rest.find(',');
    std::string word = rest.substr(0, next);
    if (word == "bold") font.style |= fsBoldBit;
    else if (word == "italic") font.style |= fsItalicBit;
    else return false;
  }
  return true;
}

bool ParseSpacing(const std::string& text, double (&values)[3]) {
  std::string rest = text;
  for (int i = 0; i < 3; ++i) {
    size_t comma = rest.find(',');
    if ((i < 2) != (comma != std::string::npos)) return false;
    if (!TryTextToFloat(rest.substr(0, comma), values[i])) return false;
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
  }
  return true;
}

}  // namespace

int CmdLayout(const CliArgs& args) {
  double width = -1;
  FontArg font;
  TrvlDrawTextOptions options;
  double spacing[3] = {2, 0, 0};  // the defaults of text views
  std::string text;
  bool haveText = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--width" && hasValue) {
      if (!TryTextToFloat(args[++i], width) || width < 0 || width > 1e6) return Usage();
    } else if (a == "--font" && hasValue) {
      if (!ParseFont(args[++i], font)) return Usage();
    } else if (a == "--align" && hasValue) {
      const std::string& v = args[++i];
      if (v != "left" && v != "right" && v != "center" && v != "justify") return Usage();
    } else if (a == "--spacing" && hasValue) {
      if (!ParseSpacing(args[++i], spacing)) return Usage();
    } else if (a == "--wordbreak") {
      options.WordBreak = true;
    } else if (a == "--nowrap") {
      options.WordWrap = false;
    } else if (a == "--tags") {
      options.AllowTags = true;
    } else if (!haveText && (a.empty() || a[0] != '-' || a == "-")) {
      text = a;
      haveText = true;
    } else {
      return Usage();
    }
  }
  if (width < 0 || !haveText) return Usage();

  // The font service needs an application object; no window is shown.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "rvl";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  TrvlFontService::Instance().InstallDefaultTable();

  TrvlDrawText layout;
  layout.SetFont(font.name, font.size, font.style, clBlack);
  layout.SetOptions(options);
  layout.SetSpacing(spacing[0], spacing[1], spacing[2]);
  const TrvlRectF rect{0, 0, width, 10000};
  layout.SetRects(rect, rect, 1, 1);
  layout.SetText(Utf8ToUtf16(text));
  for (int i = 0; i < layout.LineCount(); ++i)
    std::printf("%d %s %s\n", layout.LineFlags(i), FloatToText(layout.LineWidth(i)).c_str(),
                Utf16ToUtf8(layout.Line(i)).c_str());
  std::printf("height %s\n", FloatToText(layout.TextHeight()).c_str());
  return 0;
}

/*
 * Everything here is inline inside one namespace, so each designer source file that includes this
 * header shares the same definitions without a separate source file. The resource helpers turn
 * string or numeric keys into text for menus and messages. CommaText and FromCommaText pack a list
 * into one settings value and read it back. The recent-file and watch lists are stored this way,
 * and the caller's round trip keeps items with commas, quotes or blanks intact.
 */
#pragma once
// Constants and small helpers shared by the files of the designer window
// (rvlDesignerForm*.cpp); not for other users.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "rvlSyntaxMemo.h"
#include "rvlCodeUtils.h"
#include "rvlBand.h"
#include "rvlClassRegistry.h"
#include "rvlDesignerClipboard.h"
#include "rvlObjectInspector.h"
#include "rvlImages.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlQtCanvas.h"
#include "rvlReport.h"
#include "rvlRuler.h"
#include "rvlRes.h"
#include "rvlSettings.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"
#include "rvs_script.h"
#include "rvs_stream.h"

namespace rvldesignerform {

namespace fs = std::filesystem;

// Settings section that every designer key is read from and written to.
constexpr const char* kSection = "Form4.TrvlDesignerForm";
// Limit on the recent-file list; the oldest entries, at the front, are dropped first.
constexpr size_t kMaxRecent = 8;
constexpr int kTabSlots = 256;

// Looks a text up by string key; the QRes overloads wrap it, or a numeric key, as a QString.
inline std::string Res(const std::string& key) { return TrvlResources::Instance().Get(key); }
inline QString QRes(const std::string& key) { return QString::fromStdString(Res(key)); }
inline QString QRes(int key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }

// Last part of the path, e.g. "/a/b/r.rvl" gives "r.rvl".
inline std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }

// Comma text with double quotes around items holding commas, quotes or blanks.
inline std::string CommaText(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += ',';
    // Plain items go out as they are; an empty item is quoted, so it shows as "" rather than as
    // nothing between two commas.
    if (item.find_first_of(",\" ") == std::string::npos && !item.empty()) {
      out += item;
      continue;
    }
    out += '"';
    for (char c : item) {
      // A quote inside an item is doubled: he"y becomes "he""y".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}
// Reads a CommaText list back: quoted items may hold commas and doubled quotes, and anything after
// a closing quote up to the next comma is skipped.
inline std::vector<std::string> FromCommaText(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          // A doubled quote inside quotes stands for one quote and does not end the item.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      while (i < text.size() && text[i] != ',') ++i;
    } else {
      while (i < text.size() && text[i] != ',') item += text[i++];
    }
    // Empty items are dropped, so "a,,b" and "a,\"\",b" both give {"a","b"}.
    if (!item.empty()) out.push_back(item);
    if (i < text.size() && text[i] == ',') ++i;
  }
  return out;
}

// The main program a new script of `language` starts with: the block that
// closes the program where the language has one, else nothing.
inline std::string EmptyScriptTemplate(const std::string& language) {
  std::vector<std::string> lines;
  rvlcode::EmptyScriptTemplate(lines, language);
  return rvlcode::JoinLines(lines);
}

// Only the report's direct objects that are pages, in their order in the report.
inline std::vector<TrvlPage*> PagesOf(const TrvlReport& report) {
  std::vector<TrvlPage*> out;
  for (TrvlComponent* c : report.Objects())
    if (auto* p = dynamic_cast<TrvlPage*>(c)) out.push_back(p);
  return out;
}

}  // namespace rvldesignerform

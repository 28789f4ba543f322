#include "rvlOutline.h"

#include "rvlPreviewPages.h"
#include "rvlXML.h"
#include "rvs_floattext.h"
#include "rvs_xmltext.h"

namespace {
// A whole number attribute; false when it is missing or no number.
bool IntAttribute(const TrvlXMLItem& item, std::string_view name, int& value) {
  try {
    std::string text = item.GetAttribute(name);
    double v = 0;
    if (text.empty() || !TryTextToFloat(text, v) || !(v > -2e9 && v < 2e9)) return false;
    value = static_cast<int>(v);
    return true;
  } catch (const Exception&) {
    return false;
  }
}
}  // namespace

std::string OutlineItemText(const std::string& text, int page, int top) {
  return "text=\"" + EscapeXMLText(text) + "\" page=\"" + std::to_string(page) + "\" top=\"" + std::to_string(top) +
         "\"";
}

TrvlXMLItem* TrvlOutline::Level() {
  if (!current_) current_ = pages_.Section("outline");
  return current_;
}

void TrvlOutline::AddItem(const std::string& text, int top) {
  TrvlXMLItem* item = Level()->Add();
  item->Name = "item";
  item->Text = OutlineItemText(text, pages_.WritePage, top);
  current_ = item;
}

void TrvlOutline::LevelRoot() { current_ = pages_.Section("outline"); }

void TrvlOutline::LevelUp() {
  TrvlXMLItem* root = pages_.FindSection("outline");
  if (current_ && current_ != root && current_->Parent()) current_ = current_->Parent();
}

int TrvlOutline::OutlineCount() const { return current_ ? current_->Count() : 0; }

void TrvlOutline::EnterItem(int index) {
  if (current_ && index >= 0 && index < current_->Count()) current_ = current_->Items(index);
}

void TrvlOutline::GetItem(int index, std::string& text, int& page, int& top) {
  if (!current_ || index < 0 || index >= current_->Count()) return;
  const TrvlXMLItem& item = *current_->Items(index);
  try {
    text = item.GetAttribute("text");
  } catch (const Exception&) {
  }
  IntAttribute(item, "page", page);
  IntAttribute(item, "top", top);
}

TrvlXMLItem* TrvlOutline::OutlineMark() {
  markLevel_ = Level();
  return markLevel_->Count() > 0 ? markLevel_->Items(markLevel_->Count() - 1) : nullptr;
}

namespace {
void ShiftSubtree(TrvlXMLItem& item, int page, int delta) {
  int p = 0, t = 0;
  IntAttribute(item, "page", p);
  IntAttribute(item, "top", t);
  item.SetAttribute("page", std::to_string(page));
  item.SetAttribute("top", std::to_string(t + delta));
  for (int i = 0; i < item.Count(); ++i) ShiftSubtree(*item.Items(i), page, delta);
}
}  // namespace

// The entry after the mark (or, without a mark, the first entry of the level
// the mark was taken on) moves with its subtree to the page being written
// (where the block was pasted: the next page, or the same page when the block
// went to the next column), tops by the difference between newTop and its
// own top.
void TrvlOutline::ShiftOutline(TrvlXMLItem* mark, int newTop) {
  TrvlXMLItem* next = nullptr;
  if (mark) {
    TrvlXMLItem* parent = mark->Parent();
    int i = parent ? parent->IndexOf(mark) : -1;
    if (i >= 0 && i + 1 < parent->Count()) next = parent->Items(i + 1);
  } else if (markLevel_ && markLevel_->Count() > 0) {
    next = markLevel_->Items(0);
  }
  if (!next) return;
  int top = 0;
  IntAttribute(*next, "top", top);
  ShiftSubtree(*next, pages_.WritePage, newTop - top);
}

#pragma once
// The outline of built pages, kept in the store's document: the "outline"
// element holds a tree of "item" elements with the entry's text, its page
// (0-based) and its top (pixels). The object itself keeps only the level
// being written or read.
#include <string>

#include "rvlEngineIntf.h"

class TrvlPreviewPages;
class TrvlXMLItem;

class TrvlOutline : public TrvlCustomOutline {
 public:
  explicit TrvlOutline(TrvlPreviewPages& pages) : pages_(pages) {}
  std::string_view ClassName() const override { return "TrvlOutline"; }

  // The entry goes on the page being written.
  void AddItem(const std::string& text, int top) override;
  void LevelRoot() override;
  void LevelUp() override;
  int OutlineCount() const override;
  void EnterItem(int index) override;
  void GetItem(int index, std::string& text, int& page, int& top) override;
  // Also remembers the current level, so that a ShiftOutline without a mark
  // (the level had no entry yet) knows whose first entry moves.
  TrvlXMLItem* OutlineMark() override;
  void ShiftOutline(TrvlXMLItem* mark, int newTop) override;
  void Clear() override { Reset(); }

  // Forgets the current level (the store's document changed under it).
  void Reset() {
    current_ = nullptr;
    markLevel_ = nullptr;
  }
  TrvlXMLItem* Current() const { return current_; }

 private:
  TrvlXMLItem* Level();

  TrvlPreviewPages& pages_;
  TrvlXMLItem* current_ = nullptr;
  TrvlXMLItem* markLevel_ = nullptr;
};

// The attribute text of an outline entry or anchor.
std::string OutlineItemText(const std::string& text, int page, int top);

#pragma once
// The error list of loading and building: lines kept sorted, duplicates dropped,
// so that the same fault met for every record is reported once.
#include <string>
#include <vector>

class TrvsErrorList {
 public:
  void Add(const std::string& line);
  void Clear() { lines_.clear(); }
  int Count() const { return static_cast<int>(lines_.size()); }
  bool Empty() const { return lines_.empty(); }
  const std::string& operator[](int i) const { return lines_[static_cast<size_t>(i)]; }
  const std::vector<std::string>& Lines() const { return lines_; }
  // All lines, each followed by a line feed.
  std::string Text() const;

 private:
  std::vector<std::string> lines_;
};

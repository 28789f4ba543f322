#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>

// Where each object starts in the file, by object number: 4 bytes an object
// (two a page), the rare offset past 4 GB kept apart. A deque grows without
// copying, so a million pages never need twice their table at once.
class TrvlPdfOffsets {
 public:
  size_t size() const { return low_.size(); }
  void push_back(uint64_t offset) {
    low_.push_back(0);
    set(low_.size() - 1, offset);
  }
  void set(size_t id, uint64_t offset) {
    low_[id] = static_cast<uint32_t>(offset);
    if (offset >> 32) high_[id] = static_cast<uint32_t>(offset >> 32);
    else if (!high_.empty()) high_.erase(id);
  }
  uint64_t operator[](size_t id) const {
    uint64_t offset = low_[id];
    if (!high_.empty())
      if (auto it = high_.find(id); it != high_.end()) offset |= static_cast<uint64_t>(it->second) << 32;
    return offset;
  }

 private:
  std::deque<uint32_t> low_;
  std::unordered_map<size_t, uint32_t> high_;
};

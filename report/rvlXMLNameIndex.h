#pragma once
// The names of a report while a template loads: object names folded as
// FoldName folds them, each to its object. Every element of a template asks
// it once or twice (is the name taken? what does a reference name?), so it is
// an open-addressing table with power-of-two slots and no allocation per
// lookup; ASCII names are folded while hashing, without a copy.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TrvlComponent;

class TrvlNameIndex {
 public:
  void Clear();
  // Room for `count` names without growing.
  void Reserve(size_t count);
  // The object of the name ignoring case, or null.
  TrvlComponent* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  // Adds the name unless it is there; false (and nothing changed) when it is.
  // The object must not be null.
  bool Insert(std::string_view name, TrvlComponent* object);
  size_t Size() const { return entries_.size(); }

 private:
  // Slots hold the hash and where the entry is, so that a probe touches
  // 16 bytes per slot; the names themselves are compared only on equal hashes.
  struct Slot {
    uint64_t hash = 0;  // never 0 for a used slot
    size_t entry = 0;
  };
  struct Entry {
    std::string key;  // folded
    TrvlComponent* object;
  };
  // A name to look up: ASCII names are folded on the fly, others once.
  struct Key {
    std::string folded;
    std::string_view view;
    bool ascii = true;
    uint64_t hash = 0;
  };
  static Key MakeKey(std::string_view name);
  bool Matches(const Slot& slot, const Key& key) const;
  size_t Probe(const Key& key) const;

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
};

/*
 * Maps case-folded names to objects by open addressing with linear probing: each slot holds a hash
 * and an index into entries_, which keeps the folded names and their objects in insertion order.
 * Insert grows the slots before they pass half full, so Probe always meets a free slot. Names are
 * never removed one by one, only all at once by Clear.
 */
#include "rvlXMLNameIndex.h"

#include <algorithm>

#include "rvlClassRegistry.h"
#include "rvs_unicode.h"

namespace {
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// FNV-1a over the folded bytes, then mixed so that the low bits that pick
// the slot depend on every byte. Never 0, the mark of a free slot.
uint64_t Hash(std::string_view text, bool lower) {
  uint64_t h = 1469598103934665603ull;
  for (char c : text) h = (h ^ static_cast<unsigned char>(lower ? LowerAscii(c) : c)) * 1099511628211ull;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return (h ^ (h >> 32)) | 1;
}
}  // namespace

void TrvlNameIndex::Clear() {
  slots_.clear();
  entries_.clear();
}

void TrvlNameIndex::Reserve(size_t count) {
  // Picks the smallest power of two, at least 16, that is twice count or more: count 20 goes 16,
  // 32, then 64.
  size_t want = 16;
  while (want < count * 2) want *= 2;
  entries_.reserve(count);
  // Slots never shrink, and entry indexes survive rehashing because entries_ is left untouched.
  if (want <= slots_.size()) return;
  std::vector<Slot> old(want);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (!s.hash) continue;
    size_t i = s.hash & mask;
    while (slots_[i].hash) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

TrvlNameIndex::Key TrvlNameIndex::MakeKey(std::string_view name) {
  Key key;
  for (char c : name) key.ascii = key.ascii && static_cast<unsigned char>(c) < 0x80;
  if (key.ascii) {
    key.view = name;
  } else {
    key.folded = FoldCase(name);
    key.view = key.folded;
  }
  key.hash = Hash(key.view, key.ascii);
  return key;
}

bool TrvlNameIndex::Matches(const Slot& slot, const Key& key) const {
  if (slot.hash != key.hash) return false;
  const std::string& stored = entries_[slot.entry].key;
  if (stored.size() != key.view.size()) return false;
  // Stored keys were lowercased on insert, so ASCII keys are lowered byte by byte here, and other
  // keys compare as already folded.
  if (!key.ascii) return stored == key.view;
  for (size_t i = 0; i < stored.size(); ++i)
    if (stored[i] != LowerAscii(key.view[i])) return false;
  return true;
}

// The slot holding the key, or the free slot where it would go.
size_t TrvlNameIndex::Probe(const Key& key) const {
  const size_t mask = slots_.size() - 1;
  size_t i = key.hash & mask;
  while (slots_[i].hash && !Matches(slots_[i], key)) i = (i + 1) & mask;
  return i;
}

TrvlComponent* TrvlNameIndex::Find(std::string_view name) const {
  // An empty table has no mask to probe with.
  if (name.empty() || slots_.empty()) return nullptr;
  const Slot& s = slots_[Probe(MakeKey(name))];
  return s.hash ? entries_[s.entry].object : nullptr;
}

bool TrvlNameIndex::Insert(std::string_view name, TrvlComponent* object) {
  if (name.empty()) return false;
  // Grows before probing: with 16 slots, the ninth insert needs 18 > 16 and doubles the slots to
  // 32.
  if ((entries_.size() + 1) * 2 > slots_.size()) Reserve(std::max<size_t>(8, slots_.size()));
  Key key = MakeKey(name);
  Slot& s = slots_[Probe(key)];
  if (s.hash) return false;
  std::string folded;
  if (key.ascii) {
    folded.resize(name.size());
    for (size_t i = 0; i < name.size(); ++i) folded[i] = LowerAscii(name[i]);
  } else {
    folded = std::move(key.folded);
  }
  s.hash = key.hash;
  s.entry = entries_.size();
  entries_.push_back(Entry{std::move(folded), object});
  return true;
}

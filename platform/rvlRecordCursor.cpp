/*
 * Provides the shared parts of a record cursor on top of its pure virtual lookups: name tests,
 * positional field reads and blob reads built on FieldDefs, FieldValue and FieldType. It also
 * holds a listener registry keyed by kind, with ids handed out in increasing order. A disable
 * counter folds any number of data changes into one notification when controls are enabled again,
 * and TrvlDisableControls ties that counter to a scope.
 */
#include "rvlRecordCursor.h"

#include <algorithm>

#include "rvs_exception.h"

namespace {
bool SameName(const std::string& a, const std::string& b) {
  // Strings of different lengths never match. Only A to Z are folded, so "Name" equals "NAME", but
  // non-ASCII letters must match exactly.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}
}  // namespace

Variant TrvlRecordCursor::FieldValueAt(size_t position) const {
  const std::vector<TrvlFieldDef>& defs = FieldDefs();
  if (position >= defs.size()) throw Exception("Field number " + std::to_string(position) + " not found");
  // Still reads by name, so a derived cursor that overrides this can skip the name search.
  return FieldValue(defs[position].name);
}

bool TrvlRecordCursor::HasField(const std::string& name) const {
  for (const auto& def : FieldDefs())
    if (SameName(def.name, name)) return true;
  return false;
}

bool TrvlRecordCursor::IsBlobField(const std::string& name) const {
  auto type = FieldType(name);
  return type == TrvlFieldType::ftBlob || type == TrvlFieldType::ftMemo;
}

std::string TrvlRecordCursor::BlobBytes(const std::string& name) const {
  Variant v = FieldValue(name);
  return v.IsEmptyOrNull() ? std::string() : v.AsString();
}

int TrvlRecordCursor::AddAfterOpen(Listener listener) { return Add(kAfterOpen, std::move(listener)); }
int TrvlRecordCursor::AddBeforeClose(Listener listener) { return Add(kBeforeClose, std::move(listener)); }
int TrvlRecordCursor::AddDataChange(Listener listener) { return Add(kDataChange, std::move(listener)); }

int TrvlRecordCursor::Add(Kind kind, Listener listener) {
  // Ids start at 1 and only grow, so a removed id is never handed out again. Removing an unknown
  // id changes nothing.
  int id = nextId_++;
  listeners_.push_back({id, kind, std::move(listener)});
  return id;
}

void TrvlRecordCursor::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void TrvlRecordCursor::Notify(Kind kind) {
  // Moves notify on every record; most cursors have no listener of the kind.
  if (std::none_of(listeners_.begin(), listeners_.end(), [kind](const Entry& e) { return e.kind == kind; })) return;
  // A listener may add or remove listeners: walk a copy.
  std::vector<Entry> copy = listeners_;
  // A listener removed during this walk is still called in this round, because the copy was taken
  // beforehand.
  for (auto& e : copy)
    if (e.kind == kind) e.fn(*this);
}

void TrvlRecordCursor::NotifyDataChange() {
  if (disabled_ > 0) {
    // Only a flag is kept, so three changes while disabled still give one notification later.
    changedWhileDisabled_ = true;
    return;
  }
  Notify(kDataChange);
}

void TrvlRecordCursor::DisableControls() { ++disabled_; }

void TrvlRecordCursor::EnableControls() {
  if (disabled_ == 0) return;
  // Nesting counts: after two disables, only the second enable notifies. An enable at zero is
  // ignored so the count cannot go negative.
  if (--disabled_ == 0 && changedWhileDisabled_) {
    changedWhileDisabled_ = false;
    Notify(kDataChange);
  }
}

TrvlDisableControls::~TrvlDisableControls() {
  // A listener that fails while a scope is left must not end the program; the
  // next change redraws anyway.
  try {
    cursor_.EnableControls();
  } catch (...) {
  }
}

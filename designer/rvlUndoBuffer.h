#pragma once
// The designer's undo and redo lists: whole-component snapshots written with
// the component's own save (a report's complete template text). The newest
// undo snapshot always describes the current state, so undoing reloads the
// one before it.
//
// Snapshots are bounded: when the undo list holds more than MaxBytes, the
// oldest snapshots go (the newest two always stay), so a long session on a
// large template does not grow without limit.
#include <cstddef>
#include <deque>
#include <string>

class TrvlComponent;

class TrvlUndoBuffer {
 public:
  // Appends a snapshot of `component` to the undo (redo) list.
  void AddUndo(TrvlComponent& component);
  void AddRedo(TrvlComponent& component);
  // Reloads `component` from the snapshot before the newest undo snapshot and
  // drops the newest; false (nothing changed) with fewer than two.
  bool GetUndo(TrvlComponent& component);
  // Reloads `component` from the newest redo snapshot and drops it; false
  // when there is none.
  bool GetRedo(TrvlComponent& component);
  // Drops the newest undo snapshot (the oldest one always stays): a gesture
  // that finishes or withdraws the change that snapshot recorded.
  void DropNewestUndo();
  void ClearUndo();
  void ClearRedo();
  int UndoCount() const { return static_cast<int>(undo_.size()); }
  int RedoCount() const { return static_cast<int>(redo_.size()); }
  // Bytes held by both lists.
  size_t Bytes() const { return undoBytes_ + redoBytes_; }
  size_t MaxBytes = 64u << 20;

 private:
  static std::string Snapshot(TrvlComponent& component);
  static void Restore(TrvlComponent& component, const std::string& snapshot);
  void Trim(std::deque<std::string>& list, size_t& bytes);

  std::deque<std::string> undo_, redo_;
  size_t undoBytes_ = 0, redoBytes_ = 0;
};

/*
 * Keeps undo and redo histories as serialized snapshots of a component, each held in a deque with
 * a running byte total. The newest undo entry is the current state, so GetUndo restores the one
 * before it and drops the newest. Trim removes the oldest entries while a list is over MaxBytes,
 * but always keeps at least two.
 */
#include "rvlUndoBuffer.h"

#include "rvlReport.h"
#include "rvs_stream.h"

std::string TrvlUndoBuffer::Snapshot(TrvlComponent& component) {
  TMemoryStream stream;
  component.SaveToStream(stream, true, false, false);
  return std::move(stream.Data());
}

void TrvlUndoBuffer::Restore(TrvlComponent& component, const std::string& snapshot) {
  TMemoryStream stream(snapshot);
  auto* report = dynamic_cast<TrvlReport*>(&component);
  if (!report) {
    component.LoadFromStream(stream);
    return;
  }
  // A reload keeps what the designer set on the report: the file name and
  // the modified flag (the options that are not stored survive loading).
  // The report's script is dropped with the old objects it knew.
  const std::string fileName = report->FileName();
  // The flag is read before loading, since the load could change it.
  const bool modified = report->Modified;
  report->LoadFromStream(stream);
  report->SetFileName(fileName);
  report->Modified = modified;
}

void TrvlUndoBuffer::Trim(std::deque<std::string>& list, size_t& bytes) {
  // Two entries are kept even over the limit, so one undo step stays possible after a large
  // snapshot.
  while (bytes > MaxBytes && list.size() > 2) {
    bytes -= list.front().size();
    list.pop_front();
  }
}

void TrvlUndoBuffer::AddUndo(TrvlComponent& component) {
  undo_.push_back(Snapshot(component));
  undoBytes_ += undo_.back().size();
  Trim(undo_, undoBytes_);
}

void TrvlUndoBuffer::AddRedo(TrvlComponent& component) {
  redo_.push_back(Snapshot(component));
  redoBytes_ += redo_.back().size();
  Trim(redo_, redoBytes_);
}

bool TrvlUndoBuffer::GetUndo(TrvlComponent& component) {
  // The newest entry is the current state, so one step back needs at least two entries.
  if (undo_.size() < 2) return false;
  Restore(component, undo_[undo_.size() - 2]);
  undoBytes_ -= undo_.back().size();
  undo_.pop_back();
  return true;
}

bool TrvlUndoBuffer::GetRedo(TrvlComponent& component) {
  if (redo_.empty()) return false;
  // Unlike undo, the newest redo snapshot is the state to return to.
  Restore(component, redo_.back());
  redoBytes_ -= redo_.back().size();
  redo_.pop_back();
  return true;
}

void TrvlUndoBuffer::DropNewestUndo() {
  // The oldest entry is never dropped, so the history keeps a baseline.
  if (undo_.size() < 2) return;
  undoBytes_ -= undo_.back().size();
  undo_.pop_back();
}

void TrvlUndoBuffer::ClearUndo() {
  undo_.clear();
  undoBytes_ = 0;
}

void TrvlUndoBuffer::ClearRedo() {
  redo_.clear();
  redoBytes_ = 0;
}

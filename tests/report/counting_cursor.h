/*
 * A decorator cursor passes every call straight to a real cursor and counts each request for the
 * field list. Open and Close also raise the wrapper's own after-open and before-close
 * notifications around the inner call, so listeners registered on the wrapper hear about both. The
 * inner cursor is held by reference and must outlive the wrapper.
 */
#pragma once
// A record cursor that hands every call to a real one and counts how often
// the field list is asked for, so tests can show that work over fields stays
// linear however wide a source is.
#include "rvlRecordCursor.h"

class CountingCursor : public TrvlRecordCursor {
 public:
  explicit CountingCursor(TrvlRecordCursor& inner) : in_(inner) {}
  // Mutable so the const FieldDefs can count; tests set it back to zero before each step they
  // measure.
  mutable int FieldDefsCalls = 0;

  // The notification follows the inner Open, so listeners see a cursor that is already active.
  void Open() override {
    in_.Open();
    NotifyAfterOpen();
  }
  // Listeners are told before the inner cursor closes, while its data is still there.
  void Close() override {
    NotifyBeforeClose();
    in_.Close();
  }
  bool Active() const override { return in_.Active(); }
  TrvlCursorState State() const override { return in_.State(); }
  void First() override { in_.First(); }
  void Next() override { in_.Next(); }
  void Prior() override { in_.Prior(); }
  void Last() override { in_.Last(); }
  bool Eof() const override { return in_.Eof(); }
  bool Bof() const override { return in_.Bof(); }
  int64_t RecordCount() const override { return in_.RecordCount(); }
  int64_t RecNo() const override { return in_.RecNo(); }
  void SetRecNo(int64_t recNo) override { in_.SetRecNo(recNo); }
  TrvlBookmark GetBookmark() const override { return in_.GetBookmark(); }
  bool BookmarkValid(const TrvlBookmark& b) const override { return in_.BookmarkValid(b); }
  void GotoBookmark(const TrvlBookmark& b) override { in_.GotoBookmark(b); }
  int CompareBookmarks(const TrvlBookmark& a, const TrvlBookmark& b) const override {
    return in_.CompareBookmarks(a, b);
  }
  // Hands back the inner cursor's list by reference, so each counted call costs no copy of the
  // list.
  const std::vector<TrvlFieldDef>& FieldDefs() const override {
    ++FieldDefsCalls;
    return in_.FieldDefs();
  }
  Variant FieldValue(const std::string& name) const override { return in_.FieldValue(name); }
  std::string DisplayText(const std::string& name) const override { return in_.DisplayText(name); }
  int DisplayWidth(const std::string& name) const override { return in_.DisplayWidth(name); }
  TrvlFieldType FieldType(const std::string& name) const override { return in_.FieldType(name); }
  std::string DisplayTextAt(int64_t recNo, const std::string& name) const override {
    return in_.DisplayTextAt(recNo, name);
  }
  void Append() override { in_.Append(); }
  void Edit() override { in_.Edit(); }
  void SetFieldValue(const std::string& name, const Variant& value) override { in_.SetFieldValue(name, value); }
  void Post() override { in_.Post(); }
  void Cancel() override { in_.Cancel(); }
  void Delete() override { in_.Delete(); }
  void StartTransaction() override { in_.StartTransaction(); }
  void Commit() override { in_.Commit(); }
  void Rollback() override { in_.Rollback(); }
  bool InTransaction() const override { return in_.InTransaction(); }

 private:
  TrvlRecordCursor& in_;
};

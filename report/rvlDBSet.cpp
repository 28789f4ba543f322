/*
 * Provides the data sources reports read records from. A dialog component base persists its
 * position as integer records. TrvlDataSet tracks a record number against a range (start at first
 * or at the current record; end at last, at the current record or after a count) and calls host
 * callbacks on each move. A user data set gets its values from callbacks, while the DB data set
 * binds to a record cursor and maps template aliases to cursor fields through "Field=Alias" lines.
 * The alias map is built when the cursor opens and is dropped before it closes, and every data set
 * enters a process-wide list from which it is looked up by user name. RegisterDataSetClasses
 * publishes these classes and their properties to the class registry.
 */
#include "rvlDBSet.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_map>

#include "rvlClassBuilder.h"
#include "rvlCodePage.h"
#include "rvlRes.h"
#include "rvlTextUtils.h"
#include "rvlUnicodeUtils.h"
#include "rvlXMLSerializer.h"
#include "rvs_errorlist.h"
#include "rvs_exception.h"
#include "rvs_stream.h"
#include "rvs_sysutils.h"
#include "rvs_unicode.h"

namespace {
std::string Trimmed(const std::string& s) {
  // A string holding only spaces, tabs or line breaks yields an empty string.
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Quoted(const std::string& userName, const std::string& alias) {
  // For example, user name Orders and alias Total give Orders."Total".
  return userName + ".\"" + alias + "\"";
}

// "%s" of a table text replaced by the argument.
std::string FormatOne(std::string text, const std::string& arg) {
  // Only the first "%s" is replaced; text without one is returned unchanged.
  size_t p = text.find("%s");
  if (p != std::string::npos) text.replace(p, 2, arg);
  return text;
}
}  // namespace

// ----------------------------------------------------------- TrvlDialogComponent

TrvlDialogComponent::TrvlDialogComponent(TrvlComponent* owner) : TrvlReportComponent(owner) {
  // Dialog components have a fixed 28 by 28 footprint.
  SetWidth(28);
  SetHeight(28);
  ComponentStyle &= ~static_cast<uint32_t>(csBuildVisible);
}

void TrvlDialogComponent::WritePropData(TrvlPropDataWriter& writer) const {
  // Positions are written as rounded integers, so a Left of 12.5 is stored as 13 (lround rounds
  // halves away from zero).
  writer.Record("pLeft");
  writer.WriteInteger(static_cast<int32_t>(std::lround(Left())));
  writer.Record("pTop");
  writer.WriteInteger(static_cast<int32_t>(std::lround(Top())));
}

bool TrvlDialogComponent::ReadPropData(const std::string& name, const TrvlPropValue& value) {
  // Returning false for non-integers and unknown record names lets the caller treat the record as
  // not handled here.
  if (!value.IsInteger()) return false;
  if (name == "pLeft") SetLeft(static_cast<double>(value.integer));
  else if (name == "pTop") SetTop(static_cast<double>(value.integer));
  else return false;
  return true;
}

// ------------------------------------------------------------------ TrvlDataSet

TrvlDataSet::TrvlDataSet(TrvlComponent* owner) : TrvlDialogComponent(owner) {
  // Joining the global list in the constructor and leaving it in the destructor keeps the list
  // free of destroyed data sets.
  TrvlGlobalDataSetList::Instance().Add(this);
}

TrvlDataSet::~TrvlDataSet() { TrvlGlobalDataSetList::Instance().Remove(this); }

void TrvlDataSet::SetUserName(const std::string& name) {
  // A blank or whitespace-only user name is rejected, but an accepted name is stored untrimmed.
  if (Trimmed(name).empty()) throw Exception(TrvlResources::Instance().Get("prInvProp"));
  userName_ = name;
}

void TrvlDataSet::SetName(const std::string& name) {
  std::string old = Name();
  TrvlComponent::SetName(name);
  // The user name follows a rename only while it is empty or still equals the old component name.
  // For example, with DataSet1/DataSet1 renamed to Orders, both become Orders; a user name of
  // Customers stays unchanged. An empty new name leaves the user name alone.
  if (!name.empty() && (userName_.empty() || userName_ == old)) userName_ = name;
}

void TrvlDataSet::Loaded() {
  // Templates may omit the user name, so after loading it defaults to the component name.
  if (userName_.empty() && !Name().empty()) userName_ = Name();
}

TrvlDataSetReport* TrvlDataSet::WorkReport() const {
  // An explicit work report takes precedence over the owning report; the result is null if neither
  // is a TrvlDataSetReport.
  if (workReport_) return dynamic_cast<TrvlDataSetReport*>(workReport_.get());
  return dynamic_cast<TrvlDataSetReport*>(Report());
}

std::string TrvlDataSet::ReportMissingField(const std::string& alias) {
  // The message is logged to the report's data error list, prefixed with the current object name
  // when there is one. It is also returned so callers can print it in place of the value.
  std::string text = TrvlResources::Instance().Get("dbFldNotFound") + " " + Quoted(userName_, alias);
  if (TrvlDataSetReport* report = WorkReport())
    if (TrvsErrorList* errors = report->DataErrorList()) {
      const std::string object = report->CurrentObjectName();
      errors->Add(object.empty() ? text : object + ": " + text);
    }
  return text;
}

// The base class reports every field as numeric.
TrvlDataFieldType TrvlDataSet::FieldType(const std::string&) { return fftNumeric; }

void TrvlDataSet::Open() {
  if (OnOpen) OnOpen(*this);
}

void TrvlDataSet::Close() {
  if (OnClose) OnClose(*this);
}

void TrvlDataSet::First() {
  // The position and end flag are reset before OnFirst runs, so the handler sees the reset state.
  RecNo = 0;
  endOfData_ = false;
  if (OnFirst) OnFirst(*this);
}

void TrvlDataSet::Next() {
  endOfData_ = false;
  ++RecNo;
  // With reCount and RangeEndCount 3, Next moves RecNo 0→1→2. A further call reaches 3, is pulled
  // back to 2 and flags the end without calling OnNext, so the last valid record stays current.
  if (RangeEnd == reCount && RecNo >= RangeEndCount) {
    RecNo = RangeEndCount - 1;
    endOfData_ = true;
    return;
  }
  if (OnNext) OnNext(*this);
}

void TrvlDataSet::Prior() {
  --RecNo;
  if (OnPrior) OnPrior(*this);
}

bool TrvlDataSet::Eof() {
  // Only a count range ends the data here; other ranges report false unless OnCheckEOF, which
  // receives the computed value, says otherwise. With RangeEndCount 0, Eof is true right after
  // First.
  bool eof = RangeEnd == reCount && (RecNo >= RangeEndCount || endOfData_);
  if (OnCheckEOF) OnCheckEOF(*this, eof);
  return eof;
}

int64_t TrvlDataSet::RecordCount() {
  // The count is known only for a range from the first record over a fixed count; otherwise the
  // result is 0.
  return RangeBegin == rbFirst && RangeEnd == reCount ? RangeEndCount : 0;
}

bool TrvlDataSet::HasField(const std::string& name) {
  // The field list is rebuilt on every call and compared with case folded.
  std::vector<std::string> list;
  GetFieldList(list);
  return std::any_of(list.begin(), list.end(), [&](const std::string& f) { return SameTextFolded(f, name); });
}

// -------------------------------------------------------------- TrvlUserDataSet

bool TrvlUserDataSet::Eof() {
  // Without a count range and without an OnCheckEOF handler, a user data set has no way to signal
  // its end, so it reports end at once and yields no records.
  if (RangeEnd != reCount && !OnCheckEOF) return true;
  return TrvlDataSet::Eof();
}

Variant TrvlUserDataSet::Value(const std::string& name) {
  // Both callbacks run in turn on the same value, so OnNewGetValue sees what OnGetValue set. The
  // result stays Null if neither sets it.
  Variant v = Variant::Null();
  if (OnGetValue) OnGetValue(name, v);
  if (OnNewGetValue) OnNewGetValue(*this, name, v);
  return v;
}

std::string TrvlUserDataSet::DisplayText(const std::string& name) {
  Variant v = Value(name);
  // Null and empty values both display as an empty string.
  return v.IsEmptyOrNull() ? std::string() : v.AsString();
}

// ---------------------------------------------------------- TrvlCustomDBDataSet

std::string TrvlCustomDBDataSet::ConvertAlias(const std::string& alias) const {
  // Lines have the form Field=Alias, with a leading '-' marking a field as hidden. For example,
  // the line "-CUST_ID=Customer" turns alias Customer into CUST_ID. The first matching line wins,
  // and lines without '=' are skipped. An unknown alias is returned as it was given.
  for (const std::string& line : FieldAliases) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (SameTextFolded(line.substr(eq + 1), alias)) {
      std::string field = line.substr(0, eq);
      return !field.empty() && field[0] == '-' ? field.substr(1) : field;
    }
  }
  return alias;
}

void TrvlCustomDBDataSet::GetFieldList(std::vector<std::string>& list) {
  list.clear();
  if (FieldAliases.empty()) {
    // Without alias lines, the list is the cursor's own field names. A failure to read them leaves
    // an empty list instead of propagating.
    try {
      GetCursorFieldNames(list);
    } catch (const Exception&) {
      list.clear();
    }
    return;
  }
  // For example, the lines "NAME=Name", "-ID=Id" and "CITY" list Name and CITY: hidden fields are
  // left out, and a line without '=' serves as its own alias.
  for (const std::string& line : FieldAliases) {
    size_t eq = line.find('=');
    std::string field = eq == std::string::npos ? line : line.substr(0, eq);
    if (!field.empty() && field[0] == '-') continue;
    list.push_back(eq == std::string::npos ? line : line.substr(eq + 1));
  }
}

int TrvlCustomDBDataSet::FieldsCount() {
  std::vector<std::string> list;
  GetFieldList(list);
  return static_cast<int>(list.size());
}

void TrvlCustomDBDataSet::RebuildFieldMap(const TrvlRecordCursor* cursor) {
  fieldMap_.clear();
  found_.clear();
  // The cursor's field names as cursors compare them (ASCII case folded),
  // and the alias lines by folded alias (the first line of an alias wins, as
  // ConvertAlias finds it): each read once, so wide sources map in linear time.
  // Each name's place among the fields, as cursors find it: the field of
  // that exact name, else the first of that name in any case.
  std::unordered_map<std::string, size_t> cursorFields, exactFields;
  // An inactive or missing cursor leaves both maps empty, so every entry below ends up with an
  // empty field.
  const std::vector<TrvlFieldDef>* defs = cursor && cursor->Active() ? &cursor->FieldDefs() : nullptr;
  if (defs) {
    cursorFields.reserve(defs->size());
    exactFields.reserve(defs->size());
    for (size_t i = 0; i < defs->size(); ++i) {
      // emplace keeps the first index for each lowercased name, which gives the "first of that
      // name in any case" rule.
      cursorFields.emplace(LowerCase((*defs)[i].name), i);
      exactFields.emplace((*defs)[i].name, i);
    }
  }
  std::unordered_map<std::string, std::string> fieldOfAlias;
  for (const std::string& line : FieldAliases) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string field = line.substr(0, eq);
    // The '-' hide marker is stripped here, so aliases of hidden fields still resolve when asked
    // for directly.
    if (!field.empty() && field[0] == '-') field.erase(0, 1);
    fieldOfAlias.emplace(FoldCase(std::string_view(line).substr(eq + 1)), std::move(field));
  }
  std::vector<std::string> aliases;
  GetFieldList(aliases);
  fieldMap_.reserve(aliases.size());
  for (std::string& alias : aliases) {
    MapEntry e{FoldCase(alias), std::move(alias), {}};
    auto it = fieldOfAlias.find(e.folded);
    e.field = it != fieldOfAlias.end() ? it->second : e.alias;
    auto exact = exactFields.find(e.field);
    auto any = exact != exactFields.end() ? cursorFields.end() : cursorFields.find(LowerCase(e.field));
    if (exact == exactFields.end() && any == cursorFields.end()) {
      // An empty field marks the alias as unresolved, and FindMapped then returns null for it.
      e.field.clear();
    } else {
      e.position = exact != exactFields.end() ? exact->second : any->second;
      // The cursor's field type is captured now, so Value can skip asking the cursor per record.
      e.type = (*defs)[e.position].type;
    }
    fieldMap_.push_back(std::move(e));
  }
  // Sorted for the lookups; of equal aliases the first is kept.
  std::stable_sort(fieldMap_.begin(), fieldMap_.end(),
                   [](const MapEntry& a, const MapEntry& b) { return a.folded < b.folded; });
  // Because the sort is stable, an alias listed twice keeps the entry that GetFieldList produced
  // first.
  fieldMap_.erase(std::unique(fieldMap_.begin(), fieldMap_.end(),
                              [](const MapEntry& a, const MapEntry& b) { return a.folded == b.folded; }),
                  fieldMap_.end());
}

const TrvlCustomDBDataSet::MapEntry* TrvlCustomDBDataSet::FindMapped(const std::string& alias) const {
  // found_ memoizes results by the exact alias text, including misses, and holds pointers into
  // fieldMap_. Both are cleared together whenever the map is rebuilt or dropped.
  auto hit = found_.find(alias);
  if (hit != found_.end()) return hit->second;
  std::string key = FoldCase(alias);
  auto at = std::lower_bound(fieldMap_.begin(), fieldMap_.end(), key,
                             [](const MapEntry& m, const std::string& k) { return m.folded < k; });
  // Lower_bound over entries sorted by folded alias. An entry found with an empty field counts as
  // missing.
  const MapEntry* entry = at == fieldMap_.end() || at->folded != key || at->field.empty() ? nullptr : &*at;
  if (found_.size() < 256) found_.emplace(alias, entry);  // bounded: aliases come from templates
  return entry;
}

// ---------------------------------------------------------------- TrvlDBDataset

TrvlDBDataset::TrvlDBDataset(TrvlComponent* owner) : TrvlCustomDBDataSet(owner) {}

// Detaching the listeners prevents the cursor from calling back into a destroyed object through
// the captured this.
TrvlDBDataset::~TrvlDBDataset() { ReleaseCursor(); }

// This only detaches from the cursor; it neither closes the cursor nor clears the field map.
void TrvlDBDataset::ReleaseCursor() {
  if (!cursor_) return;
  cursor_->RemoveListener(afterOpenId_);
  cursor_->RemoveListener(beforeCloseId_);
  afterOpenId_ = beforeCloseId_ = 0;
  cursor_ = nullptr;
}

void TrvlDBDataset::BeginUse() {
  // An assigned DataSet takes precedence over the DataSource callback.
  TrvlRecordCursor* cursor = DataSet ? DataSet : DataSource ? DataSource() : nullptr;
  if (!cursor) throw Exception(FormatOne(TrvlResources::Instance().Get("dbNotConn"), Name()));
  if (cursor != cursor_) {
    // Switching to another cursor first removes both listeners from the previous one.
    ReleaseCursor();
    cursor_ = cursor;
    // Our listeners sit beside the ones the cursor had; those keep running.
    afterOpenId_ = cursor_->AddAfterOpen([this](TrvlRecordCursor& c) {
      RebuildFieldMap(&c);
    });
    beforeCloseId_ = cursor_->AddBeforeClose([this](TrvlRecordCursor&) {
      // The map and the memo are dropped before the cursor closes, so no lookup returns an entry
      // built for the closed cursor.
      fieldMap_.clear();
      found_.clear();
    });
  }
  // Clearing opened_ makes the next access go through Open again.
  eof_ = false;
  opened_ = false;
}

void TrvlDBDataset::EndUse() {
  if (!cursor_) return;
  // Returns the cursor to the record that was current when Open saved the bookmark, provided it is
  // still valid.
  if (!bookmark_.IsEmpty() && cursor_->Active() && cursor_->BookmarkValid(bookmark_))
    cursor_->GotoBookmark(bookmark_);
  bookmark_ = {};
  if (CloseDataSource) cursor_->Close();
  ReleaseCursor();
  opened_ = false;
}

void TrvlDBDataset::EnsureOpen() {
  // Every navigation and value method opens the data set lazily through this, binding a cursor
  // first if none is bound.
  if (opened_) return;
  if (!cursor_) BeginUse();
  Open();
}

void TrvlDBDataset::Open() {
  if (!cursor_) BeginUse();
  opened_ = true;
  if (OpenDataSource && !cursor_->Active()) cursor_->Open();  // the after-open listener builds the map
  else RebuildFieldMap(cursor_);
  // The current record is remembered only when the range starts or ends there.
  if ((RangeBegin == rbCurrent || RangeEnd == reCurrent) && cursor_->Active()) bookmark_ = cursor_->GetBookmark();
  TrvlDataSet::Open();
}

void TrvlDBDataset::Close() {
  // OnClose runs before the cursor closes, and the cursor's before-close listener then drops the
  // map.
  TrvlDataSet::Close();
  bookmark_ = {};
  if (cursor_) cursor_->Close();
  opened_ = false;
}

void TrvlDBDataset::First() {
  EnsureOpen();
  if (cursor_->Active()) {
    // With rbCurrent, the range starts at the saved record if it is still valid; otherwise it
    // starts at the cursor's first record.
    if (RangeBegin == rbCurrent && cursor_->BookmarkValid(bookmark_)) cursor_->GotoBookmark(bookmark_);
    else cursor_->First();
  }
  eof_ = false;
  TrvlDataSet::First();
}

void TrvlDBDataset::Next() {
  EnsureOpen();
  eof_ = false;
  // With reCurrent, reaching the saved record flags the end without moving, so that record is the
  // last one read.
  if (RangeEnd == reCurrent && cursor_->Active() && !bookmark_.IsEmpty() &&
      cursor_->CompareBookmarks(cursor_->GetBookmark(), bookmark_) == 0) {
    eof_ = true;
    return;
  }
  if (cursor_->Active()) cursor_->Next();
  // The base Next still runs after the cursor moves, keeping RecNo and the reCount limit in step.
  TrvlDataSet::Next();
}

void TrvlDBDataset::Prior() {
  EnsureOpen();
  if (cursor_->Active()) cursor_->Prior();
  TrvlDataSet::Prior();
}

bool TrvlDBDataset::Eof() {
  EnsureOpen();
  // The end is reached when any of the following holds: the base range rule, an inactive cursor,
  // the cursor's own end, or the reCurrent stop flag.
  return TrvlDataSet::Eof() || !cursor_->Active() || cursor_->Eof() || eof_;
}

int64_t TrvlDBDataset::RecordCount() {
  EnsureOpen();
  // Unlike the base class, this returns the cursor's full count, regardless of the range settings.
  return cursor_->Active() ? cursor_->RecordCount() : 0;
}

void TrvlDBDataset::GetCursorFieldNames(std::vector<std::string>& list) {
  // Falls back to the configured sources so field names can be listed before BeginUse has bound a
  // cursor; an inactive cursor adds nothing.
  TrvlRecordCursor* c = cursor_ ? cursor_ : DataSet ? DataSet : DataSource ? DataSource() : nullptr;
  if (!c || !c->Active()) return;
  for (const TrvlFieldDef& d : c->FieldDefs()) list.push_back(d.name);
}

const TrvlCustomDBDataSet::MapEntry* TrvlDBDataset::Mapped(const std::string& alias) {
  EnsureOpen();
  return FindMapped(alias);
}

Variant TrvlDBDataset::Value(const std::string& alias) {
  const MapEntry* m = Mapped(alias);
  if (!m || !cursor_->Active()) {
    ReportMissingField(alias);
    return Variant::Null();
  }
  const bool placed = m->position != kNoPosition;
  // A resolved position reads the field by index; otherwise the field is looked up by name.
  Variant v = placed ? cursor_->FieldValueAt(m->position) : cursor_->FieldValue(m->field);
  if (v.IsEmptyOrNull()) return Variant::Null();
  switch (placed ? m->type : cursor_->FieldType(m->field)) {
    case TrvlFieldType::ftBCD:
      // Currency is scaled by 10000, so a BCD value of 12.345 becomes llround(123450.0) = 123450.
      if (BCDToCurrency) return Variant::FromCurrency(std::llround(v.AsDouble() * 10000.0));
      return Variant(v.AsDouble());
    case TrvlFieldType::ftLargeint: return Variant(v.AsInt64());
    default: return v;
  }
}

std::string TrvlDBDataset::DisplayText(const std::string& alias) {
  EnsureOpen();
  // With no active cursor, a placeholder such as Orders."Total" is shown.
  if (!cursor_->Active()) return Quoted(UserName(), alias);
  // When the map is empty, the alias is tried directly as a cursor field name, and a missing field
  // shows as an empty string.
  if (fieldMap_.empty()) return cursor_->HasField(alias) ? cursor_->DisplayText(alias) : std::string();
  const MapEntry* m = FindMapped(alias);
  // The missing-field message is logged and also becomes the displayed text.
  if (!m) return ReportMissingField(alias);
  return cursor_->DisplayText(m->field);
}

int TrvlDBDataset::DisplayWidth(const std::string& alias) {
  const MapEntry* m = Mapped(alias);
  std::string field = m ? m->field : ConvertAlias(alias);
  // Returns 10 when the cursor is inactive or lacks the field. An unmapped alias still gets a
  // width through ConvertAlias.
  if (!cursor_->Active() || !cursor_->HasField(field)) return 10;
  return cursor_->DisplayWidth(field);
}

TrvlDataFieldType TrvlDBDataset::FieldType(const std::string& alias) {
  const MapEntry* m = Mapped(alias);
  if (!m || !cursor_->Active()) return fftNumeric;
  // String, wide string and memo fields count as text, boolean fields as boolean, and everything
  // else as numeric.
  switch (cursor_->FieldType(m->field)) {
    case TrvlFieldType::ftString:
    case TrvlFieldType::ftWideString:
    case TrvlFieldType::ftMemo: return fftString;
    case TrvlFieldType::ftBoolean: return fftBoolean;
    default: return fftNumeric;
  }
}

bool TrvlDBDataset::IsBlobField(const std::string& alias) {
  const MapEntry* m = Mapped(alias);
  return m && cursor_->Active() && cursor_->IsBlobField(m->field);
}

void TrvlDBDataset::ReadBlob(const std::string& alias, TWideStrings& target) {
  // The blob bytes are read as text in the system code page and converted through UTF-8 to UTF-16.
  if (!IsBlobField(alias)) return;
  std::string bytes = cursor_->BlobBytes(Mapped(alias)->field);
  target.SetText(Utf8ToUtf16(CodePageToUtf8(bytes, SystemCodePage())));
}

void TrvlDBDataset::ReadBlob(const std::string& alias, TStream& target) {
  if (!IsBlobField(alias)) return;
  std::string bytes = cursor_->BlobBytes(Mapped(alias)->field);
  // The bytes are written at the stream's current position, and the stream is then rewound so
  // readers start from its beginning.
  target.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  target.SetPosition(0);
}

// -------------------------------------------------------- TrvlGlobalDataSetList

TrvlGlobalDataSetList& TrvlGlobalDataSetList::Instance() {
  // Never destroyed: data sources held by other process-wide objects may go
  // after the end of main and still leave the list.
  static TrvlGlobalDataSetList* list = new TrvlGlobalDataSetList;
  return *list;
}

void TrvlGlobalDataSetList::Add(TrvlDataSet* dataSet) {
  // The mutex guards the list, because data sets may be created and destroyed on any thread.
  std::lock_guard lock(mutex_);
  items_.push_back(dataSet);
}

void TrvlGlobalDataSetList::Remove(TrvlDataSet* dataSet) {
  std::lock_guard lock(mutex_);
  // std::erase removes every occurrence of the pointer.
  std::erase(items_, dataSet);
}

size_t TrvlGlobalDataSetList::Count() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

// The first data set whose user name matches (case folded) is returned, unless it belongs to a
// different report. A data set without a report, or a query without one, matches across reports.
TrvlDataSet* TrvlGlobalDataSetList::Find(std::string_view userName, const TrvlComponent* report) const {
  if (userName.empty()) return nullptr;
  std::lock_guard lock(mutex_);
  for (TrvlDataSet* ds : items_) {
    if (!SameTextFolded(ds->UserName(), userName)) continue;
    const TrvlComponent* owner = ds->Report();
    if (report && owner && owner != report) continue;
    return ds;
  }
  return nullptr;
}

std::vector<std::string> TrvlGlobalDataSetList::EnabledUserNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const TrvlDataSet* ds : items_)
    if (ds->Enabled) out.push_back(ds->UserName());
  return out;
}

TrvlDataSet* FindDataSet(const TrvlComponent* object, std::string_view name) {
  if (name.empty()) return nullptr;
  const TrvlComponent* report = object ? object->Report() : nullptr;
  auto* lookup = dynamic_cast<const TrvlDataSetReport*>(report);
  // Objects outside a TrvlDataSetReport, and reports that enable global lookup, search the
  // process-wide list scoped to their report. Other reports resolve the name among their own data
  // sets.
  if (!lookup || lookup->GlobalDataSetLookup()) return TrvlGlobalDataSetList::Instance().Find(name, report);
  return lookup->ReportDataSet(name);
}

// ------------------------------------------------------------------ registration

namespace {

// Lines split at CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // For example, "a\r\nb\n" gives a and b, and "a\n\nb" gives a, an empty line and b. Empty text
  // gives no lines.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    if (i < text.size() || start < i) out.push_back(text.substr(start, i - start));
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return out;
}
}  // namespace

void RegisterDataSetClasses(TrvlClassRegistry& registry) {
  // The name order must match the enum values, because the properties store ordinals that are cast
  // straight to them.
  const TrvlEnumInfo& rangeBegin = registry.RegisterEnum("TrvlRangeBegin", {"rbFirst", "rbCurrent"});
  const TrvlEnumInfo& rangeEnd = registry.RegisterEnum("TrvlRangeEnd", {"reLast", "reCurrent", "reCount"});
  registry.RegisterEnum("TrvlFieldType", {"fftNumeric", "fftString", "fftBoolean"});

  // Register throws for an unregistered parent, so each parent here is registered before its
  // children.
  registry.Register("TrvlDialogComponent", "TrvlReportComponent");

  TrvlClassBuilder<TrvlDataSet> ds(registry.Register("TrvlDataSet", "TrvlDialogComponent"));
  // Renaming a data source carries its user name along.
  ds.String("Name", &TrvlComponent::Name, &TrvlDataSet::SetName, "TComponentName")
      .StoredIf([](const TrvlPersistent&) { return false; });
  ds.Boolean("Enabled", [](const TrvlDataSet& d) { return d.Enabled; },
             [](TrvlDataSet& d, bool v) { d.Enabled = v; }).Default(1);
  ds.Enum("RangeBegin", rangeBegin, [](const TrvlDataSet& d) { return static_cast<int64_t>(d.RangeBegin); },
          [](TrvlDataSet& d, int64_t v) {
            // Ordinals outside the enum are rejected before the cast.
            if (v < rbFirst || v > rbCurrent) throw EConvertError("Invalid property value");
            d.RangeBegin = static_cast<TrvlRangeBegin>(v);
          }).Default(rbFirst);
  ds.Enum("RangeEnd", rangeEnd, [](const TrvlDataSet& d) { return static_cast<int64_t>(d.RangeEnd); },
          [](TrvlDataSet& d, int64_t v) {
            if (v < reLast || v > reCount) throw EConvertError("Invalid property value");
            d.RangeEnd = static_cast<TrvlRangeEnd>(v);
          }).Default(reLast);
  ds.Integer("RangeEndCount", [](const TrvlDataSet& d) { return d.RangeEndCount; },
             [](TrvlDataSet& d, int64_t v) { d.RangeEndCount = static_cast<int>(v); }).Default(0);
  ds.String("UserName", &TrvlDataSet::UserName, &TrvlDataSet::SetUserName);
  ds.Callback("OnCheckEOF", "TrvlCheckEOFEvent");
  ds.Callback("OnFirst", "TNotifyEvent");
  ds.Callback("OnNext", "TNotifyEvent");
  ds.Callback("OnPrior", "TNotifyEvent");

  // Only TrvlUserDataSet and TrvlDBDataset get factories; the other classes here cannot be created
  // from templates.
  TrvlClassBuilder<TrvlUserDataSet> user(registry.Register(
      "TrvlUserDataSet", "TrvlDataSet", [](TrvlComponent* owner) { return new TrvlUserDataSet(owner); }));
  // Field names are exchanged as one text, split into lines on set and joined on get.
  user.Strings("Fields", [](const TrvlUserDataSet& d) { return JoinLines(d.Fields); },
               [](TrvlUserDataSet& d, const std::string& v) { d.Fields = SplitLines(v); });
  user.Callback("OnGetValue", "TrvlGetValueEvent");
  user.Callback("OnNewGetValue", "TrvlNewGetValueEvent");

  TrvlClassBuilder<TrvlCustomDBDataSet> custom(registry.Register("TrvlCustomDBDataSet", "TrvlDataSet"));
  custom.Boolean("CloseDataSource", [](const TrvlCustomDBDataSet& d) { return d.CloseDataSource; },
                 [](TrvlCustomDBDataSet& d, bool v) { d.CloseDataSource = v; }).Default(0);
  custom.Strings("FieldAliases", [](const TrvlCustomDBDataSet& d) { return JoinLines(d.FieldAliases); },
                 [](TrvlCustomDBDataSet& d, const std::string& v) { d.FieldAliases = SplitLines(v); });
  custom.Boolean("OpenDataSource", [](const TrvlCustomDBDataSet& d) { return d.OpenDataSource; },
                 [](TrvlCustomDBDataSet& d, bool v) { d.OpenDataSource = v; }).Default(1);
  custom.Callback("OnClose", "TNotifyEvent");
  custom.Callback("OnOpen", "TNotifyEvent");

  TrvlClassBuilder<TrvlDBDataset> db(registry.Register(
      "TrvlDBDataset", "TrvlCustomDBDataSet", [](TrvlComponent* owner) { return new TrvlDBDataset(owner); }));
  db.Boolean("BCDToCurrency", [](const TrvlDBDataset& d) { return d.BCDToCurrency; },
             [](TrvlDBDataset& d, bool v) { d.BCDToCurrency = v; }).Default(0);
}

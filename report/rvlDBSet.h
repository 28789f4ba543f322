#pragma once
// Data sources: the report's view of a table of records. Bands walk them
// (First, Next, Eof), text views and expressions read their fields by name,
// and templates and expressions refer to them by their user name.
//
//   TrvlDialogComponent    a non-visual object placed on the data page
//   TrvlDataSet            the cursor protocol and the range rules
//   TrvlUserDataSet        values supplied by the host program
//   TrvlCustomDBDataSet    field aliases and the open/close rules
//   TrvlDBDataset          over a platform record cursor (TrvlRecordCursor)
//
// Every data source registers itself in the process-wide
// TrvlGlobalDataSetList when created and leaves it when destroyed.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "rvlClass.h"
#include "rvlRecordCursor.h"

class TrvlDataSet;
class TWideStrings;

enum TrvlRangeBegin { rbFirst, rbCurrent };
enum TrvlRangeEnd { reLast, reCurrent, reCount };
enum TrvlDataFieldType { fftNumeric, fftString, fftBoolean };

// What data sources need of the report they work for. The report object
// implements it beside TrvlComponent; lookups find it as the Report() of the
// asking object, data sources also as the report they currently work for.
class TrvlDataSetReport {
 public:
  virtual ~TrvlDataSetReport() = default;
  // The engine option GlobalDataSetLookup (true by default).
  virtual bool GlobalDataSetLookup() const { return true; }
  // The data source of the report's DataSets list whose user name equals
  // `userName` ignoring case, or null.
  virtual TrvlDataSet* ReportDataSet(std::string_view userName) const = 0;
  // Where unknown fields are reported.
  virtual TrvsErrorList* DataErrorList() = 0;
  // The name of the object whose expression is being evaluated, or "".
  virtual std::string CurrentObjectName() const { return {}; }
};

// A non-visual object of the data page: 28 x 28 pixels, its position stored
// as the pLeft/pTop records of PropData; never drawn in built pages.
class TrvlDialogComponent : public TrvlReportComponent {
 public:
  explicit TrvlDialogComponent(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlDialogComponent"; }
  void Draw(TrvlCanvas*, double, double, double, double) override {}
  void WritePropData(TrvlPropDataWriter& writer) const override;
  bool ReadPropData(const std::string& name, const TrvlPropValue& value) override;
};

class TrvlDataSet : public TrvlDialogComponent {
 public:
  explicit TrvlDataSet(TrvlComponent* owner = nullptr);
  ~TrvlDataSet() override;
  std::string_view ClassName() const override { return "TrvlDataSet"; }

  // --- published
  bool Enabled = true;
  TrvlRangeBegin RangeBegin = rbFirst;
  TrvlRangeEnd RangeEnd = reLast;
  int RangeEndCount = 0;
  const std::string& UserName() const { return userName_; }
  // Raises "无效属性值" for a name that is empty after trimming.
  void SetUserName(const std::string& name);
  // Renaming also renames the user name when it was empty or the old name.
  void SetName(const std::string& name);

  // --- host callbacks (never stored)
  std::function<void(TrvlDataSet&, bool& eof)> OnCheckEOF;
  std::function<void(TrvlDataSet&)> OnFirst, OnNext, OnPrior, OnOpen, OnClose;

  // --- state
  int RecNo = 0;
  // The report the data source works for while a report is built (the
  // report's own tree is used when none is set).
  void SetWorkReport(TrvlComponent* report) { workReport_ = report; }
  TrvlDataSetReport* WorkReport() const;

  // --- the cursor protocol
  virtual TrvlDataFieldType FieldType(const std::string& name);
  virtual void BeginUse() {}
  virtual void EndUse() {}
  virtual void Open();
  virtual void Close();
  virtual void First();
  virtual void Next();
  virtual void Prior();
  virtual bool Eof();
  virtual int FieldsCount() { return 0; }
  virtual bool IsBlobField(const std::string& /*name*/) { return false; }
  virtual int64_t RecordCount();
  // Blob content as lines of text (bytes in the system code page) or into a
  // stream left at position 0. Nothing for a field that is not a blob.
  virtual void ReadBlob(const std::string& /*name*/, TWideStrings& /*target*/) {}
  virtual void ReadBlob(const std::string& /*name*/, TStream& /*target*/) {}
  virtual void GetFieldList(std::vector<std::string>& list) { list.clear(); }
  // Display texts are UTF-8 like every 8-bit string of the library.
  virtual std::string DisplayText(const std::string& /*name*/) { return {}; }
  virtual int DisplayWidth(const std::string& /*name*/) { return 10; }
  virtual Variant Value(const std::string& /*name*/) { return Variant::Null(); }
  bool HasField(const std::string& name);

  // A user name is taken from the name when the file had none.
  void Loaded() override;

 protected:
  // Adds "<object>: 字段不存在: <user name>."<alias>"" to the work report's
  // error list; the text itself is returned.
  std::string ReportMissingField(const std::string& alias);
  bool endOfData_ = false;

 private:
  std::string userName_;
  TrvlRef<TrvlComponent> workReport_;
};

// Values from the host program: Fields lists the names, OnGetValue and then
// OnNewGetValue fill the value of one.
class TrvlUserDataSet : public TrvlDataSet {
 public:
  using TrvlDataSet::TrvlDataSet;
  std::string_view ClassName() const override { return "TrvlUserDataSet"; }

  std::vector<std::string> Fields;
  std::function<void(const std::string& name, Variant& value)> OnGetValue;
  std::function<void(TrvlDataSet& sender, const std::string& name, Variant& value)> OnNewGetValue;

  // Without OnCheckEOF nothing could ever end a range that is not counted:
  // such a source reports end of data at once instead of running a band
  // without end.
  bool Eof() override;
  int FieldsCount() override { return static_cast<int>(Fields.size()); }
  void GetFieldList(std::vector<std::string>& list) override { list = Fields; }
  Variant Value(const std::string& name) override;
  std::string DisplayText(const std::string& name) override;
};

// A data source over a database cursor: fields are exposed by alias.
// FieldAliases lines read "FIELD=Alias"; a field written "-FIELD" is hidden.
class TrvlCustomDBDataSet : public TrvlDataSet {
 public:
  using TrvlDataSet::TrvlDataSet;
  std::string_view ClassName() const override { return "TrvlCustomDBDataSet"; }

  bool CloseDataSource = false;
  bool OpenDataSource = true;
  std::vector<std::string> FieldAliases;

  // The field name an alias reads: the first alias entry equal to it
  // ignoring case, else the alias itself.
  std::string ConvertAlias(const std::string& alias) const;
  // The aliases of visible fields; without aliases all fields of the cursor.
  void GetFieldList(std::vector<std::string>& list) override;
  int FieldsCount() override;

 protected:
  // The cursor's field names; errors leave the list empty.
  virtual void GetCursorFieldNames(std::vector<std::string>& /*list*/) {}
  // The field map: alias (folded) -> the cursor field it reads, "" when the
  // cursor has none of that name. Sorted, no duplicates.
  struct MapEntry {
    std::string folded, alias, field;
    // Where the cursor the map was made for has the field, and its type.
    size_t position = kNoPosition;
    TrvlFieldType type = TrvlFieldType::ftUnknown;
  };
  static constexpr size_t kNoPosition = static_cast<size_t>(-1);
  std::vector<MapEntry> fieldMap_;
  // Entries by the exact alias text asked for: a band reads the same few
  // fields on every record, so each text is folded and searched once.
  mutable std::unordered_map<std::string, const MapEntry*> found_;
  // Maps every alias to its field of `cursor` (none when it is null or
  // closed); linear in the number of fields and aliases.
  void RebuildFieldMap(const TrvlRecordCursor* cursor);
  const MapEntry* FindMapped(const std::string& alias) const;
};

class TrvlDBDataset : public TrvlCustomDBDataSet {
 public:
  explicit TrvlDBDataset(TrvlComponent* owner = nullptr);
  ~TrvlDBDataset() override;
  std::string_view ClassName() const override { return "TrvlDBDataset"; }

  // The host's cursor (not owned; it must outlive its use here), or a
  // source whose cursor is taken when DataSet is not set.
  TrvlRecordCursor* DataSet = nullptr;
  std::function<TrvlRecordCursor*()> DataSource;
  bool BCDToCurrency = false;

  // The cursor in use between BeginUse and EndUse.
  TrvlRecordCursor* Cursor() const { return cursor_; }

  TrvlDataFieldType FieldType(const std::string& name) override;
  // Raises "数据库 %s 未连接至数据库" when there is no cursor.
  void BeginUse() override;
  void EndUse() override;
  void Open() override;
  void Close() override;
  void First() override;
  void Next() override;
  void Prior() override;
  bool Eof() override;
  bool IsBlobField(const std::string& name) override;
  int64_t RecordCount() override;
  void ReadBlob(const std::string& name, TWideStrings& target) override;
  void ReadBlob(const std::string& name, TStream& target) override;
  std::string DisplayText(const std::string& name) override;
  int DisplayWidth(const std::string& name) override;
  Variant Value(const std::string& name) override;

 protected:
  void GetCursorFieldNames(std::vector<std::string>& list) override;

 private:
  void EnsureOpen();
  void ReleaseCursor();
  const MapEntry* Mapped(const std::string& alias);

  TrvlRecordCursor* cursor_ = nullptr;
  TrvlBookmark bookmark_;
  bool eof_ = false;
  bool opened_ = false;
  int afterOpenId_ = 0, beforeCloseId_ = 0;
};

// Every data source of the process, in creation order, behind one lock.
class TrvlGlobalDataSetList {
 public:
  static TrvlGlobalDataSetList& Instance();

  void Add(TrvlDataSet* dataSet);
  void Remove(TrvlDataSet* dataSet);
  size_t Count() const;
  // The first data source whose user name equals `userName` ignoring case,
  // skipping those that belong to a report other than `report`. An empty
  // name finds nothing.
  TrvlDataSet* Find(std::string_view userName, const TrvlComponent* report = nullptr) const;
  // User names of all enabled data sources (the designer lists them).
  std::vector<std::string> EnabledUserNames() const;

 private:
  mutable std::mutex mutex_;
  std::vector<TrvlDataSet*> items_;
};

// Finds the data source `name` for a band, view or page: in the global list
// when the object's report allows global lookup (or there is no report),
// else in the report's DataSets list. An empty name finds nothing.
TrvlDataSet* FindDataSet(const TrvlComponent* object, std::string_view name);

// Registers the data-source classes with their enumerations.
void RegisterDataSetClasses(TrvlClassRegistry& registry);

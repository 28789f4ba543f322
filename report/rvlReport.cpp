/*
 * Implements the report: it owns the engine and the page store from the engine factory, its data
 * sources and variables, and the template load and save. A load clears the report and reads the
 * tree. It then applies the data-source and variable records held back during reading, adds a data
 * page if none exists, and restores the runtime settings that a template must not override. After
 * that it decodes the stored password and may prompt for it. A ParentReport names an ancestor
 * template, whose objects are copied in and marked as inherited. A thread-local stack of file keys
 * stops a chain that loops back to itself. Errors are collected during loading and shown once,
 * according to the silent mode.
 */
#include "rvlReport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "rvlEngineIntf.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlPreviewIntf.h"
#include "rvlRes.h"
#include "rvlSettings.h"
#include "rvlUnicodeUtils.h"
#include "rvlXMLSerializer.h"
#include "rvs_datetime.h"
#include "rvs_exception.h"
#include "rvs_format.h"
#include "rvs_script.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"

namespace fs = std::filesystem;

namespace {

std::string Res(const std::string& key) { return TrvlResources::Instance().Get(key); }

// Clear copies these names into sysVariables_ each time, so a cleared report always starts with
// this exact list.
const char* const kSystemVariables[] = {"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#",
                                        "Line", "Line#", "CopyName#"};

// Guards only the copy of the prompt function; the prompt itself is called after the lock is
// released.
std::mutex& PromptMutex() {
  static std::mutex m;
  return m;
}
TrvlPasswordPrompt& Prompt() {
  static TrvlPasswordPrompt prompt;
  return prompt;
}

// Templates being loaded on this thread (the file itself and its ancestors),
// so that a ParentReport chain that leads back into itself stops.
thread_local std::vector<std::string> tLoadingTemplates;

// Makes the path absolute, resolves what exists of it and normalises it, so the same file reached
// by different relative spellings gives one key. The error_code overloads keep it from throwing.
std::string CanonicalKey(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
  return p.lexically_normal().string();
}

// Pushes the key for the lifetime of one load and pops it in the destructor, so the stack stays
// balanced even when loading throws.
class TLoadingScope {
 public:
  explicit TLoadingScope(const std::string& key) { tLoadingTemplates.push_back(key); }
  ~TLoadingScope() { tLoadingTemplates.pop_back(); }
  TLoadingScope(const TLoadingScope&) = delete;
  TLoadingScope& operator=(const TLoadingScope&) = delete;
};

// The password as the file holds it: every character's code shifted by
// `delta`. For ASCII passwords this is the classic byte shift; other
// characters shift by code point, because the file's text goes through the
// code-page conversion and shifted multi-byte sequences would not survive it.
// A character whose shifted code is no character stays as it is.
std::string ShiftPassword(const std::string& s, int delta) {
  // Text that is not valid UTF-8 is returned unshifted.
  if (!IsValidUtf8(s)) return s;
  std::u16string units = Utf8ToUtf16(s);
  std::string out;
  // `len` is the number of UTF-16 units in the code point just read (one, or two for a surrogate
  // pair), so `i` always lands on the next code point.
  for (size_t i = 0, len = 0; i < units.size(); i += len) {
    char32_t cp = CodePointAt(units, i, len);
    int64_t shifted = static_cast<int64_t>(cp) + delta;
    // For example, with delta 10, 'A' (0x41) becomes 'K' (0x4B). With delta -10, a character whose
    // code is 10 or less would reach zero or below, so it is written unchanged.
    bool valid = shifted > 0 && shifted <= 0x10FFFF && !IsSurrogate(static_cast<char32_t>(shifted));
    AppendUtf8(out, valid ? static_cast<char32_t>(shifted) : cp);
  }
  return out;
}

std::string ExecutableFolder() {
  std::error_code ec;
  // Reads the Linux /proc symlink of the running executable; on any error the folder is empty and
  // callers skip it.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

// The long-string element of one collection entry: a list holding a list
// holding the attribute text.
std::vector<std::string> EntryTexts(const TrvlPropValue& value) {
  std::vector<std::string> texts;
  // Anything other than a list yields no texts. Entries that are neither a list starting with a
  // string nor a string are skipped silently.
  if (value.type != TrvlPropValue::vaList) return texts;
  for (const TrvlPropValue& entry : value.items) {
    if (entry.type == TrvlPropValue::vaList && !entry.items.empty() && entry.items[0].IsString())
      texts.push_back(entry.items[0].bytes);
    else if (entry.IsString())
      texts.push_back(entry.bytes);
  }
  return texts;
}

}  // namespace

void SetPasswordPrompt(TrvlPasswordPrompt prompt) {
  std::lock_guard<std::mutex> lock(PromptMutex());
  Prompt() = std::move(prompt);
}

// ------------------------------------------------------------------ options

void TrvlPreviewOptions::Clear() {
  OutlineExpand = true;
  OutlineVisible = false;
  OutlineWidth = 120;
  PagesInCache = 50;
  ThumbnailVisible = false;
}

// Copies only these five fields; LoadFromStream uses it so a template sets these preview settings
// while the caller keeps the rest.
void TrvlPreviewOptions::AssignTemplateValues(const TrvlPreviewOptions& from) {
  OutlineVisible = from.OutlineVisible;
  OutlineWidth = from.OutlineWidth;
  OutlineExpand = from.OutlineExpand;
  PagesInCache = from.PagesInCache;
  ThumbnailVisible = from.ThumbnailVisible;
}

void TrvlPrintOptions::Clear() {
  Copies = 1;
  Collate = true;
  PageNumbers.clear();
  // The printer name is the localized "prDefault" resource text, not an empty string.
  Printer = Res("prDefault");
  PrintMode = pmDefault;
  PrintOnSheet = 0;
  PrintPages = ppAll;
  Reverse = false;
  ShowDialog = true;
  SwapPageSize = false;
  PagesOnSheet = 0;
  Duplex = dmNone;
  OutputFileName.clear();
}

TrvlReportOptions::TrvlReportOptions() { Clear(false); }

// When reloading, the descriptive data (author, dates, description, picture and version parts)
// survives. The connection, init string, name and password are cleared either way.
void TrvlReportOptions::Clear(bool reloading) {
  if (!reloading) {
    Author.clear();
    Compressed = false;
    CreateDate = Now();
    Description.clear();
    LastChange = Now();
    Picture.Picture.Clear();
    VersionBuild.clear();
    VersionMajor.clear();
    VersionMinor.clear();
    VersionRelease.clear();
  }
  ConnectionName.clear();
  InitString.clear();
  Name.clear();
  Password.clear();
}

// ------------------------------------------------------------------ report

TrvlReport::TrvlReport(TrvlComponent* owner) : TrvlComponent(owner) {
  // The engine and store come from the factory before Clear, because Clear and later loads use
  // them.
  TrvlEngineParts parts = CreateEngineParts(*this);
  engine_ = std::move(parts.Engine);
  previewPages_ = std::move(parts.PreviewPages);
  Clear();
}

TrvlCustomOutline& TrvlReport::Outline() { return previewPages_->Outline(); }

TrvlReport::~TrvlReport() {
  // The control is told first and the pointer is nulled, so it drops the report before the script,
  // the library and the children go.
  if (TrvlCustomPreview* control = std::exchange(previewControl_, nullptr)) control->ReportDestroyed();
  ClearExpressionCache();
  script_.reset();
  library_.reset();
  // The ancestor's objects live in this tree; the ancestor itself goes last.
  std::vector<TrvlComponent*> children = Objects();
  for (TrvlComponent* c : children) delete c;
}

void TrvlReport::ResetOptions() {
  EngineOptions.Clear();
  PreviewOptions.Clear();
  PrintOptions.Clear();
  ReportOptions.Clear(Reloading);
}

void TrvlReport::Clear() {
  // Inherited children are deleted first, while ancestor_ still marks that they exist, and before
  // the generic clear removes the rest.
  ReleaseAncestor();
  parentReport_.clear();
  TrvlComponent::Clear();
  DataSets.clear();
  Variables.Clear();
  ResetOptions();
  styles_.Clear();
  DataSet = nullptr;
  DataSetName.clear();
  DotMatrixReport = false;
  ScriptLanguage = "PascalScript";
  ScriptText = "begin\r\n\r\nend.";
  sysVariables_.assign(std::begin(kSystemVariables), std::end(kSystemVariables));
  OnRunDialogs.clear();
  OnStartReport.clear();
  OnStopReport.clear();
  pendingDataSets_.clear();
  pendingVariables_.clear();
  // A build puts its template back while its script lives on (the preview
  // still evaluates expressions); the objects are rebound after the reload.
  if (!Reloading) {
    ClearExpressionCache();
    script_.reset();  // it holds the objects just destroyed
    scriptPrepared_ = false;
  }
}

// ------------------------------------------------------------------ data sources

void TrvlReport::AddDataSet(TrvlDataSet* dataSet) {
  // Runs even when the data source is null or already listed.
  ClearExpressionCache();  // names resolve against the list
  if (!dataSet) return;
  // Duplicates are detected by pointer, so adding the same data source twice keeps one entry.
  for (const auto& item : DataSets)
    if (item->DataSet.get() == dataSet) return;
  auto item = std::make_unique<TrvlDataSetItem>();
  item->DataSet = dataSet;
  item->DataSetRef = dataSet->Name();
  item->DataSetName = dataSet->UserName();
  DataSets.push_back(std::move(item));
}

// Matches the user name case-insensitively, skips entries whose data source is unresolved, and
// returns the first match.
TrvlDataSet* TrvlReport::GetDataset(std::string_view alias) const {
  for (const auto& item : DataSets) {
    TrvlDataSet* ds = item->DataSet.get();
    if (ds && SameTextFolded(ds->UserName(), alias)) return ds;
  }
  return nullptr;
}

// Keeps going after a failure, so one call reports every unresolved entry. Each error names the
// user name, or the reference when the user name is empty.
bool TrvlReport::CheckDataSets() {
  bool ok = true;
  for (const auto& item : DataSets) {
    ResolveDataSetItem(*item);
    if (item->DataSet) continue;
    std::string name = item->DataSetName.empty() ? item->DataSetRef : item->DataSetName;
    Errors.Add(Format(Res("clDSNotExist"), {Variant(name)}));
    ok = false;
  }
  return ok;
}

// ------------------------------------------------------------------ property data

void TrvlReport::WritePropData(TrvlPropDataWriter& writer) const {
  // Left and Top are written only when non-zero. Each collection entry is a list holding one long
  // string of serialized properties, which is the shape EntryTexts reads back.
  if (DesignLeft != 0) {
    writer.Record("Left");
    writer.WriteInteger(DesignLeft);
  }
  if (DesignTop != 0) {
    writer.Record("Top");
    writer.WriteInteger(DesignTop);
  }
  TrvlXMLSerializer s;
  auto entry = [&](const TrvlPersistent& item) {
    writer.BeginList();
    writer.WriteLString(s.WriteProperties(item));
    writer.EndList();
  };
  writer.Record("Datasets");
  writer.BeginList();
  for (const auto& item : DataSets) entry(*item);
  writer.EndList();
  writer.Record("Variables");
  writer.BeginList();
  for (int i = 0; i < Variables.Count(); ++i) entry(Variables.Items(i));
  writer.EndList();
  styles_.WriteRecord(writer, s.LegacyEncoding);
}

// Returns false for names it does not handle and for a Left or Top that is not an integer.
bool TrvlReport::ReadPropData(const std::string& name, const TrvlPropValue& value) {
  if (name == "Left" || name == "Top") {
    if (!value.IsInteger()) return false;
    (name == "Left" ? DesignLeft : DesignTop) = static_cast<int>(value.integer);
    return true;
  }
  // Data-source entries name objects that may be read later in the file, so
  // they are applied once the whole tree is there.
  if (name == "Datasets") {
    pendingDataSets_ = EntryTexts(value);
    return true;
  }
  if (name == "Variables") {
    pendingVariables_ = EntryTexts(value);
    return true;
  }
  if (name == "Style") {
    styles_.ReadRecord(value, true);
    return true;
  }
  return false;
}

void TrvlReport::ResolveDataSetItem(TrvlDataSetItem& item) const {
  // Already-resolved items and items without a reference are left alone. Otherwise the report's
  // own objects are searched by reference, then the global list by reference, then the global list
  // by user name.
  if (item.DataSet || item.DataSetRef.empty()) return;
  // A data source of the report itself, else one of the host program.
  auto* ds = dynamic_cast<TrvlDataSet*>(FindObject(item.DataSetRef));
  // Host data sources carry their component name as user name unless renamed.
  if (!ds) ds = TrvlGlobalDataSetList::Instance().Find(item.DataSetRef, this);
  if (!ds) ds = TrvlGlobalDataSetList::Instance().Find(item.DataSetName, this);
  item.DataSet = ds;
}

void TrvlReport::ApplyPendingRecords() {
  TrvlXMLSerializer s;
  s.Owner = this;
  // Replaces both collections entirely, so a file with no such records leaves them empty.
  DataSets.clear();
  for (const std::string& text : pendingDataSets_) {
    auto item = std::make_unique<TrvlDataSetItem>();
    s.ReadPersistentText(*item, text);
    ResolveDataSetItem(*item);
    DataSets.push_back(std::move(item));
  }
  Variables.Clear();
  for (const std::string& text : pendingVariables_) s.ReadPersistentText(Variables.Add(), text);
  // Problems the serializer met while reading the entries become report errors.
  for (const auto& line : s.Errors.Lines()) Errors.Add(line);
  pendingDataSets_.clear();
  pendingVariables_.clear();
}

// ------------------------------------------------------------------ ancestors

std::string TrvlReport::ResolveTemplatePath(const std::string& name) const {
  // Backslashes become slashes. A relative name is tried beside this report's file, then beside
  // the executable, and the first that exists wins. For example, with the file /r/a.rvl and the
  // name "base\b.rvl", /r/base/b.rvl is used if it exists. If no candidate exists, the first
  // candidate is returned; with no candidates, the name itself is returned.
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', '/');
  fs::path p(n);
  if (p.is_absolute()) return n;
  std::vector<fs::path> candidates;
  if (!fileName_.empty()) candidates.push_back(fs::path(fileName_).parent_path() / p);
  std::string exe = ExecutableFolder();
  if (!exe.empty()) candidates.push_back(fs::path(exe) / p);
  std::error_code ec;
  for (const fs::path& c : candidates)
    if (fs::is_regular_file(c, ec)) return c.string();
  return candidates.empty() ? n : candidates.front().string();
}

void TrvlReport::ReleaseAncestor() {
  if (!ancestor_) return;
  std::vector<TrvlComponent*> children = Objects();
  // Only children marked as inherited are deleted; the report's own objects stay.
  for (TrvlComponent* c : children)
    if (c->FromAncestor) delete c;
  ancestor_.reset();
}

void TrvlReport::SetParentReport(const std::string& fileName) {
  // Unchanged only when the same name is already loaded or is empty; the same name whose ancestor
  // failed to load is tried again.
  if (fileName == parentReport_ && (ancestor_ || fileName.empty())) return;
  ReleaseAncestor();
  parentReport_ = fileName;
  if (!fileName.empty()) LoadAncestor(ResolveTemplatePath(fileName));
}

void TrvlReport::LoadAncestor(const std::string& path) {
  std::string key = CanonicalKey(path);
  // The key is already on this thread's loading stack, so the chain leads back into a template
  // being loaded. An error is added and nothing is loaded.
  if (std::find(tLoadingTemplates.begin(), tLoadingTemplates.end(), key) != tLoadingTemplates.end()) {
    Errors.Add(Format(Res("rvlParentCycle"), {Variant(parentReport_)}));
    return;
  }
  auto ancestor = std::make_unique<TrvlReport>();
  // The ancestor stays silent, so its errors are not shown on their own but are copied into this
  // report's errors below.
  ancestor->EngineOptions.NewSilentMode = simSilent;
  try {
    if (!ancestor->LoadFromFile(path, true)) return;
  } catch (const Exception& e) {
    Errors.Add(e.Message());
    return;
  }
  for (const auto& line : ancestor->Errors.Lines()) Errors.Add(line);
  // The ancestor's objects become this report's, marked as inherited.
  for (TrvlComponent* source : ancestor->Objects()) {
    const TrvlClassInfo* cls = source->ClassInfo();
    TrvlComponent* copy = cls ? cls->Create(this) : nullptr;
    if (!copy) continue;
    copy->SetNameUnchecked(source->Name());
    copy->AssignAll(*source, true);
    copy->FromAncestor = true;
    for (TrvlComponent* c : copy->AllObjects()) c->FromAncestor = true;
  }
  ancestor_ = std::move(ancestor);
}

TrvlComponent* TrvlReport::FindAncestorObject(const std::string& name) const {
  // No ancestor object is returned for an empty name or for the report's own name.
  if (!ancestor_ || name.empty() || SameTextFolded(name, Name())) return nullptr;
  return ancestor_->FindObject(name);
}

// ------------------------------------------------------------------ files

bool TrvlReport::LoadFromFile(const std::string& fileName, bool raiseIfMissing) {
  // Clearing first means a missing file or a failed load leaves an empty report. A missing file
  // with raiseIfMissing set falls through to opening the stream.
  Clear();
  fileName_.clear();
  std::error_code ec;
  fs::file_status status = fs::status(fileName, ec);
  if (!fs::is_regular_file(status)) {
    if (!raiseIfMissing) return false;
    // Folders, devices and pipes open for reading here, but are no templates
    // (and a device may never end).
    if (fs::exists(status))
      throw EStreamError(std::string(std::strerror(fs::is_directory(status) ? EISDIR : EINVAL)) + ": " + fileName);
  }
  TFileStream stream(fileName, TFileStream::fmOpenRead);
  // Set before reading, because ResolveTemplatePath uses this file's folder to find the ancestor
  // named inside it.
  fileName_ = fileName;
  // Pushing this file's key lets an ancestor chain that names this file again be detected as a
  // cycle.
  TLoadingScope scope(CanonicalKey(fileName));
  LoadFromStream(stream);
  return true;
}

void TrvlReport::EnsureDataPage() {
  for (TrvlComponent* c : Objects())
    if (dynamic_cast<TrvlDataPage*>(c)) return;
  auto* page = new TrvlDataPage(this);
  // The page is named "Data" unless that name is taken, in which case it gets a generated unique
  // name.
  if (FindObject("Data")) page->CreateUniqueName();
  else page->SetName("Data");
  // To the front of the page list: the serializer writes children in order.
  std::vector<TrvlComponent*> others;
  for (TrvlComponent* c : Objects())
    if (c != page) others.push_back(c);
  for (TrvlComponent* c : others) {
    c->SetParent(nullptr);
    c->SetParent(this);
  }
  // Dialog data components of the report go onto the data page.
  int left = 60;
  std::vector<TrvlComponent*> all = AllObjects();
  // For example, three dialog components end up at left 60, 124 and 188, all at top 20.
  for (TrvlComponent* c : all) {
    if (!dynamic_cast<TrvlDialogComponent*>(c) || c->Parent() == page) continue;
    c->SetParent(page);
    c->SetLeft(left);
    c->SetTop(20);
    left += 64;
  }
}

// Thread-safe reports load one at a time (ancestor loads nest on one thread).
static std::recursive_mutex& TemplateLoadMutex() {
  static std::recursive_mutex m;
  return m;
}

void TrvlReport::LoadFromStream(TStream& stream) {
  std::unique_lock<std::recursive_mutex> lock(TemplateLoadMutex(), std::defer_lock);
  // The lock is taken only for thread-safe reports; otherwise it stays unlocked for the whole
  // load.
  if (EngineOptions.ThreadSafe) lock.lock();
  Errors.Clear();
  // These values belong to the running program rather than the template. They are saved here
  // because reading the file overwrites them, and restored after it.
  std::string password = ReportOptions.PrevPassword;
  TrvlEngineOptions engine = EngineOptions;
  TrvlPreviewOptions preview = PreviewOptions;
  std::string iniFile = IniFile;
  TrvlComponent* previewControl = Preview.get();
  bool oldStyle = OldStyleProgress, showProgress = ShowProgress, storeInDFM = StoreInDFM;
  int designLeft = DesignLeft, designTop = DesignTop;

  try {
    // A read error becomes a report error, and loading goes on with whatever objects were read.
    TrvlComponent::LoadFromStream(stream);
    ApplyPendingRecords();
  } catch (const Exception& e) {
    Errors.Add(e.Message());
  }
  // The design position read from the file is discarded in favour of the value held before
  // loading.
  DesignLeft = designLeft;
  DesignTop = designTop;
  EnsureDataPage();

  TrvlPreviewOptions fromTemplate = PreviewOptions;
  // Of the engine options, only ConvertNulls and DoublePass are taken from the template; the rest
  // return to the pre-load values.
  bool convertNulls = EngineOptions.ConvertNulls, doublePass = EngineOptions.DoublePass;
  EngineOptions = engine;
  EngineOptions.ConvertNulls = convertNulls;
  EngineOptions.DoublePass = doublePass;
  PreviewOptions = preview;
  PreviewOptions.AssignTemplateValues(fromTemplate);
  IniFile = iniFile;
  Preview = previewControl;
  OldStyleProgress = oldStyle;
  ShowProgress = showProgress;
  StoreInDFM = storeInDFM;

  // The file holds the password shifted by -10, so +10 gives the plain text. PrevPassword holds
  // the one accepted before, so reloading a protected template that was already unlocked does not
  // prompt again.
  ReportOptions.Password = ShiftPassword(ReportOptions.Password, 10);
  ReportOptions.PrevPassword = password;
  bool prompted = false;
  if (!ReportOptions.Password.empty() && ReportOptions.Password != password) {
    prompted = true;
    std::string entered;
    TrvlPasswordPrompt prompt;
    {
      std::lock_guard<std::mutex> lock(PromptMutex());
      prompt = Prompt();
    }
    // No prompt installed, a cancelled prompt or a wrong answer all count as failure.
    if (prompt && prompt(entered) && entered == ReportOptions.Password) {
      ReportOptions.PrevPassword = entered;
    } else {
      // On failure the report is cleared, so none of the protected template stays loaded, but the
      // errors collected so far are kept.
      TrvsErrorList kept = Errors;
      Clear();
      Errors = kept;
      Errors.Add(Res("rvlInvalidPassword"));
    }
  }
  // Shown once per load; also for a plain load, so that a template with
  // problems never opens silently in the default message-box mode.
  if (!Errors.Empty() || prompted) ShowErrors();
}

void TrvlReport::SaveToStream(TStream& stream, bool saveChildren, bool forceClassNames,
                              bool serializeDefaultValues) {
  // PrevPassword is set so that reloading what is saved here will not prompt. The password is
  // shifted by -10 for writing, and the preview link is cut so it is not serialized. Both are
  // restored afterwards, also when writing throws.
  ReportOptions.PrevPassword = ReportOptions.Password;
  std::string password = ReportOptions.Password;
  TrvlComponent* previewControl = Preview.get();
  Preview = nullptr;
  ReportOptions.Password = ShiftPassword(password, -10);
  try {
    TrvlXMLSerializer s(&stream);
    s.SerializeDefaultValues = serializeDefaultValues;
    // The callback lets the serializer compare each object with its inherited counterpart.
    if (ancestor_) s.OnGetAncestor = [this](const std::string& name) { return FindAncestorObject(name); };
    s.WriteComponent(this, saveChildren, forceClassNames);
  } catch (...) {
    ReportOptions.Password = password;
    Preview = previewControl;
    throw;
  }
  ReportOptions.Password = password;
  Preview = previewControl;
}

std::string MakeRelativeToFile(const std::string& name, const std::string& baseFile) {
  // Names that do not start with '/', names with a drive letter and empty names are returned as
  // given. For example, the name "/t/base.rvl" with the base file "/t/sub/r.rvl" gives
  // "../base.rvl". A result that cannot be expressed as relative keeps the full name.
  bool driveAbsolute = name.size() > 1 && name[1] == ':';
  if (name.empty() || driveAbsolute || name[0] != '/') return name;
  if (baseFile.empty()) return name;  // a report without a file keeps the full name
  fs::path folder = fs::absolute(fs::path(baseFile)).parent_path().lexically_normal();
  fs::path rel = fs::path(name).lexically_normal().lexically_relative(folder);
  if (rel.empty()) return name;
  return rel.string();
}

void TrvlReport::SaveToFile(const std::string& fileName) {
  // The parent name is rewritten relative to the new file location without reloading the ancestor.
  // The file is then written with children, without forced class names and without default values.
  std::string relative = MakeRelativeToFile(parentReport_, fileName);
  if (relative != parentReport_) parentReport_ = relative;  // the ancestor stays loaded
  SaveFileSafely(fileName, [this](TStream& stream) { SaveToStream(stream, true, false, false); });
}

std::unique_ptr<TrvlSettingsStore> TrvlReport::OpenSettings() const {
  // The folder is the template's own folder, or empty for a report that has no file.
  std::string folder = fileName_.empty() ? std::string() : fs::path(fileName_).parent_path().string();
  return TrvlSettingsStore::Open(IniFile, folder);
}

// ------------------------------------------------------------------ errors

std::string TrvlReport::ErrorsText() const {
  // The header line is followed by each error on its own CRLF-separated line.
  std::string text = Res("clErrors");
  for (const std::string& line : Errors.Lines()) text += "\r\n" + line;
  return text;
}

void TrvlReport::ShowErrors() {
  if (Errors.Empty()) return;
  // Nothing happens when there are no errors. Otherwise the silent mode decides: a message box,
  // nothing, or an exception carrying the whole error text.
  switch (EngineOptions.NewSilentMode) {
    case simMessageBoxes:
      ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), ErrorsText(), mbOK);
      return;
    case simSilent:
      return;
    case simReThrow:
      throw Exception(ErrorsText());
  }
}

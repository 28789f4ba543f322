// Published properties of the report and its option objects, in template order.
#include "rvlClassBuilder.h"
#include "rvlReport.h"

namespace {

// Registers a bool member through a member pointer, so one helper serves every option class; the
// default is handed to the builder as the number 1 or 0, not as a bool.
template <class C>
void Bool(TrvlClassBuilder<C>& b, const std::string& name, bool C::*field, bool def) {
  b.Boolean(name, Get(field), [field](C& c, bool v) { c.*field = v; }).Default(def ? 1 : 0);
}

// The builder passes 64-bit integers to the setter, and the setter casts each one down to the
// member's int.
template <class C>
void Int(TrvlClassBuilder<C>& b, const std::string& name, int C::*field, int def) {
  b.Integer(name, Get(field), [field](C& c, int64_t v) { c.*field = static_cast<int>(v); }).Default(def);
}

template <class C>
void Str(TrvlClassBuilder<C>& b, const std::string& name, std::string C::*field) {
  b.String(name, Get(field), [field](C& c, const std::string& v) { c.*field = v; });
}

// Enums travel as their ordinal in an int64_t. A default of 0 is the first name in the list, for
// example simMessageBoxes for NewSilentMode, zmDefault for ZoomMode, pmDefault for PrintMode and
// ppAll for PrintPages.
template <class C, class E>
void EnumField(TrvlClassBuilder<C>& b, const std::string& name, const TrvlEnumInfo& names, E C::*field) {
  b.Enum(name, names, [field](const C& c) { return static_cast<int64_t>(c.*field); },
         [field](C& c, int64_t v) { c.*field = static_cast<E>(v); })
      .Default(0);
}

// Each enum is registered before the class so that its TrvlEnumInfo can be passed to EnumField.
// The order of the names gives the ordinals, so simSilent, which the report code sets when loading
// quietly, is 1.
void RegisterEngineOptions(TrvlClassRegistry& r) {
  using E = TrvlEngineOptions;
  const TrvlEnumInfo& silent = r.RegisterEnum("TrvlSilentMode", {"simMessageBoxes", "simSilent", "simReThrow"});
  TrvlClassBuilder<E> b(r.Register("TrvlEngineOptions", "TPersistent"));
  Bool(b, "ConvertNulls", &E::ConvertNulls, true);
  Bool(b, "DoublePass", &E::DoublePass, false);
  Int(b, "MaxMemSize", &E::MaxMemSize, 10);
  Bool(b, "PrintIfEmpty", &E::PrintIfEmpty, true);
  // Unlike the fields around it, SilentMode is written through SetSilentMode rather than by
  // assigning the member.
  b.Boolean("SilentMode", &E::SilentMode, &E::SetSilentMode).Default(0);
  EnumField(b, "NewSilentMode", silent, &E::NewSilentMode);
  Str(b, "TempDir", &E::TempDir);
  Bool(b, "UseFileCache", &E::UseFileCache, false);
  // DestroyForms is read and written as a Variant, and values are turned into a bool with
  // AsBoolean. No default is given for it.
  b.ScriptProperty("DestroyForms", "Boolean", [](const E& e) { return e.DestroyForms; },
                   [](E& e, const Variant& v) { e.DestroyForms = v.AsBoolean(); });
}

void RegisterPreviewOptions(TrvlClassRegistry& r) {
  using P = TrvlPreviewOptions;
  // These names are the members of the Buttons set below. The set itself is held as the uint32_t
  // bit field Buttons.
  const TrvlEnumInfo& buttons = r.RegisterEnum(
      "TrvlPreviewButton", {"pbPrint", "pbLoad", "pbSave", "pbExport", "pbZoom", "pbFind", "pbOutline", "pbPageSetup",
                            "pbTools", "pbEdit", "pbNavigator", "pbExportQuick", "pbNoClose", "pbNoFullScreen",
                            "pbNoEmail"});
  const TrvlEnumInfo& zoom = r.RegisterEnum("TrvlZoomMode", {"zmDefault", "zmWholePage", "zmPageWidth", "zmManyPages"});
  TrvlClassBuilder<P> b(r.Register("TrvlPreviewOptions", "TPersistent"));
  Bool(b, "AllowEdit", &P::AllowEdit, true);
  // The set is exchanged as an int64_t and cast back to uint32_t when written; its default comes
  // from kDefaultPreviewButtons.
  b.Set("Buttons", "TrvlPreviewButtons", buttons, [](const P& p) { return static_cast<int64_t>(p.Buttons); },
        [](P& p, int64_t v) { p.Buttons = static_cast<uint32_t>(v); })
      .Default(kDefaultPreviewButtons);
  Bool(b, "DoubleBuffered", &P::DoubleBuffered, true);
  Bool(b, "Maximized", &P::Maximized, true);
  Bool(b, "MDIChild", &P::MDIChild, false);
  Bool(b, "Modal", &P::Modal, true);
  Bool(b, "OutlineExpand", &P::OutlineExpand, true);
  Bool(b, "OutlineVisible", &P::OutlineVisible, false);
  Int(b, "OutlineWidth", &P::OutlineWidth, 120);
  Int(b, "PagesInCache", &P::PagesInCache, 50);
  Bool(b, "ThumbnailVisible", &P::ThumbnailVisible, false);
  Bool(b, "ShowCaptions", &P::ShowCaptions, false);
  // Zoom is a double with no Default call, unlike the bool and int options in this class.
  b.Float("Zoom", Get(&P::Zoom), [](P& p, double v) { p.Zoom = v; });
  EnumField(b, "ZoomMode", zoom, &P::ZoomMode);
  Bool(b, "PictureCacheInFile", &P::PictureCacheInFile, false);
}

void RegisterPrintOptions(TrvlClassRegistry& r) {
  using P = TrvlPrintOptions;
  const TrvlEnumInfo& modes = r.RegisterEnum("TrvlPrintMode", {"pmDefault", "pmSplit", "pmJoin", "pmScale"});
  const TrvlEnumInfo& pages = r.RegisterEnum("TrvlPrintPages", {"ppAll", "ppOdd", "ppEven"});
  TrvlClassBuilder<P> b(r.Register("TrvlPrintOptions", "TPersistent"));
  Int(b, "Copies", &P::Copies, 1);
  Bool(b, "Collate", &P::Collate, true);
  Str(b, "PageNumbers", &P::PageNumbers);
  Str(b, "Printer", &P::Printer);
  EnumField(b, "PrintMode", modes, &P::PrintMode);
  Int(b, "PrintOnSheet", &P::PrintOnSheet, 0);
  EnumField(b, "PrintPages", pages, &P::PrintPages);
  Bool(b, "Reverse", &P::Reverse, false);
  Bool(b, "ShowDialog", &P::ShowDialog, true);
}

void RegisterReportOptions(TrvlClassRegistry& r) {
  using O = TrvlReportOptions;
  TrvlClassBuilder<O> b(r.Register("TrvlReportOptions", "TPersistent"));
  Str(b, "Author", &O::Author);
  Bool(b, "Compressed", &O::Compressed, false);
  Str(b, "ConnectionName", &O::ConnectionName);
  // The date is kept as a double and published under the type name TDateTime, as LastChange is
  // below.
  b.Float("CreateDate", Get(&O::CreateDate), [](O& o, double v) { o.CreateDate = v; }, "TDateTime");
  b.Strings("Description", Get(&O::Description), [](O& o, const std::string& v) { o.Description = v; });
  Str(b, "InitString", &O::InitString);
  Str(b, "Name", &O::Name);
  b.Float("LastChange", Get(&O::LastChange), [](O& o, double v) { o.LastChange = v; }, "TDateTime");
  Str(b, "Password", &O::Password);
  // Picture is stored only when it holds an image. The check receives the options as a
  // TrvlPersistent and casts it back to TrvlReportOptions to reach the picture.
  b.Object("Picture", "TPicture", [](O& o) -> TrvlPersistent& { return o.Picture; })
      .StoredIf([](const TrvlPersistent& o) { return !static_cast<const O&>(o).Picture.Picture.Empty(); });
  Str(b, "VersionBuild", &O::VersionBuild);
  Str(b, "VersionMajor", &O::VersionMajor);
  Str(b, "VersionMinor", &O::VersionMinor);
  Str(b, "VersionRelease", &O::VersionRelease);
}

void RegisterDataSetItem(TrvlClassRegistry& r) {
  using I = TrvlDataSetItem;
  TrvlClassBuilder<I> b(r.Register("TrvlDataSetItem", "TPersistent"));
  // Held as text: the data source usually belongs to the host program and is
  // looked up by the report after loading.
  b.String("DataSet", &I::DataSetText, [](I& i, const std::string& v) {
    // Clearing the pointer leaves the text in DataSetRef as the item's only reference to its
    // source until the report resolves it.
    i.DataSet = nullptr;
    i.DataSetRef = v;
  });
  Str(b, "DataSetName", &I::DataSetName);
}

void RegisterReport(TrvlClassRegistry& r) {
  using R = TrvlReport;
  // The factory lets the registry create a report under a given owner component when it reads one.
  TrvlClassBuilder<R> b(r.Register("TrvlReport", "TrvlComponent", [](TrvlComponent* o) { return new R(o); }));
  Str(b, "Version", &R::Version);
  // ParentReport is written through SetParentReport, the same call InheritFromBase uses to attach
  // a base and then checks with ParentReportObject.
  b.String("ParentReport", &R::ParentReport, &R::SetParentReport);
  // DataSet and Preview are references to other components, not nested objects: the getter gives
  // the raw pointer and the setter assigns one.
  b.Reference<TrvlDataSet>("DataSet", "TrvlDataSet", [](const R& x) { return x.DataSet.get(); },
                           [](R& x, TrvlDataSet* d) { x.DataSet = d; });
  Str(b, "DataSetName", &R::DataSetName);
  Bool(b, "DotMatrixReport", &R::DotMatrixReport, false);
  // Nested option objects are handed out by reference, and their own properties come from the
  // classes registered earlier in this file.
  b.Object("EngineOptions", "TrvlEngineOptions", [](R& x) -> TrvlPersistent& { return x.EngineOptions; });
  Str(b, "IniFile", &R::IniFile);
  Bool(b, "OldStyleProgress", &R::OldStyleProgress, false);
  b.Reference<TrvlComponent>("Preview", "TrvlComponent", [](const R& x) { return x.Preview.get(); },
                             [](R& x, TrvlComponent* p) { x.Preview = p; });
  b.Object("PreviewOptions", "TrvlPreviewOptions", [](R& x) -> TrvlPersistent& { return x.PreviewOptions; });
  b.Object("PrintOptions", "TrvlPrintOptions", [](R& x) -> TrvlPersistent& { return x.PrintOptions; });
  b.Object("ReportOptions", "TrvlReportOptions", [](R& x) -> TrvlPersistent& { return x.ReportOptions; });
  Str(b, "ScriptLanguage", &R::ScriptLanguage);
  b.Strings("ScriptText", Get(&R::ScriptText), [](R& x, const std::string& v) { x.ScriptText = v; });
  Bool(b, "ShowProgress", &R::ShowProgress, true);
  Bool(b, "StoreInDFM", &R::StoreInDFM, true);
  // These three handlers are held as text and stored on the report. The names in the loop below
  // are only declared as TNotifyEvent callbacks, with no accessors.
  b.Event("OnRunDialogs", Get(&R::OnRunDialogs), [](R& x, const std::string& v) { x.OnRunDialogs = v; });
  b.Event("OnStartReport", Get(&R::OnStartReport), [](R& x, const std::string& v) { x.OnStartReport = v; });
  b.Event("OnStopReport", Get(&R::OnStopReport), [](R& x, const std::string& v) { x.OnStopReport = v; });
  for (const char* name : {"OnAfterPrint", "OnBeforeConnect", "OnAfterDisconnect", "OnBeforePrint", "OnBeginDoc",
                           "OnClickObject", "OnDblClickObject", "OnEndDoc", "OnGetValue", "OnManualBuild",
                           "OnMouseOverObject", "OnPreview", "OnPrintPage", "OnPrintReport", "OnAfterPrintReport",
                           "OnProgressStart", "OnProgress", "OnProgressStop", "OnUserFunction", "OnLoadTemplate",
                           "OnClosePreview", "OnReportPrint", "OnAfterScriptCompile"})
    b.Callback(name, "TNotifyEvent");
  // Calc passes its one string argument to Evaluate, with true as the second argument.
  b.Method("function Calc(const Expr: String): Variant",
           [](R& x, TrvsCall& c) { return x.Evaluate(c.Args[0].AsString(), true); });
  // Setting Terminated to true through SetTerminated also stops a running script, not just the
  // flag.
  b.ScriptProperty(
      "Terminated", "Boolean", [](const R& x) { return x.Terminated(); },
      [](R& x, const Variant& v) { x.SetTerminated(v.AsBoolean()); });
}

}  // namespace

// The option classes and TrvlDataSetItem are registered ahead of TrvlReport, whose Object
// properties refer to them by class name.
void RegisterReportClasses(TrvlClassRegistry& registry) {
  RegisterEngineOptions(registry);
  RegisterPreviewOptions(registry);
  RegisterPrintOptions(registry);
  RegisterReportOptions(registry);
  RegisterDataSetItem(registry);
  RegisterReport(registry);
}

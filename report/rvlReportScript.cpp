// Building a report: the script it runs (its objects, Get, Set, IIF and the
// aggregates), the build pipeline up to the engine, and the preview and
// designer through the installed windows.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "rvlBand.h"
#include "rvlEngineIntf.h"
#include "rvlPreviewIntf.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlScriptClasses.h"
#include "rvs_datetime.h"
#include "rvs_exception.h"
#include "rvs_format.h"
#include "rvs_script.h"
#include "rvs_scriptexec.h"
#include "rvs_stream.h"

namespace fs = std::filesystem;

namespace {

TrvlReportWindows* gWindows = nullptr;

std::string Res(const std::string& key) { return TrvlResources::Instance().Get(key); }

// What the report adds to its script is tagged with this owner.
constexpr intptr_t kReportOwner = 2;

}  // namespace

TrvlReportWindows* SetReportWindows(TrvlReportWindows* windows) {
  TrvlReportWindows* previous = gWindows;
  gWindows = windows;
  return previous;
}
TrvlReportWindows* ReportWindows() { return gWindows; }

TrvsScript& TrvlReport::Script() {
  if (!library_) {
    library_ = std::make_unique<TrvsScript>();
    library_->ExtendedCharset = true;
    library_->Host = &ReportHostServices();
    AddReportLibrary(*library_);
  }
  if (!script_) {
    script_ = std::make_unique<TrvsScript>(library_.get());
    script_->ExtendedCharset = true;
  }
  return *script_;
}

void TrvlReport::SetTerminated(bool value) {
  terminated_ = value;
  if (value && script_) script_->Terminate();
}

// The main body, or a routine called from outside (an event handler).
bool TrvlReport::ScriptRunning() const {
  return script_ && (script_->IsRunning || (script_->ActiveProgram && script_->ActiveProgram != script_.get()));
}

bool TrvlReport::KeepFreedUntilRunEnds(TrvlComponent* c) {
  if (!engine_ || !engine_->Busy) return false;
  c->SetVisible(false);
  freedDuringRun_.push_back(c->Handle());
  return true;
}

void TrvlReport::DeleteFreedObjects() {
  std::vector<uint32_t> handles;
  handles.swap(freedDuringRun_);
  for (uint32_t h : handles) {
    TrvsObject* o = nullptr;
    try {
      o = LookupObject(h);
    } catch (const Exception&) {
      continue;  // went with a parent freed before it
    }
    delete o;
  }
}

// ------------------------------------------------------------------ the script

void TrvlReport::AddScriptRoutines() {
  TrvsScript& s = *script_;
  s.AddObject("Report", this);
  s.AddObject("Engine", engine_.get());
  s.AddObject("Outline", &Outline());
  s.AddVariable("Value", "Variant", Variant::Null());
  s.AddVariable("Self", "TrvlView", Variant::Null());
  // A variable's value may be an expression that calls script routines.
  TrvsMethodVariable* get = s.AddMethod("function Get(Name: String): Variant", [this](TrvsCall& c) {
    return c.Args[0].IsString() ? GetVariable(c.Args[0].RawString()) : GetVariable(c.Args[0].AsString());
  });
  get->RunsScript = true;
  // <Source."Field"> and <Line#> as an expression writes them: a field or a
  // system variable, which the host's value callback never answers, is found
  // once per place it is named instead of by its name at every evaluation.
  get->Bind = [this](const std::vector<Variant>& args) -> std::function<Variant()> {
    if (args.size() != 1 || !args[0].IsString()) return {};
    const std::string name = args[0].RawString();
    const TrvlExprEntry* entry = ResolveName(name);
    if (!entry || (entry->Kind != TrvlExprEntry::ekField && entry->Kind != TrvlExprEntry::ekSystem)) return {};
    if (entry->Kind == TrvlExprEntry::ekSystem) return [this, system = entry->System] { return SystemValue(system); };
    return [this, name, source = entry->DataSet, field = entry->Name]() -> Variant {
      if (TrvlDataSet* ds = source.get()) return FieldValue(*ds, field);
      return GetVariable(name);  // the source is gone: as the name resolves now
    };
  };
  s.AddMethod("procedure Set(Name: String; Value: Variant)", [this](TrvsCall& c) {
    Variables.Set(c.Args[0].AsString(), c.Args[1]);
    return Variant();
  });
  // Macro functions receive their arguments as source texts.
  s.AddMethod("macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", [this](TrvsCall& c) {
    // The texts arrive as strings; read them in place.
    return Calc(Calc(c.Args[0].RawString()).AsBoolean() ? c.Args[1].RawString() : c.Args[2].RawString());
  });
  for (const char* name : {"SUM", "AVG", "MIN", "MAX"})
    s.AddMethod(std::string("macrofunction ") + name + "(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                [this, name](TrvsCall& c) {
                  return Aggregate(name, {c.Args[0].AsString(), c.Args[1].AsString(), c.Args[2].AsString()});
                });
  s.AddMethod("macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", [this](TrvsCall& c) {
    return Aggregate("COUNT", {std::string(), c.Args[0].AsString(), c.Args[1].AsString()});
  });
}

// args: expression text, band argument text, flags argument text.
Variant TrvlReport::Aggregate(const std::string& name, const std::vector<std::string>& args) {
  TrvlBand* band = nullptr;
  if (!args[1].empty() && args[1] != "0") {
    Variant b = Calc(args[1]);
    if (b.Type() == varDispatch) band = dynamic_cast<TrvlBand*>(VariantToObject(b));
    else if (b.IsString()) band = dynamic_cast<TrvlBand*>(FindObject(b.AsString()));
  }
  int flags = args[2].empty() ? 0 : static_cast<int>(Calc(args[2]).AsInt64());
  return engine_->AggregateValue(name, args[0], band, flags);
}

bool TrvlReport::PrepareScript() {
  ClearExpressionCache();
  script_.reset();  // removes everything added before
  TrvsScript& s = Script();
  s.SyntaxType = ScriptLanguage;
  intptr_t saved = s.CurrentOwner;
  s.CurrentOwner = kReportOwner;
  for (TrvlComponent* c : AllObjects()) {
    c->DesignMode = false;
    if (!c->Name().empty() && !s.FindLocal(c->Name())) s.AddObject(c->Name(), c);
  }
  AddScriptRoutines();
  s.CurrentOwner = saved;
  scriptPrepared_ = true;
  s.SetText(ScriptText);
  if (s.Compile()) return true;
  Errors.Add(Format(Res("clScrError"), {Variant(s.ErrorPosition), Variant(s.ErrorMessage)}));
  return false;
}

// After the template was put back: the script's object names refer to the
// new objects (the old ones are gone, and their handles with them).
void TrvlReport::RebindScriptObjects() {
  if (!script_) return;
  for (TrvlComponent* c : AllObjects()) {
    if (c->Name().empty()) continue;
    TrvsCustomVariable* v = script_->FindLocal(c->Name());
    if (v && v->OwnerTag == kReportOwner && v->Value.Type() == varDispatch) v->Value = ObjectToVariant(c);
  }
}

Variant TrvlReport::DoParamEvent(const std::string& procName, const std::vector<Variant>& params, bool force) {
  std::vector<Variant> args = params;
  return DoVarParamEvent(procName, args, force);
}

Variant TrvlReport::DoVarParamEvent(const std::string& procName, std::vector<Variant>& params, bool force) {
  if (procName.empty() || !script_ || !(force || engine_->Busy)) return Variant::Null();
  auto* proc = dynamic_cast<TrvsProcVariable*>(script_->FindLocal(procName));
  if (!proc) return Variant::Null();
  const size_t given = params.size();
  for (size_t i = params.size(); i < proc->Params.size(); ++i) params.push_back(proc->Params[i]->DefaultValue);
  Variant result = proc->Invoke(params);
  params.resize(given);
  return result;
}

// ------------------------------------------------------------------ building

bool TrvlReport::StartRun() {
  // A data source the host owns (no report above it) tells the report that
  // runs it of the fields it is asked for and does not have.
  for (const auto& item : DataSets)
    if (TrvlDataSet* ds = item->DataSet.get(); ds && !dynamic_cast<TrvlDataSetReport*>(ds->Report()))
      ds->SetWorkReport(this);
  if (OnBeginDoc) OnBeginDoc(*this);
  if (!PrepareScript()) return false;
  if (OnAfterScriptCompile) OnAfterScriptCompile(*this);
  Counters.StartDateTime = Now();
  if (TrvsStatement* main = script_->MainStatement(); main && !main->Children.empty()) {
    script_->Execute();
    if (terminated_) return false;
  }
  return true;
}

bool TrvlReport::RunBuild() {
  // The linked preview is the progress display: it shows the pages as they
  // are produced, and is told of the end however the build ends.
  TrvlCustomPreview* preview = previewControl_;
  struct Progress {
    TrvlReport& report;
    TrvlCustomPreview* preview;
    ~Progress() {
      report.buildingIntoPreview_ = false;
      // The control may have been destroyed while the build let the user
      // interface run: only the one still linked hears of the end.
      if (preview && report.previewControl_ == preview) preview->ProgressStop();
    }
  } progress{*this, preview};
  if (preview) {
    buildingIntoPreview_ = true;
    preview->ProgressStart();
  }
  if (!StartRun() || !engine_->Run()) return false;
  if (OnEndDoc) OnEndDoc(*this);
  return true;
}

void TrvlReport::PageBuilt(int index) {
  if (buildingIntoPreview_ && previewControl_) previewControl_->ProgressStep(index);
}

void TrvlReport::SetPreviewControl(TrvlCustomPreview* control) {
  if (previewControl_ == control) return;
  previewControl_ = control;
  if (!control) buildingIntoPreview_ = false;
  if (control) control->InitPreview();
}

bool TrvlReport::BuildReport(bool clearLastReport) {
  if (clearLastReport) previewPages_->Clear();
  PrintOptions.Duplex = dmNone;
  Errors.Clear();
  terminated_ = false;
  bool result = false;
  if (CheckDataSets()) {
    // The build may change the objects (scripts move and rename them); the
    // template is kept and put back afterwards.
    std::unique_ptr<TMemoryStream> kept;
    std::string keptFile;
    std::string password = ReportOptions.Password;
    if (EngineOptions.RestoreAfterRun) {
      ReportOptions.Password.clear();
      try {
        if (EngineOptions.UseFileCache) {
          fs::path dir = EngineOptions.TempDir.empty() ? fs::temp_directory_path() : fs::path(EngineOptions.TempDir);
          // Unique among processes sharing TempDir and reports of this one.
          keptFile = (dir / ("rvl" + std::to_string(getpid()) + "_" +
                             std::to_string(reinterpret_cast<uintptr_t>(this)) + ".tmp"))
                         .string();
          TFileStream file(keptFile, TFileStream::fmCreate);
          SaveToStream(file);
        } else {
          kept = std::make_unique<TMemoryStream>();
          SaveToStream(*kept);
        }
      } catch (const Exception& e) {
        Errors.Add(e.Message());
      }
      ReportOptions.Password = password;
    }
    if (Errors.Empty()) {
      try {
        result = RunBuild();
      } catch (const Exception& e) {
        Errors.Add(e.Message());
      }
    }
    if (kept || !keptFile.empty()) {
      TrvsErrorList afterBuild = Errors;
      TrvlSilentMode mode = EngineOptions.NewSilentMode;
      EngineOptions.NewSilentMode = simSilent;  // the build's errors are shown below, once
      Reloading = true;
      try {
        Clear();
        if (kept) {
          kept->SetPosition(0);
          LoadFromStream(*kept);
        } else {
          TFileStream file(keptFile, TFileStream::fmOpenRead);
          LoadFromStream(file);
        }
      } catch (const Exception& e) {
        afterBuild.Add(e.Message());
      }
      Reloading = false;
      RebindScriptObjects();
      EngineOptions.NewSilentMode = mode;
      ReportOptions.Password = ReportOptions.PrevPassword = password;
      if (!keptFile.empty()) std::remove(keptFile.c_str());
      Errors = afterBuild;
    }
  }
  if (!Errors.Empty()) {
    result = false;
    ShowErrors();
  }
  return result;
}

// ------------------------------------------------------------------ windows

void TrvlReport::ShowReport(bool clearLastReport) {
  // A preview control of the host (or a preview window still open) shows
  // the pages while they are built.
  if (previewControl_) {
    if (BuildReport(clearLastReport)) ShowBuiltReport();
    return;
  }
  if (!gWindows) {
    BuildReport(clearLastReport);
    return;
  }
  if (clearLastReport) previewPages_->Clear();
  gWindows->BuildAndShowPreview(*this);
}

std::unique_ptr<TrvlDialogWindow> TrvlReportWindows::CreateDialogWindow(TrvlDialogPage&) { return nullptr; }

void TrvlReportWindows::BuildAndShowPreview(TrvlReport& report) {
  if (report.BuildReport(false)) ShowPreview(report);
}

void TrvlReport::ShowBuiltReport() {
  if (previewControl_) previewControl_->InitPreview();
  else if (gWindows) gWindows->ShowPreview(*this);
}

void TrvlReport::OpenDesigner(bool modal, bool mdiChild) {
  if (!gWindows || gWindows->DesignerOpen(*this)) return;
  Modified = false;
  gWindows->OpenDesigner(*this, modal, mdiChild);
}

bool TrvlReport::DesignReportModal() {
  if (!gWindows || gWindows->DesignerOpen(*this)) return false;
  Modified = false;
  return gWindows->OpenDesigner(*this, true, false);
}

// The module rvs_iinirtti: ini files for scripts (TIniFile, TMemIniFile)
// through the settings store, so a value starting with \Software\ is a
// branch of the user's settings and any other must be an .ini path; the
// report's host services that route the script dialogs to the message-box
// hook.
#include "rvlMessageBox.h"
#include "rvlScriptClasses.h"
#include "rvlSettings.h"
#include "rvs_iclasses.h"
#include "rvs_rtti.h"
#include "rvs_sysfunctions.h"
#include "rvs_datetime.h"
#include "rvs_hex.h"
#include "rvs_stream.h"
#include "rvs_sysutils.h"

namespace {

// Script object behind TIniFile and TMemIniFile. It owns the settings store opened for FileName,
// and Memory selects TMemIniFile behaviour, where changes stay in the store until UpdateFile, Free
// or destruction.
class TrvlIniObject : public TrvsObject {
 public:
  TrvlIniObject(std::string fileName, bool memory)
      : FileName(std::move(fileName)), Memory(memory), Store(TrvlSettingsStore::Open(FileName)) {}
  // Flushing here writes pending TMemIniFile changes even when the script never calls Free.
  ~TrvlIniObject() override {
    try {
      Store->Flush();
    } catch (...) {
      // Settings are never worth a crash (the store says the same).
    }
  }
  std::string ScriptClassName() const override { return Memory ? "TMemIniFile" : "TIniFile"; }
  // Free writes what is not written yet and says so when it cannot; the
  // object then stays, so nothing is lost silently.
  void ScriptFree() override {
    // An object the script does not own is neither flushed nor deleted by Free.
    if (!ScriptOwned) return;
    Store->Flush();
    delete this;
  }
  std::string FileName;
  bool Memory;
  std::unique_ptr<TrvlSettingsStore> Store;
  // TIniFile works on the file: every change is written at once.
  void Changed() {
    if (!Memory) Store->Flush();
  }
};

// Every method goes through this check, so calling one on nil or on an object of another class
// raises a script error.
TrvlIniObject& Ini(TrvsCall& c) {
  auto* o = dynamic_cast<TrvlIniObject*>(c.Object());
  if (!o) throw EScriptError("Access to '" + c.Method->Name + "' of a nil object");
  return *o;
}

std::string A(TrvsCall& c, size_t i) { return c.Args[i].AsString(); }

// Replaces the list's contents with `lines` rather than appending.
void Fill(TrvsCall& c, size_t listArg, const std::vector<std::string>& lines) {
  TrvsStringList& l = StringListArg(c.Args[listArg]);
  l.Clear();
  for (const std::string& s : lines) l.Add(s);
}

// Gives "key=value" lines in the section's key order.
std::vector<std::string> SectionValues(TrvlIniObject& o, const std::string& section) {
  std::vector<std::string> out;
  for (const std::string& key : o.Store->ReadSection(section)) out.push_back(key + "=" + o.Store->ReadString(section, key));
  return out;
}

class TFunctions : public TrvsRTTIModule {
 public:
  explicit TFunctions(TrvsScript& s) : TrvsRTTIModule(s) {
    TrvsClassVariable* c = s.AddClass("TCustomIniFile", "TObject");
    // When AddClass gives no class, none of the ini classes are registered.
    if (!c) return;
    c->AddConstructor(s, "constructor Create(const FileName: String)", [](TrvsCall& k) {
      // The file permission check runs before the store is opened, and the message names the class
      // actually created.
      CheckScriptMayUseFiles(k.Class ? k.Class->Name + ".Create" : std::string("TCustomIniFile.Create"));
      // Only TMemIniFile defers writing; TIniFile and TCustomIniFile write through on every
      // change.
      bool memory = k.Class && k.Class->Name == "TMemIniFile";
      auto* o = new TrvlIniObject(k.Args[0].AsString(), memory);
      // ScriptOwned lets ScriptFree flush and delete the object.
      o->ScriptOwned = true;
      k.Script->Adopt(o);
      return ObjectToVariant(o);
    });
    // Methods are registered on TCustomIniFile, which TMemIniFile and TIniFile are added under
    // below.
    auto m = [&](const char* d, TrvsMethodHandler h) { c->AddMethod(s, d, std::move(h)); };
    m("function ReadString(const Section, Ident, Default: String): String",
      [](TrvsCall& k) { return Variant(Ini(k).Store->ReadString(A(k, 0), A(k, 1), A(k, 2))); });
    m("procedure WriteString(const Section, Ident, Value: String)", [](TrvsCall& k) {
      Ini(k).Store->WriteString(A(k, 0), A(k, 1), A(k, 2));
      Ini(k).Changed();
      return Variant();
    });
    m("function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
      [](TrvsCall& k) { return Variant(Ini(k).Store->ReadInteger(A(k, 0), A(k, 1), k.Args[2].AsInteger())); });
    m("procedure WriteInteger(const Section, Ident: String; Value: LongInt)", [](TrvsCall& k) {
      Ini(k).Store->WriteInteger(A(k, 0), A(k, 1), k.Args[2].AsInteger());
      Ini(k).Changed();
      return Variant();
    });
    m("function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
      [](TrvsCall& k) { return Variant(Ini(k).Store->ReadBool(A(k, 0), A(k, 1), k.Args[2].AsBoolean())); });
    m("procedure WriteBool(const Section, Ident: String; Value: Boolean)", [](TrvsCall& k) {
      Ini(k).Store->WriteBool(A(k, 0), A(k, 1), k.Args[2].AsBoolean());
      Ini(k).Changed();
      return Variant();
    });
    m("function ReadFloat(const Section, Name: String; Default: Double): Double",
      [](TrvsCall& k) { return Variant(Ini(k).Store->ReadFloat(A(k, 0), A(k, 1), k.Args[2].AsDouble())); });
    m("procedure WriteFloat(const Section, Name: String; Value: Double)", [](TrvsCall& k) {
      Ini(k).Store->WriteFloat(A(k, 0), A(k, 1), k.Args[2].AsDouble());
      Ini(k).Changed();
      return Variant();
    });
    m("function SectionExists(const Section: String): Boolean",
      [](TrvsCall& k) { return Variant(Ini(k).Store->SectionExists(A(k, 0))); });
    m("procedure ReadSection(const Section: String; Strings: TStrings)", [](TrvsCall& k) {
      Fill(k, 1, Ini(k).Store->ReadSection(A(k, 0)));
      return Variant();
    });
    m("procedure ReadSectionValues(const Section: String; Strings: TStrings)", [](TrvsCall& k) {
      Fill(k, 1, SectionValues(Ini(k), A(k, 0)));
      return Variant();
    });
    m("procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)", [](TrvsCall& k) {
      std::vector<std::string> values;
      // Values only, without the keys, in the section's key order.
      for (const std::string& key : Ini(k).Store->ReadSection(A(k, 0))) values.push_back(Ini(k).Store->ReadString(A(k, 0), key));
      Fill(k, 1, values);
      return Variant();
    });
    m("procedure EraseSection(const Section: String)", [](TrvsCall& k) {
      Ini(k).Store->EraseSection(A(k, 0));
      Ini(k).Changed();
      return Variant();
    });
    m("procedure DeleteKey(const Section, Ident: String)", [](TrvsCall& k) {
      Ini(k).Store->DeleteKey(A(k, 0), A(k, 1));
      Ini(k).Changed();
      return Variant();
    });
    m("procedure UpdateFile", [](TrvsCall& k) { Ini(k).Store->Flush(); return Variant(); });
    m("procedure WriteTStrings(const Section: String; Value: TStrings; IsClear: Boolean = True)", [](TrvsCall& k) {
      TrvlIniObject& o = Ini(k);
      TrvsStringList& l = StringListArg(k.Args[1]);
      // IsClear first erases the whole section, so entries beyond the new count do not linger.
      if (k.Args[2].AsBoolean()) o.Store->EraseSection(A(k, 0));
      // Items are stored as Items0..ItemsN-1 plus Count: the list ["a","b"] gives Items0=a,
      // Items1=b and Count=2.
      for (int i = 0; i < l.Count(); ++i) o.Store->WriteString(A(k, 0), "Items" + std::to_string(i), l.Get(i));
      o.Store->WriteInteger(A(k, 0), "Count", l.Count());
      o.Changed();
      return Variant();
    });
    m("function ReadTStrings(const Section: String; Value: TStrings; IsClear: Boolean = True): Integer", [](TrvsCall& k) {
      TrvlIniObject& o = Ini(k);
      TrvsStringList& l = StringListArg(k.Args[1]);
      // A missing Count reads as 0, so a section never written this way fills nothing. IsClear
      // clears the list even then.
      int count = o.Store->ReadInteger(A(k, 0), "Count", 0);
      if (k.Args[2].AsBoolean()) l.Clear();
      for (int i = 0; i < count; ++i) l.Add(o.Store->ReadString(A(k, 0), "Items" + std::to_string(i)));
      return Variant(0);
    });
    m("function ValueExists(const Section, Ident: String): Boolean",
      [](TrvsCall& k) { return Variant(Ini(k).Store->ValueExists(A(k, 0), A(k, 1))); });
    m("procedure ReadSections(Strings: TStrings)", [](TrvsCall& k) {
      Fill(k, 0, Ini(k).Store->Sections());
      return Variant();
    });
    // Dates and times as the user's short date and long time text.
    struct DateKind {
      const char* read;
      const char* write;
      std::string (*text)(TDateTime);
      bool (*parse)(std::string_view, TDateTime&);
    };
    // The array is static because the lambdas below keep references to its elements after the
    // constructor returns.
    static const DateKind kDates[] = {
        {"function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
         "procedure WriteDate(const Section, Name: String; Value: TDateTime)", DateToStr, TryStrToDate},
        {"function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
         "procedure WriteDateTime(const Section, Name: String; Value: TDateTime)", DateTimeToStr, TryStrToDateTime},
        {"function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
         "procedure WriteTime(const Section, Name: String; Value: TDateTime)", TimeToStr, TryStrToTime},
    };
    for (const DateKind& d : kDates) {
      m(d.read, [&d](TrvsCall& k) {
        TDateTime value = 0;
        std::string text = Ini(k).Store->ReadString(A(k, 0), A(k, 1));
        // Empty or unparsable text gives the Default argument.
        return Variant(!text.empty() && d.parse(text, value) ? value : k.Args[2].AsDouble());
      });
      m(d.write, [&d](TrvsCall& k) {
        Ini(k).Store->WriteString(A(k, 0), A(k, 1), d.text(k.Args[2].AsDouble()));
        Ini(k).Changed();
        return Variant();
      });
    }
    // Binary values as hexadecimal text; reading appends to the stream.
    m("function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer", [](TrvsCall& k) {
      std::string bytes = HexDecode(Ini(k).Store->ReadString(A(k, 0), A(k, 1)), A(k, 1));
      StreamArg(k.Args[2]).WriteString(bytes);
      // The result is the number of decoded bytes appended to the stream.
      return Variant(static_cast<int64_t>(bytes.size()));
    });
    m("procedure WriteBinaryStream(const Section, Name: String; Value: TStream)", [](TrvsCall& k) {
      TStream& from = StreamArg(k.Args[2]);
      // Rewinding writes the whole stream whatever its current position.
      from.SetPosition(0);
      Ini(k).Store->WriteString(A(k, 0), A(k, 1), HexEncode(from.ReadRest()));
      Ini(k).Changed();
      return Variant();
    });
    m("procedure SaveIniFileToStream(oStream: TStream)", [](TrvsCall& k) {
      // An empty, null or nil stream argument is ignored.
      if (!k.Args[0].IsEmptyOrNull() && VariantToObject(k.Args[0])) StreamArg(k.Args[0]).WriteString(Ini(k).Store->Text());
      return Variant();
    });
    m("procedure LoadIniFileFromStream(oStream: TStream)", [](TrvsCall& k) {
      if (k.Args[0].IsEmptyOrNull() || !VariantToObject(k.Args[0])) return Variant();
      // Replaces the whole store with the stream's remaining text, and Changed then writes it
      // through for TIniFile.
      Ini(k).Store->SetText(StreamArg(k.Args[0]).ReadRest());
      Ini(k).Changed();
      return Variant();
    });
    c->AddProperty("FileName", "String", [](TrvsCall& k) { return Variant(Ini(k).FileName); });
    TrvsClassVariable* mem = s.AddClass("TMemIniFile", "TCustomIniFile");
    if (mem) {
      mem->AddMethod(s, "procedure Clear", [](TrvsCall& k) { Ini(k).Store->Clear(); return Variant(); });
      mem->AddMethod(s, "procedure GetStrings(List: TStrings)", [](TrvsCall& k) {
        StringListArg(k.Args[0]).SetText(Ini(k).Store->Text());
        return Variant();
      });
      mem->AddMethod(s, "procedure SetStrings(List: TStrings)", [](TrvsCall& k) {
        Ini(k).Store->SetText(StringListArg(k.Args[0]).Text());
        return Variant();
      });
    }
    s.AddClass("TIniFile", "TCustomIniFile");
  }
};

// Factory that the module registry calls with the script to register the classes on.
std::unique_ptr<TrvsRTTIModule> NewIniModule(TrvsScript& s) { return std::make_unique<TFunctions>(s); }

// Script dialog kinds mtWarning .. mtCustom and buttons mbYes, mbNo, mbOK,
// mbCancel (bits 0..3) as the message-box hook knows them.
TrvlMsgKind KindOf(int dlgType) {
  // Dialog types other than 0, 1 and 3 are shown as information.
  switch (dlgType) {
    case 0: return TrvlMsgKind::mkWarning;
    case 1: return TrvlMsgKind::mkError;
    case 3: return TrvlMsgKind::mkConfirmation;
    default: return TrvlMsgKind::mkInformation;
  }
}
int ButtonsOf(int scriptButtons) {
  int b = 0;
  if (scriptButtons & 1) b |= mbYes;
  if (scriptButtons & 2) b |= mbNo;
  if (scriptButtons & 4) b |= mbOK;
  if (scriptButtons & 8) b |= mbCancel;
  // With no known bit set the dialog still gets an OK button; for example, buttons 3 give mbYes |
  // mbNo.
  return b ? b : mbOK;
}
}  // namespace

TrvsHostServices& ReportHostServices() {
  // Built once on first use by the immediately invoked lambda, and every call returns the same
  // object.
  static TrvsHostServices services = [] {
    TrvsHostServices h;
    h.ShowMessage = [](const std::string& text) { ShowMessageBox(TrvlMsgKind::mkInformation, "", text, mbOK); };
    h.MessageDlg = [](const std::string& text, int dlgType, int buttons) {
      return ShowMessageBox(KindOf(dlgType), "", text, ButtonsOf(buttons));
    };
    h.InputQuery = [](const std::string& caption, const std::string& prompt, std::string& value) {
      return ShowInputQuery(caption, prompt, value);
    };
    // The idle hook stays the process's (a host or a fuzz target sets it there).
    h.Idle = [] {
      TrvsHostServices& d = DefaultHostServices();
      // Looks up the default idle hook at each call, so a hook set later is still used, and with
      // none set the answer is true.
      return !d.Idle || d.Idle();
    };
    return h;
  }();
  return services;
}

// The module name "rvs_iinirtti" is the key that Register and Unregister both use.
void RegisterIniScriptModule() { RegisterRTTIModule("rvs_iinirtti", &NewIniModule); }
void UnregisterIniScriptModule() { UnregisterRTTIModule("rvs_iinirtti"); }

// The module rvlClassRTTI: the report library as scripts see it beyond the
// registry's own classes: memo lines as TWideStrings, the collections of
// variables (the report's, rvlGlobalVariables, new ones), the date parts and
// the report routines listed for the code editor.
#include <map>

#include "rvlDialogControls.h"
#include "rvlClass.h"
#include "rvlDBSet.h"
#include "rvlEngineIntf.h"
#include "rvlGraphicsRTTI.h"
#include "rvlReport.h"
#include "rvlRichText.h"
#include "rvlScriptClasses.h"
#include "rvlUnicodeUtils.h"
#include "rvlView.h"
#include "rvlViews.h"
#include "rvlVariables.h"
#include "rvs_datetime.h"
#include "rvs_iclasses.h"
#include "rvs_rtti.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"

namespace {

// A TWideStrings a script holds: the lines of a memo view (found by the
// memo's handle on every use, so a memo that is gone raises) or a list of
// its own (TWideStrings.Create).
class TrvlWideStringsObject : public TrvsObject {
 public:
  // Scripts see this proxy under the class name TWideStrings, the same name WideStrings registers
  // the class symbol under.
  std::string ScriptClassName() const override { return "TWideStrings"; }
  // Handle of the memo component whose lines this proxy stands for; zero means the proxy works on
  // Own, as a list made by TWideStrings.Create does.
  uint32_t Owner = 0;
  TWideStrings Own;
  // Looks the memo up again by handle on every call, so the proxy holds no reference into the
  // component. If the handle no longer resolves to a TrvlComponent, or that component has no memo
  // lines, the call raises a script error instead.
  TWideStrings& Lines() {
    if (!Owner) return Own;
    auto* c = dynamic_cast<TrvlComponent*>(LookupObject(Owner));
    if (!c || !c->MemoLines()) throw EScriptError("Invalid object reference");
    return *c->MemoLines();
  }
};

// A collection of variables: a report's (by handle), the global one, or its own.
class TrvlVariablesObject : public TrvsObject, public TrvsCollection {
 public:
  std::string ScriptClassName() const override { return "TrvlVariables"; }
  // Each collection call goes through Items(), so Count, indexing and Clear reach whichever
  // collection the flags select, and raise the same errors as the script's own accesses do.
  int CollectionCount() override { return Items().Count(); }
  TrvsObject* CollectionItem(int index) override { return &Items().Items(index); }
  void CollectionClear() override { Items().Clear(); }
  // Handle of the report whose Variables this proxy shows; ProxyOf sets it the first time a script
  // reads Report.Variables.
  uint32_t Report = 0;
  // Checked before Report in Items(), so the global proxy ignores Report and Own entirely.
  bool Global = false;
  TrvlVariables Own;
  // Resolution order: Global gives rvlGlobalVariables(); otherwise a zero Report gives Own;
  // otherwise the report is looked up by handle, and a report that is gone raises.
  TrvlVariables& Items() {
    if (Global) return rvlGlobalVariables();
    if (!Report) return Own;
    auto* r = dynamic_cast<TrvlReport*>(LookupObject(Report));
    if (!r) throw EScriptError("Invalid object reference");
    return r->Variables;
  }
};

// TrvlArray: values by key, a script's own.
class TrvlArrayObject : public TrvsObject, public TrvsCollection {
 public:
  // No handle here: an array always belongs to the script that made it, so the collection calls go
  // straight to the member.
  std::string ScriptClassName() const override { return "TrvlArray"; }
  int CollectionCount() override { return Array.Count(); }
  TrvsObject* CollectionItem(int index) override { return &Array.Items().Items(index); }
  void CollectionClear() override { Array.Clear(); }
  TrvlArray Array;
};

// A report's styles (Report.Styles), or a script's own collection.
class TrvlStylesObject : public TrvsObject, public TrvsCollection {
 public:
  std::string ScriptClassName() const override { return "TrvlStyles"; }
  // Handle set by ProxyOf for Report.Styles; it stays zero for a collection made through the class
  // Factory, which then uses Own.
  uint32_t Report = 0;
  TrvlStyles Own;
  TrvlStyles& Styles() {
    if (!Report) return Own;
    auto* r = dynamic_cast<TrvlReport*>(LookupObject(Report));
    if (!r) throw EScriptError("Invalid object reference");
    return r->Styles();
  }
  // As with the variables proxy, each collection call resolves Styles() anew, so a freed report
  // raises here too.
  int CollectionCount() override { return Styles().Count(); }
  TrvsObject* CollectionItem(int index) override { return &Styles().Items(index); }
  void CollectionClear() override { Styles().Clear(); }
};

// The rich-text control of a rich-text view (TrvlRichView.RichEdit): its
// plain text and its RTF, read and written through the view, found by handle.
class TrvlRichEditObject : public TrvsObject {
 public:
  std::string ScriptClassName() const override { return "TRxRichEdit"; }
  // Only a handle, with no list of its own to fall back on, so every access through a proxy whose
  // view is gone raises.
  uint32_t View = 0;
  // Requires View to resolve to a live TrvlRichView; any other object, or none, is a script error.
  TrvlRichView& Rich() {
    auto* v = dynamic_cast<TrvlRichView*>(LookupObject(View));
    if (!v) throw EScriptError("Invalid object reference");
    return *v;
  }
};

// Shorthand used by every handler in this file for the object a script called the member on, typed
// as T; it forwards to CallObject.
template <class T>
T& Self(TrvsCall& c) {
  return CallObject<T>(c);
}

// Strings in Variants are UTF-8 while memo lines and rich text work in UTF-16; Wide and Narrow
// convert at that boundary in both directions.
std::u16string Wide(const Variant& v) { return Utf8ToUtf16(v.AsString()); }
Variant Narrow(std::u16string_view s) { return Variant(Utf16ToUtf8(s)); }

// One TFunctions is made for each script (see NewReportModule), so the proxy maps and global_
// below are per script.
class TFunctions : public TrvsRTTIModule {
 public:
  // Every later step looks its classes up with FindClass and returns or skips a member when one is
  // missing, so the calls that add classes come first; WideStrings runs before Memo so
  // TWideStrings exists when Memo's Lines property names it.
  explicit TFunctions(TrvsScript& s) : TrvsRTTIModule(s) {
    AddRegistryClasses(s);
    AddModalResultConstants(s);  // what dialog pages' ShowModal returns
    AddGraphicsClasses(s);
    WideStrings();
    Variables();
    Memo();
    DataSets();
    ReportMembers();
    Routines();
  }

 private:
  // Proxies handed out for objects of the registry, one per object, living
  // as long as the script.
  std::map<uint32_t, std::unique_ptr<TrvlWideStringsObject>> lines_;
  // Each map is keyed by the owner's handle, so reading the same property twice yields the same
  // proxy object. Entries are never removed, so a proxy outlives its owner and then raises on use.
  std::map<uint32_t, std::unique_ptr<TrvlVariablesObject>> variables_;
  std::map<uint32_t, std::unique_ptr<TrvlStylesObject>> styles_;
  std::map<uint32_t, std::unique_ptr<TrvlRichEditObject>> richEdits_;

  // The proxy of `owner` in `slots`, made on first use with `link` set to
  // the owner's handle; it lives as long as the script.
  template <class P>
  static Variant ProxyOf(std::map<uint32_t, std::unique_ptr<P>>& slots, TrvsObject& owner, uint32_t P::*link) {
    // operator[] inserts an empty pointer for a new handle, so the null check below is what tells
    // first use from later ones.
    auto& slot = slots[owner.Handle()];
    if (!slot) {
      slot = std::make_unique<P>();
      (*slot).*link = owner.Handle();
    }
    // The map keeps ownership; the script receives only the object, not the unique_ptr.
    return ObjectToVariant(slot.get());
  }
  // Proxy for rvlGlobalVariables, a member so it lives as long as the module; Variables sets its
  // Global flag before publishing it.
  TrvlVariablesObject global_;

  void WideStrings() {
    using W = TrvlWideStringsObject;
    TrvsClassVariable* c = Script.AddClass("TWideStrings", "TPersistent");
    if (!c) return;
    // Owner stays zero, so Lines() uses the object's own list; ScriptOwned and Adopt hand the
    // object to the script to free.
    c->AddConstructor(Script, "constructor Create", [](TrvsCall& k) {
      auto* w = new W;  // a list of its own, whatever the class symbol allocated
      w->ScriptOwned = true;
      k.Script->Adopt(w);
      return ObjectToVariant(w);
    });
    // Shortens registration; it captures c and this by reference and is used only while
    // WideStrings runs.
    auto m = [&](const char* d, TrvsMethodHandler h) { c->AddMethod(Script, d, std::move(h)); };
    m("function Add(const S: string): Integer", [](TrvsCall& k) { return Variant(Self<W>(k).Lines().Add(Wide(k.Args[0]))); });
    m("function AddObject(const S: string; AObject: TObject): Integer", [](TrvsCall& k) {
      TrvsObject* o = VariantToObject(k.Args[1]);
      // Each line carries one pointer-sized value; here it holds the object's handle, not its
      // address, with zero for nil. An object with handle 42 is stored as pointer value 42, and
      // Objects below turns it back into handle 42.
      return Variant(Self<W>(k).Lines().AddObject(Wide(k.Args[0]), reinterpret_cast<void*>(uintptr_t{o ? o->Handle() : 0u})));
    });
    m("procedure Clear", [](TrvsCall& k) { Self<W>(k).Lines().Clear(); return Variant(); });
    m("procedure Delete(Index: Integer)", [](TrvsCall& k) { Self<W>(k).Lines().Delete(k.Args[0].AsInteger()); return Variant(); });
    m("function IndexOf(const S: string): Integer", [](TrvsCall& k) { return Variant(Self<W>(k).Lines().IndexOf(Wide(k.Args[0]))); });
    m("procedure Insert(Index: Integer; const S: string)", [](TrvsCall& k) {
      Self<W>(k).Lines().Insert(k.Args[0].AsInteger(), Wide(k.Args[1]));
      return Variant();
    });
    m("procedure LoadFromFile(const FileName: string)", [](TrvsCall& k) {
      // File methods call CheckScriptMayUseFiles before touching the file, as SaveToFile, the
      // picture's LoadFromFile and the report's file methods also do.
      CheckScriptMayUseFiles(k);
      Self<W>(k).Lines().LoadFromFile(k.Args[0].AsString());
      return Variant();
    });
    // StreamArg turns the script's TStream argument into the stream the list reads from.
    m("procedure LoadFromStream(Stream: TStream)", [](TrvsCall& k) { Self<W>(k).Lines().LoadFromStream(StreamArg(k.Args[0])); return Variant(); });
    m("procedure SaveToFile(const FileName: string)", [](TrvsCall& k) {
      CheckScriptMayUseFiles(k);
      Self<W>(k).Lines().SaveToFile(k.Args[0].AsString());
      return Variant();
    });
    m("procedure SaveToStream(Stream: TStream)", [](TrvsCall& k) { Self<W>(k).Lines().SaveToStream(StreamArg(k.Args[0])); return Variant(); });
    // Read-only: no setter handler is passed.
    c->AddProperty("Count", "Integer", [](TrvsCall& k) { return Variant(Self<W>(k).Lines().Count()); });
    // Text converts the whole list in one go: the list's text is narrowed to UTF-8 on read, and a
    // written value is widened before SetText replaces the lines.
    c->AddProperty(
        "Text", "String", [](TrvsCall& k) { return Narrow(Self<W>(k).Lines().Text()); },
        [](TrvsCall& k) { Self<W>(k).Lines().SetText(Wide(k.Value)); return Variant(); });
    c->AddIndexProperty(
        Script, "Objects(Index: Integer): TObject",
        [](TrvsCall& k) {
          // Reads the stored pointer value back as a handle: a line stored with 42 gives dispatch
          // handle 42, and a line with no object gives zero.
          return Variant::FromDispatch(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Self<W>(k).Lines().Objects(k.Args[0].AsInteger()))));
        },
        [](TrvsCall& k) {
          TrvsObject* o = VariantToObject(k.Value);
          Self<W>(k).Lines().SetObjects(k.Args[0].AsInteger(), reinterpret_cast<void*>(uintptr_t{o ? o->Handle() : 0u}));
          return Variant();
        },
        false);
    c->AddIndexProperty(
        Script, "Strings(Index: Integer): String",
        [](TrvsCall& k) {
          W& w = Self<W>(k);
          int i = k.Args[0].AsInteger();
          // An index out of range reads as an empty string instead of raising: Strings[5] on a
          // three-line list gives ''. The setter passes its index straight to SetStrings without
          // this check.
          if (i < 0 || i >= w.Lines().Count()) return Variant(std::string());  // past the end reads as empty
          return Narrow(w.Lines().LineView(i));
        },
        [](TrvsCall& k) { Self<W>(k).Lines().SetStrings(k.Args[0].AsInteger(), Wide(k.Value)); return Variant(); }, true);
  }

  // Same scheme as ProxyOf with Owner as the link: one proxy per memo handle, kept for the life of
  // the script.
  TrvlWideStringsObject* LinesOf(TrvlComponent& memo) {
    auto& slot = lines_[memo.Handle()];
    if (!slot) {
      slot = std::make_unique<TrvlWideStringsObject>();
      slot->Owner = memo.Handle();
    }
    return slot.get();
  }

  void Memo() {
    // All memo members attach to TrvlCustomMemoView; without that class none of them, nor TagStr
    // or the picture method below, is added.
    TrvsClassVariable* c = Script.FindClass("TrvlCustomMemoView");
    if (!c) return;
    c->AddProperty(
        "Lines", "TWideStrings", [this](TrvsCall& k) { return ObjectToVariant(LinesOf(Self<TrvlComponent>(k))); },
        [](TrvsCall& k) {
          // The memo keeps its own list; the value is copied in, and a TWideStrings proxy bound to
          // this memo stays bound to it.
          TrvlComponent& memo = Self<TrvlComponent>(k);
          TrvsObject* from = VariantToObject(k.Value);
          // A TWideStrings proxy is copied line by line through Assign; a plain TrvsStringList is
          // copied as its text, converted to UTF-16; anything else raises.
          if (auto* w = dynamic_cast<TrvlWideStringsObject*>(from)) memo.MemoLines()->Assign(w->Lines());
          else if (auto* l = dynamic_cast<TrvsStringList*>(from)) memo.MemoLines()->SetText(Utf8ToUtf16(l->Text()));
          else throw EScriptError("Lines takes a list of strings");
          return Variant();
        });
    c->AddProperty(
        "Text", "String", [](TrvsCall& k) { return Narrow(Self<TrvlComponent>(k).MemoLines()->Text()); },
        [](TrvsCall& k) { Self<TrvlComponent>(k).MemoLines()->SetText(Wide(k.Value)); return Variant(); });
    // The text as 8-bit text of the code page of the font's character set
    // can hold it. Script strings are Unicode, so the value is that text
    // read back: characters the code page lacks become "?".
    auto throughCodePage = [](TrvlCustomMemoView& memo, const std::u16string& text) {
      // Both AnsiText accessors pass text through this round trip, so writing AnsiText stores
      // already reduced text in the memo, while reading it leaves the memo's own text unchanged.
      return AnsiToWide(WideToAnsi(text, memo.Font().Charset()), memo.Font().Charset());
    };
    c->AddProperty(
        "AnsiText", "String",
        [throughCodePage](TrvsCall& k) {
          auto& memo = Self<TrvlCustomMemoView>(k);
          return Narrow(throughCodePage(memo, memo.Memo.Text()));
        },
        [throughCodePage](TrvsCall& k) {
          auto& memo = Self<TrvlCustomMemoView>(k);
          memo.Memo.SetText(throughCodePage(memo, Wide(k.Value)));
          return Variant();
        });
    // The value of the memo's current expression while the report is built.
    c->AddProperty("Value", "Variant", [](TrvsCall& k) { return Self<TrvlCustomMemoView>(k).Value; });
    // Added only when TrvlView exists and has no TagStr member yet, so a TagStr the class already
    // has is kept.
    if (TrvsClassVariable* view = Script.FindClass("TrvlView"); view && !view->FindMember("TagStr"))
      view->AddProperty(
          "TagStr", "String", [](TrvsCall& k) { return Variant(Self<TrvlView>(k).TagStr); },
          [](TrvsCall& k) { Self<TrvlView>(k).TagStr = k.Value.AsString(); return Variant(); });
    if (TrvsClassVariable* pic = Script.FindClass("TrvlPictureView"))
      pic->AddMethod(Script, "procedure LoadFromFile(const FileName: String)", [](TrvsCall& k) {
        CheckScriptMayUseFiles(k);
        auto& view = Self<TrvlPictureView>(k);
        TrvlPicture picture;
        // The file is decoded into a local picture first, and the view's picture is replaced only
        // on success, so a failed load leaves the view as it was; the error message joins the file
        // name and the picture's LastError.
        if (!picture.LoadFromBytes(ReadFileBytes(k.Args[0].AsString())))
          throw EScriptError(k.Args[0].AsString() + ": " + picture.LastError());
        view.Picture.Picture = std::move(picture);
        // Runs only after the new picture is assigned, so the view acts on the picture just
        // loaded.
        view.PictureModified();
        return Variant();
      });
  }

  void DataSets() {
    using D = TrvlDataSet;
    // Every data set member simply forwards to the TrvlDataSet; without that class none of them is
    // added.
    TrvsClassVariable* c = Script.FindClass("TrvlDataSet");
    if (!c) return;
    auto m = [&](const char* d, TrvsMethodHandler h) { c->AddMethod(Script, d, std::move(h)); };
    m("procedure Open", [](TrvsCall& k) { Self<D>(k).Open(); return Variant(); });
    m("procedure Close", [](TrvsCall& k) { Self<D>(k).Close(); return Variant(); });
    m("procedure First", [](TrvsCall& k) { Self<D>(k).First(); return Variant(); });
    m("procedure Next", [](TrvsCall& k) { Self<D>(k).Next(); return Variant(); });
    m("procedure Prior", [](TrvsCall& k) { Self<D>(k).Prior(); return Variant(); });
    m("function Eof: Boolean", [](TrvsCall& k) { return Variant(Self<D>(k).Eof()); });
    m("function FieldsCount: Integer", [](TrvsCall& k) { return Variant(Self<D>(k).FieldsCount()); });
    m("function HasField(const fName: String): Boolean", [](TrvsCall& k) { return Variant(Self<D>(k).HasField(k.Args[0].AsString())); });
    m("function IsBlobField(const fName: String): Boolean",
      [](TrvsCall& k) { return Variant(Self<D>(k).IsBlobField(k.Args[0].AsString())); });
    m("function RecordCount: Integer", [](TrvsCall& k) { return Variant(Self<D>(k).RecordCount()); });
    // The caller's list is cleared first, so it ends up holding only the field names, in the order
    // GetFieldList returns them.
    m("procedure GetFieldList(List: TStrings)", [](TrvsCall& k) {
      std::vector<std::string> fields;
      Self<D>(k).GetFieldList(fields);
      TrvsStringList& l = StringListArg(k.Args[0]);
      l.Clear();
      for (const std::string& f : fields) l.Add(f);
      return Variant();
    });
    // RecNo is read-only here; the record moves only through First, Next and Prior.
    c->AddProperty("RecNo", "Integer", [](TrvsCall& k) { return Variant(Self<D>(k).RecNo); });
    c->AddIndexProperty(Script, "DisplayText(Index: String): String",
                        [](TrvsCall& k) { return Variant(Self<D>(k).DisplayText(k.Args[0].AsString())); }, nullptr, false);
    c->AddIndexProperty(Script, "DisplayWidth(Index: String): Integer",
                        [](TrvsCall& k) { return Variant(Self<D>(k).DisplayWidth(k.Args[0].AsString())); }, nullptr, false);
    // The field type is cast to int, so scripts receive a plain integer.
    c->AddIndexProperty(Script, "FieldType(Index: String): Integer",
                        [](TrvsCall& k) { return Variant(static_cast<int>(Self<D>(k).FieldType(k.Args[0].AsString()))); },
                        nullptr, false);
    // Like the other index properties of data sets, Value has no setter (nullptr).
    c->AddIndexProperty(Script, "Value(Index: String): Variant",
                        [](TrvsCall& k) { return Self<D>(k).Value(k.Args[0].AsString()); }, nullptr, false);
  }

  // A new TList of the objects, freed with the script unless it frees it.
  static Variant ListOf(TrvsCall& k, const std::vector<TrvlComponent*>& objects) {
    // Only the list is made script-owned and adopted; the components in it stay owned as before.
    auto* l = new TrvsObjectList;
    for (TrvlComponent* c : objects) l->Items.push_back(ObjectToVariant(c));
    l->ScriptOwned = true;
    k.Script->Adopt(l);
    return ObjectToVariant(l);
  }

  // Called from ReportMembers, not from the constructor, and runs whether or not TrvlReport
  // exists.
  void ComponentMembers() {
    using C = TrvlComponent;
    TrvsClassVariable* comp = Script.FindClass("TrvlComponent");
    if (!comp) return;
    comp->AddMethod(Script, "function FindObject(s: String): TrvlComponent",
                    [](TrvsCall& k) { return ObjectToVariant(Self<C>(k).FindObject(k.Args[0].AsString())); });
    comp->AddMethod(Script, "procedure Clear", [](TrvsCall& k) { Self<C>(k).Clear(); return Variant(); });
    // An object written to a stream as a template writes it, and read back
    // (replacing its properties and children); never while its report is
    // being built (the engine holds its bands and views).
    comp->AddMethod(Script, "procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)", [](TrvsCall& k) {
      // Args[1] is read unconditionally; the declaration's default True fills it when a script
      // omits it.
      Self<C>(k).SaveToStream(StreamArg(k.Args[0]), k.Args[1].AsBoolean());
      return Variant();
    });
    comp->AddMethod(Script, "procedure LoadFromStream(Stream: TStream)", [](TrvsCall& k) {
      C& self = Self<C>(k);
      // Checked only when the object belongs to a TrvlReport whose engine is Busy; an object
      // outside any report loads freely.
      if (auto* report = dynamic_cast<TrvlReport*>(self.Report()); report && report->Engine().Busy)
        throw EScriptError("A report object cannot be loaded again while its report is being built");
      self.LoadFromStream(StreamArg(k.Args[0]));
      return Variant();
    });
    comp->AddMethod(Script, "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)", [](TrvsCall& k) {
      Self<C>(k).SetBounds(k.Args[0].AsDouble(), k.Args[1].AsDouble(), k.Args[2].AsDouble(), k.Args[3].AsDouble());
      return Variant();
    });
    // Each read builds a new TList adopted by the script, so two reads give two distinct lists.
    comp->AddProperty("Objects", "TList", [](TrvsCall& k) { return ListOf(k, Self<C>(k).Objects()); });
    // A report object's owner is the object it lies in (null for the report).
    if (TrvsClassVariable* tc = Script.FindClass("TComponent"); tc && !tc->FindMember("Owner"))
      tc->AddProperty("Owner", "TComponent", [](TrvsCall& k) {
        // dynamic_cast rather than Self: a TComponent that is not a report object reads Owner as
        // nil instead of raising.
        auto* c = dynamic_cast<C*>(k.Object());
        return ObjectToVariant(c ? c->Parent() : nullptr);
      });
    comp->AddProperty("AllObjects", "TList", [](TrvsCall& k) { return ListOf(k, Self<C>(k).AllObjects()); });
    comp->AddProperty("Page", "TrvlPage", [](TrvsCall& k) { return ObjectToVariant(Self<C>(k).Page()); });
    comp->AddProperty("AbsLeft", "Extended", [](TrvsCall& k) { return Variant(Self<C>(k).AbsLeft()); });
    comp->AddProperty("AbsTop", "Extended", [](TrvsCall& k) { return Variant(Self<C>(k).AbsTop()); });
    comp->AddProperty(
        "Parent", "TrvlComponent", [](TrvsCall& k) { return ObjectToVariant(Self<C>(k).Parent()); },
        [](TrvsCall& k) {
          C& self = Self<C>(k);
          auto* parent = dynamic_cast<C*>(VariantToObject(k.Value));
          // Accepted values are a report object, or an empty, null or zero value meaning no
          // parent; anything else raises, for example a number that is not an object.
          if (!parent && !k.Value.IsEmptyOrNull() && k.Value.AsInt64() != 0) throw EScriptError("Parent takes a report object");
          // Only what a parent or the script owns can move (never the report itself),
          // and never under itself or one of its own children.
          if (!self.Parent() && !self.ScriptOwned) throw EScriptError("This object cannot be moved");
          // An object never goes under itself or one of its own children.
          for (C* p = parent; p; p = p->Parent())
            if (p == &self) throw EScriptError("An object cannot be placed inside itself");
          // The parent changes only after every check above has passed, so a rejected assignment
          // leaves the object tree untouched.
          self.SetParent(parent);
          // Under a parent it goes with the parent; without one the script frees it.
          self.ScriptOwned = !parent;
          // Moving an object under a band clears ScriptOwned; setting Parent to nil makes it
          // script-owned and adopts it.
          if (!parent) k.Script->Adopt(&self);
          return Variant();
        });
    // CalcHeight goes to TrvlStretcheable, while CalcWidth is registered on the memo class but
    // also calls through TrvlStretcheable.
    if (TrvsClassVariable* st = Script.FindClass("TrvlStretcheable"))
      st->AddMethod(Script, "function CalcHeight: Extended",
                    [](TrvsCall& k) { return Variant(Self<TrvlStretcheable>(k).CalcHeight()); });
    if (TrvsClassVariable* memo = Script.FindClass("TrvlCustomMemoView"))
      memo->AddMethod(Script, "function CalcWidth: Extended",
                      [](TrvsCall& k) { return Variant(Self<TrvlStretcheable>(k).CalcWidth()); });
  }

  void ReportMembers() {
    // Component members come first, so they are added even when the script has no TrvlReport
    // class.
    ComponentMembers();
    TrvsClassVariable* r = Script.FindClass("TrvlReport");
    if (!r) return;
    r->AddMethod(Script, "function GetDataset(const Alias: String): TrvlDataset",
                 [](TrvsCall& k) { return ObjectToVariant(Self<TrvlReport>(k).GetDataset(k.Args[0].AsString())); });
    // Another report object (one the script made) may load and show a
    // template; the report whose build or script is running may not replace
    // itself.
    auto notRunning = [](TrvsCall& k) -> TrvlReport& {
      // Refuses both while the engine builds the report and while the report's own script runs; it
      // returns the report so each handler can call straight on it.
      TrvlReport& report = Self<TrvlReport>(k);
      if (report.Engine().Busy || report.ScriptRunning())
        throw EScriptError("A report cannot load or show another template while it is running; make a new TrvlReport for it");
      return report;
    };
    r->AddMethod(Script, "function LoadFromFile(const FileName: String): Boolean", [notRunning](TrvsCall& k) {
      CheckScriptMayUseFiles(k);
      return Variant(notRunning(k).LoadFromFile(k.Args[0].AsString()));
    });
    r->AddMethod(Script, "procedure ShowReport", [notRunning](TrvsCall& k) {
      notRunning(k).ShowReport();
      return Variant();
    });
    // SaveToFile is not guarded by notRunning: a running report may save itself, subject only to
    // the file check.
    r->AddMethod(Script, "procedure SaveToFile(const FileName: String)",
                 [](TrvsCall& k) {
                   CheckScriptMayUseFiles(k);
                   Self<TrvlReport>(k).SaveToFile(k.Args[0].AsString());
                   return Variant();
                 });
  }

  void Variables() {
    using V = TrvlVariablesObject;
    TrvsClassVariable* c = Script.FindClass("TrvlVariables");
    // Reuses the registry's TrvlVariables class when it exists and adds one otherwise, so the
    // members below land on a single class.
    if (!c) c = Script.AddClass("TrvlVariables", "TCollection");
    // Neither Global nor Report is set, so a new collection uses Own.
    c->AddConstructor(Script, "constructor Create", [](TrvsCall& k) {
      auto* v = new V;
      v->ScriptOwned = true;
      k.Script->Adopt(v);
      return ObjectToVariant(v);
    });
    // Get and Set go through Items(), so one handler serves the global, report and own collections
    // alike.
    c->AddIndexProperty(
        Script, "Variables(Index: String): Variant", [](TrvsCall& k) { return Self<V>(k).Items().Get(k.Args[0].AsString()); },
        [](TrvsCall& k) { Self<V>(k).Items().Set(k.Args[0].AsString(), k.Value); return Variant(); }, true);
    c->AddProperty("Count", "Integer", [](TrvsCall& k) { return Variant(Self<V>(k).Items().Count()); });
    // Set before AddObject, so the script's first access already reaches rvlGlobalVariables().
    global_.Global = true;
    Script.AddObject("rvlGlobalVariables", &global_);
    // Report.Variables yields one proxy per report handle, made on first read.
    if (TrvsClassVariable* r = Script.FindClass("TrvlReport"))
      r->AddProperty("Variables", "TrvlVariables",
                     [this](TrvsCall& k) { return ProxyOf(variables_, Self<TrvlReport>(k), &V::Report); });
    // Arrays, Styles and RichEdits are registered here rather than in the constructor; Styles and
    // RichEdits also attach properties to TrvlReport and TrvlRichView when those exist.
    Arrays();
    Styles();
    RichEdits();
  }

  void RichEdits() {
    using E = TrvlRichEditObject;
    // A windowed control where the forms are there (programs with windows).
    TrvsClassVariable* c = Script.AddClass("TRxRichEdit", Script.FindClass("TWinControl") ? "TWinControl" : "TPersistent");
    if (!c) return;
    // Paragraphs as lines (CR LF); what is written becomes one plain style.
    c->AddProperty(
        "Text", "String",
        [](TrvsCall& k) {
          // The view's RichText is parsed anew on every read; nothing is cached.
          TrvlRichDocument doc;
          doc.Read(Self<E>(k).Rich().RichText);
          std::u16string text;
          // Paragraph ends become CR LF and U+2028 becomes LF: "A", CR, "B", U+2028, "C" reads as
          // "A\r\nB\nC".
          for (char16_t ch : doc.Text()) {
            if (ch == u'\r') text += u"\r\n";
            else text += ch == u'\u2028' ? u'\n' : ch;
          }
          return Narrow(text);
        },
        [](TrvsCall& k) {
          TrvlRichDocument doc;
          // A fresh document with default style and paragraph replaces the view's whole RichText;
          // nothing of the old text or formatting is kept.
          doc.Append(Wide(k.Value), TrvlRichStyle{}, TrvlRichPara{});
          Self<E>(k).Rich().RichText = doc.Write();
          return Variant();
        });
    // RichText is the raw string, read and written without parsing here.
    c->AddProperty(
        "RichText", "String", [](TrvsCall& k) { return Variant(Self<E>(k).Rich().RichText); },
        [](TrvsCall& k) { Self<E>(k).Rich().RichText = k.Value.AsString(); return Variant(); });
    // One RichEdit proxy per rich view handle, made on first read.
    if (TrvsClassVariable* rich = Script.FindClass("TrvlRichView"))
      rich->AddProperty("RichEdit", "TRxRichEdit",
                        [this](TrvsCall& k) { return ProxyOf(richEdits_, Self<TrvlRichView>(k), &E::View); });
  }

  void Arrays() {
    using A = TrvlArrayObject;
    TrvsClassVariable* c = Script.AddClass("TrvlArray", "TCollection");
    if (!c) return;
    // New arrays come from the class Factory rather than a constructor handler; each is marked
    // ScriptOwned.
    c->Factory = [](TrvsCall&) -> TrvsObject* {
      auto* a = new A;
      a->ScriptOwned = true;
      return a;
    };
    // Keys are Variants, so both numbers and strings index the array through TrvlArray's Get and
    // Set.
    c->AddIndexProperty(
        Script, "Variables(Index: Variant): Variant", [](TrvsCall& k) { return Self<A>(k).Array.Get(k.Args[0]); },
        [](TrvsCall& k) { Self<A>(k).Array.Set(k.Args[0], k.Value); return Variant(); }, true);
  }

  void Styles() {
    using St = TrvlStylesObject;
    TrvsClassVariable* c = Script.AddClass("TrvlStyles", "TCollection");
    if (!c) return;
    // As with arrays, the Factory makes the object; Report stays zero, so it uses Own.
    c->Factory = [](TrvsCall&) -> TrvsObject* {
      auto* st = new St;
      st->ScriptOwned = true;
      return st;
    };
    auto m = [&](const char* d, TrvsMethodHandler h) { c->AddMethod(Script, d, std::move(h)); };
    // Add returns the item itself, inside the collection, not a copy.
    m("function Add: TrvlStyleItem", [](TrvsCall& k) { return ObjectToVariant(&Self<St>(k).Styles().Add()); });
    m("function Find(const Name: String): TrvlStyleItem",
      [](TrvsCall& k) { return ObjectToVariant(Self<St>(k).Styles().Find(k.Args[0].AsString())); });
    m("procedure Delete(Index: Integer)", [](TrvsCall& k) {
      TrvlStyles& styles = Self<St>(k).Styles();
      int i = k.Args[0].AsInteger();
      // Bounds are checked before deleting: Delete(3) on three styles raises "List index out of
      // bounds (3)".
      if (i < 0 || i >= styles.Count()) throw EScriptError("List index out of bounds (" + std::to_string(i) + ")");
      styles.Delete(i);
      return Variant();
    });
    // Name is a field of the resolved collection, so on Report.Styles it reads and writes the
    // report's own styles name.
    c->AddProperty(
        "Name", "String", [](TrvsCall& k) { return Variant(Self<St>(k).Styles().Name); },
        [](TrvsCall& k) { Self<St>(k).Styles().Name = k.Value.AsString(); return Variant(); });
    if (TrvsClassVariable* r = Script.FindClass("TrvlReport"))
      r->AddProperty("Styles", "TrvlStyles",
                     [this](TrvsCall& k) { return ProxyOf(styles_, Self<TrvlReport>(k), &St::Report); });
  }

  void Routines() {
    // date(part) builds one handler per part: 0 gives the day, 1 the month, 2 the year. For a
    // value that decodes to year y, month m and day d, DayOf returns d and YearOf returns y.
    auto date = [](int part) {
      return [part](TrvsCall& k) {
        int y = 0, m = 0, d = 0;
        DecodeDate(k.Args[0].AsDouble(), y, m, d);
        return Variant(part == 0 ? d : part == 1 ? m : y);
      };
    };
    // The enum is added only when no local symbol of that name exists yet.
    if (!Script.FindLocal("TrvlFieldType")) Script.AddEnum("TrvlFieldType", "fftNumeric, fftString, fftBoolean");
    Script.AddMethod("function DayOf(Date: TDateTime): Integer", date(0), "ctDate");
    Script.AddMethod("function MonthOf(Date: TDateTime): Integer", date(1), "ctDate");
    Script.AddMethod("function YearOf(Date: TDateTime): Integer", date(2), "ctDate");
    // The report's own forms of these (registered later, found first) do the work.
    auto none = [](TrvsCall&) { return Variant(0); };
    Script.AddMethod("function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", none, "ctOther");
    // SUM, AVG, MIN and MAX share one declaration shape, with the name passed again as the last
    // argument; COUNT below takes no Expr.
    for (const char* n : {"SUM", "AVG", "MIN", "MAX"})
      Script.AddMethod(std::string("function ") + n + "(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", none,
                       "ctAggregate", n);
    Script.AddMethod("function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", none, "ctAggregate", "COUNT");
  }
};

// The factory given to RegisterRTTIModule; it makes a fresh TFunctions for each script it is
// called with.
std::unique_ptr<TrvsRTTIModule> NewReportModule(TrvsScript& s) { return std::make_unique<TFunctions>(s); }
}  // namespace

// The general modules and the ini module are registered first, then this module under the name
// rvlClassRTTI.
void RegisterReportScriptModules() {
  RegisterScriptModules();
  RegisterIniScriptModule();
  RegisterRTTIModule("rvlClassRTTI", &NewReportModule);
}

void UnregisterReportScriptModules() {
  // This module is removed first, then the ini module: the reverse of their registration order.
  UnregisterRTTIModule("rvlClassRTTI");
  UnregisterIniScriptModule();
}

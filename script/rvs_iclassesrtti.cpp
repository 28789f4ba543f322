// The module rvs_iclassesrtti: TObject's constructor, persistent objects,
// lists, string lists and streams.
#include <algorithm>

#include "rvs_iclasses.h"
#include "rvs_rtti.h"
#include "rvs_sysutils.h"
#include "rvs_xml.h"

// ---------------------------------------------------------------- TStringList
void TrvsStringList::Check(int index) const {
  // The message shows the index that was asked for, such as "(5)" for a list of five.
  if (index < 0 || index >= Count()) throw EScriptError("List index out of bounds (" + std::to_string(index) + ")");
}
const std::string& TrvsStringList::Get(int index) const {
  Check(index);
  return Items[static_cast<size_t>(index)].first;
}
void TrvsStringList::Put(int index, const std::string& s) {
  Check(index);
  // The bounds check runs first, so an index out of range raises the bounds error even on a sorted
  // list.
  if (Sorted) throw EScriptError("Operation not allowed on sorted list");
  Items[static_cast<size_t>(index)].first = s;
}
int TrvsStringList::Add(const std::string& s, uint32_t object) {
  // An unsorted list appends without looking at Duplicates.
  if (!Sorted) {
    Items.emplace_back(s, object);
    return Count() - 1;
  }
  int at = 0;
  if (Find(s, at)) {
    // With dupIgnore, the index of the existing line is returned and the new object handle is
    // dropped.
    if (Duplicates == dupIgnore) return at;
    if (Duplicates == dupError) throw EScriptError("String list does not allow duplicates");
  }
  // With dupAccept, Find has returned the first equal line, so the new line goes in before its
  // equals.
  Items.insert(Items.begin() + at, {s, object});
  return at;
}
void TrvsStringList::Insert(int index, const std::string& s, uint32_t object) {
  if (Sorted) throw EScriptError("Operation not allowed on sorted list");
  // Count itself is allowed here, which appends.
  if (index < 0 || index > Count()) throw EScriptError("List index out of bounds (" + std::to_string(index) + ")");
  Items.insert(Items.begin() + index, {s, object});
}
void TrvsStringList::Delete(int index) {
  Check(index);
  Items.erase(Items.begin() + index);
}
int TrvsStringList::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiCompareText(Items[static_cast<size_t>(i)].first, s) == 0) return i;
  return -1;
}
int TrvsStringList::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiCompareText(Name(i), name) == 0) return i;
  return -1;
}
// The list must be ordered by AnsiCompareText. On an equal line the search keeps moving left, so
// index ends at the first match or at the insertion point. For "a b b c" and "b": mid 1 matches
// and hi becomes 0; "a" is less, so lo becomes 1 and index is 1.
bool TrvsStringList::Find(const std::string& s, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = AnsiCompareText(Items[static_cast<size_t>(mid)].first, s);
    if (c < 0) lo = mid + 1;
    else {
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  index = lo;
  return found;
}
void TrvsStringList::Sort() {
  // The sort is stable, so equal lines keep their order, and it removes no duplicates whatever
  // Duplicates says.
  std::stable_sort(Items.begin(), Items.end(),
                   [](const auto& a, const auto& b) { return AnsiCompareText(a.first, b.first) < 0; });
}
std::string TrvsStringList::Text() const {
  std::string t;
  for (const auto& i : Items) t += i.first + "\r\n";
  return t;
}
void TrvsStringList::SetText(const std::string& text) {
  // Lines go through Add, so a sorted list sorts them and applies Duplicates.
  Items.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find_first_of("\r\n", start);
    if (nl == std::string::npos) nl = text.size();
    Add(text.substr(start, nl - start));
    // CR LF is one break, and a lone CR or LF is one break each. "a\n\rb" therefore gives "a", ""
    // and "b", while "a\r\n" gives one line with no empty line after it.
    if (nl < text.size() && text[nl] == '\r' && nl + 1 < text.size() && text[nl + 1] == '\n') ++nl;
    start = nl + 1;
  }
}
std::string TrvsStringList::CommaText() const {
  std::string t;
  for (const auto& [s, o] : Items) {
    if (!t.empty()) t += ',';
    // Lines that are empty or hold a space, comma or quote are quoted, with inner quotes doubled:
    // x"y becomes "x""y".
    bool quote = s.empty() || s.find_first_of(" ,\"") != std::string::npos;
    if (!quote) {
      t += s;
      continue;
    }
    t += '"';
    for (char ch : s) t += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    t += '"';
  }
  return t;
}
void TrvsStringList::SetCommaText(const std::string& text) {
  Items.clear();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::string item;
    if (i < text.size() && text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '"') {
          // Inside quotes, a doubled quote stands for one quote, and a single quote closes the
          // item.
          if (i + 1 < text.size() && text[i + 1] == '"') ++i;
          else { ++i; break; }
        }
        item += text[i];
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != ' ') item += text[i++];
    }
    // Each item goes through Add, so sorting and Duplicates apply. "a,,b" gives an empty middle
    // line, but a trailing comma adds no line.
    Add(item);
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && text[i] == ',') ++i;
  }
}
std::string TrvsStringList::Name(int index) const {
  const std::string& s = Get(index);
  size_t eq = s.find('=');
  // The name ends at the first '='. A line without '=' has the empty name.
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}
std::string TrvsStringList::Value(const std::string& name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : Get(i).substr(Name(i).size() + 1);
}
void TrvsStringList::SetValue(const std::string& name, const std::string& value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i < 0) {
    Add(name + "=" + value);
  } else {
    // The line is rebuilt from the given name, so the stored name takes the caller's spelling.
    Items[static_cast<size_t>(i)].first = name + "=" + value;
  }
}

size_t TrvsObjectList::Check(const Variant& index) const {
  // The index is read as a 64-bit value and compared before narrowing, so huge and negative values
  // both raise.
  int64_t i = index.AsInt64();
  if (i < 0 || i >= static_cast<int64_t>(Items.size())) throw EScriptError("List index out of bounds (" + std::to_string(i) + ")");
  return static_cast<size_t>(i);
}

TrvsStringList& StringListArg(const Variant& v) {
  auto* l = dynamic_cast<TrvsStringList*>(VariantToObject(v));
  if (!l) throw EScriptError("A string list is required");
  return *l;
}
TStream& StreamArg(const Variant& v) {
  auto* s = dynamic_cast<TrvsStreamObject*>(VariantToObject(v));
  // A stream object whose Stream is null is rejected too, so callers may use the returned
  // reference directly.
  if (!s || !s->Stream) throw EScriptError("A stream is required");
  return *s->Stream;
}

// The engine's XML tree (TrvsXMLItem, TrvsXMLDocument), registered with the classes.
void AddXMLClasses(TrvsScript& s);

namespace {
template <class T>
T& Self(TrvsCall& c) {
  return CallObject<T>(c);
}

// Objects travel as handles; a value that is not one raises.
uint32_t HandleArg(const Variant& v) {
  TrvsObject* o = VariantToObject(v);
  return o ? o->Handle() : 0;
}

template <class T>
std::function<TrvsObject*(TrvsCall&)> Make() {
  return [](TrvsCall&) -> TrvsObject* {
    // The new object is flagged ScriptOwned; the Factory callers decide what happens to it next.
    auto* o = new T;
    o->ScriptOwned = true;
    return o;
  };
}

class TFunctions : public TrvsRTTIModule {
 public:
  explicit TFunctions(TrvsScript& s) : TrvsRTTIModule(s) {
    // fmCreate must match the 65535 that TFileStream.Create looks for. The soFrom values must
    // match Seek's 0, 1 and 2.
    const std::pair<const char*, int> ints[] = {
        {"fmCreate", 65535},        {"fmOpenRead", 0},         {"fmOpenWrite", 1},       {"fmOpenReadWrite", 2},
        {"fmShareExclusive", 16},   {"fmShareDenyWrite", 32},  {"fmShareDenyNone", 64},  {"soFromBeginning", 0},
        {"soFromCurrent", 1},       {"soFromEnd", 2}};
    for (const auto& [n, v] : ints) s.AddConst(n, "Integer", Variant(v));
    // The order must match TrvsStringList::TDuplicates, because the Duplicates property passes the
    // ordinal straight through.
    s.AddEnum("TDuplicates", "dupIgnore, dupAccept, dupError");
    s.AddEnum("TPrinterOrientation", "poPortrait, poLandscape");
    // Objects adds TPersistent, which Strings then names as the parent of TStrings.
    Objects();
    Lists();
    Strings();
    Streams();
    AddXMLClasses(s);
  }

 private:
  void Objects() {
    TrvsClassVariable* obj = Script.FindClass("TObject");
    obj->AddConstructor(Script, "constructor Create", [](TrvsCall& c) {
      // Calling Create on an existing object builds nothing and returns that object.
      if (!c.Class) return c.Instance;  // Obj.Create on an object built already
      return ObjectToVariant(c.Class->Construct(c));
    });
    TrvsClassVariable* per = Script.AddClass("TPersistent", "TObject");
    // Only string lists can be assigned. Their text and object handles are copied, and assigning a
    // list to itself does nothing.
    per->AddMethod(Script, "procedure Assign(Source: TPersistent)", [](TrvsCall& c) {
      auto* to = dynamic_cast<TrvsStringList*>(c.Object());
      auto* from = dynamic_cast<TrvsStringList*>(VariantToObject(c.Args[0]));
      if (!to || !from) throw EScriptError("Cannot assign these objects");
      if (to != from) to->Items = from->Items;
      return Variant();
    });
    Script.AddClass("TCollectionItem", "TPersistent");
    if (TrvsClassVariable* col = Script.AddClass("TCollection", "TPersistent")) {
      auto self = [](TrvsCall& k) -> TrvsCollection& {
        // A collection is reached by a cross-cast from the call's object, so any host object that
        // also derives from TrvsCollection works.
        auto* c = dynamic_cast<TrvsCollection*>(k.Object());
        if (!c) throw EScriptError("Access to '" + k.Method->Name + "' of a nil object");
        return *c;
      };
      col->AddMethod(Script, "procedure Clear", [self](TrvsCall& k) { self(k).CollectionClear(); return Variant(); });
      // No setter is given, so Count is read-only to scripts.
      col->AddProperty("Count", "Integer", [self](TrvsCall& k) { return Variant(self(k).CollectionCount()); });
      col->AddIndexProperty(
          Script, "Items(Index: Integer): TCollectionItem",
          [self](TrvsCall& k) { return ObjectToVariant(self(k).CollectionItem(k.Args[0].AsInteger())); }, nullptr, true);
    }
    TrvsClassVariable* comp = Script.AddClass("TComponent", "TPersistent");
    comp->AddConstructor(Script, "constructor Create(AOwner: TComponent)", [](TrvsCall& c) {
      if (!c.Class) return c.Instance;
      return ObjectToVariant(c.Class->Construct(c));
    });
  }

  void Lists() {
    using L = TrvsObjectList;
    TrvsClassVariable* c = Script.AddClass("TList", "TObject");
    c->Factory = Make<L>();
    c->AddMethod(Script, "function Add(Item: TObject): Integer", [](TrvsCall& k) {
      auto& l = Self<L>(k);
      // The item is stored as whatever ObjectToVariant makes of the argument's object.
      l.Items.push_back(ObjectToVariant(VariantToObject(k.Args[0])));
      return Variant(static_cast<int>(l.Items.size()) - 1);
    });
    c->AddMethod(Script, "procedure Clear", [](TrvsCall& k) { Self<L>(k).Items.clear(); return Variant(); });
    c->AddMethod(Script, "procedure Delete(Index: Integer)", [](TrvsCall& k) {
      auto& l = Self<L>(k);
      // Check raises before erase, so a bad index leaves the list unchanged.
      l.Items.erase(l.Items.begin() + static_cast<ptrdiff_t>(l.Check(k.Args[0])));
      return Variant();
    });
    c->AddMethod(Script, "function IndexOf(Item: TObject): Integer", [](TrvsCall& k) {
      auto& l = Self<L>(k);
      uint32_t h = HandleArg(k.Args[0]);
      for (size_t i = 0; i < l.Items.size(); ++i)
        if (static_cast<uint32_t>(l.Items[i].RawInt()) == h) return Variant(static_cast<int>(i));
      return Variant(-1);
    });
    c->AddMethod(Script, "procedure Insert(Index: Integer; Item: TObject)", [](TrvsCall& k) {
      auto& l = Self<L>(k);
      int64_t i = k.Args[0].AsInt64();
      // Count itself is allowed here, which appends.
      if (i < 0 || i > static_cast<int64_t>(l.Items.size())) throw EScriptError("List index out of bounds (" + std::to_string(i) + ")");
      l.Items.insert(l.Items.begin() + i, ObjectToVariant(VariantToObject(k.Args[1])));
      return Variant();
    });
    // Only the first matching item is removed, and its former index is returned, or -1 when none
    // matches.
    c->AddMethod(Script, "function Remove(Item: TObject): Integer", [](TrvsCall& k) {
      auto& l = Self<L>(k);
      uint32_t h = HandleArg(k.Args[0]);
      for (size_t i = 0; i < l.Items.size(); ++i)
        if (static_cast<uint32_t>(l.Items[i].RawInt()) == h) {
          l.Items.erase(l.Items.begin() + static_cast<ptrdiff_t>(i));
          return Variant(static_cast<int>(i));
        }
      return Variant(-1);
    });
    c->AddProperty("Count", "Integer", [](TrvsCall& k) { return Variant(static_cast<int>(Self<L>(k).Items.size())); });
    c->AddIndexProperty(
        Script, "Items(Index: Integer): TObject", [](TrvsCall& k) { auto& l = Self<L>(k); return l.Items[l.Check(k.Args[0])]; },
        [](TrvsCall& k) {
          auto& l = Self<L>(k);
          // The setter checks the index first and stores the object the same way Add does.
          l.Items[l.Check(k.Args[0])] = ObjectToVariant(VariantToObject(k.Value));
          return Variant();
        },
        true);
  }

  void Strings() {
    using S = TrvsStringList;
    TrvsClassVariable* c = Script.AddClass("TStrings", "TPersistent");
    // The lambda captures by reference, which is valid only while Strings() runs, and it is used
    // only there.
    auto m = [&](const char* decl, TrvsMethodHandler h) { c->AddMethod(Script, decl, std::move(h)); };
    m("function Add(const S: string): Integer", [](TrvsCall& k) { return Variant(Self<S>(k).Add(k.Args[0].AsString())); });
    m("function AddObject(const S: string; AObject: TObject): Integer",
      [](TrvsCall& k) { return Variant(Self<S>(k).Add(k.Args[0].AsString(), HandleArg(k.Args[1]))); });
    m("procedure Clear", [](TrvsCall& k) { Self<S>(k).Clear(); return Variant(); });
    m("procedure Delete(Index: Integer)", [](TrvsCall& k) { Self<S>(k).Delete(k.Args[0].AsInteger()); return Variant(); });
    m("function IndexOf(const S: string): Integer", [](TrvsCall& k) { return Variant(Self<S>(k).IndexOf(k.Args[0].AsString())); });
    m("function IndexOfName(const Name: string): Integer",
      [](TrvsCall& k) { return Variant(Self<S>(k).IndexOfName(k.Args[0].AsString())); });
    m("function IndexOfObject(AObject: TObject): Integer", [](TrvsCall& k) {
      auto& l = Self<S>(k);
      uint32_t h = HandleArg(k.Args[0]);
      // This finds the first line whose stored handle equals the argument's handle.
      for (int i = 0; i < l.Count(); ++i)
        if (l.Items[static_cast<size_t>(i)].second == h) return Variant(i);
      return Variant(-1);
    });
    m("procedure Insert(Index: Integer; const S: string)", [](TrvsCall& k) {
      Self<S>(k).Insert(k.Args[0].AsInteger(), k.Args[1].AsString());
      return Variant();
    });
    m("procedure InsertObject(Index: Integer; const S: string; AObject: TObject)", [](TrvsCall& k) {
      Self<S>(k).Insert(k.Args[0].AsInteger(), k.Args[1].AsString(), HandleArg(k.Args[2]));
      return Variant();
    });
    m("procedure LoadFromFile(const FileName: string)", [](TrvsCall& k) {
      // The permission check runs before the file is opened, and the whole file then goes through
      // SetText as lines.
      CheckScriptMayUseFiles(k);
      Self<S>(k).SetText(ReadFileBytes(k.Args[0].AsString()));
      return Variant();
    });
    m("procedure LoadFromStream(Stream: TStream)", [](TrvsCall& k) {
      Self<S>(k).SetText(StreamArg(k.Args[0]).ReadRest());
      return Variant();
    });
    m("procedure SaveToFile(const FileName: string)", [](TrvsCall& k) {
      CheckScriptMayUseFiles(k);
      // The file is created anew, and every line is followed by CR LF.
      TFileStream f(k.Args[0].AsString(), TFileStream::fmCreate);
      f.WriteString(Self<S>(k).Text());
      return Variant();
    });
    m("procedure Move(CurIndex, NewIndex: Integer)", [](TrvsCall& k) {
      auto& l = Self<S>(k);
      int from = k.Args[0].AsInteger(), to = k.Args[1].AsInteger();
      // Both indices are checked against the count before the move. After the erase, `to` is still
      // at most the new size, so "a b c" with Move(0, 2) becomes "b c a".
      l.Check(from);
      l.Check(to);
      auto item = l.Items[static_cast<size_t>(from)];
      l.Items.erase(l.Items.begin() + from);
      l.Items.insert(l.Items.begin() + to, item);
      return Variant();
    });
    m("procedure SaveToStream(Stream: TStream)", [](TrvsCall& k) {
      StreamArg(k.Args[0]).WriteString(Self<S>(k).Text());
      return Variant();
    });
    c->AddProperty(
        "CommaText", "String", [](TrvsCall& k) { return Variant(Self<S>(k).CommaText()); },
        [](TrvsCall& k) { Self<S>(k).SetCommaText(k.Value.AsString()); return Variant(); });
    c->AddProperty("Count", "Integer", [](TrvsCall& k) { return Variant(Self<S>(k).Count()); });
    c->AddProperty(
        "Text", "String", [](TrvsCall& k) { return Variant(Self<S>(k).Text()); },
        [](TrvsCall& k) { Self<S>(k).SetText(k.Value.AsString()); return Variant(); });
    c->AddIndexProperty(Script, "Names(Index: Integer): String",
                        [](TrvsCall& k) { return Variant(Self<S>(k).Name(k.Args[0].AsInteger())); }, nullptr, false);
    c->AddIndexProperty(
        Script, "Objects(Index: Integer): TObject",
        [](TrvsCall& k) {
          auto& l = Self<S>(k);
          // The comma expression checks the index before using it.
          return Variant::FromDispatch(l.Items[static_cast<size_t>((l.Check(k.Args[0].AsInteger()), k.Args[0].AsInteger()))].second);
        },
        [](TrvsCall& k) {
          auto& l = Self<S>(k);
          int i = k.Args[0].AsInteger();
          l.Check(i);
          l.Items[static_cast<size_t>(i)].second = HandleArg(k.Value);
          return Variant();
        },
        false);
    c->AddIndexProperty(
        Script, "Values(Name: String): String", [](TrvsCall& k) { return Variant(Self<S>(k).Value(k.Args[0].AsString())); },
        [](TrvsCall& k) { Self<S>(k).SetValue(k.Args[0].AsString(), k.Value.AsString()); return Variant(); }, false);
    c->AddIndexProperty(
        Script, "Strings(Index: Integer): String", [](TrvsCall& k) { return Variant(Self<S>(k).Get(k.Args[0].AsInteger())); },
        [](TrvsCall& k) { Self<S>(k).Put(k.Args[0].AsInteger(), k.Value.AsString()); return Variant(); }, true);

    TrvsClassVariable* sl = Script.AddClass("TStringList", "TStrings");
    sl->Factory = Make<S>();
    sl->AddMethod(Script, "function Find(s: String; var Index: Integer): Boolean", [](TrvsCall& k) {
      int at = 0;
      bool found = Self<S>(k).Find(k.Args[0].AsString(), at);
      // The index is written back into the var argument whether or not the line was found.
      k.Args[1] = Variant(at);
      return Variant(found);
    });
    sl->AddMethod(Script, "procedure Sort", [](TrvsCall& k) { Self<S>(k).Sort(); return Variant(); });
    sl->AddProperty(
        "Duplicates", "TDuplicates", [](TrvsCall& k) { return Variant(Self<S>(k).Duplicates); },
        [](TrvsCall& k) { Self<S>(k).Duplicates = k.Value.AsInteger(); return Variant(); });
    sl->AddProperty(
        "Sorted", "Boolean", [](TrvsCall& k) { return Variant(Self<S>(k).Sorted); },
        [](TrvsCall& k) {
          auto& l = Self<S>(k);
          l.Sorted = k.Value.AsBoolean();
          // Turning Sorted on sorts at once; turning it off keeps the current order.
          if (l.Sorted) l.Sort();
          return Variant();
        });
  }

  void Streams() {
    using O = TrvsStreamObject;
    TrvsClassVariable* c = Script.AddClass("TStream", "TObject");
    c->AddMethod(Script, "function Read(var Buffer: string; Count: Longint): Longint", [](TrvsCall& k) {
      // The count is clamped to zero and to what remains after Position. The buffer then shrinks
      // to the bytes actually read.
      int64_t n = std::max<int64_t>(0, k.Args[1].AsInt64());
      TStream& s = *Self<O>(k).Stream;
      n = std::min(n, std::max<int64_t>(0, s.Size() - s.Position()));
      std::string buf(static_cast<size_t>(n), '\0');
      int64_t got = s.Read(buf.data(), n);
      buf.resize(static_cast<size_t>(got));
      k.Args[0] = Variant(buf);
      return Variant(got);
    });
    c->AddMethod(Script, "function Write(Buffer: string; Count: Longint): Longint", [](TrvsCall& k) {
      std::string buf = k.Args[0].AsString();
      // A count beyond the text writes the text (never memory behind it).
      int64_t n = std::clamp<int64_t>(k.Args[1].AsInt64(), 0, static_cast<int64_t>(buf.size()));
      return Variant(Self<O>(k).Stream->Write(buf.data(), n));
    });
    c->AddMethod(Script, "function Seek(Offset: Longint; Origin: Word): Longint", [](TrvsCall& k) {
      int o = k.Args[1].AsInteger();
      // 1 means from current and 2 from end; any other origin counts from the beginning.
      TSeekOrigin origin = o == 1 ? TSeekOrigin::soCurrent : o == 2 ? TSeekOrigin::soEnd : TSeekOrigin::soBeginning;
      return Variant(Self<O>(k).Stream->Seek(k.Args[0].AsInt64(), origin));
    });
    c->AddMethod(Script, "function CopyFrom(Source: TStream; Count: Longint): Longint", [](TrvsCall& k) {
      TStream& from = StreamArg(k.Args[0]);
      int64_t n = k.Args[1].AsInt64();
      // A count of zero or less copies the whole source from its start, and it moves the source's
      // position to do so.
      if (n <= 0) {
        from.SetPosition(0);
        n = from.Size();
      }
      // A positive count copies from the source's current position, at most up to its end.
      std::string buf(static_cast<size_t>(std::min<int64_t>(n, from.Size() - from.Position())), '\0');
      int64_t got = from.Read(buf.data(), static_cast<int64_t>(buf.size()));
      Self<O>(k).Stream->WriteBuffer(buf.data(), got);
      return Variant(got);
    });
    c->AddProperty(
        "Position", "Longint", [](TrvsCall& k) { return Variant(Self<O>(k).Stream->Position()); },
        [](TrvsCall& k) { Self<O>(k).Stream->SetPosition(k.Value.AsInt64()); return Variant(); });
    // No setter is given, so Size is read-only.
    c->AddProperty("Size", "Longint", [](TrvsCall& k) { return Variant(Self<O>(k).Stream->Size()); });

    TrvsClassVariable* f = Script.AddClass("TFileStream", "TStream");
    f->AddConstructor(Script, "constructor Create(Filename: String; Mode: Word)", [](TrvsCall& k) {
      CheckScriptMayUseFiles("TFileStream.Create");
      int mode = k.Args[1].AsInteger();
      // 65535 creates the file. When the low two bits are 0 the file opens for reading, and any
      // other access value opens it for reading and writing. Share flags such as 16 or 32 do not
      // change the choice.
      TFileStream::Mode m = (mode & 0xFFFF) == 65535 ? TFileStream::fmCreate
                            : (mode & 3) == 0        ? TFileStream::fmOpenRead
                                                     : TFileStream::fmOpenReadWrite;
      auto* o = new O(std::make_unique<TFileStream>(k.Args[0].AsString(), m), "TFileStream");
      o->ScriptOwned = true;
      // This constructor hands its object to the script itself, which is why the Factory below
      // only raises: a TFileStream cannot be made without its arguments.
      k.Script->Adopt(o);
      return ObjectToVariant(o);
    });
    f->Factory = [](TrvsCall&) -> TrvsObject* { throw EScriptError("TFileStream.Create needs a file name"); };

    TrvsClassVariable* ms = Script.AddClass("TMemoryStream", "TStream");
    ms->Factory = [](TrvsCall&) -> TrvsObject* {
      auto* o = new O(std::make_unique<TMemoryStream>(), "TMemoryStream");
      o->ScriptOwned = true;
      return o;
    };
    auto mem = [](TrvsCall& k) -> TMemoryStream& {
      // Methods that need the memory stream itself get it through this cast; a stream of another
      // kind raises.
      auto* m = dynamic_cast<TMemoryStream*>(Self<O>(k).Stream.get());
      if (!m) throw EScriptError("A memory stream is required");
      return *m;
    };
    ms->AddMethod(Script, "procedure Clear", [mem](TrvsCall& k) {
      // The old stream is replaced by a new empty one, so the size and position start from zero.
      Self<O>(k).Stream = std::make_unique<TMemoryStream>();
      (void)mem;
      return Variant();
    });
    ms->AddMethod(Script, "procedure LoadFromStream(Stream: TStream)", [](TrvsCall& k) {
      TStream& from = StreamArg(k.Args[0]);
      // The whole source is read from its start, which leaves the source at its end. The object's
      // stream is replaced, with its position at 0.
      from.SetPosition(0);
      std::string data = from.ReadRest();
      auto m = std::make_unique<TMemoryStream>();
      m->WriteString(data);
      m->SetPosition(0);
      Self<O>(k).Stream = std::move(m);
      return Variant();
    });
    ms->AddMethod(Script, "procedure LoadFromFile(Filename: String)", [](TrvsCall& k) {
      CheckScriptMayUseFiles(k);
      auto m = std::make_unique<TMemoryStream>();
      m->WriteString(ReadFileBytes(k.Args[0].AsString()));
      m->SetPosition(0);
      Self<O>(k).Stream = std::move(m);
      return Variant();
    });
    ms->AddMethod(Script, "procedure SaveToStream(Stream: TStream)", [mem](TrvsCall& k) {
      TMemoryStream& m = mem(k);
      int64_t pos = m.Position();
      m.SetPosition(0);
      // The whole content is written at the target's current position, and this stream's position
      // is restored afterwards.
      StreamArg(k.Args[0]).WriteString(m.ReadRest());
      m.SetPosition(pos);
      return Variant();
    });
    ms->AddMethod(Script, "procedure SaveToFile(Filename: String)", [mem](TrvsCall& k) {
      CheckScriptMayUseFiles(k);
      TMemoryStream& m = mem(k);
      int64_t pos = m.Position();
      m.SetPosition(0);
      // The file is created anew with the whole content, whatever this stream's position was.
      TFileStream f(k.Args[0].AsString(), TFileStream::fmCreate);
      f.WriteString(m.ReadRest());
      m.SetPosition(pos);
      return Variant();
    });
  }
};

// The module's classes are built each time this factory is called for a script.
std::unique_ptr<TrvsRTTIModule> NewClassesModule(TrvsScript& s) { return std::make_unique<TFunctions>(s); }
}  // namespace

void RegisterGraphicsScriptModule();

void RegisterScriptModules() {
  RegisterRTTIModule("rvs_iclassesrtti", &NewClassesModule);
  RegisterGraphicsScriptModule();
}
void UnregisterScriptModules() {
  UnregisterRTTIModule("rvs_iclassesrtti");
  // This also removes the graphics module that RegisterGraphicsScriptModule added.
  UnregisterRTTIModule("rvs_igraphicsrtti");
}

// ---------------------------------------------------------------- the XML tree
namespace {
class TrvsXMLDocumentObject : public TrvsObject {
 public:
  std::string ScriptClassName() const override { return "TrvsXMLDocument"; }
  // The document is held by value, so it lives and dies with the script object.
  TrvsXMLDocument Document;
};

TrvsXMLItem& Item(TrvsCall& c) {
  auto* i = dynamic_cast<TrvsXMLItem*>(c.Object());
  if (!i) throw EScriptError("Access to '" + c.Method->Name + "' of a nil object");
  return *i;
}

// An item a tree may take: built by the script and not in a tree yet, or a
// child moving elsewhere; never the root of a document (the document owns
// it), never the item itself or one of its ancestors (that would make a loop).
TrvsXMLItem& Adoptable(TrvsXMLItem& parent, const Variant& v) {
  auto* item = dynamic_cast<TrvsXMLItem*>(VariantToObject(v));
  if (!item) throw EScriptError("An XML item is required");
  // An item with no parent that the script does not own is a document's root.
  if (!item->Parent() && !item->ScriptOwned) throw EScriptError("The root of a document cannot be moved");
  // The walk starts at the parent itself, so adding an item to itself is caught too.
  for (TrvsXMLItem* p = &parent; p; p = p->Parent())
    if (p == item) throw EScriptError("An XML item cannot contain itself");
  // Ownership changes only after every check has passed, so a rejected item is left as it was.
  item->ScriptOwned = false;  // the tree frees it now
  return *item;
}

}  // namespace

void AddXMLClasses(TrvsScript& s) {
    TrvsClassVariable* c = s.AddClass("TrvsXMLItem", "TObject");
    if (!c) return;
    c->Factory = Make<TrvsXMLItem>();
    auto m = [&](const char* d, TrvsMethodHandler h) { c->AddMethod(s, d, std::move(h)); };
    m("procedure AddItem(Item: TrvsXMLItem)", [](TrvsCall& k) {
      TrvsXMLItem& p = Item(k);
      p.AddItem(&Adoptable(p, k.Args[0]));
      return Variant();
    });
    m("procedure Clear", [](TrvsCall& k) { Item(k).Clear(); return Variant(); });
    m("procedure InsertItem(Index: Integer; Item: TrvsXMLItem)", [](TrvsCall& k) {
      TrvsXMLItem& p = Item(k);
      p.InsertItem(k.Args[0].AsInteger(), &Adoptable(p, k.Args[1]));
      return Variant();
    });
    m("function Add: TrvsXMLItem", [](TrvsCall& k) { return ObjectToVariant(Item(k).Add()); });
    m("function Find(const Name: String): Integer", [](TrvsCall& k) { return Variant(Item(k).Find(k.Args[0].AsString())); });
    m("function FindItem(const Name: String): TrvsXMLItem",
      [](TrvsCall& k) { return ObjectToVariant(Item(k).FindItem(k.Args[0].AsString())); });
    m("function Root: TrvsXMLItem", [](TrvsCall& k) { return ObjectToVariant(Item(k).Root()); });
    c->AddProperty(
        "Data", "Integer", [](TrvsCall& k) { return Variant(static_cast<int64_t>(reinterpret_cast<intptr_t>(Item(k).Data))); },
        [](TrvsCall& k) { Item(k).Data = reinterpret_cast<void*>(static_cast<intptr_t>(k.Value.AsInt64())); return Variant(); });
    c->AddProperty("Count", "Integer", [](TrvsCall& k) { return Variant(Item(k).Count()); });
    c->AddProperty(
        "Name", "String", [](TrvsCall& k) { return Variant(Item(k).Name); },
        [](TrvsCall& k) { Item(k).Name = k.Value.AsString(); return Variant(); });
    // No setter is given; items move only through AddItem and InsertItem.
    c->AddProperty("Parent", "TrvsXMLItem", [](TrvsCall& k) { return ObjectToVariant(Item(k).Parent()); });
    c->AddProperty(
        "Text", "String", [](TrvsCall& k) { return Variant(Item(k).Text); },
        [](TrvsCall& k) { Item(k).Text = k.Value.AsString(); return Variant(); });
    c->AddIndexProperty(
        s, "Items(Index: Integer): TrvsXMLItem",
        [](TrvsCall& k) {
          TrvsXMLItem* i = Item(k).Items(k.Args[0].AsInteger());
          // Items returns null for an index out of range, and that is turned into the bounds error
          // showing the argument's text.
          if (!i) throw EScriptError("List index out of bounds (" + k.Args[0].AsString() + ")");
          return ObjectToVariant(i);
        },
        nullptr, true);
    c->AddIndexProperty(
        s, "Prop(Index: String): String", [](TrvsCall& k) { return Variant(Item(k).Prop(k.Args[0].AsString())); },
        [](TrvsCall& k) { Item(k).SetProp(k.Args[0].AsString(), k.Value.AsString()); return Variant(); }, false);

    using D = TrvsXMLDocumentObject;
    TrvsClassVariable* d = s.AddClass("TrvsXMLDocument", "TObject");
    d->Factory = Make<D>();
    d->AddMethod(s, "procedure SaveToStream(Stream: TStream)",
                 [](TrvsCall& k) { Self<D>(k).Document.SaveToStream(StreamArg(k.Args[0])); return Variant(); });
    d->AddMethod(s, "procedure LoadFromStream(Stream: TStream)",
                 [](TrvsCall& k) { Self<D>(k).Document.LoadFromStream(StreamArg(k.Args[0])); return Variant(); });
    d->AddMethod(s, "procedure SaveToFile(const FileName: String)",
                 [](TrvsCall& k) {
                   // The file methods check permission before the document reads or writes any
                   // file.
                   CheckScriptMayUseFiles(k);
                   Self<D>(k).Document.SaveToFile(k.Args[0].AsString());
                   return Variant();
                 });
    d->AddMethod(s, "procedure LoadFromFile(const FileName: String)",
                 [](TrvsCall& k) {
                   CheckScriptMayUseFiles(k);
                   Self<D>(k).Document.LoadFromFile(k.Args[0].AsString());
                   return Variant();
                 });
    // No setter is given; the root belongs to the document.
    d->AddProperty("Root", "TrvsXMLItem", [](TrvsCall& k) { return ObjectToVariant(Self<D>(k).Document.Root()); });
}

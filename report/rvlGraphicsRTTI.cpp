// Graphics for scripts: pens, brushes, canvases and pictures a script draws
// on (TBitmap, TPngImage, TJPEGImage, TMetafile), and the pictures of
// picture views (TPicture) loaded, saved and assigned from them.
#include "rvlGraphicsRTTI.h"

#include <algorithm>

#include "rvlBitmap.h"
#include "rvlClass.h"
#include "rvlScriptClasses.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_iclasses.h"
#include "rvs_script.h"
#include "rvs_stream.h"
#include "rvs_tempfile.h"

namespace {

// The object a script member was called on, as type T.
template <class T>
T& Self(TrvsCall& c) {
  return CallObject<T>(c);
}

// A pen or brush: the canvas's (its settings live in the picture drawn on)
// or one of its own, made by TPen.Create.
template <class Settings>
class TrvlDrawingSettingsObject : public TrvsObject {
 public:
  // With a null target the settings point at own_. A canvas's pen or brush instead points into the
  // picture, so a script's changes go straight to what is drawn.
  TrvlDrawingSettingsObject(std::string cls, Settings* target) : cls_(std::move(cls)), settings_(target ? target : &own_) {}
  std::string ScriptClassName() const override { return cls_; }
  Settings& Get() { return *settings_; }

 private:
  std::string cls_;
  Settings own_;
  Settings* settings_;
};
using TrvlPenObject = TrvlDrawingSettingsObject<TrvlPenSpec>;
using TrvlBrushObject = TrvlDrawingSettingsObject<TrvlBrushSpec>;

// The canvas of a picture, or of its own (TCanvas.Create: nothing to draw on).
class TrvlCanvasObject : public TrvsObject {
 public:
  // pen_ and brush_ read target_, so target_ must stay declared above them; in a different order
  // they would be built from an unset pointer.
  TrvlCanvasObject(std::string cls, TrvlBitmap* target)
      : cls_(std::move(cls)), target_(target ? target : &own_), pen_("TPen", &target_->Pen),
        brush_("TBrush", &target_->Brush) {}
  std::string ScriptClassName() const override { return cls_; }
  // The picture drawn on, with the font the script set.
  virtual TrvlBitmap& Target() {
    // The font is copied on every access, so font changes a script made since the last draw take
    // effect.
    SyncFont(*target_);
    return *target_;
  }
  TrvlPenObject& Pen() { return pen_; }
  TrvlBrushObject& Brush() { return brush_; }
  TrvlFont& Font() { return font_; }

 protected:
  // The report's font object is what scripts set; drawing takes its values.
  void SyncFont(TrvlBitmap& b) {
    TrvlBitmap::FontSpec& f = b.Font;
    f.Name = font_.Name();
    f.Size = font_.Size();
    f.Color = TemplateColor(ScriptColor(font_.Color()));
    // Style bits map as 1 bold, 2 italic, 4 underline and 8 strikeout.
    f.Bold = font_.Style() & 1;
    f.Italic = font_.Style() & 2;
    f.Underline = font_.Style() & 4;
    f.StrikeOut = font_.Style() & 8;
  }
  // Gives the canvas's own target without syncing the font. For a metafile canvas that target is
  // own_, which holds the pen and brush the script set.
  TrvlBitmap& Own() { return *target_; }

 private:
  std::string cls_;
  TrvlBitmap own_;
  TrvlBitmap* target_;
  TrvlPenObject pen_;
  TrvlBrushObject brush_;
  TrvlFont font_;
};

// A picture a script makes: raster pixels whatever the class (a metafile is
// recorded as pixels too); the class decides the format SaveToFile writes.
class TrvlGraphicObject : public TrvsObject {
 public:
  // canvas_ is declared after bitmap_, so it draws straight onto this object's pixels.
  explicit TrvlGraphicObject(std::string cls) : cls_(std::move(cls)), canvas_("TCanvas", &bitmap_) {}
  std::string ScriptClassName() const override { return cls_; }
  TrvlBitmap& Bitmap() { return bitmap_; }
  TrvlCanvasObject& Canvas() { return canvas_; }
  // Only TJPEGImage saves as JPEG; TBitmap, TPngImage and TMetafile save as PNG.
  const char* Format() const { return cls_ == "TJPEGImage" ? "jpg" : "png"; }

 private:
  std::string cls_;
  TrvlBitmap bitmap_;
  TrvlCanvasObject canvas_;
};

// A metafile canvas draws on its metafile, found by handle on every call so
// a freed metafile gives an error rather than a dangling picture.
class TrvlMetafileCanvasObject : public TrvlCanvasObject {
 public:
  // Keeps only the metafile's handle, not a pointer to it.
  explicit TrvlMetafileCanvasObject(uint32_t metafile) : TrvlCanvasObject("TMetafileCanvas", nullptr), metafile_(metafile) {}
  TrvlBitmap& Target() override {
    // A missing handle, or one naming something other than a picture, throws.
    auto* m = dynamic_cast<TrvlGraphicObject*>(LookupObject(metafile_));
    if (!m) throw EScriptError("The metafile of this canvas is gone");
    TrvlBitmap& to = m->Bitmap();
    // The pen and brush a script set on this canvas live in its own bitmap and are copied onto the
    // metafile's bitmap before each draw.
    to.Pen = Own().Pen;
    to.Brush = Own().Brush;
    SyncFont(to);
    return to;
  }

 private:
  uint32_t metafile_;
};

// The picture a canvas member draws on.
TrvlBitmap& Surface(TrvsCall& k) { return Self<TrvlCanvasObject>(k).Target(); }

// Throws for nil or for any object that is not a drawn picture.
TrvlBitmap& GraphicArg(const Variant& v) {
  auto* g = dynamic_cast<TrvlGraphicObject*>(VariantToObject(v));
  if (!g) throw EScriptError("A picture (TBitmap, TPngImage, TJPEGImage or TMetafile) is required");
  return g->Bitmap();
}

// Argument i of the call, as an integer.
int I(TrvsCall& k, size_t i) { return k.Args[i].AsInteger(); }

// Wraps a constructor so that every object it makes is marked ScriptOwned.
template <class T>
std::function<TrvsObject*(TrvsCall&)> Made(std::function<T*(TrvsCall&)> make) {
  return [make](TrvsCall& k) -> TrvsObject* {
    T* o = make(k);
    o->ScriptOwned = true;
    return o;
  };
}

void AddPenAndBrush(TrvsScript& s) {
  if (TrvsClassVariable* pen = s.AddClass("TPen", "TPersistent")) {
    // A pen made by a script has settings of its own and draws nothing until it is copied
    // elsewhere.
    pen->Factory = Made<TrvlPenObject>([](TrvsCall&) { return new TrvlPenObject("TPen", nullptr); });
    pen->AddProperty(
        "Color", "Integer", [](TrvsCall& k) { return Variant(ScriptColor(Self<TrvlPenObject>(k).Get().Color)); },
        [](TrvsCall& k) { Self<TrvlPenObject>(k).Get().Color = TemplateColor(k.Value.AsInt64()); return Variant(); });
    pen->AddProperty(
        "Width", "Integer", [](TrvsCall& k) { return Variant(static_cast<int>(Self<TrvlPenObject>(k).Get().Width)); },
        [](TrvsCall& k) {
          // Widths outside 0 to 1000 are clamped: 5000 becomes 1000 and -3 becomes 0.
          Self<TrvlPenObject>(k).Get().Width = std::clamp(k.Value.AsInteger(), 0, 1000);
          return Variant();
        });
    pen->AddProperty(
        "Style", "TPenStyle", [](TrvsCall& k) { return Variant(static_cast<int>(Self<TrvlPenObject>(k).Get().Style)); },
        [](TrvsCall& k) {
          int v = k.Value.AsInteger();
          // psInsideFrame draws as solid; anything else unknown is refused.
          if (v == 6) v = 0;
          // After that mapping only 0 to 5 are accepted: 6 is stored as 0 and 7 throws.
          if (v < 0 || v > 5) throw EScriptError("Not a pen style: " + std::to_string(v));
          Self<TrvlPenObject>(k).Get().Style = static_cast<TrvlPenStyle>(v);
          return Variant();
        });
  }
  if (TrvsClassVariable* brush = s.AddClass("TBrush", "TPersistent")) {
    brush->Factory = Made<TrvlBrushObject>([](TrvsCall&) { return new TrvlBrushObject("TBrush", nullptr); });
    brush->AddProperty(
        "Color", "Integer", [](TrvsCall& k) { return Variant(ScriptColor(Self<TrvlBrushObject>(k).Get().Color)); },
        [](TrvsCall& k) { Self<TrvlBrushObject>(k).Get().Color = TemplateColor(k.Value.AsInt64()); return Variant(); });
    brush->AddProperty(
        "Style", "TBrushStyle",
        [](TrvsCall& k) { return Variant(static_cast<int>(Self<TrvlBrushObject>(k).Get().Style)); },
        [](TrvsCall& k) {
          int v = k.Value.AsInteger();
          // Brush styles outside 0 to 7 throw instead of being stored.
          if (v < 0 || v > 7) throw EScriptError("Not a brush style: " + std::to_string(v));
          Self<TrvlBrushObject>(k).Get().Style = static_cast<TrvlBrushStyle>(v);
          return Variant();
        });
  }
}

void AddCanvas(TrvsScript& s) {
  TrvsClassVariable* c = s.AddClass("TCanvas", "TPersistent");
  if (!c) return;
  c->Factory = Made<TrvlCanvasObject>([](TrvsCall&) { return new TrvlCanvasObject("TCanvas", nullptr); });
  // Shorthand that adds each method to TCanvas with this script.
  auto m = [&](const char* d, TrvsMethodHandler h) { c->AddMethod(s, d, std::move(h)); };
  // Every drawing member goes through Surface on each call, so a metafile canvas looks up its
  // metafile every time.
  m("procedure MoveTo(X, Y: Integer)", [](TrvsCall& k) { Surface(k).MoveTo(I(k, 0), I(k, 1)); return Variant(); });
  m("procedure LineTo(X, Y: Integer)", [](TrvsCall& k) { Surface(k).LineTo(I(k, 0), I(k, 1)); return Variant(); });
  m("procedure Rectangle(X1, Y1, X2, Y2: Integer)", [](TrvsCall& k) {
    Surface(k).Rectangle(I(k, 0), I(k, 1), I(k, 2), I(k, 3));
    return Variant();
  });
  m("procedure Ellipse(X1, Y1, X2, Y2: Integer)", [](TrvsCall& k) {
    Surface(k).Ellipse(I(k, 0), I(k, 1), I(k, 2), I(k, 3));
    return Variant();
  });
  m("procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)", [](TrvsCall& k) {
    Surface(k).RoundRect(I(k, 0), I(k, 1), I(k, 2), I(k, 3), I(k, 4), I(k, 5));
    return Variant();
  });
  m("procedure FillRect(X1, Y1, X2, Y2: Integer)", [](TrvsCall& k) {
    Surface(k).FillRect(I(k, 0), I(k, 1), I(k, 2), I(k, 3));
    return Variant();
  });
  m("procedure TextOut(X, Y: Integer; const Text: string)", [](TrvsCall& k) {
    Surface(k).TextOut(I(k, 0), I(k, 1), k.Args[2].AsString());
    return Variant();
  });
  m("function TextWidth(const Text: string): Integer", [](TrvsCall& k) { return Variant(Surface(k).TextWidth(k.Args[0].AsString())); });
  m("function TextHeight(const Text: string): Integer", [](TrvsCall& k) { return Variant(Surface(k).TextHeight(k.Args[0].AsString())); });
  m("procedure Draw(X, Y: Integer; Graphic: TGraphic)", [](TrvsCall& k) {
    Surface(k).Draw(I(k, 0), I(k, 1), GraphicArg(k.Args[2]));
    return Variant();
  });
  m("procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)", [](TrvsCall& k) {
    Surface(k).StretchDraw(I(k, 0), I(k, 1), I(k, 2), I(k, 3), GraphicArg(k.Args[4]));
    return Variant();
  });
  c->AddIndexProperty(
      s, "Pixels(X, Y: Integer): TColor", [](TrvsCall& k) { return Variant(ScriptColor(Surface(k).Pixel(I(k, 0), I(k, 1)))); },
      [](TrvsCall& k) {
        // In the setter, the assigned colour is the third argument, after X and Y.
        Surface(k).SetPixel(I(k, 0), I(k, 1), TemplateColor(k.Arg(2).AsInt64()));
        return Variant();
      },
      false);
  // Returns the canvas's own pen object. Its settings point into the canvas's target, so setting
  // Canvas.Pen.Color changes the pen that draws.
  c->AddProperty("Pen", "TPen", [](TrvsCall& k) { return ObjectToVariant(&Self<TrvlCanvasObject>(k).Pen()); });
  c->AddProperty("Brush", "TBrush", [](TrvsCall& k) { return ObjectToVariant(&Self<TrvlCanvasObject>(k).Brush()); });
  c->AddProperty("Font", "TFont", [](TrvsCall& k) { return ObjectToVariant(&Self<TrvlCanvasObject>(k).Font()); });
}

void AddGraphics(TrvsScript& s) {
  TrvsClassVariable* g = s.AddClass("TGraphic", "TPersistent");
  if (!g) return;
  g->Factory = Made<TrvlGraphicObject>([](TrvsCall& k) {
    // The class named in the call becomes the object's class name, and through Format it decides
    // the save format; without a class the object is a TBitmap.
    return new TrvlGraphicObject(k.Class ? k.Class->Name : std::string("TBitmap"));
  });
  auto bitmap = [](TrvsCall& k) -> TrvlBitmap& { return Self<TrvlGraphicObject>(k).Bitmap(); };
  g->AddMethod(s, "procedure LoadFromFile(const Filename: string)", [bitmap](TrvsCall& k) {
    // Checked before any file is read.
    CheckScriptMayUseFiles(k);
    std::string error;
    if (!bitmap(k).LoadFromBytes(ReadFileBytes(k.Args[0].AsString()), error))
      throw EStreamError(k.Args[0].AsString() + ": " + error);
    return Variant();
  });
  g->AddMethod(s, "procedure SaveToFile(const Filename: string)", [](TrvsCall& k) {
    CheckScriptMayUseFiles(k);
    auto& o = Self<TrvlGraphicObject>(k);
    std::string bytes = o.Bitmap().Encode(o.Format());
    // An empty encoding throws instead of writing an empty file.
    if (bytes.empty()) throw EStreamError("An empty picture cannot be saved: " + k.Args[0].AsString());
    SaveFileSafely(k.Args[0].AsString(), [&](TStream& out) { out.WriteString(bytes); });
    return Variant();
  });
  g->AddProperty(
      "Width", "Integer", [bitmap](TrvsCall& k) { return Variant(bitmap(k).Width()); },
      [bitmap](TrvsCall& k) { bitmap(k).SetSize(k.Value.AsInteger(), bitmap(k).Height()); return Variant(); });
  g->AddProperty(
      "Height", "Integer", [bitmap](TrvsCall& k) { return Variant(bitmap(k).Height()); },
      [bitmap](TrvsCall& k) { bitmap(k).SetSize(bitmap(k).Width(), k.Value.AsInteger()); return Variant(); });
  // Each picture class is added under TGraphic. All but TMetafile get a Canvas property, so a
  // metafile is drawn on through TMetafileCanvas.
  for (const char* name : {"TBitmap", "TPngImage", "TJPEGImage", "TMetafile"})
    if (TrvsClassVariable* c = s.AddClass(name, "TGraphic"); c && std::string(name) != "TMetafile")
      c->AddProperty("Canvas", "TCanvas", [](TrvsCall& k) { return ObjectToVariant(&Self<TrvlGraphicObject>(k).Canvas()); });
  if (TrvsClassVariable* mc = s.AddClass("TMetafileCanvas", "TCanvas"))
    mc->AddConstructor(s, "constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)", [](TrvsCall& k) {
      auto* metafile = dynamic_cast<TrvlGraphicObject*>(VariantToObject(k.Args[0]));
      if (!metafile) throw EScriptError("TMetafileCanvas.Create needs a metafile");
      // Made is not used here, so the canvas is marked ScriptOwned and handed to the script with
      // Adopt directly.
      auto* o = new TrvlMetafileCanvasObject(metafile->Handle());
      o->ScriptOwned = true;
      k.Script->Adopt(o);
      return ObjectToVariant(o);
    });
}

// The picture of a picture view or a page's background.
void AddPicture(TrvsScript& s) {
  // TPicture must already be registered; otherwise no picture members are added.
  TrvsClassVariable* p = s.FindClass("TPicture");
  if (!p) return;
  auto holder = [](TrvsCall& k) -> TrvlPictureHolder& { return Self<TrvlPictureHolder>(k); };
  auto changed = [](TrvlPictureHolder& h) {
    // Listeners are told of every change made through these members; a holder without OnChange is
    // simply updated.
    if (h.OnChange) h.OnChange();
  };
  p->AddMethod(s, "procedure LoadFromFile(const Filename: string)", [holder, changed](TrvsCall& k) {
    CheckScriptMayUseFiles(k);
    // Loads into a temporary, so a failed read leaves the holder's picture as it was.
    TrvlPicture picture;
    if (!picture.LoadFromBytes(ReadFileBytes(k.Args[0].AsString())))
      throw EStreamError(k.Args[0].AsString() + ": " + picture.LastError());
    holder(k).Picture = std::move(picture);
    changed(holder(k));
    return Variant();
  });
  p->AddMethod(s, "procedure SaveToFile(const Filename: string)", [holder](TrvsCall& k) {
    CheckScriptMayUseFiles(k);
    // Writes the held bytes without re-encoding them.
    const std::string& bytes = holder(k).Picture.Bytes();
    if (bytes.empty()) throw EStreamError("An empty picture cannot be saved: " + k.Args[0].AsString());
    SaveFileSafely(k.Args[0].AsString(), [&](TStream& out) { out.WriteString(bytes); });
    return Variant();
  });
  // Width and Height are registered with getters only.
  p->AddProperty("Width", "Integer", [holder](TrvsCall& k) { return Variant(holder(k).Picture.Width()); });
  p->AddProperty("Height", "Integer", [holder](TrvsCall& k) { return Variant(holder(k).Picture.Height()); });
  // A picture takes a drawn picture (as PNG) or another picture view's.
  p->AddMethod(s, "procedure Assign(Source: TPersistent)", [holder, changed](TrvsCall& k) {
    TrvlPictureHolder& to = holder(k);
    TrvsObject* from = VariantToObject(k.Args[0]);
    if (auto* g = dynamic_cast<TrvlGraphicObject*>(from)) {
      // An empty drawn picture clears the target instead of encoding nothing; a failed PNG load
      // throws before OnChange fires.
      if (g->Bitmap().Empty()) to.Picture.Clear();
      else if (!to.Picture.LoadFromBytes(g->Bitmap().Encode("png")))
        throw EScriptError("The picture could not be taken: " + to.Picture.LastError());
    } else if (auto* h = dynamic_cast<TrvlPictureHolder*>(from)) {
      // Assigning a picture to itself copies nothing, but OnChange still fires below.
      if (h != &to) to.Picture = h->Picture;
    } else if (!from) {
      to.Picture.Clear();
    } else {
      throw EScriptError("A picture takes a TPicture, TBitmap, TPngImage, TJPEGImage or TMetafile");
    }
    changed(to);
    return Variant();
  });
}

}  // namespace

// TCanvas is added before TMetafileCanvas, which names it as parent, and TGraphic is added before
// its subclasses; TPicture is only found here, not added.
void AddGraphicsClasses(TrvsScript& script) {
  AddPenAndBrush(script);
  AddCanvas(script);
  AddGraphics(script);
  AddPicture(script);
}

/*
 * Implements drawing and data loading for the non-text views: shapes, lines, pictures and
 * subreport placeholders. A picture view keeps its image in a TrvlPictureHolder, which turns the
 * image into hex PropData and back, and which calls back to the view on each change so auto-size
 * can follow. During a print run, BeforePrint saves the design picture when the view loads one per
 * record. FetchData then loads from the file link or the bound field, and AfterPrint puts the
 * saved picture back. A subreport keeps a two-way link with its page and, in design mode, draws
 * its name inside its frame.
 */
#include "rvlViews.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "rvlTextMeasure.h"
#include "rvlPage.h"
#include "rvlRes.h"
#include "rvs_hex.h"
#include "rvlXMLSerializer.h"
#include "rvs_errorlist.h"
#include "rvs_exception.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"

// -------------------------------------------------------------- TrvlShapeView

TrvlShapeView::TrvlShapeView(TrvlComponent* owner) : TrvlView(owner) {
  ComponentStyle &= ~static_cast<uint32_t>(csWholeDiff);
}

std::string TrvlShapeView::ClassDescription() const { return TrvlResources::Instance().Get("obShape"); }

void TrvlShapeView::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  if (!canvas) return;
  TrvlRectF r = PixelRect(scaleX, scaleY, offsetX, offsetY);
  // Shape is clamped to 0..6 before the cast, so an out-of-range stored number draws as the
  // nearest kind: 9 draws as kind 6 and -1 as kind 0.
  DrawShape(*canvas, r, static_cast<TrvlShapeKind>(std::clamp(Shape, 0, 6)), Curve, Color, BrushStyle, Frame, scaleX);
}

// --------------------------------------------------------- TrvlCustomLineView

TrvlCustomLineView::TrvlCustomLineView(TrvlComponent* owner) : TrvlStretcheable(owner) {
  ComponentStyle &= ~static_cast<uint32_t>(csWholeDiff);
}

void TrvlCustomLineView::SetDesignKind(int kind) {
  // Every kind except dkPlain sets Diagonal, so the arrow kinds also draw corner to corner; for
  // example, dkArrowBoth (4) gives Diagonal, ArrowEnd and ArrowStart all true.
  Diagonal = kind != dkPlain;
  ArrowEnd = kind == dkArrowEnd || kind == dkArrowBoth;
  ArrowStart = kind == dkArrowStart || kind == dkArrowBoth;
}

void TrvlCustomLineView::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  if (!canvas) return;
  // Both ends are rounded to whole device pixels, and b is the far corner, so a negative Width or
  // Height puts it left of or above a.
  TrvlPointF a{std::round(offsetX + scaleX * AbsLeft()), std::round(offsetY + scaleY * AbsTop())};
  TrvlPointF b{std::round(offsetX + scaleX * (AbsLeft() + Width())), std::round(offsetY + scaleY * (AbsTop() + Height()))};
  // A straight line runs along its longer side.
  if (!Diagonal) {
    // A tie goes horizontal. Width 100 and Height 3 draw a horizontal line along the top edge, and
    // Width 3 and Height 100 a vertical one along the left edge.
    if (std::fabs(Width()) >= std::fabs(Height())) b.Y = a.Y;
    else b.X = a.X;
  }
  TrvlArrows arrows{ArrowStart, ArrowEnd, ArrowSolid, static_cast<double>(ArrowLength), static_cast<double>(ArrowWidth)};
  DrawLineWithArrows(*canvas, a, b, Frame, arrows, scaleX);
}

std::string TrvlLineView::ClassDescription() const { return TrvlResources::Instance().Get("obLine"); }

// ---------------------------------------------------------- TrvlPictureHolder

std::string TrvlPictureHolder::PropDataText() const {
  // An empty picture gives empty text, not a record holding no bytes.
  if (Picture.Empty()) return {};
  TrvlPropDataWriter w;
  w.Record("Data");
  w.WriteBinary(Picture.SaveData());
  return HexEncode(w.Data());
}

void TrvlPictureHolder::SetPropDataText(const std::string& hex) {
  Picture.Clear();
  // Only binary "Data" records load, and each one replaces the last. OnChange fires before a
  // failed load throws, so the view still sees the change.
  for (const auto& [name, value] : ParsePropData(HexDecode(hex, "Picture.PropData"))) {
    if (name != "Data" || value.type != TrvlPropValue::vaBinary) continue;
    bool ok = Picture.LoadData(value.bytes);
    if (OnChange) OnChange();
    if (!ok) throw EConvertError("Picture: " + Picture.LastError());
  }
}

// ------------------------------------------------------------ TrvlPictureView

TrvlPictureView::TrvlPictureView(TrvlComponent* owner) : TrvlView(owner) {
  ComponentStyle &= ~static_cast<uint32_t>(csWholeDiff);
  Color = clWhite;
  Picture.OnChange = [this] { PictureModified(); };
}

std::string TrvlPictureView::ClassDescription() const { return TrvlResources::Instance().Get("obPicture"); }

void TrvlPictureView::SetAutoSize(bool v) {
  autoSize_ = v;
  // The view takes the picture's size only while auto-size is on and a picture is present. Turning
  // auto-size off leaves the current size as it is.
  if (v && !Picture.Picture.Empty()) {
    SetWidth(Picture.Picture.Width());
    SetHeight(Picture.Picture.Height());
  }
}

void TrvlPictureView::PictureModified() {
  PictureChanged = true;
  if (autoSize_) SetAutoSize(true);
}

bool TrvlPictureView::LoadPictureFromStream(TStream& stream, bool fromStart) {
  bool ok = Picture.Picture.LoadFromStream(stream, fromStart);
  PictureModified();
  return ok;
}

void TrvlPictureView::ReportError(const std::string& message) {
  TrvlComponent* report = Report();
  if (TrvsErrorList* errors = report ? report->ErrorList() : nullptr) errors->Add(Name() + ": " + message);
}

void TrvlPictureView::BeforePrint() {
  TrvlView::BeforePrint();
  // Only views that load per record change their picture.
  pictureSaved_ = !FileLink.empty() || IsDataBound();
  // The copy is restored in AfterPrint, so pictures loaded per record during the run never replace
  // the design picture.
  if (pictureSaved_) savedPicture_ = Picture.Picture;
}

void TrvlPictureView::AfterPrint() {
  TrvlView::AfterPrint();
  if (pictureSaved_) {
    Picture.Picture = savedPicture_;
    savedPicture_.Clear();
    pictureSaved_ = false;
  }
}

void TrvlPictureView::FetchData() {
  TrvlView::FetchData();
  if (!FileLink.empty()) {
    // Expansion runs only when a '[' is present. The error_code overload below keeps
    // is_regular_file from throwing.
    std::string file = FileLink.find('[') != std::string::npos ? ExpandBrackets(FileLink) : FileLink;
    std::error_code ec;
    if (!file.empty() && std::filesystem::is_regular_file(file, ec)) {
      try {
        TFileStream s(file, TFileStream::fmOpenRead);
        if (!LoadPictureFromStream(s)) ReportError(Picture.Picture.LastError());
      } catch (const Exception& e) {
        // A failed open or read clears the picture, but PictureModified is not called on this
        // path.
        Picture.Picture.Clear();
        ReportError(e.Message());
      }
    } else {
      Picture.Picture.Clear();
      PictureModified();
    }
    // A file link takes priority, so the bound field is not read even when both are set.
    return;
  }
  TrvlEvaluator* ev = Evaluator();
  TrvlFieldValue field;
  if (IsDataBound() && ev && ev->GetFieldValue(DataSet.get(), DataSetName, DataField, field)) {
    // Blob fields load their raw bytes; any other field loads its value's string form.
    TMemoryStream s(field.IsBlob ? field.Blob : field.Value.AsString());
    if (!LoadPictureFromStream(s)) ReportError(Picture.Picture.LastError());
  }
}

void TrvlPictureView::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  if (!canvas) return;
  TrvlRectF r = PixelRect(scaleX, scaleY, offsetX, offsetY);
  DrawBackground(*canvas, r);
  const TrvlPicture& pic = Picture.Picture;
  if (!pic.Empty() && pic.Width() > 0 && pic.Height() > 0) {
    double w = pic.Width() * scaleX, h = pic.Height() * scaleY;
    if (Stretched) {
      w = r.Width();
      h = r.Height();
      if (KeepAspectRatio) {
        // The smaller ratio fits both sides. For a 200x100 view and a 400x100 picture, k =
        // min(0.5, 1) = 0.5, which draws the picture at 200x50.
        double k = std::min(r.Width() / pic.Width(), r.Height() / pic.Height());
        w = pic.Width() * k;
        h = pic.Height() * k;
      }
    }
    double x = r.Left, y = r.Top;
    if (Center) {
      // A picture larger than the view gets a negative offset here, and the clip below trims it on
      // both sides.
      x += (r.Width() - w) / 2;
      y += (r.Height() - h) / 2;
    }
    canvas->Save();
    canvas->ClipRect(r);
    DrawPicture(*canvas, {x, y, x + w, y + h}, pic);
    canvas->Restore();
  } else if (!pic.Empty()) {
    DrawPicture(*canvas, r, pic);  // a metafile without a size fills the view
  }
  DrawFrame(*canvas, r, scaleX, scaleY);
}

// -------------------------------------------------------------- TrvlSubreport

TrvlSubreport::TrvlSubreport(TrvlComponent* owner) : TrvlView(owner) {
  ComponentStyle &= ~static_cast<uint32_t>(csBuildVisible);
  Frame.SetTyp(ftLeft | ftRight | ftTop | ftBottom);
  TrvlFont f;
  f.SetName("Tahoma");
  f.SetSize(8);
  SetFont(f);
  Color = clSilver;
}

void TrvlSubreport::SetPage(TrvlComponent* page) {
  // The old page's back link is cleared only if it still points here, so a page that another
  // subreport has since taken keeps its link.
  if (auto* old = dynamic_cast<TrvlReportPage*>(PageRef.get()); old && old->Subreport.get() == this)
    old->Subreport = nullptr;
  PageRef = page;
  if (auto* p = dynamic_cast<TrvlReportPage*>(page)) p->Subreport = this;
}

std::string TrvlSubreport::ClassDescription() const { return TrvlResources::Instance().Get("obSubRep"); }

void TrvlSubreport::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  if (!canvas) return;
  TrvlView::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
  // The name label is drawn only in design mode, and only when there is a name.
  if (!DesignMode || Name().empty()) return;
  TrvlRectF r = PixelRect(scaleX, scaleY, offsetX, offsetY);
  TrvlFontSpec font;
  font.Name = Font().Name();
  font.Size = Font().Size();
  font.Style = static_cast<int>(Font().Style());
  font.Color = static_cast<TColor>(Font().Color());
  std::u16string text = Utf8ToUtf16(Name());
  TrvlTextMeasurer& fonts = TextMeasurer();
  // Measured in layout pixels; the canvas takes device pixels.
  const double k = canvas->Dpi() / TrvlTextMeasurer::kLayoutDpi;
  std::vector<double> advances = fonts.Advances(font, text);
  for (double& a : advances) a *= k;
  canvas->SetFont(font);
  // The text starts 2 units in from the top-left corner, scaled, with the baseline one scaled
  // ascent below that point.
  canvas->TextRun({r.Left + 2 * scaleX, r.Top + 2 * scaleY + fonts.Metrics(font).Ascent * k}, text, advances);
}

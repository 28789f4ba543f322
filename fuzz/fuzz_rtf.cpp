// Rich text from arbitrary bytes (RichEdit records of templates, blob
// fields, expression values that start like RTF), and the text layout of
// memo text with tags on the same bytes: read, written back and read again
// to the same text, expressions substituted, laid out and drawn. Never a
// crash, a hang or a huge allocation; reading problems are error lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rvlDrawText.h"
#include "rvlRecordingCanvas.h"
#include "rvlRichLayout.h"
#include "rvlRichText.h"
#include "rvlTextMeasure.h"
#include "rvs_unicode.h"

namespace {

// Every character half its size wide, Chinese ones the whole size: the font
// service would need a display.
class Measurer : public TrvlTextMeasurer {
 public:
  std::vector<int> FacesFor(const TrvlFontSpec&, const std::u16string& text) override {
    return std::vector<int>(text.size(), 0);
  }
  std::vector<double> Advances(const TrvlFontSpec& font, const std::u16string& text) override {
    std::vector<double> adv;
    for (char16_t c : text) adv.push_back(font.Size * (c >= 0x2E80 ? 1.33 : 0.67));
    return adv;
  }
  TrvlFontMetrics Metrics(const TrvlFontSpec& font) override {
    TrvlFontMetrics m;
    m.Ascent = font.Size;
    m.Descent = font.Size / 3;
    m.LineHeight = m.Ascent + m.Descent;
    return m;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Measurer measurer;
  UseTextMeasurer(&measurer);
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  TrvlRichDocument doc;
  std::vector<std::string> errors;
  doc.Read(bytes, &errors);
  for (const std::string& e : errors)
    if (e.empty()) std::abort();
  // What is written reads back to the same text.
  TrvlRichDocument again;
  std::vector<std::string> againErrors;
  again.Read(doc.Write(), &againErrors);
  if (again.Text() != doc.Text() || !againErrors.empty()) std::abort();

  // Expressions: every one becomes a short rich value or its own text.
  SubstituteExpressions(doc, "[", "]", [](const std::string& e) {
    return e.size() % 2 ? std::string("{\\rtf1 {\\b v}\\par}") : e.substr(0, 8);
  });

  TrvlRecordingCanvas canvas;
  TrvlRichLayout layout;
  layout.Layout(doc, static_cast<double>(size % 300));
  layout.Draw(canvas, {0, 0, 300, 400}, 1.5, 1.5);
  if (layout.LinesWithin(layout.Height()) != layout.LineCount()) std::abort();

  // The same bytes as the text of a memo with tags.
  TrvlDrawText dt;
  dt.SetFont("Arial", 10, 0, clBlack);
  TrvlDrawTextOptions o;
  o.AllowTags = true;
  o.WordBreak = size % 2 == 0;
  o.Rotation = static_cast<int>(size * 37 % 360);
  dt.SetOptions(o);
  dt.SetSpacing(size % 3 ? 2.0 : -50.0, static_cast<double>(size % 5), 4);
  dt.SetRects({0, 0, static_cast<double>(size % 200), 60}, {0, 0, 150, 90}, 1.5, 1.5);
  dt.SetText(Utf8ToUtf16(bytes));
  if (!(dt.TextHeight() >= 0) || !(dt.LineHeight() > 0)) std::abort();
  dt.DrawLines(canvas, static_cast<int>(size % 4), static_cast<int>(size % 3));
  bool continues;
  std::u16string rest = dt.TakeOverflow(continues);
  (void)rest;
  UseTextMeasurer(nullptr);
  return 0;
}

#pragma once
// The picture export filters: each built page becomes one PNG or JPEG file at
// a chosen resolution, drawn through the same DrawPage as a printed page
// (views that are not printable are left out). One page goes to FileName
// itself; more pages go to FileName with the page's place in the export
// before the extension ("name_1.png", "name_2.png"). Every file is written
// through the safe save.
#include <string>
#include <vector>

#include "rvlExportFilter.h"

class QImage;

class TrvlImageExport : public TrvlCustomExportFilter {
 public:
  enum TFormat { ifPNG, ifJPEG };
  explicit TrvlImageExport(TFormat format = ifPNG) : format_(format) {}

  std::string_view ClassName() const override { return format_ == ifPNG ? "TrvlPNGExport" : "TrvlJPEGExport"; }
  std::string Description() const override { return format_ == ifPNG ? "PNG" : "JPEG"; }
  std::string FilterText() const override {
    return format_ == ifPNG ? "PNG (*.png)|*.png" : "JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg";
  }
  std::string DefaultExt() const override { return format_ == ifPNG ? ".png" : ".jpg"; }
  TFormat Format() const { return format_; }

  // Dots per inch of the pictures (10 .. 1200).
  double Resolution = 150;
  // JPEG quality, 1 .. 100.
  int Quality = 90;

  bool Start() override;
  bool WholePages() const override { return true; }
  void BeginExport() override;
  void ExportPage(TrvlCustomPreviewPages& pages, int index) override;
  void Finish() override;
  // The pictures written so far go away.
  void Abort() override;

  // The files written by the last export, in page order.
  const std::vector<std::string>& Written() const { return written_; }

 private:
  TFormat format_;
  int selected_ = 0;  // pages of the range
  int done_ = 0;
  std::vector<std::string> written_;
};

// Page `index` drawn on a white image of its paper at `dpi`; `printer` leaves
// out views that are not printable. Raises when the page does not exist or
// the image would pass 200 million pixels (a size from a file is not trusted
// with memory).
QImage RenderPageImage(TrvlCustomPreviewPages& pages, int index, double dpi, bool printer);
// Encodes `image` ("PNG" or "JPEG", quality for JPEG) and writes it through
// the safe save; a failure raises with the reason alone ("No space left on
// device"), the caller names the file.
void SaveImageFile(const QImage& image, const std::string& fileName, const char* format, int quality = -1);

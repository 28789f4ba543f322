#pragma once
// A PDF file written page by page, and the canvas its pages are drawn on.
// Text is drawn with the same font files the font service measures with
// (the families of each substitution chain, as fontconfig finds them) and
// recorded with its characters; at the end each face is embedded as a
// subset made by HarfBuzz, with a Unicode map that gives back exactly the
// text drawn, characters beyond the Basic Multilingual Plane included. A
// picture drawn on many pages is one image object. Each page is written
// when it ends; what the document keeps between pages is the glyphs used,
// the pictures and one file offset per object, not the pages.
#include <cstdio>
#include <memory>
#include <string>

#include "rvlCanvas.h"

class TrvlPdfDocument {
 public:
  // Writes to `file` (kept open by the caller until Finish). `fileName` only
  // names the file in messages.
  TrvlPdfDocument(std::FILE* file, std::string fileName);
  ~TrvlPdfDocument();
  TrvlPdfDocument(const TrvlPdfDocument&) = delete;
  TrvlPdfDocument& operator=(const TrvlPdfDocument&) = delete;

  // Document information; set before the first page.
  void SetInfo(const std::string& title, const std::string& author, const std::string& creator);

  // Starts a page of the given paper (millimetres) whose canvas draws at
  // `dpi` device pixels per inch; the canvas lives until EndPage.
  TrvlCanvas& BeginPage(double widthMm, double heightMm, double dpi);
  void EndPage();
  int PageCount() const;

  // Writes the rest of the file (fonts, pictures, cross-references). Raises
  // Exception when anything could not be written; nothing more can be drawn.
  void Finish();

 private:
  friend class TrvlPdfCanvasImpl;
  struct Impl;
  std::unique_ptr<Impl> d_;
};

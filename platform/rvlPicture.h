#pragma once
// A picture as picture views hold it: the bytes it was loaded from (kept
// exactly, so a template writes back what it read), what kind they are, and
// for raster kinds the decoded image. Metafiles are kept as bytes with their
// size; they are drawn as a framed placeholder.
#include <cstdint>
#include <string>
#include <string_view>

#include "rvlCanvas.h"

class TStream;

enum class TrvlPictureKind { pkNone, pkBitmap, pkJPEG, pkPNG, pkMetafile, pkEnhMetafile, pkIcon };

class TrvlPicture {
 public:
  // Loads from the stream's current position (or its start) to its end. An
  // 8-byte header (16-bit 1, 16-bit 256, 32-bit length = the rest) is
  // skipped. The kind is recognised from the first bytes; an unknown kind, a
  // length that runs past the data or a decoder failure clears the picture,
  // returns false and leaves the reason in LastError().
  bool LoadFromStream(TStream& stream, bool fromStart = true);
  bool LoadFromBytes(std::string_view bytes);
  void Clear();

  TrvlPictureKind Kind() const { return kind_; }
  bool Empty() const { return kind_ == TrvlPictureKind::pkNone; }
  // The picture's own bytes (after any 8-byte header).
  const std::string& Bytes() const { return bytes_; }
  // Raster kinds: the pixels. Metafiles: empty.
  const TrvlImage& Image() const { return image_; }
  // Size in pixels at 96 dpi (metafiles: from their frame).
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& LastError() const { return error_; }

  // The class word written in front of the bytes in templates ("TBitmap",
  // "TJPEGImage", "TPngImage", "TMetafile", "TIcon"), and back.
  std::string KindName() const;
  static TrvlPictureKind KindFromName(std::string_view name);
  // The picture's record of binary property data: kind word (length byte,
  // then the bytes), 32-bit length, the bytes. Empty for no picture.
  std::string SaveData() const;
  bool LoadData(std::string_view data);

  // Recognises the kind of `bytes` without decoding.
  static TrvlPictureKind Detect(std::string_view bytes);

 private:
  bool Fail(std::string reason);
  bool LoadMetafile(std::string_view bytes, bool enhanced);

  TrvlPictureKind kind_ = TrvlPictureKind::pkNone;
  std::string bytes_;
  TrvlImage image_;
  int width_ = 0, height_ = 0;
  std::string error_;
};

// Draws a picture into `rect` (device pixels): raster pictures as images,
// metafiles as a grey frame with a cross, the stand-in until metafile records
// are replayed.
void DrawPicture(TrvlCanvas& canvas, const TrvlRectF& rect, const TrvlPicture& picture);

/*
 * Loads a picture from a stream, raw bytes or a template's binary property record, recognising its
 * kind from the leading bytes and keeping those bytes verbatim for saving. Raster kinds are
 * decoded by the codec functions into a local image whose size becomes the picture's; metafiles
 * are only checked and measured from their headers. Every failure goes through Fail, which clears
 * the object before storing the reason, so a failed load never leaves a half-loaded picture.
 * SaveData and LoadData wrap the bytes in a kind word and a length, and DrawPicture paints the
 * loaded result.
 */
#include "rvlPicture.h"

#include <cstring>

#include "rvlPictureCodecs.h"
#include "rvs_stream.h"

namespace {

// Little-endian readers over possibly unaligned bytes; each caller checks first that enough bytes
// remain.
uint16_t U16(const char* p) {
  auto* u = reinterpret_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(u[0] | (u[1] << 8));
}
uint32_t U32(const char* p) {
  auto* u = reinterpret_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) | (static_cast<uint32_t>(u[2]) << 16) |
         (static_cast<uint32_t>(u[3]) << 24);
}
int32_t I32(const char* p) { return static_cast<int32_t>(U32(p)); }
int16_t I16(const char* p) { return static_cast<int16_t>(U16(p)); }

const uint8_t* Data(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

constexpr const char* kUnknown = "Invalid argument: unknown picture format";

}  // namespace

// Tests run in order and the first match wins; the icon test, which only checks that the 16-bit
// word at offset 2 is 0 or 1, comes last because most data would pass it. Each test first demands
// a minimum size so the header reads made later (the 22-byte placeable header, enhanced header
// fields up to offset 52) stay inside the data.
TrvlPictureKind TrvlPicture::Detect(std::string_view b) {
  static const char kPng[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
  if (b.size() >= 14 && b[0] == 'B' && b[1] == 'M') return TrvlPictureKind::pkBitmap;
  if (b.size() >= 2 && static_cast<uint8_t>(b[0]) == 0xFF && static_cast<uint8_t>(b[1]) == 0xD8)
    return TrvlPictureKind::pkJPEG;
  if (b.size() >= 8 && std::memcmp(b.data(), kPng, 8) == 0) return TrvlPictureKind::pkPNG;
  if (b.size() >= 22 && U32(b.data()) == 0x9AC6CDD7u) return TrvlPictureKind::pkMetafile;
  if (b.size() >= 100 && b.substr(40, 4) == " EMF") return TrvlPictureKind::pkEnhMetafile;
  if (b.size() >= 6 && U16(b.data() + 2) < 2) return TrvlPictureKind::pkIcon;
  return TrvlPictureKind::pkNone;
}

void TrvlPicture::Clear() {
  kind_ = TrvlPictureKind::pkNone;
  bytes_.clear();
  image_ = TrvlImage();
  width_ = height_ = 0;
}

bool TrvlPicture::Fail(std::string reason) {
  Clear();
  error_ = std::move(reason);
  return false;
}

// With fromStart false only the bytes from the current position to the end are read; a position
// past the end is reported as an unknown format.
bool TrvlPicture::LoadFromStream(TStream& stream, bool fromStart) {
  if (fromStart) stream.Seek(0, TSeekOrigin::soBeginning);
  int64_t pos = stream.Seek(0, TSeekOrigin::soCurrent);
  int64_t size = stream.Size();
  if (pos < 0 || size < pos) return Fail(kUnknown);
  std::string bytes(static_cast<size_t>(size - pos), '\0');
  // A short read fails rather than decoding a partial buffer.
  if (stream.Read(bytes.data(), static_cast<int64_t>(bytes.size())) != static_cast<int64_t>(bytes.size()))
    return Fail("Invalid argument: picture stream truncated");
  return LoadFromBytes(bytes);
}

bool TrvlPicture::LoadFromBytes(std::string_view b) {
  // Blob fields of some databases put 01 00 00 01 and the length in front.
  if (b.size() >= 8 && U16(b.data()) == 1 && U16(b.data() + 2) == 256 && U32(b.data() + 4) == b.size() - 8)
    b.remove_prefix(8);
  // Example of the prefix stripped above: 1000 picture bytes stored as 1008 starting 01 00 00 01
  // E8 03 00 00 read as 1, 256 and 1000, so the first 8 bytes are dropped.
  TrvlPictureKind kind = Detect(b);
  std::string error;
  TrvlImage image;
  bool ok = false;
  switch (kind) {
    // Metafiles return here because they are not decoded; LoadMetafile sets the whole state
    // itself.
    case TrvlPictureKind::pkNone: return Fail(kUnknown);
    case TrvlPictureKind::pkMetafile: return LoadMetafile(b, false);
    case TrvlPictureKind::pkEnhMetafile: return LoadMetafile(b, true);
    case TrvlPictureKind::pkBitmap: ok = DecodeBMP(Data(b), b.size(), image, error); break;
    case TrvlPictureKind::pkJPEG: ok = DecodeJPEG(Data(b), b.size(), image, error); break;
    case TrvlPictureKind::pkPNG: ok = DecodePNG(Data(b), b.size(), image, error); break;
    case TrvlPictureKind::pkIcon: ok = DecodeIcon(Data(b), b.size(), image, error); break;
  }
  // The decoder wrote into a local image, so a failure keeps nothing of the new data, and Fail
  // also wipes the previous picture.
  if (!ok) return Fail("Invalid argument: " + error);
  // Clear resets kind, bytes and image before the new values go in; error_ is emptied so LastError
  // stops reporting an earlier failure.
  Clear();
  kind_ = kind;
  bytes_ = std::string(b);
  width_ = image.Width;
  height_ = image.Height;
  image_ = std::move(image);
  error_.clear();
  return true;
}

// Placeable metafile: key, handle, bounding box (4 x int16), units per inch,
// reserved, checksum (22 bytes), then the metafile header whose size field
// (in 16-bit words, at offset 6) must fit the data.
// Enhanced metafile: the header record holds the picture frame in 0.01 mm at
// offset 24 and the file size at offset 48.
bool TrvlPicture::LoadMetafile(std::string_view b, bool enhanced) {
  // Enhanced example: a frame from 0 to 21000 hundredths of a millimetre is 210 mm, and 210 / 25.4
  // * 96 = 793.7 pixels, rounded below to 794.
  double w = 0, h = 0;
  if (enhanced) {
    if (U32(b.data()) != 1 || U32(b.data() + 48) > b.size()) return Fail("Invalid argument: damaged metafile");
    w = (I32(b.data() + 32) - I32(b.data() + 24)) / 100.0 / 25.4 * 96;
    h = (I32(b.data() + 36) - I32(b.data() + 28)) / 100.0 / 25.4 * 96;
  } else {
    // The short-circuit order keeps reads inside the data: offset 14 lies within the 22 bytes
    // Detect required, and offset 28 is read only after the size test proved 40 bytes. Example: a
    // box from 0 to 1440 at 1440 units per inch is one inch, 96 pixels.
    int inch = U16(b.data() + 14);
    if (inch == 0 || b.size() < 22 + 18 || static_cast<uint64_t>(U32(b.data() + 22 + 6)) * 2 > b.size() - 22)
      return Fail("Invalid argument: damaged metafile");
    w = (I16(b.data() + 10) - I16(b.data() + 6)) * 96.0 / inch;
    h = (I16(b.data() + 12) - I16(b.data() + 8)) * 96.0 / inch;
  }
  // A frame or box stored with right before left, or bottom before top, gives a negative
  // difference; only its magnitude is kept.
  if (w < 0) w = -w;
  if (h < 0) h = -h;
  Clear();
  kind_ = enhanced ? TrvlPictureKind::pkEnhMetafile : TrvlPictureKind::pkMetafile;
  bytes_ = std::string(b);
  // Adding 0.5 before truncating rounds the non-negative size to the nearest pixel.
  width_ = static_cast<int>(w + 0.5);
  height_ = static_cast<int>(h + 0.5);
  error_.clear();
  return true;
}

// Both metafile kinds share one class word, so an enhanced metafile's name reads back as
// pkMetafile; LoadData only checks the word and detects the real kind from the bytes.
std::string TrvlPicture::KindName() const {
  switch (kind_) {
    case TrvlPictureKind::pkBitmap: return "TBitmap";
    case TrvlPictureKind::pkJPEG: return "TJPEGImage";
    case TrvlPictureKind::pkPNG: return "TPngImage";
    case TrvlPictureKind::pkMetafile: case TrvlPictureKind::pkEnhMetafile: return "TMetafile";
    case TrvlPictureKind::pkIcon: return "TIcon";
    case TrvlPictureKind::pkNone: break;
  }
  return {};
}

TrvlPictureKind TrvlPicture::KindFromName(std::string_view name) {
  if (name == "TBitmap") return TrvlPictureKind::pkBitmap;
  if (name == "TJPEGImage") return TrvlPictureKind::pkJPEG;
  if (name == "TPngImage") return TrvlPictureKind::pkPNG;
  if (name == "TMetafile") return TrvlPictureKind::pkMetafile;
  if (name == "TIcon") return TrvlPictureKind::pkIcon;
  return TrvlPictureKind::pkNone;
}

// Example: a 1000-byte PNG gives the byte 9, "TPngImage", E8 03 00 00, then the 1000 bytes; the
// length goes least significant byte first, matching U32 on reading.
std::string TrvlPicture::SaveData() const {
  if (Empty()) return {};
  std::string name = KindName();
  std::string out(1, static_cast<char>(name.size()));
  out += name;
  uint32_t n = static_cast<uint32_t>(bytes_.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  return out + bytes_;
}

// data = length-byte kind-word uint32-length bytes
bool TrvlPicture::LoadData(std::string_view data) {
  if (data.empty()) return Fail("Invalid argument: empty picture data");
  size_t nameLen = static_cast<uint8_t>(data[0]);
  // The name length is a single byte, so a name has at most 255 characters; this check covers the
  // name and the 4-byte length before either is read.
  if (data.size() < 1 + nameLen + 4) return Fail("Invalid argument: picture data truncated");
  std::string_view name = data.substr(1, nameLen);
  uint32_t n = U32(data.data() + 1 + nameLen);
  std::string_view bytes = data.substr(1 + nameLen + 4);
  // Bytes beyond the stated length are ignored; fewer than it states fail.
  if (n > bytes.size()) return Fail("Invalid argument: picture data truncated");
  // The word only has to be a known one; the kind loaded comes from Detect on the bytes, so a word
  // that disagrees with its bytes still loads what the bytes are.
  if (KindFromName(name) == TrvlPictureKind::pkNone) return Fail(std::string(kUnknown) + " " + std::string(name));
  return LoadFromBytes(bytes.substr(0, n));
}

// Raster pictures are drawn scaled into rect by the canvas; Save and Restore keep the
// placeholder's pen and brush from affecting later drawing.
void DrawPicture(TrvlCanvas& canvas, const TrvlRectF& rect, const TrvlPicture& picture) {
  if (picture.Empty()) return;
  if (!picture.Image().Empty()) {
    canvas.DrawImage(rect, picture.Image());
    return;
  }
  canvas.Save();
  canvas.SetPen(TrvlPenSpec{1, TrvlPenStyle::psSolid, clSilver});
  canvas.SetBrush(TrvlBrushSpec{TrvlBrushStyle::bsClear, clNone});
  canvas.Rectangle(rect);
  canvas.Line({rect.Left, rect.Top}, {rect.Right, rect.Bottom});
  canvas.Line({rect.Left, rect.Bottom}, {rect.Right, rect.Top});
  canvas.Restore();
}

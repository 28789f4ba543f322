/*
 * Decodes PNG, JPEG, BMP and icon bytes into TrvlImage pixels, one 0xAARRGGBB word per pixel, rows
 * from the top. PNG and JPEG go through their libraries, whose errors jump back by longjmp to a
 * setjmp in RunPng or RunJpeg; each job struct holds the state that must outlive that jump, and
 * the public function destroys the library object after the run whatever its outcome. Bitmaps and
 * icon entries share DecodeDib, which reads the header with ReadDibHeader and converts each pixel
 * with DibPixel. Every path checks the pixel count with SizeAllowed before allocating pixels.
 */
#include "rvlPictureCodecs.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

// Both sides come from at most 32-bit values, so their 64-bit product cannot wrap before the
// comparison; zero in either side is refused.
bool SizeAllowed(uint64_t w, uint64_t h) { return w > 0 && h > 0 && w * h <= kMaxPicturePixels; }

// ---------------------------------------------------------------- PNG
// libpng reports errors by longjmp to the setjmp in RunPng. Everything that
// lives across that jump is in PngJob, outside the jumping frame, and the
// callbacks between hold no objects with destructors.
struct PngJob {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Filled by PngError before it jumps; empty when the info struct could not be created, which
  // DecodePNG then reports as out of memory.
  char message[200] = {};
  std::vector<uint32_t> pixels;
  std::vector<png_bytep> rows;
};

// Installed as libpng's error handler, which must not return: it copies the message into the job,
// truncated to the buffer by snprintf, and jumps to the setjmp in RunPng.
void PngError(png_structp png, png_const_charp msg) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", msg ? msg : "error");
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  // PngRead only advances pos by at most size - pos, so pos never exceeds size and the subtraction
  // cannot wrap; a request past the end becomes a libpng error instead of a read beyond the
  // buffer.
  if (n > job->size - job->pos) png_error(png, "truncated data");
  std::memcpy(out, job->data + job->pos, n);
  job->pos += n;
}

bool RunPng(PngJob& job) {
  // The setjmp sits in a frame that is still live whenever libpng jumps; a jump makes this call
  // return false.
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_set_read_fn(job.png, &job, PngRead);
  // Each side is capped at 1048576 pixels and each chunk allocation at 64 MiB, so absurd headers
  // are refused inside libpng before SizeAllowed sees them.
  png_set_user_limits(job.png, 1u << 20, 1u << 20);
  png_set_chunk_malloc_max(job.png, 64u << 20);
  png_read_info(job.png, job.info);
  png_uint_32 w = png_get_image_width(job.png, job.info), h = png_get_image_height(job.png, job.info);
  if (!SizeAllowed(w, h)) png_error(job.png, "picture too large");
  // Everything becomes 8-bit B, G, R, A in memory: one 0xAARRGGBB word per pixel.
  png_set_expand(job.png);
  png_set_strip_16(job.png);
  png_set_gray_to_rgb(job.png);
  png_set_bgr(job.png);
  png_set_add_alpha(job.png, 0xFF, PNG_FILLER_AFTER);
  // With interlace handling png_read_image performs all passes itself, so the rows end up holding
  // the final image.
  png_set_interlace_handling(job.png);
  png_read_update_info(job.png, job.info);
  // After the transformations each pixel must be exactly 4 bytes; any other row size would overrun
  // the row buffers.
  if (png_get_rowbytes(job.png, job.info) != static_cast<size_t>(w) * 4) png_error(job.png, "unexpected row layout");
  job.pixels.assign(static_cast<size_t>(w) * h, 0);
  job.rows.resize(h);
  // Every row pointer points into the one pixel vector, so libpng writes straight into the final
  // image; for width 300, row y starts at pixel 300 * y.
  for (png_uint_32 y = 0; y < h; ++y) job.rows[y] = reinterpret_cast<png_bytep>(&job.pixels[static_cast<size_t>(y) * w]);
  png_read_image(job.png, job.rows.data());
  png_read_end(job.png, nullptr);
  return true;
}

// ---------------------------------------------------------------- JPEG
struct JpegError {
  // mgr must stay the first member: libjpeg only holds a pointer to it, and JpegErrorExit casts
  // that pointer back to the whole JpegError.
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> row;
  int width = 0, height = 0;
};

// libjpeg's error_exit must not return; the formatted message is kept, then control jumps to
// whichever setjmp last filled err->jump.
void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

// Warnings are ignored, except the one about missing data: libjpeg would
// fill the rest of a truncated file with grey and call it a picture.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(cinfo);
}

// Example: plain bytes c=0, m=255, y=255, k=0 invert to 255, 0, 0, 255, giving r = 255 * 255 / 255
// = 255 and g = b = 0, so red; with inverted true the bytes are already in that inverted form.
uint32_t CmykToRgb(const uint8_t* p, bool inverted) {
  int c = p[0], m = p[1], y = p[2], k = p[3];
  if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
  uint32_t r = static_cast<uint32_t>(c * k / 255), g = static_cast<uint32_t>(m * k / 255),
           b = static_cast<uint32_t>(y * k / 255);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

bool RunJpeg(JpegJob& job, const uint8_t* data, size_t size) {
  // This setjmp replaces the one in DecodeJPEG as the jump target, so errors during decoding
  // return false here and DecodeJPEG still destroys the decompressor.
  if (setjmp(job.err.jump)) return false;
  jpeg_mem_src(&job.cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&job.cinfo, TRUE);
  // Refused before jpeg_start_decompress allocates; the message is written directly because no
  // longjmp fills it.
  if (!SizeAllowed(job.cinfo.image_width, job.cinfo.image_height)) {
    std::snprintf(job.err.message, sizeof job.err.message, "picture too large");
    return false;
  }
  bool cmyk = job.cinfo.jpeg_color_space == JCS_CMYK || job.cinfo.jpeg_color_space == JCS_YCCK;
  // libjpeg is asked for CMYK from CMYK or YCCK sources and RGB from anything else, greyscale
  // included; the component count is checked after starting.
  job.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  job.cinfo.mem->max_memory_to_use = 512L << 20;
  jpeg_start_decompress(&job.cinfo);
  const int comps = job.cinfo.output_components;
  if (comps != (cmyk ? 4 : 3)) JpegErrorExit(reinterpret_cast<j_common_ptr>(&job.cinfo));
  job.width = static_cast<int>(job.cinfo.output_width);
  job.height = static_cast<int>(job.cinfo.output_height);
  job.pixels.assign(static_cast<size_t>(job.width) * job.height, 0);
  job.row.resize(static_cast<size_t>(job.width) * comps);
  // output_scanline is reread each round because jpeg_read_scanlines advances it; each row goes
  // into the shared buffer and is converted at once.
  while (job.cinfo.output_scanline < job.cinfo.output_height) {
    size_t y = job.cinfo.output_scanline;
    JSAMPROW rowPtr = job.row.data();
    jpeg_read_scanlines(&job.cinfo, &rowPtr, 1);
    uint32_t* out = &job.pixels[y * job.width];
    for (int x = 0; x < job.width; ++x) {
      const uint8_t* p = &job.row[static_cast<size_t>(x) * comps];
      out[x] = cmyk ? CmykToRgb(p, job.cinfo.saw_Adobe_marker)
                    : 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  }
  jpeg_finish_decompress(&job.cinfo);
  return true;
}

// ---------------------------------------------------------------- DIB
struct DibHeader {
  int64_t width = 0, height = 0;  // height as stored (negative: top-down)
  int bpp = 0;
  uint32_t compression = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  // paletteEntry is 4 bytes for the larger headers; ReadDibHeader sets 3 for the 12-byte core
  // header.
  size_t paletteAt = 0, paletteCount = 0, paletteEntry = 4;
  size_t headerEnd = 0;  // header, masks and palette
};

// Header size 12 is the core layout with 16-bit sizes; 40 and above is the layout with signed
// 32-bit sizes, compression and palette count, accepted only when the whole header fits. Each
// failure sets error and returns false through a comma expression.
bool ReadDibHeader(const uint8_t* d, size_t size, DibHeader& h, std::string& error) {
  if (size < 12) return error = "bitmap header truncated", false;
  uint32_t hs = U32(d);
  if (hs == 12) {
    h.width = U16(d + 4), h.height = U16(d + 6), h.bpp = U16(d + 10), h.paletteEntry = 3;
  } else if (hs >= 40 && hs <= size) {
    h.width = I32(d + 4), h.height = I32(d + 8), h.bpp = U16(d + 14), h.compression = U32(d + 16);
    h.paletteCount = U32(d + 32);
  } else {
    return error = "bitmap header truncated or unknown", false;
  }
  size_t at = hs;
  if (h.compression == 3 || h.compression == 6) {  // bit fields
    // A 40-byte header keeps its masks after it (three, or four with code 6), so the palette
    // starts later; larger headers hold them inside from offset 40, and only those that fit are
    // read.
    if (hs == 40) {
      size_t n = h.compression == 6 ? 4 : 3;
      if (size < 40 + 4 * n) return error = "bitmap masks truncated", false;
      for (size_t i = 0; i < n; ++i) h.masks[i] = U32(d + 40 + 4 * i);
      at += 4 * n;
    } else {
      for (size_t i = 0; i < 4 && 40 + 4 * i + 4 <= hs; ++i) h.masks[i] = U32(d + 40 + 4 * i);
    }
  } else if (h.compression != 0) {
    return error = "compressed bitmaps are not supported", false;
  }
  if (h.bpp <= 8) {
    if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8) return error = "unsupported bitmap depth", false;
    size_t full = size_t(1) << h.bpp;
    // Example: a 4-bit bitmap stating 0 colours gets 16, which with 4-byte entries is a 64-byte
    // palette after the header.
    if (h.paletteCount == 0 || h.paletteCount > full) h.paletteCount = full;
  } else if (h.bpp != 16 && h.bpp != 24 && h.bpp != 32) {
    return error = "unsupported bitmap depth", false;
  } else {
    h.paletteCount = 0;  // a colour table of a true-colour bitmap is only a hint
  }
  h.paletteAt = at;
  h.headerEnd = at + h.paletteCount * h.paletteEntry;
  if (h.headerEnd > size) return error = "bitmap palette truncated", false;
  return true;
}

// One channel of a bit-field pixel, scaled to 0..255.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  // A zero mask gives 0 and also keeps the bit search below from running forever.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // Example: mask 0x7C00 gives shift 10 and max 31; a field value of 16 gives (16 * 255 + 15) / 31
  // = 132, and 31 gives 255.
  uint32_t max = mask >> shift;
  return static_cast<uint32_t>((static_cast<uint64_t>((pixel & mask) >> shift) * 255 + max / 2) / max);
}

uint32_t DibPixel(const DibHeader& h, const uint8_t* d, const uint8_t* row, int64_t x) {
  switch (h.bpp) {
    case 1: case 4: case 8: {
      // Indexed pixels are packed high bits first: at 4 bpp, x = 1 is bit 4, shifted by 8 - 4 - 4
      // = 0, the low nibble of the first byte.
      size_t bit = static_cast<size_t>(x) * h.bpp;
      unsigned idx = (row[bit / 8] >> (8 - h.bpp - bit % 8)) & ((1u << h.bpp) - 1);
      // An index past the palette becomes opaque black instead of reading beyond the palette.
      if (idx >= h.paletteCount) return 0xFF000000u;
      const uint8_t* e = d + h.paletteAt + idx * h.paletteEntry;
      // Palette entries hold blue, green, red in that order.
      return 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
    }
    case 16: {
      uint32_t v = U16(row + x * 2);
      // Without bit fields a 16-bit pixel has 5 bits each of red, green and blue.
      uint32_t m[3] = {0x7C00, 0x03E0, 0x001F};
      if (h.compression != 0) m[0] = h.masks[0], m[1] = h.masks[1], m[2] = h.masks[2];
      return 0xFF000000u | (Channel(v, m[0]) << 16) | (Channel(v, m[1]) << 8) | Channel(v, m[2]);
    }
    case 24: {
      const uint8_t* p = row + x * 3;
      return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    default: {
      uint32_t v = U32(row + x * 4);
      if (h.compression == 0) return v;  // alpha decided by the caller
      uint32_t a = h.masks[3] ? Channel(v, h.masks[3]) : 0xFF;
      return (a << 24) | (Channel(v, h.masks[0]) << 16) | (Channel(v, h.masks[1]) << 8) | Channel(v, h.masks[2]);
    }
  }
}

// Decodes a bitmap whose pixel rows start at `bitsAt`. For icon images the
// stored height covers the colour rows and the transparency mask after them.
bool DecodeDib(const uint8_t* d, size_t size, size_t bitsAt, bool icon, TrvlImage& out, std::string& error) {
  DibHeader h;
  if (!ReadDibHeader(d, size, h, error)) return false;
  bool topDown = h.height < 0;
  int64_t height = topDown ? -h.height : h.height;
  if (icon) height /= 2;
  if (!SizeAllowed(static_cast<uint64_t>(h.width < 0 ? 0 : h.width), static_cast<uint64_t>(height)))
    return error = "bitmap size invalid or too large", false;
  // An offset of 0 or one pointing into the header or palette falls back to the first byte after
  // them.
  if (bitsAt == 0 || bitsAt < h.headerEnd) bitsAt = h.headerEnd;
  // Rows are padded to 4 bytes: width 10 at 24 bpp is 240 bits, (240 + 31) / 32 * 4 = 32 bytes.
  const uint64_t stride = (static_cast<uint64_t>(h.width) * h.bpp + 31) / 32 * 4;
  // The test subtracts from size instead of adding to bitsAt, so a large product cannot wrap past
  // it.
  if (bitsAt > size || stride * height > size - bitsAt) return error = "bitmap data truncated", false;
  out.Width = static_cast<int>(h.width);
  out.Height = static_cast<int>(height);
  out.Pixels.assign(static_cast<size_t>(h.width) * height, 0);
  bool anyAlpha = false;
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* row = d + bitsAt + stride * y;
    // Bottom-up bitmaps store the last image row first, so stored row y lands at image row height
    // - 1 - y.
    uint32_t* target = &out.Pixels[static_cast<size_t>((topDown ? y : height - 1 - y) * h.width)];
    for (int64_t x = 0; x < h.width; ++x) {
      target[x] = DibPixel(h, d, row, x);
      if (h.bpp == 32 && h.compression == 0 && (target[x] >> 24)) anyAlpha = true;
    }
  }
  // 32-bit pixels without masks carry alpha only in icons that use it.
  if (h.bpp == 32 && h.compression == 0 && !(icon && anyAlpha))
    for (uint32_t& p : out.Pixels) p |= 0xFF000000u;
  // The 1-bit mask is used only when the colour rows carry no alpha; a set bit makes that pixel
  // fully transparent.
  if (icon && !(h.bpp == 32 && anyAlpha)) {
    const uint64_t maskStride = (static_cast<uint64_t>(h.width) + 31) / 32 * 4;
    const size_t maskAt = bitsAt + stride * height;
    // The earlier check keeps maskAt within size, so this subtraction cannot wrap; a short or
    // missing mask leaves the image opaque rather than failing.
    if (maskStride * height <= size - maskAt) {
      for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = d + maskAt + maskStride * y;
        uint32_t* target = &out.Pixels[static_cast<size_t>((topDown ? y : height - 1 - y) * h.width)];
        for (int64_t x = 0; x < h.width; ++x)
          if ((row[x / 8] >> (7 - x % 8)) & 1) target[x] = 0;
      }
    }
  }
  return true;
}

}  // namespace

bool DecodePNG(const uint8_t* data, size_t size, TrvlImage& out, std::string& error) {
  PngJob job;
  job.data = data;
  job.size = size;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, PngError, PngWarning);
  if (!job.png) return error = "PNG decoder unavailable", false;
  job.info = png_create_info_struct(job.png);
  bool ok = job.info && RunPng(job);
  // Destroyed whatever RunPng returned; the pixel vectors belong to job and remain.
  png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  if (!ok) {
    error = std::string("damaged PNG picture: ") + (job.message[0] ? job.message : "out of memory");
    return false;
  }
  // Width follows from the counts: 300 by 200 gives 60000 / 200 = 300.
  out.Width = static_cast<int>(job.rows.size() ? job.pixels.size() / job.rows.size() : 0);
  out.Height = static_cast<int>(job.rows.size());
  out.Pixels = std::move(job.pixels);
  return true;
}

bool DecodeJPEG(const uint8_t* data, size_t size, TrvlImage& out, std::string& error) {
  JpegJob job;
  // The default handlers are replaced so errors jump back with a message and missing-data warnings
  // become errors.
  job.cinfo.err = jpeg_std_error(&job.err.mgr);
  job.err.mgr.error_exit = JpegErrorExit;
  job.err.mgr.emit_message = JpegEmitMessage;
  job.err.message[0] = '\0';
  if (setjmp(job.err.jump)) {  // only jpeg_create_decompress can jump here
    error = "JPEG decoder unavailable";
    return false;
  }
  jpeg_create_decompress(&job.cinfo);
  bool ok = RunJpeg(job, data, size);
  jpeg_destroy_decompress(&job.cinfo);
  if (!ok) {
    error = std::string("damaged JPEG picture: ") + job.err.message;
    return false;
  }
  out.Width = job.width;
  out.Height = job.height;
  out.Pixels = std::move(job.pixels);
  return true;
}

bool DecodeBMP(const uint8_t* data, size_t size, TrvlImage& out, std::string& error) {
  if (size < 14 || data[0] != 'B' || data[1] != 'M') return error = "not a bitmap", false;
  uint32_t offBits = U32(data + 10);
  // offBits counts from the start of the file, the DIB from after its 14-byte file header; a value
  // below 14 becomes 0, which DecodeDib replaces with the end of header and palette.
  size_t bitsAt = offBits >= 14 ? offBits - 14 : 0;
  if (!DecodeDib(data + 14, size - 14, bitsAt, false, out, error)) {
    error = "damaged bitmap: " + error;
    return false;
  }
  return true;
}

bool DecodeIcon(const uint8_t* data, size_t size, TrvlImage& out, std::string& error) {
  if (size < 6) return error = "damaged icon: directory truncated", false;
  // The entry count is at offset 4 and the 16-byte directory entries start at offset 6.
  size_t count = U16(data + 4);
  if (count == 0 || 6 + 16 * count > size) return error = "damaged icon: directory truncated", false;
  size_t best = count;
  uint64_t bestScore = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = data + 6 + 16 * i;
    // A size byte of 0 stands for 256.
    uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256, bpp = U16(e + 6);
    uint64_t bytes = U32(e + 8), at = U32(e + 12);
    // The 64-bit sum cannot wrap; entries with no data or data outside the file are skipped.
    if (at + bytes > size || bytes == 0) continue;
    // Area dominates and depth breaks ties: 48x48 at 8 bpp scores 147464 and beats 32x32 at 32 bpp
    // with 65568; equal scores keep the earlier entry.
    uint64_t score = (w * h) * 64 + bpp;
    if (best == count || score > bestScore) best = i, bestScore = score;
  }
  if (best == count) return error = "damaged icon: image data outside the file", false;
  const uint8_t* e = data + 6 + 16 * best;
  const uint8_t* img = data + U32(e + 12);
  size_t bytes = U32(e + 8);
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // PNG entries are decoded as whole PNGs, and their errors carry the PNG prefix rather than the
  // icon one.
  if (bytes >= 8 && std::memcmp(img, kPng, 8) == 0) return DecodePNG(img, bytes, out, error);
  // Entries without a file header pass bitsAt 0, so pixels start after their header and palette.
  if (!DecodeDib(img, bytes, 0, true, out, error)) {
    error = "damaged icon: " + error;
    return false;
  }
  return true;
}

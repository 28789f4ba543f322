// Picture loading from arbitrary bytes (blob fields, files named by
// FileLink, Picture.PropData of templates): a picture or a cleared picture
// with a reason, never a crash, a read past the data or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rvlPicture.h"
#include "rvlPictureCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TrvlPicture p;
  bool ok = p.LoadFromBytes(bytes);
  if (ok != !p.Empty()) std::abort();
  if (!ok && p.LastError().empty()) std::abort();
  const TrvlImage& img = p.Image();
  if (!img.Empty() && (img.Pixels.size() != static_cast<size_t>(img.Width) * img.Height ||
                       static_cast<uint64_t>(img.Width) * img.Height > kMaxPicturePixels))
    std::abort();
  // The same bytes as a template's picture record.
  TrvlPicture q;
  if (!q.LoadData(bytes) && !q.Empty()) std::abort();
  return 0;
}

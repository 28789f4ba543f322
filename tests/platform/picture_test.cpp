// Picture loading: kind detection, decoding of every raster kind against the
// fixtures' known pixels, metafile sizes, and damaged or lying files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rvlPicture.h"
#include "rvlRecordingCanvas.h"
#include "rvs_stream.h"

namespace {

std::string Fixture(const std::string& name) { return ReadFileBytes(std::string(LUMENO_TEST_DATA) + "/pictures/" + name); }

uint32_t Px(const TrvlPicture& p, int x, int y) { return p.Image().Pixels[static_cast<size_t>(y * p.Width() + x)]; }

// The 4 x 3 pattern of make_pictures.py as 0xAARRGGBB.
const uint32_t kPattern[3][4] = {
    {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
    {0xFF000000, 0xFF808080, 0xFFFFFF00, 0xFF00FFFF},
    {0xFF000080, 0xFF808000, 0xFF800000, 0xFF008080},
};

TEST(Picture, DecodesEveryRasterKindToThePattern) {
  const std::vector<std::pair<const char*, TrvlPictureKind>> exact = {
      {"rgb24.bmp", TrvlPictureKind::pkBitmap},
      {"pal4_topdown.bmp", TrvlPictureKind::pkBitmap},
      {"header8.png", TrvlPictureKind::pkPNG},
  };
  for (const auto& [file, kind] : exact) {
    SCOPED_TRACE(file);
    TrvlPicture p;
    ASSERT_TRUE(p.LoadFromBytes(Fixture(file))) << p.LastError();
    EXPECT_EQ(p.Kind(), kind);
    ASSERT_EQ(p.Width(), 4);
    ASSERT_EQ(p.Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        uint32_t want = kPattern[y][x];
        if (std::string(file) == "header8.png" && x == 3) want &= 0x00FFFFFF;  // transparent column
        EXPECT_EQ(Px(p, x, y), want) << x << "," << y;
      }
  }
}

TEST(Picture, BitFieldsPaletteTransparencyAndIcons) {
  TrvlPicture p;
  ASSERT_TRUE(p.LoadFromBytes(Fixture("rgb565.bmp"))) << p.LastError();
  EXPECT_EQ(Px(p, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Px(p, 1, 1), 0xFF848284u);  // grey through 5-6-5 and back

  ASSERT_TRUE(p.LoadFromBytes(Fixture("palette.png"))) << p.LastError();
  EXPECT_EQ(p.Kind(), TrvlPictureKind::pkPNG);
  EXPECT_EQ(Px(p, 0, 0) >> 24, 0u);  // tRNS made red transparent
  EXPECT_EQ(Px(p, 2, 2), kPattern[2][2]);

  // The icon holds a 2 x 2 and a 4 x 3 image; the larger one is shown, its
  // mask making the top-right pixel transparent.
  ASSERT_TRUE(p.LoadFromBytes(Fixture("icon.ico"))) << p.LastError();
  EXPECT_EQ(p.Kind(), TrvlPictureKind::pkIcon);
  ASSERT_EQ(p.Width(), 4);
  ASSERT_EQ(p.Height(), 3);
  EXPECT_EQ(Px(p, 3, 0), 0u);
  EXPECT_EQ(Px(p, 0, 0), kPattern[0][0]);
  EXPECT_EQ(Px(p, 3, 2), kPattern[2][3]);

  ASSERT_TRUE(p.LoadFromBytes(Fixture("png_entry.ico"))) << p.LastError();
  EXPECT_EQ(p.Kind(), TrvlPictureKind::pkIcon);
  EXPECT_EQ(Px(p, 1, 0), kPattern[0][1]);
}

TEST(Picture, JpegThroughLibjpeg) {
  TrvlPicture p;
  ASSERT_TRUE(p.LoadFromBytes(Fixture("red16x8.jpg"))) << p.LastError();
  EXPECT_EQ(p.Kind(), TrvlPictureKind::pkJPEG);
  EXPECT_EQ(p.Width(), 16);
  EXPECT_EQ(p.Height(), 8);
  uint32_t c = Px(p, 5, 5);
  EXPECT_GE((c >> 16) & 0xFF, 240u);
  EXPECT_LE((c >> 8) & 0xFF, 15u);
  EXPECT_LE(c & 0xFF, 15u);
}

TEST(Picture, MetafilesKeepTheirBytesAndSize) {
  TrvlPicture p;
  std::string wmf = Fixture("placeable.wmf");
  ASSERT_TRUE(p.LoadFromBytes(wmf)) << p.LastError();
  EXPECT_EQ(p.Kind(), TrvlPictureKind::pkMetafile);
  EXPECT_EQ(p.Width(), 96);
  EXPECT_EQ(p.Height(), 48);
  EXPECT_EQ(p.Bytes(), wmf);
  EXPECT_TRUE(p.Image().Empty());

  ASSERT_TRUE(p.LoadFromBytes(Fixture("enhanced.emf"))) << p.LastError();
  EXPECT_EQ(p.Kind(), TrvlPictureKind::pkEnhMetafile);
  EXPECT_EQ(p.Width(), 192);  // 50.8 mm
  EXPECT_EQ(p.Height(), 96);

  // A metafile is drawn as a framed placeholder.
  TrvlRecordingCanvas canvas;
  DrawPicture(canvas, {10, 10, 110, 60}, p);
  ASSERT_EQ(canvas.OpsOf(TrvlCanvasOp::opRectangle).size(), 1u);
  EXPECT_EQ(canvas.OpsOf(TrvlCanvasOp::opRectangle)[0]->Rect, (TrvlRectF{10, 10, 110, 60}));
  EXPECT_EQ(canvas.OpsOf(TrvlCanvasOp::opLine).size(), 2u);
  EXPECT_TRUE(canvas.OpsOf(TrvlCanvasOp::opImage).empty());
}

TEST(Picture, DamagedOrLyingStreamsClearThePicture) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"truncated.png", "PNG"},
      {"truncated.jpg", "JPEG"},
      {"truncated.bmp", "bitmap"},
      {"huge.bmp", "too large"},
      {"huge.png", "PNG"},
      {"offset_outside.ico", "icon"},
      {"long_header.emf", "metafile"},
      {"header8_wronglength.png", "unknown picture format"},  // header not taken: 01 00 00 01 is no kind
      {"unknown.bin", "unknown picture format"},
  };
  for (const auto& [file, reason] : cases) {
    SCOPED_TRACE(file);
    TrvlPicture p;
    ASSERT_TRUE(p.LoadFromBytes(Fixture("rgba.png")));
    EXPECT_FALSE(p.LoadFromBytes(Fixture(file)));
    EXPECT_TRUE(p.Empty());
    EXPECT_TRUE(p.Bytes().empty());
    EXPECT_TRUE(p.Image().Empty());
    EXPECT_NE(p.LastError().find("Invalid argument"), std::string::npos) << p.LastError();
    EXPECT_NE(p.LastError().find(reason), std::string::npos) << p.LastError();
  }
}

TEST(Picture, EveryPrefixOfEveryFixtureFailsCleanlyOrLoads) {
  // Cut each good file at every length: the decoders must never read past
  // what they were given (ASan watches) and must not crash.
  for (const char* file : {"rgb24.bmp", "pal4_topdown.bmp", "rgb565.bmp", "rgba.png", "palette.png", "icon.ico",
                           "png_entry.ico", "red16x8.jpg", "placeable.wmf", "enhanced.emf"}) {
    std::string bytes = Fixture(file);
    for (size_t n = 0; n < bytes.size(); ++n) {
      TrvlPicture p;
      // Exact-size copies put the end of the data at the end of an allocation.
      std::vector<char> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
      bool ok = p.LoadFromBytes(std::string_view(cut.data(), cut.size()));
      if (!ok) {
        EXPECT_TRUE(p.Empty()) << file << " cut at " << n;
      }
    }
  }
}

TEST(Picture, StreamPositionAndTemplateData) {
  // Loading from the current position of a stream that has other bytes first.
  std::string png = Fixture("rgba.png");
  TMemoryStream stream("xyz" + png);
  stream.Seek(3, TSeekOrigin::soBeginning);
  TrvlPicture p;
  ASSERT_TRUE(p.LoadFromStream(stream, false)) << p.LastError();
  EXPECT_EQ(p.Bytes(), png);
  EXPECT_FALSE(p.LoadFromStream(stream, true));  // "xyz..." from the start is no picture

  // The template record: kind word, length, bytes; read back identically.
  ASSERT_TRUE(p.LoadFromBytes(Fixture("red16x8.jpg")));
  std::string data = p.SaveData();
  EXPECT_EQ(data.substr(0, 11), std::string("\x0ATJPEGImage", 11));
  TrvlPicture q;
  ASSERT_TRUE(q.LoadData(data)) << q.LastError();
  EXPECT_EQ(q.Kind(), TrvlPictureKind::pkJPEG);
  EXPECT_EQ(q.SaveData(), data);
  EXPECT_FALSE(q.LoadData(data.substr(0, data.size() - 1)));  // length says more than there is
  EXPECT_TRUE(q.Empty());
  EXPECT_FALSE(q.LoadData(std::string("\x05TJunk\x00\x00\x00\x00", 10)));
}

}  // namespace

#pragma once
// Decoders for the raster picture kinds, straight over libpng, libjpeg and our
// own reader of device-independent bitmaps (BMP files, icon entries). Each
// takes the bytes it is given and nothing beyond them; a damaged or truncated
// picture gives false with a reason, never a crash, and no picture larger than
// kMaxPicturePixels is allocated.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rvlCanvas.h"

constexpr uint64_t kMaxPicturePixels = 50'000'000;

bool DecodePNG(const uint8_t* data, size_t size, TrvlImage& out, std::string& error);
bool DecodeJPEG(const uint8_t* data, size_t size, TrvlImage& out, std::string& error);
// A BMP file ("BM" header, then the bitmap).
bool DecodeBMP(const uint8_t* data, size_t size, TrvlImage& out, std::string& error);
// An icon file: the largest, deepest image of its directory.
bool DecodeIcon(const uint8_t* data, size_t size, TrvlImage& out, std::string& error);

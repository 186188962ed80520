// Plain pixel images: the common currency of the decoders and the icon reader.
//
// An ArgbImage holds unpremultiplied 0xAARRGGBB pixels row by row, top row
// first. Conversions make plat::gdi bitmaps (premultiplied Argb, or Rgb with
// the picture composited over a background colour) and icons.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Icon.h"

namespace plat::imaging {

struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, unpremultiplied 0xAARRGGBB

  bool Empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A new image of the size, every pixel `fill`. Empty when a side is not positive.
ArgbImage MakeImage(int width, int height, std::uint32_t fill = 0);

// Premultiplied Argb bitmap (invalid for an empty image).
gdi::Bitmap ToArgbBitmap(const ArgbImage& image);
// Opaque Rgb bitmap: the image composited over `background`.
gdi::Bitmap ToRgbBitmap(const ArgbImage& image, gdi::ColorRef background);
// An icon of the image (null for an empty image).
gdi::IconPtr ToIcon(const ArgbImage& image);
// The pixels of a bitmap, unpremultiplied (opaque for Rgb bitmaps).
ArgbImage FromBitmap(const gdi::Bitmap& bitmap);

// The image scaled smoothly to width x height (empty when a side is not positive).
ArgbImage Scaled(const ArgbImage& image, int width, int height);

}  // namespace plat::imaging

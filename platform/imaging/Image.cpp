/*
 * Converts unpremultiplied ArgbImage pixels to and from plat::gdi bitmaps and icons, and scales
 * them through gdk-pixbuf. ToArgbBitmap and FromBitmap are inverses up to rounding: one
 * premultiplies each pixel, the other unpremultiplies Argb bitmaps and forces Rgb ones opaque.
 * ToRgbBitmap flattens alpha over a background colour instead. MakeImage is the one allocator and
 * refuses sides outside 1..gdi::kMaxBitmapSide, so every image made here is either empty or within
 * that limit.
 */
#include "platform/imaging/Image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

namespace plat::imaging {

ArgbImage MakeImage(int width, int height, std::uint32_t fill) {
  ArgbImage image;
  // A refused size leaves the default image with no pixels, which Empty() reports.
  if (width <= 0 || height <= 0 || width > gdi::kMaxBitmapSide || height > gdi::kMaxBitmapSide)
    return image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height, fill);
  return image;
}

namespace {

std::uint32_t Premultiply(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  // Rounds to nearest: c 200 with alpha 128 gives (25600 + 127) / 255 = 100.
  auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
}

std::uint32_t Unpremultiply(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  auto div = [a](std::uint32_t c) {
    // Rounds to nearest and is clamped because a channel above alpha cannot come from
    // premultiplying. Example: 100 at alpha 128 gives (25500 + 64) / 128 = 199.
    const std::uint32_t v = (c * 255 + a / 2) / a;
    return v > 255 ? 255u : v;
  };
  return (a << 24) | (div((p >> 16) & 0xFF) << 16) | (div((p >> 8) & 0xFF) << 8) | div(p & 0xFF);
}

}  // namespace

gdi::Bitmap ToArgbBitmap(const ArgbImage& image) {
  if (image.Empty()) return gdi::Bitmap();
  gdi::Bitmap bitmap(image.width, image.height, gdi::PixelFormat::Argb);
  // An invalid bitmap is handed back as it is, so callers still see Valid() false.
  if (!bitmap.Valid()) return bitmap;
  for (int y = 0; y < image.height; ++y) {
    std::uint32_t* row = bitmap.Row(y);
    for (int x = 0; x < image.width; ++x) row[x] = Premultiply(image.At(x, y));
  }
  bitmap.MarkDirty();
  return bitmap;
}

gdi::Bitmap ToRgbBitmap(const ArgbImage& image, gdi::ColorRef background) {
  if (image.Empty()) return gdi::Bitmap();
  gdi::Bitmap bitmap(image.width, image.height, gdi::PixelFormat::Rgb);
  if (!bitmap.Valid()) return bitmap;
  const std::uint32_t bg = gdi::ToPixel(background);
  for (int y = 0; y < image.height; ++y) {
    std::uint32_t* row = bitmap.Row(y);
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      const std::uint32_t a = p >> 24;
      std::uint32_t out = 0xFF000000u;
      // Blends blue, green and red in turn as c * a + b * (255 - a); the alpha byte stays 0xFF. A
      // fully transparent pixel takes the background exactly.
      for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t c = (p >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
        out |= ((c * a + b * (255 - a) + 127) / 255) << shift;
      }
      row[x] = out;
    }
  }
  bitmap.MarkDirty();
  return bitmap;
}

gdi::IconPtr ToIcon(const ArgbImage& image) {
  if (image.Empty()) return nullptr;
  // The pixels are passed unpremultiplied.
  return gdi::Icon::FromArgb(image.width, image.height, image.pixels.data());
}

ArgbImage FromBitmap(const gdi::Bitmap& bitmap) {
  ArgbImage image;
  if (!bitmap.Valid()) return image;
  image = MakeImage(bitmap.Width(), bitmap.Height());
  if (image.Empty()) return image;
  const std::uint32_t* base = bitmap.Pixels();
  const bool argb = bitmap.Format() == gdi::PixelFormat::Argb;
  for (int y = 0; y < image.height; ++y) {
    // Rows are found through Stride(), a byte count that may exceed width * 4, not through the
    // width.
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        reinterpret_cast<const unsigned char*>(base) + static_cast<std::ptrdiff_t>(y) * bitmap.Stride());
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<std::size_t>(y) * image.width + x] =
          argb ? Unpremultiply(row[x]) : (row[x] | 0xFF000000u);
  }
  return image;
}

ArgbImage Scaled(const ArgbImage& image, int width, int height) {
  ArgbImage out;
  if (image.Empty() || width <= 0 || height <= 0 || width > gdi::kMaxBitmapSide ||
      height > gdi::kMaxBitmapSide)
    return out;
  // Same size returns a copy without going through a pixbuf.
  if (width == image.width && height == image.height) return image;
  // Through a pixbuf (RGBA bytes, unpremultiplied) and its bilinear scaler.
  GdkPixbuf* src = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
  if (!src) return out;
  const int srcStride = gdk_pixbuf_get_rowstride(src);
  guchar* sp = gdk_pixbuf_get_pixels(src);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      guchar* d = sp + static_cast<std::ptrdiff_t>(y) * srcStride + x * 4;
      // The pixbuf wants R, G, B, A bytes in memory order, so the 0xAARRGGBB word is split by
      // hand.
      d[0] = (p >> 16) & 0xFF; d[1] = (p >> 8) & 0xFF; d[2] = p & 0xFF; d[3] = p >> 24;
    }
  GdkPixbuf* dst = gdk_pixbuf_scale_simple(src, width, height, GDK_INTERP_BILINEAR);
  // The source is released at once; the scaled pixbuf holds its own pixels.
  g_object_unref(src);
  if (!dst) return out;
  out = MakeImage(width, height);
  const int dstStride = gdk_pixbuf_get_rowstride(dst);
  // The read-only accessor suffices because the scaled pixels are only copied out.
  const guchar* dp = gdk_pixbuf_read_pixels(dst);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const guchar* s = dp + static_cast<std::ptrdiff_t>(y) * dstStride + x * 4;
      out.pixels[static_cast<std::size_t>(y) * width + x] =
          (std::uint32_t(s[3]) << 24) | (std::uint32_t(s[0]) << 16) | (std::uint32_t(s[1]) << 8) | s[2];
    }
  g_object_unref(dst);
  return out;
}

}  // namespace plat::imaging

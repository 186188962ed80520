// Bitmaps: pixel surfaces that device contexts draw on.
//
// A bitmap is either opaque (PixelFormat::Rgb: off-screen buffers, window
// surfaces) or carries per-pixel alpha (PixelFormat::Argb: icons, pictures
// with transparency). Pixels are 32-bit words 0xAARRGGBB in native byte order;
// in Argb bitmaps the colour channels are premultiplied by alpha, in Rgb
// bitmaps the top byte is unused. Note the difference to ColorRef (0x00BBGGRR):
// use ToPixel / FromPixel to convert.
//
// Threads: a bitmap is used by one thread at a time, except through Lock():
// a surface that two threads touch (a window surface that a view's paint
// thread copies into while the display reads it) is guarded by its own mutex,
// which a Dc made with DcOptions::lock holds for its whole life.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/gdi/Types.h"

namespace plat::gdi {

enum class PixelFormat { Rgb, Argb };

// 0x00BBGGRR -> opaque pixel 0xFFRRGGBB.
constexpr std::uint32_t ToPixel(ColorRef c) {
  return 0xFF000000u | (static_cast<std::uint32_t>(RedOf(c)) << 16) |
         (static_cast<std::uint32_t>(GreenOf(c)) << 8) | static_cast<std::uint32_t>(BlueOf(c));
}
// Pixel (alpha ignored, no un-premultiplying) -> 0x00BBGGRR.
constexpr ColorRef FromPixel(std::uint32_t p) {
  return Rgb(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
             static_cast<int>(p & 0xFF));
}

// Largest side a bitmap may have; bigger requests give an invalid bitmap.
constexpr int kMaxBitmapSide = 16384;

class Bitmap {
 public:
  // An invalid (empty) bitmap.
  Bitmap();
  // A new bitmap cleared to black (Rgb) or fully transparent (Argb). Sides
  // that are not positive or exceed kMaxBitmapSide, or a failed allocation,
  // give an invalid bitmap.
  Bitmap(int width, int height, PixelFormat format = PixelFormat::Rgb);
  ~Bitmap();
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  // A deep copy (same format and pixels).
  Bitmap Clone() const;

  bool Valid() const { return impl_ != nullptr; }
  int Width() const;
  int Height() const;
  Size Dimensions() const { return Size{Width(), Height()}; }
  PixelFormat Format() const;

  // Direct pixel access. Call Pixels() (which finishes pending drawing), write
  // or read, then MarkDirty() after writing so later drawing sees the change.
  // Stride is in bytes. Null for an invalid bitmap.
  std::uint32_t* Pixels();
  const std::uint32_t* Pixels() const;
  int Stride() const;
  std::uint32_t* Row(int y) { return reinterpret_cast<std::uint32_t*>(
      reinterpret_cast<unsigned char*>(Pixels()) + static_cast<std::ptrdiff_t>(y) * Stride()); }
  void MarkDirty();

  // Pixel probes (tests, colour pickers). Outside the bitmap: GetPixel gives
  // 0xFFFFFFFF (not a colour reference), SetPixel does nothing.
  ColorRef GetPixel(int x, int y) const;
  // The alpha of an Argb pixel (255 for Rgb bitmaps, 0 outside).
  int GetAlpha(int x, int y) const;
  void SetPixel(int x, int y, ColorRef color);

  // Fills the whole bitmap with a colour (opaque) or, for Argb bitmaps, with
  // full transparency.
  void Fill(ColorRef color);
  void Clear();

  // Writes a PNG file (screenshots). False on failure.
  bool WritePng(const std::string& utf8Path) const;

  // The surface's mutex, for surfaces shared between threads. It is recursive:
  // a thread may hold several locked Dcs on one surface.
  std::unique_lock<std::recursive_mutex> Lock() const;

  // Platform-internal: the backing object (see CairoAccess.h).
  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

}  // namespace plat::gdi

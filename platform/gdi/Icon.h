// Icons and image lists.
//
// An icon is a square-ish picture with per-pixel alpha (an Argb bitmap). Icons
// come from pixels (built-in artwork), from a colour bitmap and a 1-bit mask
// (icon files), or scaled from another icon (the 7-pixel class is a 9-pixel
// icon shrunk). The program's size classes are 7, 9, 12, 16, 22, 32, 44 and
// 64 pixels; drawing places an icon at its own size unless a size is given.
//
// An image list holds images of one size, added from a strip bitmap (cut into
// cells left to right), from icons, or as blanks; with a transparent colour,
// pixels of that colour in added bitmaps become transparent.
//
// Threads: icons are immutable after creation and may be drawn from several
// threads at once (share them by IconPtr). Image lists are changed on one
// thread; drawing from them is read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Types.h"

namespace plat::gdi {

class Dc;

constexpr int kIconSizeClasses[] = {7, 9, 12, 16, 22, 32, 44, 64};

class Icon;
using IconPtr = std::shared_ptr<const Icon>;

class Icon {
 public:
  // From unpremultiplied 0xAARRGGBB pixels (row by row, width x height).
  // Null when the size is not positive or too large.
  static IconPtr FromArgb(int width, int height, const std::uint32_t* pixels);
  // From an Argb bitmap (copied as it is) or an Rgb one (opaque).
  static IconPtr FromBitmap(const Bitmap& image);
  // From a colour bitmap and a mask of the same size: mask pixels that are not
  // black are transparent. A colour bitmap in Argb with any non-zero alpha
  // keeps its own alpha (and the mask is applied on top). Null on a size mismatch.
  static IconPtr FromColorAndMask(const Bitmap& color, const Bitmap& mask);
  // The icon redrawn at a new size (smooth scaling).
  IconPtr Scaled(int width, int height) const;

  int Width() const { return image_.Width(); }
  int Height() const { return image_.Height(); }
  // The premultiplied Argb image.
  const Bitmap& Image() const { return image_; }

  explicit Icon(Bitmap image) : image_(std::move(image)) {}

 private:
  Bitmap image_;
};

class ImageList {
 public:
  // An image list of images cx x cy; with a transparent colour, bitmaps added
  // later lose the pixels of that colour.
  ImageList(int cx, int cy, std::optional<ColorRef> transparent = std::nullopt);

  int ImageWidth() const { return cx_; }
  int ImageHeight() const { return cy_; }
  int Count() const { return static_cast<int>(images_.size()); }

  // Adds the bitmap cut into cells of the list's width (a narrower remainder is
  // dropped; a bitmap narrower than one cell adds nothing unless it has the
  // list's exact size). Returns the index of the first added image or -1.
  int Add(const Bitmap& strip);
  // Adds an icon (scaled to the list's size when it differs). -1 on failure.
  int AddIcon(const Icon& icon);
  // Adds a fully transparent image.
  int AddBlank();
  // Replaces image `index` with an icon; false for a bad index.
  bool Replace(int index, const Icon& icon);
  void Clear() { images_.clear(); }

  // The image as an icon (shared); null for a bad index.
  IconPtr Image(int index) const;

  // Draws image `index` at (x, y); false for a bad index.
  bool Draw(Dc& dc, int index, int x, int y) const;

 private:
  int cx_;
  int cy_;
  std::optional<ColorRef> transparent_;
  std::vector<IconPtr> images_;
};

}  // namespace plat::gdi

/*
 * Builds immutable icons as premultiplied Argb bitmaps from raw pixels, from bitmaps, or from
 * colour and mask pairs, and rescales them with cairo. ImageList cuts strip bitmaps into cells
 * through a Dc blit, can turn a key colour into a mask for FromColorAndMask, and stores its images
 * as shared IconPtr, so an icon returned by Image stays usable after Replace or Clear.
 */
#include "platform/gdi/Icon.h"

#include <algorithm>

#include "platform/gdi/CairoAccess.h"
#include "platform/gdi/Dc.h"

namespace plat::gdi {
namespace {

// Premultiplies 0xAARRGGBB by rounding c * a / 255 for each channel, e.g. 0x80FF0000 gives red
// (255 * 128 + 127) / 255 = 128, so 0x80800000; alpha 0 yields 0 and drops the colour.
std::uint32_t Premultiply(std::uint32_t argb) {
  const unsigned a = argb >> 24;
  if (a == 255) return argb;
  if (a == 0) return 0;
  auto m = [a](unsigned c) { return (c * a + 127) / 255; };
  return (a << 24) | (m((argb >> 16) & 0xFF) << 16) | (m((argb >> 8) & 0xFF) << 8) | m(argb & 0xFF);
}

}  // namespace

IconPtr Icon::FromArgb(int width, int height, const std::uint32_t* pixels) {
  if (!pixels) return nullptr;
  Bitmap image(width, height, PixelFormat::Argb);
  if (!image.Valid()) return nullptr;
  image.Pixels();
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = image.Row(y);
    // The input is packed row after row with no padding, and the index is computed in size_t.
    for (int x = 0; x < width; ++x) row[x] = Premultiply(pixels[static_cast<std::size_t>(y) * width + x]);
  }
  image.MarkDirty();
  return std::make_shared<const Icon>(std::move(image));
}

IconPtr Icon::FromBitmap(const Bitmap& source) {
  if (!source.Valid()) return nullptr;
  Bitmap image(source.Width(), source.Height(), PixelFormat::Argb);
  if (!image.Valid()) return nullptr;
  const bool argb = source.Format() == PixelFormat::Argb;
  const auto* base = reinterpret_cast<const unsigned char*>(source.Pixels());
  image.Pixels();
  for (int y = 0; y < source.Height(); ++y) {
    const auto* s = reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * source.Stride());
    std::uint32_t* d = image.Row(y);
    // Argb pixels are copied unchanged, as if already premultiplied; Rgb pixels are made opaque by
    // setting alpha to 255.
    for (int x = 0; x < source.Width(); ++x) d[x] = argb ? s[x] : (0xFF000000u | s[x]);
  }
  image.MarkDirty();
  return std::make_shared<const Icon>(std::move(image));
}

IconPtr Icon::FromColorAndMask(const Bitmap& color, const Bitmap& mask) {
  if (!color.Valid() || !mask.Valid() || color.Width() != mask.Width() || color.Height() != mask.Height())
    return nullptr;
  const int w = color.Width(), h = color.Height();
  // Set when any pixel of an Argb colour bitmap has non-zero alpha, and the scan stops there;
  // otherwise every kept pixel is forced opaque.
  bool ownAlpha = false;
  if (color.Format() == PixelFormat::Argb) {
    for (int y = 0; y < h && !ownAlpha; ++y)
      for (int x = 0; x < w && !ownAlpha; ++x) ownAlpha = color.GetAlpha(x, y) != 0;
  }
  Bitmap image(w, h, PixelFormat::Argb);
  if (!image.Valid()) return nullptr;
  const auto* cbase = reinterpret_cast<const unsigned char*>(color.Pixels());
  const auto* mbase = reinterpret_cast<const unsigned char*>(mask.Pixels());
  image.Pixels();
  for (int y = 0; y < h; ++y) {
    const auto* c = reinterpret_cast<const std::uint32_t*>(cbase + static_cast<std::ptrdiff_t>(y) * color.Stride());
    const auto* m = reinterpret_cast<const std::uint32_t*>(mbase + static_cast<std::ptrdiff_t>(y) * mask.Stride());
    std::uint32_t* d = image.Row(y);
    for (int x = 0; x < w; ++x) {
      // Any non-zero colour bits in the mask make the pixel fully transparent; only black mask
      // pixels keep the colour.
      const bool transparent = (m[x] & 0xFFFFFFu) != 0;
      if (transparent) d[x] = 0;
      else d[x] = ownAlpha ? c[x] : (0xFF000000u | (c[x] & 0xFFFFFFu));
    }
  }
  image.MarkDirty();
  return std::make_shared<const Icon>(std::move(image));
}

IconPtr Icon::Scaled(int width, int height) const {
  if (width == Width() && height == Height()) return std::make_shared<const Icon>(image_.Clone());
  Bitmap image(width, height, PixelFormat::Argb);
  if (!image.Valid() || !image_.Valid()) return nullptr;
  cairo_t* cr = cairo_create(SurfaceOf(image));
  // Maps the destination onto the source, e.g. a 9-pixel icon drawn at 7 pixels scales by 7/9.
  cairo_scale(cr, double(width) / Width(), double(height) / Height());
  cairo_set_source_surface(cr, SurfaceOf(image_), 0, 0);
  // PAD repeats edge pixels for the filter, so borders are not blended with empty space outside
  // the source.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  image.MarkDirty();
  return std::make_shared<const Icon>(std::move(image));
}

// Negative sizes become 0, after which Add and AddIcon return -1.
ImageList::ImageList(int cx, int cy, std::optional<ColorRef> transparent)
    : cx_(std::max(0, cx)), cy_(std::max(0, cy)), transparent_(transparent) {}

int ImageList::Add(const Bitmap& strip) {
  if (!strip.Valid() || cx_ <= 0 || cy_ <= 0) return -1;
  // Only whole cells count: a strip 50 wide with cx 16 gives 3 cells and drops 2 columns, and a
  // strip narrower than cx gives -1. Each cell takes the top cy rows.
  const int cells = strip.Width() / cx_;
  if (cells <= 0) return -1;
  const int first = Count();
  for (int i = 0; i < cells; ++i) {
    Bitmap cell(cx_, cy_, strip.Format());
    // When a later cell fails, the images already added stay and their first index is returned.
    if (!cell.Valid()) return first == Count() ? -1 : first;
    {
      Dc dc(cell);
      if (strip.Format() == PixelFormat::Argb) cell.Clear();
      dc.Blit(Rect{0, 0, cx_, cy_}, strip, i * cx_, 0);
    }
    IconPtr icon;
    if (transparent_) {
      // Pixels of the transparent colour become clear.
      Bitmap mask(cx_, cy_, PixelFormat::Rgb);
      if (!mask.Valid()) break;
      // A pixel is keyed out only when its RGB matches the transparent colour and it is fully
      // opaque; its mask pixel turns white, which FromColorAndMask treats as transparent.
      for (int y = 0; y < cy_; ++y)
        for (int x = 0; x < cx_; ++x)
          if ((cell.GetPixel(x, y) & 0xFFFFFF) == (*transparent_ & 0xFFFFFF) && cell.GetAlpha(x, y) == 255)
            mask.SetPixel(x, y, kWhite);
      icon = Icon::FromColorAndMask(cell, mask);
    } else {
      icon = Icon::FromBitmap(cell);
    }
    if (!icon) break;
    images_.push_back(std::move(icon));
  }
  return Count() > first ? first : -1;
}

int ImageList::AddIcon(const Icon& icon) {
  if (cx_ <= 0 || cy_ <= 0) return -1;
  IconPtr image = (icon.Width() == cx_ && icon.Height() == cy_)
                      ? std::make_shared<const Icon>(icon.Image().Clone())
                      : icon.Scaled(cx_, cy_);
  if (!image) return -1;
  images_.push_back(std::move(image));
  return Count() - 1;
}

int ImageList::AddBlank() {
  Bitmap blank(cx_, cy_, PixelFormat::Argb);
  if (!blank.Valid()) return -1;
  images_.push_back(std::make_shared<const Icon>(std::move(blank)));
  return Count() - 1;
}

bool ImageList::Replace(int index, const Icon& icon) {
  if (index < 0 || index >= Count()) return false;
  IconPtr image = (icon.Width() == cx_ && icon.Height() == cy_)
                      ? std::make_shared<const Icon>(icon.Image().Clone())
                      : icon.Scaled(cx_, cy_);
  if (!image) return false;
  // The list drops its reference to the old icon, but anyone holding its IconPtr keeps it alive.
  images_[static_cast<std::size_t>(index)] = std::move(image);
  return true;
}

IconPtr ImageList::Image(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return images_[static_cast<std::size_t>(index)];
}

bool ImageList::Draw(Dc& dc, int index, int x, int y) const {
  IconPtr icon = Image(index);
  if (!icon) return false;
  dc.DrawIcon(*icon, x, y);
  return true;
}

}  // namespace plat::gdi

/*
 * Implements Bitmap over a Cairo image surface held in an Impl that the Bitmap owns and that
 * destroys the surface with it. Raw pixel access calls cairo_surface_flush before handing out the
 * data pointer, and each raw write ends with MarkDirty so Cairo drops cached state. Pixel probes
 * go through PixelAt, which bounds-checks and steps rows by the surface stride, not by width*4.
 * Lock hands out the surface's recursive mutex for surfaces shared between threads.
 */
#include "platform/gdi/Bitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gdi/CairoAccess.h"

namespace plat::gdi {

Bitmap::Impl::~Impl() {
  if (surface) cairo_surface_destroy(surface);
}

Bitmap::Bitmap() = default;
Bitmap::~Bitmap() = default;
Bitmap::Bitmap(Bitmap&& other) noexcept = default;
Bitmap& Bitmap::operator=(Bitmap&& other) noexcept = default;

Bitmap::Bitmap(int width, int height, PixelFormat format) {
  // Rejected sides leave impl_ null, so Valid() is false: a 16385 x 10 request never reaches
  // Cairo.
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return;
  cairo_surface_t* s = cairo_image_surface_create(
      format == PixelFormat::Argb ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  // On failure Cairo returns an error surface rather than null, so only the status shows a failed
  // allocation, and that surface still has to be destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return;
  }
  auto impl = std::make_unique<Impl>();
  impl->surface = s;
  impl->format = format;
  impl->width = width;
  impl->height = height;
  impl_ = std::move(impl);
  // Cairo clears new image surfaces to zero: black for Rgb, transparent for Argb.
  if (format == PixelFormat::Rgb) Fill(kBlack);
}

Bitmap Bitmap::Clone() const {
  if (!impl_) return Bitmap();
  Bitmap copy(impl_->width, impl_->height, impl_->format);
  if (!copy.Valid()) return copy;
  const std::uint32_t* src = Pixels();
  std::uint32_t* dst = copy.Pixels();
  // Copied row by row because each surface's stride may include padding past width*4; only the
  // visible bytes are copied, e.g. 12 bytes per row for width 3.
  for (int y = 0; y < impl_->height; ++y) {
    std::memcpy(reinterpret_cast<unsigned char*>(dst) + static_cast<std::ptrdiff_t>(y) * copy.Stride(),
                reinterpret_cast<const unsigned char*>(src) + static_cast<std::ptrdiff_t>(y) * Stride(),
                static_cast<std::size_t>(impl_->width) * 4);
  }
  // Tells Cairo about the raw writes so later drawing on the copy sees them.
  copy.MarkDirty();
  return copy;
}

int Bitmap::Width() const { return impl_ ? impl_->width : 0; }
int Bitmap::Height() const { return impl_ ? impl_->height : 0; }
PixelFormat Bitmap::Format() const { return impl_ ? impl_->format : PixelFormat::Rgb; }

std::uint32_t* Bitmap::Pixels() {
  if (!impl_) return nullptr;
  cairo_surface_flush(impl_->surface);
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(impl_->surface));
}

const std::uint32_t* Bitmap::Pixels() const {
  if (!impl_) return nullptr;
  cairo_surface_flush(impl_->surface);
  return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(impl_->surface));
}

int Bitmap::Stride() const { return impl_ ? cairo_image_surface_get_stride(impl_->surface) : 0; }

void Bitmap::MarkDirty() {
  if (impl_) cairo_surface_mark_dirty(impl_->surface);
}

static const std::uint32_t* PixelAt(const Bitmap& b, int x, int y) {
  if (!b.Valid() || x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return nullptr;
  const unsigned char* base = reinterpret_cast<const unsigned char*>(b.Pixels());
  return reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * b.Stride()) + x;
}

ColorRef Bitmap::GetPixel(int x, int y) const {
  const std::uint32_t* p = PixelAt(*this, x, y);
  // 0xFFFFFFFF has a non-zero top byte, so it cannot be mistaken for any 0x00BBGGRR colour.
  if (!p) return 0xFFFFFFFFu;
  std::uint32_t v = *p;
  if (impl_->format == PixelFormat::Argb) {
    // Un-premultiply so that a half-transparent red still reads as red.
    unsigned a = v >> 24;
    if (a == 0) return 0;
    if (a < 255) {
      // Rounds to nearest and clamps: with alpha 128 and a stored channel of 128, (128*255 + 64) /
      // 128 gives 255.
      auto un = [a](unsigned c) { return static_cast<int>(std::min(255u, (c * 255 + a / 2) / a)); };
      return Rgb(un((v >> 16) & 0xFF), un((v >> 8) & 0xFF), un(v & 0xFF));
    }
  }
  return FromPixel(v);
}

int Bitmap::GetAlpha(int x, int y) const {
  const std::uint32_t* p = PixelAt(*this, x, y);
  if (!p) return 0;
  return impl_->format == PixelFormat::Argb ? static_cast<int>(*p >> 24) : 255;
}

void Bitmap::SetPixel(int x, int y, ColorRef color) {
  auto* p = const_cast<std::uint32_t*>(PixelAt(*this, x, y));
  if (!p) return;
  *p = ToPixel(color);
  MarkDirty();
}

void Bitmap::Fill(ColorRef color) {
  if (!impl_) return;
  std::uint32_t v = ToPixel(color);
  for (int y = 0; y < impl_->height; ++y) {
    std::uint32_t* row = Row(y);
    for (int x = 0; x < impl_->width; ++x) row[x] = v;
  }
  MarkDirty();
}

void Bitmap::Clear() {
  if (!impl_) return;
  if (impl_->format == PixelFormat::Rgb) {
    Fill(kBlack);
    return;
  }
  // Zero bytes in Argb mean transparent with premultiplied colour 0; only width*4 bytes per row
  // are cleared, so row padding is left as it is.
  for (int y = 0; y < impl_->height; ++y) std::memset(Row(y), 0, static_cast<std::size_t>(impl_->width) * 4);
  MarkDirty();
}

bool Bitmap::WritePng(const std::string& utf8Path) const {
  if (!impl_) return false;
  cairo_surface_flush(impl_->surface);
  // Written aside and renamed, so a reader never sees half a picture.
  const std::string temp = utf8Path + ".part";
  if (cairo_surface_write_to_png(impl_->surface, temp.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), utf8Path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::unique_lock<std::recursive_mutex> Bitmap::Lock() const {
  // Invalid bitmaps all share this one static mutex, so locking one still returns a held lock.
  static std::recursive_mutex none;
  return std::unique_lock<std::recursive_mutex>(impl_ ? impl_->mutex : none);
}

}  // namespace plat::gdi

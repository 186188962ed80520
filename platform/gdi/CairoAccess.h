// Platform-internal: the Cairo and Pango objects behind bitmaps, fonts and
// device contexts, for other platform facilities (display, window system,
// imaging) that hand pixels to SDL2, write PNG files or decode pictures.
// Program code never includes this header.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Font.h"

namespace plat::gdi {

struct Bitmap::Impl {
  cairo_surface_t* surface = nullptr;
  PixelFormat format = PixelFormat::Rgb;
  int width = 0;
  int height = 0;
  mutable std::recursive_mutex mutex;
  ~Impl();
};

struct Font::Impl {
  PangoFontDescription* desc = nullptr;
  ~Impl();
};

// The Cairo surface of a bitmap (null when invalid); still owned by the bitmap.
inline cairo_surface_t* SurfaceOf(const Bitmap& b) {
  return b.impl() ? b.impl()->surface : nullptr;
}

class Dc;
// The Cairo context of a device context with its current clip applied, for
// drawing code of other facilities (the HTML viewer). Logical (0,0) lies at
// (*offsetX, *offsetY) in the context's coordinates. Callers bracket their
// drawing with cairo_save / cairo_restore. Null for an invalid Dc.
cairo_t* CairoOf(Dc& dc, int* offsetX, int* offsetY);

namespace detail {

// UTF-16 text converted once to UTF-8 with the byte offset of every code unit
// (byteOf has size() + 1 entries; the last is the byte length).
struct Utf8Text {
  std::string bytes;
  std::vector<int> byteOf;
  // The code unit whose byte offset is `byte` (or the last one before it).
  std::size_t UnitAt(int byte) const;
};
Utf8Text ConvertText(std::u16string_view text);

// The calling thread's Pango context (one set per thread; Pango is not
// thread-safe), greyscale or with subpixel rendering.
PangoContext* ThreadContext(bool clearType = false);
// A new layout (caller unrefs) for the font on the thread's context that fits
// its quality, holding `utf8`.
PangoLayout* MakeLayout(const Font& font, const std::string& utf8);
// The baseline of a layout's first line, in whole pixels from its top.
int LayoutBaseline(PangoLayout* layout);

}  // namespace detail
}  // namespace plat::gdi

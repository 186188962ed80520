// Device contexts: drawing on a bitmap.
//
// A Dc draws on a target bitmap: an off-screen bitmap of its own (the views
// paint into one of the area's size and copy it in one block) or a region of a
// window surface (the window system makes those with an origin and a clip of
// the window's rectangle and, for surfaces that other threads read, the
// surface lock). Coordinates are logical: device = logical + origin.
//
// Drawing is pixel-exact and not antialiased (shapes, lines, fills) so that
// what tests probe is what the program asked for; text is antialiased.
// Rectangles are half-open (right and bottom excluded), for fills, frames,
// shapes and clipping alike. Lines include their first point and exclude the
// last.
//
// State (colours, background mode, font, pen, brush, origin, clip) starts at:
// text black, background white and opaque, no font (the system font is used),
// pen black solid 1 pixel, brush white, origin (0,0), clip = the target area.
// Save() pushes the whole state, Restore() pops it.
//
// Threads: a Dc belongs to the thread that made it. Different Dcs on different
// bitmaps may draw on different threads at the same time; a bitmap shared
// between threads is drawn through Dcs made with DcOptions::lock.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/Types.h"

namespace plat::gdi {

enum class PenStyle { Solid, Dash, Dot, Null };
enum class BkMode { Transparent, Opaque };
enum class GradientDirection { Horizontal, Vertical };  // colour changes left->right / top->bottom

// Dash patterns in pixels (times the pen width): on, off.
constexpr int kDashOn = 4, kDashOff = 4;
constexpr int kDotOn = 1, kDotOff = 1;

struct Pen {
  ColorRef color = kBlack;
  int width = 1;
  PenStyle style = PenStyle::Solid;
};

struct DcOptions {
  // Where the Dc's logical (0,0) lies on the target, and the part of the
  // target it may draw on (target coordinates; empty = the whole target).
  Point origin{};
  Rect area{};
  // Hold the target's Lock() for the Dc's life.
  bool lock = false;
  // Parts of the area covered by other windows (target coordinates): left out
  // of the clip from the start, and also after ResetClip().
  std::vector<Rect> excluded;
};

class Dc {
 public:
  // A Dc on a target bitmap. The bitmap must outlive the Dc. An invalid
  // bitmap gives a Dc that draws nothing (Valid() false).
  explicit Dc(Bitmap& target, const DcOptions& options = {});
  ~Dc();
  Dc(const Dc&) = delete;
  Dc& operator=(const Dc&) = delete;

  bool Valid() const;
  Bitmap& Target() const { return *target_; }
  // The drawable area in logical coordinates.
  Rect Bounds() const;

  // ---- State ---------------------------------------------------------------
  int Save();              // returns the depth after saving (1, 2, ...)
  void Restore(int depth = -1);  // back to the state saved at `depth` (default: the last)

  ColorRef SetTextColor(ColorRef c);   // each returns the previous value
  ColorRef TextColor() const;
  ColorRef SetBkColor(ColorRef c);
  ColorRef BkColor() const;
  BkMode SetBkMode(BkMode mode);
  FontPtr SelectFont(FontPtr font);    // null selects the system font
  const FontPtr& CurrentFont() const;  // never null
  Pen SetPen(const Pen& pen);
  // The brush for shapes; nullopt = hollow (no fill).
  std::optional<ColorRef> SetBrush(std::optional<ColorRef> brush);

  Point SetOrigin(Point origin);       // logical origin (relative to the options' origin)
  Point Origin() const;

  // ---- Clipping (logical coordinates) -------------------------------------
  void IntersectClip(const Rect& r);
  void ExcludeClip(const Rect& r);
  void ResetClip();                    // back to the whole area (less the options' excluded parts)
  Rect ClipBox() const;                // bounding box of the clip; empty when nothing is drawable
  bool IsVisible(const Rect& r) const; // any of r inside the clip

  // ---- Fills and shapes ---------------------------------------------------
  void FillRect(const Rect& r, ColorRef color);
  void FillGradient(const Rect& r, ColorRef from, ColorRef to, GradientDirection dir);
  // A frame `width` pixels thick just inside r.
  void FrameRect(const Rect& r, ColorRef color, int width = 1);
  void InvertRect(const Rect& r);

  void MoveTo(int x, int y);
  void LineTo(int x, int y);           // with the pen; the end point is not drawn
  void Line(int x0, int y0, int x1, int y1) { MoveTo(x0, y0); LineTo(x1, y1); }
  void Polyline(const std::vector<Point>& points);

  // Outlined with the pen, filled with the brush (each may be absent).
  void Rectangle(const Rect& r);
  void Ellipse(const Rect& r);
  void RoundRect(const Rect& r, int ellipseWidth, int ellipseHeight);
  void Polygon(const std::vector<Point>& points);

  ColorRef GetPixel(int x, int y) const;   // 0xFFFFFFFF outside the target
  void SetPixel(int x, int y, ColorRef color);

  // ---- Blits --------------------------------------------------------------
  // Copies src's rectangle (srcX, srcY, dst size) to dst. The source may be
  // this very Dc (scrolling). Alpha of an Argb source is composited (over).
  void Blit(const Rect& dst, const Dc& src, int srcX, int srcY);
  void Blit(const Rect& dst, const Bitmap& src, int srcX, int srcY);
  // Scales src's rectangle to dst (nearest pixel when enlarging by whole
  // factors, smooth otherwise).
  void StretchBlit(const Rect& dst, const Bitmap& src, const Rect& srcRect);
  // Copies with the pixels of colour `key` left out (stretched when sizes differ).
  void TransparentBlit(const Rect& dst, const Bitmap& src, const Rect& srcRect, ColorRef key);
  // Blends src over dst with constant alpha 0..255 and, when perPixel is set
  // and src is Argb, its own alpha as well (stretched when sizes differ).
  void AlphaBlit(const Rect& dst, const Bitmap& src, const Rect& srcRect, int constAlpha,
                 bool perPixel);

  // ---- Icons --------------------------------------------------------------
  // At its own size, or scaled into width x height when given (> 0).
  void DrawIcon(const Icon& icon, int x, int y, int width = 0, int height = 0);

  // ---- Text ---------------------------------------------------------------
  // Metrics and extents of the selected font.
  TextMetrics GetTextMetrics() const;
  Size TextExtent(std::u16string_view text) const;

  // One line with its cell's top-left at (x, y) in the text colour; in opaque
  // background mode its extent is filled with the background colour first.
  // With `clip`, drawing is limited to it; with opaqueRect also set, the whole
  // clip rectangle is filled with the background colour first.
  void TextOut(int x, int y, std::u16string_view text, const Rect* clip = nullptr,
               bool opaqueRect = false);

  // Formatted text in a rectangle (TextFlags). Returns the height of the text
  // drawn (0 when nothing). With CalcRect nothing is drawn: for wrapped text
  // the rectangle's bottom becomes top + the height needed; for single lines
  // its right becomes left + the width and bottom top + the height.
  int DrawText(std::u16string_view text, Rect& rect, unsigned flags);
  int DrawText(std::u16string_view text, const Rect& rect, unsigned flags) {
    Rect r = rect;
    return DrawText(text, r, flags);
  }

  // Platform-internal (see CairoAccess.h).
  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  Bitmap* target_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::gdi

/*
 * Implements the Dc drawing surface on top of cairo. A Dc builds a cairo context on the target
 * bitmap's surface and keeps its drawing state (colours, font, pen, brush, origin, clip region) in
 * Impl::st; Save pushes copies of that state onto a stack. Each public call turns logical
 * coordinates into device ones by adding the options' origin and the state origin. It then draws
 * through a few Impl helpers: FillDev for rectangles, Segment for lines, Shape for filled and
 * outlined paths, PaintScaled for bitmaps, and ShowLine for text through a Pango layout. Clip
 * changes only mark the clip dirty, and ApplyClip rebuilds cairo's clip from the region just
 * before the next drawing.
 */
#include "platform/gdi/Dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "platform/gdi/CairoAccess.h"

namespace plat::gdi {
namespace {

// Used for full-circle ellipse arcs and quarter-circle rounded corners.
constexpr double kPi = std::numbers::pi;

// A pixel region (device coordinates) with value semantics.
class Region {
 public:
  // Negative widths and heights become zero, so an inverted rectangle gives an empty region
  // instead of a bad cairo rectangle.
  explicit Region(const Rect& r) {
    cairo_rectangle_int_t c{r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())};
    region_ = cairo_region_create_rectangle(&c);
  }
  // A deep copy, so each DcState saved by Save owns its region, and clipping the live state never
  // changes a saved one.
  Region(const Region& o) : region_(cairo_region_copy(o.region_)) {}
  // The self-check matters: without it the region would be destroyed before being copied from.
  Region& operator=(const Region& o) {
    if (this != &o) {
      cairo_region_destroy(region_);
      region_ = cairo_region_copy(o.region_);
    }
    return *this;
  }
  ~Region() { cairo_region_destroy(region_); }
  cairo_region_t* get() const { return region_; }

 private:
  // Owned: created in the constructors and destroyed in the destructor.
  cairo_region_t* region_;
};

// Uses the same zero clamping as the Region constructor, so inverted rectangles add or remove
// nothing.
cairo_rectangle_int_t ToCairo(const Rect& r) {
  return cairo_rectangle_int_t{r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())};
}

// Scales each 0..255 channel to cairo's 0..1; the source is always opaque.
void SetColor(cairo_t* cr, ColorRef c) {
  cairo_set_source_rgb(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

// Created once on first use and shared by every Dc. The function-local static is initialised once,
// even when several threads get here at the same time.
const FontPtr& SystemFont() {
  static const FontPtr font = Font::Create(SystemFontDesc(96));
  return font;
}

// An Argb copy of part of a bitmap, with the key colour made transparent
// (key) or every pixel made opaque (opaque).
cairo_surface_t* CopyPart(const Bitmap& src, const Rect& part, const ColorRef* key, bool opaque) {
  // The caller owns the returned surface and must destroy it; nullptr means the surface could not
  // be made. The loops assume that part lies inside src, which every caller makes sure of by
  // intersecting first.
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, part.Width(), part.Height());
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(out);
    return nullptr;
  }
  // Flush before writing to the pixel memory directly, then mark it dirty afterwards so cairo
  // picks up the changes.
  cairo_surface_flush(out);
  auto* dst = cairo_image_surface_get_data(out);
  const int dstStride = cairo_image_surface_get_stride(out);
  const auto* base = reinterpret_cast<const unsigned char*>(src.Pixels());
  const bool argb = src.Format() == PixelFormat::Argb;
  // Only the RGB bits take part in the key comparison.
  const std::uint32_t keyPixel = key ? (ToPixel(*key) & 0xFFFFFFu) : 0;
  for (int y = 0; y < part.Height(); ++y) {
    // Source rows are found through src.Stride(), because rows may be padded beyond Width() * 4
    // bytes.
    const auto* s = reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(part.top + y) * src.Stride()) + part.left;
    auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstStride);
    for (int x = 0; x < part.Width(); ++x) {
      std::uint32_t p = s[x];
      // Rgb pixels count as fully opaque.
      unsigned a = argb ? (p >> 24) : 255u;
      // Premultiplied channels are divided back by alpha with rounding. For a = 128 and c = 64:
      // (64*255 + 64) / 128 = 128.
      if (argb && opaque && a != 255) {
        // Un-premultiply, then make opaque.
        auto un = [a](unsigned c) { return a ? std::min(255u, (c * 255 + a / 2) / a) : 0u; };
        p = (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
        a = 255;
      }
      // Only fully opaque pixels can match the key, so a translucent Argb pixel is never keyed out
      // unless opaque has made it 255.
      if (key && a == 255 && (p & 0xFFFFFFu) == keyPixel) {
        d[x] = 0;
      } else {
        // Opaque output gets alpha 255 and drops the source high byte. A translucent Argb pixel is
        // kept as it is, still premultiplied.
        d[x] = (a == 255 || !argb || opaque) ? (0xFF000000u | (p & 0xFFFFFFu)) : p;
      }
    }
  }
  cairo_surface_mark_dirty(out);
  return out;
}

}  // namespace

// Everything that Save copies and Restore brings back. The defaults match the header's starting
// state. The clip is in device coordinates and is replaced by baseClip in the Dc constructor.
struct DcState {
  ColorRef text = kBlack;
  ColorRef bk = kWhite;
  BkMode mode = BkMode::Opaque;
  // Null only until the Dc constructor selects the system font; after that SelectFont keeps it
  // non-null.
  FontPtr font;
  Pen pen;
  // nullopt means a hollow brush: shapes get no fill.
  std::optional<ColorRef> brush = kWhite;
  Point origin{};
  // The MoveTo/LineTo position, in logical coordinates.
  Point current{};
  Region clip{Rect{}};
};

// cr stays null when the target or the context is invalid, and every drawing entry point checks
// that through Dc::Valid.
struct Dc::Impl {
  cairo_t* cr = nullptr;
  Rect area;       // target coordinates
  Region baseClip{Rect{}};  // area less the excluded parts
  Point base;      // the options' origin
  DcState st;
  std::vector<DcState> stack;
  // Filled only when options.lock is set. Members are destroyed after ~Impl's body, so
  // cairo_destroy runs while the lock is still held.
  std::unique_lock<std::recursive_mutex> lock;
  // Starts true so the first drawing installs the clip.
  bool clipDirty = true;

  ~Impl() {
    if (cr) cairo_destroy(cr);
  }
  // Device = logical + options' origin + state origin.
  int ox() const { return base.x + st.origin.x; }
  int oy() const { return base.y + st.origin.y; }
  Rect Dev(const Rect& r) const { return r.Offset(ox(), oy()); }

  // Rebuilds cairo's clip from scratch as the union of the region's rectangles. It does nothing
  // when the clip is unchanged, which keeps repeated draws cheap.
  void ApplyClip() {
    if (!clipDirty) return;
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    const int n = cairo_region_num_rectangles(st.clip.get());
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(st.clip.get(), i, &r);
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    // An empty region still gets an explicit zero-size rectangle, so the resulting clip lets
    // nothing through.
    if (n == 0) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
    clipDirty = false;
  }
  // Ready for shape drawing: clip applied, no antialiasing, default operator.
  void Prepare() {
    ApplyClip();
    cairo_new_path(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  // Takes device coordinates. Integer edges without antialiasing fill exactly the half-open pixel
  // range.
  void FillDev(const Rect& r, ColorRef c) {
    if (r.IsEmpty()) return;
    Prepare();
    SetColor(cr, c);
    cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    cairo_fill(cr);
  }
  // Pixels of a line pattern: is pixel k of the line drawn?
  bool PatternOn(int k) const {
    const int w = std::max(1, st.pen.width);
    switch (st.pen.style) {
      case PenStyle::Dash: return (k % ((kDashOn + kDashOff) * w)) < kDashOn * w;
      case PenStyle::Dot: return (k % ((kDotOn + kDotOff) * w)) < kDotOn * w;
      default: return true;
    }
  }
  // Takes device coordinates. A Null pen or a zero-length segment draws nothing. The end pixel is
  // excluded.
  void Segment(int x0, int y0, int x1, int y1) {
    if (st.pen.style == PenStyle::Null || (x0 == x1 && y0 == y1)) return;
    const int w = std::max(1, st.pen.width);
    // Centres the thickness on the line. Width 3 gives lo = 1 (rows y0-1..y0+1); width 4 gives lo
    // = 1 (rows y0-1..y0+2).
    const int lo = (w - 1) / 2;
    if (y0 == y1 || x0 == x1) {
      // Axis-aligned: pixel runs of the pattern, exactly.
      const bool horizontal = y0 == y1;
      const int len = horizontal ? std::abs(x1 - x0) : std::abs(y1 - y0);
      const int step = horizontal ? (x1 > x0 ? 1 : -1) : (y1 > y0 ? 1 : -1);
      int k = 0;
      // Collects each maximal run of on pixels and fills it as one rectangle. From x0=10 to x1=20
      // with a 1-pixel Dash: pixels 10..13 and 18..19, never 20.
      while (k < len) {
        if (!PatternOn(k)) { ++k; continue; }
        int end = k;
        while (end < len && PatternOn(end)) ++end;
        int a = (horizontal ? x0 : y0) + step * k;
        int b = (horizontal ? x0 : y0) + step * (end - 1);
        // Lines drawn leftwards or upwards step negatively, so the ends are swapped to give an
        // ordered rectangle.
        if (a > b) std::swap(a, b);
        Rect run = horizontal ? Rect{a, y0 - lo, b + 1, y0 - lo + w} : Rect{x0 - lo, a, x0 - lo + w, b + 1};
        FillDev(run, st.pen.color);
        k = end;
      }
      return;
    }
    // Diagonal lines are stroked by cairo, with the dash lengths scaled by the pen width the same
    // way PatternOn scales them.
    Prepare();
    SetColor(cr, st.pen.color);
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    if (st.pen.style == PenStyle::Dash || st.pen.style == PenStyle::Dot) {
      const bool dash = st.pen.style == PenStyle::Dash;
      double d[2] = {double((dash ? kDashOn : kDotOn) * w), double((dash ? kDashOff : kDotOff) * w)};
      cairo_set_dash(cr, d, 2, 0);
    }
    // The +0.5 puts the stroke through pixel centres, so a 1-pixel line covers whole pixels
    // instead of straddling two.
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_stroke(cr);
    // Clears the dash so that later strokes start out solid.
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  // Fills (brush) and outlines (pen) the current path builder's shape.
  template <typename PathFn>
  void Shape(PathFn path) {
    Prepare();
    if (st.brush) {
      path(0.0);
      SetColor(cr, *st.brush);
      // With even-odd filling, areas where a self-crossing polygon overlaps itself stay unfilled.
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
    }
    if (st.pen.style != PenStyle::Null) {
      const int w = std::max(1, st.pen.width);
      path(w / 2.0);
      SetColor(cr, st.pen.color);
      cairo_set_line_width(cr, w);
      if (st.pen.style != PenStyle::Solid) {
        const bool dash = st.pen.style == PenStyle::Dash;
        double d[2] = {double((dash ? kDashOn : kDotOn) * w), double((dash ? kDashOff : kDotOff) * w)};
        cairo_set_dash(cr, d, 2, 0);
      }
      cairo_stroke(cr);
      cairo_set_dash(cr, nullptr, 0, 0);
    }
  }
  // Paints `src` (already the part to show) scaled into the device rectangle.
  void PaintScaled(cairo_surface_t* src, int srcW, int srcH, const Rect& dst, bool copy,
                   double alpha, bool nearest) {
    if (dst.IsEmpty() || srcW <= 0 || srcH <= 0) return;
    ApplyClip();
    cairo_save(cr);
    cairo_rectangle(cr, dst.left, dst.top, dst.Width(), dst.Height());
    cairo_clip(cr);
    cairo_translate(cr, dst.left, dst.top);
    cairo_scale(cr, double(dst.Width()) / srcW, double(dst.Height()) / srcH);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_t* p = cairo_get_source(cr);
    // PAD repeats the edge pixels, so smooth filtering does not fade to transparent at the
    // borders.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    const bool sameSize = dst.Width() == srcW && dst.Height() == srcH;
    // Nearest sampling is kept for whole-number enlargement. For 16x16 into 48x32 both remainders
    // are 0; 32 into 16 gives remainder 16, so the smooth filter is used.
    const bool wholeFactor = dst.Width() % srcW == 0 && dst.Height() % srcH == 0;
    cairo_pattern_set_filter(p, (nearest || sameSize || wholeFactor) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // SOURCE replaces the destination pixels inside dst; OVER blends the source over them.
    cairo_set_operator(cr, copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    if (alpha >= 1.0) cairo_paint(cr);
    else cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
};

// With an invalid target, cr stays null and the Dc draws nothing. The lock is taken before any
// reading of the target.
Dc::Dc(Bitmap& target, const DcOptions& options) : target_(&target), impl_(std::make_unique<Impl>()) {
  if (!target.Valid()) return;
  if (options.lock) impl_->lock = target.Lock();
  const Rect whole{0, 0, target.Width(), target.Height()};
  // An empty options area means the whole target; any other area is cut down to the target.
  impl_->area = options.area.IsEmpty() ? whole : options.area.Intersect(whole);
  impl_->base = options.origin;
  impl_->baseClip = Region(impl_->area);
  // Excluded rectangles are in target coordinates and are removed from baseClip, so ResetClip
  // never brings them back.
  for (const Rect& r : options.excluded) {
    cairo_rectangle_int_t c = ToCairo(r);
    cairo_region_subtract_rectangle(impl_->baseClip.get(), &c);
  }
  impl_->st.clip = impl_->baseClip;
  impl_->st.font = SystemFont();
  impl_->cr = cairo_create(SurfaceOf(target));
  // A failed context also leaves Valid() false.
  if (cairo_status(impl_->cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(impl_->cr);
    impl_->cr = nullptr;
  }
}

Dc::~Dc() = default;

bool Dc::Valid() const { return impl_->cr != nullptr; }

// With base (10,20), origin (0,0) and area {10,20,110,70}, the result is {0,0,100,50}.
Rect Dc::Bounds() const { return impl_->area.Offset(-impl_->ox(), -impl_->oy()); }

// Depths are 1-based: the first Save returns 1.
int Dc::Save() {
  impl_->stack.push_back(impl_->st);
  return static_cast<int>(impl_->stack.size());
}

// The default (-1) means the last Save. Restore(1) after two Saves loads stack[0] and empties the
// stack, dropping level 2 as well. Depths out of range are ignored.
void Dc::Restore(int depth) {
  auto& stack = impl_->stack;
  if (stack.empty()) return;
  if (depth < 0) depth = static_cast<int>(stack.size());
  if (depth < 1 || depth > static_cast<int>(stack.size())) return;
  impl_->st = stack[static_cast<std::size_t>(depth - 1)];
  stack.resize(static_cast<std::size_t>(depth - 1));
  // The restored clip may differ from the live one, so cairo's clip must be rebuilt.
  impl_->clipDirty = true;
}

// The high byte is dropped so that stored colours are plain RGB.
ColorRef Dc::SetTextColor(ColorRef c) { return std::exchange(impl_->st.text, c & 0xFFFFFF); }
ColorRef Dc::TextColor() const { return impl_->st.text; }
ColorRef Dc::SetBkColor(ColorRef c) { return std::exchange(impl_->st.bk, c & 0xFFFFFF); }
ColorRef Dc::BkColor() const { return impl_->st.bk; }
BkMode Dc::SetBkMode(BkMode mode) { return std::exchange(impl_->st.mode, mode); }

// A null font becomes the system font, which keeps CurrentFont() non-null.
FontPtr Dc::SelectFont(FontPtr font) {
  if (!font) font = SystemFont();
  return std::exchange(impl_->st.font, std::move(font));
}
const FontPtr& Dc::CurrentFont() const { return impl_->st.font; }

Pen Dc::SetPen(const Pen& pen) { return std::exchange(impl_->st.pen, pen); }
std::optional<ColorRef> Dc::SetBrush(std::optional<ColorRef> brush) {
  return std::exchange(impl_->st.brush, brush);
}

// Replaces the state origin rather than adding to it; the options' origin is always added
// separately.
Point Dc::SetOrigin(Point origin) { return std::exchange(impl_->st.origin, origin); }
Point Dc::Origin() const { return impl_->st.origin; }

// Converted with the origin in force now, so a later SetOrigin does not move this clip.
void Dc::IntersectClip(const Rect& r) {
  cairo_rectangle_int_t c = ToCairo(impl_->Dev(r));
  cairo_region_intersect_rectangle(impl_->st.clip.get(), &c);
  impl_->clipDirty = true;
}

void Dc::ExcludeClip(const Rect& r) {
  cairo_rectangle_int_t c = ToCairo(impl_->Dev(r));
  cairo_region_subtract_rectangle(impl_->st.clip.get(), &c);
  impl_->clipDirty = true;
}

void Dc::ResetClip() {
  impl_->st.clip = impl_->baseClip;
  impl_->clipDirty = true;
}

// The extents are in device coordinates and are turned back into logical ones.
Rect Dc::ClipBox() const {
  if (cairo_region_is_empty(impl_->st.clip.get())) return Rect{};
  cairo_rectangle_int_t e;
  cairo_region_get_extents(impl_->st.clip.get(), &e);
  return Rect::FromSize(e.x, e.y, e.width, e.height).Offset(-impl_->ox(), -impl_->oy());
}

// Partial overlap counts as visible; only an entirely outside rectangle is rejected.
bool Dc::IsVisible(const Rect& r) const {
  if (r.IsEmpty()) return false;
  cairo_rectangle_int_t c = ToCairo(impl_->Dev(r));
  return cairo_region_contains_rectangle(impl_->st.clip.get(), &c) != CAIRO_REGION_OVERLAP_OUT;
}

void Dc::FillRect(const Rect& r, ColorRef color) {
  if (!Valid()) return;
  impl_->FillDev(impl_->Dev(r), color);
}

// Draws nothing for an empty rectangle or an invalid Dc.
void Dc::FillGradient(const Rect& r, ColorRef from, ColorRef to, GradientDirection dir) {
  if (!Valid() || r.IsEmpty()) return;
  const Rect d = impl_->Dev(r);
  const bool horizontal = dir == GradientDirection::Horizontal;
  const int n = horizontal ? d.Width() : d.Height();
  // A single row or column would put both stops on the same point, so it is filled with `from`.
  if (n == 1) {
    impl_->FillDev(d, from);
    return;
  }
  impl_->Prepare();
  // The stops lie on the centres of the first and last pixel, so the edges get
  // the two colours exactly.
  cairo_pattern_t* p = horizontal
      ? cairo_pattern_create_linear(d.left + 0.5, 0, d.right - 0.5, 0)
      : cairo_pattern_create_linear(0, d.top + 0.5, 0, d.bottom - 0.5);
  cairo_pattern_add_color_stop_rgb(p, 0, RedOf(from) / 255.0, GreenOf(from) / 255.0, BlueOf(from) / 255.0);
  cairo_pattern_add_color_stop_rgb(p, 1, RedOf(to) / 255.0, GreenOf(to) / 255.0, BlueOf(to) / 255.0);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_set_source(impl_->cr, p);
  cairo_rectangle(impl_->cr, d.left, d.top, d.Width(), d.Height());
  cairo_fill(impl_->cr);
  cairo_pattern_destroy(p);
}

// Each side is capped at half the size, rounded up, so a thick frame on a small rectangle fills it
// instead of spilling out. Width 3 on a 4-wide rectangle gives wx = 2. The side strips run only
// between the top and bottom strips.
void Dc::FrameRect(const Rect& r, ColorRef color, int width) {
  if (!Valid() || r.IsEmpty() || width <= 0) return;
  const Rect d = impl_->Dev(r);
  const int wx = std::min(width, (d.Width() + 1) / 2);
  const int wy = std::min(width, (d.Height() + 1) / 2);
  impl_->FillDev(Rect{d.left, d.top, d.right, d.top + wy}, color);
  impl_->FillDev(Rect{d.left, d.bottom - wy, d.right, d.bottom}, color);
  impl_->FillDev(Rect{d.left, d.top + wy, d.left + wx, d.bottom - wy}, color);
  impl_->FillDev(Rect{d.right - wx, d.top + wy, d.right, d.bottom - wy}, color);
}

// DIFFERENCE with white turns each channel c into 255 - c; for example 0x20 becomes 0xDF. The
// operator is set back to OVER afterwards.
void Dc::InvertRect(const Rect& r) {
  if (!Valid() || r.IsEmpty()) return;
  const Rect d = impl_->Dev(r);
  impl_->Prepare();
  cairo_set_operator(impl_->cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(impl_->cr, 1, 1, 1);
  cairo_rectangle(impl_->cr, d.left, d.top, d.Width(), d.Height());
  cairo_fill(impl_->cr);
  cairo_set_operator(impl_->cr, CAIRO_OPERATOR_OVER);
}

// Only moves the position, in logical coordinates; nothing is drawn.
void Dc::MoveTo(int x, int y) { impl_->st.current = Point{x, y}; }

// The position is updated even on an invalid Dc, so sequences of LineTo calls stay consistent.
void Dc::LineTo(int x, int y) {
  if (Valid()) {
    const Point c = impl_->st.current;
    impl_->Segment(c.x + impl_->ox(), c.y + impl_->oy(), x + impl_->ox(), y + impl_->oy());
  }
  impl_->st.current = Point{x, y};
}

// The saved position is restored afterwards, so a Polyline leaves MoveTo/LineTo state untouched. A
// single point draws nothing.
void Dc::Polyline(const std::vector<Point>& points) {
  if (points.empty()) return;
  const Point keep = impl_->st.current;
  MoveTo(points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].x, points[i].y);
  impl_->st.current = keep;
}

// The brush fills the whole rectangle first. A solid pen goes through FrameRect, which converts r
// itself. Other pen styles trace the inner edge pixels with four Segments, each starting at the
// corner where the last one stopped, so the excluded end pixels are still covered.
void Dc::Rectangle(const Rect& r) {
  if (!Valid() || r.IsEmpty()) return;
  const Rect d = impl_->Dev(r);
  if (impl_->st.brush) impl_->FillDev(d, *impl_->st.brush);
  const Pen& pen = impl_->st.pen;
  if (pen.style == PenStyle::Null) return;
  if (pen.style == PenStyle::Solid) {
    FrameRect(r, pen.color, std::max(1, pen.width));
    return;
  }
  impl_->Segment(d.left, d.top, d.right - 1, d.top);
  impl_->Segment(d.right - 1, d.top, d.right - 1, d.bottom - 1);
  impl_->Segment(d.right - 1, d.bottom - 1, d.left, d.bottom - 1);
  impl_->Segment(d.left, d.bottom - 1, d.left, d.top);
}

// Builds a unit circle scaled to the inset box. Restoring before Shape fills or strokes keeps the
// path but removes the scale, so the line width is not distorted. Too small an inset box adds no
// path.
void Dc::Ellipse(const Rect& r) {
  if (!Valid() || r.IsEmpty()) return;
  const Rect d = impl_->Dev(r);
  cairo_t* cr = impl_->cr;
  impl_->Shape([&](double inset) {
    const double w = d.Width() - 2 * inset, h = d.Height() - 2 * inset;
    if (w <= 0 || h <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, d.left + d.Width() / 2.0, d.top + d.Height() / 2.0);
    cairo_scale(cr, w / 2.0, h / 2.0);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
  });
}

// The corner radii are half the ellipse size, capped at half the inset box. For a 20x10 box with
// ellipse 30x4: rx = 10 and ry = 2. The corners are drawn clockwise from the top right; cairo_arc
// joins them with straight edges, and close_path adds the left edge.
void Dc::RoundRect(const Rect& r, int ellipseWidth, int ellipseHeight) {
  if (!Valid() || r.IsEmpty()) return;
  const Rect d = impl_->Dev(r);
  cairo_t* cr = impl_->cr;
  impl_->Shape([&](double inset) {
    const double x = d.left + inset, y = d.top + inset;
    const double w = d.Width() - 2 * inset, h = d.Height() - 2 * inset;
    if (w <= 0 || h <= 0) return;
    const double rx = std::clamp(ellipseWidth / 2.0, 0.0, w / 2), ry = std::clamp(ellipseHeight / 2.0, 0.0, h / 2);
    cairo_new_path(cr);
    if (rx <= 0 || ry <= 0) {
      cairo_rectangle(cr, x, y, w, h);
      return;
    }
    auto corner = [&](double cx, double cy, double a0) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, rx, ry);
      cairo_arc(cr, 0, 0, 1, a0, a0 + kPi / 2);
      cairo_restore(cr);
    };
    corner(x + w - rx, y + ry, -kPi / 2);
    corner(x + w - rx, y + h - ry, 0);
    corner(x + rx, y + h - ry, kPi / 2);
    corner(x + rx, y + ry, kPi);
    cairo_close_path(cr);
  });
}

// Needs at least two points. The inset is ignored, so the outline stays centred on the vertex
// pixel centres.
void Dc::Polygon(const std::vector<Point>& points) {
  if (!Valid() || points.size() < 2) return;
  cairo_t* cr = impl_->cr;
  const int ox = impl_->ox(), oy = impl_->oy();
  impl_->Shape([&](double) {
    cairo_new_path(cr);
    cairo_move_to(cr, points[0].x + ox + 0.5, points[0].y + oy + 0.5);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x + ox + 0.5, points[i].y + oy + 0.5);
    cairo_close_path(cr);
  });
}

// Checks against the drawable area, not the clip. Outside it, or on an invalid Dc, it returns the
// 0xFFFFFFFF the header documents.
ColorRef Dc::GetPixel(int x, int y) const {
  if (!Valid()) return 0xFFFFFFFFu;
  const int dx = x + impl_->ox(), dy = y + impl_->oy();
  if (!impl_->area.Contains(dx, dy)) return 0xFFFFFFFFu;
  return target_->GetPixel(dx, dy);
}

// Pixels outside the clip return early, before any cairo work.
void Dc::SetPixel(int x, int y, ColorRef color) {
  if (!Valid()) return;
  const int dx = x + impl_->ox(), dy = y + impl_->oy();
  if (!cairo_region_contains_point(impl_->st.clip.get(), dx, dy)) return;
  impl_->FillDev(Rect{dx, dy, dx + 1, dy + 1}, color);
}

// Turns the source Dc's logical coordinates into coordinates on its target bitmap.
void Dc::Blit(const Rect& dst, const Dc& src, int srcX, int srcY) {
  if (!src.Valid()) return;
  Blit(dst, src.Target(), srcX + src.impl_->ox(), srcY + src.impl_->oy());
}

void Dc::Blit(const Rect& dst, const Bitmap& src, int srcX, int srcY) {
  if (!Valid() || !src.Valid() || dst.IsEmpty()) return;
  // Only the part that the source really has is copied.
  Rect s = Rect::FromSize(srcX, srcY, dst.Width(), dst.Height()).Intersect(Rect{0, 0, src.Width(), src.Height()});
  if (s.IsEmpty()) return;
  const Rect d = impl_->Dev(dst).Offset(s.left - srcX, s.top - srcY);
  const Rect dd{d.left, d.top, d.left + s.Width(), d.top + s.Height()};
  // Rgb sources replace the destination pixels; Argb sources are composited over them.
  const bool copy = src.Format() == PixelFormat::Rgb;
  cairo_surface_t* part;
  // When reading from the same surface being drawn on, overlapping source and destination would
  // read pixels that were already changed, so the source rectangle is copied aside first.
  if (&src == target_) {
    // Onto itself (scrolling): take the pixels aside first.
    part = cairo_image_surface_create(cairo_image_surface_get_format(SurfaceOf(src)), s.Width(), s.Height());
    cairo_t* c = cairo_create(part);
    cairo_set_source_surface(c, SurfaceOf(src), -s.left, -s.top);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_destroy(c);
  } else {
    // A subsurface views the source's pixels without copying them.
    part = cairo_surface_create_for_rectangle(SurfaceOf(src), s.left, s.top, s.Width(), s.Height());
  }
  impl_->PaintScaled(part, s.Width(), s.Height(), dd, copy, 1.0, true);
  cairo_surface_destroy(part);
}

void Dc::StretchBlit(const Rect& dst, const Bitmap& src, const Rect& srcRect) {
  if (!Valid() || !src.Valid() || dst.IsEmpty()) return;
  const Rect s = srcRect.Intersect(Rect{0, 0, src.Width(), src.Height()});
  if (s.IsEmpty()) return;
  cairo_surface_t* part;
  // The same-target case copies first, as in Blit. For Rgb sources the copy is made opaque to
  // match the SOURCE operator used below.
  if (&src == target_) {
    part = CopyPart(src, s, nullptr, src.Format() == PixelFormat::Rgb);
  } else {
    part = cairo_surface_create_for_rectangle(SurfaceOf(src), s.left, s.top, s.Width(), s.Height());
  }
  if (!part) return;
  impl_->PaintScaled(part, s.Width(), s.Height(), impl_->Dev(dst), src.Format() == PixelFormat::Rgb, 1.0, false);
  cairo_surface_destroy(part);
}

// Always goes through CopyPart, because the key pixels must be made transparent. Nearest sampling
// keeps the keyed-out pixels from blending into their neighbours when stretched.
void Dc::TransparentBlit(const Rect& dst, const Bitmap& src, const Rect& srcRect, ColorRef key) {
  if (!Valid() || !src.Valid() || dst.IsEmpty()) return;
  const Rect s = srcRect.Intersect(Rect{0, 0, src.Width(), src.Height()});
  if (s.IsEmpty()) return;
  const ColorRef k = key & 0xFFFFFF;
  cairo_surface_t* part = CopyPart(src, s, &k, false);
  if (!part) return;
  impl_->PaintScaled(part, s.Width(), s.Height(), impl_->Dev(dst), false, 1.0, true);
  cairo_surface_destroy(part);
}

void Dc::AlphaBlit(const Rect& dst, const Bitmap& src, const Rect& srcRect, int constAlpha, bool perPixel) {
  if (!Valid() || !src.Valid() || dst.IsEmpty()) return;
  const Rect s = srcRect.Intersect(Rect{0, 0, src.Width(), src.Height()});
  if (s.IsEmpty()) return;
  // 0..255 maps to 0..1 (128 gives about 0.502). Zero or a negative value draws nothing.
  const double alpha = std::clamp(constAlpha, 0, 255) / 255.0;
  if (alpha <= 0) return;
  cairo_surface_t* part;
  // The source is used directly only for per-pixel Argb from another bitmap. Otherwise CopyPart
  // runs, and without perPixel it forces alpha to 255 so only the constant alpha applies.
  if (perPixel && src.Format() == PixelFormat::Argb && &src != target_) {
    part = cairo_surface_create_for_rectangle(SurfaceOf(src), s.left, s.top, s.Width(), s.Height());
  } else {
    part = CopyPart(src, s, nullptr, !perPixel);
  }
  if (!part) return;
  impl_->PaintScaled(part, s.Width(), s.Height(), impl_->Dev(dst), false, alpha, false);
  cairo_surface_destroy(part);
}

// A width or height of 0 or less means the icon's own size. The whole icon image is scaled into
// that box.
void Dc::DrawIcon(const Icon& icon, int x, int y, int width, int height) {
  if (!Valid() || !icon.Image().Valid()) return;
  const int w = width > 0 ? width : icon.Width();
  const int h = height > 0 ? height : icon.Height();
  cairo_surface_t* s = SurfaceOf(icon.Image());
  impl_->PaintScaled(s, icon.Width(), icon.Height(), impl_->Dev(Rect::FromSize(x, y, w, h)), false, 1.0, false);
}

// Hands out the live context with the clip applied and no path, plus the device offsets callers
// add to logical coordinates. Returns nullptr for an invalid Dc.
cairo_t* CairoOf(Dc& dc, int* offsetX, int* offsetY) {
  Dc::Impl* impl = dc.impl();
  if (!impl || !impl->cr) return nullptr;
  impl->ApplyClip();
  cairo_new_path(impl->cr);
  if (offsetX) *offsetX = impl->ox();
  if (offsetY) *offsetY = impl->oy();
  return impl->cr;
}

// Dereferencing is fine because the selected font is never null.
TextMetrics Dc::GetTextMetrics() const { return impl_->st.font->Metrics(); }

Size Dc::TextExtent(std::u16string_view text) const { return MeasureText(*impl_->st.font, text); }

namespace {

// Line-break characters become spaces, so the text stays on one line. The starting y is moved by
// the font ascent minus the layout's baseline, so the cell's top lands on devY. Text is
// antialiased, unlike the shapes.
void ShowLine(Dc::Impl& impl, const Font& font, int devX, int devY, std::u16string_view text, ColorRef color) {
  if (text.empty()) return;
  std::u16string flat(text);
  for (char16_t& c : flat)
    if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029) c = u' ';
  detail::Utf8Text t = detail::ConvertText(flat);
  PangoLayout* layout = detail::MakeLayout(font, t.bytes);
  impl.ApplyClip();
  cairo_t* cr = impl.cr;
  cairo_new_path(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  SetColor(cr, color);
  cairo_move_to(cr, devX, devY + font.Metrics().ascent - detail::LayoutBaseline(layout));
  pango_cairo_show_layout(cr, layout);
  cairo_new_path(cr);
  g_object_unref(layout);
}

}  // namespace

// With a clip, the state is saved and intersected, and Restore(depth) undoes exactly that. The
// opaque fill of the clip rectangle therefore happens inside the narrowed clip. When that fill has
// already run, the extent fill is skipped.
void Dc::TextOut(int x, int y, std::u16string_view text, const Rect* clip, bool opaqueRect) {
  if (!Valid()) return;
  const Font& font = *impl_->st.font;
  int depth = 0;
  if (clip) {
    depth = Save();
    IntersectClip(*clip);
    if (opaqueRect) FillRect(*clip, impl_->st.bk);
  }
  if (impl_->st.mode == BkMode::Opaque && !(clip && opaqueRect)) {
    const Size ext = MeasureText(font, text);
    FillRect(Rect::FromSize(x, y, ext.cx, ext.cy), impl_->st.bk);
  }
  ShowLine(*impl_, font, x + impl_->ox(), y + impl_->oy(), text, impl_->st.text);
  if (clip) Restore(depth);
}

// Validity is checked only after CalcRect, so measuring works even on an invalid Dc.
int Dc::DrawText(std::u16string_view text, Rect& rect, unsigned flags) {
  const Font& font = *impl_->st.font;
  const int lineHeight = font.Metrics().height;
  const int width = rect.Width();

  struct Piece {
    std::u16string text;
    int width;
  };
  std::vector<Piece> pieces;
  if (flags & TextFlags::SingleLine) {
    pieces.push_back(Piece{std::u16string(text), 0});
  } else {
    // Without WordBreak a wrap width of 0 is passed. With WordBreak the width is at least 1, so a
    // zero-wide rectangle still wraps.
    const int wrapWidth = (flags & TextFlags::WordBreak) ? std::max(1, width) : 0;
    for (const TextLine& line : WrapText(font, text, wrapWidth)) {
      std::u16string_view part = text.substr(line.start, line.length);
      // Blanks where a line was wrapped do not show.
      if (!line.hardBreak) {
        while (!part.empty() && (part.back() == u' ' || part.back() == u'\t')) part.remove_suffix(1);
      }
      pieces.push_back(Piece{std::u16string(part), 0});
    }
  }
  int maxWidth = 0;
  for (Piece& p : pieces) {
    // Ellipsis only applies when drawing; CalcRect measures the full text and then caps the width
    // below.
    if ((flags & TextFlags::EndEllipsis) && !(flags & TextFlags::CalcRect)) p.text = EllipsizeEnd(font, p.text, width);
    p.width = MeasureText(font, p.text).cx;
    maxWidth = std::max(maxWidth, p.width);
  }
  const int total = static_cast<int>(pieces.size()) * lineHeight;

  if (flags & TextFlags::CalcRect) {
    // The right edge changes only for unwrapped or single-line text; wrapped text keeps its width
    // and only its bottom changes.
    if (!(flags & TextFlags::WordBreak) || (flags & TextFlags::SingleLine)) {
      int w = maxWidth;
      if (flags & TextFlags::EndEllipsis) w = std::min(w, width);
      rect.right = rect.left + w;
    }
    rect.bottom = rect.top + total;
    return total;
  }
  // An invalid Dc with text still reports the height it would have drawn.
  if (!Valid() || text.empty()) return text.empty() ? 0 : total;

  int y = rect.top;
  // For a 100-high rectangle holding 3 lines of 16: total = 48, so y = top + 26. Bottom alignment
  // can make y smaller than top.
  if (flags & TextFlags::VCenter) y = rect.top + (rect.Height() - total) / 2;
  else if (flags & TextFlags::Bottom) y = rect.bottom - total;

  int depth = 0;
  // NoClip skips the Save/IntersectClip pair, letting the text draw past the rectangle.
  if (!(flags & TextFlags::NoClip)) {
    depth = Save();
    IntersectClip(rect);
  }
  for (const Piece& p : pieces) {
    int x = rect.left;
    // Each line is placed separately. A 40-wide line in a 100-wide rectangle starts 30 in from the
    // left when centred, or 60 in when right-aligned.
    if (flags & TextFlags::Center) x = rect.left + (width - p.width) / 2;
    else if (flags & TextFlags::Right) x = rect.right - p.width;
    if (impl_->st.mode == BkMode::Opaque && !p.text.empty())
      FillRect(Rect::FromSize(x, y, p.width, lineHeight), impl_->st.bk);
    ShowLine(*impl_, font, x + impl_->ox(), y + impl_->oy(), p.text, impl_->st.text);
    y += lineHeight;
  }
  if (!(flags & TextFlags::NoClip)) Restore(depth);
  return total;
}

}  // namespace plat::gdi

/*
 * Draws antialiased vector artwork onto a gdi::Bitmap through a cairo context made on the bitmap's
 * surface. The constructor flushes the surface and creates the context. Every drawing method
 * starts with the CR macro, which returns at once when no context was made, so a canvas that
 * failed to start ignores every call. Paths are built by the path methods and consumed by Fill,
 * FillVertical, Stroke or Clip, with angles given in degrees. The destructor destroys the context,
 * flushes the surface and marks the bitmap dirty, so the bitmap is marked changed only when the
 * canvas goes away.
 */
#include "platform/imaging/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/CairoAccess.h"
#include "platform/text/Utf.h"

namespace plat::imaging {

// target is borrowed and must outlive the canvas; cr is owned by the canvas and stays null when no
// context could be made.
struct Canvas::Impl {
  gdi::Bitmap* target = nullptr;
  cairo_t* cr = nullptr;
};

namespace {
// Degrees to radians, for Rotate, both arc methods and the rounded corners.
constexpr double kRad = M_PI / 180.0;
// Each channel is scaled to 0–1 and alpha is clamped first, so 300 gives full opacity and -5 gives
// none.
void SetColor(cairo_t* cr, gdi::ColorRef c, int alpha) {
  cairo_set_source_rgba(cr, gdi::RedOf(c) / 255.0, gdi::GreenOf(c) / 255.0, gdi::BlueOf(c) / 255.0,
                        std::clamp(alpha, 0, 255) / 255.0);
}
}  // namespace

// The surface is flushed before cairo draws on it so that cairo sees the surface's current pixels.
// A null surface or a context in error leaves cr null, and Valid() then reports false.
Canvas::Canvas(gdi::Bitmap& target) : impl_(std::make_unique<Impl>()) {
  impl_->target = &target;
  cairo_surface_t* surface = gdi::SurfaceOf(target);
  if (!surface) return;
  cairo_surface_flush(surface);
  impl_->cr = cairo_create(surface);
  if (cairo_status(impl_->cr) != CAIRO_STATUS_SUCCESS) {
    // cairo_create returns a context object even when it fails, so that object must still be
    // destroyed before cr is cleared.
    cairo_destroy(impl_->cr);
    impl_->cr = nullptr;
    return;
  }
  cairo_set_antialias(impl_->cr, CAIRO_ANTIALIAS_GOOD);
}

// Only a canvas that had a context does the teardown. The context is destroyed before the flush so
// all its drawing is finished when the bitmap is marked dirty.
Canvas::~Canvas() {
  if (impl_->cr) {
    cairo_destroy(impl_->cr);
    cairo_surface_flush(gdi::SurfaceOf(*impl_->target));
    impl_->target->MarkDirty();
  }
}

bool Canvas::Valid() const { return impl_->cr != nullptr; }

// Declares a local cr for the method's body, or returns from the void method when there is no
// context; it is undefined after TextCentred.
#define CR if (!impl_->cr) return; cairo_t* cr = impl_->cr

void Canvas::Save() { CR; cairo_save(cr); }
void Canvas::Restore() { CR; cairo_restore(cr); }
void Canvas::Scale(double sx, double sy) { CR; cairo_scale(cr, sx, sy); }
void Canvas::Translate(double dx, double dy) { CR; cairo_translate(cr, dx, dy); }
void Canvas::Rotate(double degrees) { CR; cairo_rotate(cr, degrees * kRad); }
void Canvas::NewPath() { CR; cairo_new_path(cr); }
void Canvas::MoveTo(double x, double y) { CR; cairo_move_to(cr, x, y); }
void Canvas::LineTo(double x, double y) { CR; cairo_line_to(cr, x, y); }
void Canvas::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  CR; cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
}
void Canvas::Arc(double cx, double cy, double r, double a0, double a1) { CR; cairo_arc(cr, cx, cy, r, a0 * kRad, a1 * kRad); }
void Canvas::ArcNegative(double cx, double cy, double r, double a0, double a1) {
  CR; cairo_arc_negative(cr, cx, cy, r, a0 * kRad, a1 * kRad);
}
void Canvas::ClosePath() { CR; cairo_close_path(cr); }
void Canvas::AddRect(double x, double y, double w, double h) { CR; cairo_rectangle(cr, x, y, w, h); }
// The radius is limited to half of each side, so w=10, h=4, r=5 gives r=2 and the short ends
// become half circles. The new sub-path keeps cairo from drawing a line from the current point to
// the first arc.
void Canvas::AddRoundRect(double x, double y, double w, double h, double r) {
  CR;
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  // Four quarter arcs go clockwise from the top right corner; cairo joins each arc's start to the
  // previous arc's end with a straight edge.
  cairo_arc(cr, x + w - r, y + r, r, -90 * kRad, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, 90 * kRad);
  cairo_arc(cr, x + r, y + h - r, r, 90 * kRad, 180 * kRad);
  cairo_arc(cr, x + r, y + r, r, 180 * kRad, 270 * kRad);
  cairo_close_path(cr);
}
void Canvas::AddCircle(double cx, double cy, double r) {
  CR;
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_close_path(cr);
}
// A unit circle is drawn under a translate and scale, and save/restore undoes the scale once the
// path exists, so later strokes keep their normal width. Zero or negative radii add nothing, since
// a zero scale would leave cairo a matrix it cannot invert.
void Canvas::AddEllipse(double cx, double cy, double rx, double ry) {
  CR;
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void Canvas::Fill(gdi::ColorRef color, int alpha, bool keep) {
  CR;
  SetColor(cr, color, alpha);
  keep ? cairo_fill_preserve(cr) : cairo_fill(cr);
}

void Canvas::FillVertical(gdi::ColorRef top, gdi::ColorRef bottom, double y0, double y1, bool keep) {
  CR;
  // The gradient runs in user space from y0 to y1, so it follows any Scale or Translate in effect.
  // Its stops are opaque colours.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(p, 0, gdi::RedOf(top) / 255.0, gdi::GreenOf(top) / 255.0, gdi::BlueOf(top) / 255.0);
  cairo_pattern_add_color_stop_rgb(p, 1, gdi::RedOf(bottom) / 255.0, gdi::GreenOf(bottom) / 255.0,
                                   gdi::BlueOf(bottom) / 255.0);
  cairo_set_source(cr, p);
  keep ? cairo_fill_preserve(cr) : cairo_fill(cr);
  // The pattern is released only after the fill; the context keeps its own reference while it is
  // the source.
  cairo_pattern_destroy(p);
}

void Canvas::Stroke(gdi::ColorRef color, double width, int alpha, bool keep) {
  CR;
  SetColor(cr, color, alpha);
  // The width is in canvas units, so it grows and shrinks with Scale.
  cairo_set_line_width(cr, width);
  keep ? cairo_stroke_preserve(cr) : cairo_stroke(cr);
}

void Canvas::SetRoundEnds(bool round) {
  CR;
  cairo_set_line_cap(cr, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
}

void Canvas::Clip() { CR; cairo_clip(cr); }

// Resetting the clip and using the SOURCE operator replace each pixel with the colour and alpha
// instead of blending over it. The save/restore pair brings back the previous clip and operator.
void Canvas::Clear(gdi::ColorRef color, int alpha) {
  CR;
  cairo_save(cr);
  cairo_reset_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetColor(cr, color, alpha);
  cairo_paint(cr);
  cairo_restore(cr);
}

// The text is converted to UTF-8 and laid out with Pango, and its ink extents are measured. The
// layout is then moved so the centre of its ink box falls on (cx, cy). The colour is always fully
// opaque, and empty text or a non-positive height draws nothing.
void Canvas::TextCentred(double cx, double cy, std::u16string_view text, double height, bool bold,
                         gdi::ColorRef color, const char* family) {
  CR;
  if (height <= 0 || text.empty()) return;
  const std::string utf8 = ToUtf8(text);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family ? family : "Sans");
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // Size the font so that a capital's ink is about `height` tall.
  pango_font_description_set_absolute_size(desc, height * 1.4 * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  PangoRectangle ink{}, logical{};
  pango_layout_get_extents(layout, &ink, &logical);
  const double inkX = ink.x / double(PANGO_SCALE), inkY = ink.y / double(PANGO_SCALE);
  const double inkW = ink.width / double(PANGO_SCALE), inkH = ink.height / double(PANGO_SCALE);
  cairo_save(cr);
  // ink.x and ink.y give the ink's offset from the layout origin. For example, with inkW=20,
  // inkX=1 and cx=50, the origin moves to x=39 and the ink spans 40 to 60.
  cairo_move_to(cr, cx - inkW / 2 - inkX, cy - inkH / 2 - inkY);
  SetColor(cr, color, 255);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  pango_font_description_free(desc);
  g_object_unref(layout);
}

#undef CR

}  // namespace plat::imaging

// A vector canvas for artwork: antialiased paths, fills, strokes and text on a
// bitmap, in a coordinate system that the caller may scale (icons are drawn on
// a design grid scaled to their pixel size).
//
// Unlike plat::gdi::Dc, which is pixel-exact for the program's own drawing,
// the canvas smooths edges: it is meant for the program's icons and pictures.
// Angles are in degrees, clockwise from the positive x axis (y grows downward).
//
// Threads: a canvas belongs to the thread that made it; its bitmap must not be
// used elsewhere while the canvas lives.
#pragma once

#include <memory>
#include <string_view>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Types.h"

namespace plat::imaging {

class Canvas {
 public:
  explicit Canvas(gdi::Bitmap& target);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool Valid() const;

  void Save();
  void Restore();
  void Scale(double sx, double sy);
  void Translate(double dx, double dy);
  void Rotate(double degrees);

  // Paths.
  void NewPath();
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void Arc(double cx, double cy, double r, double fromDeg, double toDeg);         // clockwise
  void ArcNegative(double cx, double cy, double r, double fromDeg, double toDeg); // anticlockwise
  void ClosePath();
  void AddRect(double x, double y, double w, double h);
  void AddRoundRect(double x, double y, double w, double h, double radius);
  void AddCircle(double cx, double cy, double r);
  void AddEllipse(double cx, double cy, double rx, double ry);

  // Painting the current path; the path is consumed unless `keep` is set.
  void Fill(gdi::ColorRef color, int alpha = 255, bool keep = false);
  // Vertical gradient over [y0, y1].
  void FillVertical(gdi::ColorRef top, gdi::ColorRef bottom, double y0, double y1, bool keep = false);
  void Stroke(gdi::ColorRef color, double width, int alpha = 255, bool keep = false);
  void SetRoundEnds(bool round);  // round caps and joins (default: butt caps, miter joins)
  void Clip();                    // intersects the clip with the current path (consumed)

  // Fills the whole bitmap (transparent when alpha is 0) regardless of the clip.
  void Clear(gdi::ColorRef color = 0, int alpha = 0);

  // One line of text in the given font family ("Sans", "Serif"), height in
  // canvas units, its ink box centred on (cx, cy).
  void TextCentred(double cx, double cy, std::u16string_view text, double height, bool bold,
                   gdi::ColorRef color, const char* family = "Sans");

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::imaging

// Shapes, fills, clipping and blits, checked by pixel probes on small bitmaps.
#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"

namespace plat::gdi {
namespace {

constexpr ColorRef kRed = Rgb(255, 0, 0);
constexpr ColorRef kGreen = Rgb(0, 255, 0);
constexpr ColorRef kBlue = Rgb(0, 0, 255);

// A small opaque bitmap filled white, with a Dc on it.
struct Canvas {
  Bitmap bitmap;
  Dc dc;
  // bitmap is declared before dc, so it is built first and dc draws onto a finished bitmap;
  // swapping the two declarations would hand Dc an unbuilt bitmap.
  explicit Canvas(int w = 20, int h = 20) : bitmap(w, h), dc(bitmap) { bitmap.Fill(kWhite); }
  ColorRef At(int x, int y) const { return bitmap.GetPixel(x, y); }
  // Counts the pixels of one colour across the whole bitmap, so tests can check the exact size of
  // a drawn shape.
  int Count(ColorRef c) const {
    int n = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) n += At(x, y) == c;
    return n;
  }
};

TEST(GdiColor, ColorRefIsRedInTheLowByte) {
  // Red sits in the low byte: 0x12, 0x34, 0x56 pack to 0x563412, while a pixel is laid out as
  // 0xAARRGGBB with full alpha.
  EXPECT_EQ(Rgb(0x12, 0x34, 0x56), 0x563412u);
  EXPECT_EQ(ToPixel(Rgb(1, 2, 3)), 0xFF010203u);
  EXPECT_EQ(FromPixel(0xFF010203u), Rgb(1, 2, 3));
  Bitmap b(2, 2);
  b.SetPixel(1, 1, Rgb(10, 20, 30));
  EXPECT_EQ(b.GetPixel(1, 1), Rgb(10, 20, 30));
  // Rgb leaves the top byte zero, so 0xFFFFFFFF can never be a real colour and stands for a read
  // outside the bitmap.
  EXPECT_EQ(b.GetPixel(2, 0), 0xFFFFFFFFu) << "outside reads as no colour";
}

TEST(GdiBitmap, BadSizesGiveInvalidBitmapsThatDrawNothing) {
  // Zero width, negative height and one more than kMaxBitmapSide each give an invalid bitmap.
  for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {kMaxBitmapSide + 1, 1}}) {
    Bitmap b(w, h);
    EXPECT_FALSE(b.Valid());
    Dc dc(b);
    EXPECT_FALSE(dc.Valid());
    dc.FillRect(Rect{0, 0, 5, 5}, kRed);  // must not crash
    // A Dc on an invalid bitmap draws nothing and reads as no colour.
    EXPECT_EQ(dc.GetPixel(0, 0), 0xFFFFFFFFu);
  }
}

TEST(GdiFill, FillAndFrameAreHalfOpen) {
  Canvas c;
  // Rectangles are half-open: {2, 3, 6, 8} covers columns 2 to 5 and rows 3 to 7, 4 × 5 = 20
  // pixels.
  c.dc.FillRect(Rect{2, 3, 6, 8}, kRed);
  EXPECT_EQ(c.At(2, 3), kRed);
  EXPECT_EQ(c.At(5, 7), kRed);
  EXPECT_EQ(c.At(6, 7), kWhite);
  EXPECT_EQ(c.At(5, 8), kWhite);
  EXPECT_EQ(c.Count(kRed), 4 * 5);

  Canvas f;
  // A two-pixel frame on {2, 2, 12, 10} fills the outer 10 × 8 = 80 pixels minus the inner 6 × 4 =
  // 24, leaving 56.
  f.dc.FrameRect(Rect{2, 2, 12, 10}, kBlue, 2);
  EXPECT_EQ(f.At(2, 2), kBlue);
  EXPECT_EQ(f.At(3, 3), kBlue);
  EXPECT_EQ(f.At(4, 4), kWhite) << "inside the frame stays";
  EXPECT_EQ(f.At(11, 9), kBlue);
  EXPECT_EQ(f.At(12, 9), kWhite);
  EXPECT_EQ(f.Count(kBlue), 10 * 8 - 6 * 4);
}

TEST(GdiFill, InvertFlipsEveryChannel) {
  Canvas c;
  c.dc.FillRect(Rect{0, 0, 5, 5}, Rgb(10, 200, 30));
  // Each channel becomes 255 minus itself: (10, 200, 30) turns into (245, 55, 225), white into
  // black, and inverting twice restores the colour.
  c.dc.InvertRect(Rect{0, 0, 10, 10});
  EXPECT_EQ(c.At(1, 1), Rgb(245, 55, 225));
  EXPECT_EQ(c.At(7, 7), kBlack);
  EXPECT_EQ(c.At(10, 10), kWhite);
  c.dc.InvertRect(Rect{0, 0, 10, 10});
  EXPECT_EQ(c.At(1, 1), Rgb(10, 200, 30));
}

TEST(GdiFill, GradientHitsBothColoursAtTheEdges) {
  Canvas c(40, 10);
  // Column 0 takes the first colour and column 39 the last, so the ramp spans 39 steps; column 20
  // gets red 200 × 20 / 39 ≈ 103.
  c.dc.FillGradient(Rect{0, 0, 40, 10}, Rgb(0, 0, 0), Rgb(200, 100, 50), GradientDirection::Horizontal);
  EXPECT_EQ(c.At(0, 5), Rgb(0, 0, 0));
  EXPECT_EQ(c.At(39, 5), Rgb(200, 100, 50));
  const ColorRef mid = c.At(20, 5);
  EXPECT_NEAR(RedOf(mid), 103, 4);
  EXPECT_EQ(c.At(20, 0), c.At(20, 9)) << "horizontal gradient: columns are uniform";

  Canvas v(10, 30);
  // Only rows 5 to 24 of the rectangle are painted; the rows just outside stay white.
  v.dc.FillGradient(Rect{0, 5, 10, 25}, kRed, kBlue, GradientDirection::Vertical);
  EXPECT_EQ(v.At(3, 5), kRed);
  EXPECT_EQ(v.At(3, 24), kBlue);
  EXPECT_EQ(v.At(3, 4), kWhite);
  EXPECT_EQ(v.At(3, 25), kWhite);
  EXPECT_LT(RedOf(v.At(3, 20)), RedOf(v.At(3, 10)));
}

TEST(GdiLines, SolidLineExcludesItsEndPoint) {
  Canvas c;
  c.dc.SetPen(Pen{kRed, 1, PenStyle::Solid});
  // The end point is left out: from x = 2 to 12 the pixels 2 to 11 are drawn, 10 in all.
  c.dc.Line(2, 5, 12, 5);
  EXPECT_EQ(c.At(2, 5), kRed);
  EXPECT_EQ(c.At(11, 5), kRed);
  EXPECT_EQ(c.At(12, 5), kWhite);
  EXPECT_EQ(c.Count(kRed), 10);
  c.dc.SetPen(Pen{kBlue, 3, PenStyle::Solid});
  // A 3-wide pen covers x = 14 to 16; the rows run from 2 to 5, the end row 6 being left out.
  c.dc.Line(15, 2, 15, 6);  // vertical, 3 wide around x = 15
  EXPECT_EQ(c.At(14, 2), kBlue);
  EXPECT_EQ(c.At(16, 5), kBlue);
  EXPECT_EQ(c.At(17, 5), kWhite);
  // A polyline joins its points; the current position is left alone.
  Canvas p;
  p.dc.MoveTo(19, 19);
  // The default pen draws black; Polyline does not use or move the current position, so the LineTo
  // below still starts at 19, 19.
  p.dc.Polyline({{0, 0}, {5, 0}, {5, 5}});
  EXPECT_EQ(p.At(4, 0), kBlack);
  EXPECT_EQ(p.At(5, 4), kBlack);
  EXPECT_EQ(p.At(5, 5), kWhite);
  p.dc.LineTo(19, 10);
  EXPECT_EQ(p.At(19, 19), kBlack);
}

TEST(GdiLines, DashedLineShowsItsOnOffPattern) {
  Canvas c(40, 6);
  c.dc.SetPen(Pen{kBlack, 1, PenStyle::Dash});
  c.dc.Line(0, 2, 32, 2);
  for (int x = 0; x < 32; ++x) {
    // The dash pattern restarts every kDashOn + kDashOff pixels from the line's start; the count
    // below also checks that nothing is drawn at or beyond x = 32.
    const bool on = (x % (kDashOn + kDashOff)) < kDashOn;
    EXPECT_EQ(c.At(x, 2), on ? kBlack : kWhite) << "x=" << x;
  }
  EXPECT_EQ(c.Count(kBlack), 16);
  // A diagonal dashed line leaves gaps as well.
  Canvas d(30, 30);
  d.dc.SetPen(Pen{kBlack, 1, PenStyle::Dash});
  d.dc.Line(0, 0, 29, 29);
  const int dark = d.Count(kBlack);
  // A diagonal of 29 pixels must show gaps but still be mostly drawn, so the count must fall
  // between the bounds.
  EXPECT_GT(dark, 8);
  EXPECT_LT(dark, 24);
}

TEST(GdiShapes, RectangleEllipseRoundRectPolygonFillAndOutline) {
  Canvas c(30, 30);
  c.dc.SetPen(Pen{kBlack, 1, PenStyle::Solid});
  c.dc.SetBrush(kRed);
  // The pen outlines the rectangle on its own edge pixels 0 and 9, inside the half-open bounds,
  // and the brush fills the inside.
  c.dc.Rectangle(Rect{0, 0, 10, 10});
  EXPECT_EQ(c.At(0, 0), kBlack);
  EXPECT_EQ(c.At(9, 9), kBlack);
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(10, 10), kWhite);

  Canvas e(30, 30);
  // A Null pen draws no outline, so only the brush colour is seen.
  e.dc.SetPen(Pen{kBlack, 1, PenStyle::Null});
  e.dc.SetBrush(kGreen);
  e.dc.Ellipse(Rect{0, 0, 30, 30});
  EXPECT_EQ(e.At(15, 15), kGreen);
  EXPECT_EQ(e.At(15, 1), kGreen);
  EXPECT_EQ(e.At(1, 1), kWhite) << "corners stay outside the ellipse";
  EXPECT_EQ(e.At(28, 28), kWhite);

  Canvas r(30, 30);
  r.dc.SetPen(Pen{kBlack, 1, PenStyle::Null});
  r.dc.SetBrush(kBlue);
  // With rounded corners of 16, the corner pixel falls outside while the edge midpoints and the
  // centre are filled.
  r.dc.RoundRect(Rect{0, 0, 30, 30}, 16, 16);
  EXPECT_EQ(r.At(0, 0), kWhite);
  EXPECT_EQ(r.At(15, 0), kBlue);
  EXPECT_EQ(r.At(0, 15), kBlue);
  EXPECT_EQ(r.At(15, 15), kBlue);

  Canvas p(30, 30);
  p.dc.SetPen(Pen{kBlack, 1, PenStyle::Solid});
  p.dc.SetBrush(kRed);
  // The triangle's long edge runs along x + y = 20, so (4, 4) is inside and (18, 18) is beyond it.
  p.dc.Polygon({{0, 0}, {20, 0}, {0, 20}});
  EXPECT_EQ(p.At(4, 4), kRed);
  EXPECT_EQ(p.At(18, 18), kWhite);
  EXPECT_EQ(p.At(10, 0), kBlack);

  // A hollow brush leaves the inside alone.
  Canvas h;
  h.dc.SetPen(Pen{kBlack, 1, PenStyle::Solid});
  // No brush means a hollow shape: only the outline is drawn.
  h.dc.SetBrush(std::nullopt);
  h.dc.Rectangle(Rect{2, 2, 12, 12});
  EXPECT_EQ(h.At(6, 6), kWhite);
  EXPECT_EQ(h.At(2, 6), kBlack);
}

TEST(GdiClip, IntersectExcludeSaveRestore) {
  Canvas c;
  // Save returns the depth to hand to Restore later, which brings back the clip saved here.
  int depth = c.dc.Save();
  c.dc.IntersectClip(Rect{5, 5, 15, 15});
  c.dc.ExcludeClip(Rect{8, 8, 12, 12});
  // ClipBox is the bounding box of the clip, so the hole cut inside does not shrink it.
  EXPECT_EQ(c.dc.ClipBox(), (Rect{5, 5, 15, 15}));
  EXPECT_FALSE(c.dc.IsVisible(Rect{9, 9, 11, 11}));
  EXPECT_TRUE(c.dc.IsVisible(Rect{0, 0, 6, 6}));
  c.dc.FillRect(Rect{0, 0, 20, 20}, kRed);
  EXPECT_EQ(c.At(4, 10), kWhite);
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(10, 10), kWhite) << "excluded hole";
  EXPECT_EQ(c.At(15, 10), kWhite);
  // The 10 × 10 clip minus the 4 × 4 hole leaves 84 painted pixels.
  EXPECT_EQ(c.Count(kRed), 100 - 16);
  c.dc.SetPixel(10, 10, kBlue);
  EXPECT_EQ(c.At(10, 10), kWhite) << "SetPixel honours the clip";
  c.dc.Restore(depth);
  c.dc.FillRect(Rect{0, 0, 2, 2}, kBlue);
  EXPECT_EQ(c.At(0, 0), kBlue) << "restored clip is the whole bitmap again";
  // Clipping also limits text and blits (an empty clip draws nothing).
  c.dc.IntersectClip(Rect{0, 0, 0, 0});
  EXPECT_TRUE(c.dc.ClipBox().IsEmpty());
  c.dc.FillRect(Rect{0, 0, 20, 20}, kGreen);
  EXPECT_EQ(c.Count(kGreen), 0);
}

TEST(GdiClip, OriginAndAreaMapLogicalToTarget) {
  // A window's region of a shared surface: logical (0,0) at (10,5), clipped to it.
  Bitmap surface(40, 30);
  surface.Fill(kWhite);
  Dc dc(surface, DcOptions{Point{10, 5}, Rect{10, 5, 30, 25}, true, {}});
  // The Dc's bounds are the 20 × 20 area in logical coordinates, starting at 0, 0.
  EXPECT_EQ(dc.Bounds(), (Rect{0, 0, 20, 20}));
  // The oversized fill is cut to the area, which lands on surface pixels 10 to 29 by 5 to 24.
  dc.FillRect(Rect{-5, -5, 100, 100}, kRed);
  EXPECT_EQ(surface.GetPixel(9, 10), kWhite);
  EXPECT_EQ(surface.GetPixel(10, 5), kRed);
  EXPECT_EQ(surface.GetPixel(29, 24), kRed);
  EXPECT_EQ(surface.GetPixel(30, 24), kWhite);
  {
    // A second locked Dc on the same surface in the same thread does not block.
    Dc second(surface, DcOptions{{}, {}, true, {}});
    second.SetPixel(0, 0, kGreen);
  }
  EXPECT_EQ(surface.GetPixel(0, 0), kGreen);
  // A window partly covered by another: the covered part stays out, even after ResetClip.
  Bitmap covered(20, 20);
  covered.Fill(kWhite);
  // The last option lists covered rectangles, which stay out of the clip; ResetClip brings back
  // the whole area minus them, not the whole bitmap.
  DcOptions opt{Point{0, 0}, Rect{}, false, {Rect{0, 0, 10, 20}}};
  Dc cdc(covered, opt);
  cdc.IntersectClip(Rect{0, 0, 15, 15});
  cdc.ResetClip();
  cdc.FillRect(Rect{0, 0, 20, 20}, kRed);
  EXPECT_EQ(covered.GetPixel(9, 19), kWhite);
  EXPECT_EQ(covered.GetPixel(10, 19), kRed);

  dc.SetOrigin(Point{2, 3});
  dc.SetPixel(0, 0, kBlue);
  // SetOrigin works within the area: logical 0, 0 lands at 10 + 2, 5 + 3 = 12, 8 on the surface.
  EXPECT_EQ(surface.GetPixel(12, 8), kBlue);
  EXPECT_EQ(dc.GetPixel(0, 0), kBlue);
}

TEST(GdiBlit, PlainStretchedAndOntoItself) {
  Bitmap src(4, 4);
  src.Fill(kRed);
  src.SetPixel(0, 0, kBlue);
  Canvas c;
  c.dc.Blit(Rect{5, 5, 9, 9}, src, 0, 0);
  EXPECT_EQ(c.At(5, 5), kBlue);
  EXPECT_EQ(c.At(8, 8), kRed);
  EXPECT_EQ(c.At(9, 9), kWhite);
  // A source rectangle past the source's edge copies only what exists.
  Canvas p;
  // From source position 2, 2 only a 2 × 2 block of the 4 × 4 source remains, so only target
  // pixels 0 to 1 are painted.
  p.dc.Blit(Rect{0, 0, 10, 10}, src, 2, 2);
  EXPECT_EQ(p.At(1, 1), kRed);
  EXPECT_EQ(p.At(2, 2), kWhite);

  Canvas s;
  // A 2 × stretch makes each source pixel cover 2 × 2 target pixels, so the blue corner fills 0 to
  // 1.
  s.dc.StretchBlit(Rect{0, 0, 8, 8}, src, Rect{0, 0, 4, 4});
  EXPECT_EQ(s.At(0, 0), kBlue);
  EXPECT_EQ(s.At(1, 1), kBlue);
  EXPECT_EQ(s.At(2, 2), kRed);
  EXPECT_EQ(s.At(7, 7), kRed);

  // Scrolling: the block moves down by 3 within the same bitmap.
  Canvas self;
  self.dc.FillRect(Rect{0, 0, 20, 5}, kGreen);
  // The source and target overlap within one bitmap. Green rows 0 to 4 must land on rows 3 to 7
  // with row 8 still white; copying row by row in place would spread the copied green down the
  // whole bitmap.
  self.dc.Blit(Rect{0, 3, 20, 20}, self.dc, 0, 0);
  EXPECT_EQ(self.At(5, 7), kGreen);
  EXPECT_EQ(self.At(5, 8), kWhite);
}

TEST(GdiBlit, ColourKeyLeavesKeyPixelsOut) {
  Bitmap src(6, 6);
  src.Fill(kGreen);  // the key
  for (int i = 0; i < 6; ++i) src.SetPixel(i, i, kRed);
  Canvas c;
  c.dc.FillRect(Rect{0, 0, 20, 20}, kBlue);
  // Source pixels in the key colour are skipped, so only the red diagonal lands on the blue.
  c.dc.TransparentBlit(Rect{2, 2, 8, 8}, src, Rect{0, 0, 6, 6}, kGreen);
  EXPECT_EQ(c.At(2, 2), kRed);
  EXPECT_EQ(c.At(7, 7), kRed);
  EXPECT_EQ(c.At(3, 2), kBlue) << "key colour is not copied";
  EXPECT_EQ(c.Count(kGreen), 0);
  // Stretched with a key: keyed pixels stay out, doubled pixels stay crisp.
  Canvas s;
  s.dc.TransparentBlit(Rect{0, 0, 12, 12}, src, Rect{0, 0, 6, 6}, kGreen);
  EXPECT_EQ(s.At(1, 1), kRed);
  // At double size, target 2, 0 comes from the green source pixel 1, 0 and stays unpainted;
  // nearest-pixel copying means no green blends into the red.
  EXPECT_EQ(s.At(2, 0), kWhite);
  EXPECT_EQ(s.Count(kGreen), 0);
}

TEST(GdiBlit, ConstantAndPerPixelAlpha) {
  Bitmap white(4, 4);
  white.Fill(kWhite);
  Canvas c;
  c.dc.FillRect(Rect{0, 0, 20, 20}, kBlack);
  c.dc.AlphaBlit(Rect{0, 0, 4, 4}, white, Rect{0, 0, 4, 4}, 128, false);
  // White at constant alpha 128 over black gives about 128 in each channel.
  EXPECT_NEAR(RedOf(c.At(1, 1)), 128, 2);
  EXPECT_EQ(c.At(5, 5), kBlack);

  // Per-pixel: a half-transparent red over white, and a clear pixel.
  const std::uint32_t px[4] = {0x80FF0000u, 0x00000000u, 0xFFFF0000u, 0xFFFF0000u};
  IconPtr icon = Icon::FromArgb(2, 2, px);
  ASSERT_TRUE(icon);
  Canvas w;
  w.dc.AlphaBlit(Rect{0, 0, 2, 2}, icon->Image(), Rect{0, 0, 2, 2}, 255, true);
  EXPECT_EQ(w.At(1, 0), kWhite) << "transparent pixel leaves the target";
  EXPECT_EQ(w.At(0, 1), kRed);
  EXPECT_EQ(RedOf(w.At(0, 0)), 255);
  // Half-transparent red over white keeps red at 255 and leaves green at about 255 × (1 − 128/255)
  // ≈ 127.
  EXPECT_NEAR(GreenOf(w.At(0, 0)), 127, 2);
  // Without per-pixel alpha the source counts as opaque.
  Canvas o;
  // With the per-pixel flag off, the source alpha is ignored, so 0, 0 is drawn as plain red.
  o.dc.AlphaBlit(Rect{0, 0, 2, 2}, icon->Image(), Rect{0, 0, 2, 2}, 255, false);
  EXPECT_EQ(o.At(0, 0), kRed);
}

TEST(GdiIcons, ImageListCutsStripsAndKeysTheTransparentColour) {
  Bitmap strip(24, 8);
  strip.Fill(kGreen);
  Dc sdc(strip);
  sdc.FillRect(Rect{2, 2, 6, 6}, kRed);     // image 0
  sdc.FillRect(Rect{10, 2, 14, 6}, kBlue);  // image 1
  // Images are 8 wide, so the 24-wide strip is cut into 3; Add returns the index of the first new
  // image and AddBlank the next one, 3.
  ImageList list(8, 8, kGreen);
  EXPECT_EQ(list.Add(strip), 0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.AddBlank(), 3);
  Canvas c;
  EXPECT_TRUE(list.Draw(c.dc, 1, 0, 0));
  // An index past the list draws nothing and returns false.
  EXPECT_FALSE(list.Draw(c.dc, 7, 0, 0));
  EXPECT_EQ(c.At(3, 3), kBlue);
  EXPECT_EQ(c.At(0, 0), kWhite) << "transparent colour is clear";
  EXPECT_EQ(c.Count(kGreen), 0);
  list.Draw(c.dc, 3, 0, 0);
  // The blank image draws nothing, so the blue of image 1 stays in place.
  EXPECT_EQ(c.At(3, 3), kBlue) << "a blank image draws nothing";
}

TEST(GdiIcons, IconsScaleAndKeepTheirMask) {
  Bitmap color(9, 9);
  color.Fill(kRed);
  Bitmap mask(9, 9);
  mask.Fill(kBlack);
  mask.SetPixel(0, 0, kWhite);
  IconPtr nine = Icon::FromColorAndMask(color, mask);
  ASSERT_TRUE(nine);
  // A white mask pixel makes the icon clear there (alpha 0), and a black one keeps it opaque.
  EXPECT_EQ(nine->Image().GetAlpha(0, 0), 0);
  EXPECT_EQ(nine->Image().GetAlpha(4, 4), 255);
  // A mask whose size differs from the colour bitmap gives no icon.
  EXPECT_FALSE(Icon::FromColorAndMask(color, Bitmap(8, 9)));
  IconPtr seven = nine->Scaled(7, 7);
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven->Width(), 7);
  EXPECT_EQ(seven->Image().GetPixel(3, 3), kRed);
  Canvas c;
  // The 7 × 7 icon at 2, 2 covers pixels 2 to 8, so 9, 9 stays white.
  c.dc.DrawIcon(*seven, 2, 2);
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(9, 9), kWhite);
  // Scaled into 4 × 4 at 10, 10 the icon covers 10 to 13, leaving 14, 14 white.
  c.dc.DrawIcon(*nine, 10, 10, 4, 4);  // drawn scaled into 4 x 4
  EXPECT_EQ(c.At(12, 12), kRed);
  EXPECT_EQ(c.At(14, 14), kWhite);
}

}  // namespace
}  // namespace plat::gdi

// The program module's artwork: every icon drawn as vector shapes on a 16-unit
// design grid scaled to the requested size, and the splash, About and tile
// bitmaps. One palette and one stroke weight keep the set consistent; shapes
// are kept bold so that each icon still reads at 9 to 16 pixels.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "appearance/ImageCache.h"
#include "platform/imaging/Canvas.h"
#include "platform/imaging/Image.h"

using plat::gdi::ColorRef;
using plat::gdi::Rgb;
using plat::imaging::Canvas;

namespace {

// This is the shared palette, and kInk is the outline colour of the shapes below.
constexpr ColorRef kInk = Rgb(44, 48, 60);
constexpr ColorRef kPaper = Rgb(255, 255, 255);
constexpr ColorRef kBlue = Rgb(36, 108, 204);
constexpr ColorRef kLightBlue = Rgb(150, 195, 245);
constexpr ColorRef kRed = Rgb(214, 40, 40);
constexpr ColorRef kGreen = Rgb(36, 150, 64);
constexpr ColorRef kGold = Rgb(236, 172, 28);
constexpr ColorRef kOrange = Rgb(240, 120, 20);
constexpr ColorRef kGrey = Rgb(128, 132, 144);
constexpr ColorRef kLightGrey = Rgb(220, 222, 228);
constexpr ColorRef kPurple = Rgb(130, 70, 180);
constexpr double kLine = 1.5;  // the standard stroke on the 16-unit grid

// ---- Reusable shapes --------------------------------------------------------

void Box(Canvas& c, bool checked) {
  // The box spans 2 to 14 on the 16-unit grid. The tick, from x 4.5 to 12 and y 4.5 to 11, stays
  // inside it.
  c.AddRoundRect(2, 2, 12, 12, 1.5);
  c.Fill(kPaper, 255, true);
  c.Stroke(kInk, kLine);
  if (checked) {
    c.SetRoundEnds(true);
    c.MoveTo(4.5, 8.2); c.LineTo(7, 11); c.LineTo(12, 4.5);
    c.Stroke(kGreen, 2.2);
  }
}

void Bell(Canvas& c, ColorRef fill) {
  // The outline starts at the crown, curves down the right side, flares out to the rim at y 12 and
  // comes back up the left side. One closed path is filled and then outlined.
  c.MoveTo(8, 2.2);
  c.CurveTo(11.2, 2.2, 12, 5, 12, 7.5);
  c.LineTo(12, 10); c.LineTo(13.5, 12); c.LineTo(2.5, 12); c.LineTo(4, 10); c.LineTo(4, 7.5);
  c.CurveTo(4, 5, 4.8, 2.2, 8, 2.2);
  c.ClosePath();
  c.Fill(fill, 255, true);
  c.Stroke(kInk, 1.1);
  // The clapper sits just below the rim at y 12.
  c.AddCircle(8, 13.3, 1.5);
  c.Fill(kInk);
}

void Lock(Canvas& c, ColorRef body) {
  c.SetRoundEnds(true);
  // The shackle rises from the body at x 5, arcs with radius 3 around (8, 5) and comes down at x
  // 11. Both of its ends meet the body's top at 7.
  c.MoveTo(5, 7.5); c.LineTo(5, 5); c.Arc(8, 5, 3, 180, 360); c.LineTo(11, 7.5);
  c.Stroke(kInk, 1.8);
  c.AddRoundRect(3, 7, 10, 7.5, 1.2);
  c.Fill(body, 255, true);
  c.Stroke(kInk, 1.1);
  // A round hole with a small bar below it forms the keyhole.
  c.AddCircle(8, 10.3, 1.2);
  c.Fill(kInk);
  c.AddRect(7.5, 10.5, 1, 2.2);
  c.Fill(kInk);
}

// Sizes and places the head and shoulders from cx, top and scale. With scale 1.1 at top 2, the
// base reaches 2 + 11.5*1.1 = 14.65.
void Person(Canvas& c, double cx, double top, double scale, ColorRef fill) {
  c.AddCircle(cx, top + 2.6 * scale, 2.4 * scale);
  c.Fill(fill, 255, true);
  c.Stroke(kInk, 1.0);
  c.MoveTo(cx - 5 * scale, top + 11.5 * scale);
  // The control points lie 5.5*scale above the shoulder ends, which rounds the shoulders.
  // ClosePath draws the flat base.
  c.CurveTo(cx - 5 * scale, top + 6 * scale, cx + 5 * scale, top + 6 * scale, cx + 5 * scale, top + 11.5 * scale);
  c.ClosePath();
  c.Fill(fill, 255, true);
  c.Stroke(kInk, 1.0);
}

// Two arrows chasing round a circle.
void CircleArrows(Canvas& c, ColorRef color) {
  c.SetRoundEnds(true);
  // Each arc spans 130 degrees, which leaves two 50-degree gaps where the heads sit.
  c.Arc(8, 8, 5, 200, 330);
  c.Stroke(color, 2.0);
  c.Arc(8, 8, 5, 20, 150);
  c.Stroke(color, 2.0);
  // heads at the ends of each arc (330 deg and 150 deg)
  auto head = [&](double deg) {
    // At a given angle the tip lies 3 units along the tangent, and the base spans 2.6 units either
    // side along the radius. At 330 degrees the point on the circle is about (12.33, 5.5).
    const double r = deg * M_PI / 180;
    const double x = 8 + 5 * std::cos(r), y = 8 + 5 * std::sin(r);
    const double tx = -std::sin(r), ty = std::cos(r);  // clockwise tangent
    const double nx = std::cos(r), ny = std::sin(r);
    c.MoveTo(x + tx * 3, y + ty * 3);
    c.LineTo(x + nx * 2.6, y + ny * 2.6);
    c.LineTo(x - nx * 2.6, y - ny * 2.6);
    c.ClosePath();
    c.Fill(color);
  };
  head(330);
  head(150);
}

void CalendarPage(Canvas& c, ColorRef header) {
  c.AddRoundRect(1.5, 2.5, 13, 12, 1.2);
  c.Fill(kPaper, 255, true);
  c.Stroke(kInk, 1.1);
  // The header band covers y 3 to 6.2 inside the outline, and Grid and the other contents start
  // below it.
  c.AddRect(2, 3, 12, 3.2);
  c.Fill(header);
  c.SetRoundEnds(true);
  c.MoveTo(5, 1.2); c.LineTo(5, 4);
  c.MoveTo(11, 1.2); c.LineTo(11, 4);
  c.Stroke(kInk, 1.3);
}

void Grid(Canvas& c, int cols, int rows, double x0, double y0, double w, double h) {
  // Only the inner lines are drawn, and the page outline serves as the border. With cols 3 there
  // are two vertical lines, at one third and two thirds of w.
  for (int i = 1; i < cols; ++i) { c.MoveTo(x0 + w * i / cols, y0); c.LineTo(x0 + w * i / cols, y0 + h); }
  for (int j = 1; j < rows; ++j) { c.MoveTo(x0, y0 + h * j / rows); c.LineTo(x0 + w, y0 + h * j / rows); }
  c.Stroke(kGrey, 0.7);
}

void ClockFace(Canvas& c, double cx, double cy, double r) {
  c.AddCircle(cx, cy, r);
  c.Fill(kPaper, 255, true);
  c.Stroke(kInk, 1.3);
  c.SetRoundEnds(true);
  // One hand runs up to 0.65 of the radius, the other to the right and slightly down.
  c.MoveTo(cx, cy); c.LineTo(cx, cy - r * 0.65);
  c.MoveTo(cx, cy); c.LineTo(cx + r * 0.5, cy + r * 0.15);
  c.Stroke(kBlue, 1.4);
}

// An arrow pointing along `deg` (0 right, 90 down) filling the grid.
void Arrow(Canvas& c, double deg, ColorRef color) {
  // Save and Restore bracket the translate and rotate, so the caller's transform is unchanged
  // afterwards.
  c.Save();
  c.Translate(8, 8);
  c.Rotate(deg);
  // The arrow is built pointing right, tip at x 6 and tail at -6, and then turned by the rotation.
  // With y growing downward, 90 points down and 270 up.
  c.MoveTo(6, 0); c.LineTo(0, -5.5); c.LineTo(0, -2.2); c.LineTo(-6, -2.2);
  c.LineTo(-6, 2.2); c.LineTo(0, 2.2); c.LineTo(0, 5.5); c.ClosePath();
  c.Fill(color, 255, true);
  c.Stroke(kInk, 0.8);
  c.Restore();
}

void Page(Canvas& c) {
  // This is a page with its top right corner cut from (10, 1.5) to (13, 4.5).
  c.MoveTo(3, 1.5); c.LineTo(10, 1.5); c.LineTo(13, 4.5); c.LineTo(13, 14.5); c.LineTo(3, 14.5); c.ClosePath();
  c.Fill(Rgb(255, 244, 170), 255, true);
  c.Stroke(kInk, 1.1);
  for (double y : {6.0, 8.5, 11.0}) { c.MoveTo(5, y); c.LineTo(11, y); }
  c.Stroke(kGrey, 1.0);
}

void Globe(Canvas& c) {
  c.AddCircle(8, 8, 6.2);
  c.Fill(kLightBlue, 255, true);
  c.Stroke(kBlue, 1.3);
  // A narrow ellipse as tall as the globe forms the meridian.
  c.AddEllipse(8, 8, 2.6, 6.2);
  c.Stroke(kBlue, 1.0);
  c.MoveTo(1.8, 8); c.LineTo(14.2, 8);
  c.MoveTo(3, 4.6); c.LineTo(13, 4.6);
  c.MoveTo(3, 11.4); c.LineTo(13, 11.4);
  c.Stroke(kBlue, 0.9);
}

void Envelope(Canvas& c) {
  c.AddRoundRect(1.5, 3.5, 13, 9.5, 1);
  c.Fill(kPaper, 255, true);
  c.Stroke(kInk, 1.2);
  c.SetRoundEnds(true);
  // The flap's V runs from the top corners down to the middle at y 9.
  c.MoveTo(2, 4.2); c.LineTo(8, 9); c.LineTo(14, 4.2);
  c.Stroke(kBlue, 1.4);
}

void Handset(Canvas& c) {
  c.MoveTo(3.5, 2); c.LineTo(6, 2); c.LineTo(7, 5.5); c.LineTo(5.3, 6.8);
  c.CurveTo(6.2, 8.9, 7.4, 10.2, 9.3, 10.8);
  c.LineTo(10.6, 9); c.LineTo(14, 10); c.LineTo(14, 12.6);
  c.CurveTo(14, 13.6, 13, 14.2, 12, 14);
  c.CurveTo(6.5, 13.2, 2.8, 9.5, 2, 4);
  c.CurveTo(1.9, 3, 2.5, 2, 3.5, 2);
  c.ClosePath();
  c.Fill(kGreen, 255, true);
  c.Stroke(kInk, 0.9);
}

void Chain(Canvas& c) {
  c.Save();
  c.Translate(8, 8);
  c.Rotate(-45);
  // After the -45 degree turn, two rounded links lie along the diagonal. They overlap from -1.5 to
  // 1.5, which is 3 units.
  c.AddRoundRect(-7, -2.6, 8.5, 5.2, 2.6);
  c.Stroke(kBlue, 1.8);
  c.AddRoundRect(-1.5, -2.6, 8.5, 5.2, 2.6);
  c.Stroke(kInk, 1.8);
  c.Restore();
}

void Funnel(Canvas& c) {
  c.MoveTo(1.5, 2.5); c.LineTo(14.5, 2.5); c.LineTo(9.5, 8.5); c.LineTo(9.5, 14); c.LineTo(6.5, 12.5);
  c.LineTo(6.5, 8.5); c.ClosePath();
  c.Fill(kBlue, 255, true);
  c.Stroke(kInk, 1.0);
}

void Node(Canvas& c, bool expanded) {
  c.AddRect(2.5, 2.5, 11, 11);
  c.Fill(kPaper, 255, true);
  c.Stroke(kGrey, 1.2);
  c.MoveTo(5, 8); c.LineTo(11, 8);
  // The vertical bar is added only when collapsed, which turns the minus into a plus.
  if (!expanded) { c.MoveTo(8, 5); c.LineTo(8, 11); }
  c.Stroke(kInk, 1.8);
}

void Check(Canvas& c) {
  c.SetRoundEnds(true);
  c.MoveTo(2.5, 8.5); c.LineTo(6.2, 12.5); c.LineTo(13.5, 3.5);
  c.Stroke(kGreen, 3.0);
}

// Multi-day marks: |=> on the first day, <=> on the days between, <=| on the last.
void MultiDay(Canvas& c, int part) {
  c.SetRoundEnds(false);
  // Part 1 starts the bar at 4, after its stop bar from 2 to 4. Part 3 ends it at 12, before its
  // stop bar from 12 to 14. In all other cases the bar runs from 3 to 13, into the heads.
  const double x0 = part == 1 ? 4 : 3, x1 = part == 3 ? 12 : 13;
  c.AddRect(x0, 6, x1 - x0, 4);
  c.Fill(kBlue);
  if (part == 1) { c.AddRect(2, 3, 2, 10); c.Fill(kInk); }
  if (part == 3) { c.AddRect(12, 3, 2, 10); c.Fill(kInk); }
  // The heads are only added to the path here and are filled together by the last Fill, and part 2
  // gets both.
  if (part != 1) { c.MoveTo(4, 3.5); c.LineTo(0, 8); c.LineTo(4, 12.5); c.ClosePath(); }
  if (part != 3) { c.MoveTo(12, 3.5); c.LineTo(16, 8); c.LineTo(12, 12.5); c.ClosePath(); }
  c.Fill(kBlue);
}

void Sun(Canvas& c, double cx, double cy, double r, ColorRef color) {
  c.AddCircle(cx, cy, r);
  c.Fill(color, 255, true);
  c.Stroke(kInk, 0.8);
}

void Magnifier(Canvas& c) {
  c.AddCircle(6.5, 6.5, 4.3);
  c.Fill(kLightBlue, 255, true);
  c.Stroke(kInk, 1.8);
  c.SetRoundEnds(true);
  c.MoveTo(9.8, 9.8); c.LineTo(14, 14);
  c.Stroke(kInk, 2.6);
}

void Gear(Canvas& c) {
  c.Save();
  c.Translate(8, 8);
  // Each of the eight teeth is a rect above the centre, turned by a multiple of 45 degrees. The
  // inner Save and Restore return to the centred frame between teeth.
  for (int i = 0; i < 8; ++i) {
    c.Save();
    c.Rotate(i * 45);
    c.AddRect(-1.4, -7, 2.8, 3);
    c.Fill(kGrey);
    c.Restore();
  }
  c.AddCircle(0, 0, 5);
  c.Fill(kGrey, 255, true);
  c.Stroke(kInk, 0.8);
  // The centre hole is painted over the body in the paper colour, not cut out.
  c.AddCircle(0, 0, 2);
  c.Fill(kPaper);
  c.Restore();
}

void Picture(Canvas& c) {
  c.AddRect(1.5, 2.5, 13, 11);
  c.Fill(kLightBlue, 255, true);
  c.Stroke(kInk, 1.1);
  // The mountain outline runs along the bottom edge of the frame.
  c.MoveTo(2, 13); c.LineTo(6.5, 7); c.LineTo(9.5, 10.5); c.LineTo(11, 9); c.LineTo(14, 13); c.ClosePath();
  c.Fill(kGreen);
  c.AddCircle(11, 5.5, 1.5);
  c.Fill(kGold);
}

void Letter(Canvas& c, const char16_t* text, ColorRef color, double height = 11) {
  // The text is bold and centred on the grid's middle at (8, 8), and its height is in grid units.
  c.TextCentred(8, 8, text, height, true, color);
}

// The program's own mark: a calendar page with a sun rising over its base.
void Logo(Canvas& c) {
  c.AddRoundRect(1, 2, 14, 13, 2.2);
  // A vertical gradient from y 2 to 15 fills the page. The band from y 10.5 to 14.4 and the half
  // disc centred on its top edge are drawn over it.
  c.FillVertical(Rgb(70, 140, 230), Rgb(24, 80, 170), 2, 15, true);
  c.Stroke(Rgb(20, 50, 110), 0.9);
  c.AddRect(1.6, 10.5, 12.8, 3.9);
  c.Fill(Rgb(255, 210, 80));
  c.Arc(8, 10.5, 3.6, 180, 360);
  c.ClosePath();
  c.Fill(Rgb(255, 236, 150));
  c.SetRoundEnds(true);
  c.MoveTo(5, 0.9); c.LineTo(5, 3.5);
  c.MoveTo(11, 0.9); c.LineTo(11, 3.5);
  c.Stroke(kInk, 1.4);
}

using Art = std::function<void(Canvas&)>;

// The map is a function-local static, built once on the first call. C++ makes that first build
// thread-safe, which matters because the image cache lets any thread request icons.
const std::map<int, Art>& Artwork() {
  static const std::map<int, Art> art = {
      {272, [](Canvas&) {}},  // blank
      {231, [](Canvas& c) { Box(c, false); }},
      {232, [](Canvas& c) { Box(c, true); }},
      {247, [](Canvas& c) { Arrow(c, 90, kBlue); }},  // low importance: blue arrow down
      {246, [](Canvas& c) {                            // high importance: red "!"
         c.AddRoundRect(6, 1, 4, 9.5, 2);
         c.Fill(kRed);
         c.AddCircle(8, 13.3, 2.1);
         c.Fill(kRed);
       }},
      {240, [](Canvas& c) { Bell(c, kGold); }},
      {241, [](Canvas& c) {  // reminder with sound
         // The bell moves 1.5 units left to leave room for the waves on its right.
         c.Save(); c.Translate(-1.5, 0); Bell(c, kGold); c.Restore();
         c.SetRoundEnds(true);
         // Two arcs of 120 degrees around the same centre, at radii 2.2 and 4.2, form the sound
         // waves.
         c.Arc(11, 6.5, 2.2, -60, 60);
         c.Arc(11, 6.5, 4.2, -60, 60);
         c.Stroke(kRed, 1.2);
       }},
      {236, [](Canvas& c) { Lock(c, kGold); }},       // private
      {237, [](Canvas& c) { Person(c, 8, 2, 1.1, kGreen); }},  // personal
      {238, [](Canvas& c) {                                    // confidential: a sealed shield
         c.MoveTo(8, 1.5); c.LineTo(14, 3.5); c.CurveTo(14, 9, 12, 12.5, 8, 14.8);
         c.CurveTo(4, 12.5, 2, 9, 2, 3.5); c.ClosePath();
         c.Fill(kRed, 255, true);
         c.Stroke(kInk, 1.0);
         c.AddCircle(8, 7, 1.8);
         c.Fill(kPaper);
         c.MoveTo(7.1, 7.5); c.LineTo(8.9, 7.5); c.LineTo(9.5, 11.5); c.LineTo(6.5, 11.5); c.ClosePath();
         c.Fill(kPaper);
       }},
      {235, [](Canvas& c) { CircleArrows(c, kBlue); }},  // recurring
      {244, [](Canvas& c) {                                // recurrence with an end
         CircleArrows(c, kGrey);
         c.SetRoundEnds(true);
         c.MoveTo(9.5, 9.5); c.LineTo(14.5, 14.5); c.MoveTo(14.5, 9.5); c.LineTo(9.5, 14.5);
         c.Stroke(kRed, 2.0);
       }},
      {230, [](Canvas& c) { Page(c); }},  // notes
      {243, [](Canvas& c) {               // conflict: two overlapping blocks
         // The red patch covers exactly where the two blocks overlap, x 6.5 to 9.5 and y 6 to 10.
         c.AddRect(1.5, 2, 8, 8); c.Fill(kLightBlue, 255, true); c.Stroke(kInk, 1.0);
         c.AddRect(6.5, 6, 8, 8); c.Fill(kOrange, 255, true); c.Stroke(kInk, 1.0);
         c.AddRect(6.5, 6, 3, 4); c.Fill(kRed);
       }},
      {242, [](Canvas& c) {  // attendees
         // The back figure is drawn first, so the front one overlaps it.
         Person(c, 11, 1.5, 0.85, kLightBlue);
         Person(c, 6, 4, 0.95, kBlue);
       }},
      {245, [](Canvas& c) { Chain(c); }},
      {248, [](Canvas& c) {  // event: a flag
         c.SetRoundEnds(true);
         c.MoveTo(3.5, 1.5); c.LineTo(3.5, 15);
         c.Stroke(kInk, 1.6);
         c.MoveTo(4, 2); c.CurveTo(7, 0.5, 9, 4, 13.5, 2.2); c.LineTo(13.5, 8.8);
         c.CurveTo(9, 10.6, 7, 7.2, 4, 8.6); c.ClosePath();
         c.Fill(kRed, 255, true);
         c.Stroke(kInk, 0.8);
       }},
      {239, [](Canvas& c) { Handset(c); }},
      {234, [](Canvas& c) { Globe(c); }},
      {233, [](Canvas& c) { Envelope(c); }},
      {250, [](Canvas& c) { MultiDay(c, 1); }},
      {252, [](Canvas& c) { MultiDay(c, 2); }},
      {251, [](Canvas& c) { MultiDay(c, 3); }},
      {253, [](Canvas& c) { Check(c); }},
      {271, [](Canvas& c) { Funnel(c); }},
      {286, [](Canvas& c) { Node(c, true); }},
      {287, [](Canvas& c) { Node(c, false); }},
      // Day markers drawn over each other: all day along the top, morning on
      // the lower left, evening on the lower right.
      {254, [](Canvas& c) { c.AddRoundRect(1, 1, 14, 5, 1.5); c.Fill(kBlue, 255, true); c.Stroke(kInk, 0.8); }},
      {255, [](Canvas& c) { Sun(c, 4.5, 11, 4, kGold); }},
      {256, [](Canvas& c) {  // evening: a crescent moon
         // The outer arc runs from 70 to 290 degrees. ArcNegative then runs back along a smaller
         // circle whose centre is 2.4 units to the right, and the result closes into one crescent.
         c.Arc(11, 11, 4.2, 70, 290);
         c.ArcNegative(13.4, 11, 3.6, 255, 105);
         c.ClosePath();
         c.Fill(kPurple, 255, true);
         c.Stroke(kInk, 0.7);
       }},
      {275, [](Canvas& c) {  // task: a clipboard with a tick
         c.AddRoundRect(2.5, 2.5, 11, 12.5, 1.2);
         c.Fill(Rgb(214, 170, 110), 255, true);
         c.Stroke(kInk, 1.0);
         c.AddRect(4, 4.5, 8, 9);
         c.Fill(kPaper);
         c.AddRoundRect(5.5, 1, 5, 3, 0.8);
         c.Fill(kGrey, 255, true);
         c.Stroke(kInk, 0.8);
         c.SetRoundEnds(true);
         c.MoveTo(5.2, 9); c.LineTo(7.2, 11.2); c.LineTo(11, 6.5);
         c.Stroke(kGreen, 1.8);
       }},
      {214, [](Canvas& c) { CalendarPage(c, kRed); Grid(c, 3, 2, 2, 6.2, 12, 8.3); }},
      {276, [](Canvas& c) {  // appointment: a page with a clock
         // The clock overlaps the page's lower right.
         CalendarPage(c, kBlue);
         ClockFace(c, 9.5, 10.5, 4.2);
       }},
      {282, [](Canvas& c) { Arrow(c, 180, kBlue); }},
      {281, [](Canvas& c) { Arrow(c, 0, kBlue); }},
      {283, [](Canvas& c) { Arrow(c, 270, kBlue); }},
      {284, [](Canvas& c) { Arrow(c, 90, kBlue); }},
      {285, [](Canvas& c) {  // go to today: a page with today's day marked
         CalendarPage(c, kRed);
         // An orange disc marks the day on the page.
         c.AddCircle(8, 10.3, 3);
         c.Fill(kOrange, 255, true);
         c.Stroke(kInk, 0.9);
       }},
      {200, [](Canvas& c) { ClockFace(c, 8, 8, 6.5); }},
      // Title icons of views, settings pages and dialogs.
      {100, [](Canvas& c) { Logo(c); }},
      {211, [](Canvas& c) {  // agenda: a list of days
         c.AddRoundRect(1.5, 1.5, 13, 13, 1.2); c.Fill(kPaper, 255, true); c.Stroke(kInk, 1.1);
         for (double y : {4.5, 8.0, 11.5}) { c.AddRect(3.5, y - 1, 2, 2); c.Fill(kBlue); c.MoveTo(7, y); c.LineTo(12.5, y); }
         c.Stroke(kGrey, 1.2);
       }},
      {202, [](Canvas& c) { CalendarPage(c, kOrange); Letter(c, u"1", kInk, 6.5); }},
      {210, [](Canvas& c) { CalendarPage(c, kBlue); Grid(c, 4, 2, 2, 6.2, 12, 8.3); }},
      {207, [](Canvas& c) { CalendarPage(c, kGreen); Grid(c, 4, 3, 2, 6.2, 12, 8.3); }},
      {208, [](Canvas& c) { Box(c, true); }},
      {213, [](Canvas& c) {  // contacts: a card with a person
         c.AddRoundRect(1, 2.5, 14, 11, 1.2); c.Fill(kPaper, 255, true); c.Stroke(kInk, 1.1);
         Person(c, 5.5, 4, 0.65, kBlue);
         c.MoveTo(9.5, 6); c.LineTo(13, 6); c.MoveTo(9.5, 9); c.LineTo(13, 9);
         c.Stroke(kGrey, 1.2);
       }},
      {215, [](Canvas& c) { Magnifier(c); }},
      {270, [](Canvas& c) { c.AddCircle(8, 8, 7); c.Fill(kBlue); Letter(c, u"?", kPaper, 9); }},
      {273, [](Canvas& c) { Picture(c); }},
      {274, [](Canvas& c) {  // icons page: a grid of little icons
         const ColorRef colours[4] = {kRed, kGold, kGreen, kBlue};
         // i % 2 picks the column and i / 2 the row, 7 units apart, so i 3 lands at (8.5, 8.5).
         for (int i = 0; i < 4; ++i) { c.AddRoundRect(1.5 + (i % 2) * 7, 1.5 + (i / 2) * 7, 6, 6, 1.2); c.Fill(colours[i], 255, true); c.Stroke(kInk, 0.8); }
       }},
      {277, [](Canvas& c) {  // view order: stacked bars with arrows
         // The middle bar, at y 6.5, is the highlighted one.
         for (int i = 0; i < 3; ++i) { c.AddRect(1.5, 2 + i * 4.5, 8, 3); c.Fill(i == 1 ? kBlue : kLightGrey, 255, true); c.Stroke(kInk, 0.8); }
         c.MoveTo(13, 1.5); c.LineTo(15.5, 5); c.LineTo(10.5, 5); c.ClosePath();
         c.MoveTo(13, 14.5); c.LineTo(15.5, 11); c.LineTo(10.5, 11); c.ClosePath();
         c.Fill(kInk);
       }},
      {279, [](Canvas& c) {  // hourly status bar
         c.AddRect(1, 5, 14, 6); c.Fill(kPaper, 255, true); c.Stroke(kInk, 1.0);
         c.AddRect(4, 5.5, 3, 5); c.Fill(kBlue);
         c.AddRect(9, 5.5, 4, 5); c.Fill(kOrange);
         // Five ticks 3.25 units apart span x 1.5 to 14.5 below the bar.
         for (int i = 0; i <= 4; ++i) { c.MoveTo(1.5 + i * 3.25, 11.5); c.LineTo(1.5 + i * 3.25, 13.5); }
         c.Stroke(kInk, 0.8);
       }},
      {280, [](Canvas& c) { Gear(c); }},
  };
  return art;
}

// Bitmaps: 300 tile, 301 splash picture, 302 About heading, 303 About panel.
// Pictures with a transparent colour are drawn on pure green.
constexpr ColorRef kKey = Rgb(0, 255, 0);

// Opens its own canvas on the bitmap for one string, so each caller closes its shape canvas before
// calling it.
void TextOnKey(plat::gdi::Bitmap& b, double cx, double cy, const char16_t* text, double h, ColorRef color, bool bold) {
  // Smoothed edges over the key colour are cleaned up afterwards (Unfringe).
  Canvas c(b);
  c.TextCentred(cx, cy, text, h, bold, color);
}

void Unfringe(plat::gdi::Bitmap& b) {
  // Pixels that mix the key colour with the artwork become opaque artwork or key.
  for (int y = 0; y < b.Height(); ++y) {
    std::uint32_t* row = b.Row(y);
    for (int x = 0; x < b.Width(); ++x) {
      // The pixel is read as alpha, red, green, blue from the high byte down. Near-pure green,
      // with green above 200 and red and blue under 80, becomes the key. A pixel still greener
      // than both red and blue by over 60 has its green replaced by the larger of the two: (100,
      // 200, 90) becomes opaque (100, 100, 90).
      const std::uint32_t p = row[x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
      if (p == plat::gdi::ToPixel(kKey)) continue;
      if (g > 200 && r < 80 && bl < 80) row[x] = plat::gdi::ToPixel(kKey);
      else if (g > r + 60 && g > bl + 60) row[x] = 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(std::max(r, bl)) << 8) | bl;
    }
  }
  b.MarkDirty();
}

plat::gdi::Bitmap Tile() {
  // A 32 by 32 tile with two diagonal squares a shade darker and a dot at the centre of each.
  plat::gdi::Bitmap b(32, 32, plat::gdi::PixelFormat::Rgb);
  Canvas c(b);
  c.Clear(Rgb(224, 234, 248), 255);
  c.AddRect(0, 0, 16, 16); c.AddRect(16, 16, 16, 16);
  c.Fill(Rgb(214, 226, 244));
  c.AddCircle(8, 8, 1.2); c.AddCircle(24, 24, 1.2);
  c.Fill(Rgb(190, 208, 236));
  return b;
}

plat::gdi::Bitmap Splash() {
  plat::gdi::Bitmap b(240, 120, plat::gdi::PixelFormat::Rgb);
  {
    // The block closes this canvas before TextOnKey opens one on the same bitmap, and before
    // Unfringe reads the pixels.
    Canvas c(b);
    c.Clear(kKey, 255);
    c.AddRoundRect(4, 4, 232, 112, 14);
    c.FillVertical(Rgb(255, 255, 255), Rgb(214, 228, 248), 4, 116, true);
    c.Stroke(Rgb(24, 80, 170), 2);
    // The 16-unit logo scaled by 3.4 is about 54 pixels square and starts at (14, 30).
    c.Save(); c.Translate(14, 30); c.Scale(3.4, 3.4); Logo(c); c.Restore();
  }
  TextOnKey(b, 156, 52, u"Daymire", 19, Rgb(24, 64, 140), true);
  TextOnKey(b, 156, 86, u"calendar \u00b7 tasks \u00b7 contacts", 7, kGrey, false);
  // Unfringe runs after all the text, so it also cleans the text's smoothed edges.
  Unfringe(b);
  return b;
}

plat::gdi::Bitmap AboutHeading() {  // 302: drawn centred at the top of the About page
  plat::gdi::Bitmap b(160, 48, plat::gdi::PixelFormat::Rgb);
  {
    Canvas c(b);
    c.Clear(kKey, 255);
    // 16 times 2.5 is 40, so the logo fills the 48-pixel height with 4 pixels to spare above and
    // below.
    c.Save(); c.Translate(4, 4); c.Scale(2.5, 2.5); Logo(c); c.Restore();
  }
  TextOnKey(b, 100, 24, u"Daymire", 16, Rgb(24, 64, 140), true);
  Unfringe(b);
  return b;
}

plat::gdi::Bitmap AboutPanel() {  // 303: its size sets the About page's layout
  plat::gdi::Bitmap b(220, 160, plat::gdi::PixelFormat::Rgb);
  Canvas c(b);
  // Only the corners outside the rounded panel keep the key. No text is drawn, and no Unfringe
  // pass follows.
  c.Clear(kKey, 255);
  c.AddRoundRect(2, 2, 216, 156, 12);
  c.FillVertical(Rgb(250, 252, 255), Rgb(222, 233, 250), 2, 158, true);
  c.Stroke(Rgb(24, 80, 170), 2);
  // A thin rule crosses the panel at y 56.
  c.AddRect(14, 56, 192, 1.5);
  c.Fill(Rgb(170, 190, 225));
  return b;
}

// The ids are in ascending order, as ModuleIconIds's header comment states.
constexpr int kIconIds[] = {100, 200, 202, 207, 208, 210, 211, 213, 214, 215, 230, 231, 232, 233,
                            234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247,
                            248, 250, 251, 252, 253, 254, 255, 256, 270, 271, 272, 273, 274, 275,
                            276, 277, 279, 280, 281, 282, 283, 284, 285, 286, 287};

}  // namespace

plat::gdi::IconPtr ModuleIcon(int resourceId, int size) {
  // Sizes outside 1 to 256, and ids without artwork, give null before any bitmap is made.
  if (size < 1 || size > 256) return nullptr;
  const auto& art = Artwork();
  auto it = art.find(resourceId);
  if (it == art.end()) return nullptr;
  plat::gdi::Bitmap b(size, size, plat::gdi::PixelFormat::Argb);
  if (!b.Valid()) return nullptr;
  {
    Canvas c(b);
    if (!c.Valid()) return nullptr;
    // Scaling by size/16 maps the 16-unit grid onto the bitmap. At size 9 the factor is 0.5625, so
    // a 1.5-unit stroke comes out at about 0.84 pixels.
    c.Scale(size / 16.0, size / 16.0);
    it->second(c);
  }
  // The inner block has already closed the canvas by the time the bitmap becomes an icon.
  return plat::gdi::Icon::FromBitmap(b);
}

plat::gdi::Bitmap ModuleBitmap(int resourceId) {
  switch (resourceId) {
    case 300: return Tile();
    case 301: return Splash();
    case 302: return AboutHeading();
    case 303: return AboutPanel();
    // An unknown id gives a default Bitmap, which the image cache's Valid check then refuses.
    default: return plat::gdi::Bitmap();
  }
}

const int* ModuleIconIds(int* count) {
  // count may be null when only the pointer is wanted.
  if (count) *count = static_cast<int>(std::size(kIconIds));
  return kIconIds;
}

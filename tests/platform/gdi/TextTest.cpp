// Fonts, metrics, word wrap and text drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/gdi/Gdi.h"

namespace plat::gdi {
namespace {

// Builds a FontDesc from height, weight and face. If Font::Create gives an empty pointer,
// EXPECT_TRUE records a non-fatal failure and the test goes on. Callers pass negative heights,
// except one that asks for a cell height.
FontPtr MakeFont(int height, int weight = kFontWeightNormal, std::u16string face = u"Tahoma") {
  FontDesc d;
  d.height = height;
  d.weight = weight;
  d.face = std::move(face);
  FontPtr f = Font::Create(d);
  EXPECT_TRUE(f);
  return f;
}

// The box around every pixel that is not white (empty when none).
Rect InkBox(const Bitmap& b) {
  // The box starts inverted (left and top at the far edges, right and bottom at zero), so the
  // first non-white pixel sets all four sides through min and max. Right and bottom are exclusive:
  // a single dark pixel at (4,7) gives {4,7,5,8}.
  Rect box{b.Width(), b.Height(), 0, 0};
  bool any = false;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.GetPixel(x, y) != kWhite) {
        any = true;
        box = Rect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
      }
  // With no ink the inverted box would mean nothing, so an empty Rect is returned, and callers
  // check it with IsEmpty.
  return any ? box : Rect{};
}

// Unknown names and the empty name fall back to the default sans family. Names of known families
// map to the matching installed family.
TEST(GdiFont, FacesMapToInstalledFamilies) {
  EXPECT_EQ(ResolveFace(u"Tahoma"), "DejaVu Sans");
  EXPECT_EQ(ResolveFace(u"Segoe UI"), "DejaVu Sans");
  EXPECT_EQ(ResolveFace(u"Courier New"), "DejaVu Sans Mono");
  EXPECT_EQ(ResolveFace(u"Times New Roman"), "DejaVu Serif");
  // An installed family name matches even when written in lower case.
  EXPECT_EQ(ResolveFace(u"dejavu sans mono"), "DejaVu Sans Mono") << "installed names win, any case";
  EXPECT_EQ(ResolveFace(u"No Such Face 123"), "DejaVu Sans");
  EXPECT_EQ(ResolveFace(u""), "DejaVu Sans");
  auto families = InstalledFontFamilies();
  EXPECT_NE(std::find(families.begin(), families.end(), u"DejaVu Sans"), families.end());
  // is_sorted on u16string compares in lexicographic code-unit order.
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
}

// A negative height sets the character height: CharHeight is 12, and the cell height (ascent plus
// descent) is larger by the internal leading. A cell of 15 leaves a leading of 3.
TEST(GdiFont, MetricsFollowTheRequestedHeight) {
  FontPtr f12 = MakeFont(-12);
  const TextMetrics& m = f12->Metrics();
  EXPECT_EQ(f12->CharHeight(), 12);
  EXPECT_EQ(m.height, m.ascent + m.descent);
  EXPECT_EQ(m.internalLeading, m.height - 12);
  EXPECT_GE(m.internalLeading, 0);
  EXPECT_GE(m.externalLeading, 0);
  EXPECT_GT(m.aveCharWidth, 3);
  EXPECT_LT(m.aveCharWidth, 12);
  EXPECT_GE(m.maxCharWidth, m.aveCharWidth);

  FontPtr f24 = MakeFont(-24);
  // Doubling the character height roughly doubles the cell height, within 2 pixels for rounding.
  EXPECT_NEAR(f24->Metrics().height, 2 * m.height, 2);
  // A positive height asks for the cell height.
  FontPtr cell = MakeFont(20);
  // A positive 20 sets the cell height, so the metrics height is within 1 of 20, with no leading
  // added on top.
  EXPECT_NEAR(cell->Metrics().height, 20, 1);
  FontDesc huge;
  huge.height = -100000;
  // An out-of-range height makes Create return an empty pointer.
  EXPECT_FALSE(Font::Create(huge));
}

TEST(GdiFont, EqualDescriptionsShareOneFontAndStylesDiffer) {
  FontPtr a = MakeFont(-12);
  FontPtr b = MakeFont(-12);
  // Equal descriptions give the very same object, so fonts are shared by description.
  EXPECT_EQ(a.get(), b.get());
  FontPtr bold = MakeFont(-12, kFontWeightBold);
  EXPECT_NE(a.get(), bold.get());
  const std::u16string text = u"Weekly planning meeting";
  EXPECT_GT(MeasureText(*bold, text).cx, MeasureText(*a, text).cx);
  // ClearType rendering changes the pixels, never the measures.
  FontDesc ct = a->Desc();
  ct.quality = kFontQualityClearType;
  FontPtr clear = Font::Create(ct);
  ASSERT_TRUE(clear);
  EXPECT_NE(clear.get(), a.get());
  EXPECT_EQ(MeasureText(*clear, text).cx, MeasureText(*a, text).cx);
  EXPECT_EQ(WrapText(*clear, text, 70).size(), WrapText(*a, text, 70).size());
  FontPtr mono = MakeFont(-12, kFontWeightNormal, u"Courier New");
  // In the monospaced face narrow and wide letters advance equally, so four of each measure the
  // same.
  EXPECT_EQ(MeasureText(*mono, u"iiii").cx, MeasureText(*mono, u"MMMM").cx);
}

TEST(GdiText, ExtentsGrowWithTheText) {
  FontPtr f = MakeFont(-12);
  EXPECT_EQ(MeasureText(*f, u"").cx, 0);
  // Empty text has zero width but still the full cell height.
  EXPECT_EQ(MeasureText(*f, u"").cy, f->Metrics().height);
  const int one = MeasureText(*f, u"Calendar").cx;
  const int two = MeasureText(*f, u"Calendar Calendar").cx;
  EXPECT_GT(one, 20);
  // Two words are wider than twice one word because of the blank between them.
  EXPECT_GT(two, 2 * one);
  // There is one caret per code unit plus one for the end, so "abc" gives four carets, from 0 up
  // to the measured width.
  std::vector<int> carets = CaretPositions(*f, u"abc");
  ASSERT_EQ(carets.size(), 4u);
  EXPECT_EQ(carets[0], 0);
  EXPECT_TRUE(std::is_sorted(carets.begin(), carets.end()));
  EXPECT_EQ(carets[3], MeasureText(*f, u"abc").cx);
  // An x just past the caret before 'c' maps to offset 2; an x beyond the end stops at the length,
  // 3.
  EXPECT_EQ(OffsetAtX(*f, u"abc", carets[2] + 1), 2u);
  EXPECT_EQ(OffsetAtX(*f, u"abc", 1000), 3u);
  // A character counts when its right edge is at or left of the width. A width equal to carets[2]
  // fits 2; one pixel less fits only 1.
  EXPECT_EQ(FitCount(*f, u"abc", carets[2]), 2u);
  EXPECT_EQ(FitCount(*f, u"abc", carets[2] - 1), 1u);
  EXPECT_EQ(FitCount(*f, u"abc", 0), 0u);
  EXPECT_EQ(FitCount(*f, u"abc", 1000), 3u);
  // A surrogate pair: both halves share the pair's caret position.
  std::u16string pair = u"a\U0001F600b";
  std::vector<int> pc = CaretPositions(*f, pair);
  ASSERT_EQ(pc.size(), 5u);
  EXPECT_EQ(pc[1], pc[2]);
  // No offset and no fit count may land on 2, the gap between the two halves of the pair.
  EXPECT_NE(OffsetAtX(*f, pair, pc[2]), 2u) << "never inside a pair";
  EXPECT_NE(FitCount(*f, pair, pc[3] - 1), 2u);
}

TEST(GdiText, TextStaysInsideItsRectangle) {
  FontPtr f = MakeFont(-12);
  struct Case {
    unsigned flags;
    const char16_t* text;
  } cases[] = {
      {TextFlags::Left | TextFlags::SingleLine, u"Dentist"},
      {TextFlags::Center | TextFlags::VCenter | TextFlags::SingleLine, u"Dentist"},
      {TextFlags::Right | TextFlags::Bottom | TextFlags::SingleLine, u"Dentist"},
      {TextFlags::WordBreak, u"Lunch with the project team at the corner cafe"},
      {TextFlags::SingleLine, u"A subject far too long for the little box it is given"},
  };
  // Each case draws into a fresh white bitmap. The ink box must equal its own intersection with r,
  // which means it lies wholly inside r. The last case is a single line much longer than the box.
  for (const Case& c : cases) {
    Bitmap b(120, 60);
    b.Fill(kWhite);
    Dc dc(b);
    dc.SelectFont(f);
    // With a transparent background only glyph pixels turn from white.
    dc.SetBkMode(BkMode::Transparent);
    const Rect r{10, 10, 90, 50};
    dc.DrawText(c.text, r, c.flags);
    const Rect ink = InkBox(b);
    // An empty ink box would pass the containment check trivially, so ink is asserted first.
    ASSERT_FALSE(ink.IsEmpty()) << "flags " << c.flags;
    EXPECT_EQ(ink.Intersect(r), ink) << "flags " << c.flags;
  }
}

TEST(GdiText, AlignmentPlacesTheText) {
  FontPtr f = MakeFont(-12);
  // Draws "Mo" on one line across the full 200x60 bitmap with the given flags and returns its ink
  // box.
  auto inkOf = [&](unsigned flags) {
    Bitmap b(200, 60);
    b.Fill(kWhite);
    Dc dc(b);
    dc.SelectFont(f);
    dc.DrawText(u"Mo", Rect{0, 0, 200, 60}, flags | TextFlags::SingleLine);
    return InkBox(b);
  };
  const Rect left = inkOf(TextFlags::Left);
  const Rect center = inkOf(TextFlags::Center | TextFlags::VCenter);
  const Rect right = inkOf(TextFlags::Right | TextFlags::Bottom);
  // Left and top: the ink starts within 3 pixels of the left edge and ends above row 20.
  EXPECT_LT(left.left, 3);
  EXPECT_LT(left.bottom, 20);
  // The centred ink's midpoint is within 3 pixels of x 100 and 4 of y 30, the centre of 200x60.
  EXPECT_NEAR((center.left + center.right) / 2, 100, 3);
  EXPECT_NEAR((center.top + center.bottom) / 2, 30, 4);
  // Right and bottom: the ink reaches past x 196 and below y 50.
  EXPECT_GT(right.right, 196);
  EXPECT_GT(right.bottom, 50);
}

TEST(GdiText, OpaqueBackgroundFillsTheTextCell) {
  FontPtr f = MakeFont(-12);
  Bitmap b(100, 30);
  b.Fill(kWhite);
  Dc dc(b);
  dc.SelectFont(f);
  // In opaque mode the text cell is filled with the background colour. The text is two blanks in
  // white, so only that fill shows.
  dc.SetBkMode(BkMode::Opaque);
  dc.SetBkColor(Rgb(0, 0, 255));
  dc.SetTextColor(kWhite);
  dc.TextOut(5, 5, u"  ");
  // (6,6) lies inside the cell that starts at (5,5). The row at 5 plus the cell height is the
  // first below the cell, so it stays white.
  EXPECT_EQ(b.GetPixel(6, 6), Rgb(0, 0, 255));
  EXPECT_EQ(b.GetPixel(6, 5 + f->Metrics().height), kWhite);
  Rect clip{50, 0, 60, 30};
  // With the clip rectangle and true, the whole clip rectangle is filled, including rows far below
  // the text cell. (45,25) is outside it and stays white.
  dc.TextOut(40, 5, u"xx", &clip, true);
  EXPECT_EQ(b.GetPixel(55, 25), Rgb(0, 0, 255)) << "opaque rectangle filled";
  EXPECT_EQ(b.GetPixel(45, 25), kWhite);
}

TEST(GdiText, EndEllipsisShortensToFit) {
  FontPtr f = MakeFont(-12);
  const std::u16string text = u"Quarterly review of the regional budget";
  const int full = MeasureText(*f, text).cx;
  // The cut text is a prefix of the original plus three dots, and its measured width fits in the
  // limit.
  std::u16string cut = EllipsizeEnd(*f, text, full / 2);
  EXPECT_LT(cut.size(), text.size());
  EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
  EXPECT_EQ(text.substr(0, cut.size() - 3), cut.substr(0, cut.size() - 3));
  EXPECT_LE(MeasureText(*f, cut).cx, full / 2);
  // A width equal to the full measure fits, so the text comes back unchanged.
  EXPECT_EQ(EllipsizeEnd(*f, text, full), text) << "a text that fits stays";
  // Two pixels cannot even hold the dots, so the result is empty.
  EXPECT_EQ(EllipsizeEnd(*f, text, 2), u"");

  // Drawn without clipping, the ellipsis still keeps the ink inside.
  Bitmap b(200, 30);
  b.Fill(kWhite);
  Dc dc(b);
  dc.SelectFont(f);
  const Rect r{0, 0, full / 2, 30};
  // NoClip turns clipping off, so only the ellipsis keeps the ink left of r.right.
  dc.DrawText(text, r, TextFlags::SingleLine | TextFlags::EndEllipsis | TextFlags::NoClip);
  EXPECT_LE(InkBox(b).right, r.right);
}

TEST(GdiWrap, LinesGrowAsTheWidthShrinksAndMatchTheMeasure) {
  FontPtr f = MakeFont(-12);
  const std::u16string text =
      u"Discuss the new office layout with facilities and agree on moving dates for every team";
  int previous = 0;
  // Widths shrink step by step. previous starts at 0, so the first width only needs at least zero
  // lines.
  for (int width : {1000, 300, 200, 120, 80, 40}) {
    std::vector<TextLine> lines = WrapText(*f, text, width);
    EXPECT_GE(static_cast<int>(lines.size()), previous) << "width " << width;
    previous = static_cast<int>(lines.size());
    std::u16string joined;
    for (const TextLine& l : lines) {
      EXPECT_LE(l.width, width) << "width " << width;
      // Joining the line slices must give back the whole text, so the breaking blanks belong to
      // some line instead of being dropped.
      joined += text.substr(l.start, l.length);
    }
    EXPECT_EQ(joined, text) << "lines cover the text in order";
    // The measuring mode reports the same number of lines.
    Bitmap b(1, 1);
    Dc dc(b);
    dc.SelectFont(f);
    // CalcRect measures instead of drawing. It returns the height and writes it into r.bottom, so
    // a 1x1 bitmap is enough. Three lines in a cell of 15 would give 45.
    Rect r{0, 0, width, 0};
    const int h = dc.DrawText(text, r, TextFlags::WordBreak | TextFlags::CalcRect);
    EXPECT_EQ(h, static_cast<int>(lines.size()) * f->Metrics().height);
    EXPECT_EQ(r.bottom, h);
    EXPECT_EQ(WrappedTextHeight(*f, text, width), h);
  }
  // At 1000 pixels the sentence fits on one line; at 40 it needs at least 8.
  EXPECT_EQ(WrapText(*f, text, 1000).size(), 1u);
  EXPECT_GE(previous, 8);
}

TEST(GdiWrap, HardBreaksLongWordsAndEmptyText) {
  FontPtr f = MakeFont(-12);
  std::vector<TextLine> lines = WrapText(*f, u"one\r\ntwo\nthree", 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].start, 0u);
  EXPECT_EQ(lines[0].length, 3u);
  EXPECT_TRUE(lines[0].hardBreak);
  EXPECT_EQ(lines[1].start, 5u);
  EXPECT_EQ(lines[2].start, 9u);
  EXPECT_FALSE(lines[2].hardBreak);
  // A trailing line break opens an empty last line.
  EXPECT_EQ(WrapText(*f, u"end\n", 100).size(), 2u);
  EXPECT_EQ(WrapText(*f, u"", 100).size(), 1u);
  // A word wider than the width is broken inside.
  std::vector<TextLine> longWord = WrapText(*f, u"Supercalifragilisticexpialidocious", 60);
  EXPECT_GT(longWord.size(), 2u);
  for (const TextLine& l : longWord) EXPECT_LE(l.width, 60);
}

TEST(GdiText, DrawingFromSeveralThreadsGivesTheSameImages) {
  // Each paint thread draws into its own bitmap and copies it into a shared
  // surface under the surface lock; all results must equal the one painted alone.
  FontPtr f = MakeFont(-13);
  // Clears, draws the wrapped, ellipsized text, then a dashed line. i changes only the line's end
  // row (59 - i % 2), and every call here passes 0.
  auto paint = [&](Bitmap& b, int i) {
    Dc dc(b);
    dc.FillRect(Rect{0, 0, b.Width(), b.Height()}, kWhite);
    dc.SelectFont(f);
    dc.SetTextColor(Rgb(0, 0, 128));
    dc.DrawText(u"Team meeting about the budget and the plans", Rect{0, 0, 100, 60},
                TextFlags::WordBreak | TextFlags::EndEllipsis);
    dc.SetPen(Pen{kBlack, 1, PenStyle::Dash});
    dc.Line(0, 59, 100, 59 - i % 2);
  };
  Bitmap expected(100, 60);
  paint(expected, 0);
  // Four 100-pixel columns, one for each thread.
  Bitmap shared(400, 60);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        Bitmap own(100, 60);
        paint(own, 0);
        // Every seventh column of every row is compared with the picture painted alone. The
        // counter is atomic because four threads add to it.
        for (int y = 0; y < 60; ++y)
          for (int x = 0; x < 100; x += 7)
            if (own.GetPixel(x, y) != expected.GetPixel(x, y)) ++mismatches;
        // The origin and the clip rectangle both sit at the thread's column, so a Blit to (0,0)
        // lands only in that column.
        Dc out(shared, DcOptions{Point{t * 100, 0}, Rect{t * 100, 0, t * 100 + 100, 60}, true, {}});
        out.Blit(Rect{0, 0, 100, 60}, own, 0, 0);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  // The bitmap's lock is held while the shared surface is read back after all threads have joined;
  // it lasts to the end of the test.
  auto lock = shared.Lock();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(shared.GetPixel(t * 100 + 50, 30), expected.GetPixel(50, 30));
}

}  // namespace
}  // namespace plat::gdi

// Painting a full 480 x 640 frame the way the list views do: an off-screen
// bitmap of the area, about 40 rows of text with icons, separators and a
// selection, then one copy to the window surface.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace gdi = plat::gdi;

namespace {

// Builds a square ARGB icon whose two-pixel border stays all zero and whose inner square is filled
// with colour: for size 16, that is the 12 x 12 square from 2 to 13.
gdi::IconPtr MakeIcon(int size, std::uint32_t colour) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(size) * size, 0);
  for (int y = 2; y < size - 2; ++y)
    for (int x = 2; x < size - 2; ++x) px[static_cast<std::size_t>(y) * size + x] = colour;
  return gdi::Icon::FromArgb(size, size, px.data());
}

struct Scene {
  gdi::FontPtr text = gdi::Font::Create(gdi::FontDesc{-12, 400, false, false, false, 0, u"Tahoma"});
  gdi::FontPtr header = gdi::Font::Create(gdi::FontDesc{-12, 700, false, false, false, 0, u"Tahoma"});
  gdi::IconPtr icons[3] = {MakeIcon(16, 0xFFCC2020u), MakeIcon(16, 0xC02060E0u), MakeIcon(16, 0xFF20A020u)};
  std::vector<std::u16string> subjects;
  Scene() {
    const char16_t* base[] = {u"Weekly team meeting in the large conference room",
                              u"Dentist", u"Call the insurance about the claim from March",
                              u"Lunch with Alex", u"Review the quarterly budget and prepare notes",
                              u"Pick up the parcel"};
    // The 40 subjects cycle through the six base texts: row 7 gets base[1].
    for (int i = 0; i < 40; ++i) subjects.push_back(base[i % 6]);
  }
};

// Clears the whole bitmap, then lays out up to 40 rows from the top. Every eighth row (0, 8, 16,
// ...) is drawn as a day header instead of an item. The loop stops early once y reaches the
// bitmap's height.
void PaintFrame(Scene& s, gdi::Bitmap& offscreen, bool wrap) {
  gdi::Dc dc(offscreen);
  const int W = offscreen.Width();
  dc.FillRect(gdi::Rect{0, 0, W, offscreen.Height()}, gdi::Rgb(255, 255, 255));
  dc.SetBkMode(gdi::BkMode::Transparent);
  // The line height is the font height plus its external leading; item rows add 4 pixels to it.
  const int line = s.text->Metrics().height + s.text->Metrics().externalLeading;
  int y = 0;
  for (int i = 0; i < 40 && y < offscreen.Height(); ++i) {
    if (i % 8 == 0) {
      gdi::Rect h{1, y + 1, W - 1, y + line + 4};
      dc.FillRect(h, gdi::Rgb(200, 210, 230));
      dc.FrameRect(h, gdi::Rgb(120, 130, 160));
      dc.SelectFont(s.header);
      dc.SetTextColor(gdi::Rgb(0, 0, 64));
      dc.DrawText(u"Monday, 14 March 2026", h.Deflate(4, 0), gdi::TextFlags::SingleLine | gdi::TextFlags::VCenter);
      // The next row starts one pixel below the header.
      y = h.bottom + 1;
      continue;
    }
    dc.SelectFont(s.text);
    const int rowHeight = line + 4;
    gdi::Rect row{0, y, W, y + rowHeight};
    // Row 3 shows the selection: a dark fill inset by 1, then a light fill inset by 2, which
    // leaves a one-pixel dark frame.
    if (i == 3) {
      dc.FillRect(row.Deflate(1, 1), gdi::Rgb(40, 80, 160));
      dc.FillRect(row.Deflate(2, 2), gdi::Rgb(220, 230, 255));
    }
    dc.FillRect(gdi::Rect{3, y + 2, 7, y + rowHeight - 2}, gdi::Rgb(0, 90, 200));
    int x = 10;
    // The three icons sit 18 pixels apart from x = 10, so the subject starts at 10 + 3 * 18 + 4 =
    // 68.
    for (const auto& icon : s.icons) {
      dc.DrawIcon(*icon, x, y + (rowHeight - 16) / 2);
      x += 18;
    }
    dc.SetTextColor(gdi::Rgb(0, 0, 0));
    const unsigned flags = wrap ? gdi::TextFlags::WordBreak
                                : gdi::TextFlags::SingleLine | gdi::TextFlags::VCenter | gdi::TextFlags::EndEllipsis;
    // The subject ends at W - 60, which leaves room for the time column from W - 56 to W - 4.
    dc.DrawText(s.subjects[static_cast<std::size_t>(i)], gdi::Rect{x + 4, y + 2, W - 60, y + rowHeight - 2}, flags);
    dc.DrawText(u"10:30", gdi::Rect{W - 56, y, W - 4, y + rowHeight},
                gdi::TextFlags::SingleLine | gdi::TextFlags::Right | gdi::TextFlags::VCenter);
    dc.SetPen(gdi::Pen{gdi::Rgb(160, 160, 160), 1, gdi::PenStyle::Dash});
    dc.Line(6, y + rowHeight - 1, W - 6, y + rowHeight - 1);
    y += rowHeight;
  }
}

// Each iteration paints into the off-screen bitmap and then copies it to the window bitmap through
// a Dc opened with lock set, which is the frame's full cost.
void BM_PaintFrame480x640(benchmark::State& state) {
  Scene scene;
  gdi::Bitmap offscreen(480, 640);
  gdi::Bitmap window(480, 640);
  for (auto _ : state) {
    PaintFrame(scene, offscreen, state.range(0) != 0);
    gdi::DcOptions locked;
    locked.lock = true;
    gdi::Dc out(window, locked);
    out.Blit(gdi::Rect{0, 0, 480, 640}, offscreen, 0, 0);
    benchmark::DoNotOptimize(window.GetPixel(100, 100));
  }
  state.SetLabel(state.range(0) ? "wrapped rows" : "single-line rows with ellipsis");
}
BENCHMARK(BM_PaintFrame480x640)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The off-screen bitmap is never painted and the Dc is opened without lock, so this times the copy
// alone.
void BM_BlitOnly480x640(benchmark::State& state) {
  gdi::Bitmap offscreen(480, 640);
  gdi::Bitmap window(480, 640);
  for (auto _ : state) {
    gdi::Dc out(window);
    out.Blit(gdi::Rect{0, 0, 480, 640}, offscreen, 0, 0);
    benchmark::DoNotOptimize(window.GetPixel(1, 1));
  }
}
BENCHMARK(BM_BlitOnly480x640)->Unit(benchmark::kMicrosecond);

void BM_WrapSubject(benchmark::State& state) {
  Scene scene;
  const std::u16string text = u"Discuss the new office layout with facilities and agree on moving dates for every team";
  // Wraps a single long subject to a width of 200 pixels in the plain text font.
  for (auto _ : state) benchmark::DoNotOptimize(gdi::WrapText(*scene.text, text, 200));
}
BENCHMARK(BM_WrapSubject)->Unit(benchmark::kMicrosecond);

}  // namespace

// The window system's costs: a full-screen repaint through invalidation, the
// erase step and PaintScope (40 lines of text with icons on a 480x640
// screen), and a message sent to a window of another thread.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Icon.h"
#include "platform/testkit/Driver.h"
#include "platform/window/Window.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// The window system is reset at the start and end, so windows and classes do not carry over
// between benchmarks.
void BM_FullScreenRepaint(benchmark::State& state) {
  ui::ResetForTests();
  ui::SetInputThread();
  ui::MakeScreen(480, 640);
  std::vector<std::uint32_t> px(16 * 16, 0xFF2060C0u);
  gdi::IconPtr icon = gdi::Icon::FromArgb(16, 16, px.data());
  auto font = gdi::Font::Create(gdi::SystemFontDesc(192));
  std::vector<std::u16string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back(u"09:" + std::u16string(i < 10 ? u"0" : u"") + std::u16string(1, u'0' + i % 10) + u"  Meeting about the quarterly figures");
  // The procedure captures font, icon and lines by reference; they live until this function
  // returns, which is after the final reset. Forty rows of 16 pixels fill the 640-pixel height
  // exactly. Icons sit at x 4 to 20, and text starts at x 24.
  ui::DefineClass(ui::WindowClass{u"bench", [&](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                  if (m != ui::msg::Paint) return ui::DefaultProc(w, m, wp, lp);
                                  ui::PaintScope ps(w);
                                  gdi::Dc& dc = ps.dc();
                                  dc.SelectFont(font);
                                  dc.SetBkMode(gdi::BkMode::Transparent);
                                  for (int i = 0; i < 40; ++i) {
                                    dc.DrawIcon(*icon, 4, i * 16);
                                    dc.TextOut(24, i * 16, lines[static_cast<std::size_t>(i)]);
                                  }
                                  return 0;
                                },
                                0xFFFFFF});
  ui::WindowParams s;
  s.className = u"bench";
  s.style = ui::style::Visible;
  s.rect = ui::Rect{0, 0, 480, 640};
  ui::WindowId w = ui::MakeWindow(s);
  // The pump drains whatever creating the window queued, so the loop times only the work its own
  // invalidations cause.
  ui::PumpPending();
  for (auto _ : state) {
    ui::Invalidate(w);
    ui::PumpPending();
  }
  ui::ResetForTests();
}
BENCHMARK(BM_FullScreenRepaint)->Unit(benchmark::kMillisecond);

void BM_SendAcrossThreads(benchmark::State& state) {
  ui::ResetForTests();
  ui::WindowId w;
  {
    plat::testkit::UiThread uiThread;
    // The window is created on UiThread's thread, so each Send from the benchmark thread crosses
    // threads. w is declared outside the lambda so the lambda can assign it.
    uiThread.Call([&] {
      ui::DefineClass(ui::WindowClass{u"echo", [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                      return m == ui::msg::User ? static_cast<std::intptr_t>(wp) : ui::DefaultProc(w, m, wp, lp);
                                    }});
      ui::WindowParams s;
      s.className = u"echo";
      w = ui::MakeWindow(s);
    });
    std::uintptr_t i = 0;
    // The echo window returns wp, so every Send yields the counter value ++i.
    for (auto _ : state) benchmark::DoNotOptimize(ui::Send(w, ui::msg::User, ++i));
  }
  ui::ResetForTests();
}
BENCHMARK(BM_SendAcrossThreads)->Unit(benchmark::kMicrosecond);

}  // namespace

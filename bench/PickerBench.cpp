// The pickers' frames at 480x640 (192 dots per inch) and 240x320 (96): the
// date picker (month selector and day grid), the time picker and the reminder
// picker, each painted whole through the window system as their dialog shows
// them (goal: 2 ms or less a frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "editing/DayGrid.h"
#include "editing/FieldSelector.h"
#include "editing/MonthSelector.h"
#include "editing/ReminderSelector.h"
#include "editing/SelectorMessages.h"
#include "editing/TimeSelector.h"
#include "platform/controls/Controls.h"
#include "platform/locale/Locale.h"
#include "platform/window/Window.h"

namespace ui = plat::ui;

namespace {

// Records the owner window and the screen size used to place the picker controls.
struct Screen {
  ui::WindowId owner;
  int width = 0, height = 0;
};

// One screen at a time, made on the benchmark's thread (the window thread).
Screen MakeScreenFor(int width, int height, int dpi) {
  // Each benchmark resets all window state, then sets the controls' dpi and the locale before the
  // screen exists and the picker classes are registered.
  ui::ResetForTests();
  ui::SetControlsDpi(dpi);
  plat::locale::SetCurrentLocale("en-US");
  ui::MakeScreen(width, height);
  RegisterReminderSelector(true);
  RegisterTimeSelector(true);
  CMonthSelector::Register(true);
  CDayGrid::Register(true);
  ui::DefineClass(ui::WindowClass{u"benchowner", ui::DefaultProc, 0xFFFFFF});
  ui::WindowParams p;
  p.className = u"benchowner";
  p.style = ui::style::Visible;
  p.rect = ui::Rect{0, 0, width, height};
  Screen s;
  s.owner = ui::MakeWindow(p);
  s.width = width;
  s.height = height;
  return s;
}

// Makes a visible child of the owner with a tab stop and the given control id.
ui::WindowId Child(const Screen& s, const char16_t* cls, int id, const ui::Rect& r) {
  ui::WindowParams p;
  p.className = cls;
  p.style = ui::style::Child | ui::style::Visible | ui::style::TabStop;
  p.parent = s.owner;
  p.rect = r;
  p.controlId = id;
  return ui::MakeWindow(p);
}

// Sends the size message. The reply carries the width in its low word and the height in its high
// word, and the rectangle is centred across the screen width: a width of 480 and a cx of 300 give
// a left edge of 90.
ui::Rect Preferred(ui::WindowId w, std::uint32_t sizeMessage, int width, int top) {
  const auto size = static_cast<std::uintptr_t>(ui::Send(w, sizeMessage, 0, 0));
  const int cx = static_cast<int>(ui::LowWord(size)), cy = static_cast<int>(ui::HighWord(size));
  return ui::Rect::FromSize((width - cx) / 2, top, cx, cy);
}

// Each iteration invalidates and then updates every window in turn, so each iteration paints one
// whole frame of every control.
void Frame(benchmark::State& state, const std::vector<ui::WindowId>& windows) {
  for (auto _ : state) {
    for (ui::WindowId w : windows) {
      ui::Invalidate(w);
      ui::UpdateNow(w);
    }
  }
  state.SetLabel("one frame");
}

void BM_DatePickerFrame(benchmark::State& state) {
  // The height is four thirds of the width, so 480 gives 640 and 240 gives 320; the dpi is 192
  // only at width 480 and 96 otherwise.
  const int width = static_cast<int>(state.range(0)), height = width * 4 / 3, dpi = width == 480 ? 192 : 96;
  Screen s = MakeScreenFor(width, height, dpi);
  // The controls start with a height of 10 and are placed at their real size once the month
  // selector reports its size.
  const ui::WindowId month = Child(s, kMonthSelectorClass, kMonthSelectorControlId, ui::Rect{0, 0, width, 10});
  const ui::WindowId grid = Child(s, kDayGridClass, kDayGridControlId, ui::Rect{0, 0, width, 10});
  const ui::Rect m = Preferred(month, kMsgMonthSize, width, ui::Scaled(23));
  ui::Place(month, m);
  // The grid sits below the month selector with a gap of Scaled(2), margins of Scaled(5) at each
  // side, and ends Scaled(30) above the bottom.
  ui::Place(grid, ui::Rect{ui::Scaled(5), m.bottom + ui::Scaled(2), width - ui::Scaled(5), height - ui::Scaled(30)});
  CDayGrid::Of(grid)->SetDate(46091);
  // Focus is given before the loop, so no focus change happens inside a timed frame.
  ui::SetFocusTo(grid);
  Frame(state, {month, grid});
}

void BM_TimePickerFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = width * 4 / 3, dpi = width == 480 ? 192 : 96;
  Screen s = MakeScreenFor(width, height, dpi);
  const ui::WindowId sel = Child(s, kTimeSelectorClass, kSelectorControlId, ui::Rect{0, 0, width, 10});
  ui::Place(sel, Preferred(sel, kMsgSelectorSize, width, ui::Scaled(30)));
  ui::SetFocusTo(sel);
  Frame(state, {sel});
}

void BM_ReminderPickerFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = width * 4 / 3, dpi = width == 480 ? 192 : 96;
  Screen s = MakeScreenFor(width, height, dpi);
  const ui::WindowId sel = Child(s, kReminderSelectorClass, kSelectorControlId, ui::Rect{0, 0, width, 10});
  ui::Place(sel, Preferred(sel, kMsgSelectorSize, width, ui::Scaled(30)));
  ui::SetFocusTo(sel);
  Frame(state, {sel});
}

}  // namespace

// Each picker runs at width 480 and at width 240; the width also picks the height and dpi.
BENCHMARK(BM_DatePickerFrame)->Arg(480)->Arg(240)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimePickerFrame)->Arg(480)->Arg(240)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReminderPickerFrame)->Arg(480)->Arg(240)->Unit(benchmark::kMicrosecond);

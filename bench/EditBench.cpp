// Typing into a text box: one character typed (and taken back) in a
// multi-line box holding a 100 KB note, with the repaint that follows; and
// the same in a one-line box of 4000 characters.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/controls/Edit.h"
#include "platform/window/Window.h"

namespace ui = plat::ui;

namespace {

std::u16string Note(std::size_t size, const char16_t* line) {
  std::u16string text;
  while (text.size() < size) text += line;
  return text;
}

void TypeInto(benchmark::State& state, std::uint32_t style, const std::u16string& text) {
  ui::ResetForTests();
  ui::SetInputThread();
  ui::MakeScreen(480, 640);
  ui::DefineClass(ui::WindowClass{u"bench", ui::DefaultProc, 0xFFFFFF});
  ui::WindowParams s;
  s.className = u"bench";
  s.style = ui::style::Visible;
  s.rect = ui::Rect{0, 0, 480, 640};
  ui::WindowId owner = ui::MakeWindow(s);
  ui::WindowId edit = ui::MakeEdit(owner, ui::Rect{0, 0, 480, 600}, 1, style, text);
  ui::SetFocusTo(edit);
  ui::EditSetSelection(edit, text.size() / 2, text.size() / 2);
  ui::PumpPending();
  for (auto _ : state) {
    ui::Send(edit, ui::msg::Char, u'x', 1);
    ui::PumpPending();
    ui::Send(edit, ui::msg::Char, 8, 1);
    ui::PumpPending();
  }
  ui::ResetForTests();
}

void BM_TypeInLongNote(benchmark::State& state) {
  TypeInto(
      state, ui::editstyle::Multiline | ui::editstyle::WantReturn,
      Note(100 * 1024, u"Lorem ipsum dolor sit amet, \U0001F600 \u05E9\u05DC\u05D5\u05DD consectetur\r\n"));
}
BENCHMARK(BM_TypeInLongNote)->Unit(benchmark::kMillisecond);

void BM_TypeInLongLine(benchmark::State& state) {
  TypeInto(state, 0, Note(4000, u"Lunch with the whole team "));
}
BENCHMARK(BM_TypeInLongLine)->Unit(benchmark::kMillisecond);

}  // namespace

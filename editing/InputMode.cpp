/*
 * Sets and remembers a text box's input mode, only on a keypad device. It reads the preference and
 * the last mode from the given option store or, when none is given, from the text picker services.
 * InputModeFor turns the preference into a mode and capitalisation, and ApplyInputMode sends them
 * to the box. RememberInputMode writes the box's mode back as 3 or 0, and ApplyLastInputMode
 * restores that value.
 */
#include "editing/InputMode.h"

#include "editing/TextPickerServices.h"
#include "platform/controls/Edit.h"
#include "platform/device/Device.h"
#include "settings/Option.h"
#include "settings/OptionStore.h"

namespace ui = plat::ui;

namespace {

COptionStore* Store(COptionStore* given) { return given ? given : CurrentTextPickerServices().settings; }

bool Keypad() { return plat::device::Current().IsSmartphone(); }

// With no store the last mode counts as spell (0).
std::uint32_t LastMode(COptionStore* s) { return s ? s->Number(u"App.InputModeLast", 0) : 0; }

}  // namespace

InputModeChoice InputModeFor(std::uint32_t preference, std::uint32_t lastMode) {
  // Out-of-range values such as 9 fall back to 0, plain spelling.
  if (preference > 8) preference = 0;
  InputModeChoice c;
  // The tens-like split: 7 gives group 2 (the mode used last) and caps 1 (capital first letter).
  std::uint32_t group = preference / 3;
  std::uint32_t caps = preference % 3;
  if (group == 0)
    c.mode = ui::inputmode::Spell;
  else if (group == 1)
    c.mode = ui::inputmode::Predictive;
  else
    c.mode = lastMode == 3 ? ui::inputmode::Predictive : ui::inputmode::Spell;
  c.capitalFirst = caps >= 1;
  c.capitalEveryWord = caps == 2;
  return c;
}

void ApplyInputMode(ui::WindowId box, COptionStore* settings) {
  if (!Keypad() || !box) return;
  COptionStore* s = Store(settings);
  InputModeChoice c = InputModeFor(s ? s->Number(u"App.InputModePref", 0) : 0, LastMode(s));
  auto [a, b] = ui::EditSelection(box);
  // An empty box counts as the start whatever the selection says.
  bool atStart = ui::Text(box).empty() || (a == 0 && b == 0);
  bool shift = c.capitalFirst && atStart;
  // The lParam turns the shift on for the next letter.
  ui::Send(box, ui::editmsg::SetInputMode, static_cast<std::uintptr_t>(c.mode), shift ? 1 : 0);
  // Bit 1 asks for a capital first letter, bit 2 for a capital every word.
  ui::Send(box, ui::editmsg::SetCapitalise, (c.capitalFirst ? 1u : 0u) | (c.capitalEveryWord ? 2u : 0u));
}

void RememberInputMode(ui::WindowId box, COptionStore* settings) {
  if (!Keypad() || !box) return;
  COptionStore* s = Store(settings);
  if (!s) return;
  // Only the low byte of the reply is compared with the mode constants.
  int mode = static_cast<int>(ui::Send(box, ui::editmsg::GetInputMode) & 0xFF);
  // The value is written only when the option already exists; a missing option is not created.
  if (COption* o = s->FindByKey(u"App.InputModeLast"))
    o->FromVariant(COptionValue::Number(mode == ui::inputmode::Predictive ? 3 : 0));
}

void ApplyLastInputMode(ui::WindowId box, COptionStore* settings) {
  if (!Keypad() || !box) return;
  COptionStore* s = Store(settings);
  int mode = LastMode(s) == 3 ? ui::inputmode::Predictive : ui::inputmode::Spell;
  std::intptr_t cur = ui::Send(box, ui::editmsg::GetInputMode);
  // Bit 0x100 of the current reply is passed on in the lParam, the slot ApplyInputMode uses for
  // the shift.
  ui::Send(box, ui::editmsg::SetInputMode, static_cast<std::uintptr_t>(mode), (cur & 0x100) ? 1 : 0);
}

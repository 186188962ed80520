// The input mode of text boxes on a keypad device: ApplyInputMode when a box
// gets its text, RememberInputMode when it loses the focus. Both do nothing
// on a touch device.
//
// "App.InputModePref" (values outside 0 to 8 count as 0) chooses:
//   0 spell, 1 spell with a capital first letter, 2 spell with a capital
//   every word; 3, 4, 5 the same predictive; 6, 7, 8 the same in the mode
//   used last ("App.InputModeLast" 3: predictive, else spell).
// The shift is on for the next letter when a capital first letter is wanted
// and the caret stands at the start with nothing selected.
//
// Threads: the window thread.
#pragma once

#include "platform/window/Window.h"

class COptionStore;

// The input mode and capitalisation a preference value asks for.
struct InputModeChoice {
  int mode = 0;  // plat::ui::inputmode::Spell or Predictive
  bool capitalFirst = false;
  bool capitalEveryWord = false;
};
InputModeChoice InputModeFor(std::uint32_t preference, std::uint32_t lastMode);

// With the settings of the text picker services when `settings` is null.
void ApplyInputMode(plat::ui::WindowId box, COptionStore* settings = nullptr);
void RememberInputMode(plat::ui::WindowId box, COptionStore* settings = nullptr);
// The box's input mode set to the one used last (a box of the editors gaining
// the focus on a keypad device).
void ApplyLastInputMode(plat::ui::WindowId box, COptionStore* settings = nullptr);

/*
 * Runs the reminder-time picker for an appointment. Run clamps the starting minutes to zero or
 * more, registers the selector window class if it is not yet registered, and shows the picker.
 * While the picker is up, SetSelectorValue pushes shown_ into the selector and ReadSelectorValue
 * pulls the user's minutes back into chosen_. Run returns 0 when the picker does not end with 1;
 * otherwise it fills the outputs and returns 1.
 */
#include "editing/ApptRemindSelectDlg.h"

#include <algorithm>
#include <cstdint>

#include "editing/ReminderSelector.h"
#include "editing/SelectorMessages.h"

namespace ui = plat::ui;

CApptRemindSelectDlg::CApptRemindSelectDlg() : CSelectorPickerDlg(kReminderSelectorClass, 1) {}

int CApptRemindSelectDlg::Run(ui::WindowId parent, int minutes, const std::u16string& title, int* outMinutes,
                              bool noneAllowed, bool* outNone) {
  // A negative input is clamped, so −5 shows as 0.
  shown_ = std::max(0, minutes);
  chosen_ = shown_;
  if (!CReminderSelector::IsSelectorClassRegistered(kReminderSelectorClass)) RegisterReminderSelector(true);
  if (RunPicker(parent, title, noneAllowed) != 1) return 0;
  if (outNone) *outNone = NoneChosen();
  // When none is chosen, outMinutes gets the starting value rather than the one edited in the
  // selector.
  if (outMinutes) *outMinutes = NoneChosen() ? shown_ : chosen_;
  return 1;
}

void CApptRemindSelectDlg::SetSelectorValue(ui::WindowId selector) {
  ui::Send(selector, kMsgSelectorSet, static_cast<std::uintptr_t>(shown_), 0);
}

void CApptRemindSelectDlg::ReadSelectorValue(ui::WindowId selector) {
  std::int32_t minutes = 0;
  // The selector writes the minutes through the pointer passed in wp. chosen_ changes only when
  // the reply is 1, and it is clamped at 0.
  if (ui::Send(selector, kMsgSelectorGet, reinterpret_cast<std::uintptr_t>(&minutes), 0) == 1)
    chosen_ = std::max<std::int32_t>(0, minutes);
}

/*
 * Runs a modal time picker on top of CSelectorPickerDlg. Run fixes the starting minute of the day
 * in shown_ and chosen_, registers the time selector class if it is missing, then runs the picker.
 * The SetSelectorValue and ReadSelectorValue overrides move that value into the selector window
 * and back out of it, as a plat::LocalTime, through kMsgSelectorSet and kMsgSelectorGet.
 */
#include "editing/TimeSelectDlg.h"

#include "base/FontSet.h"
#include "editing/SelectorMessages.h"
#include "editing/TimeSelector.h"
#include "platform/time/Clock.h"

namespace ui = plat::ui;

CTimeSelectDlg::CTimeSelectDlg() : CSelectorPickerDlg(kTimeSelectorClass, CFontSet::kStyleAlwaysBold) {}

int CTimeSelectDlg::Run(ui::WindowId parent, int minutes, const std::u16string& title, int* outMinutes,
                        bool useNow, bool noneAllowed, bool* outNone) {
  if (useNow) {
    const plat::LocalTime now = plat::Clock::Now();
    shown_ = now.hour * 60 + now.minute;
  } else {
    // A value outside 0..1439 falls back to 720, which is 12:00. For example, -5 or 1440 both show
    // noon.
    shown_ = minutes >= 0 && minutes < 1440 ? minutes : 720;
  }
  chosen_ = shown_;
  if (!CTimeSelector::IsSelectorClassRegistered(kTimeSelectorClass)) RegisterTimeSelector(true);
  if (RunPicker(parent, title, noneAllowed) != 1) return 0;
  if (outNone) *outNone = NoneChosen();
  // When None was picked, the caller gets back the time first shown, not the one read from the
  // selector.
  if (outMinutes) *outMinutes = NoneChosen() ? shown_ : chosen_;
  return 1;
}

void CTimeSelectDlg::SetSelectorValue(ui::WindowId selector) {
  plat::LocalTime t;
  t.hour = shown_ / 60;
  t.minute = shown_ % 60;
  ui::Send(selector, kMsgSelectorSet, 0, reinterpret_cast<std::intptr_t>(&t));
}

void CTimeSelectDlg::ReadSelectorValue(ui::WindowId selector) {
  plat::LocalTime t;
  // Only a reply of 1 is taken, and CTimeSelector returns 1 for a get. Any other reply leaves
  // chosen_ at the value first shown.
  if (ui::Send(selector, kMsgSelectorGet, 0, reinterpret_cast<std::intptr_t>(&t)) == 1)
    chosen_ = t.hour * 60 + t.minute;
}

/*
 * Run shows one category's time window as six option rows in a modal dialog and writes the result
 * back to the caller's TimeWindow only when it differs. The rows are a weekday yes/no with its
 * from and to times, then the same three for the weekend. Run must set up the store and each row
 * with its Init call before any SetValue, because SetValue acts on rows that Init has bound to
 * store_. After the dialog closes, Value turns the rows back into a TimeWindow. Value drops any
 * range that is switched off or whose end is not after its start. OnInitDialog and PopulateOptions
 * are the base dialog's hooks: the first adds the menu bar and the second lists the rows in
 * display order.
 */
#include "pim/dialogs/TimeWindowDlg.h"

#include "base/Language.h"
#include "platform/controls/Menu.h"

namespace ui = plat::ui;

namespace {

constexpr int kLabelWeekday = 4202, kLabelWeekend = 4203, kLabelFrom = 4307, kLabelTo = 4308;

// Copies the loaded text into an owned string, so the result does not depend on how long
// LoadText's view stays valid.
std::u16string Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

}  // namespace

bool CTimeWindowDlg::Run(ui::WindowId owner, const std::u16string& category, TimeWindow& window) {
  // The text source has to be in place before the Init calls below, which pass label ids that the
  // store resolves through it.
  store_.SetTextSource([](int id) { return Label(static_cast<std::uint32_t>(id)); });
  weekday_.InitYesNo(&store_, true, 1, u"Weekday", kLabelWeekday, false, true);
  weekdayFrom_.InitTime(&store_, true, 2, u"Weekday.From", kLabelFrom, 480, {}, false, kLabelFrom);
  weekdayTo_.InitTime(&store_, true, 3, u"Weekday.To", kLabelTo, 1020, {}, false, kLabelTo);
  weekend_.InitYesNo(&store_, true, 4, u"Weekend", kLabelWeekend, false, true);
  weekendFrom_.InitTime(&store_, true, 5, u"Weekend.From", kLabelFrom, 600, {}, false, kLabelFrom);
  weekendTo_.InitTime(&store_, true, 6, u"Weekend.To", kLabelTo, 900, {}, false, kLabelTo);
  // A range that is not valid sets only the yes/no row; its from and to rows keep the defaults
  // given to InitTime above.
  weekday_.SetValue(window.weekdayValid ? 1 : 0);
  if (window.weekdayValid) {
    weekdayFrom_.SetValue(static_cast<std::uint32_t>(window.weekdayFrom));
    weekdayTo_.SetValue(static_cast<std::uint32_t>(window.weekdayTo));
  }
  weekend_.SetValue(window.weekendValid ? 1 : 0);
  if (window.weekendValid) {
    weekendFrom_.SetValue(static_cast<std::uint32_t>(window.weekendFrom));
    weekendTo_.SetValue(static_cast<std::uint32_t>(window.weekendTo));
  }
  // DoModal's result is not checked, so Done and Back both reach the read-back below. The title is
  // text 1050 followed by the category in parentheses.
  DoModal(owner, kDialogTemplateCaptioned, Label(1050) + u" (" + category + u")", true, 200);
  const TimeWindow chosen = Value();
  // TimeWindow equality decides the result: no change returns false and leaves `window` untouched.
  if (chosen == window) return false;
  window = chosen;
  return true;
}

// Value clears the times of any range that is off or invalid, so two windows that differ only in
// unused times compare equal. Example: weekday set to yes with from 600 and to 600 is not valid,
// so it becomes weekdayValid false with 0/0. enabled is true when at least one range survives.
TimeWindow CTimeWindowDlg::Value() const {
  TimeWindow w;
  w.weekdayFrom = static_cast<int>(weekdayFrom_.GetValue());
  w.weekdayTo = static_cast<int>(weekdayTo_.GetValue());
  w.weekdayValid = weekday_.IsYes() && w.weekdayFrom < w.weekdayTo;
  w.weekendFrom = static_cast<int>(weekendFrom_.GetValue());
  w.weekendTo = static_cast<int>(weekendTo_.GetValue());
  w.weekendValid = weekend_.IsYes() && w.weekendFrom < w.weekendTo;
  if (!w.weekdayValid) w.weekdayFrom = w.weekdayTo = 0;
  if (!w.weekendValid) w.weekendFrom = w.weekendTo = 0;
  w.enabled = w.weekdayValid || w.weekendValid;
  return w;
}

std::intptr_t CTimeWindowDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                           unsigned flags) {
  // The base handler runs first, and then the menu bar is added to the dialog it has set up.
  CSettingsDlg_Base::OnInitDialog(w, wparam, lparam, flags);
  CreateMenuBar(w, BuildPageMenu(false, 0));
  return 1;
}

void CTimeWindowDlg::PopulateOptions(ui::WindowId, std::uintptr_t, std::intptr_t) {
  // The order of this list is the order of the rows on screen, each yes/no row followed by its
  // from and to rows.
  for (COption* o : std::initializer_list<COption*>{&weekday_, &weekdayFrom_, &weekdayTo_, &weekend_,
                                                    &weekendFrom_, &weekendTo_})
    rows_.AddOptionRow(o);
}

/*
 * Supplies the date, time and duration editors that option lists open. Each editor casts the
 * option to its own class and returns an unchanged result when the cast fails or the picker is
 * left. The date picker is always opened through PickDateWithSettings, which reads its settings
 * from the current store on each call.
 */
#include "settings/pages/PickerOptionEditors.h"

#include "base/FontSet.h"
#include "editing/ApptRemindSelectDlg.h"
#include "editing/DatePickerDlg.h"
#include "editing/ReminderSelector.h"
#include "editing/TimeSelectDlg.h"
#include "editing/TimeSelector.h"
#include "settings/Option.h"
#include "settings/SettingsStore.h"
#include "settings/pages/SettingsDlgBase.h"

namespace ui = plat::ui;

namespace {

std::u16string TitleOf(const COption& option) {
  // The long name, when the option has one, titles the time and duration pickers.
  return option.LongName() ? *option.LongName() : option.Name();
}

OptionEditResult EditDate(ui::WindowId parent, const COption& option) {
  OptionEditResult r;
  const auto* o = dynamic_cast<const COptionDate*>(&option);
  if (!o) return r;
  double date = o->GetValue();
  const int result = PickDateWithSettings(parent, option.Name(), &date, o->NoneAllowed());
  if (result == kPickDateChosen) {
    r.changed = true;
    r.value = COptionValue::Date(date);
  } else if (result == kPickDateNone) {
    r.changed = true;
    r.none = true;
    r.value = COptionValue::Date(kNoDate);
  }
  return r;
}

OptionEditResult EditTime(ui::WindowId parent, const COption& option) {
  OptionEditResult r;
  const auto* o = dynamic_cast<const COptionTime*>(&option);
  if (!o) return r;
  int minutes = 0;
  bool none = false;
  CTimeSelectDlg dlg;
  // Only a result of 1 counts as accepted. The picked minutes are passed on as they are, and
  // StoreEditedValue later turns 1440 or more into 720.
  if (dlg.Run(parent, static_cast<int>(o->GetValue()), TitleOf(option), &minutes, false, o->NoneAllowed(), &none) !=
      1)
    return r;
  r.changed = true;
  r.none = none;
  r.value = COptionValue::Number(static_cast<std::uint32_t>(minutes));
  return r;
}

OptionEditResult EditDuration(ui::WindowId parent, const COption& option) {
  OptionEditResult r;
  const auto* o = dynamic_cast<const COptionDuration*>(&option);
  if (!o) return r;
  int minutes = 0;
  bool none = false;
  CApptRemindSelectDlg dlg;
  // The stored value is capped before the int cast, so 0x80000000 is shown as 0x7FFFFFFF instead
  // of a negative count.
  const int shown = static_cast<int>(std::min<std::uint32_t>(o->GetValue(), 0x7FFFFFFF));
  if (dlg.Run(parent, shown, TitleOf(option), &minutes, o->NoneAllowed(), &none) != 1) return r;
  r.changed = true;
  r.none = none;
  r.value = COptionValue::Number(static_cast<std::uint32_t>(minutes));
  return r;
}

}  // namespace

DatePickSettings CurrentDatePickSettings() {
  DatePickSettings s;
  // Without a current store, the defaults of DatePickSettings are used.
  if (CSettingsStore* store = CurrentSettings()) {
    s.daysFirst = store->YesNo(u"App.DatePickFocus", true);
    s.weekMethod = static_cast<int>(store->Number(u"Cal.WeekOne", 1));
    s.firstWeekday = static_cast<int>(store->Number(u"Cal.1stDayOfWeek", 0));
  }
  return s;
}

int PickDateWithSettings(ui::WindowId parent, const std::u16string& title, double* date, bool noneAllowed) {
  const DatePickSettings s = CurrentDatePickSettings();
  CFontSet* fonts = InterfaceFontSet();
  // Both font arguments are null when there is no interface font set.
  return PickDate(parent, kDialogTemplateCaptioned, title, date, noneAllowed, s.daysFirst, s.weekMethod,
                  s.firstWeekday, fonts ? fonts->GetFont(9, 0) : nullptr, fonts ? fonts->GetFont(9, 1) : nullptr);
}

void RegisterPickerOptionEditors() {
  // The selector classes are registered before the editors that open them.
  RegisterReminderSelector(true);
  RegisterTimeSelector(true);
  SetOptionEditor(kKindDate, EditDate);
  SetOptionEditor(kKindTime, EditTime);
  SetOptionEditor(kKindDuration, EditDuration);
}

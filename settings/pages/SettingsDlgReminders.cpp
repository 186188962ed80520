/*
 * Maps each reminder's on/off switch onto the none state of its lead time option. Prepare marks a
 * lead time as none when its switch is off, then calls the base Prepare. OnEnded, which runs
 * however the page ended, turns each switch on exactly when its lead time is not none.
 */
#include "settings/pages/SettingsDlgReminders.h"

#include "settings/OptionStore.h"
#include "settings/pages/SettingsPageServices.h"

namespace {

struct ReminderPair {
  const char16_t* lead;
  const char16_t* on;
};
// Pairs each lead time option with its on/off switch.
constexpr ReminderPair kPairs[] = {
    {u"Rmd.Appt", u"Rmd.ApptOn"}, {u"Rmd.Event", u"Rmd.EventOn"}, {u"Rmd.Task", u"Rmd.TaskOn"}};

// The none state of a lead time (a duration) or a reminder time (a time of day).
bool IsNone(COption* o) {
  if (auto* d = dynamic_cast<COptionDuration*>(o)) return d->IsNone();
  if (auto* t = dynamic_cast<COptionTime*>(o)) return t->IsNone();
  // Options of any other type never count as none.
  return false;
}

void SetNone(COption* o, bool none) {
  // When marking none, the option is first reset to its default, and only then flagged.
  if (none) o->ResetToDefault();
  if (auto* d = dynamic_cast<COptionDuration*>(o)) d->SetNone(none);
  if (auto* t = dynamic_cast<COptionTime*>(o)) t->SetNone(none);
}

}  // namespace

CSettingsDlg_Reminders::CSettingsDlg_Reminders() : CSettingsDlg_Page(*FindPageTable("reminders")) {}

bool CSettingsDlg_Reminders::Prepare() {
  for (const ReminderPair& p : kPairs) {
    COption* lead = SettingsOption(p.lead);
    auto* on = dynamic_cast<COptionYesNo*>(SettingsOption(p.on));
    // Skips a pair whose lead time is missing or whose switch is not a yes/no option.
    if (!lead || !on) continue;
    SetNone(lead, !on->IsYes());
  }
  return CSettingsDlg_Page::Prepare();
}

void CSettingsDlg_Reminders::OnEnded(int) {
  for (const ReminderPair& p : kPairs) {
    COption* lead = SettingsOption(p.lead);
    auto* on = dynamic_cast<COptionYesNo*>(SettingsOption(p.on));
    if (lead && on) on->SetValue(IsNone(lead) ? 0 : 1);
  }
}

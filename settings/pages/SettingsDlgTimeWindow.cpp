/*
 * Edits a category's time window using seven page-local options and a help row, without touching
 * the settings store. The constructor converts the window's minutes to whole hours. Show runs the
 * dialog, and PopulateOptions adds the rows. Result converts the hours back to minutes.
 * ShowTimeWindowPage combines these steps and writes the window back only when the result is not
 * negative. ApplyReadOnly runs after the rows are added, after every change and after every reset,
 * so the read-only state always follows the switches.
 */
#include "settings/pages/SettingsDlgTimeWindow.h"

#include <algorithm>

#include "base/Language.h"
#include "base/Message.h"
#include "platform/controls/MessageBoxStyle.h"
#include "settings/pages/HelpDlg.h"
#include "settings/pages/SettingsPageServices.h"
#include "views/DateTimeFormat.h"

namespace ui = plat::ui;

namespace {

constexpr int kHelpIcon = 270;
// The help text is cut to this many characters.
constexpr std::size_t kHelpMax = 2047;

std::u16string Label(int id) { return std::u16string(LoadText(static_cast<std::uint32_t>(id)).View()); }

// The two leading spaces set the hour rows under their range row.
std::u16string Indented(int id) { return u"  " + Label(id); }

// The window holds minutes after midnight; the page offers whole hours.
constexpr int kMinutesPerHour = 60;

// Builds 25 choices, for hours 0 to 24, each labelled with the time text of its fraction of a day.
// For example, hour 6 gives 0.25. Hour 24 wraps to 0 and so shows the same text as midnight.
std::vector<COptionDword::Choice> HourChoices() {
  std::vector<COptionDword::Choice> choices;
  for (std::uint32_t h = 0; h <= 24; ++h) {
    // 24 is shown as midnight: the time of hour 0.
    const double at = static_cast<double>(h % 24) / 24.0;
    choices.push_back({h, 0, TimeText(at, false)});
  }
  return choices;
}

// Clamps values outside 0 to 24. For example, 1500 minutes becomes 25 hours and is clamped to 24.
// Minutes are truncated, so 510 (8:30) shows as 8 and comes back from Result as 480.
void InitHours(COptionDword& o, int id, int nameId, int value, int fallback) {
  o.InitList(nullptr, false, id, u"", 0, HourChoices(), static_cast<std::uint32_t>(fallback), true);
  o.SetValue(static_cast<std::uint32_t>(std::clamp(value, 0, 24)));
  o.SetName(Indented(nameId));
}

// Builds a two-choice list where 1 uses string 400 and 0 uses string 401. The default is 0.
void InitValid(COptionDword& o, int id, int nameId, bool value) {
  o.InitList(nullptr, false, id, u"", 0, {{0, 0, Label(401)}, {1, 0, Label(400)}}, 0, true);
  o.SetValue(value ? 1 : 0);
  o.SetName(Label(nameId));
}

}  // namespace

CSettingsDlg_TimeBasedCategoryFiltering::CSettingsDlg_TimeBasedCategoryFiltering(const TimeWindow& w) {
  on_.InitYesNo(nullptr, false, kRowWindowOn, u"", 0, false, true);
  on_.SetValue(w.enabled ? 1 : 0);
  on_.SetName(Label(4303));
  InitValid(weekdayValid_, kRowWeekdayValid, 4305, w.weekdayValid);
  InitValid(weekendValid_, kRowWeekendValid, 4306, w.weekendValid);
  // The "from" rows default to hour 0 and the "to" rows to hour 24.
  InitHours(weekdayFrom_, kRowWeekdayFrom, 4307, w.weekdayFrom / kMinutesPerHour, 0);
  InitHours(weekdayTo_, kRowWeekdayTo, 4308, w.weekdayTo / kMinutesPerHour, 24);
  InitHours(weekendFrom_, kRowWeekendFrom, 4307, w.weekendFrom / kMinutesPerHour, 0);
  InitHours(weekendTo_, kRowWeekendTo, 4308, w.weekendTo / kMinutesPerHour, 24);
}

int CSettingsDlg_TimeBasedCategoryFiltering::Show(ui::WindowId parent, const std::u16string& title) {
  return DoModal(parent, kDialogTemplateCaptioned, title, true, -1);
}

TimeWindow CSettingsDlg_TimeBasedCategoryFiltering::Result() const {
  TimeWindow w;
  w.enabled = on_.IsYes();
  w.weekdayValid = weekdayValid_.GetValue() != 0;
  w.weekendValid = weekendValid_.GetValue() != 0;
  // Multiplies hours by 60 minutes, so hour 24 gives 1440.
  w.weekdayFrom = static_cast<int>(weekdayFrom_.GetValue()) * kMinutesPerHour;
  w.weekdayTo = static_cast<int>(weekdayTo_.GetValue()) * kMinutesPerHour;
  w.weekendFrom = static_cast<int>(weekendFrom_.GetValue()) * kMinutesPerHour;
  w.weekendTo = static_cast<int>(weekendTo_.GetValue()) * kMinutesPerHour;
  return w;
}

void CSettingsDlg_TimeBasedCategoryFiltering::PopulateOptions(ui::WindowId w, std::uintptr_t, std::intptr_t) {
  CreateMenuBar(w, BuildPageMenu(false, 3));
  rows_.AddOptionRow(&on_, kRowWindowOn);
  rows_.AddOptionRow(&weekdayValid_, kRowWeekdayValid);
  rows_.AddOptionRow(&weekdayFrom_, kRowWeekdayFrom);
  rows_.AddOptionRow(&weekdayTo_, kRowWeekdayTo);
  rows_.AddOptionRow(&weekendValid_, kRowWeekendValid);
  rows_.AddOptionRow(&weekendFrom_, kRowWeekendFrom);
  rows_.AddOptionRow(&weekendTo_, kRowWeekendTo);
  // The help row comes last and is acted on through OnOptionAction.
  rows_.AddTextRow(kRowWindowHelp, Label(17604), true);
  // Sets the read-only states before the list first shows them.
  ApplyReadOnly();
}

void CSettingsDlg_TimeBasedCategoryFiltering::ApplyReadOnly() {
  const bool off = !on_.IsYes();
  weekdayValid_.SetReadOnly(off);
  weekendValid_.SetReadOnly(off);
  // Locks the hours when the window is off or when their range does not count.
  const bool weekdayOff = off || weekdayValid_.GetValue() == 0;
  const bool weekendOff = off || weekendValid_.GetValue() == 0;
  weekdayFrom_.SetReadOnly(weekdayOff);
  weekdayTo_.SetReadOnly(weekdayOff);
  weekendFrom_.SetReadOnly(weekendOff);
  weekendTo_.SetReadOnly(weekendOff);
}

void CSettingsDlg_TimeBasedCategoryFiltering::OnOptionChanged(int, std::uint32_t rowId) {
  // Only the row that changed moves its partner. For example, raising the weekday from to 18 while
  // the to is 17 sets the to to 18, and lowering a to below its from pulls the from down.
  auto keepOrder = [rowId](COptionDword& from, COptionDword& to, std::uint32_t fromId, std::uint32_t toId) {
    if (rowId == fromId && from.GetValue() > to.GetValue()) to.SetValue(from.GetValue());
    if (rowId == toId && to.GetValue() < from.GetValue()) from.SetValue(to.GetValue());
  };
  keepOrder(weekdayFrom_, weekdayTo_, kRowWeekdayFrom, kRowWeekdayTo);
  keepOrder(weekendFrom_, weekendTo_, kRowWeekendFrom, kRowWeekendTo);
  ApplyReadOnly();
  list_.RedrawAll();
}

void CSettingsDlg_TimeBasedCategoryFiltering::OnCommand(ui::WindowId w, std::uint32_t id,
                                                        ui::WindowId control, std::uint32_t code) {
  // The base handles the reset first, so ApplyReadOnly sees the reset values.
  CSettingsDlg_Base::OnCommand(w, id, control, code);
  if (id == kCmdResetPage || id == kCmdResetItem) {
    ApplyReadOnly();
    list_.RedrawAll();
  }
}

std::u16string CSettingsDlg_TimeBasedCategoryFiltering::HelpText() {
  std::u16string text = Label(17600);
  // Joins the strings with a blank line between them, e.g. string 17600, blank line, string 17601.
  for (int id = 17601; id <= 17603; ++id) text += u"\r\n\r\n" + Label(id);
  if (text.size() > kHelpMax) text.resize(kHelpMax);
  return text;
}

int CSettingsDlg_TimeBasedCategoryFiltering::OnOptionAction(int, std::uint32_t rowId, char16_t) {
  // Every row returns 1, and only the help row does anything.
  if (rowId != kRowWindowHelp) return 1;
  // A touch device gets a help page and a keypad device gets an information message box, both with
  // the same text and title.
  if (PageServices().pocketPc) {
    CHelpDlg help;
    help.Show(window_, HelpText(), Label(4303), kHelpIcon);
  } else {
    ShowMessageText(reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(window_.value)), HelpText(),
                    Label(4303), ui::mbstyle::Ok | ui::mbstyle::IconInformation);
  }
  return 1;
}

bool ShowTimeWindowPage(ui::WindowId parent, const std::u16string& title, TimeWindow& window) {
  CSettingsDlg_TimeBasedCategoryFiltering page(window);
  const int result = page.Show(parent, title);
  // A negative result leaves the caller's window unchanged; any result of zero or more counts as
  // accepted.
  if (result < 0) return false;
  window = page.Result();
  return true;
}

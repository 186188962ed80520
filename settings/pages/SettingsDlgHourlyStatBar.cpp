/*
 * Shows the hourly status bar settings as an option list, with a preview strip of the bar beneath
 * it, and keeps the four hour options in order. LayoutControls splits the client area into
 * listRect_ for the list and preview_ for the strip, and OnPaint uses both. OnPaint draws a
 * separator under the list, then draws the bar from the stored settings. When an hour row changes,
 * OnRowChanged moves its partner hour if needed, then redraws the list and invalidates the window
 * so the preview repaints.
 */
#include "settings/pages/SettingsDlgHourlyStatBar.h"

#include <algorithm>

#include "platform/device/Device.h"
#include "platform/gdi/Dpi.h"
#include "settings/OptionStore.h"
#include "settings/pages/SettingsPageServices.h"
#include "views/HourlyStatusBar.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// Scales a height in pixels by the device's vertical DPI.
int ScaleY(int n) { return gdi::ScaleForDpi(n, plat::device::Current().dpiY); }

// Returns nullptr when there is no settings store or when the key's option is not a dword option;
// OnRowChanged then skips the ordering rules.
COptionDword* Hour(const char16_t* key) {
  const SettingsPageServices& s = PageServices();
  return s.settings ? dynamic_cast<COptionDword*>(s.settings->FindByKey(key)) : nullptr;
}

// Falls back to the given colour when there is no colour store or no matching colour option.
gdi::ColorRef Colour(const char16_t* key, gdi::ColorRef fallback) {
  const SettingsPageServices& s = PageServices();
  auto* c = s.colours ? dynamic_cast<COptionColor*>(s.colours->FindByKey(key)) : nullptr;
  return c ? c->GetValue() : fallback;
}

// Dereferences the settings store without a check; OnPaint only calls this after confirming the
// store exists. hourCount is end minus begin: with the defaults 6 and 20 the bar shows 14 hours.
StatusBarSettings PreviewSettings() {
  const COptionStore& o = *PageServices().settings;
  StatusBarSettings s;
  s.firstHour = static_cast<int>(o.Number(u"Cal.HrStatBegin", 6));
  s.hourCount = static_cast<int>(o.Number(u"Cal.HrStatEnd", 20)) - s.firstHour;
  s.dividers = o.YesNo(u"Cal.HrStatDivisions", true);
  s.workBegin = static_cast<int>(o.Number(u"Cal.HrStatWorkBegin", 8));
  s.workEnd = static_cast<int>(o.Number(u"Cal.HrStatWorkEnd", 17));
  s.border = s.pixel = gdi::ScaleForDpi(1, plat::device::Current().dpiX);
  s.borderColour = Colour(u"TimeStat.Border", s.borderColour);
  s.backgroundColour = Colour(u"TimeStat.Bkgd", s.backgroundColour);
  s.dividerColour = Colour(u"TimeStat.Divisions", s.dividerColour);
  s.workHoursColour = Colour(u"TimeStat.WorkHours", s.workHoursColour);
  return s;
}

}  // namespace

CSettingsDlg_HourlyStatBar::CSettingsDlg_HourlyStatBar() : CSettingsDlg_Page(*FindPageTable("hourly")) {}

void CSettingsDlg_HourlyStatBar::LayoutControls(ui::WindowId w, const ui::Rect& client) {
  const int band = ScaleY(15), gap = ScaleY(7);
  listRect_ = client;
  // Reserves one band plus two gaps below the list. The max stops the bottom from rising above the
  // top when the client area is shorter than that.
  listRect_.bottom = std::max(client.top, client.bottom - (band + 2 * gap));
  const int width = client.Width();
  // Insets the preview by a tenth of the width on each side and starts it one gap below the list.
  // For example, a width of 240 gives left + 24 to right − 24.
  preview_ = ui::Rect{client.left + width / 10, listRect_.bottom + gap, client.right - width / 10,
                      listRect_.bottom + gap + band};
  // The base page lays out its list in the shortened rectangle, not in the whole client area.
  CSettingsDlg_Page::LayoutControls(w, listRect_);
  ui::Invalidate(w);
}

std::intptr_t CSettingsDlg_HourlyStatBar::OnPaint() {
  if (!window_ || !PageServices().settings) return 1;
  ui::PaintScope scope(window_);
  gdi::Dc& dc = scope.dc();
  // Draws a one-pixel black line along the bottom of the list; at a DPI where one pixel scales
  // above 1, a second line doubles it.
  dc.FillRect(gdi::Rect{listRect_.left, listRect_.bottom, listRect_.right, listRect_.bottom + 1},
              gdi::kBlack);
  if (ScaleY(1) > 1)
    dc.FillRect(gdi::Rect{listRect_.left, listRect_.bottom + 1, listRect_.right, listRect_.bottom + 2},
                gdi::kBlack);
  // Skipped when the client area is too narrow or too short to leave the strip any area.
  if (preview_.Width() > 0 && preview_.Height() > 0)
    DrawHourlyStatus(PreviewSettings(), dc,
                     gdi::Rect{preview_.left, preview_.top, preview_.right, preview_.bottom}, nullptr);
  return 1;
}

void CSettingsDlg_HourlyStatBar::OnRowChanged(COption* option, std::uint32_t rowId) {
  COptionDword *begin = Hour(u"Cal.HrStatBegin"), *end = Hour(u"Cal.HrStatEnd");
  COptionDword *workBegin = Hour(u"Cal.HrStatWorkBegin"), *workEnd = Hour(u"Cal.HrStatWorkEnd");
  if (begin && end && workBegin && workEnd) {
    // Only the option that changed pushes its partner. For example, raising the begin to 9 while
    // the work begin is 8 sets the work begin to 9.
    if (option == begin && begin->GetValue() > workBegin->GetValue()) workBegin->SetValue(begin->GetValue());
    if (option == end && end->GetValue() < workEnd->GetValue()) workEnd->SetValue(end->GetValue());
    if (option == workBegin && workBegin->GetValue() < begin->GetValue())
      begin->SetValue(workBegin->GetValue());
    if (option == workEnd && workEnd->GetValue() > end->GetValue()) end->SetValue(workEnd->GetValue());
  }
  // RedrawList also invalidates the page window, so the preview repaints with the new hours.
  RedrawList();
  if (rowId >= 1 && rowId <= 8 && window_) ui::Invalidate(window_);
}

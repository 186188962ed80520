/*
 * Sizes and paints the hourly status bar. LoadStatusBarSettings reads the hours, options and
 * colours from the resources. StatusBarGeometryFor turns those settings and a width into the hours
 * shown, the hour width, the slots per hour and the bar width. DrawHourlyStatus recomputes that
 * geometry on every call, so the bar follows the rectangle. It then paints the border, background,
 * work hours, busy slots, dividers, the noon separator and an all-day band.
 */
#include "views/HourlyStatusBar.h"

#include "pim/DayItems.h"
#include "views/ViewResources.h"

using plat::gdi::ColorRef;
using plat::gdi::Rect;

StatusBarSettings LoadStatusBarSettings(const CViewResources& r) {
  StatusBarSettings s;
  s.firstHour = static_cast<int>(r.Number(u"Cal.HrStatBegin", 6));
  // The count is end minus begin, so 6 and 20 give 14 hours; a bad pair is not checked here but
  // makes StatusBarGeometryFor return an empty geometry.
  s.hourCount = static_cast<int>(r.Number(u"Cal.HrStatEnd", 20)) - s.firstHour;
  s.dividers = r.YesNo(u"Cal.HrStatDivisions", true);
  s.workBegin = static_cast<int>(r.Number(u"Cal.HrStatWorkBegin", 8));
  s.workEnd = static_cast<int>(r.Number(u"Cal.HrStatWorkEnd", 17));
  s.border = r.ScaleX(1);
  s.pixel = r.ScaleX(1);
  // The four colours are indexed by busy status 0 to 3, the order BusyColour reads them in.
  s.busyColours[0] = r.Colour(u"Appt.Free");
  s.busyColours[1] = r.Colour(u"Appt.Tentative");
  s.busyColours[2] = r.Colour(u"Appt.Busy");
  s.busyColours[3] = r.Colour(u"Appt.OutOfOffice");
  s.borderColour = r.Colour(u"TimeStat.Border");
  s.backgroundColour = r.Colour(u"TimeStat.Bkgd");
  s.dividerColour = r.Colour(u"TimeStat.Divisions");
  s.workHoursColour = r.Colour(u"TimeStat.WorkHours");
  return s;
}

bool IsWorkHour(const StatusBarSettings& s, int hour) {
  if (s.workBegin == s.workEnd) return false;
  if (s.workBegin < s.workEnd) return s.workBegin <= hour && hour < s.workEnd;
  // Begin after end wraps past midnight: with 22 and 6, hours 23 and 3 are work hours and 12 is
  // not.
  return hour >= s.workBegin || hour < s.workEnd;
}

namespace {

int FixedWidth(const StatusBarSettings& s, int hours) {
  // Pixels besides the hour cells: both borders, the noon separator of s + 1 and, with dividers,
  // one pixel for each other gap between hours; with the defaults and 14 hours, 14 + 2 + 1 - 1 =
  // 16, that is 12 dividers, 2 borders and a 2-pixel separator.
  return s.dividers ? hours + 2 * s.border + s.pixel - 1 : 2 * s.border + s.pixel + 1;
}

bool BusyColour(const StatusBarSettings& s, int status, ColorRef& out) {
  // A status outside 0..3 leaves out untouched and returns false, so the caller keeps the colour
  // it had.
  if (status < 0 || status > 3) return false;
  out = s.busyColours[status];
  return true;
}

}  // namespace

StatusBarGeometry StatusBarGeometryFor(const StatusBarSettings& s, int width) {
  StatusBarGeometry g;
  int n = s.hourCount;
  if (n <= 0 || s.firstHour < 0 || s.firstHour + n > 24 || s.border < 0 || s.pixel < 0) return g;
  const int fixed = FixedWidth(s, n);
  const int room = width - fixed;
  // Each hour needs at least one pixel; when the room is narrower, later hours are dropped and the
  // bar still starts at firstHour.
  if (room < n) n = room;
  if (n <= 0) return g;
  // With the defaults and width 100: room 84, t = 6, two slots, barWidth 100. At width 120 t is 7,
  // odd and over 4, so it drops to 6 for half-hour slots; width 60 gives t = 3, kept, one slot per
  // hour.
  int t = room / n;
  if (t % 2 == 1 && t > 4) --t;
  if (t <= 0) return g;
  g.hours = n;
  g.hourWidth = t;
  g.slots = (t % 4 == 0) ? 4 : (t % 2 == 0 ? 2 : 1);
  g.barWidth = fixed + n * t;
  return g;
}

void DrawHourlyStatus(const StatusBarSettings& s, plat::gdi::Dc& dc, const Rect& rect,
                      const CDayItems* dayItems) {
  const StatusBarGeometry g = StatusBarGeometryFor(s, rect.Width());
  const int b = s.border;
  if (g.hours <= 0 || rect.Height() <= 2 * b) return;

  // The bar is centred in the rectangle, so spare width is split between both sides.
  const int left = rect.left + (rect.Width() - g.barWidth) / 2;
  const Rect bar{left, rect.top, left + g.barWidth, rect.bottom};
  dc.FillRect(bar, s.borderColour);
  dc.FillRect(bar.Deflate(b, b), s.backgroundColour);
  const int innerTop = rect.top + b;
  const int innerBottom = rect.bottom - b;
  const int innerRight = bar.right - b;

  const int slotWidth = g.hourWidth / g.slots;
  const int minuteStep = 60 / g.slots;
  const int lastHour = s.firstHour + g.hours - 1;
  int x = bar.left + b;
  for (int h = s.firstHour; h <= lastHour; ++h) {
    const bool work = IsWorkHour(s, h);
    for (int slot = 0; slot < g.slots; ++slot) {
      const int minute = slot * minuteStep;
      ColorRef colour = s.backgroundColour;
      bool fill = false;
      int status = 0;
      bool known = false;
      if (dayItems) {
        if (g.slots == 4) known = dayItems->QuarterStatus(h, minute, status);
        else if (g.slots == 2) known = dayItems->HalfHourStatus(h, minute, status);
        else known = dayItems->HourStatus(h, status);
      }
      // A known status in range wins over the work-hours colour; an out-of-range status falls back
      // to the work check, and a slot with neither keeps the background.
      if (known && BusyColour(s, status, colour)) fill = true;
      else if (work) { colour = s.workHoursColour; fill = true; }
      if (fill) {
        const int sx = x + slot * slotWidth;
        dc.FillRect(Rect{sx, innerTop, std::min(sx + slotWidth, innerRight), innerBottom}, colour);
      }
    }
    x += g.hourWidth;
    // After hour 11 a noon separator s + 1 wide in the border colour replaces the plain divider,
    // and it is drawn even without dividers.
    if (h == 11) {
      dc.FillRect(Rect{x, innerTop, std::min(x + s.pixel + 1, innerRight), innerBottom}, s.borderColour);
      x += s.pixel + 1;
    } else if (h != lastHour && s.dividers) {
      dc.FillRect(Rect{x, innerTop, std::min(x + 1, innerRight), innerBottom}, s.dividerColour);
      x += 1;
    }
  }

  if (dayItems && dayItems->HasAllDay()) {
    // The all-day band covers the top third of the inner area, and its bottom b pixels are drawn
    // in the border colour as a rule.
    const int band = (innerBottom - innerTop) / 3;
    ColorRef colour;
    if (band > 0 && BusyColour(s, dayItems->AllDayStatus(), colour)) {
      const Rect area{bar.left + b, innerTop, innerRight, innerTop + band};
      dc.FillRect(area, colour);
      dc.FillRect(Rect{area.left, std::max(area.top, area.bottom - b), area.right, area.bottom}, s.borderColour);
    }
  }
}

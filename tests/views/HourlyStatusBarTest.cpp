#include <gtest/gtest.h>

#include <memory>

#include "pim/DayItems.h"
#include "platform/gdi/Gdi.h"
#include "platform/time/Time.h"
#include "views/HourlyStatusBar.h"

using plat::gdi::Bitmap;
using plat::gdi::Dc;
using plat::gdi::Rect;

namespace {

constexpr plat::gdi::ColorRef kBorder = 0x000001, kBack = 0x0000F0, kDivider = 0x00F000,
                              kWork = 0xF00000, kFree = 0x111111, kTentative = 0x222222,
                              kBusy = 0x333333, kOut = 0x444444, kCanvas = 0xABCDEF;

StatusBarSettings Settings() {
  StatusBarSettings s;
  s.firstHour = 6;
  s.hourCount = 14;
  s.dividers = true;
  s.workBegin = 8;
  s.workEnd = 17;
  s.border = 1;
  s.pixel = 1;
  s.busyColours[0] = kFree;
  s.busyColours[1] = kTentative;
  s.busyColours[2] = kBusy;
  s.busyColours[3] = kOut;
  s.borderColour = kBorder;
  s.backgroundColour = kBack;
  s.dividerColour = kDivider;
  s.workHoursColour = kWork;
  return s;
}

struct Canvas {
  explicit Canvas(int w, int h = 12) : bitmap(w, h), dc(bitmap) { bitmap.Fill(kCanvas); }
  plat::gdi::ColorRef At(int x, int y) const { return bitmap.GetPixel(x, y); }
  Bitmap bitmap;
  Dc dc;
};

// 150 pixels, hours 6 to 19 with dividers: bar 128 wide at x 11, hours 9 pixels
// apart (8 + divider) before noon, the noon mark 2 pixels at 65..66.
int HourLeft150(int h) { return h < 12 ? 12 + (h - 6) * 9 : 67 + (h - 12) * 9; }

double Day() { return 46092.0; }  // 10 March 2026

AppointmentPtr Appointment(double start, double end, std::uint32_t busy, bool allDay = false) {
  auto a = std::make_shared<COutlookMobileAppointment>();
  a->start = start;
  a->end = end;
  a->busyStatus = busy;
  if (allDay) a->SetFlag(kItemAllDay, true);
  return a;
}

}  // namespace

TEST(HourlyStatusBar, GeometryFollowsWidthAndHours) {
  struct Case {
    int width;
    bool dividers;
    int hours, hourWidth, slots, barWidth;
  } cases[] = {
      {150, true, 14, 8, 4, 128},   // t = 134 / 14 = 9, odd above 4: 8, quarters
      {120, true, 14, 6, 2, 100},   // t = 104 / 14 = 7, odd above 4: 6, halves
      {89, true, 14, 4, 4, 72},     // t = 73 / 14 = 5, odd above 4: 4, quarters of one pixel
      {46, true, 14, 2, 2, 44},     // t = 30 / 14 = 2, halves of one pixel
      {30, true, 14, 1, 1, 30},     // W - F = 14: one pixel per hour
      {25, true, 9, 1, 1, 25},      // W - F = 9 < 14: nine hours of one pixel
      {16, true, 0, 0, 0, 0},       // W - F = 0: nothing
      {5, true, 0, 0, 0, 0},        // narrower than the frame
      {0, true, 0, 0, 0, 0},
      {-20, true, 0, 0, 0, 0},
      {60, false, 14, 4, 4, 60},    // F = 4, t = 56 / 14 = 4
  };
  for (const Case& c : cases) {
    StatusBarSettings s = Settings();
    s.dividers = c.dividers;
    const StatusBarGeometry g = StatusBarGeometryFor(s, c.width);
    SCOPED_TRACE(c.width);
    EXPECT_EQ(g.hours, c.hours);
    EXPECT_EQ(g.hourWidth, c.hourWidth);
    EXPECT_EQ(g.slots, c.slots);
    EXPECT_EQ(g.barWidth, c.barWidth);
  }
}

TEST(HourlyStatusBar, NoHoursOrNoRoomDrawsNothing) {
  const int widths[] = {0, 3, 15, 16};
  for (int w : widths) {
    Canvas canvas(40);
    DrawHourlyStatus(Settings(), canvas.dc, Rect{0, 0, w, 12}, nullptr);
    for (int x = 0; x < 40; ++x) ASSERT_EQ(canvas.At(x, 5), kCanvas) << "width " << w << " x " << x;
  }
  // One pixel more than the fixed part: a single hour of one pixel (6:00, no work hour).
  Canvas one(17);
  DrawHourlyStatus(Settings(), one.dc, Rect{0, 0, 17, 12}, nullptr);
  EXPECT_EQ(one.At(0, 5), kBorder);
  EXPECT_EQ(one.At(1, 5), kBack);
  EXPECT_EQ(one.At(16, 5), kBorder);
  StatusBarSettings empty = Settings();
  empty.hourCount = 0;  // begin equals end
  StatusBarSettings reversed = Settings();
  reversed.hourCount = -3;
  for (const StatusBarSettings& s : {empty, reversed}) {
    Canvas canvas(150);
    DrawHourlyStatus(s, canvas.dc, Rect{0, 0, 150, 12}, nullptr);
    for (int x = 0; x < 150; ++x) ASSERT_EQ(canvas.At(x, 5), kCanvas);
  }
  // A rectangle no higher than the two borders leaves the canvas alone too.
  Canvas flat(150);
  DrawHourlyStatus(Settings(), flat.dc, Rect{0, 0, 150, 2}, nullptr);
  EXPECT_EQ(flat.At(70, 0), kCanvas);
}

TEST(HourlyStatusBar, EmptyDayShowsFrameWorkHoursDividersAndNoon) {
  Canvas canvas(150);
  DrawHourlyStatus(Settings(), canvas.dc, Rect{0, 0, 150, 12}, nullptr);
  EXPECT_EQ(canvas.At(10, 5), kCanvas);   // left of the centred bar
  EXPECT_EQ(canvas.At(11, 5), kBorder);   // frame
  EXPECT_EQ(canvas.At(138, 5), kBorder);  // right frame: 11 + 128 - 1
  EXPECT_EQ(canvas.At(139, 5), kCanvas);
  EXPECT_EQ(canvas.At(70, 0), kBorder);   // top frame
  EXPECT_EQ(canvas.At(70, 11), kBorder);  // bottom frame
  EXPECT_EQ(canvas.At(HourLeft150(6) + 3, 5), kBack);   // 6:00 is no work hour
  EXPECT_EQ(canvas.At(HourLeft150(7) + 7, 5), kBack);
  EXPECT_EQ(canvas.At(HourLeft150(8), 5), kWork);
  EXPECT_EQ(canvas.At(HourLeft150(16) + 7, 5), kWork);
  EXPECT_EQ(canvas.At(HourLeft150(17), 5), kBack);
  EXPECT_EQ(canvas.At(HourLeft150(6) + 8, 5), kDivider);
  EXPECT_EQ(canvas.At(HourLeft150(9) + 8, 5), kDivider);
  EXPECT_EQ(canvas.At(65, 5), kBorder);   // noon mark, s + 1 = 2 pixels
  EXPECT_EQ(canvas.At(66, 5), kBorder);
  EXPECT_EQ(canvas.At(67, 5), kWork);     // 12:00
  EXPECT_EQ(canvas.At(HourLeft150(19) + 7, 5), kBack);    // the last hour ends at the frame
  EXPECT_EQ(canvas.At(HourLeft150(19) + 8, 5), kBorder);
}

TEST(HourlyStatusBar, WorkHoursWrapPastMidnightAndEqualBoundsGiveNone) {
  StatusBarSettings s = Settings();
  s.firstHour = 0;
  s.hourCount = 24;
  s.workBegin = 22;
  s.workEnd = 6;
  for (int h = 0; h < 24; ++h) EXPECT_EQ(IsWorkHour(s, h), h >= 22 || h < 6) << h;
  s.workBegin = s.workEnd = 8;
  for (int h = 0; h < 24; ++h) EXPECT_FALSE(IsWorkHour(s, h)) << h;

  // Drawn: 24 hours in 24 * 4 + F pixels.
  s.workBegin = 22;
  s.workEnd = 6;
  Canvas canvas(24 * 4 + 24 + 2);
  DrawHourlyStatus(s, canvas.dc, Rect{0, 0, canvas.bitmap.Width(), 12}, nullptr);
  // Hour h starts at 1 + 5h (4 + divider), after noon one pixel further.
  auto left = [](int h) { return 1 + 5 * h + (h >= 12 ? 1 : 0); };
  EXPECT_EQ(canvas.At(left(0), 5), kWork);
  EXPECT_EQ(canvas.At(left(5) + 3, 5), kWork);
  EXPECT_EQ(canvas.At(left(6), 5), kBack);
  EXPECT_EQ(canvas.At(left(21) + 3, 5), kBack);
  EXPECT_EQ(canvas.At(left(22), 5), kWork);
  EXPECT_EQ(canvas.At(left(23) + 3, 5), kWork);
}

TEST(HourlyStatusBar, BusySlotsAndAllDayBand) {
  CDayItems day;
  day.Reset(Day());
  // 9:15 to 9:45 busy, 13:00 to 14:00 tentative, out of office from 18:30 to 19:00.
  day.EnterBusy(*Appointment(Day() + 9.25 / 24, Day() + 9.75 / 24, 2));
  day.EnterBusy(*Appointment(Day() + 13.0 / 24, Day() + 14.0 / 24, 1));
  day.EnterBusy(*Appointment(Day() + 18.5 / 24, Day() + 19.0 / 24, 3));

  Canvas canvas(150);
  DrawHourlyStatus(Settings(), canvas.dc, Rect{0, 0, 150, 12}, &day);
  const int nine = HourLeft150(9);
  EXPECT_EQ(canvas.At(nine + 1, 5), kWork);  // 9:00 quarter is free time
  EXPECT_EQ(canvas.At(nine + 2, 5), kBusy);  // 9:15
  EXPECT_EQ(canvas.At(nine + 5, 5), kBusy);  // 9:30
  EXPECT_EQ(canvas.At(nine + 6, 5), kWork);  // 9:45
  EXPECT_EQ(canvas.At(HourLeft150(13) + 4, 5), kTentative);
  EXPECT_EQ(canvas.At(HourLeft150(18) + 1, 5), kBack);  // 18:00, after work hours
  EXPECT_EQ(canvas.At(HourLeft150(18) + 4, 5), kOut);
  EXPECT_EQ(canvas.At(HourLeft150(18) + 7, 5), kOut);

  // The same day at half-hour resolution: 9:00-9:30 and 9:30-10:00 both busy.
  Canvas halves(120);
  DrawHourlyStatus(Settings(), halves.dc, Rect{0, 0, 120, 12}, &day);
  const StatusBarGeometry g = StatusBarGeometryFor(Settings(), 120);
  ASSERT_EQ(g.slots, 2);
  const int left = (120 - g.barWidth) / 2 + 1;
  const int halfNine = left + 3 * (g.hourWidth + 1);
  EXPECT_EQ(halves.At(halfNine, 5), kBusy);
  EXPECT_EQ(halves.At(halfNine + 5, 5), kBusy);

  // An all-day busy appointment: the top third of the inner area (10 / 3 = 3
  // rows: y 1..3) in the busy colour, its last row in the border colour.
  day.EnterBusy(*Appointment(Day(), Day() + 1, 2, true));
  Canvas band(150);
  DrawHourlyStatus(Settings(), band.dc, Rect{0, 0, 150, 12}, &day);
  EXPECT_EQ(band.At(HourLeft150(7), 1), kBusy);
  EXPECT_EQ(band.At(HourLeft150(15), 2), kBusy);
  EXPECT_EQ(band.At(HourLeft150(15), 3), kBorder);
  EXPECT_EQ(band.At(HourLeft150(15), 4), kWork);  // the slots below the band
  EXPECT_EQ(band.At(HourLeft150(13) + 4, 6), kTentative);
}

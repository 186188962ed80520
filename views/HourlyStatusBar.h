// The hourly status bar: a thin strip of one day's hours that shows the work
// hours and, slot by slot, how busy the day is. The Today band, the Agenda's
// day headers, the Week boxes, the Month cells and the settings preview all
// draw it with DrawHourlyStatus.
#pragma once

#include "platform/gdi/Dc.h"
#include "platform/gdi/Types.h"

class CDayItems;
struct CViewResources;

struct StatusBarSettings {
  int firstHour = 6;   // "Cal.HrStatBegin"
  int hourCount = 14;  // "Cal.HrStatEnd" - "Cal.HrStatBegin"
  bool dividers = true;
  int workBegin = 8;
  int workEnd = 17;
  int border = 1;  // B: one pixel scaled to the device
  int pixel = 1;   // s: one pixel scaled to the device
  // Free, tentative, busy, out of office.
  plat::gdi::ColorRef busyColours[4] = {0xFFFFFF, 0xFF8080, 0xFF0000, 0x800080};
  plat::gdi::ColorRef borderColour = 0;
  plat::gdi::ColorRef backgroundColour = 0xFFFFFF;
  plat::gdi::ColorRef dividerColour = 0xC0C0C0;
  plat::gdi::ColorRef workHoursColour = 0xE0FFFF;
};

// Filled from the options and colours of the resources.
StatusBarSettings LoadStatusBarSettings(const CViewResources& resources);

// Whether h is a work hour: begin <= h < end, or, for hours that wrap past
// midnight (begin after end), h >= begin or h < end; equal bounds: none.
bool IsWorkHour(const StatusBarSettings& settings, int hour);

// The geometry DrawHourlyStatus uses for a rectangle width: hours shown, pixels
// per hour, slots per hour and the bar's width. hours is 0 when nothing fits.
struct StatusBarGeometry {
  int hours = 0;
  int hourWidth = 0;
  int slots = 0;
  int barWidth = 0;
};
StatusBarGeometry StatusBarGeometryFor(const StatusBarSettings& settings, int width);

// Draws the bar into the rectangle; dayItems may be null (no busy slots). A
// rectangle too small for one hour, or a begin and end that leave no hours,
// draws nothing.
void DrawHourlyStatus(const StatusBarSettings& settings, plat::gdi::Dc& dc, const plat::gdi::Rect& rect,
                      const CDayItems* dayItems);

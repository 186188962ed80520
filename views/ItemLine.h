// Item drawing shared by the calendar lists and the week boxes: text colours,
// indicator colours and icons of appointments and tasks, and the single-line
// drawing of an appointment, a task or a contact event (DrawAppointmentLine,
// DrawTaskLine, DrawEventLine).
#pragma once

#include <string>
#include <vector>

#include "pim/PimItem.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/Types.h"

struct CViewResources;
class DrawnTextLog;

// What a line is drawn with besides the item.
struct ItemLineContext {
  double now = 0;               // the reference time (read once per paint)
  int linkKinds = 0;            // kLink* bits of RowList.h
  bool listRow = false;         // drawn by the list painter: a blank cell stands for normal priority
  bool noIndicatorIcons = false;
  bool conflict = false;        // the day's conflict mark of an appointment
  bool hasNotes = false;        // the day's notes mark
  // Where the drawn texts are noted (null: nowhere), with their owner's
  // rectangle and index.
  DrawnTextLog* log = nullptr;
  plat::gdi::Rect area{};
  int tag = -1;
};

// Colours.
plat::gdi::ColorRef AppointmentTextColour(const CViewResources& res, const COutlookMobileAppointment& a, double now);
plat::gdi::ColorRef AppointmentTimeColour(const CViewResources& res, const COutlookMobileAppointment& a, double now);
plat::gdi::ColorRef AppointmentIndicatorColour(const CViewResources& res, const COutlookMobileAppointment& a);
plat::gdi::ColorRef TaskTextColour(const CViewResources& res, const COutlookMobileTask& t, double now);
plat::gdi::ColorRef BusyColour(const CViewResources& res, std::uint32_t busyStatus);

// An icon of the image cache by name at a requested size (its class size);
// with exact set, scaled to exactly that size. Null when there is none.
plat::gdi::IconPtr NamedIcon(const CViewResources& res, std::u16string_view name, int size, bool exact);
// Up to `most` category icons of the item.
std::vector<plat::gdi::IconPtr> CategoryIcons(const CViewResources& res, const COutlookMobilePIMItem& item,
                                              int size, int most);

// Icon names of an appointment: leading (reminder, recur) and trailing
// (attendees, note, conflict, sensitivity, one link icon), under the icon
// options; with noIndicatorIcons both are empty.
void AppointmentIconNames(const CViewResources& res, const COutlookMobileAppointment& a, const ItemLineContext& ctx,
                          std::vector<std::u16string>& leading, std::vector<std::u16string>& trailing);
// Trailing icon names of a task (note, sensitivity, team task, one link icon).
void TaskTrailingIconNames(const CViewResources& res, const COutlookMobileTask& t, const ItemLineContext& ctx,
                           std::vector<std::u16string>& trailing);
// The link icon of link kinds: "phone" (4) before "mail" (2) before "web" (1); empty for none.
std::u16string LinkIconName(int linkKinds);

// The text of a contact event on a day: the name with the birthday (string
// 4600) or anniversary (string 4601) and the age when known.
std::u16string EventText(const CViewResources& res, const COutlookMobileContact& c, double day);

// One line each, in the Dc's current font, in the rectangle.
void DrawAppointmentLine(const CViewResources& res, plat::gdi::Dc& dc, const plat::gdi::Rect& rect,
                         const COutlookMobileAppointment& a, double day, const ItemLineContext& ctx);
void DrawTaskLine(const CViewResources& res, plat::gdi::Dc& dc, const plat::gdi::Rect& rect,
                  const COutlookMobileTask& t, double day, const ItemLineContext& ctx);
void DrawEventLine(const CViewResources& res, plat::gdi::Dc& dc, const plat::gdi::Rect& rect,
                   const COutlookMobileContact& c, double day, const ItemLineContext& ctx);

/*
 * Chooses the colours and icons of one item line and paints appointment, task and contact-event
 * lines into a row rectangle. The colour functions read App.TextColors and App.IndicatorColors and
 * fall back to fixed resource colours. The icon-name functions turn item flags and Icon.* options
 * into names, which MakeGroup and AddCategoryIcons resolve into IconGroups. Each Draw*Line
 * measures its text and reserves room for the leading and trailing groups. It paints left to
 * right: indicator or time part, leading icons, the text cut with an ellipsis, then trailing
 * icons. Days are compared by the whole part of OLE dates.
 */
#include "views/ItemLine.h"

#include <algorithm>
#include <cmath>

#include "appearance/ImageCache.h"
#include "pim/CategoryRegistry.h"
#include "platform/time/Time.h"
#include "views/DateTimeFormat.h"
#include "views/FittedText.h"
#include "views/RowList.h"
#include "views/ViewResources.h"

using plat::gdi::ColorRef;
using plat::gdi::Dc;
using plat::gdi::IconPtr;
using plat::gdi::Rect;

namespace {

// Caps: 16 icons per group, 3 category icons per item, and 255 text units per line.
constexpr int kMaxTrailingIcons = 16;
constexpr int kMaxCategoryIcons = 3;
constexpr size_t kMaxLineText = 255;

// True when the end has passed but falls on today: with now 10.6, an end of 10.4 gives true and an
// end of 9.9 gives false.
bool EndedEarlierToday(const COutlookMobileAppointment& a, double now) {
  return a.end < now && std::floor(a.end) == std::floor(now);
}

// Ended on a day before today; an appointment that ended earlier today does not count here.
bool EndedBeforeToday(const COutlookMobileAppointment& a, double now) { return a.end < std::floor(now); }

// A group of icons drawn in cells as wide as its first icon, s + 1 apart.
struct IconGroup {
  std::vector<IconPtr> icons;
  int cell = 0;
  int gap = 1;
  int Width() const {
    const int n = static_cast<int>(icons.size());
    // Three cells of 14 with a gap of 2 give 3 * 14 + 2 * 2 = 46.
    return n == 0 ? 0 : n * cell + (n - 1) * gap;
  }
  bool Empty() const { return icons.empty(); }
  // Draws the icons from x (vertically centred in rect); returns the right end.
  int Draw(Dc& dc, int x, const Rect& rect) const {
    for (size_t i = 0; i < icons.size(); ++i) {
      if (i > 0) x += gap;
      // A null icon is skipped but still takes its cell, so later icons keep their places.
      if (icons[i]) {
        const int y = rect.top + (rect.Height() - icons[i]->Height()) / 2;
        dc.DrawIcon(*icons[i], x, y);
      }
      x += cell;
    }
    return x;
  }
};

IconGroup MakeGroup(const CViewResources& res, const std::vector<std::u16string>& names, int size, int gap,
                    size_t most) {
  IconGroup g;
  g.gap = gap;
  g.cell = size;
  for (const std::u16string& name : names) {
    if (g.icons.size() >= most) break;
    g.icons.push_back(NamedIcon(res, name, size, true));
  }
  // The cell takes the first icon's width when that icon loaded; otherwise the requested size
  // stays.
  if (!g.icons.empty() && g.icons.front()) g.cell = g.icons.front()->Width();
  return g;
}

void AddCategoryIcons(const CViewResources& res, const COutlookMobilePIMItem& item, int size, IconGroup& g) {
  for (IconPtr& icon : CategoryIcons(res, item, size, kMaxCategoryIcons)) {
    // Category icons share the group's cap of 16; a group that is still empty takes its cell from
    // the first category icon.
    if (static_cast<int>(g.icons.size()) >= kMaxTrailingIcons) break;
    if (g.icons.empty()) g.cell = icon->Width();
    g.icons.push_back(std::move(icon));
  }
}

std::u16string Cut(std::u16string text) {
  // The limit is in UTF-16 units and applies before any width fitting.
  if (text.size() > kMaxLineText) text.resize(kMaxLineText);
  return text;
}

// A text cut to its width ends in "...".
void DrawTextPart(Dc& dc, int x, const Rect& rect, int width, const std::u16string& text, ColorRef colour,
                  const ItemLineContext& ctx) {
  // The width is clamped to the rectangle's right edge; a zero width or empty text draws nothing.
  width = std::min(width, rect.right - x);
  if (width <= 0 || text.empty()) return;
  dc.SetTextColor(colour);
  DrawFittedText(dc, text, FitPlace{Rect{x, rect.top, x + width, rect.bottom}, ctx.area, ctx.tag, ctx.log},
                 plat::gdi::TextFlags::VCenter);
}

}  // namespace

ColorRef BusyColour(const CViewResources& res, std::uint32_t busyStatus) {
  // Status 2 and any other unlisted value fall to the busy colour.
  switch (busyStatus) {
    case 0: return res.Colour(u"Appt.Free");
    case 1: return res.Colour(u"Appt.Tentative");
    case 3: return res.Colour(u"Appt.OutOfOffice");
    default: return res.Colour(u"Appt.Busy");
  }
}

ColorRef AppointmentTextColour(const CViewResources& res, const COutlookMobileAppointment& a, double now) {
  // An appointment that ended earlier today always gets the past colour. Otherwise mode 1 colours
  // by busy status and mode 2 by category colour. Mode 0, or mode 2 with no category colour, gives
  // the plain colour.
  if (EndedEarlierToday(a, now)) return res.Colour(u"Appt.TodayPast");
  switch (res.Number(u"App.TextColors", 0)) {
    case 1: return BusyColour(res, a.busyStatus);
    case 2: {
      ColorRef c;
      if (res.CategoryColour(a.categories, c)) return c;
      break;
    }
    default: break;
  }
  return res.Colour(u"Appt");
}

ColorRef AppointmentTimeColour(const CViewResources& res, const COutlookMobileAppointment& a, double now) {
  return EndedEarlierToday(a, now) ? res.Colour(u"Appt.TodayPast") : res.Colour(u"Appt");
}

ColorRef AppointmentIndicatorColour(const CViewResources& res, const COutlookMobileAppointment& a) {
  // Only mode 2 uses the category colour; every other mode, and a category without a colour, uses
  // the busy colour.
  if (res.Number(u"App.IndicatorColors", 0) == 2) {
    ColorRef c;
    if (res.CategoryColour(a.categories, c)) return c;
  }
  return BusyColour(res, a.busyStatus);
}

ColorRef TaskTextColour(const CViewResources& res, const COutlookMobileTask& t, double now) {
  const double today = std::floor(now);
  switch (res.Number(u"App.TextColors", 0)) {
    // Checks go in order: overdue (not complete, due before today), complete, future start,
    // undated, normal; a completed task past its due date is therefore shown as complete.
    case 1:
      if (!t.IsComplete() && !IsNoDate(t.dueDate) && std::floor(t.dueDate) < today)
        return res.Colour(u"Task.Overdue");
      if (t.IsComplete()) return res.Colour(u"Task.Complete");
      if (!IsNoDate(t.startDate) && std::floor(t.startDate) > today) return res.Colour(u"Task.Future");
      if (IsNoDate(t.dueDate)) return res.Colour(u"Task.Undated");
      return res.Colour(u"Task.Normal");
    case 2: {
      ColorRef c;
      if (res.CategoryColour(t.categories, c)) return c;
      break;
    }
    default: break;
  }
  return res.Colour(u"Task.Normal");
}

IconPtr NamedIcon(const CViewResources& res, std::u16string_view name, int size, bool exact) {
  // No image cache, a size of 0 or less, or a name the cache does not know gives null.
  if (!res.images || size <= 0) return nullptr;
  const int index = CImageCache::IconIndex(name);
  if (index < 0) return nullptr;
  IconPtr icon = res.images->Icon(index, size);
  // With exact set, an icon of another size is rescaled to size by size.
  if (icon && exact && (icon->Width() != size || icon->Height() != size)) icon = icon->Scaled(size, size);
  return icon;
}

std::vector<IconPtr> CategoryIcons(const CViewResources& res, const COutlookMobilePIMItem& item, int size, int most) {
  std::vector<IconPtr> out;
  // The cap counts icons found, not categories looked at; unnamed categories and categories
  // without an icon are skipped.
  for (int i = 0; i < item.categories.Count() && static_cast<int>(out.size()) < most; ++i) {
    const char16_t* name = item.categories.Name(i);
    if (!name) continue;
    IconPtr icon = res.CategoryIconFor(name, size);
    if (icon && (icon->Width() != size || icon->Height() != size)) icon = icon->Scaled(size, size);
    if (icon) out.push_back(std::move(icon));
  }
  return out;
}

std::u16string LinkIconName(int linkKinds) {
  // Only one link icon is shown, phone before mail before web: a line with both phone and mail
  // links gets phone.
  if (linkKinds & kLinkPhone) return u"phone";
  if (linkKinds & kLinkMail) return u"mail";
  if (linkKinds & kLinkWeb) return u"web";
  return {};
}

namespace {
void SensitivityIcon(std::uint32_t sensitivity, std::vector<std::u16string>& out) {
  // Sensitivity 0, or any value above 3, adds no icon.
  if (sensitivity == 1) out.push_back(u"personal");
  else if (sensitivity == 2) out.push_back(u"private");
  else if (sensitivity == 3) out.push_back(u"confidential");
}
}  // namespace

void AppointmentIconNames(const CViewResources& res, const COutlookMobileAppointment& a, const ItemLineContext& ctx,
                          std::vector<std::u16string>& leading, std::vector<std::u16string>& trailing) {
  leading.clear();
  trailing.clear();
  // Both lists are cleared first, so noIndicatorIcons yields two empty lists.
  if (ctx.noIndicatorIcons) return;
  // Reminder and conflict icons are left off for an appointment that ended before today.
  const bool past = EndedBeforeToday(a, ctx.now);
  if (a.HasFlag(kItemReminder) && res.YesNo(u"Icon.Reminder", true) && !past) leading.push_back(u"reminder");
  if (a.HasFlag(kItemRecurring) && res.YesNo(u"Icon.Recurring", true))
    leading.push_back(a.HasFlag(8) ? u"recurend" : u"recur");
  if ((a.meetingStatus == 1 || a.meetingStatus == 3) && res.YesNo(u"Icon.Attendees", true))
    trailing.push_back(u"attendees");
  // The context's notes or conflict flag adds the icon even when the item's own flag is off.
  if ((ctx.hasNotes || a.hasNotes) && res.YesNo(u"Icon.Note", true)) trailing.push_back(u"note");
  if ((ctx.conflict || a.conflict) && !past && res.YesNo(u"Icon.Conflict", true)) trailing.push_back(u"conflict");
  if (res.YesNo(u"Icon.Sensitivity", true)) SensitivityIcon(a.sensitivity, trailing);
  const std::u16string link = LinkIconName(ctx.linkKinds);
  if (!link.empty()) trailing.push_back(link);
}

void TaskTrailingIconNames(const CViewResources& res, const COutlookMobileTask& t, const ItemLineContext& ctx,
                           std::vector<std::u16string>& trailing) {
  trailing.clear();
  if (ctx.noIndicatorIcons) return;
  if ((ctx.hasNotes || t.hasNotes) && res.YesNo(u"Icon.Note", true)) trailing.push_back(u"note");
  if (res.YesNo(u"Icon.Sensitivity", true)) SensitivityIcon(t.sensitivity, trailing);
  // A team task reuses the attendees icon.
  if (t.HasFlag(kItemTeamTask) && res.YesNo(u"Icon.TeamTask", true)) trailing.push_back(u"attendees");
  const std::u16string link = LinkIconName(ctx.linkKinds);
  if (!link.empty()) trailing.push_back(link);
}

std::u16string EventText(const CViewResources& res, const COutlookMobileContact& c, double day) {
  std::u16string name(c.GetTitle().View());
  plat::LocalTime date{};
  COutlookMobileContact::AnniversaryHit hit;
  // When the day cannot be converted, or the contact has no anniversary on it, the line is the
  // bare title.
  if (!plat::FromOleDate(std::floor(day), date) || !COutlookMobileContact::AnniversariesOn(c, date, &hit))
    return name;
  std::u16string text = name;
  auto add = [&](std::uint32_t id, const char16_t* fallback, int age) {
    text += u" - ";
    text += res.Text(id, fallback);
    // Each hit appends " - " and its text, with the age in brackets only when it is above 0, e.g.
    // title - Birthday (30) - Anniversary (5).
    if (age > 0) {
      std::string digits = std::to_string(age);
      text += u" (";
      text.append(digits.begin(), digits.end());
      text += u")";
    }
  };
  if (hit.birthday) add(4600, u"Birthday", hit.birthdayAge);
  if (hit.anniversary) add(4601, u"Anniversary", hit.anniversaryAge);
  return text;
}

void DrawAppointmentLine(const CViewResources& res, Dc& dc, const Rect& rect, const COutlookMobileAppointment& a,
                         double day, const ItemLineContext& ctx) {
  const int s = res.ScaleX(1);
  const int iconSize = std::max(1, rect.Height() - 2);
  int left = rect.left;
  // With indicator colours on, a black-framed bar 2s + 2 wide is drawn and the line continues at
  // 4s + 2; with s = 1 the bar is 4 pixels and the next part starts 6 pixels in.
  if (res.Number(u"App.IndicatorColors", 0) != 0) {
    const Rect bar{rect.left, rect.top + 1, rect.left + 2 * s + 2, rect.bottom - 1};
    dc.FillRect(bar, plat::gdi::kBlack);
    dc.FillRect(bar.Deflate(1, 1), AppointmentIndicatorColour(res, a));
    left = rect.left + 4 * s + 2;
  }

  std::vector<std::u16string> leadNames, trailNames;
  AppointmentIconNames(res, a, ctx, leadNames, trailNames);
  const IconGroup lead = MakeGroup(res, leadNames, iconSize, s + 1, kMaxTrailingIcons);
  IconGroup trail = MakeGroup(res, trailNames, iconSize, s + 1, kMaxTrailingIcons);
  AddCategoryIcons(res, a, iconSize, trail);

  // The time part.
  dc.SetBkMode(plat::gdi::BkMode::Transparent);
  const double d = std::floor(day);
  const ColorRef timeColour = AppointmentTimeColour(res, a, ctx.now);
  auto drawTime = [&](const std::u16string& text) {
    const int w = dc.TextExtent(text).cx;
    DrawTextPart(dc, left, rect, w, text, timeColour, ctx);
    left += w;
  };
  auto drawMark = [&](const char16_t* name) {
    if (IconPtr icon = NamedIcon(res, name, iconSize, true)) {
      dc.DrawIcon(*icon, left, rect.top + (rect.Height() - icon->Height()) / 2);
      left += icon->Width();
    }
  };
  // The time part by day: a same-day appointment shows its start time. On the last day of a
  // multi-day one, the mday3 mark comes first and then the end time. On its first day the start
  // time comes first and then mday1; a day in between gets only mday2. All-day appointments have
  // no time part.
  if (!a.HasFlag(kItemAllDay)) {
    if (std::floor(a.start) == std::floor(a.end)) {
      // The trailing space separates the time from the text only when no leading icons follow,
      // since those add their own 2s gap.
      drawTime(CompactTime(a.start) + (lead.Empty() ? u" " : u""));
    } else if (d == std::floor(a.end)) {
      drawMark(u"mday3");
      drawTime(CompactTime(a.end));
    } else if (d == std::floor(a.start)) {
      drawTime(CompactTime(a.start));
      drawMark(u"mday1");
    } else {
      drawMark(u"mday2");
    }
    if (!lead.Empty()) left += 2 * s;
  }

  std::u16string text = a.subject.IsEmpty() ? res.Text(2300, u"(No subject)") : std::u16string(a.subject.View());
  if (!a.location.IsEmpty()) text += u" (" + std::u16string(a.location.View()) + u")";
  text = Cut(std::move(text));
  const int textWidth = dc.TextExtent(text).cx;
  // Room is what is left for the text after the leading and trailing groups and their 2s gaps,
  // never below 0.
  int room = rect.right - left - lead.Width() - (lead.Empty() ? 0 : 2 * s) - trail.Width() - (trail.Empty() ? 0 : 2 * s);
  room = std::max(room, 0);
  // An all-day appointment's text is centred in the room when it fits: a room of 100 and a text of
  // 60 move it 20 to the right.
  if (a.HasFlag(kItemAllDay) && textWidth < room) left += (room - textWidth) / 2;
  int x = lead.Draw(dc, left, rect);
  if (!lead.Empty()) x += 2 * s;
  // The text is cut to the room, and the trailing icons follow the text's end rather than the
  // right edge.
  const int shown = std::min(textWidth, room);
  DrawTextPart(dc, x, rect, shown, text, AppointmentTextColour(res, a, ctx.now), ctx);
  x += shown;
  if (!trail.Empty()) trail.Draw(dc, x + 2 * s, rect);
}

void DrawTaskLine(const CViewResources& res, Dc& dc, const Rect& rect, const COutlookMobileTask& t, double day,
                  const ItemLineContext& ctx) {
  const int s = res.ScaleX(1);
  const int iconSize = std::max(1, rect.Height() - 2);
  const bool priority = res.YesNo(u"Icon.Priority", true);
  std::vector<std::u16string> leadNames;
  // The leading group holds at most 4 icons: the complete or open check, a priority mark, then the
  // multi-day, reminder and recurring marks in that order while room remains.
  leadNames.push_back(t.IsComplete() ? u"task1" : u"task0");
  bool blankPriority = false;
  // A normal-importance task on a list row, with indicator icons on, gets the cache's icon 0 in
  // the priority cell instead of no cell.
  if (priority) {
    if (t.importance == 2) leadNames.push_back(u"taskhi");
    else if (t.importance == 0) leadNames.push_back(u"tasklow");
    else if (ctx.listRow && !ctx.noIndicatorIcons) blankPriority = true;
  }
  const double d = std::floor(day);
  std::vector<std::u16string> rest;
  // Multi-day marks need both dates set and on different days: mday1 on the start day, mday3 on
  // the due day, mday2 in between.
  if (t.startDate != NoDate && t.dueDate != NoDate && std::floor(t.startDate) != std::floor(t.dueDate)) {
    rest.push_back(d == std::floor(t.startDate) ? u"mday1" : d == std::floor(t.dueDate) ? u"mday3" : u"mday2");
  }
  if (!ctx.noIndicatorIcons) {
    if (t.HasFlag(kItemReminder) && !t.IsComplete() && res.YesNo(u"Icon.Reminder", true)) rest.push_back(u"reminder");
    if (t.HasFlag(kItemRecurring) && res.YesNo(u"Icon.Recurring", true)) rest.push_back(u"recur");
  }
  IconGroup lead = MakeGroup(res, leadNames, iconSize, s + 1, 4);
  if (blankPriority && lead.icons.size() < 4) {
    IconPtr blank = res.images ? res.images->Icon(0, iconSize) : nullptr;
    lead.icons.push_back(blank && blank->Width() != iconSize ? blank->Scaled(iconSize, iconSize) : blank);
  }
  for (const std::u16string& name : rest) {
    if (lead.icons.size() >= 4) break;
    lead.icons.push_back(NamedIcon(res, name, iconSize, true));
  }
  std::vector<std::u16string> trailNames;
  TaskTrailingIconNames(res, t, ctx, trailNames);
  IconGroup trail = MakeGroup(res, trailNames, iconSize, s + 1, kMaxTrailingIcons);
  AddCategoryIcons(res, t, iconSize, trail);

  const std::u16string text =
      Cut(t.subject.IsEmpty() ? res.Text(2300, u"(No subject)") : std::u16string(t.subject.View()));
  const int textWidth = dc.TextExtent(text).cx;
  int left = rect.left;
  int x = lead.Draw(dc, left, rect);
  // The 2s gap always follows the leading group, since it always holds at least the check entry.
  x += 2 * s;
  const int room = std::max(0, rect.right - x - trail.Width() - (trail.Empty() ? 0 : 2 * s));
  const int shown = std::min(textWidth, room);
  DrawTextPart(dc, x, rect, shown, text, TaskTextColour(res, t, ctx.now), ctx);
  x += shown;
  if (!trail.Empty()) trail.Draw(dc, x + 2 * s, rect);
}

void DrawEventLine(const CViewResources& res, Dc& dc, const Rect& rect, const COutlookMobileContact& c, double day,
                   const ItemLineContext& ctx) {
  const int s = res.ScaleX(1);
  const int iconSize = std::max(1, rect.Height() - 2);
  // The registry's special events icon is preferred and rescaled when its width differs; the named
  // event icon is the fallback, and a special colour likewise wins over Contact.Event.
  IconPtr icon = res.SpecialIconFor(CCategoryRegistry::kSpecialEvents, iconSize);
  if (icon && icon->Width() != iconSize) icon = icon->Scaled(iconSize, iconSize);
  if (!icon) icon = NamedIcon(res, u"event", iconSize, true);
  IconGroup trail;
  trail.gap = s + 1;
  trail.cell = iconSize;
  AddCategoryIcons(res, c, iconSize, trail);
  ColorRef colour;
  if (!res.SpecialColour(CCategoryRegistry::kSpecialEvents, colour)) colour = res.Colour(u"Contact.Event");

  const std::u16string text = Cut(EventText(res, c, day));
  const int textWidth = dc.TextExtent(text).cx;
  const int iconWidth = icon ? icon->Width() + 2 * s : 0;
  const int room = std::max(0, rect.Width() - iconWidth - trail.Width() - (trail.Empty() ? 0 : 2 * s));
  int x = rect.left;
  // Icon and text are centred together when the text fits, so the icon moves with the text.
  if (textWidth < room) x += (room - textWidth) / 2;
  if (icon) {
    dc.DrawIcon(*icon, x, rect.top + (rect.Height() - icon->Height()) / 2);
    x += iconWidth;
  }
  const int shown = std::min(textWidth, room);
  DrawTextPart(dc, x, rect, shown, text, colour, ctx);
  x += shown;
  if (!trail.Empty()) trail.Draw(dc, x + 2 * s, rect);
}

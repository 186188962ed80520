// What one Month cell shows of its day, for each display mode: the item
// counts, the category icons, the day markers and the text lines. Pure
// functions of a day's items, so the view, the tool and the tests agree.
#pragma once

#include <string>
#include <vector>

class CDayItems;
struct CViewResources;

// "3" (appointments only), "3/2" (appointments and tasks), "-/2" (tasks
// only); empty when the day has neither.
std::u16string MonthCountText(const CDayItems& day);

struct MonthDayMarkers {
  bool allDay = false;
  bool morning = false;
  bool evening = false;
  bool task = false;
  bool Any() const { return allDay || morning || evening; }
};
MonthDayMarkers MonthMarkersOf(const CDayItems& day);

// The icons of a cell, left to right: the contact-event icon when the day has
// contact events, the day's categories (each once, appointments then tasks),
// then the no-category icon when some item has none and room is left. At
// most `most` entries.
struct MonthIcon {
  enum Kind { kEvents, kCategory, kUncategorised } kind = kCategory;
  std::u16string category;  // for kCategory
};
std::vector<MonthIcon> MonthIconsOf(const CDayItems& day, int most);

// The text lines: contact events, appointments ("9a:Subject" when it starts
// that day, else the subject alone), then task subjects.
// At most `most` lines (the rest would not show).
std::vector<std::u16string> MonthTextLines(const CViewResources& res, const CDayItems& day,
                                           int most = 1 << 30);

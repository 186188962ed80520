/*
 * Fills a store with a calendar and task list around a centre day: four recurring series, two
 * yearly birthdays, a trip and a wedding, random one-off appointments on each day of a 91-day
 * window, and a fixed list of tasks. Random choices come from a GenRng seeded with seed.
 * DemoWriter builds each item, adds to the counters in GenerateResult and hands it to the caller's
 * save callback; the first failing status is returned and nothing after it is created.
 */
#include "platform/storegen/DemoMonth.h"

#include <cmath>
#include <string>

#include "platform/store/CivilTime.h"
#include "platform/store/Recurrence.h"
#include "platform/store/Tags.h"
#include "platform/storegen/Generator.h"
#include "platform/storegen/Rng.h"

namespace plat::store {

namespace {

// Days before and after the centre that get one-off appointments.
constexpr int kDaysBefore = 45;
// With kDaysBefore, the one-off loop runs from centre-45 to centre+45 inclusive, 91 days.
constexpr int kDaysAfter = 45;

struct OneOff {
  const char16_t* subject;
  const char16_t* place;  // empty: none
  const char16_t* category;
  // Start time of day and length in minutes; hour*60+minute is checked against the day's last end.
  int hour, minute, minutes;
  bool weekend;  // also (or only) on weekends
};

// Things a person with a job and a family has in their calendar.
const OneOff kOneOffs[] = {
    {u"Dentist", u"Dr. Berg", u"Health", 8, 30, 45, false},
    {u"Lunch with Carla", u"Cafe Central", u"Personal", 12, 30, 60, false},
    {u"Project review", u"Room 2.14", u"Project Lark", 14, 0, 90, false},
    {u"Call with Northwind", u"Online", u"Clients", 11, 0, 30, false},
    {u"Budget planning", u"Main office", u"Business", 9, 30, 60, false},
    {u"Haircut", u"Salon Rita", u"Personal", 17, 30, 45, false},
    {u"Parents' evening", u"Town school", u"Family", 19, 0, 90, false},
    {u"Car service", u"Garage Fischer", u"Errands", 8, 0, 30, false},
    {u"1:1 with Jonas", u"", u"Business", 15, 0, 30, false},
    {u"Workshop: new intranet", u"Room 1.03", u"Business", 13, 0, 120, false},
    {u"Physio", u"Health centre", u"Health", 7, 45, 45, false},
    {u"Interview: designer", u"Room 2.14", u"Business", 10, 30, 60, false},
    {u"Pick up parcel", u"Post office", u"Errands", 16, 30, 15, false},
    {u"Sprint planning", u"Online", u"Project Lark", 9, 0, 60, false},
    {u"Coffee with Ben", u"Cafe Central", u"Personal", 16, 0, 30, false},
    {u"Quarterly numbers", u"Main office", u"Business", 11, 30, 60, false},
    {u"Vet: Mila's jabs", u"Vet clinic", u"Family", 18, 0, 30, false},
    {u"Flat viewing", u"Harbour Street 12", u"Personal", 17, 0, 45, false},
    {u"Brunch with Vera", u"Deli Moreau", u"Personal", 11, 0, 90, true},
    {u"Farmers' market", u"Market square", u"Errands", 9, 30, 60, true},
    {u"Cinema", u"Odeon", u"Personal", 20, 0, 150, true},
    {u"Grandma's for lunch", u"", u"Family", 12, 30, 180, true},
    {u"Hike around the lake", u"", u"Sport", 10, 0, 180, true},
    {u"Kids' birthday party", u"Play barn", u"Family", 15, 0, 120, true},
};

struct DemoTask {
  const char16_t* subject;
  const char16_t* category;
  int dueOffset;  // days from the centre; kUndated: no date
  bool done;
  int importance;  // 0 low, 1 normal, 2 high
};
// Sentinel for dueOffset, far outside the offsets used, meaning the task gets no dates.
constexpr int kUndated = 9999;

const DemoTask kTasks[] = {
    {u"Renew passport", u"Travel", -6, false, 2},
    {u"Send invoice to Blue Harbour", u"Clients", -2, false, 1},
    {u"Buy a present for Mum", u"Family", 3, false, 1},
    {u"Finish the slides for the review", u"Project Lark", 0, false, 2},
    {u"Book tickets to Lisbon", u"Travel", 1, false, 1},
    {u"Call the plumber", u"Errands", 2, false, 1},
    {u"Pay the electricity bill", u"Errands", 5, false, 1},
    {u"Write the newsletter", u"Business", 8, false, 0},
    {u"Tax return", u"Personal", 20, false, 2},
    {u"Plan the summer holiday", u"Holiday", 33, false, 0},
    {u"Return library books", u"Errands", -9, true, 1},
    {u"Order printer toner", u"Business", -4, true, 0},
    {u"Reply to Ines about the wedding", u"Personal", -1, true, 1},
    {u"Read the new handbook", u"Business", kUndated, false, 0},
    {u"Fix the bike's brakes", u"Sport", kUndated, false, 1},
};

// Day numbers count from 30 December 1899, a Saturday: 0 Sunday .. 6 Saturday.
int WeekdayOf(double day) { return static_cast<int>((static_cast<std::int64_t>(std::floor(day)) % 7 + 7 + 6) % 7); }

// The first day on or after `day` with the weekday.
double NextWeekday(double day, int weekday) { return day + (weekday - WeekdayOf(day) + 7) % 7; }

// Holds the store, the save callback and the result by reference, so they must outlive it, as they
// do inside AddDemoMonth. Each method creates an item, sets its properties, counts it and returns
// save's status.
class DemoWriter {
 public:
  DemoWriter(Store& store, const std::function<Status(Item&)>& save, GenerateResult& res)
      : store_(store), save_(save), res_(res) {}

  Status Timed(const std::u16string& subject, const std::u16string& place, const char16_t* category,
               double start, int minutes, const RecurrencePattern* pattern, bool reminder) {
    Item a;
    store_.CreateItem(ItemKind::kAppointment, a);
    a.SetText(tag::kSubject, subject);
    if (!place.empty()) a.SetText(tag::kLocation, place);
    a.SetDate(tag::kStart, start);
    // End is start plus minutes as a fraction of a day: 90 minutes gives 0.0625. The 15-minute
    // lead is stored even when the reminder is off.
    a.SetDate(tag::kEnd, start + minutes / 1440.0);
    a.SetU32(tag::kDuration, static_cast<std::uint32_t>(minutes));
    a.SetU32(tag::kBusyStatus, 2);
    a.SetU32(tag::kSensitivity, 0);
    a.SetBool(tag::kReminderSet, reminder);
    a.SetU32(tag::kReminderMinutes, 15);
    if (category) a.SetText(tag::kCategories, category);
    if (pattern) {
      a.SetPattern(*pattern);
      // Counters rise before save_ runs, so an item whose save fails is still counted.
      ++res_.recurring;
    }
    ++res_.appointments;
    return save_(a);
  }

  Status AllDay(const char16_t* subject, const char16_t* category, double day, int days,
                const RecurrencePattern* pattern) {
    Item a;
    store_.CreateItem(ItemKind::kAppointment, a);
    a.SetText(tag::kSubject, subject);
    a.SetBool(tag::kAllDay, true);
    a.SetDate(tag::kStart, day);
    // A 3-day trip ends at day+3 with 4320 minutes; busy status 0 leaves the time free.
    a.SetDate(tag::kEnd, day + days);
    a.SetU32(tag::kDuration, static_cast<std::uint32_t>(days * 1440));
    a.SetU32(tag::kBusyStatus, 0);
    a.SetU32(tag::kSensitivity, 0);
    a.SetText(tag::kCategories, category);
    if (pattern) {
      a.SetPattern(*pattern);
      ++res_.recurring;
    }
    ++res_.allDay;
    ++res_.appointments;
    return save_(a);
  }

  Status Task(const DemoTask& d, double centre) {
    Item t;
    store_.CreateItem(ItemKind::kTask, t);
    t.SetText(tag::kSubject, d.subject);
    t.SetU32(tag::kImportance, static_cast<std::uint32_t>(d.importance));
    t.SetU32(tag::kSensitivity, 0);
    t.SetText(tag::kCategories, d.category);
    // Undated tasks get no dates and so are never marked complete.
    if (d.dueOffset != kUndated) {
      const double due = centre + d.dueOffset;
      // Example: the tax return (offset 20) is due at centre+20 and, being 14 or more days out,
      // starts at centre+10.
      t.SetDate(tag::kDueDate, due);
      // Only the long ones are started well before they are due.
      if (d.dueOffset >= 14) t.SetDate(tag::kStartDate, due - 10);
      if (d.done) {
        t.SetBool(tag::kComplete, true);
        t.SetDate(tag::kDateCompleted, due);
      }
    }
    ++res_.tasks;
    return save_(t);
  }

 private:
  Store& store_;
  const std::function<Status(Item&)>& save_;
  GenerateResult& res_;
};

RecurrencePattern Weekly(double first, int interval) {
  RecurrencePattern p;
  p.type = RecurrenceType::kWeekly;
  p.interval = interval;
  // Bit 0 is Sunday, as in WeekdayOf, so a Tuesday start gives mask 0x4.
  p.dayOfWeekMask = 1u << WeekdayOf(first);
  p.patternStart = first;
  return p;
}

RecurrencePattern Yearly(double day, int month, int dayOfMonth) {
  RecurrencePattern p;
  p.type = RecurrenceType::kYearly;
  p.monthOfYear = month;
  p.dayOfMonth = dayOfMonth;
  p.patternStart = day;
  return p;
}

}  // namespace

Status AddDemoMonth(Store& store, double centre, std::uint32_t seed, const std::function<Status(Item&)>& save,
                    GenerateResult& res) {
  GenRng r(seed);
  DemoWriter w(store, save, res);
  // Flooring makes centre midnight, so offsets are whole days and start times exact fractions of
  // them.
  centre = std::floor(centre);
  const double first = centre - kDaysBefore;
  Status s;

  // The series: they make the week's rhythm.
  const double tuesday = NextWeekday(first - 7 * 8, 2);
  RecurrencePattern team = Weekly(tuesday, 1);
  if (!(s = w.Timed(u"Team meeting", u"Room 2.14", u"Business", tuesday + 10 / 24.0, 60, &team, true))) return s;
  const double thursday = NextWeekday(first - 7 * 8, 4);
  RecurrencePattern yoga = Weekly(thursday, 1);
  if (!(s = w.Timed(u"Yoga", u"Gym", u"Sport", thursday + 18.5 / 24.0, 60, &yoga, false))) return s;
  const double saturday = NextWeekday(first - 7 * 8, 6);
  // Interval 2: every other Saturday, 09:00 for 90 minutes.
  RecurrencePattern swim = Weekly(saturday, 2);
  if (!(s = w.Timed(u"Swimming with the kids", u"Lido", u"Family", saturday + 9 / 24.0, 90, &swim, false)))
    return s;
  RecurrencePattern club;
  club.type = RecurrenceType::kMonthNth;
  club.instance = 1;
  club.dayOfWeekMask = 1u << 3;  // the first Wednesday
  // First Wednesday of each month (instance 1, bit 3), starting from a Wednesday at least 60 days
  // before the window.
  club.patternStart = NextWeekday(first - 60, 3);
  if (!(s = w.Timed(u"Book club", u"Cafe Central", u"Personal", club.patternStart + 19.5 / 24.0, 120, &club,
                    true)))
    return s;
  // Two birthdays a year apart from the rest, kept every year.
  struct Birthday {
    const char16_t* subject;
    int offset;
  };
  for (const Birthday b : {Birthday{u"Mum's birthday", 4}, Birthday{u"Tom's birthday", -12}}) {
    const double day = centre + b.offset;
    const std::int64_t seconds = detail::OleToSeconds(day);
    const detail::Civil cv = detail::CivilOfSeconds(seconds);
    // Same month and day five years earlier, so a birthday falling in year Y starts its series in
    // Y-5 and still lands at centre+4 or centre-12.
    const double firstYear = detail::SecondsToOle(detail::SecondsOfCivil({cv.year - 5, cv.month, cv.day, 0, 0, 0}));
    RecurrencePattern p = Yearly(firstYear, cv.month, cv.day);
    if (!(s = w.AllDay(b.subject, u"Family", firstYear, 1, &p))) return s;
  }
  // A trip and a wedding.
  if (!(s = w.AllDay(u"Trip to Lisbon", u"Travel", centre + 11, 3, nullptr))) return s;
  if (!(s = w.AllDay(u"Ines and Paul's wedding", u"Family", centre + 25, 1, nullptr))) return s;

  // One-off appointments: none to three a day, fewer at the weekend; some
  // days stay free.
  for (double day = first; day <= centre + kDaysAfter; ++day) {
    const int weekday = WeekdayOf(day);
    const bool weekend = weekday == 0 || weekday == 6;
    // Weekend days get at most one item; weekdays get Below(3) plus one more when Chance(0.15)
    // holds.
    const int count = weekend ? (r.Chance(0.5) ? 1 : 0) : static_cast<int>(r.Below(3) + (r.Chance(0.15) ? 1 : 0));
    int lastEnd = 0;  // minutes: no two one-offs of a day overlap
    for (int k = 0; k < count; ++k) {
      const OneOff* pick = nullptr;
      // An entry fits only if its weekend flag equals the day's and it starts at or after lastEnd;
      // the list is unordered, so after 8 misses the day keeps fewer items. Example: Dentist 08:30
      // for 45 minutes sets lastEnd 555; Physio (465) is then refused, Haircut (1050) fits.
      for (int tries = 0; tries < 8 && !pick; ++tries) {
        const OneOff& o = r.Pick(kOneOffs);
        if (o.weekend == weekend && o.hour * 60 + o.minute >= lastEnd) pick = &o;
      }
      if (!pick) break;
      const int startMinutes = pick->hour * 60 + pick->minute;
      lastEnd = startMinutes + pick->minutes;
      if (!(s = w.Timed(pick->subject, pick->place, pick->category, day + startMinutes / 1440.0, pick->minutes,
                        nullptr, r.Chance(0.4))))
        return s;
    }
  }

  // Tasks come last, one per kTasks entry, dated from the floored centre.
  for (const DemoTask& t : kTasks)
    if (!(s = w.Task(t, centre))) return s;
  return Status::Ok();
}

}  // namespace plat::store

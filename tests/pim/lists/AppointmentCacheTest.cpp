// The appointment cache and GatherDay: range loading, display order, conflicts,
// busy map, store changes, and gathering while the loader appends.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "pim/lists/ListsTestSupport.h"
#include "pim/PimTestSupport.h"
#include "pim/PimLists.h"

namespace {

using liststest::AddAppointment;
using liststest::RecordingTarget;
namespace tag = plat::store::tag;

// Fixture for the cache tests: S() reaches the store behind the base fixture's connection, Load()
// issues one range request and blocks until it is done, and target records every message the cache
// posts, in order.
class AppointmentCacheTest : public pimtest::PimTest {
 protected:
  plat::store::Store& S() { return *conn->GetStore(); }
  // Truncates a date to its whole day number, the unit the load log and the posted wParam/lParam
  // use; a time of day is dropped, so 8 March 12:00 and 8 March 00:00 give the same number.
  static int Day(int y, int m, int d) { return static_cast<int>(Date(y, m, d)); }
  // Requests a range and waits for the loader's message.
  void Load(CPimLists& lists, int y1, int m1, int d1, int y2, int m2, int d2) {
    // Counting the messages already recorded lets the wait below stop at this request's message,
    // not at one from an earlier request.
    const std::size_t before = target.All().size();
    lists.Appointments().RequestRange(Date(y1, m1, d1), Date(y2, m2, d2), &target, kMsgAppointmentsLoaded, 0);
    ASSERT_TRUE(target.WaitFor(before + 1));
    // Waiting for the loader to go idle as well keeps LoadLog and LoadedRanges stable before the
    // test reads them.
    ASSERT_TRUE(lists.Appointments().WaitIdle(20000));
  }
  // Subjects in the order GatherDay produced them, so a test checks both content and display order
  // with one vector.
  std::vector<std::u16string> Subjects(const CDayItems& day) {
    std::vector<std::u16string> out;
    for (int i = 0; i < day.AppointmentCount(); ++i) out.emplace_back(day.Appointment(i)->subject.View());
    return out;
  }
  RecordingTarget target;
};

TEST_F(AppointmentCacheTest, OverlappingRequestsLoadOnlyTheMissingDays) {
  for (int d = 1; d <= 25; ++d) AddAppointment(S(), u"Daily", Date(2026, 3, d, 10), Date(2026, 3, d, 11));
  CPimLists lists(conn.get());
  CAppointmentCache& cache = lists.Appointments();

  Load(lists, 2026, 3, 1, 2026, 3, 10);
  // 5 to 10 March are already loaded, so only 11 to 15 reach the loader (log[1]).
  Load(lists, 2026, 3, 5, 2026, 3, 15);   // first days loaded: from the first unloaded day on
  // 1 to 3 March are already loaded, so the load is trimmed at the end to 25 to 28 February
  // (log[2]).
  Load(lists, 2026, 2, 25, 2026, 3, 3);   // last days loaded: up to the last unloaded day
  Load(lists, 2026, 3, 18, 2026, 3, 20);
  // 16 and 17 March are the only unloaded days, yet log[4] runs to the 20th: the loaded 18 to 20
  // after the hole are fetched a second time.
  Load(lists, 2026, 3, 1, 2026, 3, 20);   // a hole: loaded days after it are loaded again
  const auto log = cache.LoadLog();
  // Five requests, five log entries: every request here had at least one unloaded day.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], std::make_pair(Day(2026, 3, 1), Day(2026, 3, 10)));
  EXPECT_EQ(log[1], std::make_pair(Day(2026, 3, 11), Day(2026, 3, 15)));
  EXPECT_EQ(log[2], std::make_pair(Day(2026, 2, 25), Day(2026, 2, 28)));
  EXPECT_EQ(log[3], std::make_pair(Day(2026, 3, 18), Day(2026, 3, 20)));
  EXPECT_EQ(log[4], std::make_pair(Day(2026, 3, 16), Day(2026, 3, 20)));
  const auto posted = target.All();
  // The message of the second request carries the trimmed range 11 to 15, not the 5 to 15 asked
  // for.
  EXPECT_EQ(posted[1].wParam, static_cast<std::uintptr_t>(Day(2026, 3, 11)));
  EXPECT_EQ(posted[1].lParam, Day(2026, 3, 15));

  // Loaded again, kept once.
  CDayItems day;
  // 19 March came in through both log[3] and log[4] but yields one item: a reload does not add a
  // duplicate.
  EXPECT_EQ(lists.GatherDay(Date(2026, 3, 19), day, DayGatherOptions{kGatherAppointments}), 1);
  // One item per day for 1 to 20 March; the February days hold none and 21 to 25 March were never
  // requested.
  EXPECT_EQ(cache.ItemCount(), 20);  // 1..20 March
  bool any = false;
  // The span is covered by several separately loaded ranges and still counts as loaded as a whole.
  EXPECT_TRUE(cache.AreDaysLoaded(Day(2026, 2, 25), Day(2026, 3, 20), &any));
  EXPECT_FALSE(cache.IsDayLoaded(Day(2026, 3, 21)));
  // A span from 20 March 23:00 into the unloaded 21st and 22nd still touches the loaded 20th.
  EXPECT_TRUE(cache.TouchesLoadedDay(Date(2026, 3, 20, 23), Date(2026, 3, 22)));

  // Asking for a loaded range posts at once with its day numbers.
  const std::size_t before = target.All().size();
  // Every day in the range is loaded, so RequestRange returns 1 and posts the message at once,
  // without the loader; the end at 12:00 on the 8th is reported as day 8.
  EXPECT_EQ(cache.RequestRange(Date(2026, 3, 2), Date(2026, 3, 8, 12), &target, kMsgAppointmentsLoaded, 1), 1);
  const auto now = target.All();
  ASSERT_EQ(now.size(), before + 1);
  EXPECT_EQ(now.back().message, kMsgAppointmentsLoaded);
  EXPECT_EQ(now.back().wParam, static_cast<std::uintptr_t>(Day(2026, 3, 2)));
  EXPECT_EQ(now.back().lParam, Day(2026, 3, 8));
}

// The loaded ranges are kept in 32 slots: the 33rd request replaces the first one.
TEST_F(AppointmentCacheTest, TheThirtyThirdRangeOverwritesTheOldest) {
  CPimLists lists(conn.get());
  for (int i = 0; i < 33; ++i) {
    // Days two apart (1, 3, 5 ... January) keep each request a range of its own.
    const double d = Date(2026, 1, 1) + 2 * i;
    const std::size_t before = target.All().size();
    lists.Appointments().RequestRange(d, d, &target, kMsgAppointmentsLoaded, 0);
    // Each message is awaited before the next request, so ranges enter the slots in request order.
    ASSERT_TRUE(target.WaitFor(before + 1));
  }
  ASSERT_TRUE(lists.Appointments().WaitIdle(20000));
  const auto ranges = lists.Appointments().LoadedRanges();
  ASSERT_EQ(ranges.size(), 32u);
  // The 33rd request, i = 32, is 1 January + 2 × 32 = 1 January + 64.
  const int last = static_cast<int>(Date(2026, 1, 1)) + 64;
  // The newest range lands in slot 0, the slot of the oldest, so 1 January is no longer loaded.
  EXPECT_EQ(ranges[0], std::make_pair(last, last));
  EXPECT_FALSE(lists.Appointments().IsDayLoaded(static_cast<int>(Date(2026, 1, 1))));
}

TEST_F(AppointmentCacheTest, GatherDayOrdersMarksConflictsAndKeepsTheDayBoundaries) {
  // This and the next item start at the same time; the expected order puts "A early", which also
  // ends sooner, first.
  AddAppointment(S(), u"b late", Date(2026, 3, 12, 10), Date(2026, 3, 12, 11));
  AddAppointment(S(), u"A early", Date(2026, 3, 12, 10), Date(2026, 3, 12, 10, 30));
  AddAppointment(S(), u"Overlap", Date(2026, 3, 12, 10, 30), Date(2026, 3, 12, 12));
  AddAppointment(S(), u"Holiday", Date(2026, 3, 12), Date(2026, 3, 13), true);
  AddAppointment(S(), u"After", Date(2026, 3, 12, 13), Date(2026, 3, 12, 14));
  AddAppointment(S(), u"Touching", Date(2026, 3, 12, 14), Date(2026, 3, 12, 15));
  AddAppointment(S(), u"Till midnight", Date(2026, 3, 12, 21), Date(2026, 3, 13));
  // A zero-length item exactly at 13 March 00:00 must appear on neither day.
  AddAppointment(S(), u"Zero at midnight", Date(2026, 3, 13), Date(2026, 3, 13));
  CPimLists lists(conn.get());
  Load(lists, 2026, 3, 11, 2026, 3, 14);

  CDayItems day;
  DayGatherOptions o;
  o.kinds = kGatherAppointments;
  lists.GatherDay(Date(2026, 3, 12), day, o);
  // The all-day item comes first, then timed items by start; "Till midnight" ends at 13 March
  // 00:00 and belongs to the 12th only.
  EXPECT_EQ(Subjects(day), (std::vector<std::u16string>{u"Holiday", u"A early", u"b late", u"Overlap", u"After",
                                                          u"Touching", u"Till midnight"}));
  // A early (10:00–10:30), b late (10:00–11:00) and Overlap (10:30–12:00) overlap one another;
  // After and Touching only meet at 14:00 and are not conflicts, nor is the all-day Holiday.
  const std::vector<bool> conflicts = {false, true, true, true, false, false, false};
  for (int i = 0; i < day.AppointmentCount(); ++i) EXPECT_EQ(day.IsConflict(i), conflicts[i]) << i;
  EXPECT_TRUE(day.HasAllDay());
  EXPECT_EQ(day.AllDayStatus(), 2);
  int status = -1;
  EXPECT_TRUE(day.HourStatus(10, status));
  EXPECT_EQ(status, 2);
  // Overlap ends at exactly 12:00 and After starts at 13:00, so hour 12 holds nothing: an end time
  // does not mark the hour it falls on.
  EXPECT_FALSE(day.HourStatus(12, status));
  // Morning comes from the 10:00 items, afternoon from those from 13:00 on.
  EXPECT_TRUE(day.HasMorning());
  EXPECT_TRUE(day.HasAfternoon());

  // 13 March: nothing ends after its midnight, the zero-length item at 00:00 is not shown.
  lists.GatherDay(Date(2026, 3, 13), day, o);
  EXPECT_EQ(day.AppointmentCount(), 0);
  // A day that is not loaded gathers nothing.
  lists.GatherDay(Date(2026, 3, 20), day, o);
  EXPECT_EQ(day.TotalCount(true), 1);
}

TEST_F(AppointmentCacheTest, PastAppointmentsOfTodayOnlyWithTheOption) {
  // The clock stands at 10 March 2026 09:00.
  AddAppointment(S(), u"Ended a minute ago", Date(2026, 3, 10, 8), Date(2026, 3, 10, 8, 59));
  AddAppointment(S(), u"Running", Date(2026, 3, 10, 8), Date(2026, 3, 10, 10));
  AddAppointment(S(), u"Yesterday", Date(2026, 3, 9, 8), Date(2026, 3, 9, 9));
  CPimLists lists(conn.get());
  Load(lists, 2026, 3, 9, 2026, 3, 10);
  CDayItems day;
  DayGatherOptions o;
  o.kinds = kGatherAppointments;
  // With the option off, items of today that ended before the fixed clock time (09:00) are left
  // out; items still running are kept.
  o.pastAppointments = false;
  lists.GatherDay(Date(2026, 3, 10), day, o);
  EXPECT_EQ(Subjects(day), (std::vector<std::u16string>{u"Running"}));
  lists.GatherDay(Date(2026, 3, 9), day, o);
  // The option only affects today: yesterday's finished item still shows on its own day.
  EXPECT_EQ(Subjects(day), (std::vector<std::u16string>{u"Yesterday"}));
  o.pastAppointments = true;
  lists.GatherDay(Date(2026, 3, 10), day, o);
  // With the option on, the item that ended at 08:59 is back, giving both of today's items.
  EXPECT_EQ(day.AppointmentCount(), 2);
}

TEST_F(AppointmentCacheTest, CategoryFilterKinds) {
  AddAppointment(S(), u"Work", Date(2026, 3, 12, 8), Date(2026, 3, 12, 9), false, 2, u"Work");
  AddAppointment(S(), u"Both", Date(2026, 3, 12, 9), Date(2026, 3, 12, 10), false, 2, u"Home, Work");
  AddAppointment(S(), u"None", Date(2026, 3, 12, 10), Date(2026, 3, 12, 11));
  CPimLists lists(conn.get());
  lists.Appointments().SetPropertyFlags(211);
  // The single-day load happens after SetPropertyFlags, so the loaded wrappers are read with those
  // flags set.
  Load(lists, 2026, 3, 12, 2026, 3, 12);
  CCategoryItemsVariable home;
  // Parsed in lower case, yet it matches the stored "Home" below.
  home.Parse(u"home");
  CCategoryItemsVariable empty;
  struct Case {
    int type;
    const CCategoryItemsBase* set;
    std::vector<std::u16string> expected;
  } cases[] = {
      {0, &home, {u"Work", u"Both", u"None"}}, {1, &home, {u"None"}},
      {2, &home, {u"Both"}},                   {4, &home, {u"Work", u"None"}},
      {2, &empty, {u"Work", u"Both", u"None"}}, {3, &home, {}},
  };
  // Filter types as the table expects them: 0 passes all, 1 only the uncategorised item, 2 only
  // items sharing a category with the set, 4 items sharing none, 2 with an empty set passes all, 3
  // passes nothing.
  for (const Case& c : cases) {
    CDayItems day;
    DayGatherOptions o;
    o.kinds = kGatherAppointments;
    o.filterType = c.type;
    o.filterSet = c.set;
    lists.GatherDay(Date(2026, 3, 12), day, o);
    EXPECT_EQ(Subjects(day), c.expected) << "filter " << c.type;
  }
}

// The busy map has one entry per quarter hour; a marked entry holds 0x80 plus the highest busy
// status entered into it, an unmarked one 0.
TEST(DayItemsBusyMap, QuartersTakeTheHighestStatus) {
  CDayItems day;
  // Any whole day number; the times below are fractions of a day added to it.
  const double d = 46000;
  day.Reset(d);
  auto make = [&](int h1, int m1, int h2, int m2, std::uint32_t busy) {
    COutlookMobileAppointment a;
    a.start = d + (h1 * 60 + m1) / 1440.0;
    a.end = d + (h2 * 60 + m2) / 1440.0;
    a.busyStatus = busy;
    return a;
  };
  // 10:05 is minute 605 and 10:20 minute 620; dividing by 15 gives quarters 40 and 41, so both are
  // marked and 39 and 42 are not.
  day.EnterBusy(make(10, 5, 10, 20, 1));
  EXPECT_EQ(day.BusyEntry(39), 0);
  EXPECT_EQ(day.BusyEntry(40), 0x81);
  EXPECT_EQ(day.BusyEntry(41), 0x81);
  EXPECT_EQ(day.BusyEntry(42), 0);
  // Status 0 is lower than the 1 already held, so the entries stay 0x81.
  day.EnterBusy(make(10, 10, 10, 20, 0));  // free: leaves them
  EXPECT_EQ(day.BusyEntry(40), 0x81);
  day.EnterBusy(make(10, 10, 10, 20, 2));  // busy: raises both
  EXPECT_EQ(day.BusyEntry(40), 0x82);
  EXPECT_EQ(day.BusyEntry(41), 0x82);
  int s = 0;
  // Quarter 40 (10:00–10:15) now holds status 2.
  EXPECT_TRUE(day.QuarterStatus(10, 14, s));
  EXPECT_EQ(s, 2);
  // The half hour 10:30 covers quarters 42 and 43, which are unmarked.
  EXPECT_FALSE(day.HalfHourStatus(10, 30, s));
  // Checked before the 15:00 entry below; so far only 10:xx is marked.
  EXPECT_FALSE(day.HasAfternoon());
  // 15:00 is minute 900, the border between quarters 59 and 60; a zero-length item marks both, and
  // 61 stays 0.
  day.EnterBusy(make(15, 0, 15, 0, 3));  // zero length at 15:00: the quarters on both sides
  EXPECT_EQ(day.BusyEntry(59), 0x83);
  EXPECT_EQ(day.BusyEntry(60), 0x83);
  EXPECT_EQ(day.BusyEntry(61), 0);
}

TEST_F(AppointmentCacheTest, StoreChangesSwapWrappersWithoutTouchingHeldOnes) {
  const auto id = AddAppointment(S(), u"Old", Date(2026, 3, 12, 10), Date(2026, 3, 12, 11));
  CPimLists lists(conn.get());
  Load(lists, 2026, 3, 12, 2026, 3, 12);
  CDayItems held;
  DayGatherOptions o;
  o.kinds = kGatherAppointments;
  // held is gathered before the change and keeps its wrappers throughout the test.
  lists.GatherDay(Date(2026, 3, 12), held, o);
  ASSERT_EQ(held.AppointmentCount(), 1);

  plat::store::Item item;
  ASSERT_TRUE(S().GetItem(id, item).ok());
  item.SetText(tag::kSubject, u"New");
  ASSERT_TRUE(S().SaveItem(item).ok());
  // The cache is told of the change explicitly; saving to the store alone is not relied on here.
  lists.Appointments().OnStoreChange(id, plat::store::kMsgChangedLocal);
  CDayItems fresh;
  lists.GatherDay(Date(2026, 3, 12), fresh, o);
  EXPECT_EQ(Subjects(fresh), (std::vector<std::u16string>{u"New"}));
  // The change installs a new wrapper for the item; the one held by the earlier gather keeps the
  // old subject and is not marked deleted.
  EXPECT_EQ(Subjects(held), (std::vector<std::u16string>{u"Old"}));  // the view's copy is untouched
  EXPECT_FALSE(held.Appointment(0)->deleted);

  // A new appointment on a loaded day appears; one outside the loaded days does not.
  const auto inside = AddAppointment(S(), u"Inside", Date(2026, 3, 12, 15), Date(2026, 3, 12, 16));
  // 12 April was never loaded, so this item must not be added to the cache.
  const auto outside = AddAppointment(S(), u"Outside", Date(2026, 4, 12, 15), Date(2026, 4, 12, 16));
  lists.Appointments().OnStoreChange(inside, plat::store::kMsgCreatedLocal);
  lists.Appointments().OnStoreChange(outside, plat::store::kMsgCreatedLocal);
  lists.GatherDay(Date(2026, 3, 12), fresh, o);
  // The new item starts at 15:00, so it follows "New" at 10:00.
  EXPECT_EQ(Subjects(fresh), (std::vector<std::u16string>{u"New", u"Inside"}));
  // A date of 0 searches by id alone, so this shows the item is absent on every day.
  EXPECT_EQ(lists.Appointments().FindAppointment(outside, 0, false), nullptr);

  ASSERT_TRUE(S().DeleteItem(id).ok());
  lists.Appointments().OnStoreChange(id, plat::store::kMsgDeletedLocal);
  lists.GatherDay(Date(2026, 3, 12), fresh, o);
  EXPECT_EQ(Subjects(fresh), (std::vector<std::u16string>{u"Inside"}));
  // After the delete notice the item is gone from the gather and from lookup by id, while the
  // other item stays.
  EXPECT_EQ(lists.Appointments().FindAppointment(id, 0, false), nullptr);
  EXPECT_NE(lists.Appointments().FindAppointment(inside, 0, false), nullptr);
}

// The views' load threads gather days while the loader appends ranges and the
// notification thread patches the cache (run under ThreadSanitizer).
TEST_F(AppointmentCacheTest, GatherWhileTheLoaderAppends) {
  // Four one-hour items (08:00–12:00) on each of 60 days, so a fully loaded day always gathers
  // exactly 4.
  std::vector<plat::store::ItemId> ids;
  for (int d = 0; d < 60; ++d) {
    for (int h = 8; h < 12; ++h)
      ids.push_back(AddAppointment(S(), u"Item", Date(2026, 2, 1) + d + h / 24.0, Date(2026, 2, 1) + d + (h + 1) / 24.0));
  }
  CPimLists lists(conn.get());
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  // Each view thread sweeps every other day until stop is set; a partly appended day would show a
  // count other than 0 or 4, and an item from another day a start outside the day.
  auto viewThread = [&](int offset) {
    CDayItems day;
    DayGatherOptions o;
    o.kinds = kGatherAppointments;
    while (!stop.load()) {
      // Offsets 0 and 1 split the days between the two threads.
      for (int d = offset; d < 60; d += 2) {
        const double date = Date(2026, 2, 1) + d;
        lists.GatherDay(date, day, o);
        // A day is either not loaded yet or complete.
        if (day.AppointmentCount() != 0 && day.AppointmentCount() != 4) ++bad;
        for (int i = 0; i < day.AppointmentCount(); ++i) {
          // date is a whole day number, so every item gathered for it must start within that day.
          if (std::floor(day.Appointment(i)->start) != date) ++bad;
        }
      }
    }
  };
  std::thread v1(viewThread, 0), v2(viewThread, 1);
  // Sends 20 change notices for items 0, 7, 14 ... 133 while the loader is still appending.
  std::thread notifier([&] {
    for (int round = 0; round < 20; ++round) {
      lists.Appointments().OnStoreChange(ids[static_cast<std::size_t>(round * 7)],
                                         plat::store::kMsgChangedRemote);
    }
  });
  // Six 10-day requests cover the 60 days; none waits for the previous one, so they queue while
  // the views read.
  for (int month = 0; month < 6; ++month) {
    const double first = Date(2026, 2, 1) + month * 10;
    lists.Appointments().RequestRange(first, first + 9, &target, kMsgAppointmentsLoaded, month % 3);
  }
  // One posted message per request.
  ASSERT_TRUE(target.WaitFor(6));
  ASSERT_TRUE(lists.Appointments().WaitIdle(20000));
  // The notifier is joined before stop is set, so its patches run while the views are still
  // gathering.
  notifier.join();
  stop.store(true);
  v1.join();
  v2.join();
  EXPECT_EQ(bad.load(), 0);
  CDayItems day;
  DayGatherOptions o;
  o.kinds = kGatherAppointments;
  // Once everything is loaded, every day must gather its four items.
  for (int d = 0; d < 60; ++d) EXPECT_EQ(lists.GatherDay(Date(2026, 2, 1) + d, day, o), 4) << d;
}

TEST_F(AppointmentCacheTest, RecurringSeriesFoundByDateAndReloadedWhenChanged) {
  plat::store::Item series;
  ASSERT_TRUE(S().CreateItem(plat::store::ItemKind::kAppointment, series).ok());
  series.SetText(tag::kSubject, u"Standup");
  series.SetDate(tag::kStart, Date(2026, 3, 10, 10));
  series.SetDate(tag::kEnd, Date(2026, 3, 10, 11));
  plat::store::RecurrencePattern p;
  p.type = plat::store::RecurrenceType::kDaily;
  p.interval = 1;
  p.patternStart = Date(2026, 3, 10);
  p.noEndDate = false;
  // Daily from 10 March with 5 occurrences: 10 to 14 March.
  p.occurrences = 5;
  series.SetPattern(p);
  ASSERT_TRUE(S().SaveItem(series).ok());
  const auto id = series.Id();
  CPimLists lists(conn.get());
  lists.Appointments().SetPropertyFlags(211);
  Load(lists, 2026, 3, 9, 2026, 3, 20);
  CAppointmentCache& cache = lists.Appointments();

  // A time inside the 12 March occurrence finds that occurrence, which starts at 10:00.
  const auto on12 = cache.FindAppointment(id, Date(2026, 3, 12, 10, 30), false);
  ASSERT_NE(on12, nullptr);
  EXPECT_EQ(on12->start, Date(2026, 3, 12, 10));
  // true asks for a further occurrence on the same day; a daily series has only one.
  const auto second = cache.FindAppointment(id, Date(2026, 3, 12, 10, 30), true);
  EXPECT_EQ(second, nullptr);  // only one occurrence that day
  EXPECT_NE(cache.FindAppointment(id, 0, false), nullptr);
  // 18 March is after the last occurrence on the 14th.
  EXPECT_EQ(cache.FindAppointment(id, Date(2026, 3, 18, 10), false), nullptr);  // after the fifth

  series.SetText(tag::kSubject, u"Daily sync");
  ASSERT_TRUE(S().SaveItem(series).ok());
  // After a remote change the whole series is reloaded: each of the five days shows the new
  // subject.
  cache.OnStoreChange(id, plat::store::kMsgChangedRemote);
  DayGatherOptions o;
  o.kinds = kGatherAppointments;
  for (int d = 10; d <= 14; ++d) {
    CDayItems day;
    lists.GatherDay(Date(2026, 3, d), day, o);
    ASSERT_EQ(day.AppointmentCount(), 1) << d;
    EXPECT_EQ(day.Appointment(0)->subject.View(), u"Daily sync") << d;
  }
  // on12 was found before the change and still holds the old data.
  EXPECT_EQ(on12->subject.View(), u"Standup");  // the held wrapper is the old one, untouched
}

}  // namespace

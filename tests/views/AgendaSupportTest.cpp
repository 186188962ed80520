/*
 * Checks the agenda helpers against the fixture's resources and rows: the day-count setting and
 * its default, the follow-up appointment offered after a selected one, the gather options derived
 * from settings and category sets, and the title.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ListFixture.h"
#include "views/AgendaSupport.h"
#include "views/DateTimeFormat.h"

using namespace listtest;

namespace {

// A date is a day number plus a fraction of 1440 minutes; At(d, 10, 30) is d + 630/1440 = d +
// 0.4375.
double At(double day, int hour, int minute) { return day + (hour * 60 + minute) / 1440.0; }

// Minutes past midnight, rounded so that a floating error such as 629.9999 still reads 630.
int Minutes(double date) { return static_cast<int>(std::lround((date - std::floor(date)) * 1440)); }

}  // namespace

TEST(AgendaSupport, DaysAreLimitedToSeven) {
  Resources r;
  EXPECT_EQ(AgendaDayCount(r.res), 5);
  ASSERT_TRUE(r.settings.SetFromText(u"Agenda.Days", u"3"));
  EXPECT_EQ(AgendaDayCount(r.res), 3);
  // The option itself refuses values beyond its range; the count stays within 1..7 whatever it holds.
  r.settings.SetFromText(u"Agenda.Days", u"12");
  EXPECT_LE(AgendaDayCount(r.res), 7);
  // Resources without any settings give the default of five days.
  CViewResources none;
  EXPECT_EQ(AgendaDayCount(none), 5);
}

TEST(AgendaSupport, NewAppointmentFollowsTheSelectedOne) {
  struct Case {
    int startH, startM, endH, endM;
    // The follow-up starts at the selected appointment's end, rounded up to the next half hour (an
    // exact hour or half hour stays), and lasts 60 minutes on the same day.
    int expectStart;  // minutes of the day
  } cases[] = {
      {9, 0, 10, 10, 10 * 60 + 30},  // 10:10 -> 10:30
      {9, 0, 10, 0, 10 * 60},        // on the hour stays
      {9, 0, 10, 30, 10 * 60 + 30},  // on the half hour stays
      {9, 0, 10, 31, 11 * 60},       // 31..59 -> next hour
      {9, 0, 10, 59, 11 * 60},
      {9, 0, 10, 1, 10 * 60 + 30},
  };
  for (const Case& c : cases) {
    RowList rows;
    ListRow* row = rows.AppendRow(
        kRowAppointment, MakeAppointment(1, u"x", At(kMonday, c.startH, c.startM), At(kMonday, c.endH, c.endM)),
        kMonday);
    double start = 0, end = 0;
    ASSERT_TRUE(AppointmentFollowUpTimes(row, start, end));
    EXPECT_EQ(std::floor(start), kMonday);
    EXPECT_EQ(Minutes(start), c.expectStart) << c.endH << ":" << c.endM;
    EXPECT_EQ(Minutes(end), c.expectStart + 60);
  }
  // No follow-up after an all-day or a multi-day appointment, a task, or nothing.
  RowList rows;
  auto allDay = MakeAppointment(2, u"x", kMonday, kMonday + 1);
  allDay->SetFlag(kItemAllDay, true);
  auto multi = MakeAppointment(3, u"x", At(kMonday, 10, 0), At(kMonday + 2, 12, 0));
  double s = 0, e = 0;
  EXPECT_FALSE(AppointmentFollowUpTimes(rows.AppendRow(kRowAppointment, allDay, kMonday), s, e));
  EXPECT_FALSE(AppointmentFollowUpTimes(rows.AppendRow(kRowAppointment, multi, kMonday), s, e));
  EXPECT_FALSE(AppointmentFollowUpTimes(rows.AppendRow(kRowTask, MakeTask(4, u"t", kMonday), kMonday), s, e));
  EXPECT_FALSE(AppointmentFollowUpTimes(nullptr, s, e));
}

TEST(AgendaSupport, GatherOptionsFollowTheSettings) {
  Resources r;
  CCategoryItemsVariable viewSet, excluded;
  // Defaults: filterType 2, using the view's own category set.
  DayGatherOptions o = AgendaGatherOptions(r.res, &excluded, &viewSet);
  EXPECT_EQ(o.kinds, kGatherAppointments | kGatherTasks);  // events off by default, tasks on
  EXPECT_TRUE(o.spanning);
  EXPECT_TRUE(o.markNotes);
  EXPECT_TRUE(o.conflicts);
  EXPECT_EQ(o.filterType, 2);
  EXPECT_EQ(o.filterSet, &viewSet);

  ASSERT_TRUE(r.settings.SetFromText(u"Agenda.Tasks", u"0"));
  ASSERT_TRUE(r.settings.SetFromText(u"Cal.ShowEvents", u"1"));
  ASSERT_TRUE(r.settings.SetFromText(u"Agenda.NoCategories", u"1"));
  ASSERT_TRUE(r.settings.SetFromText(u"Cal.PastAppts", u"0"));
  // The four settings are changed together, so these checks cover their combined result.
  o = AgendaGatherOptions(r.res, &excluded, &viewSet);
  EXPECT_EQ(o.kinds, kGatherAppointments | kGatherEvents);
  EXPECT_FALSE(o.spanning);
  EXPECT_FALSE(o.completedTasks);
  EXPECT_EQ(o.filterType, 1);
  EXPECT_FALSE(o.pastAppointments);

  // The time-based filter in force wins over the view's set.
  excluded.Add(u"Work");
  // The excluded set was empty in both calls above; only once it holds a category does the type
  // become 4, with that set passed on.
  o = AgendaGatherOptions(r.res, &excluded, &viewSet);
  EXPECT_EQ(o.filterType, 4);
  EXPECT_EQ(o.filterSet, &excluded);
}

TEST(AgendaSupport, TitleJoinsTheShortDates) {
  // The title is the two short dates joined by a hyphen.
  EXPECT_EQ(AgendaTitle(kMonday, kMonday + 4), ShortDate(kMonday) + u"-" + ShortDate(kMonday + 4));
}

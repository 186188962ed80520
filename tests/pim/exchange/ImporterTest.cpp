/*
 * Tests the exchange importer and exporter end to end, on store volumes in a temporary directory,
 * with the process zone set to Europe/Berlin so that UTC and zoned times convert to known local
 * times. The tests cover recurrence rules mapped to store patterns or kept as raw rules, and
 * calendar and vCard import. They also cover re-import matched by UID, moved and extra
 * occurrences, zoned series, export stamps and round trips, batched saves, dropped properties,
 * refused writes, and the command-line tool's exit codes. ByUid collects a store's items of one
 * kind keyed by their exchange UID, and most checks find what an import produced through it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "pim/exchange/ContactMapping.h"
#include "pim/exchange/Exporter.h"
#include "pim/exchange/Importer.h"
#include "pim/exchange/VCard.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"
#include "platform/storegen/Generator.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"
#include "support/TempDir.h"
#include "tools/support/SampleCalendar.h"

namespace {

namespace store = plat::store;
namespace tag = plat::store::tag;

// The line number of the text's first occurrence.
int LineOf(const std::string& text, const std::string& what) {
  // If what is absent, at is npos and begin() + npos is out of range, so callers must pass text
  // that contains it.
  const std::size_t at = text.find(what);
  // Lines count from 1: the newlines before the match plus one, so a match on the third line has
  // two newlines before it and gives 3.
  return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
}

class ImporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before anything else, since every Ole() value and every UTC conversion below depends on
    // the zone; TearDown resets it.
    plat::SetTimeZone("Europe/Berlin");
    // Two volumes, so that an export from a_ can be imported into an empty b_.
    a_ = Open("a.vol");
    b_ = Open("b.vol");
  }
  void TearDown() override { plat::SetTimeZone(""); }

  std::shared_ptr<store::Store> Open(const std::string& name) {
    store::Status st;
    store::StoreOptions o;
    o.startWatcher = false;
    auto s = store::Store::Open((dir_.path() / name).string(), &st, o);
    EXPECT_TRUE(s) << st.message;
    return s;
  }

  // Walks the kind's folder by 1-based position, rebuilds each item id from the kind and the
  // record id, and keys the item by its exchange UID text. Items sharing a UID overwrite one
  // another in the map.
  static std::map<std::string, store::Item> ByUid(store::Store& s, store::ItemKind kind) {
    std::map<std::string, store::Item> out;
    store::ItemCollection all(s, store::FolderOfKind(kind));
    std::vector<store::PropValue> v;
    for (std::size_t i = 1; i <= all.Count(); ++i) {
      all.GetProps(i, {tag::kRecordId}, v);
      store::Item item;
      EXPECT_TRUE(s.GetItem(store::MakeItemId(kind, v[0].u32), item));
      out[plat::ToUtf8(item.Text(kTagExchangeUid))] = item;
    }
    return out;
  }

  // The given wall-clock fields as an OLE date, the form the store's dates use; hours and minutes
  // default to midnight.
  static double Ole(int y, int mo, int d, int h = 0, int mi = 0) {
    plat::LocalTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    double out = 0;
    EXPECT_TRUE(plat::ToOleDate(t, out));
    return out;
  }

  dmtest::TempDir dir_;
  std::shared_ptr<store::Store> a_, b_;
};

TEST_F(ImporterTest, RulesMapToPatternsOrAreKept) {
  struct Case {
    const char* rule;
    int y, m, d;  // series start
    store::RecurrenceType type;
    bool raw;
    // Encodes the fields the loop rebuilds: i interval, m day-of-week mask, d day of month, y
    // month, n instance, c count. In the mask Monday is 2 and each later day doubles, so MO to FR
    // gives 62 and TU,TH gives 20.
    const char* check;  // short description of the expected fields
    // Whether ValidatePattern accepts the pattern made from the rule; only the BYWEEKNO case sets
    // it false.
    bool storeAccepts = true;
  } cases[] = {
      {"FREQ=DAILY;INTERVAL=3", 2024, 1, 1, store::RecurrenceType::kDaily, false, "i3"},
      {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", 2024, 1, 1, store::RecurrenceType::kWeekly, false, "m62"},
      {"FREQ=WEEKLY;BYDAY=TU,TH;COUNT=10", 2024, 1, 2, store::RecurrenceType::kWeekly, false, "m20 c10"},
      {"FREQ=WEEKLY", 2024, 1, 3, store::RecurrenceType::kWeekly, false, "m8"},
      {"FREQ=MONTHLY;BYMONTHDAY=15", 2024, 1, 15, store::RecurrenceType::kMonthly, false, "d15"},
      {"FREQ=MONTHLY;BYDAY=-1FR", 2024, 1, 26, store::RecurrenceType::kMonthNth, false, "n5 m32"},
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1", 2024, 1, 1, store::RecurrenceType::kMonthNth, false,
       "n1 m62"},
      {"FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", 2024, 10, 27, store::RecurrenceType::kYearNth, false, "n5 y10"},
      {"FREQ=YEARLY", 2024, 3, 5, store::RecurrenceType::kYearly, false, "y3 d5"},
      // Kept as rules: the patterns would give other occurrences.
      {"FREQ=DAILY;BYHOUR=9,15", 2024, 1, 1, store::RecurrenceType::kDaily, true, ""},
      {"FREQ=MONTHLY;BYMONTHDAY=1,15", 2024, 1, 1, store::RecurrenceType::kMonthly, true, ""},
      // Every other Tuesday from a Sunday: weeks from Monday pick 13 February
      // first, weeks from Sunday would pick 6 February.
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU", 2024, 2, 4, store::RecurrenceType::kWeekly, true, "m4"},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;WKST=SU", 2024, 2, 4, store::RecurrenceType::kWeekly, false, "m4"},
      {"FREQ=MONTHLY;BYMONTHDAY=31", 2024, 1, 31, store::RecurrenceType::kMonthly, true, ""},
      {"FREQ=YEARLY;BYYEARDAY=100,200", 2024, 4, 9, store::RecurrenceType::kYearly, true, ""},
      // Kept, but the store's expansion refuses it: the import skips the item.
      {"FREQ=YEARLY;BYWEEKNO=20", 2024, 5, 13, store::RecurrenceType::kYearly, true, "", false},
      {"FREQ=YEARLY;INTERVAL=2", 2024, 5, 13, store::RecurrenceType::kYearly, true, ""},
      {"FREQ=YEARLY", 2024, 2, 29, store::RecurrenceType::kYearly, true, ""},
      {"FREQ=MONTHLY;BYDAY=2MO,4MO", 2024, 1, 8, store::RecurrenceType::kMonthNth, true, ""},
      {"FREQ=HOURLY;INTERVAL=6", 2024, 1, 1, store::RecurrenceType::kDaily, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    plat::ical::Rule rule;
    std::string why;
    ASSERT_TRUE(plat::ical::ParseRule(c.rule, rule, why)) << why;
    plat::LocalTime start;
    start.year = c.y;
    start.month = c.m;
    start.day = c.d;
    // Every series starts at 09:00, the same hour the ValidatePattern call below is given.
    start.hour = 9;
    // The weekday is filled in because the mapping needs it: plain FREQ=WEEKLY from Wednesday 3
    // January is expected as mask 8.
    start.dayOfWeek = plat::DayOfWeek(c.y, c.m, c.d);
    store::RecurrencePattern p;
    bool raw = false;
    // The third argument false marks a timed series; the all-day case below passes true.
    ASSERT_TRUE(RuleToPattern(rule, start, false, p, raw, why)) << why;
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(raw, c.raw);
    // A kept rule is exactly the case where the pattern carries rule text.
    EXPECT_EQ(raw, !p.rrule.empty());
    std::string fields;
    // An interval is written only for a daily pattern and only when it is not 1, so
    // "FREQ=DAILY;INTERVAL=3" gives "i3".
    if (p.type == store::RecurrenceType::kDaily && p.interval != 1)
      fields += "i" + std::to_string(p.interval);
    if (p.type == store::RecurrenceType::kWeekly || p.type == store::RecurrenceType::kMonthNth)
      fields += (fields.empty() ? "" : " ") + std::string("m") + std::to_string(p.dayOfWeekMask);
    if (!raw) {
      // For month-nth and year-nth this replaces what was built; for example, BYDAY=-1FR from 26
      // January gives instance 5 and Friday's mask 32, so "n5 m32", the last Friday being held as
      // the fifth.
      if (p.type == store::RecurrenceType::kMonthNth || p.type == store::RecurrenceType::kYearNth)
        fields = "n" + std::to_string(p.instance) +
                 (p.type == store::RecurrenceType::kYearNth ? " y" + std::to_string(p.monthOfYear)
                                                            : " m" + std::to_string(p.dayOfWeekMask));
      // Monthly and yearly patterns are described by their day, and yearly by its month too:
      // "FREQ=YEARLY" from 5 March gives "y3 d5".
      if (p.type == store::RecurrenceType::kMonthly) fields = "d" + std::to_string(p.dayOfMonth);
      if (p.type == store::RecurrenceType::kYearly)
        fields = "y" + std::to_string(p.monthOfYear) + " d" + std::to_string(p.dayOfMonth);
      if (p.occurrences) fields += " c" + std::to_string(p.occurrences);
      EXPECT_EQ(fields, c.check);
    }
    // Kept rules are checked here too, which is how the BYWEEKNO case shows that the store's
    // expansion refuses it.
    EXPECT_EQ(static_cast<bool>(store::ValidatePattern(p, Ole(c.y, c.m, c.d, 9))), c.storeAccepts);
  }
  // A count the store cannot hold.
  plat::ical::Rule big;
  std::string why;
  // 20000 occurrences exceed what a pattern can hold; the mapping must fail with a reason that
  // mentions 9999.
  ASSERT_TRUE(plat::ical::ParseRule("FREQ=DAILY;COUNT=20000", big, why));
  store::RecurrencePattern p;
  bool raw = false;
  plat::LocalTime start;
  start.year = 2024;
  start.month = 1;
  start.day = 1;
  EXPECT_FALSE(RuleToPattern(big, start, false, p, raw, why));
  EXPECT_NE(why.find("9999"), std::string::npos);

  // An all-day series has no hours: BYHOUR is ignored, the rule is a plain
  // daily pattern of 20 days (not 20 occurrences at 09:00 and 15:00 that run
  // into the next day).
  plat::ical::Rule hours;
  ASSERT_TRUE(plat::ical::ParseRule("FREQ=DAILY;BYHOUR=9,15;COUNT=20", hours, why));
  start.dayOfWeek = plat::DayOfWeek(2024, 1, 1);
  // true marks the series all-day, so BYHOUR is dropped and COUNT=20 counts days.
  ASSERT_TRUE(RuleToPattern(hours, start, true, p, raw, why)) << why;
  EXPECT_FALSE(raw);
  EXPECT_EQ(p.type, store::RecurrenceType::kDaily);
  EXPECT_EQ(p.occurrences, 20);
  // The same rule for a timed series keeps BYHOUR, so it stays a raw rule.
  ASSERT_TRUE(RuleToPattern(hours, start, false, p, raw, why)) << why;
  EXPECT_TRUE(raw);  // a timed series keeps its hours
}

// Four events that import (one of them a daily series with two EXDATEs and two overrides sharing
// its UID), an event dated 30 February, and two to-dos, one without UID. EXDATE 20 January falls
// after the tenth and last daily occurrence.
const char* kCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
    "BEGIN:VEVENT\r\nUID:single\r\nSUMMARY:Dentist\r\nLOCATION:Main St\r\nDESCRIPTION:Bring card\r\n"
    "DTSTART:20240305T080000Z\r\nDTEND:20240305T090000Z\r\nCATEGORIES:Health,Personal\r\n"
    "TRANSP:TRANSPARENT\r\nCLASS:PRIVATE\r\nORGANIZER;CN=Dr Who:mailto:dr@x.org\r\n"
    "ATTENDEE;CN=Me:mailto:me@x.org\r\nBEGIN:VALARM\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:holiday\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20240401\r\n"
    "DTEND;VALUE=DATE:20240403\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:series\r\nSUMMARY:Standup\r\nDTSTART:20240101T093000\r\nDTEND:20240101T094500\r\n"
    "RRULE:FREQ=DAILY;COUNT=10\r\nEXDATE:20240103T093000,20240120T093000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:series\r\nRECURRENCE-ID:20240105T093000\r\nSUMMARY:Standup (late)\r\n"
    "DTSTART:20240105T110000\r\nDTEND:20240105T111500\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:series\r\nRECURRENCE-ID:20240107T093000\r\nSTATUS:CANCELLED\r\n"
    "DTSTART:20240107T093000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:twice-a-day\r\nSUMMARY:Pills\r\nDTSTART:20240101T090000\r\n"
    "RRULE:FREQ=DAILY;BYHOUR=9,21;COUNT=4\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:broken\r\nDTSTART:20240230T090000\r\nEND:VEVENT\r\n"
    "BEGIN:VTODO\r\nUID:todo\r\nSUMMARY:Taxes\r\nDUE;VALUE=DATE:20240415\r\nPRIORITY:1\r\n"
    "BEGIN:VALARM\r\nTRIGGER;RELATED=END:-P1D\r\nEND:VALARM\r\nEND:VTODO\r\n"
    "BEGIN:VTODO\r\nSUMMARY:No "
    "uid\r\nSTATUS:COMPLETED\r\nCOMPLETED:20240301T120000Z\r\nPRIORITY:9\r\nEND:VTODO\r\n"
    "END:VCALENDAR\r\n";

TEST_F(ImporterTest, CalendarItemsLandInTheStore) {
  CExchangeImporter importer(*a_);
  ImportFileReport r = importer.ImportBytes(kCalendar, "test.ics");
  // The two overrides fold into the series, so four appointments come from six events that carry a
  // date, and the 30 February one is skipped.
  EXPECT_EQ(r.appointments, 4);
  EXPECT_EQ(r.tasks, 2);
  EXPECT_EQ(r.created, 6);
  ASSERT_EQ(r.skipped.size(), 1u);
  // The skip points at the DTSTART line, two lines below BEGIN:VEVENT after the UID line.
  EXPECT_EQ(r.skipped[0].line, LineOf(kCalendar, "BEGIN:VEVENT\r\nUID:broken") + 2);
  EXPECT_EQ(r.skipped[0].property, "DTSTART");
  EXPECT_EQ(r.skipped[0].uid, "broken");
  ASSERT_EQ(r.rulesKept.size(), 1u);
  // BYHOUR cannot be held by a pattern, so the rule is kept and reported with its UID, written
  // back with COUNT before BYHOUR.
  EXPECT_NE(r.rulesKept[0].find("twice-a-day: FREQ=DAILY;COUNT=4;BYHOUR=9,21"), std::string::npos)
      << r.rulesKept[0];

  auto appts = ByUid(*a_, store::ItemKind::kAppointment);
  ASSERT_EQ(appts.size(), 4u);
  const store::Item& single = appts["single"];
  EXPECT_EQ(single.Text(tag::kSubject), u"Dentist");
  EXPECT_EQ(single.Text(tag::kLocation), u"Main St");
  EXPECT_EQ(single.Text(tag::kBody), u"Bring card");
  EXPECT_NEAR(single.Date(tag::kStart), Ole(2024, 3, 5, 9), 1e-6);  // 08:00Z is 09:00 in Berlin
  EXPECT_NEAR(single.Date(tag::kEnd), Ole(2024, 3, 5, 10), 1e-6);
  // TRANSP:TRANSPARENT is expected as busy status 0 and CLASS:PRIVATE as sensitivity 2.
  EXPECT_EQ(single.U32(tag::kBusyStatus), 0u);
  EXPECT_EQ(single.U32(tag::kSensitivity), 2u);
  EXPECT_EQ(single.Categories(), (std::vector<std::u16string>{u"Health", u"Personal"}));
  EXPECT_TRUE(single.BoolProp(tag::kReminderSet));
  // TRIGGER:-PT30M becomes a reminder set 30 minutes before the start.
  EXPECT_EQ(single.U32(tag::kReminderMinutes), 30u);
  // The organizer is taken from the CN parameter; the single ATTENDEE becomes the only recipient,
  // its address without the mailto: prefix.
  EXPECT_EQ(single.Text(tag::kOrganizer), u"Dr Who");
  ASSERT_EQ(single.Recipients().size(), 1u);
  EXPECT_EQ(single.Recipients()[0].address, u"me@x.org");

  const store::Item& holiday = appts["holiday"];
  EXPECT_TRUE(holiday.BoolProp(tag::kAllDay));
  // A DATE end is exclusive: 1 April to 3 April is two days.
  EXPECT_NEAR(holiday.Date(tag::kEnd) - holiday.Date(tag::kStart), 2.0, 1e-6);

  // The series: 10 days, the 3rd left out (the 20th is no occurrence), the 5th
  // moved, the 7th cancelled.
  const store::Item& series = appts["series"];
  ASSERT_TRUE(series.Pattern());
  // Three exceptions: the excluded 3rd, the moved 5th and the cancelled 7th; the EXDATE of the
  // 20th adds none.
  EXPECT_EQ(series.Exceptions().size(), 3u);
  const double start = series.Date(tag::kStart);
  store::ExpandResult occ = store::ExpandOccurrences(*series.Pattern(), start, series.Date(tag::kEnd),
                                                     series.Exceptions(), Ole(2024, 1, 1), Ole(2024, 2, 1));
  std::vector<double> starts;
  for (const store::Occurrence& o : occ.occurrences) starts.push_back(o.start);
  // Ten days without the 3rd and the 7th leave eight; the 5th stays in, moved to 11:00.
  ASSERT_EQ(starts.size(), 8u);
  EXPECT_NEAR(starts[1], Ole(2024, 1, 2, 9, 30), 1e-6);
  EXPECT_NEAR(starts[2], Ole(2024, 1, 4, 9, 30), 1e-6);
  EXPECT_NEAR(starts[3], Ole(2024, 1, 5, 11), 1e-6);
  EXPECT_NEAR(starts[4], Ole(2024, 1, 6, 9, 30), 1e-6);
  EXPECT_NEAR(starts[5], Ole(2024, 1, 8, 9, 30), 1e-6);

  // The rule the patterns cannot hold expands exactly: 9:00 and 21:00.
  const store::Item& pills = appts["twice-a-day"];
  ASSERT_TRUE(pills.Pattern());
  // The event has no DTEND, so its start also serves as the end.
  occ = store::ExpandOccurrences(*pills.Pattern(), pills.Date(tag::kStart), pills.Date(tag::kStart),
                                 pills.Exceptions(), Ole(2024, 1, 1), Ole(2024, 1, 5));
  // COUNT=4 at two hours a day covers 1 and 2 January.
  ASSERT_EQ(occ.occurrences.size(), 4u);
  EXPECT_NEAR(occ.occurrences[1].start, Ole(2024, 1, 1, 21), 1e-6);
  EXPECT_NEAR(occ.occurrences[3].start, Ole(2024, 1, 2, 21), 1e-6);

  auto tasks = ByUid(*a_, store::ItemKind::kTask);
  ASSERT_EQ(tasks.size(), 2u);
  const store::Item& todo = tasks["todo"];
  EXPECT_NEAR(todo.Date(tag::kDueDate), Ole(2024, 4, 15), 1e-6);
  // PRIORITY:1 is expected as importance 2; the PRIORITY:9 task below is expected as 0.
  EXPECT_EQ(todo.U32(tag::kImportance), 2u);
  EXPECT_TRUE(todo.BoolProp(tag::kReminderSet));
  // RELATED=END counts back from the due date, so -P1D puts the reminder at midnight on 14 April.
  EXPECT_NEAR(todo.Date(tag::kReminderTime), Ole(2024, 4, 14), 1e-6);
  for (const auto& [uid, task] : tasks) {
    if (uid == "todo") continue;
    // The to-do without UID gets one made from its content, starting with the prefix checked here.
    EXPECT_EQ(uid.rfind("daymire-", 0), 0u);  // made from the content
    EXPECT_TRUE(task.BoolProp(tag::kComplete));
    EXPECT_EQ(task.U32(tag::kImportance), 0u);
    // COMPLETED:20240301T120000Z with its time of day, in local time.
    plat::LocalTime utc;
    utc.year = 2024;
    utc.month = 3;
    utc.day = 1;
    utc.hour = 12;
    plat::FileTime ft{};
    ASSERT_TRUE(plat::UtcToFileTime(utc, ft));
    plat::LocalTime local;
    ASSERT_TRUE(plat::FileTimeToLocal(ft, local));
    // The expected value converts UTC noon to local time through the same library, so the check
    // holds whatever Berlin's offset is that day.
    EXPECT_NEAR(task.Date(tag::kDateCompleted), Ole(2024, 3, 1, local.hour, local.minute), 1e-6);
  }
}

TEST_F(ImporterTest, ReimportUpdatesInsteadOfDuplicating) {
  {
    CExchangeImporter importer(*a_);
    importer.ImportBytes(kCalendar, "test.ics");
  }
  // A new importer (a new run of the tool) finds the items by UID.
  CExchangeImporter again(*a_);
  std::string changed = kCalendar;
  // Replaces exactly the 15 characters of "SUMMARY:Dentist" with another 15, leaving the rest of
  // the file as it was.
  changed.replace(changed.find("SUMMARY:Dentist"), 15, "SUMMARY:Doctor!");
  ImportFileReport r = again.ImportBytes(changed, "test.ics");
  // Every item is found by UID, so there are six updates and no new items; the folders keep four
  // and two.
  EXPECT_EQ(r.created, 0);
  EXPECT_EQ(r.updated, 6);
  std::uint32_t count = 0;
  ASSERT_TRUE(a_->GetFolderItemCount(store::kFolderCalendar, count));
  EXPECT_EQ(count, 4u);
  ASSERT_TRUE(a_->GetFolderItemCount(store::kFolderTasks, count));
  EXPECT_EQ(count, 2u);
  auto appts = ByUid(*a_, store::ItemKind::kAppointment);
  EXPECT_EQ(appts["single"].Text(tag::kSubject), u"Doctor!");
  // Re-importing the series replaces its exceptions, so there are still three and not six.
  EXPECT_EQ(appts["series"].Exceptions().size(), 3u);
}

// An exported item is stamped with the moment of the export (in UTC), never a
// fixed date, and keeps the revision it was imported with.
TEST_F(ImporterTest, ExportStampsTheMomentAndKeepsTheSequence) {
  const std::string in =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
      "BEGIN:VEVENT\r\nUID:rev\r\nDTSTAMP:20200101T000000Z\r\nSEQUENCE:4\r\n"
      "DTSTART:20261214T090000\r\nDTEND:20261214T100000\r\nSUMMARY:Review\r\nEND:VEVENT\r\n"
      "BEGIN:VTODO\r\nUID:todo\r\nSEQUENCE:2\r\nDUE;VALUE=DATE:20261220\r\nSUMMARY:File\r\nEND:VTODO\r\n"
      "BEGIN:VEVENT\r\nUID:plain\r\nDTSTART:20261215T090000\r\nSUMMARY:Plain\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  CExchangeImporter importer(*a_);
  // All three import, the one without DTEND included.
  ASSERT_EQ(importer.ImportBytes(in, "rev.ics").Imported(), 3);
  plat::LocalTime now;
  now.year = 2026, now.month = 12, now.day = 13, now.hour = 10, now.minute = 30, now.second = 15;
  // The clock is fixed to 13 December 2026, 10:30:15 local time, and set back to real time right
  // after the export, before any assertion can end the test with the clock still fixed.
  ASSERT_TRUE(plat::Clock::Fix(now));
  ExportReport er;
  const std::string out = ExportText(*a_, {}, er);
  plat::Clock::UseRealTime();
  // No item gets an epoch stamp, and the 2020 DTSTAMP of the input is not written back.
  EXPECT_EQ(out.find("DTSTAMP:1970"), std::string::npos) << out;
  // 10:30:15 in Berlin in winter is 09:30:15 UTC.
  std::size_t stamps = 0;
  for (std::size_t at = out.find("DTSTAMP:"); at != std::string::npos; at = out.find("DTSTAMP:", at + 1)) {
    // 24 characters: "DTSTAMP:" followed by the 16 of a UTC stamp.
    EXPECT_EQ(out.substr(at, 24), "DTSTAMP:20261213T093015Z");
    ++stamps;
  }
  // One stamp per item: two events and a to-do.
  EXPECT_EQ(stamps, 3u);
  const plat::ical::ReadResult back = plat::ical::Read(out);
  ASSERT_EQ(back.items.size(), 3u);
  std::map<std::string, int> sequence;
  for (const plat::ical::Item& i : back.items) sequence[i.uid] = i.sequence;
  EXPECT_EQ(sequence["rev"], 4);
  EXPECT_EQ(sequence["todo"], 2);
  // An item imported without SEQUENCE reads back as 0, and the export writes no SEQUENCE:0 line
  // for it.
  EXPECT_EQ(sequence["plain"], 0);
  EXPECT_EQ(out.find("SEQUENCE:0"), std::string::npos);
}

TEST_F(ImporterTest, ContactsImportWithEveryField) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;Q;Ms;III\r\nFN:Jane Doe\r\nORG:Acme;Sales\r\nTITLE:Boss\r\n"
      "TEL;TYPE=CELL:1\r\nTEL;TYPE=WORK:2\r\nTEL;TYPE=HOME,FAX:3\r\nEMAIL:j@d.org\r\nURL:http://d.org\r\n"
      "ADR;TYPE=WORK:;;1 Road;Town;ST;12345;Land\r\nBDAY:1970-01-02\r\nCATEGORIES:VIP\r\nNOTE:Hi\r\n"
      "PHOTO;ENCODING=b;TYPE=GIF:R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\r\n"
      "UID:jane\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bad\r\nBDAY:1970-13-01\r\nEND:VCARD\r\n";
  CExchangeImporter importer(*a_);
  // The second card's BDAY has month 13.
  ImportFileReport r = importer.ImportBytes(card, "c.vcf");
  // A bad birthday is left out; its card is kept.
  EXPECT_EQ(r.contacts, 2);
  EXPECT_TRUE(r.skipped.empty());
  ASSERT_EQ(r.dropped.size(), 1u);
  EXPECT_EQ(r.dropped[0].line, LineOf(card, "BDAY:1970-13"));
  EXPECT_EQ(r.dropped[0].property, "BDAY");
  auto contacts = ByUid(*a_, store::ItemKind::kContact);
  ASSERT_EQ(contacts.size(), 2u);
  const store::Item& c = contacts["jane"];
  // FileAs is built from N as "last, first".
  EXPECT_EQ(c.Text(tag::kFileAs), u"Doe, Jane");
  EXPECT_EQ(c.Text(tag::kFirstName), u"Jane");
  EXPECT_EQ(c.Text(tag::kMiddleName), u"Q");
  EXPECT_EQ(c.Text(tag::kTitle), u"Ms");
  EXPECT_EQ(c.Text(tag::kSuffix), u"III");
  EXPECT_EQ(c.Text(tag::kCompany), u"Acme");
  EXPECT_EQ(c.Text(tag::kDepartment), u"Sales");
  EXPECT_EQ(c.Text(tag::kJobTitle), u"Boss");
  EXPECT_EQ(c.Text(tag::kMobilePhone), u"1");
  EXPECT_EQ(c.Text(tag::kWorkPhone), u"2");
  EXPECT_EQ(c.Text(0x009C001F), u"3");
  EXPECT_EQ(c.Text(tag::kEmail1), u"j@d.org");
  EXPECT_EQ(c.Text(tag::kWebPage), u"http://d.org");
  EXPECT_EQ(c.Text(0x00C1001F), u"1 Road");
  EXPECT_EQ(c.Text(0x00C4001F), u"12345");
  // The full address joins the street, then "town, region postcode", then the country, with CRLF
  // between them.
  EXPECT_EQ(c.Text(0x10C0001F), u"1 Road\r\nTown, ST 12345\r\nLand");
  EXPECT_NEAR(c.Date(tag::kBirthday), Ole(1970, 1, 2), 1e-6);
  EXPECT_EQ(c.Categories(), std::vector<std::u16string>{u"VIP"});
  EXPECT_EQ(c.Text(tag::kBody), u"Hi");
  ASSERT_TRUE(c.Find(tag::kPicture));
  // The stored picture begins with "GIF", so it holds the decoded bytes and not the base64 text.
  EXPECT_EQ(c.Find(tag::kPicture)->bytes.substr(0, 3), "GIF");
  // Again: no duplicate.
  ImportFileReport r2 = CExchangeImporter(*a_).ImportBytes(card, "c.vcf");
  // Both cards are found again, the one without UID included, so the folder still holds two.
  EXPECT_EQ(r2.updated, 2);
  std::uint32_t count = 0;
  ASSERT_TRUE(a_->GetFolderItemCount(store::kFolderContacts, count));
  EXPECT_EQ(count, 2u);
}

TEST_F(ImporterTest, ExtraDatesAndLoneOverridesKeepEveryOccurrence) {
  CExchangeImporter importer(*a_);
  ImportFileReport r = importer.ImportBytes(
      "BEGIN:VEVENT\r\nUID:r\r\nSUMMARY:Course\r\nDTSTART:20240101T100000\r\nDTEND:20240101T110000\r\n"
      "RRULE:FREQ=DAILY;COUNT=3\r\nRDATE:20240102T100000,20240110T150000\r\nEND:VEVENT\r\n",
      "one.ics");
  EXPECT_EQ(r.appointments, 2);  // the series, and the extra date that it does not give
  auto appts = ByUid(*a_, store::ItemKind::kAppointment);
  // An extra date's single is keyed by the series UID, "RDATE" and the local date-time of that
  // date.
  ASSERT_EQ(appts.count("r/RDATE/2024-01-10T15:00:00"), 1u);
  const store::Item& extra = appts["r/RDATE/2024-01-10T15:00:00"];
  EXPECT_EQ(extra.Text(tag::kSubject), u"Course");
  // The single keeps the series' one-hour length: 15:00 to 16:00.
  EXPECT_NEAR(extra.Date(tag::kEnd), Ole(2024, 1, 10, 16), 1e-6);

  // Overrides from another file: one of the stored series, one without series.
  r = importer.ImportBytes(
      "BEGIN:VEVENT\r\nUID:r\r\nRECURRENCE-ID:20240103T100000\r\nSUMMARY:Course (moved)\r\n"
      "DTSTART:20240103T120000\r\nDTEND:20240103T130000\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:nobody\r\nRECURRENCE-ID:20240105T100000\r\nSUMMARY:Lone\r\n"
      "DTSTART:20240105T100000\r\nEND:VEVENT\r\n",
      "two.ics");
  // The override of r updates the stored series; the one with no series becomes a new single keyed
  // by UID, RECURRENCE-ID and time.
  EXPECT_EQ(r.updated, 1);
  EXPECT_EQ(r.created, 1);
  appts = ByUid(*a_, store::ItemKind::kAppointment);
  EXPECT_EQ(appts.size(), 3u);
  ASSERT_EQ(appts["r"].Exceptions().size(), 1u);
  // The exception holds the moved start, 12:00 on the 3rd.
  EXPECT_NEAR(appts["r"].Exceptions()[0].start, Ole(2024, 1, 3, 12), 1e-6);
  EXPECT_EQ(appts.count("nobody/RECURRENCE-ID/2024-01-05T10:00:00"), 1u);

  // A new version of the series without that extra date: its single goes
  // (another extra date gets one), nothing else changes.
  r = importer.ImportBytes(
      "BEGIN:VEVENT\r\nUID:r\r\nSUMMARY:Course\r\nDTSTART:20240101T100000\r\nDTEND:20240101T110000\r\n"
      "RRULE:FREQ=DAILY;COUNT=3\r\nRDATE:20240111T150000\r\nEND:VEVENT\r\n",
      "three.ics");
  // The series, plus the single for the 11 January extra date.
  EXPECT_EQ(r.appointments, 2);
  appts = ByUid(*a_, store::ItemKind::kAppointment);
  // Still three: the 10 January single goes, the 11 January one comes, and the lone override is
  // untouched.
  EXPECT_EQ(appts.size(), 3u);
  EXPECT_EQ(appts.count("r/RDATE/2024-01-10T15:00:00"), 0u);
  EXPECT_EQ(appts.count("r/RDATE/2024-01-11T15:00:00"), 1u);
  EXPECT_EQ(appts.count("nobody/RECURRENCE-ID/2024-01-05T10:00:00"), 1u);
  // The removed single is reported exactly once in the notes.
  EXPECT_EQ(std::count_if(r.notes.begin(), r.notes.end(),
                          [](const std::string& n) { return n.find("2024-01-10T15:00:00 is no longer") != std::string::npos; }),
            1);
  // The same file again changes nothing.
  r = importer.ImportBytes(
      "BEGIN:VEVENT\r\nUID:r\r\nSUMMARY:Course\r\nDTSTART:20240101T100000\r\nDTEND:20240101T110000\r\n"
      "RRULE:FREQ=DAILY;COUNT=3\r\nRDATE:20240111T150000\r\nEND:VEVENT\r\n",
      "three.ics");
  // Every item is matched again, so nothing is created.
  EXPECT_EQ(r.created, 0);
  EXPECT_EQ(ByUid(*a_, store::ItemKind::kAppointment).size(), 3u);
}

// Series with a UTC or zoned start, seen from Berlin: New York's summer time
// starts on 10 March 2024, Berlin's on 31 March.
const char* kZonedCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Sample/Eastern\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11\r\n"
    "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:ny\r\nSUMMARY:Nine in New York\r\nDTSTART;TZID=Sample/Eastern:20240304T090000\r\n"
    "DTEND;TZID=Sample/Eastern:20240304T100000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240401T130000Z\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:late\r\nSUMMARY:Evening there\r\nDTSTART;TZID=America/New_York:20240304T200000\r\n"
    "DURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE;TZID=America/New_York:20240311T200000\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:utc\r\nSUMMARY:Twice a day\r\nDTSTART:20240330T090000Z\r\nDURATION:PT15M\r\n"
    "RRULE:FREQ=DAILY;BYHOUR=9,15;COUNT=4\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:here\r\nSUMMARY:Floating\r\nDTSTART:20240304T090000\r\nDURATION:PT1H\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=5\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// Expands the series between from and to and formats each start in local time as month-day
// hour:minute, for example "03-04 15:00".
std::vector<std::string> LocalStarts(const store::Item& series, double from, double to) {
  std::vector<std::string> out;
  const store::ExpandResult r = store::ExpandOccurrences(
      *series.Pattern(), series.Date(tag::kStart), series.Date(tag::kEnd), series.Exceptions(), from, to);
  for (const store::Occurrence& o : r.occurrences) {
    plat::LocalTime t;
    EXPECT_TRUE(plat::FromOleDate(o.start, t));
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d-%02d %02d:%02d", t.month, t.day, t.hour, t.minute);
    out.push_back(buf);
  }
  return out;
}

TEST_F(ImporterTest, ZonedSeriesFollowTheirZoneAndExportInIt) {
  ImportFileReport r = CExchangeImporter(*a_).ImportBytes(kZonedCalendar, "zoned.ics");
  EXPECT_TRUE(r.skipped.empty());
  // The VTIMEZONE block is no item, so the four events make four appointments.
  EXPECT_EQ(r.appointments, 4);
  ASSERT_EQ(r.rulesKept.size(), 1u);
  // Only the UTC BYHOUR rule is kept raw; the three weekly rules fit patterns.
  EXPECT_NE(r.rulesKept[0].find("utc: FREQ=DAILY;COUNT=4;BYHOUR=9,15"), std::string::npos) << r.rulesKept[0];

  const std::map<std::string, std::vector<std::string>> expected = {
      // An hour earlier here while New York has summer time and Berlin not;
      // UNTIL is 9:00 New York time on 1 April, so that day is the last one.
      {"ny", {"03-04 15:00", "03-11 14:00", "03-18 14:00", "03-25 14:00", "04-01 15:00"}},
      // Monday evening there is Tuesday night here; the 11th is left out.
      {"late", {"03-05 02:00", "03-19 01:00", "03-26 01:00"}},
      // The hours of the rule are UTC's.
      {"utc", {"03-30 10:00", "03-30 16:00", "03-31 11:00", "03-31 17:00"}},
      {"here", {"03-04 09:00", "03-11 09:00", "03-18 09:00", "03-25 09:00", "04-01 09:00"}},
  };
  // Applied to the imported store, and again to the store filled from its export.
  auto check = [&](store::Store& s) {
    auto appts = ByUid(s, store::ItemKind::kAppointment);
    ASSERT_EQ(appts.size(), expected.size());
    for (const auto& [uid, starts] : expected) {
      SCOPED_TRACE(uid);
      ASSERT_TRUE(appts[uid].Pattern());
      // (The floating series comes back in the device's zone from the export.)
      if (&s == a_.get()) {
        // Only on a_: there the floating series alone has no zone.
        EXPECT_EQ(appts[uid].Pattern()->zone.empty(), uid == "here");
      }
      EXPECT_EQ(LocalStarts(appts[uid], Ole(2024, 3, 1), Ole(2024, 4, 10)), starts);
    }
    // The pattern shown is the zone's: Mondays.
    EXPECT_EQ(appts["late"].Pattern()->dayOfWeekMask, 2u);
  };
  check(*a_);

  // The export writes each series in its zone; importing it gives them back.
  ExportReport er;
  const std::string text = ExportText(*a_, {}, er);
  // Zoned series are written with their TZID and local start, the UTC series with a Z suffix.
  EXPECT_NE(text.find("DTSTART;TZID=Sample/Eastern:20240304T090000"), std::string::npos);
  EXPECT_NE(text.find("DTSTART;TZID=America/New_York:20240304T200000"), std::string::npos);
  EXPECT_NE(text.find("DTSTART:20240330T090000Z"), std::string::npos);
  ImportFileReport back = CExchangeImporter(*b_).ImportBytes(text, "export.ics");
  EXPECT_TRUE(back.skipped.empty());
  // The UTC BYHOUR rule is kept raw again when the export is imported.
  EXPECT_EQ(back.rulesKept.size(), 1u);
  check(*b_);
}

// A series imported after a lone moved occurrence of it, and every later
// version of it, replaces the whole set: the single the lone one became, and
// the exceptions of the earlier version.
TEST_F(ImporterTest, ReimportedSeriesReplacesItsWholeSet) {
  const std::string series =
      "BEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Course\r\nDTSTART:20240101T100000\r\nDTEND:20240101T110000\r\n"
      "RRULE:FREQ=DAILY;COUNT=5\r\nEND:VEVENT\r\n";
  const std::string moved4 =
      "BEGIN:VEVENT\r\nUID:s\r\nRECURRENCE-ID:20240104T100000\r\nSUMMARY:Moved\r\n"
      "DTSTART:20240104T150000\r\nDTEND:20240104T160000\r\nEND:VEVENT\r\n";
  // First the override for the 3rd with no series stored yet, so it becomes its own single.
  ImportFileReport r = CExchangeImporter(*a_).ImportBytes(
      "BEGIN:VEVENT\r\nUID:s\r\nRECURRENCE-ID:20240103T100000\r\nSUMMARY:Alone\r\n"
      "DTSTART:20240103T120000\r\nEND:VEVENT\r\n",
      "lone.ics");
  EXPECT_EQ(r.created, 1);
  EXPECT_EQ(ByUid(*a_, store::ItemKind::kAppointment).count("s/RECURRENCE-ID/2024-01-03T10:00:00"), 1u);

  for (int run = 0; run < 2; ++run) {  // the same file twice
    SCOPED_TRACE(run);
    // The series and the moved 4th together; the single for the 3rd is absorbed, leaving the
    // series alone.
    r = CExchangeImporter(*a_).ImportBytes(series + moved4, "series.ics");
    EXPECT_EQ(r.appointments, 1);
    auto appts = ByUid(*a_, store::ItemKind::kAppointment);
    ASSERT_EQ(appts.size(), 1u);
    // The 3rd is back at 10:00, because the earlier lone override is not kept as an exception;
    // only the 4th moves, to 15:00.
    EXPECT_EQ(LocalStarts(appts["s"], Ole(2024, 1, 1), Ole(2024, 2, 1)),
              (std::vector<std::string>{"01-01 10:00", "01-02 10:00", "01-03 10:00", "01-04 15:00",
                                        "01-05 10:00"}));
    const auto removed = std::count_if(r.notes.begin(), r.notes.end(), [](const std::string& n) {
      return n.find("moved occurrence 2024-01-03T10:00:00 now belongs to the series") != std::string::npos;
    });
    // The note comes only on the first run, the only one with a single to remove.
    EXPECT_EQ(removed, run == 0 ? 1 : 0);
  }
  // The next version has no moved occurrence left.
  CExchangeImporter(*a_).ImportBytes(series, "series.ics");
  auto appts = ByUid(*a_, store::ItemKind::kAppointment);
  ASSERT_EQ(appts.size(), 1u);
  EXPECT_TRUE(appts["s"].Exceptions().empty());
}

// Export of a generated store and import into an empty one give back the same
// items, recurrence and exceptions included.
TEST_F(ImporterTest, ExportImportRoundTripOfGeneratedStore) {
  store::GenerateOptions g;
  g.seed = 7;
  g.appointments = 300;
  g.tasks = 60;
  g.contacts = 40;
  g.recurringShare = 0.3;
  store::GenerateResult made;
  ASSERT_TRUE(store::GenerateStore(*a_, g, &made));
  // Some exceptions must exist for the round trip to test them.
  ASSERT_GT(made.exceptions, 0u);

  // Calendar and contacts are exported separately, and each export is imported into b_.
  for (ExportKind kind : {ExportKind::kCalendar, ExportKind::kContacts}) {
    ExportOptions o;
    o.kind = kind;
    ExportReport er;
    const std::string text = ExportText(*a_, o, er);
    // The export had nothing to note.
    EXPECT_TRUE(er.notes.empty());
    ImportFileReport ir = CExchangeImporter(*b_).ImportBytes(text, "export");
    // Every skip counts as a failure, shown with its line, property and reason.
    for (const ImportSkip& s : ir.skipped)
      ADD_FAILURE() << "line " << s.line << ": " << s.property << ": " << s.reason;
    EXPECT_EQ(ir.appointments, er.appointments);
    EXPECT_EQ(ir.tasks, er.tasks);
    EXPECT_EQ(ir.contacts, er.contacts);
  }
  ExportReport again;
  // The full export imported into b_ a second time creates nothing, since every item is matched by
  // UID.
  EXPECT_EQ(CExchangeImporter(*b_).ImportBytes(ExportText(*a_, {}, again), "x").created, 0);

  for (store::ItemKind kind :
       {store::ItemKind::kAppointment, store::ItemKind::kTask, store::ItemKind::kContact}) {
    SCOPED_TRACE(static_cast<int>(kind));
    store::ItemCollection all(*a_, store::FolderOfKind(kind));
    auto imported = ByUid(*b_, kind);
    ASSERT_EQ(imported.size(), all.Count());
    std::vector<store::PropValue> v;
    for (std::size_t i = 1; i <= all.Count(); ++i) {
      all.GetProps(i, {tag::kRecordId}, v);
      store::Item a;
      ASSERT_TRUE(a_->GetItem(store::MakeItemId(kind, v[0].u32), a));
      char uid[48];
      // An item exported from a_ carries a UID built from its store id as eight hex digits, so id
      // 26 appears as 0000001a inside the pattern.
      std::snprintf(uid, sizeof uid, "daymire-%08x@daymire", static_cast<unsigned>(a.Id()));
      ASSERT_TRUE(imported.count(uid)) << uid;
      const store::Item& b = imported[uid];
      EXPECT_EQ(a.Text(tag::kSubject), b.Text(tag::kSubject));
      EXPECT_EQ(a.Categories(), b.Categories());
      EXPECT_EQ(a.Text(tag::kBody), b.Text(tag::kBody));
      if (kind == store::ItemKind::kAppointment) {
        EXPECT_EQ(a.Text(tag::kLocation), b.Text(tag::kLocation));
        EXPECT_NEAR(a.Date(tag::kStart), b.Date(tag::kStart), 1e-6);
        EXPECT_NEAR(a.Date(tag::kEnd), b.Date(tag::kEnd), 1e-6);
        EXPECT_EQ(a.BoolProp(tag::kAllDay), b.BoolProp(tag::kAllDay));
        EXPECT_EQ(a.U32(tag::kBusyStatus, 2), b.U32(tag::kBusyStatus, 2));
        EXPECT_EQ(a.BoolProp(tag::kReminderSet), b.BoolProp(tag::kReminderSet));
        ASSERT_EQ(a.IsRecurring(), b.IsRecurring());
        if (a.IsRecurring()) {
          // The same occurrences over the next two years.
          const double from = a.Date(tag::kStart) - 1, to = from + 730;
          auto ea = store::ExpandOccurrences(*a.Pattern(), a.Date(tag::kStart), a.Date(tag::kEnd),
                                             a.Exceptions(), from, to);
          auto eb = store::ExpandOccurrences(*b.Pattern(), b.Date(tag::kStart), b.Date(tag::kEnd),
                                             b.Exceptions(), from, to);
          // On a mismatch the message shows the rule of a's pattern.
          ASSERT_EQ(ea.occurrences.size(), eb.occurrences.size()) << store::PatternToRule(*a.Pattern());
          for (std::size_t k = 0; k < ea.occurrences.size(); ++k) {
            EXPECT_NEAR(ea.occurrences[k].start, eb.occurrences[k].start, 1e-6);
            EXPECT_NEAR(ea.occurrences[k].end, eb.occurrences[k].end, 1e-6);
          }
        }
      } else if (kind == store::ItemKind::kTask) {
        EXPECT_NEAR(a.Date(tag::kDueDate), b.Date(tag::kDueDate), 1e-6);
        EXPECT_EQ(a.BoolProp(tag::kComplete), b.BoolProp(tag::kComplete));
        EXPECT_EQ(a.U32(tag::kImportance, 1), b.U32(tag::kImportance, 1));
      } else {
        // Contacts are compared as whole VCardContact values mapped from each item.
        VCardContact ca = ItemToContact(a), cb = ItemToContact(b);
        EXPECT_EQ(ca, cb);
      }
    }
  }
}

// The generated file of the benchmark (10,000 events there; fewer here).
TEST_F(ImporterTest, GeneratedEventsImportCompletely) {
  const std::string text = MakeSampleCalendar(2000);
  ImportFileReport r = CExchangeImporter(*a_).ImportBytes(text, "sample.ics");
  for (const ImportSkip& s : r.skipped)
    ADD_FAILURE() << "line " << s.line << ": " << s.property << ": " << s.reason;
  EXPECT_EQ(r.appointments, 2000);
  EXPECT_EQ(r.tasks, 200);
  // The sample contains at least one rule that must be kept raw.
  EXPECT_FALSE(r.rulesKept.empty());
  std::uint32_t count = 0;
  ASSERT_TRUE(a_->GetFolderItemCount(store::kFolderCalendar, count));
  EXPECT_EQ(count, 2000u);
}

// Saves go in batches of a few items: every item still arrives as its own
// notification in another connection, once per save, with the same result as
// one batch for the whole file. A batch that cannot begin leaves each save to
// itself (here each one then fails, reported per item, and nothing is stored).
TEST_F(ImporterTest, BatchesKeepOneNotificationPerItem) {
  struct Count : store::ChangeSink {
    int n = 0;
    void OnStoreChange(std::uint32_t, store::ItemId, store::FolderId) override { ++n; }
  } sink;
  // A second connection to a.vol that only watches; each change it polls calls the sink once.
  auto watcher = Open("a.vol");
  watcher->SetChangeSink(&sink);
  for (store::FolderId folder : {store::kFolderCalendar, store::kFolderTasks})
    watcher->SetFolderProp(folder, store::PropValue::U32(tag::kFolderNotifications, store::kNotifyAll));

  // The second argument 2 makes a_'s importer save in small batches, while b_'s uses the default;
  // both results must agree.
  ImportFileReport small = CExchangeImporter(*a_, 2).ImportBytes(kCalendar, "test.ics");
  ImportFileReport whole = CExchangeImporter(*b_).ImportBytes(kCalendar, "test.ics");
  EXPECT_EQ(small.Imported(), whole.Imported());
  EXPECT_EQ(small.created, 6);
  EXPECT_EQ(small.rulesKept, whole.rulesKept);
  EXPECT_EQ(small.skipped.size(), 1u);
  // One polled change and one sink call per imported item, whatever the batching.
  EXPECT_EQ(watcher->PollChanges(), small.Imported());
  EXPECT_EQ(sink.n, small.Imported());
  auto a = ByUid(*a_, store::ItemKind::kAppointment), b = ByUid(*b_, store::ItemKind::kAppointment);
  ASSERT_EQ(a.size(), b.size());
  for (auto& [uid, item] : a) {
    EXPECT_EQ(item.Text(tag::kSubject), b[uid].Text(tag::kSubject)) << uid;
    EXPECT_EQ(item.Exceptions().size(), b[uid].Exceptions().size()) << uid;
  }
  watcher->SetChangeSink(nullptr);

  auto c = Open("c.vol");
  {
    store::Store::ReadSnapshot hold(*c);  // no batch, and no write, inside a snapshot
    ImportFileReport refused = CExchangeImporter(*c).ImportBytes(kCalendar, "test.ics");
    EXPECT_EQ(refused.Imported(), 0);
    // The broken item is skipped; the six the store would not write failed.
    EXPECT_EQ(refused.skipped.size() + refused.failed.size(), 7u);
    EXPECT_EQ(refused.failed.size(), 6u);
    EXPECT_TRUE(refused.rulesKept.empty());
  }
  // Starts at 1, so that only the read can make it 0.
  std::uint32_t count = 1;
  ASSERT_TRUE(c->GetFolderItemCount(store::kFolderCalendar, count));
  EXPECT_EQ(count, 0u);
  // Once the snapshot is gone, the same import succeeds fully.
  EXPECT_EQ(CExchangeImporter(*c).ImportBytes(kCalendar, "test.ics").Imported(), whole.Imported());
}

}  // namespace

namespace {

namespace ical = plat::ical;

TEST_F(ImporterTest, AnOversizedPropertyIsDroppedAndItsItemKept) {
  struct Case {
    const char* name;
    std::string file;
    store::ItemKind kind;
    std::string dropped;  // the property named in the report
  };
  // Ten bytes past the calendar line limit, so the DESCRIPTION line is too long.
  const std::string bigText(ical::kMaxLineBytes + 10, 'x');
  // Twelve bytes past the vCard line limit, so the PHOTO line is too long.
  const std::string bigPhoto(kVCardMaxLineBytes + 12, 'A');
  const Case cases[] = {
      {"event with a long description",
       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:long-notes\r\nSUMMARY:Kept\r\n"
       "DTSTART:20240305T090000\r\nDTEND:20240305T100000\r\nDESCRIPTION:" + bigText +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       store::ItemKind::kAppointment, "DESCRIPTION"},
      {"contact with a large photo",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:big-photo\r\nFN:Kept\r\nN:Kept;;;;\r\n"
       "PHOTO;ENCODING=b;TYPE=JPEG:" + bigPhoto + "\r\nEND:VCARD\r\n",
       store::ItemKind::kContact, "PHOTO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate volume per case, named after it.
    auto s = Open(std::string(c.name) + ".vol");
    CExchangeImporter importer(*s);
    const ImportFileReport r = importer.ImportBytes(c.file, c.name);
    EXPECT_EQ(r.Imported(), 1);
    EXPECT_TRUE(r.skipped.empty());
    ASSERT_EQ(r.dropped.size(), 1u);
    EXPECT_EQ(r.dropped[0].property, c.dropped);
    EXPECT_EQ(r.dropped[0].line, c.kind == store::ItemKind::kContact ? 6 : 8);
    const auto items = ByUid(*s, c.kind);
    ASSERT_EQ(items.size(), 1u);
    const store::Item& item = items.begin()->second;
    EXPECT_EQ(item.Text(c.kind == store::ItemKind::kContact ? tag::kFileAs : tag::kSubject), u"Kept");
    // Neither item has a body or a picture: the dropped property is left out entirely.
    EXPECT_TRUE(item.Text(tag::kBody).empty());
    EXPECT_EQ(item.Find(tag::kPicture), nullptr);
  }
}

TEST_F(ImporterTest, AWriteTheStoreRefusesFailsTheRunInsteadOfSkipping) {
  const std::string file =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
      "BEGIN:VEVENT\r\nUID:one\r\nSUMMARY:One\r\nDTSTART:20240305T090000\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:two\r\nSUMMARY:Two\r\nDTSTART:20240306T090000\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  store::Status st;
  store::StoreOptions quick;
  quick.startWatcher = false;
  // A 50 ms busy time-out, so waiting on the lock held below gives up quickly.
  quick.busyTimeoutMs = 50;
  // A second connection to a_'s volume that uses this time-out.
  auto impatient = store::Store::Open(a_->Path(), &st, quick);
  ASSERT_TRUE(impatient) << st.message;
  {
    // Another writer holds the store's write lock past the busy time-out.
    auto other = Open("a.vol");
    // Holds the write lock for the rest of the block.
    store::Store::WriteBatch lock(*other);
    ASSERT_TRUE(lock.status()) << lock.status().message;
    CExchangeImporter importer(*impatient);
    const ImportFileReport r = importer.ImportBytes(file, "busy.ics");
    EXPECT_EQ(r.Imported(), 0);
    EXPECT_TRUE(r.skipped.empty());
    // Both events fail, each reported under VEVENT with a reason starting "store: busy: ", and
    // neither counts as skipped.
    ASSERT_EQ(r.failed.size(), 2u);
    for (const ImportSkip& f : r.failed) {
      EXPECT_EQ(f.property, "VEVENT");
      EXPECT_EQ(f.reason.rfind("store: busy: ", 0), 0u) << f.reason;
    }
  }
  // After the lock's scope ends, a new importer on the same connection imports both.
  CExchangeImporter again(*impatient);
  const ImportFileReport r = again.ImportBytes(file, "free.ics");
  EXPECT_EQ(r.Imported(), 2);
  EXPECT_TRUE(r.failed.empty());
}

}  // namespace

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string output;  // standard output and error
};

// Runs the tool at DM_DMTOOL through the shell with standard error merged into the pipe, then
// reads all of its output. The exit code stays -1 when popen fails or the process does not exit
// normally.
ToolRun RunDmtool(const std::string& args) {
  ToolRun run;
  std::FILE* pipe = ::popen((std::string(DM_DMTOOL) + " " + args + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  // Reads until fread returns 0, appending only the bytes actually read.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(DmtoolImportTest, AFileOfWhichNothingCouldBeImportedFailsTheRunAndABadPropertyDoesNot) {
  dmtest::TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    int exitCode;
    const char* says;
  } cases[] = {
      {"bad-photo.vcf",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bad Photo\r\nEMAIL:photo@example.org\r\n"
       "PHOTO;ENCODING=b;TYPE=JPEG:!!!!not base64 $$$\r\nEND:VCARD\r\n",
       0, "dropped\t5\tPHOTO\tinvalid base64: left out, the card kept"},
      {"broken.ics",
       "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:tomorrow\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", 1,
       "nothing imported; 1 item(s) skipped, the first at line 4: invalid date"},
      {"empty.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", 0, "appointments\t0"},
  };
  // A bad photo is dropped and the run still exits 0; a file whose only item is skipped exits 1;
  // an empty calendar imports nothing but exits 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(c.name, c.text);
    // Every case uses the same root, so the imported contact is still there for the list below.
    const ToolRun run = RunDmtool("--root '" + dir.str() + "/root' import '" + dir.str() + "/" + c.name + "'");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  // The card with the bad photo was stored, under the name from its FN.
  EXPECT_NE(RunDmtool("--root '" + dir.str() + "/root' store list --kind contacts").output.find("Bad Photo"),
            std::string::npos);
}

}  // namespace

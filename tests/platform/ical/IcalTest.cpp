/*
 * Tests the calendar reader and writer declared in Ical.h. Read turns text into a ReadResult
 * holding items, skipped items, dropped properties, a line count and a zone count. Write turns
 * items back into text, and ParseRule, FormatRule and SeriesZone are also tested on their own. The
 * fixture sets the device zone to Europe/Berlin, so every expected local time is a Berlin
 * wall-clock time. Most inputs are built with Wrap, whose three header lines fix the line numbers
 * that skips and drops are checked against. Later tests chain Read, Write and Read again to check
 * that items, zones and times survive the round trip.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ical/Ical.h"
#include "platform/text/Utf.h"

namespace {

using plat::LocalTime;
using namespace plat::ical;

// Runs each test in a fixed zone so the conversions are known.
class IcalTest : public ::testing::Test {
 protected:
  // Each expected device-local stamp below assumes this zone, which is UTC+1 in winter and UTC+2
  // in summer.
  void SetUp() override { plat::SetTimeZone("Europe/Berlin"); }
  void TearDown() override { plat::SetTimeZone(""); }
};

// The three header lines make the first line of body the fourth input line, and the expected skip
// and drop lines count from there.
std::string Wrap(const std::string& body) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\n" + body + "END:VCALENDAR\r\n";
}

// Times are compared as ISO text, so a failing check prints a readable stamp rather than raw
// fields.
std::string Stamp(const LocalTime& t) { return plat::FormatIsoLocal(t); }

// Each search resumes one character after the previous hit, so overlapping hits count: "aa" in
// "aaa" gives 2.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Holds a VTIMEZONE with TZID "My Zone". Its offset is -0500 from the last Sunday of October and
// -0400 from the last Sunday of March, so it runs five or four hours behind UTC.
const char* kBerlinZone =
    "BEGIN:VTIMEZONE\r\nTZID:My Zone\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\n"
    "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// Each case reads one DTSTART form and checks its device-local time, date flag and form. For
// example, 12:00Z in January is 13:00 in Berlin at UTC+1, and in July it is 14:00 at UTC+2. A
// floating time is taken as already local. 09:00 in My Zone in January is 14:00Z, so 15:00 in
// Berlin. 09:00 in Tokyo at UTC+9 is 00:00Z, so 01:00.
TEST_F(IcalTest, TimeFormsConvertToDeviceLocalTime) {
  struct Case {
    const char* line;
    const char* expected;  // device local time (Berlin)
    bool isDate;
    TimeForm form;
  } cases[] = {
      {"DTSTART:20240115T120000Z", "2024-01-15T13:00:00", false, TimeForm::kUtc},
      {"DTSTART:20240715T120000Z", "2024-07-15T14:00:00", false, TimeForm::kUtc},
      {"DTSTART:20240115T120000", "2024-01-15T12:00:00", false, TimeForm::kFloating},
      {"DTSTART;VALUE=DATE:20240229", "2024-02-29T00:00:00", true, TimeForm::kFloating},
      // The file's own zone, five hours behind UTC in January, four in July.
      {"DTSTART;TZID=My Zone:20240115T090000", "2024-01-15T15:00:00", false, TimeForm::kZoned},
      {"DTSTART;TZID=My Zone:20240715T090000", "2024-07-15T15:00:00", false, TimeForm::kZoned},
      // A zone of the zone database without a VTIMEZONE.
      {"DTSTART;TZID=America/New_York:20240115T090000", "2024-01-15T15:00:00", false, TimeForm::kZoned},
      {"DTSTART;TZID=Asia/Tokyo:20240115T090000", "2024-01-15T01:00:00", false, TimeForm::kZoned},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // kBerlinZone is put before every event so that TZID=My Zone resolves; the zone database cases
    // do not need it.
    const std::string text =
        Wrap(std::string(kBerlinZone) + "BEGIN:VEVENT\r\nUID:a\r\n" + c.line + "\r\nEND:VEVENT\r\n");
    ReadResult r = Read(text);
    // If the item was skipped instead, the first skip's description is printed to show why.
    ASSERT_EQ(r.items.size(), 1u) << (r.skipped.empty() ? "" : Describe(r.skipped[0]));
    ASSERT_TRUE(r.items[0].start);
    EXPECT_EQ(Stamp(r.items[0].start->local), c.expected);
    EXPECT_EQ(r.items[0].start->isDate, c.isDate);
    // A VALUE=DATE start also marks the item all day, so allDay follows isDate here.
    EXPECT_EQ(r.items[0].allDay, c.isDate);
    EXPECT_EQ(r.items[0].start->form, c.form);
  }
}

// The VTIMEZONE stands on its own and the event is not wrapped in a calendar either, so zone
// lookup has to span the whole text. The end comes from DURATION: 15:00 plus 1 h 30 m gives 16:30,
// and timezones counts the one definition.
TEST_F(IcalTest, ZoneDefinedInAnotherUnwrappedCalendarIsFound) {
  // As in files made of many small calendars: the zone stands on its own.
  const std::string text = std::string(kBerlinZone) +
                           "\r\nBEGIN:VEVENT\r\nUID:b\r\nDTSTART;TZID=My Zone:20240115T090000\r\n"
                           "DURATION:PT1H30M\r\nEND:VEVENT\r\n";
  ReadResult r = Read(text);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(Stamp(r.items[0].start->local), "2024-01-15T15:00:00");
  EXPECT_EQ(Stamp(r.items[0].EffectiveEnd().local), "2024-01-15T16:30:00");
  EXPECT_EQ(r.timezones, 1);
}

TEST_F(IcalTest, EventFieldsAreRead) {
  // Escapes are undone: \, and \; become the plain characters and \n a newline. The folded line is
  // joined to the one before without its leading space, giving "Line twofolded".
  const std::string text = Wrap(
      "BEGIN:VEVENT\r\nUID:full-1\r\nSUMMARY:Team\\, weekly\r\nLOCATION:Room 1\\;2\r\n"
      "DESCRIPTION:Line one\\nLine two\r\n"
      " folded\r\n"
      "DTSTART:20240301T090000\r\nDTEND:20240301T100000\r\n"
      "CATEGORIES:Work,Meetings\r\nCATEGORIES:work,Extra\r\n"
      "X-OTHER-BUSYSTATUS:OOF\r\nCLASS:PRIVATE\r\nPRIORITY:1\r\n"
      "ORGANIZER;CN=Ann Boss:MAILTO:ann@example.com\r\n"
      "ATTENDEE;CN=\"Lee, Bo\";ROLE=OPT-PARTICIPANT;PARTSTAT=ACCEPTED;RSVP=TRUE:mailto:bo@example.com\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n"
      "END:VEVENT\r\n");
  ReadResult r = Read(text);
  ASSERT_EQ(r.items.size(), 1u);
  const Item& e = r.items[0];
  EXPECT_EQ(e.uid, "full-1");
  EXPECT_EQ(e.summary, u"Team, weekly");
  EXPECT_EQ(e.location, u"Room 1;2");
  EXPECT_EQ(e.description, u"Line one\nLine twofolded");
  // Categories from both lines are merged in order. "work" is dropped as a repeat of "Work", so
  // duplicates are matched regardless of case.
  EXPECT_EQ(e.categories, (std::vector<std::u16string>{u"Work", u"Meetings", u"Extra"}));
  // The middle part of the X-...-BUSYSTATUS name differs between this test and the next and does
  // not matter; OOF maps to out of office.
  EXPECT_EQ(e.busy, Busy::kOutOfOffice);
  EXPECT_EQ(e.sensitivity, 2);
  EXPECT_EQ(e.priority, 1);
  ASSERT_TRUE(e.organizer);
  // The MAILTO: prefix is stripped whatever its case, and the CN parameter becomes the name.
  EXPECT_EQ(e.organizer->email, u"ann@example.com");
  EXPECT_EQ(e.organizer->name, u"Ann Boss");
  ASSERT_EQ(e.attendees.size(), 1u);
  // The quoted CN keeps its comma instead of splitting the parameter list there.
  EXPECT_EQ(e.attendees[0].name, u"Lee, Bo");
  EXPECT_EQ(e.attendees[0].role, Role::kOptional);
  EXPECT_EQ(e.attendees[0].status, PartStat::kAccepted);
  EXPECT_TRUE(e.attendees[0].rsvp);
  ASSERT_TRUE(e.reminderMinutes);
  EXPECT_EQ(*e.reminderMinutes, 15);  // the first alarm only
  // The reminder time is the start minus the first trigger: 09:00 minus 15 minutes is 08:45.
  EXPECT_EQ(Stamp(*e.reminderTime), "2024-03-01T08:45:00");
}

// With none of these properties an event counts as busy. TRANSP and STATUS move it to free or
// tentative. The last case shows an X-...-BUSYSTATUS value winning over TRANSP:TRANSPARENT.
TEST_F(IcalTest, BusyStatusFromTranspAndStatus) {
  struct Case {
    const char* props;
    Busy busy;
  } cases[] = {
      {"", Busy::kBusy},
      {"TRANSP:TRANSPARENT\r\n", Busy::kFree},
      {"TRANSP:OPAQUE\r\n", Busy::kBusy},
      {"STATUS:TENTATIVE\r\n", Busy::kTentative},
      {"X-ANY-BUSYSTATUS:TENTATIVE\r\nTRANSP:TRANSPARENT\r\n", Busy::kTentative},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.props);
    ReadResult r = Read(Wrap(std::string("BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20240101T100000Z\r\n") + c.props +
                             "END:VEVENT\r\n"));
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].busy, c.busy);
  }
}

TEST_F(IcalTest, TodoFieldsAreRead) {
  ReadResult r = Read(Wrap(
      "BEGIN:VTODO\r\nUID:t1\r\nSUMMARY:Taxes\r\nDTSTART;VALUE=DATE:20240401\r\nDUE;VALUE=DATE:20240415\r\n"
      "COMPLETED:20240410T080000Z\r\nPRIORITY:9\r\nSTATUS:COMPLETED\r\n"
      "BEGIN:VALARM\r\nTRIGGER;RELATED=END:-P1D\r\nACTION:DISPLAY\r\nEND:VALARM\r\nEND:VTODO\r\n"));
  ASSERT_EQ(r.items.size(), 1u);
  const Item& t = r.items[0];
  EXPECT_EQ(t.kind, Kind::kTodo);
  EXPECT_EQ(Stamp(t.due->local), "2024-04-15T00:00:00");
  // 08:00Z in April falls in Berlin summer time, so it reads as 10:00 local.
  EXPECT_EQ(Stamp(t.completed->local), "2024-04-10T10:00:00");
  EXPECT_TRUE(t.IsComplete());
  EXPECT_EQ(t.priority, 9);
  ASSERT_TRUE(t.reminderTime);
  // RELATED=END measures the trigger from DUE rather than DTSTART: midnight of the due day minus
  // one day gives midnight of the day before.
  EXPECT_EQ(Stamp(*t.reminderTime), "2024-04-14T00:00:00");
}

// The override comes before its series in the text, yet it still ends up under the series with the
// same UID. An override whose UID has no series stays a separate item.
TEST_F(IcalTest, RecurrenceRuleExdatesAndOverridesAreGrouped) {
  ReadResult r =
      Read(Wrap("BEGIN:VEVENT\r\nUID:override-first\r\nRECURRENCE-ID:20240108T090000\r\n"
                "DTSTART:20240108T110000\r\nSUMMARY:moved\r\nEND:VEVENT\r\n"
                "BEGIN:VEVENT\r\nUID:override-first\r\nDTSTART:20240101T090000\r\nDTEND:20240101T100000\r\n"
                "RRULE:freq=weekly;byday=MO,WE;interval=2;until=20240601T000000Z\r\n"
                "EXDATE:20240103T090000,20240115T090000\r\nEXDATE:20240117T090000\r\nEND:VEVENT\r\n"
                "BEGIN:VEVENT\r\nUID:lone-override\r\nRECURRENCE-ID:20240108T090000\r\n"
                "DTSTART:20240108T110000\r\nEND:VEVENT\r\n"));
  ASSERT_EQ(r.items.size(), 2u);
  const Item& s = r.items[0];
  ASSERT_TRUE(s.rule);
  // The stored rule text is upper-cased, so lower-case input comes out normalized.
  EXPECT_EQ(s.rule->text, "FREQ=WEEKLY;BYDAY=MO,WE;INTERVAL=2;UNTIL=20240601T000000Z");
  EXPECT_EQ(s.rule->freq, Frequency::kWeekly);
  EXPECT_EQ(s.rule->interval, 2);
  ASSERT_EQ(s.rule->byDay.size(), 2u);
  // WE gives weekday 3 in this numbering.
  EXPECT_EQ(s.rule->byDay[1].weekday, 3);
  ASSERT_TRUE(s.rule->until);
  // UNTIL at 00:00Z in June is 02:00 in Berlin summer time.
  EXPECT_EQ(Stamp(s.rule->until->local), "2024-06-01T02:00:00");
  // The comma list in the first EXDATE gives two dates, and the second EXDATE line adds the third.
  ASSERT_EQ(s.exdates.size(), 3u);
  EXPECT_EQ(Stamp(s.exdates[2].local), "2024-01-17T09:00:00");
  ASSERT_EQ(s.overrides.size(), 1u);
  EXPECT_EQ(s.overrides[0].summary, u"moved");
  EXPECT_EQ(Stamp(s.overrides[0].recurrenceId->local), "2024-01-08T09:00:00");
  // An override without its series stays a single item.
  EXPECT_EQ(r.items[1].uid, "lone-override");
  EXPECT_TRUE(r.items[1].recurrenceId);
}

// An accepted rule must come back from FormatRule unchanged, so part order and values are kept.
// The rejected cases cover a zero interval; a zero, negative or overflowing count; an unknown
// frequency or part; a missing FREQ; bad BYDAY, BYMONTHDAY or BYMONTH values; an impossible UNTIL
// date; and COUNT given together with UNTIL.
TEST_F(IcalTest, RuleParsingTable) {
  struct Case {
    const char* text;
    bool ok;
    const char* formatted;  // FormatRule of the parsed rule
  } cases[] = {
      {"FREQ=MONTHLY;COUNT=10;BYDAY=1FR", true, "FREQ=MONTHLY;COUNT=10;BYDAY=1FR"},
      {"FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10", true, "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10"},
      {"FREQ=DAILY;BYHOUR=9,17;WKST=SU", true, "FREQ=DAILY;BYHOUR=9,17;WKST=SU"},
      {"FREQ=MONTHLY;BYMONTHDAY=1,-1", true, "FREQ=MONTHLY;BYMONTHDAY=1,-1"},
      {"FREQ=DAILY;INTERVAL=0", false, ""},
      {"FREQ=DAILY;COUNT=0", false, ""},
      {"FREQ=DAILY;COUNT=99999999999", false, ""},
      {"FREQ=DAILY;COUNT=-3", false, ""},
      {"FREQ=FORTNIGHTLY", false, ""},
      {"INTERVAL=2", false, ""},
      {"FREQ=WEEKLY;BYDAY=XX", false, ""},
      {"FREQ=WEEKLY;BYDAY=0MO", false, ""},
      {"FREQ=MONTHLY;BYMONTHDAY=32", false, ""},
      {"FREQ=MONTHLY;BYMONTHDAY=0", false, ""},
      {"FREQ=YEARLY;BYMONTH=13", false, ""},
      {"FREQ=DAILY;UNTIL=20240230", false, ""},
      {"FREQ=DAILY;COUNT=3;UNTIL=20240301", false, ""},
      {"FREQ=DAILY;FOO=1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Rule rule;
    std::string why;
    const bool ok = ParseRule(c.text, rule, why);
    EXPECT_EQ(ok, c.ok) << why;
    if (ok) {
      EXPECT_EQ(FormatRule(rule), c.formatted);
    }
    if (!ok) {
      // Each rejection must explain itself through why.
      EXPECT_FALSE(why.empty());
    }
  }
}

// Broken input: the good items come through, each bad one is named with its
// line and property, and nothing crashes or hangs.
TEST_F(IcalTest, BrokenInputSkipsWithReasons) {
  // Each bad item sits between two copies of good, so the reader must recover on both sides of it.
  // Wrap's three lines plus good's four put the bad item's BEGIN on the eighth input line, its UID
  // on the ninth, its DTSTART on the tenth, and the following lines on the eleventh and twelfth. A
  // faulty property is reported on its own line. A missing END or a missing DTSTART is reported at
  // the item's BEGIN, and the unclosed alarm at its BEGIN:VALARM.
  const std::string good = "BEGIN:VEVENT\r\nUID:good\r\nDTSTART:20240101T100000Z\r\nEND:VEVENT\r\n";
  struct Case {
    const char* name;
    std::string bad;       // text of the bad item (after the good one)
    int line;              // expected line of the skip, counted in the whole text
    const char* property;  // expected property
    const char* reasonPart;
  } cases[] = {
      {"missing END", "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240101T100000Z\r\n", 8, "VEVENT", "missing END"},
      {"bad TZID", "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART;TZID=Nowhere-Land:20240101T100000\r\nEND:VEVENT\r\n",
       10, "DTSTART", "unknown time zone"},
      {"30 February", "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20230230T100000\r\nEND:VEVENT\r\n", 10, "DTSTART",
       "invalid date"},
      {"hour 25", "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20230210T250000\r\nEND:VEVENT\r\n", 10, "DTSTART",
       "invalid date"},
      {"garbage date", "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:tomorrow\r\nEND:VEVENT\r\n", 10, "DTSTART",
       "invalid date"},
      {"INTERVAL=0",
       "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240101T100000\r\nRRULE:FREQ=DAILY;INTERVAL=0\r\nEND:VEVENT\r\n",
       11, "RRULE", "INTERVAL"},
      {"absurd count",
       "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240101T100000\r\nRRULE:FREQ=SECONDLY;COUNT=4000000000\r\nEND:"
       "VEVENT\r\n",
       11, "RRULE", "COUNT"},
      {"EXRULE = RRULE",
       "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240101T100000\r\nRRULE:FREQ=DAILY\r\nEXRULE:FREQ=DAILY\r\nEND:"
       "VEVENT\r\n",
       12, "EXRULE", "no occurrences"},
      {"two RRULEs",
       "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240101T100000\r\nRRULE:FREQ=DAILY\r\nRRULE:FREQ=WEEKLY\r\nEND:"
       "VEVENT\r\n",
       12, "RRULE", "more than one"},
      {"no DTSTART", "BEGIN:VEVENT\r\nUID:bad\r\nSUMMARY:x\r\nEND:VEVENT\r\n", 8, "DTSTART",
       "without DTSTART"},
      {"end before start",
       "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240101T100000\r\nDTEND:20240101T090000\r\nEND:VEVENT\r\n", 11,
       "DTEND", "before"},
      {"bad priority",
       "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240101T100000\r\nPRIORITY:high\r\nEND:VEVENT\r\n", 11,
       "PRIORITY", "priority"},
      {"bad duration", "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240101T100000\r\nDURATION:P1X\r\nEND:VEVENT\r\n",
       11, "DURATION", "duration"},
      {"no colon", "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240101T100000\r\nSUMMARY no colon\r\nEND:VEVENT\r\n",
       11, "SUMMARY", "malformed"},
      {"unclosed alarm",
       "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240101T100000\r\nBEGIN:VALARM\r\nTRIGGER:-PT5M\r\nEND:"
       "VEVENT\r\n",
       11, "VALARM", "missing END:VALARM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // good item, bad item, good item: both good ones survive.
    const std::string text = Wrap(good + c.bad + good);
    ReadResult r = Read(text);
    EXPECT_EQ(r.items.size(), 2u);
    ASSERT_EQ(r.skipped.size(), 1u);
    const Skip& s = r.skipped[0];
    EXPECT_EQ(s.line, c.line) << Describe(s);
    EXPECT_EQ(s.property, c.property) << Describe(s);
    EXPECT_NE(s.reason.find(c.reasonPart), std::string::npos) << Describe(s);
  }
}

// A property that cannot be read is left out; its item is kept.
TEST_F(IcalTest, ABadPropertyDropsOnlyItself) {
  // A drop, unlike a skip, removes one property and keeps its item. Wrap, good and the four lines
  // of head put the first added property on the twelfth input line.
  const std::string good = "BEGIN:VEVENT\r\nUID:good\r\nDTSTART:20240101T100000\r\nEND:VEVENT\r\n";
  const std::string head = "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240101T100000\r\nSUMMARY:Kept\r\n";
  std::string many;
  // The 10005 filler lines push the item past the limit of 10000 properties that the last case
  // expects.
  for (int i = 0; i < 10005; ++i) many += "X-FILL:" + std::to_string(i) + "\r\n";
  struct Case {
    const char* name;
    std::string props;  // after the head, at line 12
    int line;
    const char* property;
    const char* reasonPart;
  } cases[] = {
      {"NUL in DESCRIPTION", std::string("DESCRIPTION:a\0b\r\n", 17), 12, "DESCRIPTION", "NUL"},
      {"NUL in LOCATION", std::string("LOCATION:\0\r\n", 12), 12, "LOCATION", "NUL"},
      {"invalid UTF-8", "DESCRIPTION:caf\xE9\r\n", 12, "DESCRIPTION", "UTF-8"},
      // UID, DTSTART and SUMMARY are three; the 10,001st property is the 9,998th filler.
      {"too many properties", many, 12 + 9997, "X-FILL", "more than 10000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult r = Read(Wrap(good + head + c.props + "END:VEVENT\r\n" + good));
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_TRUE(r.skipped.empty());
    EXPECT_EQ(r.items[1].summary, u"Kept");
    // The description is empty in every case: in the first and third because it was dropped, in
    // the others because none was given.
    EXPECT_TRUE(r.items[1].description.empty());
    ASSERT_EQ(r.dropped.size(), 1u);
    EXPECT_EQ(r.dropped[0].line, c.line);
    EXPECT_EQ(r.dropped[0].property, c.property);
    EXPECT_EQ(r.dropped[0].uid, "bad");
    EXPECT_NE(r.dropped[0].reason.find(c.reasonPart), std::string::npos) << r.dropped[0].reason;
    // The drop reason must name both the cause and the fact that the item was kept.
    EXPECT_NE(r.dropped[0].reason.find("item kept"), std::string::npos) << r.dropped[0].reason;
  }
}

// 10 << 20 puts 10 MiB of text into one DESCRIPTION line, beyond the 1 MB limit named in the
// reason. Only that property is dropped, and it is reported on the twelfth input line with the
// item's UID.
TEST_F(IcalTest, AnOverLongLineDropsOnlyItsProperty) {
  const std::string good = "BEGIN:VEVENT\r\nUID:good\r\nDTSTART:20240101T100000\r\nEND:VEVENT\r\n";
  const std::string big =
      "BEGIN:VEVENT\r\nUID:big\r\nDTSTART:20240101T100000\r\nSUMMARY:Kept\r\nDESCRIPTION:" +
      std::string(10 << 20, 'x') + "\r\nEND:VEVENT\r\n";
  ReadResult r = Read(Wrap(good + big + good));
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_TRUE(r.skipped.empty());
  EXPECT_EQ(r.items[1].summary, u"Kept");
  EXPECT_TRUE(r.items[1].description.empty());
  ASSERT_EQ(r.dropped.size(), 1u);
  EXPECT_EQ(r.dropped[0].line, 12);
  EXPECT_EQ(r.dropped[0].property, "DESCRIPTION");
  EXPECT_EQ(r.dropped[0].uid, "big");
  EXPECT_NE(r.dropped[0].reason.find("longer than 1 MB"), std::string::npos) << r.dropped[0].reason;
  // Outside any item, an over-long line is stray text as before.
  ReadResult stray = Read("X-BIG:" + std::string(2 << 20, 'y') + "\r\n" + Wrap(good));
  EXPECT_EQ(stray.items.size(), 1u);
  EXPECT_TRUE(stray.dropped.empty());
  EXPECT_EQ(stray.skipped.size(), 1u);
}

// A bare \r ends a line just as \r\n would, and the " Mac" continuation is unfolded into "OldMac".
// lines counts the six physical lines, the folded one included.
TEST_F(IcalTest, LoneCarriageReturnsEndLines) {
  ReadResult r = Read("BEGIN:VEVENT\rUID:cr\rDTSTART:20240101T100000\rSUMMARY:Old\r Mac\rEND:VEVENT\r");
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].summary, u"OldMac");
  EXPECT_EQ(r.lines, 6);
}

TEST_F(IcalTest, TruncatedAndStrayInputNeverCrashes) {
  const std::string text = Wrap(
      "BEGIN:VEVENT\r\nUID:u\r\nDTSTART:20240101T100000\r\nRRULE:FREQ=DAILY;BYHOUR=9,10\r\nEND:VEVENT\r\n");
  // Every prefix of a valid file reads without harm.
  for (std::size_t n = 0; n <= text.size(); ++n) {
    // Cutting the text at every byte boundary covers partial names, partial values and half line
    // endings; at most one item may come back.
    ReadResult r = Read(std::string_view(text).substr(0, n));
    EXPECT_LE(r.items.size(), 1u);
  }
  // Text outside any component and an END with no BEGIN must yield exactly two skips and no item.
  ReadResult stray = Read("hello\r\nworld\r\nEND:VEVENT\r\n");
  EXPECT_TRUE(stray.items.empty());
  EXPECT_EQ(stray.skipped.size(), 2u);
  // Deep nesting is cut off, not followed.
  std::string deep = "BEGIN:VEVENT\r\nUID:d\r\nDTSTART:20240101T100000\r\n";
  for (int i = 0; i < 5000; ++i) deep += "BEGIN:X-NEST\r\n";
  // The event never closes, so no item is read, and the whole nest is reported as a single skip.
  ReadResult d = Read(deep);
  EXPECT_TRUE(d.items.empty());
  EXPECT_EQ(d.skipped.size(), 1u);
}

// The input covers escapes, a non-ASCII character, a summary long enough to need folding, and a
// zoned series with a rule, an exdate, an alarm, an attendee and an override. It also has an
// all-day event and a to-do. It is written once per TimeForm with America/Chicago as the target
// zone, read again, and every field is compared with the first read.
TEST_F(IcalTest, WriteThenReadGivesTheSameItems) {
  const std::string text = Wrap(
      std::string(kBerlinZone) + "BEGIN:VEVENT\r\nUID:rt-1\r\nSUMMARY:Über; \\\\ \"long\" " +
      std::string(120, 'y') +
      "\r\nLOCATION:Here\\, there\r\nDESCRIPTION:a\\nb\r\n"
      "DTSTART;TZID=My Zone:20240301T090000\r\nDTEND;TZID=My Zone:20240301T100000\r\n"
      "RRULE:FREQ=WEEKLY;BYDAY=FR;COUNT=5\r\nEXDATE;TZID=My Zone:20240308T090000\r\n"
      "CATEGORIES:A\\,B,C\r\nTRANSP:TRANSPARENT\r\nCLASS:CONFIDENTIAL\r\n"
      "ORGANIZER;CN=Org:mailto:o@x.org\r\nATTENDEE;CN=Att;PARTSTAT=DECLINED:mailto:a@x.org\r\n"
      "BEGIN:VALARM\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:rt-1\r\nRECURRENCE-ID;TZID=My Zone:20240315T090000\r\n"
      "DTSTART;TZID=My Zone:20240315T100000\r\nDTEND;TZID=My "
      "Zone:20240315T110000\r\nSUMMARY:moved\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:rt-2\r\nDTSTART;VALUE=DATE:20240229\r\nDTEND;VALUE=DATE:20240301\r\nEND:VEVENT\r\n"
      "BEGIN:VTODO\r\nUID:rt-3\r\nSUMMARY:Do\r\nDUE:20240401T100000Z\r\nPRIORITY:1\r\nSTATUS:NEEDS-"
      "ACTION\r\nEND:VTODO\r\n");
  ReadResult first = Read(text);
  // The text after << is only evaluated when the assertion fails, so skipped[0] is indexed only
  // when an entry exists.
  ASSERT_TRUE(first.skipped.empty()) << Describe(first.skipped[0]);
  ASSERT_EQ(first.items.size(), 3u);
  for (TimeForm form : {TimeForm::kUtc, TimeForm::kFloating, TimeForm::kZoned}) {
    SCOPED_TRACE(static_cast<int>(form));
    WriteOptions options;
    options.form = form;
    options.zone = "America/Chicago";
    const std::string written = Write(first.items, options);
    // Each physical line before a CRLF must fit in 75 bytes, so the writer has to fold the
    // 120-character summary.
    for (std::size_t pos = 0, next; (next = written.find("\r\n", pos)) != std::string::npos; pos = next + 2)
      EXPECT_LE(next - pos, 75u);
    ReadResult second = Read(written);
    ASSERT_TRUE(second.skipped.empty()) << Describe(second.skipped[0]);
    ASSERT_EQ(second.items.size(), first.items.size());
    for (std::size_t i = 0; i < first.items.size(); ++i) {
      const Item& a = first.items[i];
      const Item& b = second.items[i];
      EXPECT_EQ(a.uid, b.uid);
      EXPECT_EQ(a.zone, b.zone);  // a zoned series is written in its own zone
      EXPECT_EQ(a.summary, b.summary);
      EXPECT_EQ(a.location, b.location);
      EXPECT_EQ(a.description, b.description);
      EXPECT_EQ(a.categories, b.categories);
      ASSERT_EQ(a.start.has_value(), b.start.has_value());
      if (a.start) {
        // Device-local stamps are compared instead of the written text, because the written form
        // changes with options.form while the moment must not.
        EXPECT_EQ(Stamp(a.start->local), Stamp(b.start->local));
      }
      if (a.end) {
        EXPECT_EQ(Stamp(a.end->local), Stamp(b.end->local));
      }
      if (a.due) {
        EXPECT_EQ(Stamp(a.due->local), Stamp(b.due->local));
      }
      EXPECT_EQ(a.allDay, b.allDay);
      EXPECT_EQ(a.busy, b.busy);
      EXPECT_EQ(a.sensitivity, b.sensitivity);
      EXPECT_EQ(a.priority, b.priority);
      EXPECT_EQ(a.reminderMinutes, b.reminderMinutes);
      EXPECT_EQ(a.organizer, b.organizer);
      EXPECT_EQ(a.attendees, b.attendees);
      ASSERT_EQ(a.rule.has_value(), b.rule.has_value());
      if (a.rule) {
        EXPECT_EQ(a.rule->text, b.rule->text);
      }
      ASSERT_EQ(a.exdates.size(), b.exdates.size());
      for (std::size_t k = 0; k < a.exdates.size(); ++k)
        EXPECT_EQ(Stamp(a.exdates[k].local), Stamp(b.exdates[k].local));
      ASSERT_EQ(a.overrides.size(), b.overrides.size());
      for (std::size_t k = 0; k < a.overrides.size(); ++k) {
        EXPECT_EQ(a.overrides[k].summary, b.overrides[k].summary);
        EXPECT_EQ(Stamp(a.overrides[k].recurrenceId->local), Stamp(b.overrides[k].recurrenceId->local));
        EXPECT_EQ(Stamp(a.overrides[k].start->local), Stamp(b.overrides[k].start->local));
      }
    }
  }
}

// A series keeps the zone of its start: the file's own VTIMEZONE, a name of
// the zone database, or UTC; floating times and dates keep none.
TEST_F(IcalTest, ItemsKeepTheZoneOfTheirStart) {
  const std::string text =
      Wrap(std::string(kBerlinZone) +
           "BEGIN:VEVENT\r\nUID:own\r\nDTSTART;TZID=My Zone:20240115T090000\r\nRRULE:FREQ=WEEKLY\r\n"
           "EXDATE;TZID=My Zone:20240122T090000\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:db\r\nDTSTART;TZID=/vendor.example/America/"
           "New_York:20240115T090000\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:utc\r\nDTSTART:20240115T090000Z\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:float\r\nDTSTART:20240115T090000\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:date\r\nDTSTART;VALUE=DATE:20240115\r\nEND:VEVENT\r\n");
  ReadResult r = Read(text);
  ASSERT_EQ(r.items.size(), 5u);
  // rfind with position 0 returning 0 is a starts-with test.
  EXPECT_EQ(r.items[0].zone.rfind("BEGIN:VTIMEZONE\r\nTZID:My Zone\r\n", 0), 0u) << r.items[0].zone;
  EXPECT_EQ(r.items[1].zone, "America/New_York");
  EXPECT_EQ(r.items[2].zone, "UTC");
  EXPECT_EQ(r.items[3].zone, "");
  EXPECT_EQ(r.items[4].zone, "");

  // Written in their own zones whatever the file's form, and read back alike.
  const std::string written = Write(r.items);
  for (const char* line : {"DTSTART;TZID=My Zone:20240115T090000", "EXDATE;TZID=My Zone:20240122T090000",
                           "DTSTART;TZID=America/New_York:20240115T090000", "TZID:America/New_York\r\n",
                           "DTSTART:20240115T090000Z", "DTSTART:20240115T080000Z"})
    EXPECT_NE(written.find(line), std::string::npos) << line;
  ReadResult again = Read(written);
  ASSERT_EQ(again.items.size(), 5u);
  EXPECT_EQ(again.items[0].zone, r.items[0].zone);
  // Once written with a generated definition, the New York item reads back with that VTIMEZONE
  // text as its zone instead of the bare name.
  EXPECT_EQ(again.items[1].zone.rfind("BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n", 0), 0u);
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(Stamp(again.items[i].start->local), Stamp(r.items[i].start->local));

  // Two definitions of one TZID: the first is written, and the second item
  // is written on its clock at the same moment.
  std::vector<Item> two(2, r.items[0]);
  std::string other = r.items[0].zone;
  other.replace(other.find("TZOFFSETTO:-0500"), 16, "TZOFFSETTO:-0600");
  two[1].zone = other;
  two[1].uid = "other";
  two[1].start->local.hour += 2;
  const std::string both = Write(two);
  // Only the first definition is emitted and no renamed TZID is made up. The second item is
  // converted to that definition's clock, so its device-local start comes back unchanged.
  EXPECT_EQ(Count(both, "BEGIN:VTIMEZONE"), 1u);
  EXPECT_EQ(both.find("My Zone-"), std::string::npos);
  ReadResult twoBack = Read(both);
  ASSERT_EQ(twoBack.items.size(), 2u);
  EXPECT_EQ(twoBack.items[1].zone, r.items[0].zone);
  EXPECT_EQ(Stamp(twoBack.items[1].start->local), Stamp(two[1].start->local));
}

// A series received with its zone, one occurrence edited and written again in
// the device's zone of the same name: one VTIMEZONE, named by its TZID, for
// the series, its exceptions and the file. The zone is one another program
// wrote (rules since 1970) or the one this writer wrote before.
TEST_F(IcalTest, AnEditedSeriesKeepsOneDefinitionOfItsZone) {
  // A weekly series in Europe/Berlin with one EXDATE and one override. theirs is a separate
  // definition of the same TZID, and ours is what Write produces from the series alone.
  const std::string series =
      "BEGIN:VEVENT\r\nUID:standup\r\nDTSTART;TZID=Europe/Berlin:20261214T091500\r\n"
      "DTEND;TZID=Europe/Berlin:20261214T093000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=10\r\n"
      "EXDATE;TZID=Europe/Berlin:20261216T091500\r\nSUMMARY:Stand-up\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:standup\r\nRECURRENCE-ID;TZID=Europe/Berlin:20261221T091500\r\n"
      "DTSTART;TZID=Europe/Berlin:20261221T110000\r\nDTEND;TZID=Europe/Berlin:20261221T111500\r\n"
      "SUMMARY:Stand-up (late)\r\nEND:VEVENT\r\n";
  const std::string theirs =
      "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
      "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
      "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
      "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
      "END:VTIMEZONE\r\n";
  WriteOptions zoned;
  zoned.form = TimeForm::kZoned;
  zoned.zone = "Europe/Berlin";
  const std::string ours = Write(Read(Wrap(series)).items, zoned);
  for (const std::string& text : {Wrap(theirs + series), ours}) {
    SCOPED_TRACE(text.substr(0, 300));
    ReadResult r = Read(text);
    ASSERT_EQ(r.items.size(), 1u);
    ASSERT_EQ(r.items[0].overrides.size(), 1u);
    EXPECT_EQ(SeriesZone(r.items[0].zone).Tzid(), "Europe/Berlin");
    // The first occurrence is edited.
    Item edited = r.items[0].overrides[0];
    edited.recurrenceId = r.items[0].start;
    edited.start = r.items[0].start;
    edited.end = r.items[0].end;
    edited.summary = u"Stand-up (first)";
    r.items[0].overrides.push_back(edited);

    std::string written = Write(r.items, zoned);
    // The second round rewrites what was read back, so repeated writes must also keep a single
    // definition.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(Count(written, "BEGIN:VTIMEZONE"), 1u) << written;
      EXPECT_EQ(Count(written, "\r\nTZID:"), 1u);
      // Every TZID parameter must name Europe/Berlin, whether it is on DTSTART, DTEND, EXDATE or
      // RECURRENCE-ID.
      EXPECT_EQ(Count(written, ";TZID="), Count(written, ";TZID=Europe/Berlin:"));
      EXPECT_EQ(Count(written, "RECURRENCE-ID;TZID=Europe/Berlin:"), 2u);
      // Three starts are expected: the series and its two overrides.
      EXPECT_EQ(Count(written, "DTSTART;TZID=Europe/Berlin:"), 3u);
      // The series' own definition is the one written.
      EXPECT_EQ(written.find("DTSTART:18930401T000000") == std::string::npos, text != ours);
      ReadResult back = Read(written);
      ASSERT_EQ(back.items.size(), 1u);
      const Item& b = back.items[0];
      EXPECT_EQ(b.zone, r.items[0].zone);
      EXPECT_EQ(Stamp(b.start->local), Stamp(r.items[0].start->local));
      ASSERT_EQ(b.exdates.size(), 1u);
      EXPECT_EQ(Stamp(b.exdates[0].local), Stamp(r.items[0].exdates[0].local));
      ASSERT_EQ(b.overrides.size(), 2u);
      for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(b.overrides[k].summary, r.items[0].overrides[k].summary);
        EXPECT_EQ(Stamp(b.overrides[k].recurrenceId->local),
                  Stamp(r.items[0].overrides[k].recurrenceId->local));
        EXPECT_EQ(Stamp(b.overrides[k].start->local), Stamp(r.items[0].overrides[k].start->local));
      }
      written = Write(back.items, zoned);  // and once more, as the next upload
    }
  }
}

// Each zone converts 09:00 on March 11. New York is already on summer time at -4, giving 13:00Z
// and 14:00 in Berlin, which is still at UTC+1. My Zone switches only on the last Sunday of March,
// so -5 gives 14:00Z and 15:00. UTC gives 09:00Z and 10:00.
TEST_F(IcalTest, SeriesZonesConvertWallClockTimes) {
  LocalTime wall, utc, local, back;
  wall.year = 2024;
  wall.month = 3;
  wall.day = 11;
  wall.hour = 9;
  const std::string own = std::string(kBerlinZone);
  struct Case {
    std::string text;
    const char* tzid;
    const char* utc;    // of 2024-03-11 09:00 on the zone's clock
    const char* local;  // the same moment in Berlin
  } cases[] = {
      {"America/New_York", "America/New_York", "2024-03-11T13:00:00", "2024-03-11T14:00:00"},
      {own, "My Zone", "2024-03-11T14:00:00", "2024-03-11T15:00:00"},  // its summer time starts later
      {"UTC", "UTC", "2024-03-11T09:00:00", "2024-03-11T10:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tzid);
    SeriesZone zone(c.text);
    ASSERT_TRUE(zone.valid());
    EXPECT_EQ(zone.Tzid(), c.tzid);
    ASSERT_TRUE(zone.ToUtc(wall, utc));
    EXPECT_EQ(Stamp(utc), c.utc);
    ASSERT_TRUE(zone.ToLocal(wall, local));
    EXPECT_EQ(Stamp(local), c.local);
    ASSERT_TRUE(zone.FromLocal(local, back));
    // FromLocal and FromUtc must undo the conversions and give back the original wall time.
    EXPECT_EQ(Stamp(back), Stamp(wall));
    ASSERT_TRUE(zone.FromUtc(utc, back));
    EXPECT_EQ(Stamp(back), Stamp(wall));
    // The UTC zone, and only it, has empty definition text.
    EXPECT_EQ(zone.Definition().empty(), zone.IsUtc());
  }
  // Inputs that must be invalid: empty text, an unknown name, a definition without STANDARD or
  // DAYLIGHT, a cut-off definition, two definitions in one string, and one padded past
  // kMaxZoneBytes.
  const std::string broken[] = {
      "",
      "Nowhere/Atlantis",
      "BEGIN:VTIMEZONE\r\nTZID:Empty\r\nEND:VTIMEZONE\r\n",
      "BEGIN:VTIMEZONE\r\nTZID:Cut\r\nBEGIN:STANDARD\r\n",
      own + own,
      "BEGIN:VTIMEZONE\r\nX-PAD:" + std::string(kMaxZoneBytes, 'x') + "\r\n",
  };
  for (const std::string& text : broken) {
    SCOPED_TRACE(text.substr(0, 40));
    SeriesZone zone(text);
    // An invalid zone makes the conversions return false.
    EXPECT_FALSE(zone.valid());
    EXPECT_FALSE(zone.ToUtc(wall, utc));
    EXPECT_FALSE(zone.FromLocal(wall, utc));
  }
}

TEST_F(IcalTest, LargeCalendarReadsCompletely) {
  const std::filesystem::path path = "/work/shared/data/large.ics";
  // The test runs only when the data file exists; otherwise it is reported as skipped.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "large.ics not present";
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  ReadResult r = Read(ss.str());
  // Events and to-dos, overrides included.
  int events = 0, todos = 0, recurring = 0;
  for (const Item& i : r.items) {
    (i.kind == Kind::kEvent ? events : todos) += 1 + static_cast<int>(i.overrides.size());
    if (i.rule) ++recurring;
  }
  // Every event and to-do of the file is either read or named with a reason.
  int skippedItems = 0;
  for (const Skip& s : r.skipped) {
    // Only skips of whole events and to-dos count toward the total, but every skip is checked for
    // its line range and for a known reason.
    if (s.component == "VEVENT" || s.component == "VTODO") ++skippedItems;
    EXPECT_GT(s.line, 0);
    EXPECT_LE(s.line, r.lines);
    // The file's faulty items: scheduling replies without a start, an end
    // before the start, a time with seven digits.
    const bool known = s.reason.find("without DTSTART") != std::string::npos ||
                       s.reason.find("DTEND before DTSTART") != std::string::npos ||
                       s.reason.find("19970701T2000000Z") != std::string::npos;
    EXPECT_TRUE(known) << Describe(s);
  }
  // Read and skipped items together must equal the fixed total this check expects for the file.
  EXPECT_EQ(events + todos + skippedItems, 1458 + 306);
  EXPECT_EQ(todos, 306);
  EXPECT_GE(events, 1000);
  EXPECT_GE(recurring, 300);
  EXPECT_EQ(r.timezones, 225);
  // The first event: UTC converted to Berlin summer time.
  ASSERT_FALSE(r.items.empty());
  EXPECT_EQ(r.items[0].summary, u"Bastille Day Party");
  // July is Berlin summer time, so the UTC start is shown two hours later.
  EXPECT_EQ(Stamp(r.items[0].start->local), "1997-07-14T19:00:00");
}

}  // namespace

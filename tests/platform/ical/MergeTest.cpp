#include <gtest/gtest.h>

#include <functional>

#include "platform/ical/Ical.h"

namespace {

using namespace plat::ical;

std::string Calendar(const std::string& head, const std::string& body) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + head + body + "END:VCALENDAR\r\n";
}

// A series as another program wrote it, and as this program wrote it after
// reading it (the base).
const std::string kTheirHead = "PRODID:-//Example Org//Other//EN\r\nX-OTHER-CALENDAR:blue\r\n";
const std::string kTheirs =
    "BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Review\r\n"
    "DTSTART:20261208T100000Z\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n"
    "ATTENDEE;CN=Ben;PARTSTAT=ACCEPTED:mailto:ben@example.org\r\n"
    "X-OTHER-GEN;SCOPE=all:7\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nX-OTHER-ALARM:a\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-P1D\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:20261201T080000Z\r\nRECURRENCE-ID:20261215T100000Z\r\n"
    "SUMMARY:Review (moved)\r\nDTSTART:20261215T140000Z\r\nX-OTHER-GEN:2\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:20261201T080000Z\r\nRECURRENCE-ID:20261222T100000Z\r\n"
    "SUMMARY:Review (late)\r\nDTSTART:20261222T160000Z\r\nEND:VEVENT\r\n";
const std::string kOurHead = "PRODID:-//Daymire//Daymire//EN\r\n";
const std::string kAlarm =
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
std::string OurMaster(const std::string& stamp, const std::string& summary, const std::string& alarm,
                      const std::string& start = "DTSTART:20261208T100000Z") {
  return "BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:" + stamp + "\r\nSUMMARY:" + summary + "\r\n" + start +
         "\r\nTRANSP:OPAQUE\r\nATTENDEE;CN=\"Ben\":mailto:ben@example.org\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n" +
         alarm + "END:VEVENT\r\n";
}
std::string OurOverride(const std::string& stamp, const std::string& day, const std::string& summary,
                        const std::string& hour) {
  return "BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:" + stamp + "\r\nSUMMARY:" + summary + "\r\nDTSTART:202612" + day +
         "T" + hour + "0000Z\r\nTRANSP:OPAQUE\r\nRECURRENCE-ID:202612" + day + "T100000Z\r\nEND:VEVENT\r\n";
}
const std::string kBase =
    Calendar(kOurHead, OurMaster("20261201T090000Z", "Review", kAlarm) +
                           OurOverride("20261201T090000Z", "15", "Review (moved)", "14") +
                           OurOverride("20261201T090000Z", "22", "Review (late)", "16"));

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What ours changed goes over theirs; what theirs holds beyond it stays.
TEST(MergeTest, TheirsKeepsWhatOursDidNotChange) {
  const std::string stamp = "20261214T050000Z";
  const std::string moved = OurOverride(stamp, "15", "Review (moved)", "14");
  const std::string late = OurOverride(stamp, "22", "Review (late)", "16");
  struct Case {
    const char* name;
    std::string ours;
    std::function<void(const std::string&)> check;
  } cases[] = {
      {"nothing changed", Calendar(kOurHead, OurMaster(stamp, "Review", kAlarm) + moved + late),
       [&](const std::string& m) {
         // Only the time stamps are ours.
         std::string expected = Calendar(kTheirHead, kTheirs);
         for (std::size_t at; (at = expected.find("DTSTAMP:20261201T080000Z")) != std::string::npos;)
           expected.replace(at + 8, 16, stamp);
         EXPECT_EQ(m, expected);
       }},
      {"a new subject", Calendar(kOurHead, OurMaster(stamp, "Review (all)", kAlarm) + moved + late),
       [&](const std::string& m) {
         EXPECT_TRUE(Has(m, "SUMMARY:Review (all)\r\n"));
         EXPECT_FALSE(Has(m, "SUMMARY:Review\r\n"));
         for (const char* kept :
              {"X-OTHER-CALENDAR:blue", "PRODID:-//Example Org//Other//EN",
               "ATTENDEE;CN=Ben;PARTSTAT=ACCEPTED:", "X-OTHER-GEN;SCOPE=all:7", "X-OTHER-GEN:2",
               "X-OTHER-ALARM:a", "TRIGGER:-P1D", "SUMMARY:Review (moved)"})
           EXPECT_TRUE(Has(m, kept)) << kept;
         EXPECT_FALSE(Has(m, "TRANSP")) << "theirs had none and ours did not change it";
       }},
      {"another reminder",
       Calendar(kOurHead, OurMaster(stamp, "Review",
                                    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n") +
                              moved + late),
       [&](const std::string& m) {
         EXPECT_TRUE(Has(m, "TRIGGER:-PT5M"));
         EXPECT_FALSE(Has(m, "X-OTHER-ALARM:a"));
         EXPECT_TRUE(Has(m, "TRIGGER:-P1D"));
         const ReadResult r = Read(m);
         ASSERT_EQ(r.items.size(), 1u);
         EXPECT_EQ(r.items[0].reminderMinutes, 5);
       }},
      {"no reminder", Calendar(kOurHead, OurMaster(stamp, "Review", "") + moved + late),
       [&](const std::string& m) {
         EXPECT_FALSE(Has(m, "TRIGGER:-PT15M"));
         EXPECT_TRUE(Has(m, "TRIGGER:-P1D"));
       }},
      {"an exception gone, another new",
       Calendar(kOurHead,
                OurMaster(stamp, "Review", kAlarm) + moved + OurOverride(stamp, "29", "Review (new)", "09")),
       [&](const std::string& m) {
         const ReadResult r = Read(m);
         ASSERT_EQ(r.items.size(), 1u);
         ASSERT_EQ(r.items[0].overrides.size(), 2u);
         EXPECT_EQ(r.items[0].overrides[0].summary, u"Review (moved)");
         EXPECT_EQ(r.items[0].overrides[1].summary, u"Review (new)");
         EXPECT_TRUE(Has(m, "X-OTHER-GEN:2"));
       }},
      {"a start in a zone theirs lacks",
       Calendar(kOurHead,
                "BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nEND:VTIMEZONE\r\n"
                "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nEND:VTIMEZONE\r\n" +
                    OurMaster(stamp, "Review", kAlarm, "DTSTART;TZID=Europe/Berlin:20261208T120000") + moved +
                    late),
       [&](const std::string& m) {
         EXPECT_TRUE(Has(m, "DTSTART;TZID=Europe/Berlin:20261208T120000"));
         EXPECT_TRUE(Has(m, "TZID:Europe/Berlin\r\n"));
         EXPECT_FALSE(Has(m, "Asia/Tokyo")) << "a zone no item names stays out";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string merged = Merge(Calendar(kTheirHead, kTheirs), kBase, c.ours);
    c.check(merged);
  }
}

TEST(MergeTest, WithoutABaseOrACalendarOfTheirs) {
  const std::string ours = Calendar(kOurHead, OurMaster("20261214T050000Z", "Review", kAlarm));
  // Without a base each property ours writes is ours; theirs' others stay.
  const std::string m = Merge(Calendar(kTheirHead, kTheirs), "", ours);
  EXPECT_TRUE(Has(m, "ATTENDEE;CN=\"Ben\":mailto:"));
  EXPECT_TRUE(Has(m, "X-OTHER-GEN;SCOPE=all:7"));
  EXPECT_TRUE(Has(m, "TRIGGER:-P1D"));
  EXPECT_EQ(Read(m).items.at(0).overrides.size(), 0u);
  // Theirs unreadable: ours as it is; ours unreadable: nothing.
  EXPECT_EQ(Merge("garbage", kBase, ours), ours);
  EXPECT_EQ(Merge(Calendar(kTheirHead, kTheirs), kBase, "BEGIN:VCALENDAR\r\n"), "");
}

TEST(MergeTest, WithoutZonesLeavesTheRest) {
  const std::string text =
      Calendar(kOurHead,
               "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nTZOFFSETTO:+0100\r\n"
               "END:STANDARD\r\nEND:VTIMEZONE\r\n" +
                   kTheirs);
  EXPECT_EQ(WithoutZones(text), Calendar(kOurHead, kTheirs));
}

}  // namespace

/*
 * Builds an iCalendar text from a seeded xorshift generator: a fixed time-zone block, then per
 * event a VEVENT with random day, time, length, form, alarm and rule, sometimes an override event,
 * and every tenth a VTODO. Every choice is a Below draw taken in a fixed order, so the same seed
 * gives the same text. Adding, removing or reordering a draw changes every event that follows it.
 */
#include "tools/support/SampleCalendar.h"

#include <cstdint>
#include <cstdio>

namespace {

// A small deterministic generator (the same text on every platform).
struct Rng {
  std::uint32_t state;
  // Xorshift with the shifts 13, 17 and 5, applied to the state in place.
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // The remainder after division by n gives a value from 0 to n - 1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

const char* kSubjects[] = {"Standup",        "Review", "Lunch",    "Dentist",
                           "Call with team", "Gym",    "Planning", "1:1"};
const char* kLocations[] = {"", "Room 1", "Cafe", "Online", "Main Street 5"};
const char* kCategories[] = {"", "Work", "Personal", "Work,Travel", "Family"};
const char* kRules[] = {"FREQ=DAILY;COUNT=30",
                        "FREQ=WEEKLY;BYDAY=MO,WE,FR",
                        "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;COUNT=20",
                        "FREQ=MONTHLY;BYMONTHDAY=15",
                        "FREQ=MONTHLY;BYDAY=-1FR;COUNT=12",
                        "FREQ=YEARLY",
                        "FREQ=DAILY;BYHOUR=9,15;COUNT=20",
                        "FREQ=MONTHLY;BYMONTHDAY=1,15;COUNT=24"};

}  // namespace

std::string MakeSampleCalendar(int events, unsigned seed) {
  // Mixes the seed by multiplication plus a constant; unsigned arithmetic wraps, so any seed is
  // allowed.
  Rng rng{seed * 2654435761u + 12345u};
  std::string out =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Daymire//Sample//EN\r\n"
      "BEGIN:VTIMEZONE\r\nTZID:Sample/Eastern\r\n"
      "BEGIN:STANDARD\r\nDTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11\r\n"
      "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3\r\n"
      "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
  char buf[512];
  for (int i = 0; i < events; ++i) {
    // Day 0..364 of 2024. The month table counts February as 29 days.
    const int day = rng.Below(365);
    int year = 2024, month = 1, d = 1 + day;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    while (d > kDays[month - 1]) d -= kDays[month++ - 1];
    // Hour 7..18, minute 0, 15, 30 or 45, and length 15..120 minutes in steps of 15.
    const int hour = 7 + rng.Below(12), minute = rng.Below(4) * 15, length = 15 * (1 + rng.Below(8));
    const int endMinutes = hour * 60 + minute + length;
    const int form = rng.Below(10);  // 0-1 all-day, 2-4 UTC, 5-6 zoned, 7-9 floating
    std::snprintf(buf, sizeof buf, "BEGIN:VEVENT\r\nUID:sample-%d-%u@daymire\r\nSUMMARY:%s %d\r\n", i, seed,
                  kSubjects[rng.Below(8)], i);
    out += buf;
    const char* location = kLocations[rng.Below(5)];
    if (*location) out += std::string("LOCATION:") + location + "\r\n";
    const char* categories = kCategories[rng.Below(5)];
    if (*categories) out += std::string("CATEGORIES:") + categories + "\r\n";
    const char* zone = "";
    const char* suffix = "";
    if (form < 2) {
      std::snprintf(buf, sizeof buf, "DTSTART;VALUE=DATE:%04d%02d%02d\r\n", year, month, d);
      out += buf;
    } else {
      if (form < 5)
        suffix = "Z";
      else if (form < 7)
        zone = ";TZID=Sample/Eastern";
      // The start and end lines share the zone parameter and suffix. The end is the start plus
      // length, for example 10:45 plus 90 minutes gives 12:15.
      std::snprintf(buf, sizeof buf,
                    "DTSTART%s:%04d%02d%02dT%02d%02d00%s\r\nDTEND%s:%04d%02d%02dT%02d%02d00%s\r\n", zone,
                    year, month, d, hour, minute, suffix, zone, year, month, d, endMinutes / 60 % 24,
                    endMinutes % 60, suffix);
      // When the end passes midnight, the buffer is written again with DURATION in place of a
      // DTEND clock that would wrap to the same date.
      if (endMinutes >= 24 * 60)
        std::snprintf(buf, sizeof buf, "DTSTART%s:%04d%02d%02dT%02d%02d00%s\r\nDURATION:PT%dM\r\n", zone,
                      year, month, d, hour, minute, suffix, length);
      out += buf;
    }
    if (rng.Below(4) == 0) out += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
    const bool recurring = rng.Below(3) == 0;
    // The rule is drawn even when the event does not recur.
    const char* rule = kRules[rng.Below(8)];
    // Daily series with floating times get an exception: the third day left
    // out, and sometimes the first occurrence moved by an hour.
    const bool daily = recurring && form >= 7 && rule == kRules[0];
    if (recurring) out += std::string("RRULE:") + rule + "\r\n";
    if (daily) {
      // The excluded day is two days later, but only when that day is still in the same month.
      // Example: d 30 of a 31-day month gives 32, so no EXDATE is written.
      const int third = d + 2 <= kDays[month - 1] ? d + 2 : d;
      if (third != d) {
        // The EXDATE has neither zone nor Z, the same as the floating start it matches.
        std::snprintf(buf, sizeof buf, "EXDATE:%04d%02d%02dT%02d%02d00\r\n", year, month, third, hour,
                      minute);
        out += buf;
      }
    }
    out += "END:VEVENT\r\n";
    // The override has the same UID and a RECURRENCE-ID of the first occurrence, and it starts an
    // hour later. The Below(2) draw happens only for daily series, because && stops before it.
    if (daily && rng.Below(2) == 0 && hour < 23) {
      std::snprintf(buf, sizeof buf,
                    "BEGIN:VEVENT\r\nUID:sample-%d-%u@daymire\r\nRECURRENCE-ID:%04d%02d%02dT%02d%02d00\r\n"
                    "SUMMARY:Moved %d\r\nDTSTART:%04d%02d%02dT%02d%02d00\r\nDURATION:PT%dM\r\nEND:VEVENT\r\n",
                    i, seed, year, month, d, hour, minute, i, year, month, d, hour + 1, minute, length);
      out += buf;
    }
    // Events 0, 10, 20 and so on each get a to-do. Example: 25 events give 3 to-dos.
    if (i % 10 == 0) {
      std::snprintf(
          buf, sizeof buf,
          "BEGIN:VTODO\r\nUID:sample-task-%d-%u@daymire\r\nSUMMARY:Task %d\r\nDUE;VALUE=DATE:%04d%02d%02d\r\n"
          "PRIORITY:%d\r\n%sEND:VTODO\r\n",
          i, seed, i, year, month, d, 1 + rng.Below(9), rng.Below(3) == 0 ? "STATUS:COMPLETED\r\n" : "");
      out += buf;
    }
  }
  out += "END:VCALENDAR\r\n";
  return out;
}

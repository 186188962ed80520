/*
 * Turns the appointments of a range of days into tab-separated agenda lines. ListAgenda loads the
 * lists' appointment cache a chunk of days at a time and gathers each day through GatherDay. Each
 * appointment of a day goes to AgendaLine, which formats the date, times and texts with the
 * helpers above it. The cache is shared with the rest of the program: ListAgenda sets its property
 * flags and clears it before each chunk and again on success, so it holds nothing it loaded once
 * the listing is done.
 */
#include "tools/support/Agenda.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pim/PimLists.h"
#include "platform/text/Utf.h"
#include "platform/time/Time.h"

namespace {

// Converts an OLE date to local fields. It gives false for a non-finite value or one at or after
// NoDate without calling FromOleDate, and otherwise returns FromOleDate's result.
bool Broken(double date, plat::LocalTime& out) {
  if (!std::isfinite(date) || date >= NoDate) return false;
  return plat::FromOleDate(date, out);
}

std::string Date(const plat::LocalTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

std::string Clock(int hour, int minute) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", hour, minute);
  return buf;
}

// Tabs and line breaks become spaces so a text cannot split a line or shift its columns.
std::string OneLine(std::u16string_view text) {
  std::string out = plat::ToUtf8(text);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

// The start or end of an appointment as the agenda writes it beside `day`.
std::string TimeText(double when, double day, bool isEnd) {
  plat::LocalTime t;
  if (!Broken(when, t)) return "?";
  // The tiny nudge puts a time that sits a rounding error below midnight onto the next day before
  // it is compared with the listed day number.
  const double whenDay = std::floor(when + 1e-9);
  if (whenDay == day) return Clock(t.hour, t.minute);
  // Example: listed day 45000 and an end of exactly 45001.0 at 00:00 gives "24:00" rather than the
  // next day's full date; a start at that moment does not get this form.
  if (isEnd && whenDay == day + 1 && t.hour == 0 && t.minute == 0) return "24:00";
  // Any other day gives the full form, for example "2024-03-05T09:00".
  return Date(t) + "T" + Clock(t.hour, t.minute);
}

}  // namespace

std::string AgendaLine(double day, const COutlookMobileAppointment& a) {
  plat::LocalTime d;
  // A listed day that cannot be converted is written as "?", and the rest of the line is still
  // written.
  std::string line = Broken(day, d) ? Date(d) : "?";
  line += '\t';
  if (a.HasFlag(kItemAllDay)) {
    line += "all day";
  } else {
    line += TimeText(a.start, day, false) + "-" + TimeText(a.end, day, true);
  }
  line += '\t' + OneLine(a.subject.View());
  line += '\t' + OneLine(a.location.View());
  line += '\t' + OneLine(a.categoryText.View());
  return line;
}

bool ListAgenda(CPimLists& lists, double firstDay, int days, const std::function<void(const std::string&)>& line,
                std::string& error) {
  // Zero or a negative count lists nothing and succeeds without touching the cache.
  if (days <= 0) return true;
  const double first = std::floor(firstDay);
  const double last = first + days - 1;
  CAppointmentCache& cache = lists.Appointments();
  // The flags name the three texts that AgendaLine writes.
  cache.SetPropertyFlags(kApptSubject | kApptLocation | kApptCategories);
  DayGatherOptions o;
  o.kinds = kGatherAppointments;
  o.busyMap = false;
  o.conflicts = false;
  o.pastAppointments = true;
  CDayItems items;
  // A few days at a time, the cache emptied in between: what is held stays
  // that of kAgendaChunkDays however many days are listed.
  for (double chunk = first; chunk <= last; chunk += kAgendaChunkDays) {
    // Example: first 0 with 10 days gives the chunks 0..6 and 7..9, the last one cut short by
    // last.
    const double chunkLast = std::min(last, chunk + kAgendaChunkDays - 1);
    cache.Clear();
    cache.RequestRange(chunk, chunkLast, nullptr, 0, 0);
    // On a timeout the listing stops here; the lines of earlier chunks have already been handed
    // on, and the cache is not cleared.
    if (!cache.WaitIdle(600000)) {
      error = "the appointments did not load in time";
      return false;
    }
    bool any = false;
    if (!cache.AreDaysLoaded(static_cast<int>(chunk), static_cast<int>(chunkLast), &any)) {
      error = "the appointments could not be loaded";
      return false;
    }
    // Each day of the chunk is gathered into the same items object and handed to AgendaLine with
    // its own day number.
    for (double day = chunk; day <= chunkLast; ++day) {
      lists.GatherDay(day, items, o);
      for (int i = 0; i < items.AppointmentCount(); ++i) line(AgendaLine(day, *items.Appointment(i)));
    }
  }
  // Empties the cache so nothing loaded for the listing stays held after a successful run.
  cache.Clear();
  return true;
}

bool ListAgenda(CPimLists& lists, double firstDay, int days, std::vector<std::string>& lines, std::string& error) {
  // Clears the vector first, so after a failure it holds only the lines made before the failing
  // chunk.
  lines.clear();
  return ListAgenda(lists, firstDay, days, [&lines](const std::string& l) { lines.push_back(l); }, error);
}

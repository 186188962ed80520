/*
 * Turns the store's appointments, tasks and contacts into iCalendar or vCard text, using the same
 * UID and sequence tags and the same value mappings the importer uses, so that an exported file
 * re-imports onto the same items. ForEach walks one kind's folder in sorted order and loads each
 * item by its record id. Appointment and Task copy fields into an ical::Item. RuleOf rebuilds a
 * recurrence rule from a stored pattern and adds its end as COUNT or UNTIL. An appointment's
 * exceptions become EXDATEs for deleted occurrences and override items for the others. ExportText
 * gathers the items for the chosen kind and serialises them, and ExportFile writes that text to
 * disk.
 */
#include "pim/exchange/Exporter.h"

#include <cmath>
#include <cstdio>

#include "pim/exchange/ContactMapping.h"
#include "pim/exchange/Importer.h"
#include "pim/exchange/VCard.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"

namespace store = plat::store;
namespace tag = plat::store::tag;
namespace ical = plat::ical;

namespace {

// Non-finite values and kNoDate or above give no time. For a date the value is floored and the
// clock fields are zeroed, so 45000.6 read as a date gives day 45000 with no time.
std::optional<ical::DateTime> TimeOf(double ole, bool isDate) {
  if (!std::isfinite(ole) || ole >= store::kNoDate) return std::nullopt;
  plat::LocalTime lt;
  if (!plat::FromOleDate(isDate ? std::floor(ole) : ole, lt)) return std::nullopt;
  lt.millisecond = 0;
  ical::DateTime t;
  t.local = lt;
  t.isDate = isDate;
  if (isDate) t.local.hour = t.local.minute = t.local.second = 0;
  return t;
}

// A kept UID is used first. Otherwise the item id in eight hex digits makes the UID, so id 42
// contributes "0000002a", and the same item gets the same UID on every export.
std::string UidOf(const store::Item& item) {
  const std::u16string uid = item.Text(kTagExchangeUid);
  if (!uid.empty()) return plat::ToUtf8(uid);
  char buf[48];
  std::snprintf(buf, sizeof buf, "daymire-%08x@daymire", static_cast<unsigned>(item.Id()));
  return buf;
}

// The zone a series runs on (invalid for local time).
ical::SeriesZone ZoneOf(const store::RecurrencePattern& p, bool allDay) {
  return allDay || p.zone.empty() ? ical::SeriesZone() : ical::SeriesZone(plat::ToUtf8(p.zone));
}

// The series' rule with its end, in the form the writer wants (UNTIL as a
// local time to be written in UTC).
std::optional<ical::Rule> RuleOf(const store::RecurrencePattern& p, double start, bool allDay) {
  // The pattern is turned into rule text and parsed back. If parsing fails the result is nullopt,
  // and the series is then written without any rule.
  ical::Rule rule;
  std::string why;
  if (!ical::ParseRule(store::PatternToRule(p), rule, why)) return std::nullopt;
  // The pattern's days and a raw rule's UNTIL are on the series' clock.
  const ical::SeriesZone zone = ZoneOf(p, allDay);
  // The start is moved onto the zone's wall clock when the series keeps a zone, so that UNTIL
  // below gets the wall-clock time of day; if any conversion fails, the local start is used.
  double clockStart = start;
  plat::LocalTime local, wall;
  if (zone.valid() && plat::FromOleDate(start, local) && zone.FromLocal(local, wall)) {
    plat::OleDate d = 0;
    if (plat::ToOleDate(wall, d)) clockStart = d;
  }
  // An end is added from the pattern only when the pattern keeps no raw rule, or when its raw rule
  // carries neither COUNT nor UNTIL.
  if (p.rrule.empty() || (rule.count == 0 && !rule.until)) {
    if (!p.noEndDate && p.occurrences > 0) {
      rule.count = p.occurrences;
    } else if (!p.noEndDate) {
      // Example: a wall-clock start of 45000.375 (09:00) and patternEnd 45010 give UNTIL at
      // 45010.375, that is 09:00 on the last day. An all-day series gets a date UNTIL instead.
      const double timeOfDay = clockStart - std::floor(clockStart);
      auto until = TimeOf(std::floor(p.patternEnd) + (allDay ? 0 : timeOfDay), allDay);
      if (until) rule.until = until;
    }
  }
  // A timed UNTIL is converted from the zone's wall clock back to local time and then marked to be
  // written in UTC; a date UNTIL is left untouched.
  if (rule.until && !rule.until->isDate) {
    if (zone.valid() && zone.ToLocal(rule.until->local, local)) rule.until->local = local;
    rule.until->form = ical::TimeForm::kUtc;
  }
  rule.text.clear();
  return rule;
}

// Applies only the properties an exception actually carries, on top of the series' copy. Because
// reminder flag and minutes are applied in list order, a flag of false followed by minutes still
// leaves a reminder set.
void Overlay(ical::Item& item, const std::vector<store::PropValue>& props) {
  for (const store::PropValue& v : props) {
    if (!v.found) continue;
    switch (v.tag) {
      case tag::kSubject:
        item.summary = v.text;
        break;
      case tag::kLocation:
        item.location = v.text;
        break;
      case tag::kBody:
        item.description = v.text;
        break;
      case tag::kBusyStatus:
        // Busy values above 3 are clamped to 3.
        item.busy = static_cast<ical::Busy>(std::min<std::uint32_t>(v.u32, 3));
        break;
      case tag::kReminderSet:
        if (!v.u32) item.reminderMinutes.reset();
        break;
      case tag::kReminderMinutes:
        item.reminderMinutes = static_cast<int>(v.u32);
        break;
      default:
        break;
    }
  }
}

// Fails only when the start cannot be converted. A missing or unconvertible end is replaced by the
// start.
bool Appointment(const store::Item& s, ical::Item& e) {
  e.kind = ical::Kind::kEvent;
  e.uid = UidOf(s);
  // The stored unsigned sequence is clamped to the largest int before the cast, so that large
  // values do not turn negative.
  e.sequence = static_cast<int>(std::min<std::uint32_t>(s.U32(kTagExchangeSequence), 0x7FFFFFFF));
  e.summary = s.Text(tag::kSubject);
  e.location = s.Text(tag::kLocation);
  e.description = s.Text(tag::kBody);
  e.allDay = s.BoolProp(tag::kAllDay);
  const double start = s.Date(tag::kStart);
  e.start = TimeOf(start, e.allDay);
  if (!e.start) return false;
  e.end = TimeOf(s.Date(tag::kEnd), e.allDay);
  if (!e.end) e.end = e.start;
  // A missing busy status counts as 2, and any value above 3 becomes 3.
  e.busy = static_cast<ical::Busy>(std::min<std::uint32_t>(s.U32(tag::kBusyStatus, 2), 3));
  const std::uint32_t sens = s.U32(tag::kSensitivity);
  // Sensitivities below 2 are written as 0; for example, 1 becomes 0.
  e.sensitivity = sens >= 2 ? static_cast<int>(sens) : 0;
  e.categories = s.Categories();
  // A reminder without stored minutes defaults to 15.
  if (s.BoolProp(tag::kReminderSet)) e.reminderMinutes = static_cast<int>(s.U32(tag::kReminderMinutes, 15));
  const std::u16string organizer = s.Text(tag::kOrganizer);
  if (!organizer.empty()) {
    ical::Attendee o;
    (organizer.find(u'@') != std::u16string::npos ? o.email : o.name) = organizer;
    e.organizer = o;
  }
  for (const store::Recipient& r : s.Recipients()) {
    ical::Attendee a;
    a.name = r.name;
    a.email = r.address;
    e.attendees.push_back(a);
  }
  if (s.Pattern()) {
    // The rule may come back empty if the pattern cannot be turned into a rule, and the exceptions
    // below are exported all the same.
    e.rule = RuleOf(*s.Pattern(), start, e.allDay);
    // A series on a zone's clock is written in its zone (its overrides too).
    if (ZoneOf(*s.Pattern(), e.allDay).valid()) e.zone = plat::ToUtf8(s.Pattern()->zone);
    // The series' length, which is used for exceptions that keep no end of their own; it is 0 when
    // the series has no end.
    const double length = s.Date(tag::kEnd) < store::kNoDate ? s.Date(tag::kEnd) - start : 0;
    for (const store::RecurrenceException& x : s.Exceptions()) {
      auto original = TimeOf(x.originalStart, e.allDay);
      if (!original) continue;
      if (x.deleted) {
        e.exdates.push_back(*original);
        continue;
      }
      // Each override starts as a copy of the series without its rule and EXDATEs, so any field
      // the exception does not change keeps the series' value.
      ical::Item o = e;
      o.rule.reset();
      o.exdates.clear();
      o.recurrenceId = original;
      // An exception of an all-day series may still carry a time of day.
      const double xEnd = x.end > 0 ? x.end : x.start + length;
      // The override stays all-day only if the series is all-day and both its start and end fall
      // on whole days. Example: x.start 45003 and end 45004 stay dates, but x.start 45003.5 makes
      // it timed.
      const bool dates = e.allDay && x.start == std::floor(x.start) && xEnd == std::floor(xEnd);
      o.allDay = dates;
      o.start = TimeOf(x.start, dates);
      o.end = TimeOf(xEnd, dates);
      if (!o.start) continue;
      if (!o.end) o.end = o.start;
      Overlay(o, x.props);
      e.overrides.push_back(std::move(o));
    }
  }
  return true;
}

// Tasks are always written as all-day to-dos with date-only start and due. A stored completion
// keeps its time of day.
bool Task(const store::Item& s, ical::Item& t) {
  t.kind = ical::Kind::kTodo;
  t.uid = UidOf(s);
  t.sequence = static_cast<int>(std::min<std::uint32_t>(s.U32(kTagExchangeSequence), 0x7FFFFFFF));
  t.summary = s.Text(tag::kSubject);
  t.description = s.Text(tag::kBody);
  t.start = TimeOf(s.Date(tag::kStartDate), true);
  t.due = TimeOf(s.Date(tag::kDueDate), true);
  t.allDay = true;
  if (s.BoolProp(tag::kComplete)) {
    t.status = "COMPLETED";
    t.completed = TimeOf(s.Date(tag::kDateCompleted), false);
  }
  const std::uint32_t importance = s.U32(tag::kImportance, 1);
  // Importance 2 becomes PRIORITY 1, importance 0 becomes 9, and anything else becomes 0 (none).
  // The importer maps 1 back to high, 9 to low and 0 to normal.
  t.priority = importance == 2 ? 1 : importance == 0 ? 9 : 0;
  const std::uint32_t sens = s.U32(tag::kSensitivity);
  t.sensitivity = sens >= 2 ? static_cast<int>(sens) : 0;
  t.categories = s.Categories();
  if (s.BoolProp(tag::kReminderSet)) {
    auto at = TimeOf(s.Date(tag::kReminderTime), false);
    if (at) t.reminderTime = at->local;
  }
  if (s.Pattern()) {
    // The rule is anchored on the start date when there is one, and otherwise on the due date,
    // which matches what the importer chose.
    const double anchor = t.start ? s.Date(tag::kStartDate) : s.Date(tag::kDueDate);
    t.rule = RuleOf(*s.Pattern(), anchor, true);
  }
  return true;
}

// Visits items at positions 1 to Count in the sorted collection: contacts by FileAs, everything
// else by Start. An item whose record id or body cannot be read is noted in the report and
// skipped, and the walk goes on.
template <typename Fn>
void ForEach(store::Store& st, store::ItemKind kind, ExportReport& report, Fn fn) {
  store::ItemCollection all(st, store::FolderOfKind(kind));
  all.Sort(kind == store::ItemKind::kContact ? u"[FileAs]" : u"[Start]", false);
  const std::size_t n = all.Count();
  std::vector<store::PropValue> ids;
  for (std::size_t i = 1; i <= n; ++i) {
    store::Item item;
    if (!all.GetProps(i, {tag::kRecordId}, ids) || ids.empty() ||
        !st.GetItem(store::MakeItemId(kind, ids[0].u32), item)) {
      report.notes.push_back("item " + std::to_string(i) + " of folder " +
                             std::to_string(store::FolderOfKind(kind)) + " could not be read");
      continue;
    }
    fn(item);
  }
}

}  // namespace

// `out` is reset first, so that fields from an earlier call cannot leak into a failed or partial
// result.
bool ItemToIcal(const store::Item& item, ical::Item& out) {
  out = ical::Item();
  switch (item.Kind()) {
    case store::ItemKind::kAppointment:
      return Appointment(item, out);
    case store::ItemKind::kTask:
      return Task(item, out);
    default:
      return false;
  }
}

std::string ExportUid(const store::Item& item) { return UidOf(item); }

// Contacts are exported alone as vCard 3.0. kCalendar exports appointments and tasks together,
// while kAppointments and kTasks each export only their own kind.
std::string ExportText(store::Store& st, const ExportOptions& options, ExportReport& report) {
  if (options.kind == ExportKind::kContacts) {
    std::vector<VCardContact> contacts;
    ForEach(st, store::ItemKind::kContact, report, [&](const store::Item& item) {
      VCardContact c = ItemToContact(item);
      c.uid = UidOf(item);
      contacts.push_back(std::move(c));
      ++report.contacts;
    });
    return WriteVCards(contacts, VCardVersion::k30);
  }
  std::vector<ical::Item> items;
  if (options.kind != ExportKind::kTasks) {
    ForEach(st, store::ItemKind::kAppointment, report, [&](const store::Item& item) {
      ical::Item e;
      if (Appointment(item, e)) {
        items.push_back(std::move(e));
        ++report.appointments;
      } else {
        report.notes.push_back("appointment " + std::to_string(item.Id()) + " has no start");
      }
    });
  }
  if (options.kind != ExportKind::kAppointments) {
    ForEach(st, store::ItemKind::kTask, report, [&](const store::Item& item) {
      ical::Item t;
      // Task's result is not checked because Task has no failing path.
      Task(item, t);
      items.push_back(std::move(t));
      ++report.tasks;
    });
  }
  ical::WriteOptions w;
  w.form = options.form;
  return ical::Write(items, w);
}

bool ExportFile(store::Store& st, const std::string& path, const ExportOptions& options, ExportReport& report,
                std::string& error) {
  // The report is filled in even when the write that follows fails.
  const std::string text = ExportText(st, options, report);
  return plat::fs::WriteHostFileAtomic(path, text, &error);
}

/*
 * Reads iCalendar or vCard bytes into the store, matching each item to a stored one by UID so that
 * importing again updates items instead of duplicating them. ImportFile loads the bytes, and
 * ImportBytes chooses the reader by whichever BEGIN line comes first. ImportCalendar passes each
 * event to SaveEvent and each to-do to SaveTodo, while ImportCards maps each contact with
 * ContactToItem. Prepare reuses the stored item found in a per-kind UID index that is built on
 * first use. Remember, Prepare, EndBatch and RemoveSingles each update that index, so it has to
 * stay in step with the store. RuleToPattern turns a recurrence rule into the store's nearest
 * pattern and keeps the rule's text whenever the pattern is not exact. Saves are grouped into
 * write batches: Saved counts each item straight away, and EndBatch takes those counts back if the
 * commit fails.
 */
#include "pim/exchange/Importer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "pim/exchange/ContactMapping.h"
#include "pim/exchange/VCard.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"

namespace store = plat::store;
namespace tag = plat::store::tag;
namespace ical = plat::ical;

namespace {

// 256 << 20 is 268,435,456 bytes, the limit that ImportFile's error message calls 256 MB.
constexpr std::size_t kMaxFileBytes = 256u << 20;

// Milliseconds are dropped. A time that cannot be converted gives kNoDate, which every caller
// below tests with >= kNoDate.
double Ole(const plat::LocalTime& t) {
  plat::OleDate d = 0;
  plat::LocalTime c = t;
  c.millisecond = 0;
  return plat::ToOleDate(c, d) ? d : store::kNoDate;
}

// Flooring an OLE date gives midnight of its day; for example, 45000.75 becomes 45000.
double Day(double ole) { return std::floor(ole); }

// Ordinals are ignored and only the weekdays count: weekdays 1 and 3 give the mask 0b1010, and a
// repeated day sets the same bit again.
std::uint32_t MaskOf(const std::vector<ical::WeekdayNum>& days) {
  std::uint32_t mask = 0;
  for (const ical::WeekdayNum& d : days) mask |= 1u << d.weekday;
  return mask;
}

// An empty list counts as all plain.
bool AllPlain(const std::vector<ical::WeekdayNum>& days) {
  return std::all_of(days.begin(), days.end(), [](const ical::WeekdayNum& d) { return d.ordinal == 0; });
}

// A UID made from the content, for items that came without one.
std::string ContentUid(const std::string& kind, const std::u16string& a, const std::string& b) {
  // Each part's bytes are folded into a 64-bit hash, one byte at a time, by XOR followed by a
  // multiply. The same kind and parts always give the same UID, so an item imported again without
  // a UID still finds its earlier copy.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](const std::string& s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
    // A separator byte is mixed in after each part, so that ("ab", "c") and ("a", "bc") hash
    // differently.
    h ^= 0xFF;
    h *= 1099511628211ull;
  };
  mix(kind);
  mix(plat::ToUtf8(a));
  mix(b);
  char buf[40];
  // The hash is written as 16 hex digits. Two items of one kind with the same parts get the same
  // UID, so the second updates the first.
  std::snprintf(buf, sizeof buf, "daymire-%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace

// Line breaks of multi-line texts as the device keeps them: CR LF.
std::u16string DeviceLines(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + 8);
  // A lone CR, a lone LF and a CR LF pair each become a single CR LF. Example: "a\rb\nc\r\nd"
  // becomes "a\r\nb\r\nc\r\nd".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out += u"\r\n";
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (text[i] == u'\n') {
      out += u"\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {

// An absent time gives "", which still works as a ContentUid part.
std::string StampOf(const std::optional<ical::DateTime>& t) {
  return t ? plat::FormatIsoLocal(t->local) : std::string();
}

}  // namespace

// Fills `p` with the store pattern closest to the rule. It sets `raw` and keeps the formatted rule
// in p.rrule when the pattern does not express the rule exactly. It returns false with a reason
// when the start or UNTIL is out of range, when COUNT exceeds the store's maximum, or when UNTIL
// falls before the series' first day. p.patternStart is the start's day, without its time.
bool RuleToPattern(const ical::Rule& given, const plat::LocalTime& start, bool allDay,
                   store::RecurrencePattern& p, bool& raw, std::string& reason) {
  using store::RecurrenceType;
  // A series of whole days has no time of day: BYHOUR, BYMINUTE and BYSECOND
  // are ignored for it (kept, they would make occurrences at those hours that
  // run into the next day).
  ical::Rule rule = given;
  if (allDay) {
    rule.byHour.clear();
    rule.byMinute.clear();
    rule.bySecond.clear();
  }
  // Both outputs are reset first, so that fields the chosen frequency does not set keep their
  // defaults rather than the caller's values.
  p = store::RecurrencePattern{};
  raw = false;
  const double startOle = Ole(start);
  if (startOle >= store::kNoDate) {
    reason = "series start out of range";
    return false;
  }
  p.patternStart = Day(startOle);
  if (rule.count > store::kMaxOccurrences) {
    reason = "COUNT above " + std::to_string(store::kMaxOccurrences);
    return false;
  }
  const bool hasTimeParts = !rule.byHour.empty() || !rule.byMinute.empty() || !rule.bySecond.empty();
  const bool hasOther = !rule.byYearDay.empty() || !rule.byWeekNo.empty();
  const int interval = rule.interval;
  const int daysInStartMonth = plat::DaysInMonth(start.year, start.month);
  (void)daysInStartMonth;
  // Time-of-day parts, BYYEARDAY, BYWEEKNO or an interval above 999 make any pattern inexact. Such
  // intervals are clamped to 999 below.
  bool exact = !hasTimeParts && !hasOther && interval <= 999;

  // The nearest pattern (exact when `exact` stays true).
  switch (rule.freq) {
    case ical::Frequency::kDaily:
      // A daily rule limited to certain weekdays becomes a weekly pattern on those days. Example:
      // FREQ=DAILY;BYDAY=MO,FR is exact, but adding INTERVAL=2 is not, because the weekly pattern
      // is set to interval 1.
      if (!rule.byDay.empty()) {
        p.type = RecurrenceType::kWeekly;
        p.interval = 1;
        p.dayOfWeekMask = MaskOf(rule.byDay);
        exact = exact && interval == 1 && AllPlain(rule.byDay) && rule.byMonthDay.empty() &&
                rule.byMonth.empty() && rule.bySetPos.empty();
      } else {
        p.type = RecurrenceType::kDaily;
        p.interval = std::min(interval, 999);
        exact = exact && rule.byMonthDay.empty() && rule.byMonth.empty() && rule.bySetPos.empty();
      }
      break;
    case ical::Frequency::kWeekly: {
      p.type = RecurrenceType::kWeekly;
      p.interval = std::min(interval, 999);
      // Without BYDAY, the series repeats on the start's own weekday.
      p.dayOfWeekMask = rule.byDay.empty() ? (1u << start.dayOfWeek) : MaskOf(rule.byDay);
      // The store counts weeks from Sunday; another week start changes which
      // weeks an interval picks when Sunday is among several days, or when the
      // series starts on a Sunday (its first week is then another one).
      const bool weekStartMatters = interval > 1 && rule.weekStart != 0 && p.dayOfWeekMask != 1u &&
                                    ((p.dayOfWeekMask & 1u) || start.dayOfWeek == 0);
      exact = exact && AllPlain(rule.byDay) && rule.byMonthDay.empty() && rule.byMonth.empty() &&
              rule.bySetPos.empty() && !weekStartMatters;
      break;
    }
    case ical::Frequency::kMonthly:
      p.interval = std::min(interval, 999);
      if (!rule.byDay.empty()) {
        p.type = RecurrenceType::kMonthNth;
        p.dayOfWeekMask = MaskOf(rule.byDay);
        const int ordinal = rule.byDay[0].ordinal;
        // A single BYDAY with an ordinal sets the instance directly. For example, 2TU gives 2 and
        // is exact, and -1FR gives 5 and is exact. -2FR is clamped to 1 and is therefore inexact.
        if (rule.byDay.size() == 1 && ordinal != 0 && rule.bySetPos.empty()) {
          p.instance = ordinal == -1 ? 5 : std::clamp(ordinal, 1, 5);
          exact = exact && ((ordinal >= 1 && ordinal <= 4) || ordinal == -1);
        } else if (AllPlain(rule.byDay) && rule.bySetPos.size() == 1) {
          const int pos = rule.bySetPos[0];
          p.instance = pos == -1 ? 5 : std::clamp(pos, 1, 5);
          exact = exact && ((pos >= 1 && pos <= 4) || pos == -1);
        } else {
          // When neither BYDAY form fits, the week of the start's day is used as the instance, and
          // the rule is kept raw. For example, day 15 gives (15 + 6) / 7 = 3.
          p.instance = std::clamp((start.day + 6) / 7, 1, 5);
          exact = false;
        }
        exact = exact && rule.byMonthDay.empty() && rule.byMonth.empty();
      } else {
        p.type = RecurrenceType::kMonthly;
        const int day = rule.byMonthDay.empty() ? start.day : rule.byMonthDay[0];
        // A negative BYMONTHDAY such as -1 falls back to the start's day; that day is below 1, so
        // the check below marks the pattern inexact.
        p.dayOfMonth = day > 0 ? day : start.day;
        // Days 29-31 fall on a shorter month's last day in the store's
        // patterns, where the rule skips that month.
        exact = exact && rule.byMonthDay.size() <= 1 && day >= 1 && day <= 28 && rule.byMonth.empty() &&
                rule.bySetPos.empty();
      }
      break;
    case ical::Frequency::kYearly: {
      const int month = rule.byMonth.empty() ? start.month : rule.byMonth[0];
      p.monthOfYear = month;
      // A yearly pattern can be exact only with interval 1 and at most one BYMONTH.
      exact = exact && interval == 1 && rule.byMonth.size() <= 1;
      if (!rule.byDay.empty()) {
        p.type = RecurrenceType::kYearNth;
        p.dayOfWeekMask = MaskOf(rule.byDay);
        const int ordinal = rule.byDay[0].ordinal;
        // An ordinal of 0 is treated as the first occurrence.
        p.instance = ordinal == -1 ? 5 : std::clamp(ordinal == 0 ? 1 : ordinal, 1, 5);
        // Without BYMONTH an ordinal counts through the whole year.
        exact = exact && !rule.byMonth.empty() && rule.byDay.size() == 1 &&
                ((ordinal >= 1 && ordinal <= 4) || ordinal == -1) && rule.byMonthDay.empty() &&
                rule.bySetPos.empty();
      } else {
        p.type = RecurrenceType::kYearly;
        const int day = rule.byMonthDay.empty() ? start.day : rule.byMonthDay[0];
        p.dayOfMonth = day > 0 ? day : start.day;
        // Year 2001 is not a leap year, so every month gets its shortest length. Example:
        // BYMONTHDAY=30 in month 4 is exact, but 29 in February is not.
        const int shortest = month == 2 ? 28 : plat::DaysInMonth(2001, month);
        exact = exact && rule.byMonthDay.size() <= 1 && day >= 1 && day <= shortest && rule.bySetPos.empty();
      }
      break;
    }
    // Sub-daily rules are approximated as a daily pattern and always have their text kept raw.
    default:  // secondly, minutely, hourly
      p.type = RecurrenceType::kDaily;
      p.interval = 1;
      exact = false;
      break;
  }

  // The end.
  if (rule.count > 0) {
    p.noEndDate = false;
    p.occurrences = rule.count;
  } else if (rule.until) {
    p.noEndDate = false;
    p.occurrences = 0;
    const double until = Ole(rule.until->local);
    if (until >= store::kNoDate) {
      reason = "UNTIL out of range";
      return false;
    }
    // The last day an occurrence may start: the UNTIL day, or the day before
    // when UNTIL comes before the series' time of day.
    const double startTime = startOle - Day(startOle);
    double end = Day(until);
    if (!rule.until->isDate && !allDay && until - Day(until) + 1e-9 < startTime) end -= 1;
    p.patternEnd = end;
    if (end < p.patternStart) {
      reason = "UNTIL before the series start";
      return false;
    }
  }
  if (!exact) {
    raw = true;
    // Kept with UNTIL as a wall-clock time, as the store expands the rule on
    // the series' clock.
    ical::Rule local = rule;
    // The raw rule's timed UNTIL is marked floating, so the text that is kept holds the wall-clock
    // time that the caller has already worked out.
    if (local.until && !local.until->isDate) local.until->form = ical::TimeForm::kFloating;
    local.text.clear();
    p.rrule = plat::FromUtf8(ical::FormatRule(local));
  }
  return true;
}

// Scans the kind's folder only once, on first use, keeping every item whose UID is present and
// non-empty. If two stored items share a UID, the one scanned later wins. The map is returned by
// reference, and callers change it directly.
std::map<std::string, store::ItemId>& CExchangeImporter::Index(store::ItemKind kind) {
  auto& map = index_[kind];
  if (!indexed_[kind]) {
    indexed_[kind] = true;
    std::vector<store::FolderEntry> entries;
    store_.ScanFolder(store::FolderOfKind(kind), {kTagExchangeUid}, entries);
    for (const store::FolderEntry& e : entries)
      if (e.values[0].found && !e.values[0].text.empty()) map[plat::ToUtf8(e.values[0].text)] = e.id;
  }
  return map;
}

// Returns 0 for a UID not in the index.
store::ItemId CExchangeImporter::IdOf(store::ItemKind kind, const std::string& uid) {
  auto& map = Index(kind);
  auto it = map.find(uid);
  return it == map.end() ? 0 : it->second;
}

// A batch still open when the importer is destroyed is committed here, without a report to update.
CExchangeImporter::~CExchangeImporter() {
  if (batch_) batch_->Commit();
}

// If the batch cannot start, batch_ is left null and Saved then keeps nothing pending, since each
// SaveItem is already stored.
void CExchangeImporter::BeginBatch() {
  pending_.clear();
  batch_ = std::make_unique<store::Store::WriteBatch>(store_);
  if (!batch_->status()) batch_.reset();  // each save then runs on its own
}

// The report counts each item as soon as it is saved, even before its batch commits. When
// batchItems_ items are pending, the batch is committed and a new one is opened.
void CExchangeImporter::Saved(Pending p, ImportFileReport& report) {
  int& count = p.kind == store::ItemKind::kTask      ? report.tasks
               : p.kind == store::ItemKind::kContact ? report.contacts
                                                     : report.appointments;
  ++count;
  // The conditional picks which counter to increment, because both operands are int lvalues.
  ++(p.existing ? report.updated : report.created);
  if (!p.ruleKept.empty()) report.rulesKept.push_back(p.ruleKept);
  if (!batch_) return;
  pending_.push_back(std::move(p));
  if (pending_.size() >= batchItems_) {
    EndBatch(report);
    BeginBatch();
  }
}

// When the commit fails, every pending item's effect on the report is reversed, and each of them
// is listed as failed with the store's message.
void CExchangeImporter::EndBatch(ImportFileReport& report) {
  if (!batch_) return;
  const store::Status st = batch_->Commit();
  batch_.reset();
  if (!st) {
    // None of the batch's writes is stored: each of its items is reported as
    // skipped, and new ones are forgotten (their ids do not exist).
    for (const Pending& p : pending_) {
      int& count = p.kind == store::ItemKind::kTask      ? report.tasks
                   : p.kind == store::ItemKind::kContact ? report.contacts
                                                         : report.appointments;
      --count;
      --(p.existing ? report.updated : report.created);
      // A new item's id was never stored, so its UID leaves the index. A later item with the same
      // UID then creates a new item instead of loading a missing one.
      if (!p.existing) Index(p.kind).erase(p.uid);
      if (!p.ruleKept.empty()) {
        // Searching from the back removes the most recent matching entry, which is the one this
        // item added, even when the same rule text appears more than once. std::next(it).base()
        // turns the reverse iterator into the forward iterator of that same element.
        auto it = std::find(report.rulesKept.rbegin(), report.rulesKept.rend(), p.ruleKept);
        if (it != report.rulesKept.rend()) report.rulesKept.erase(std::next(it).base());
      }
      report.failed.push_back({p.line, p.property, "store: not committed: " + st.message, p.fileUid});
    }
  }
  pending_.clear();
}

void CExchangeImporter::Remember(store::ItemKind kind, const std::string& uid, store::ItemId id) {
  Index(kind)[uid] = id;
}

// An invalid-item error counts the item as skipped, and any other error counts it as failed. The
// function returns false so callers can return its result directly.
bool CExchangeImporter::StoreFailed(int line, const std::string& property, const store::Status& status,
                                    const std::string& uid, ImportFileReport& report) {
  auto& list = status.error == store::StoreError::kInvalid ? report.skipped : report.failed;
  list.push_back({line, property, std::string("store: ") + store::ErrorName(status.error) + ": " + status.message, uid});
  return false;
}

// On a UID hit, the stored item is loaded and its pattern and recipients are cleared, so the new
// version rebuilds both instead of adding to the old ones; the other fields are overwritten by the
// caller. Otherwise, CreateItem creates a new item, and its failure status is returned through
// `failure`.
bool CExchangeImporter::Prepare(store::ItemKind kind, const std::string& uid, store::Item& item,
                                bool& existing, store::Status& failure) {
  existing = false;
  auto& map = Index(kind);
  auto it = map.find(uid);
  if (it != map.end()) {
    store::Item stored;
    if (store_.GetItem(it->second, stored)) {
      item = std::move(stored);
      item.ClearPattern();
      item.MutableRecipients().clear();
      existing = true;
      return true;
    }
    map.erase(it);  // deleted since
  }
  failure = store_.CreateItem(kind, item);
  return failure.ok();
}

namespace {

void SetReminderless(store::Item& item) { item.SetBool(tag::kReminderSet, false); }

// Fields of an override that differ from the series, as exception properties.
std::vector<store::PropValue> OverrideProps(const ical::Item& o, const ical::Item& series) {
  std::vector<store::PropValue> props;
  if (o.summary != series.summary) props.push_back(store::PropValue::Text(tag::kSubject, o.summary));
  if (o.location != series.location) props.push_back(store::PropValue::Text(tag::kLocation, o.location));
  if (o.description != series.description)
    props.push_back(store::PropValue::Text(tag::kBody, DeviceLines(o.description)));
  if (o.busy != series.busy)
    props.push_back(store::PropValue::U32(tag::kBusyStatus, static_cast<std::uint32_t>(o.busy)));
  // A change of reminder writes the flag, and also the minutes when the reminder is on. The
  // exporter's Overlay applies them in that same order.
  if (o.reminderMinutes != series.reminderMinutes) {
    props.push_back(store::PropValue::Bool(tag::kReminderSet, o.reminderMinutes.has_value()));
    if (o.reminderMinutes)
      props.push_back(
          store::PropValue::U32(tag::kReminderMinutes, static_cast<std::uint32_t>(*o.reminderMinutes)));
  }
  return props;
}

std::string Line(int line, const std::string& uid, const std::u16string& rule) {
  return "line " + std::to_string(line) + ": " + uid + ": " + plat::ToUtf8(rule);
}

// The original start (local) of the occurrence a RECURRENCE-ID or EXDATE names
// in a series starting at seriesStart: a date names the occurrence of that day
// (of the series' zone's calendar when it keeps one).
double OriginalOf(const ical::DateTime& t, const store::RecurrencePattern& pattern, double seriesStart,
                  bool allDay) {
  // A date-time, or any value in an all-day series, names the occurrence at exactly that time.
  const double at = Ole(t.local);
  if (!t.isDate || allDay) return at;
  if (!pattern.zone.empty()) {
    const ical::SeriesZone zone(plat::ToUtf8(pattern.zone));
    plat::LocalTime start, wall, local;
    // For a zoned series, a date is given the series' wall-clock start time on that day in the
    // zone, and then converted back to local time. If that conversion fails, the result is
    // kNoDate.
    if (zone.valid() && plat::FromOleDate(seriesStart, start) && zone.FromLocal(start, wall)) {
      plat::LocalTime day = t.local;
      day.hour = wall.hour;
      day.minute = wall.minute;
      day.second = wall.second;
      return zone.ToLocal(day, local) ? Ole(local) : store::kNoDate;
    }
  }
  // With no zone, a date takes the series start's time of day. Example: seriesStart 45000.375 and
  // the date 45003 give 45003.375.
  return at + (seriesStart - Day(seriesStart));
}

}  // namespace

// Saves one VEVENT, whether single or a series with its EXDATEs, overrides and RDATEs. It returns
// false when the event is skipped or the store fails.
bool CExchangeImporter::SaveEvent(const ical::Item& e, ImportFileReport& report) {
  auto skip = [&](int line, const std::string& property, const std::string& reason) {
    report.skipped.push_back({line, property, reason, e.uid});
    return false;
  };
  // An override whose series has no rule in this item is handled on its own.
  if (e.recurrenceId && !e.rule) return SaveLoneOverride(e, report);
  const ical::DateTime end = e.EffectiveEnd();
  double start = Ole(e.start->local);
  double finish = Ole(end.local);
  if (start >= store::kNoDate || finish >= store::kNoDate)
    return skip(e.line, "DTSTART", "date out of range");
  // An all-day event with no length gets one day. Example: start 45000 and end 45000 give a finish
  // of 45001.
  if (e.allDay && finish <= start) finish = start + 1;

  store::RecurrencePattern pattern;
  bool raw = false;
  if (e.rule) {
    // A series with a UTC or zoned start runs on its zone's clock: its pattern
    // is made of the zone's wall-clock start (and UNTIL) and keeps the zone.
    const ical::SeriesZone zone(e.allDay ? std::string() : e.zone);
    ical::Rule rule = *e.rule;
    plat::LocalTime anchor = e.start->local;
    if (zone.valid()) {
      plat::LocalTime wall;
      // The pattern is built from the start's wall-clock time in the zone, so that its days and
      // UNTIL match the zone's calendar.
      if (!zone.FromLocal(anchor, wall)) return skip(e.line, "DTSTART", "time out of range in its zone");
      anchor = wall;
      // A UTC UNTIL is read as local time; a floating one is already the zone's.
      if (rule.until && !rule.until->isDate && rule.until->form == ical::TimeForm::kUtc) {
        if (!zone.FromLocal(rule.until->local, wall)) return skip(e.line, "RRULE", "UNTIL out of range");
        rule.until->local = wall;
      }
    }
    std::string why;
    if (!RuleToPattern(rule, anchor, e.allDay, pattern, raw, why)) return skip(e.line, "RRULE", why);
    if (zone.valid()) pattern.zone = plat::FromUtf8(e.zone);
    // The pattern is checked against the local start, and a rule the store rejects skips the whole
    // event.
    store::Status valid = store::ValidatePattern(pattern, start);
    if (!valid) return skip(e.line, "RRULE", valid.message);
  }

  // An event without a UID gets one built from its summary and start, and that UID is stored below
  // so the next import finds the same item.
  const std::string uid = e.uid.empty() ? ContentUid("event", e.summary, StampOf(e.start)) : e.uid;
  store::Item item;
  bool existing = false;
  store::Status failure;
  if (!Prepare(store::ItemKind::kAppointment, uid, item, existing, failure))
    return StoreFailed(e.line, "VEVENT", failure, e.uid, report);

  item.SetText(kTagExchangeUid, plat::FromUtf8(uid));
  item.SetU32(kTagExchangeSequence, static_cast<std::uint32_t>(e.sequence));
  item.SetText(tag::kSubject, e.summary);
  item.SetText(tag::kLocation, e.location);
  item.SetText(tag::kBody, DeviceLines(e.description));
  item.SetDate(tag::kStart, start);
  item.SetDate(tag::kEnd, finish);
  item.SetBool(tag::kAllDay, e.allDay);
  item.SetU32(tag::kBusyStatus, static_cast<std::uint32_t>(e.busy));
  item.SetU32(tag::kSensitivity, static_cast<std::uint32_t>(e.sensitivity));
  item.SetCategories(e.categories);
  if (e.reminderMinutes) {
    item.SetBool(tag::kReminderSet, true);
    item.SetU32(tag::kReminderMinutes, static_cast<std::uint32_t>(*e.reminderMinutes));
  } else {
    SetReminderless(item);
  }
  // The organizer is stored as its name when there is one, and otherwise as its e-mail address.
  item.SetText(tag::kOrganizer,
               e.organizer ? (e.organizer->name.empty() ? e.organizer->email : e.organizer->name) : u"");
  item.SetU32(tag::kMeetingStatus, e.attendees.empty() ? 0 : 1);
  // These recipients are appended to the list that Prepare emptied.
  for (const ical::Attendee& a : e.attendees) item.MutableRecipients().push_back({a.name, a.email});

  if (e.rule) {
    item.SetPattern(pattern);
    auto& exceptions = item.MutableExceptions();
    // The stored exceptions are replaced by this file's set, instead of being merged with it.
    exceptions.clear();
    auto originalOf = [&](const ical::DateTime& t) { return OriginalOf(t, pattern, start, e.allDay); };
    // An EXDATE is ignored when it does not fall on an occurrence, or when it repeats an earlier
    // one. Values count as the same within 1e-6 of a day.
    for (const ical::DateTime& x : e.exdates) {
      const double o = originalOf(x);
      if (!store::IsOccurrenceStart(pattern, start, o)) continue;  // removes nothing
      if (std::any_of(exceptions.begin(), exceptions.end(), [&](const store::RecurrenceException& r) {
            return std::fabs(r.originalStart - o) < 1e-6;
          }))
        continue;
      store::RecurrenceException ex;
      ex.originalStart = o;
      ex.deleted = true;
      exceptions.push_back(ex);
    }
    // Overrides are processed after the EXDATEs, and each one first removes any exception already
    // recorded for its original start, so the override wins.
    for (const ical::Item& o : e.overrides) {
      const double original = originalOf(*o.recurrenceId);
      // An override of an extra date is saved with that date's single appointment by SaveRdates.
      if (IsRdate(e, *o.recurrenceId)) continue;  // goes with that date's appointment
      if (!store::IsOccurrenceStart(pattern, start, original)) {
        report.notes.push_back("line " + std::to_string(o.line) + ": " + uid +
                               ": RECURRENCE-ID is not an occurrence of the series; override left out");
        continue;
      }
      exceptions.erase(std::remove_if(exceptions.begin(), exceptions.end(),
                                      [&](const store::RecurrenceException& r) {
                                        return std::fabs(r.originalStart - original) < 1e-6;
                                      }),
                       exceptions.end());
      store::RecurrenceException ex;
      ex.originalStart = original;
      if (o.status == "CANCELLED") {
        ex.deleted = true;
      } else {
        ex.start = Ole(o.start->local);
        ex.end = Ole(o.EffectiveEnd().local);
        if (o.allDay && ex.end <= ex.start) ex.end = ex.start + 1;
        // An override whose times are out of range is left out without a note.
        if (ex.start >= store::kNoDate || ex.end >= store::kNoDate) continue;
        ex.props = OverrideProps(o, e);
      }
      exceptions.push_back(ex);
    }
  }
  store::Status st = store_.SaveItem(item);
  if (!st) return StoreFailed(e.line, "VEVENT", st, e.uid, report);
  // The UID is put in the index before Saved, so a later item in the same batch with that UID
  // updates this one.
  Remember(store::ItemKind::kAppointment, uid, item.Id());
  Saved({store::ItemKind::kAppointment, uid, e.uid, e.line, "VEVENT", existing,
         raw ? Line(e.line, uid, pattern.rrule) : std::string()},
        report);
  // Extra dates are saved after the series, so they can be checked against the pattern that was
  // just stored.
  SaveRdates(e, uid, start, finish, e.rule ? &pattern : nullptr, report);
  // Moved occurrences that an earlier import kept as single appointments,
  // because their series was not there, now belong to the series (or are gone
  // from it): the series' whole set is the one just saved.
  if (!e.recurrenceId)
    RemoveSingles(uid, "RECURRENCE-ID", {}, e.line, "moved occurrence",
                  "now belongs to the series: its single appointment removed", report);
  return true;
}

// Deletes the single appointments an earlier import made for a series under
// "<uid>/<kind>/" whose keys are not in `keep`, with a note for each.
void CExchangeImporter::RemoveSingles(const std::string& uid, const std::string& kind,
                                      const std::vector<std::string>& keep, int line, const std::string& what,
                                      const std::string& why, ImportFileReport& report) {
  // The index is ordered, so all keys that start with the prefix sit together from lower_bound
  // onwards. Example: UID "abc" with kind "RDATE" covers keys beginning "abc/RDATE/".
  const std::string prefix = uid + "/" + kind + "/";
  auto& map = Index(store::ItemKind::kAppointment);
  // Stale entries are collected first, so that erasing from the map never invalidates the loop's
  // iterator.
  std::vector<std::pair<std::string, store::ItemId>> stale;
  for (auto it = map.lower_bound(prefix); it != map.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it)
    if (std::find(keep.begin(), keep.end(), it->first) == keep.end()) stale.push_back(*it);
  for (const auto& [key, id] : stale) {
    const store::Status st = store_.DeleteItem(id);
    // An item that is already gone also drops its key. Other delete errors keep the key and add no
    // note.
    if (st || st.error == store::StoreError::kNotFound) map.erase(key);
    if (st)
      report.notes.push_back("line " + std::to_string(line) + ": " + uid + ": " + what + " " +
                             key.substr(prefix.size()) + " " + why);
  }
}

// Compares local times exactly, with no tolerance.
bool CExchangeImporter::IsRdate(const ical::Item& e, const ical::DateTime& t) {
  for (const ical::DateTime& r : e.rdates)
    if (r.local == t.local) return true;
  return false;
}

// The extra dates of a series (RDATE) that its pattern does not give: each one
// a single appointment of its own (UID "<uid>/RDATE/<local time>"), with the
// series' fields and length, or the fields of its override.
void CExchangeImporter::SaveRdates(const ical::Item& e, const std::string& uid, double start, double finish,
                                   const store::RecurrencePattern* pattern, ImportFileReport& report) {
  // When several overrides name the same date, the last one wins.
  auto overrideOf = [&](const ical::DateTime& r) -> const ical::Item* {
    const ical::Item* over = nullptr;
    for (const ical::Item& o : e.overrides)
      if (o.recurrenceId && o.recurrenceId->local == r.local) over = &o;
    return over;
  };
  // An extra date is not wanted when it is out of range, equals the series start, is produced by
  // the pattern already, or is cancelled by its override.
  auto wanted = [&](const ical::DateTime& r) {
    const double at = Ole(r.local);
    if (at >= store::kNoDate || std::fabs(at - start) < 1e-6) return false;
    if (pattern && store::IsOccurrenceStart(*pattern, start, at)) return false;
    const ical::Item* over = overrideOf(r);
    return !(over && over->status == "CANCELLED");
  };
  // Singles an earlier import made for extra dates that this version of the
  // series no longer has (or gives itself, or cancels) go.
  const std::string prefix = uid + "/RDATE/";
  std::vector<std::string> keep;
  for (const ical::DateTime& r : e.rdates)
    if (wanted(r)) keep.push_back(prefix + plat::FormatIsoLocal(r.local));
  RemoveSingles(uid, "RDATE", keep, e.line, "RDATE",
                "is no longer an extra date of the series: its single appointment removed", report);

  // Each wanted date is saved as its own event: from its override if there is one, otherwise from
  // a copy of the series moved to that date.
  for (const ical::DateTime& r : e.rdates) {
    if (!wanted(r)) continue;
    const std::string stamp = plat::FormatIsoLocal(r.local);
    ical::Item extra = e;
    const ical::Item* over = overrideOf(r);
    if (over) {
      extra = *over;
    } else {
      extra.start = r;
      extra.end.reset();
      // The series' length in days is turned into seconds. Example: 0.0416667 days is rounded to
      // 3600 seconds.
      extra.durationSeconds = static_cast<std::int64_t>(std::llround((finish - start) * 86400.0));
    }
    extra.uid = uid + "/RDATE/" + stamp;
    extra.rule.reset();
    extra.rdates.clear();
    extra.exdates.clear();
    extra.overrides.clear();
    // With the rule, extra dates, overrides and recurrence id removed, SaveEvent treats the copy
    // as a plain single appointment and does not take the series or lone-override path.
    extra.recurrenceId.reset();
    if (SaveEvent(extra, report))
      report.notes.push_back("line " + std::to_string(e.line) + ": " + uid + ": RDATE " + stamp +
                             " imported as a single appointment");
  }
}

// An override whose series is not in the file: an exception of the stored
// series with that UID when there is one, else a single appointment of its own.
bool CExchangeImporter::SaveLoneOverride(const ical::Item& o, ImportFileReport& report) {
  const std::string stamp = plat::FormatIsoLocal(o.recurrenceId->local);
  auto& map = Index(store::ItemKind::kAppointment);
  // An override without a UID cannot match a stored series.
  auto it = o.uid.empty() ? map.end() : map.find(o.uid);
  store::Item series;
  if (it != map.end() && store_.GetItem(it->second, series) && series.Pattern()) {
    const double start = series.Date(tag::kStart);
    const double original =
        OriginalOf(*o.recurrenceId, *series.Pattern(), start, series.BoolProp(tag::kAllDay));
    // The override is attached to a stored series only when its original start is an occurrence of
    // that series. Any exception already recorded for that start is replaced.
    if (store::IsOccurrenceStart(*series.Pattern(), start, original)) {
      auto& exceptions = series.MutableExceptions();
      exceptions.erase(std::remove_if(exceptions.begin(), exceptions.end(),
                                      [&](const store::RecurrenceException& r) {
                                        return std::fabs(r.originalStart - original) < 1e-6;
                                      }),
                       exceptions.end());
      store::RecurrenceException ex;
      ex.originalStart = original;
      ex.deleted = o.status == "CANCELLED";
      if (!ex.deleted) {
        ex.start = Ole(o.start->local);
        ex.end = Ole(o.EffectiveEnd().local);
        if (o.allDay && ex.end <= ex.start) ex.end = ex.start + 1;
        // Subject and location are written whatever their values, because there is no series in
        // the file to compare them against.
        ex.props.push_back(store::PropValue::Text(tag::kSubject, o.summary));
        ex.props.push_back(store::PropValue::Text(tag::kLocation, o.location));
      }
      exceptions.push_back(ex);
      store::Status st = store_.SaveItem(series);
      if (!st) return StoreFailed(o.line, "RECURRENCE-ID", st, o.uid, report);
      Saved({store::ItemKind::kAppointment, o.uid, o.uid, o.line, "RECURRENCE-ID", true, {}}, report);
      return true;
    }
  }
  // Otherwise the override becomes its own appointment under "<uid>/RECURRENCE-ID/<stamp>". This
  // is the key range that SaveEvent clears once the series itself is imported.
  ical::Item single = o;
  single.recurrenceId.reset();
  single.uid =
      (o.uid.empty() ? ContentUid("event", o.summary, StampOf(o.start)) : o.uid) + "/RECURRENCE-ID/" + stamp;
  return SaveEvent(single, report);
}

bool CExchangeImporter::SaveTodo(const ical::Item& t, ImportFileReport& report) {
  auto skip = [&](int line, const std::string& property, const std::string& reason) {
    report.skipped.push_back({line, property, reason, t.uid});
    return false;
  };
  // To-dos with extra dates are skipped whole.
  if (!t.rdates.empty()) return skip(t.line, "RDATE", "extra dates (RDATE) of a to-do are not supported");
  // Start and due keep only their day, and a missing one is stored as kNoDate.
  const double startDay = t.start ? Day(Ole(t.start->local)) : store::kNoDate;
  const double dueDay = t.due ? Day(Ole(t.due->local)) : store::kNoDate;
  store::RecurrencePattern pattern;
  bool raw = false;
  if (t.rule) {
    const std::optional<ical::DateTime>& anchor = t.start ? t.start : t.due;
    if (!anchor) return skip(t.line, "RRULE", "recurring to-do without a start or due date");
    std::string why;
    // The rule is treated as all-day, so BYHOUR, BYMINUTE and BYSECOND are dropped for to-dos.
    if (!RuleToPattern(*t.rule, anchor->local, true, pattern, raw, why)) return skip(t.line, "RRULE", why);
    store::Status valid = store::ValidatePattern(pattern, Ole(anchor->local));
    if (!valid) return skip(t.line, "RRULE", valid.message);
  }
  // The content UID of a to-do uses its due date, while an event's uses its start.
  const std::string uid = t.uid.empty() ? ContentUid("todo", t.summary, StampOf(t.due)) : t.uid;
  store::Item item;
  bool existing = false;
  store::Status failure;
  if (!Prepare(store::ItemKind::kTask, uid, item, existing, failure))
    return StoreFailed(t.line, "VTODO", failure, t.uid, report);
  item.SetText(kTagExchangeUid, plat::FromUtf8(uid));
  item.SetU32(kTagExchangeSequence, static_cast<std::uint32_t>(t.sequence));
  item.SetText(tag::kSubject, t.summary);
  item.SetText(tag::kBody, DeviceLines(t.description));
  item.SetDate(tag::kStartDate, startDay);
  item.SetDate(tag::kDueDate, dueDay);
  const bool complete = t.IsComplete();
  item.SetBool(tag::kComplete, complete);
  // The completion keeps its time of day, as the program's own completions do.
  item.SetDate(tag::kDateCompleted, complete && t.completed ? Ole(t.completed->local) : store::kNoDate);
  // PRIORITY 1-4 high, 5 or none normal, 6-9 low.
  const std::uint32_t importance = t.priority == 0 || t.priority == 5 ? 1 : t.priority < 5 ? 2 : 0;
  item.SetU32(tag::kImportance, importance);
  item.SetU32(tag::kSensitivity, static_cast<std::uint32_t>(t.sensitivity));
  item.SetCategories(t.categories);
  // A reminder is set only when its time converts into range.
  if (t.reminderTime && Ole(*t.reminderTime) < store::kNoDate) {
    item.SetBool(tag::kReminderSet, true);
    item.SetDate(tag::kReminderTime, Ole(*t.reminderTime));
  } else {
    item.SetBool(tag::kReminderSet, false);
  }
  // Prepare has already cleared any stored pattern, so a to-do whose rule was removed is saved
  // without one.
  if (t.rule) item.SetPattern(pattern);
  store::Status st = store_.SaveItem(item);
  if (!st) return StoreFailed(t.line, "VTODO", st, t.uid, report);
  Remember(store::ItemKind::kTask, uid, item.Id());
  Saved({store::ItemKind::kTask, uid, t.uid, t.line, "VTODO", existing,
         raw ? Line(t.line, uid, pattern.rrule) : std::string()},
        report);
  return true;
}

void CExchangeImporter::ImportCalendar(std::string_view bytes, ImportFileReport& report) {
  // The whole file is parsed before the batch opens. Skipped VTIMEZONE blocks become notes,
  // because zones come from each item's own zone name.
  ical::ReadResult read = ical::Read(bytes);
  BeginBatch();
  for (const ical::Skip& s : read.skipped) {
    if (s.component == "VTIMEZONE") {
      report.notes.push_back(ical::Describe(s) + " (time zone not used)");
      continue;
    }
    report.skipped.push_back({s.line, s.property, s.reason, s.uid});
  }
  for (const ical::Skip& s : read.dropped) report.dropped.push_back({s.line, s.property, s.reason, s.uid});
  for (const ical::Item& item : read.items) {
    if (item.kind == ical::Kind::kEvent) {
      SaveEvent(item, report);
    } else {
      SaveTodo(item, report);
      // A to-do's overrides are noted and not saved.
      for (const ical::Item& o : item.overrides)
        report.notes.push_back("line " + std::to_string(o.line) + ": " + item.uid +
                               ": to-do override left out (tasks keep no exceptions)");
    }
  }
  EndBatch(report);
}

void CExchangeImporter::ImportCards(std::string_view bytes, ImportFileReport& report) {
  // The vCard reader reports no UIDs for skipped or dropped entries, so those report entries carry
  // "".
  VCardReadResult read = ReadVCards(bytes);
  for (const VCardSkip& s : read.skipped) report.skipped.push_back({s.line, s.property, s.reason, ""});
  for (const VCardSkip& s : read.dropped) report.dropped.push_back({s.line, s.property, s.reason, ""});
  BeginBatch();
  for (const VCardContact& c : read.contacts) {
    std::string uid = c.uid;
    // A contact without a UID gets one built from its names, first e-mail, mobile number and
    // company.
    if (uid.empty())
      uid = ContentUid("contact", c.fileAs + u"\n" + c.firstName + u"\n" + c.lastName,
                       plat::ToUtf8(c.email[0] + u"\n" + c.mobile + u"\n" + c.company));
    store::Item item;
    bool existing = false;
    store::Status failure;
    if (!Prepare(store::ItemKind::kContact, uid, item, existing, failure)) {
      StoreFailed(c.line, "VCARD", failure, c.uid, report);
      continue;
    }
    item.SetText(kTagExchangeUid, plat::FromUtf8(uid));
    // The UID is set before the mapping, since ContactTextFields does not include the UID tag.
    ContactToItem(c, item);
    store::Status st = store_.SaveItem(item);
    if (!st) {
      StoreFailed(c.line, "VCARD", st, c.uid, report);
      continue;
    }
    Remember(store::ItemKind::kContact, uid, item.Id());
    Saved({store::ItemKind::kContact, uid, c.uid, c.line, "VCARD", existing, {}}, report);
    for (const std::u16string& u : c.unplaced)
      report.notes.push_back("line " + std::to_string(c.line) + ": no field for " + plat::ToUtf8(u));
  }
  EndBatch(report);
}

ImportFileReport CExchangeImporter::ImportBytes(std::string_view bytes, const std::string& name) {
  ImportFileReport report;
  report.file = name;
  // Which comes first: a card or a calendar component.
  auto find = [&](std::string_view what) {
    // The search is case-insensitive: each byte is upper-cased and compared with the upper-case
    // pattern. For example, "begin:vcard" matches.
    for (std::size_t i = 0; i + what.size() <= bytes.size(); ++i) {
      bool match = true;
      for (std::size_t k = 0; k < what.size() && match; ++k)
        match = std::toupper(static_cast<unsigned char>(bytes[i + k])) == what[k];
      if (match) return i;
    }
    return std::string_view::npos;
  };
  const std::size_t card = find("BEGIN:VCARD");
  const std::size_t cal = std::min({find("BEGIN:VCALENDAR"), find("BEGIN:VEVENT"), find("BEGIN:VTODO")});
  // Cards are read only when a card appears before every calendar component; a file with neither
  // goes to the calendar reader.
  if (card != std::string_view::npos && (cal == std::string_view::npos || card < cal))
    ImportCards(bytes, report);
  else
    ImportCalendar(bytes, report);
  return report;
}

ImportFileReport CExchangeImporter::ImportFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  ImportFileReport report;
  report.file = path;
  if (!in) {
    report.readable = false;
    report.error = "cannot open the file";
    return report;
  }
  // The size is found by seeking to the end. A failed tellg gives -1, which is rejected below as
  // unreadable.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileBytes) {
    report.readable = false;
    report.error = "file larger than 256 MB";
    return report;
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // The whole file is read in one go, and a short read leaves the stream failed, which the check
  // below catches.
  in.read(bytes.data(), size);
  if (!in) {
    report.readable = false;
    report.error = "read error";
    return report;
  }
  // The path is passed on as the report's file name.
  return ImportBytes(bytes, path);
}

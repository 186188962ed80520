/*
 * Wraps store items as appointment, task and contact objects. Loading reads property values from a
 * store item and feeds them to the type's SetFromProps, which first offers each value to
 * SetCommonProp for the fields all kinds share. Saving reopens the stored item or creates a new
 * one through a connection (TempConnection logs on a private one when the caller gives none),
 * applies the fields through a Writes collector that keeps the first failure, and calls SaveItem
 * only when no write failed. Recurrence patterns cross between store and wrapper through
 * ReadPattern and WritePattern. The file also builds counterpart items, searches text, orders
 * tasks, cycles a contact's default communication and finds birthdays.
 */
#include "pim/PimItem.h"

#include <cmath>
#include <initializer_list>
#include <unordered_map>

#include "base/Log.h"
#include "platform/controls/MessageBoxStyle.h"
#include "platform/locale/Locale.h"
#include "platform/store/Recurrence.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace store = plat::store;
namespace mbstyle = plat::ui::mbstyle;
namespace answer = plat::ui::answer;
namespace tag = plat::store::tag;

namespace {

// A store time that does not convert reads as NoDate.
double DateOf(const store::PropValue& v) {
  double date = NoDate;
  if (!store::StoreTimeToOle(v.fileTime, date)) return NoDate;
  return date;
}

// NoDate gives a zero-initialised LocalTime, whose year 0 the year > 1899 checks elsewhere treat
// as unset.
plat::LocalTime TimeOf(double date) {
  plat::LocalTime t{};
  if (!IsNoDate(date)) plat::FromOleDate(date, t);
  return t;
}

// Midnight of the same day as the given time, as an OLE date; 0 when the conversion fails.
double DayOf(const plat::LocalTime& t) {
  plat::LocalTime d = t;
  d.hour = d.minute = d.second = d.millisecond = 0;
  double out = 0;
  if (!plat::ToOleDate(d, out)) return 0;
  return out;
}

CeString TextOf(const store::PropValue& v) { return v.text.empty() ? CeString() : CeString(v.text); }

void LogFailure(const char16_t* what, const store::Status& status) {
  // Logs the caller's text together with the store's name for the error code and its message.
  LogFormat(u"%s: %hs %hs", what, store::ErrorName(status.error), status.message.c_str());
}

// Collects the first failure of a series of property writes.
struct Writes {
  store::Status status;
  void operator()(const store::Status& s) {
    // Only the first failure is kept. The write inside each put(...) call still runs after a
    // failure, but its status can no longer replace the recorded one.
    if (!s.ok() && status.ok()) status = s;
  }
};

bool StartsWithNoCase(std::u16string_view field, std::u16string_view text) {
  // A case-insensitive prefix test; a text longer than the field never matches.
  return field.size() >= text.size() && plat::EqualNoCase(field.substr(0, text.size()), text);
}

bool ContainsNoCase(std::u16string_view field, std::u16string_view text) {
  // An empty text matches any field. Otherwise each start position in the field is tried in turn,
  // so the cost grows with both lengths.
  if (text.empty()) return true;
  for (std::size_t i = 0; i + text.size() <= field.size(); ++i) {
    if (plat::EqualNoCase(field.substr(i, text.size()), text)) return true;
  }
  return false;
}

// A field is searched only when it is at least as long as the text.
bool FieldMatches(std::u16string_view field, std::u16string_view text, bool whole) {
  // An empty field never matches, not even an empty text.
  if (field.empty() || field.size() < text.size()) return false;
  return whole ? StartsWithNoCase(field, text) : ContainsNoCase(field, text);
}

bool AnyFieldMatches(std::initializer_list<std::u16string_view> fields, std::u16string_view text,
                     bool whole) {
  // The fields are tried in list order, and the first match ends the search.
  for (std::u16string_view field : fields) {
    if (FieldMatches(field, text, whole)) return true;
  }
  return false;
}

// ---- Recurrence patterns ----

// The fields each pattern kind uses, copied between the store's pattern and the
// wrapper's (either way). Daily and weekly patterns have rules of their own.
template <class From, class To>
void CopyPatternFields(store::RecurrenceType type, const From& from, To& to) {
  // Daily and weekly fields are left to the callers, whose rules differ by direction. The monthly
  // and yearly nth kinds share mask and instance, and only the two monthly kinds carry an
  // interval.
  switch (type) {
    case store::RecurrenceType::kDaily:
    case store::RecurrenceType::kWeekly:
      break;
    case store::RecurrenceType::kMonthly:
      to.interval = from.interval;
      to.dayOfMonth = from.dayOfMonth;
      break;
    case store::RecurrenceType::kMonthNth:
      to.interval = from.interval;
      to.dayOfWeekMask = from.dayOfWeekMask;
      to.instance = from.instance;
      break;
    case store::RecurrenceType::kYearly:
      to.monthOfYear = from.monthOfYear;
      to.dayOfMonth = from.dayOfMonth;
      break;
    case store::RecurrenceType::kYearNth:
      to.dayOfWeekMask = from.dayOfWeekMask;
      to.instance = from.instance;
      to.monthOfYear = from.monthOfYear;
      break;
  }
}

void ReadPattern(const store::RecurrencePattern& p, RecurrenceInfo& r) {
  // r is not cleared first, so fields the pattern kind does not use keep their previous values
  // (after Reset, the defaults).
  r.type = static_cast<int>(p.type);
  CopyPatternFields(p.type, p, r);
  if (p.type == store::RecurrenceType::kDaily) {
    r.interval = p.interval;
    // A daily pattern's day mask is taken only when its interval is 0.
    if (p.interval == 0) r.dayOfWeekMask = p.dayOfWeekMask;
  } else if (p.type == store::RecurrenceType::kWeekly) {
    // A weekly interval above 999 is divided by 1440, e.g. 10080 becomes 7. A weekly mask of 0 is
    // read as 1, so a weekly pattern read here names at least one day.
    r.interval = p.interval > 999 ? p.interval / 1440 : p.interval;
    r.dayOfWeekMask = p.dayOfWeekMask == 0 ? 1 : p.dayOfWeekMask;
  }
  // Pattern start and end are floored to whole days; a stored end that is no date leaves
  // r.patternEnd as it was.
  r.patternStart = TimeOf(std::floor(p.patternStart));
  r.noEndDate = p.noEndDate;
  if (!p.noEndDate) {
    if (!IsNoDate(p.patternEnd)) r.patternEnd = TimeOf(std::floor(p.patternEnd));
    r.occurrences = p.occurrences;
  }
}

// Writes the wrapper's pattern into the store item, changing only what differs.
// Returns whether anything changed.
bool WritePattern(const RecurrenceInfo& r, double seriesStart, store::Item& item) {
  // Starts from the stored pattern when the kind is unchanged, so fields not set below survive; a
  // new or changed kind starts from a default pattern.
  const auto& old = item.Pattern();
  store::RecurrencePattern p;
  const bool sameType = old && static_cast<int>(old->type) == r.type;
  if (sameType) p = *old;
  // The wrapper's start day wins when it has a real year. Otherwise an existing positive start is
  // kept, and only a new or re-typed pattern falls back to the day of seriesStart, e.g. 45000.75
  // gives 45000.
  if (r.patternStart.year > 1899) {
    p.patternStart = DayOf(r.patternStart);
  } else if (!sameType || p.patternStart <= 0) {
    p.patternStart = std::floor(seriesStart);
  }
  p.noEndDate = r.noEndDate;
  // Exactly one way of ending is stored. No end clears both count and date; a count of 1 or more
  // wins over an end date; otherwise the day of r.patternEnd is used with a count of 0.
  if (r.noEndDate) {
    p.occurrences = 0;
    p.patternEnd = store::kNoDate;
  } else if (r.occurrences >= 1) {
    p.occurrences = r.occurrences;
    p.patternEnd = store::kNoDate;
  } else {
    p.occurrences = 0;
    p.patternEnd = DayOf(r.patternEnd);
  }
  p.type = static_cast<store::RecurrenceType>(r.type);
  CopyPatternFields(p.type, r, p);
  if (p.type == store::RecurrenceType::kDaily) {
    if (r.interval == 0 && r.dayOfWeekMask == store::kMaskWeekdays) {
      // Every weekday is kept as a weekly pattern.
      p.type = store::RecurrenceType::kWeekly;
      p.interval = 1;
      p.dayOfWeekMask = store::kMaskWeekdays;
    } else {
      // Other daily patterns copy the interval, and the day mask only with interval 0, mirroring
      // ReadPattern.
      p.interval = r.interval;
      if (r.interval == 0) p.dayOfWeekMask = r.dayOfWeekMask;
    }
  } else if (p.type == store::RecurrenceType::kWeekly) {
    p.interval = r.interval;
    p.dayOfWeekMask = r.dayOfWeekMask;
  }
  // An unchanged pattern leaves the item untouched, and appointment saves use the false result to
  // keep the series' exceptions.
  if (old && *old == p) return false;
  item.SetPattern(p);
  return true;
}

// Brings the store item's recipients in line with the wrapper's attendees
// (compared by address without case). Returns whether anything changed.
bool WriteAttendees(const std::vector<Attendee>& attendees, store::Item& item) {
  // A recipient whose address is already present keeps its stored name; names are never updated
  // here.
  auto& recipients = item.MutableRecipients();
  bool changed = false;
  // Walks backwards so erasing a recipient never shifts the indexes still to be visited. A
  // recipient stays when any attendee has its address, ignoring case.
  for (std::size_t i = recipients.size(); i-- > 0;) {
    bool keep = false;
    for (const auto& a : attendees) keep = keep || plat::EqualNoCase(a.address.View(), recipients[i].address);
    if (!keep) {
      recipients.erase(recipients.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    }
  }
  // Missing attendees are appended with name and address cut to 1024 characters. An appended
  // address is found by later checks, so duplicate attendee addresses give one recipient.
  for (const auto& a : attendees) {
    bool present = false;
    for (const auto& r : recipients) present = present || plat::EqualNoCase(a.address.View(), r.address);
    if (!present) {
      recipients.push_back(
          {std::u16string(a.name.View().substr(0, 1024)), std::u16string(a.address.View().substr(0, 1024))});
      changed = true;
    }
  }
  return changed;
}

// Reminder rule of appointment saves: a reminder is kept for items that start
// later than now or recur; items in the past lose it.
void WriteReminder(const COutlookMobileAppointment& a, store::Item& item, Writes& put) {
  // The minutes are written only with a set reminder. A past, non-recurring appointment has its
  // reminder cleared whatever the wrapper's flag says.
  if (a.start > plat::Clock::NowOle() || a.HasFlag(kItemRecurring)) {
    const bool set = a.HasFlag(kItemReminder);
    put(item.SetBool(tag::kReminderSet, set));
    if (set) put(item.SetU32(tag::kReminderMinutes, a.reminderMinutes));
  } else {
    put(item.SetBool(tag::kReminderSet, false));
  }
}

// The notes of a counterpart: the rich stream when there is one, else the text.
void WriteCounterpartNotes(const COutlookMobilePIMItem& from, store::Item& item, Writes& put) {
  // With a rich stream the plain text is not written; with neither, the new item gets no notes.
  if (!from.notesBinary.empty()) {
    put(item.SetProp(store::PropValue::Stream(tag::kRichNotes, from.notesBinary)));
  } else if (!from.notes.IsEmpty()) {
    put(item.SetText(tag::kBody, from.notes.View()));
  }
}

// Holds the connection for one call: the caller's when one is given, else the embedded own, which
// Ready logs on and which ends with this object.
struct TempConnection {
  CPimConnection own;
  CPimConnection* use;
  explicit TempConnection(CPimConnection* given) : use(given ? given : &own) {}
  // False means the store cannot be used; LogonStatus of use tells why.
  bool Ready() { return use->EnsureLoggedOn(true); }
};

// Saves the counterpart built in item when every write so far succeeded: its
// id, or 0 (logged as what) when something failed.
std::uint32_t SaveCounterpartItem(CPimConnection& connection, store::Item& item, Writes& put,
                                  const char16_t* what) {
  // SaveItem is reached only when every property write succeeded, and a failed save is recorded in
  // put like any write.
  if (put.status.ok()) put(connection.GetStore()->SaveItem(item));
  if (!put.status.ok()) {
    LogFailure(what, put.status);
    return 0;
  }
  return item.Id();
}

}  // namespace

// ---------------------------------------------------------------- base

void COutlookMobilePIMItem::ResetCommon() {
  // Clears every shared field, recurrence included, so a reused wrapper keeps nothing from the
  // item it held before.
  categories.Clear();
  categoryText = CeString();
  id = 0;
  deleted = false;
  hasNotes = false;
  flags = 0;
  notes = CeString();
  notesLoaded = false;
  notesBinary.clear();
  recurrence = RecurrenceInfo{};
}

void COutlookMobilePIMItem::Reset() { ResetCommon(); }

// Null and empty text both clear the notes, as does a text of at most five characters containing a
// CR LF pair, e.g. "\r\n" or "ab\r\n". notesLoaded is set in every case, so the notes count as
// read even when there are none.
void COutlookMobilePIMItem::SetNotes(const char16_t* text) {
  notesLoaded = true;
  const std::u16string_view t = text ? std::u16string_view(text) : std::u16string_view();
  if (t.empty() || (t.size() <= 5 && t.find(u"\r\n") != std::u16string_view::npos)) {
    notes = CeString();
    hasNotes = false;
    return;
  }
  notes = CeString(t);
  hasNotes = true;
}

void COutlookMobilePIMItem::SetFlag(std::uint32_t bit, bool on) {
  if (on) {
    flags |= bit;
  } else {
    flags &= ~bit;
  }
}

void COutlookMobilePIMItem::SetCategoryText(std::u16string_view text) {
  // The raw text and the parsed list are set together, and CategoryTextForSave depends on
  // comparing them.
  categoryText = CeString(text);
  categories.Parse(text);
}

std::u16string COutlookMobilePIMItem::CategoryTextForSave(int limit) const {
  // The six names kept here stand for the whole stored text as long as they
  // are the ones that text starts with.
  CCategoryItems asRead;
  // If the list still holds the names the stored text parses to, the stored text is returned
  // verbatim; any edit of the list makes Join(limit) build a new text instead.
  asRead.Parse(categoryText.View());
  if (asRead.SameNames(categories)) return std::u16string(categoryText.View());
  return categories.Join(limit);
}

bool COutlookMobilePIMItem::SetCommonProp(const store::PropValue& v) {
  // True means the value was consumed and the kind's own switch skips it. kIsRecurring sets both
  // the flag and recurrence.recurring, so the two agree after this value.
  switch (v.tag) {
    case tag::kCategories:
      SetCategoryText(v.text);
      return true;
    case tag::kBody:
      SetNotes(v.text.c_str());
      return true;
    case tag::kIsRecurring:
      SetFlag(kItemRecurring, v.AsBool());
      recurrence.recurring = v.AsBool();
      return true;
    case tag::kReminderSet:
      SetFlag(kItemReminder, v.AsBool());
      return true;
    case tag::kRichNotes:
      notesBinary = v.bytes;
      return true;
    default:
      return false;
  }
}

void COutlookMobilePIMItem::FinishFullLoad(const store::Item& item,
                                           const std::vector<store::PropValue>& values, bool withRecurrence,
                                           unsigned flags) {
  // Properties go first; a stored pattern, when asked for, then turns the recurring flag on even
  // if kIsRecurring was false or absent.
  SetFromProps(values.data(), static_cast<int>(values.size()));
  notesLoaded = true;
  // The rich notes stream is read only when kLoadRichNotes asks for it.
  if (flags & kLoadRichNotes) {
    if (const store::PropValue* v = item.Find(tag::kRichNotes)) notesBinary = v->bytes;
  }
  if (withRecurrence && item.Pattern()) {
    ReadPattern(*item.Pattern(), recurrence);
    recurrence.recurring = true;
    SetFlag(kItemRecurring, true);
  }
}

bool COutlookMobilePIMItem::LoadById(CPimConnection* connection, const std::uint32_t* tags, int count,
                                     std::uint32_t itemId) {
  TempConnection c(connection);
  // A failed logon, an item id of 0 or a negative count fails before the store is asked for
  // anything.
  if (!c.Ready() || itemId == 0 || count < 0) return false;
  std::vector<store::PropValue> values;
  const std::vector<store::PropTag> list(tags, tags + count);
  // The wrapper is reset only after the store returned the properties, so a failed load leaves its
  // fields as they were.
  if (!c.use->GetStore()->GetProps(itemId, list, values).ok()) return false;
  Reset();
  id = itemId;
  return SetFromProps(values.data(), static_cast<int>(values.size()));
}

bool COutlookMobilePIMItem::LoadFromStore(const store::Item& item, const std::uint32_t* tags, int count,
                                          bool probeNotes, unsigned loadFlags) {
  // Only an item already in the store can be loaded; an unsaved one fails.
  if (!item.IsStored() || count < 0) return false;
  const std::vector<store::PropValue> values = item.GetProps(std::vector<store::PropTag>(tags, tags + count));
  Reset();
  id = item.Id();
  // The rich stream is taken before SetFromProps, which replaces it when kRichNotes is also among
  // the tags.
  if (loadFlags & kLoadRichNotes) {
    if (const store::PropValue* v = item.Find(tag::kRichNotes)) notesBinary = v->bytes;
  }
  SetFromProps(values.data(), static_cast<int>(values.size()));
  if (probeNotes) {
    const store::PropValue* body = item.Find(tag::kBody);
    // With probeNotes, hasNotes follows the stored body's size in bytes (more than 26) and
    // overrides what SetNotes derived from the text.
    hasNotes = body && body->found && body->ByteSize() > 26;
  }
  return true;
}

// Returns 1 after a full load of the item with its recurrence, and 0 when logon or opening fails.
int COutlookMobilePIMItem::Open(CPimConnection* connection, PimWindow window, std::uint32_t itemId,
                                int reserved, unsigned openFlags, double occurrenceDate) {
  TempConnection c(connection);
  if (!c.Ready()) return 0;
  store::Item item;
  if (!c.use->GetStoreItem(itemId, item).ok()) return 0;
  return LoadFull(item, false, true, openFlags) ? 1 : 0;
}

// Writes the text straight to the stored item without touching this wrapper's fields; null text
// stores an empty text, and an id that does not open gives kNotFound.
PimSaveResult COutlookMobilePIMItem::SetItemCategories(CPimConnection* connection, std::uint32_t itemId,
                                                       const char16_t* text) {
  TempConnection c(connection);
  if (!c.Ready()) return PimSaveResult::kFailed;
  store::Item item;
  if (!c.use->GetStoreItem(itemId, item).ok()) return PimSaveResult::kNotFound;
  Writes put;
  put(item.SetText(tag::kCategories, text ? std::u16string_view(text) : std::u16string_view()));
  if (put.status.ok()) put(c.use->GetStore()->SaveItem(item));
  return put.status.ok() ? PimSaveResult::kSaved : PimSaveResult::kFailed;
}

// ---------------------------------------------------------------- appointment

const std::vector<std::uint32_t>& COutlookMobileAppointment::FullTags() {
  // The order matters to SetFromProps: kStart comes before kReminderMinutes, so the reminder time
  // can be derived from the start.
  static const std::vector<std::uint32_t> tags = {tag::kSubject,
                                                  tag::kLocation,
                                                  tag::kStart,
                                                  tag::kEnd,
                                                  tag::kMeetingStatus,
                                                  tag::kReminderMinutes,
                                                  tag::kReminderSoundFile,
                                                  tag::kReminderOptions,
                                                  tag::kBusyStatus,
                                                  tag::kSensitivity,
                                                  tag::kDuration,
                                                  tag::kOrganizer,
                                                  tag::kAllDay,
                                                  tag::kIsRecurring,
                                                  tag::kReminderSet};
  return tags;
}

// Besides the shared fields, sets the defaults of a new appointment: 15 reminder minutes, busy
// status 2, duration 60 and no dates.
void COutlookMobileAppointment::Reset() {
  ResetCommon();
  subject = location = reminderSoundFile = organizer = CeString();
  start = end = reminderTime = NoDate;
  meetingStatus = 0;
  reminderMinutes = 15;
  reminderOptions = 0;
  busyStatus = 2;
  sensitivity = 0;
  duration = 60;
  attendees.clear();
  isOccurrence = false;
  occurrenceStart = occurrenceEnd = 0;
  occurrenceChosen = false;
  conflict = false;
}

void COutlookMobileAppointment::SetSubject(const char16_t* text) { subject = CeString(text); }
void COutlookMobileAppointment::SetLocation(const char16_t* text) { location = CeString(text); }

// Values the store did not find are skipped, so their fields keep their current values (after
// Reset, the defaults).
bool COutlookMobileAppointment::SetFromProps(const store::PropValue* values, int count) {
  for (int i = 0; i < count; ++i) {
    const store::PropValue& v = values[i];
    if (!v.found) continue;
    if (SetCommonProp(v)) continue;
    switch (v.tag) {
      case tag::kSubject:
        subject = TextOf(v);
        break;
      case tag::kLocation:
        location = TextOf(v);
        break;
      case tag::kStart:
        start = DateOf(v);
        break;
      case tag::kEnd:
        end = DateOf(v);
        break;
      case tag::kMeetingStatus:
        meetingStatus = v.u32;
        break;
      case tag::kReminderMinutes:
        reminderMinutes = v.u32;
        // The reminder time is derived from a start already read, e.g. start 45000.5 with 15
        // minutes gives 45000.5 - 15/1440 = 45000.4895833. Without a valid start, reminderTime is
        // left as it was.
        if (start > 0 && !IsNoDate(start)) reminderTime = start - reminderMinutes / 1440.0;
        break;
      case tag::kReminderSoundFile:
        reminderSoundFile = TextOf(v);
        break;
      case tag::kReminderOptions:
        reminderOptions = v.u32;
        break;
      case tag::kBusyStatus:
        busyStatus = v.u32;
        break;
      case tag::kSensitivity:
        sensitivity = v.u32;
        break;
      case tag::kDuration:
        duration = v.u32;
        break;
      case tag::kOrganizer:
        organizer = TextOf(v);
        break;
      case tag::kAllDay:
        SetFlag(kItemAllDay, v.AsBool());
        break;
      default:
        break;
    }
  }
  return true;
}

bool COutlookMobileAppointment::LoadFull(const store::Item& item, bool reload, bool withRecurrence,
                                         unsigned loadFlags) {
  if (!item.IsStored()) return false;
  // Categories and body are added to the tag list here because FullTags has neither.
  std::vector<store::PropTag> tags = FullTags();
  tags.push_back(tag::kCategories);
  tags.push_back(tag::kBody);
  const std::vector<store::PropValue> values = item.GetProps(tags);
  // openFlags is carried across Reset, so the open options outlive the reload.
  const unsigned keepOpenFlags = openFlags;
  Reset();
  openFlags = keepOpenFlags;
  id = item.Id();
  FinishFullLoad(item, values, withRecurrence, loadFlags);
  // Recipients become attendees with name and address cut to 1024 characters, the same limit
  // WriteAttendees uses.
  for (const auto& r : item.Recipients()) {
    attendees.push_back({CeString(std::u16string_view(r.name).substr(0, 1024)),
                         CeString(std::u16string_view(r.address).substr(0, 1024))});
  }
  return true;
}

// Loads a plain item as is. For a series it looks up the occurrence on occurrenceDate, loads
// either that occurrence or the series depending on openFlags, reads the series' pattern, and sets
// isOccurrence, occurrenceStart and occurrenceEnd, which Save uses to pick what it writes. Returns
// 1 on success, 0 on failure or cancel.
int COutlookMobileAppointment::Open(CPimConnection* connection, PimWindow window, std::uint32_t itemId,
                                    int reserved, unsigned loadFlags, double occurrenceDate) {
  TempConnection c(connection);
  if (!c.Ready()) return 0;
  store::Item series;
  if (!c.use->GetStoreItem(itemId, series).ok()) return 0;
  const bool recurring = series.IsRecurring();
  // With bit 0x1000 of openFlags a series is refused.
  if (recurring && (openFlags & 0x1000)) return 0;

  bool openOccurrence = false;
  bool chosen = false;
  store::Item occurrence;
  if (recurring) {
    plat::LocalTime when{};
    double date = occurrenceDate;
    // An occurrenceDate that does not convert, or whose year lies outside 1900 to 2999, is
    // replaced by today at the series' time of day, e.g. now 45000.3 and a series starting at
    // 44000.75 give 45000.75.
    if (!(plat::FromOleDate(occurrenceDate, when) && when.year >= 1900 && when.year <= 2999)) {
      // Today at the series' start time.
      const double seriesStart = series.Date(tag::kStart);
      date = std::floor(plat::Clock::NowOle()) +
             (IsNoDate(seriesStart) ? 0 : seriesStart - std::floor(seriesStart));
    }
    store::Status found = c.use->GetStore()->GetOccurrence(itemId, date, occurrence);
    // The retry adds the series' time of day to a whole-day date, e.g. 45000 with a series
    // starting at .75 looks up 45000.75.
    if (!found.ok() && date == std::floor(date)) {
      // A day without a time: the occurrence at the series' start time that day.
      const double seriesStart = series.Date(tag::kStart);
      if (!IsNoDate(seriesStart))
        found = c.use->GetStore()->GetOccurrence(itemId, date + (seriesStart - std::floor(seriesStart)),
                                                 occurrence);
    }
    if (found.ok()) {
      // Bit 1 asks the user: a keypad device gets Yes/No, others also Cancel, which ends the open
      // with 0. Without bit 1, bit 0x100 alone decides for the occurrence.
      if (openFlags & 1) {
        const unsigned buttons = PimIsSmartphone() ? mbstyle::YesNo : mbstyle::YesNoCancel;
        const int answer = PimAsk(window, pimtext::kOccurrenceQuestion, pimtext::kOccurrenceCaption,
                                  buttons | mbstyle::IconQuestion | mbstyle::Foreground);
        if (answer == answer::Cancel) return 0;
        openOccurrence = answer == answer::Yes;
      } else {
        openOccurrence = (openFlags & 0x100) != 0;
      }
      // chosen records that an occurrence exists for the date, even when the series is the one
      // opened.
      chosen = true;
    }
  }

  const unsigned keepOpenFlags = openFlags;
  // LoadFull runs without recurrence; the pattern is read from the series below, whichever item
  // was loaded.
  if (!LoadFull(openOccurrence ? occurrence : series, false, false, loadFlags)) return 0;
  openFlags = keepOpenFlags;
  occurrenceChosen = chosen;
  if (recurring) {
    ReadPattern(*series.Pattern(), recurrence);
    recurrence.recurring = true;
    SetFlag(kItemRecurring, true);
  }
  if (openOccurrence) {
    id = occurrence.Id();
    isOccurrence = true;
    occurrenceStart = occurrence.Date(tag::kStart);
    occurrenceEnd = occurrence.Date(tag::kEnd);
    const store::PropValue* r = occurrence.Find(tag::kIsRecurring);
    // An occurrence lacking kIsRecurring counts as recurring; otherwise its own value decides.
    const bool occurrenceRecurring = r ? r->AsBool() : true;
    recurrence.recurring = occurrenceRecurring;
    SetFlag(kItemRecurring, occurrenceRecurring);
  } else {
    isOccurrence = false;
    // Opening the series still records the found occurrence's start and end.
    if (chosen) {
      occurrenceStart = occurrence.Date(tag::kStart);
      occurrenceEnd = occurrence.Date(tag::kEnd);
    }
  }
  return 1;
}

// New items (id 0 or asNew) are built from scratch. Existing ones are reopened, with an occurrence
// saved on its own and a series possibly rewriting its pattern. saveFailure is reset at every call
// and holds the store status of a failure.
PimSaveResult COutlookMobileAppointment::Save(CPimConnection* connection, PimWindow window, bool asNew) {
  TempConnection c(connection);
  saveFailure = store::Status::Ok();
  // A failed logon reports why through the connection's LogonStatus.
  if (!c.Ready()) {
    saveFailure = c.use->LogonStatus();
    return PimSaveResult::kFailed;
  }
  store::Store& st = *c.use->GetStore();
  Writes put;
  store::Item item;

  if (id == 0 || asNew) {
    put(c.use->CreateStoreItem(store::ItemKind::kAppointment, item));
    if (!put.status.ok()) {
      saveFailure = put.status;
      return PimSaveResult::kFailed;
    }
    put(item.SetText(tag::kSubject, subject.View()));
    put(item.SetText(tag::kLocation, location.View()));
    put(item.SetU32(tag::kBusyStatus, busyStatus));
    put(item.SetDate(tag::kStart, start));
    put(item.SetDate(tag::kEnd, end));
    put(item.SetBool(tag::kAllDay, HasFlag(kItemAllDay)));
    // The pattern is written only for a recurring wrapper; on a new item its changed result does
    // not matter.
    if (HasFlag(kItemRecurring)) WritePattern(recurrence, start, item);
    put(item.SetU32(tag::kSensitivity, sensitivity));
    put(item.SetText(tag::kCategories, CategoryTextForSave()));
    WriteAttendees(attendees, item);
    put(item.SetText(tag::kBody, notes.View()));
    WriteReminder(*this, item, put);
    if (put.status.ok()) put(st.SaveItem(item));
    if (!put.status.ok()) {
      LogFailure(u"Saving a new appointment failed", put.status);
      saveFailure = put.status;
      return PimSaveResult::kFailed;
    }
    // The new id and the categories as the store now holds them are taken back, so the next
    // CategoryTextForSave compares against the saved text.
    id = item.Id();
    categoryText = CeString(item.Text(tag::kCategories));
    return PimSaveResult::kSaved;
  }

  // An id that no longer opens gives kNotFound without any question.
  if (!c.use->GetStoreItem(id, item).ok()) return PimSaveResult::kNotFound;
  const bool storeRecurring = item.IsRecurring();
  const bool wrapperRecurring = HasFlag(kItemRecurring);
  // The meeting status is read before any write, so the meeting question below follows what was
  // stored.
  const std::uint32_t storedMeetingStatus = item.U32(tag::kMeetingStatus);
  bool onOccurrence = false;
  if (wrapperRecurring || storeRecurring || isOccurrence) {
    if (isOccurrence) {
      store::Item occurrence;
      // The occurrence is found again by occurrenceStart, the start it had when opened.
      if (!st.GetOccurrence(id, occurrenceStart, occurrence).ok()) {
        // The change was meant for one occurrence only: never write it to the
        // whole series.
        LogFormat(u"Saving an occurrence failed: it is no longer in its series");
        return PimSaveResult::kOccurrenceNotFound;
      }
      item = std::move(occurrence);
      onOccurrence = true;
    } else {
      // Removing recurrence always counts as a series change; keeping it counts only when
      // WritePattern changed something or the stored item was not recurring.
      bool seriesChanged = true;
      if (wrapperRecurring) {
        const bool written = WritePattern(recurrence, start, item);
        seriesChanged = written || storeRecurring != wrapperRecurring;
      } else {
        item.ClearPattern();
      }
      if (seriesChanged && !item.Exceptions().empty()) {
        // The user is asked before anything is saved, so Cancel leaves the stored item as it was.
        const int answer = PimAsk(window, pimtext::kExceptionsQuestion, pimtext::kSaveCaption,
                                  mbstyle::OkCancel | mbstyle::IconInformation);
        if (answer == answer::Cancel) return PimSaveResult::kCancelled;
        // A changed pattern drops the exceptions of the old one.
        item.MutableExceptions().clear();
      }
    }
  }

  put(item.SetText(tag::kSubject, subject.View()));
  put(item.SetText(tag::kLocation, location.View()));
  put(item.SetU32(tag::kBusyStatus, busyStatus));
  put(item.SetDate(tag::kStart, start));
  put(item.SetDate(tag::kEnd, end));
  put(item.SetBool(tag::kAllDay, HasFlag(kItemAllDay)));
  put(item.SetText(tag::kBody, notes.View()));
  // An occurrence gets only subject, location, busy status, times, all-day, body and reminder;
  // sensitivity, categories and attendees stay with the series.
  if (!onOccurrence) {
    put(item.SetU32(tag::kSensitivity, sensitivity));
    put(item.SetText(tag::kCategories, CategoryTextForSave()));
    WriteAttendees(attendees, item);
  }
  WriteReminder(*this, item, put);
  // A failed write stops the save before the meeting question is asked.
  if (!put.status.ok()) {
    LogFailure(u"Saving an appointment failed", put.status);
    saveFailure = put.status;
    return PimSaveResult::kFailed;
  }
  if (storedMeetingStatus != 0) {
    // Yes sends the update, No only saves; there is no mail transport here, so
    // both end in the same store save.
    PimAsk(window, pimtext::kMeetingQuestion, pimtext::kSaveCaption, mbstyle::YesNo | mbstyle::IconQuestion);
  }
  const store::Status saved = st.SaveItem(item);
  if (!saved.ok()) {
    LogFailure(u"Saving an appointment failed", saved);
    saveFailure = saved;
    // A missing item maps to kOccurrenceNotFound for an occurrence and to kNotFound for a series;
    // any other error gives kFailed.
    if (onOccurrence && saved.error == store::StoreError::kNotFound)
      return PimSaveResult::kOccurrenceNotFound;
    return saved.error == store::StoreError::kNotFound ? PimSaveResult::kNotFound : PimSaveResult::kFailed;
  }
  // Only a series save refreshes categoryText, since an occurrence's categories were not written.
  if (!onOccurrence) categoryText = CeString(item.Text(tag::kCategories));
  return PimSaveResult::kSaved;
}

// Makes a new task from this appointment and returns its id, or 0. The title joins subject and
// location, e.g. subject "Review" and location "Room 4" give "Review (Room 4)"; without a subject
// the location is left out.
std::uint32_t COutlookMobileAppointment::CreateCounterpart(CPimConnection* connection, PimWindow window) {
  TempConnection c(connection);
  if (!c.Ready()) return 0;
  std::u16string title(subject.View());
  if (!title.empty() && !location.IsEmpty()) {
    title += u" (";
    title += location.View();
    title += u")";
  }
  store::Item task;
  if (!c.use->CreateStoreItem(store::ItemKind::kTask, task).ok()) return 0;
  Writes put;
  put(task.SetText(tag::kSubject, title));
  put(task.SetU32(tag::kSensitivity, sensitivity));
  put(task.SetU32(tag::kImportance, 1));
  WriteCounterpartNotes(*this, task, put);
  put(task.SetDate(tag::kStartDate, start));
  double due = end;
  // Example: an all-day event from 45000 to 45002 gives due 45001; any other end is used as is.
  if (HasFlag(kItemAllDay) && !IsNoDate(end) && end == std::floor(end) && end > start) {
    // An all-day event ends at midnight after its last day: the task is due on
    // that last day.
    due = end - 1.0;
  }
  put(task.SetDate(tag::kDueDate, due));
  put(task.SetBool(tag::kReminderSet, false));
  put(task.SetText(tag::kCategories, CategoryTextForSave(1023)));
  return SaveCounterpartItem(*c.use, task, put, u"Creating a task from an appointment failed");
}

bool COutlookMobileAppointment::MatchesText(const char16_t* text, bool whole) const {
  // Null or empty text never matches. Categories are searched in the form they would be saved in,
  // so unsaved edits of the list count.
  const std::u16string_view t = text ? std::u16string_view(text) : std::u16string_view();
  if (t.empty()) return false;
  const std::u16string cats = CategoryTextForSave();
  if (AnyFieldMatches({subject.View(), location.View(), organizer.View(), notes.View(), cats}, t, whole))
    return true;
  // Each attendee's name and address are searched separately.
  for (const auto& a : attendees) {
    if (FieldMatches(a.name.View(), t, whole) || FieldMatches(a.address.View(), t, whole)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- task

const std::vector<std::uint32_t>& COutlookMobileTask::FullTags() {
  // The body is in this list, so LoadFull adds only the categories; kDateCompleted comes before
  // kComplete, which SetFromProps relies on.
  static const std::vector<std::uint32_t> tags = {
      tag::kRecordId,   tag::kSubject,   tag::kSensitivity,  tag::kIsRecurring,     tag::kReminderSet,
      tag::kImportance, tag::kTeamTask,  tag::kStartDate,    tag::kDueDate,         tag::kDateCompleted,
      tag::kComplete,   tag::kTaskFlag8, tag::kReminderTime, tag::kReminderOptions, tag::kBody};
  return tags;
}

// The dates go through the setters, so each OLE date and its LocalTime copy start out in step;
// importance defaults to 1.
void COutlookMobileTask::Reset() {
  ResetCommon();
  subject = CeString();
  SetStartDate(NoDate);
  SetDueDate(NoDate);
  SetReminderTime(NoDate);
  SetDateCompleted(NoDate);
  importance = 1;
  sensitivity = 0;
  reminderOptions = 0;
  recordId = 0;
}

void COutlookMobileTask::SetStartDate(double date) {
  // Each date setter keeps the OLE value and its broken-down copy together; NoDate gives the zero
  // time.
  startDate = date;
  startDateTime = TimeOf(date);
}
void COutlookMobileTask::SetDueDate(double date) {
  dueDate = date;
  dueDateTime = TimeOf(date);
}
void COutlookMobileTask::SetReminderTime(double date) {
  reminderTime = date;
  reminderDateTime = TimeOf(date);
}
void COutlookMobileTask::SetDateCompleted(double date) {
  dateCompleted = date;
  dateCompletedTime = TimeOf(date);
}

namespace {
// Whole days and minutes of a date, agreeing with each other.
double WholeDay(double date) { return std::floor(std::llround(date * 1440.0) / 1440.0); }
int MinuteOfDate(double date) {
  const long long total = std::llround(date * 1440.0);
  return static_cast<int>(total - static_cast<long long>(WholeDay(date)) * 1440);
}
}  // namespace

// The start becomes the whole day, dropping its time; NoDate stays NoDate.
void COutlookMobileTask::SetStartDay(double day) { SetStartDate(IsNoDate(day) ? NoDate : WholeDay(day)); }

void COutlookMobileTask::SetDueDay(double day) {
  SetDueDate(IsNoDate(day) ? NoDate : WholeDay(day));
  // Without a due date the start and the reminder are cleared too, in line with Save, which stores
  // no start date without a due date.
  if (IsNoDate(dueDate)) {
    SetStartDate(NoDate);
    SetReminder(NoDate);
  }
}

void COutlookMobileTask::SetReminder(double when) {
  // The reminder flag follows whether a time is set.
  if (IsNoDate(when)) {
    SetReminderTime(NoDate);
    SetFlag(kItemReminder, false);
    return;
  }
  SetReminderTime(when);
  SetFlag(kItemReminder, true);
}

void COutlookMobileTask::SetReminderDate(double day) {
  if (IsNoDate(day)) {
    SetReminder(NoDate);
    return;
  }
  // The time of day of the current reminder is kept, e.g. a reminder at 45000.375 (minute 540)
  // moved to day 45010 gives 45010.375; without a reminder the new one is at midnight.
  const int minutes = (IsNoDate(reminderTime) || reminderTime <= 0) ? 0 : MinuteOfDate(reminderTime);
  SetReminder(WholeDay(day) + minutes / 1440.0);
}

void COutlookMobileTask::SetReminderTimeOfDay(int minutes) {
  // The day of the current reminder is kept, or today when there is none; 540 minutes gives that
  // day plus 0.375.
  const double day = (IsNoDate(reminderTime) || reminderTime <= 0) ? WholeDay(plat::Clock::NowOle())
                                                                    : WholeDay(reminderTime);
  SetReminder(day + minutes / 1440.0);
}

bool COutlookMobileTask::SetFromProps(const store::PropValue* values, int count) {
  for (int i = 0; i < count; ++i) {
    const store::PropValue& v = values[i];
    if (!v.found) continue;
    if (SetCommonProp(v)) continue;
    switch (v.tag) {
      case tag::kSubject:
        subject = TextOf(v);
        break;
      case tag::kStartDate:
        SetStartDate(DateOf(v));
        break;
      case tag::kDueDate:
        SetDueDate(DateOf(v));
        break;
      case tag::kReminderTime:
        SetReminderTime(DateOf(v));
        break;
      case tag::kDateCompleted:
        SetDateCompleted(DateOf(v));
        // A completion date in that range sets the flag. Values are applied in array order, and
        // kComplete follows kDateCompleted in FullTags, so a found kComplete value overrides it.
        if (dateCompleted > 0 && dateCompleted < 401768.0) SetFlag(kItemComplete, true);
        break;
      case tag::kImportance:
        importance = v.u32;
        break;
      case tag::kSensitivity:
        sensitivity = v.u32;
        break;
      case tag::kReminderOptions:
        reminderOptions = v.u32;
        break;
      case tag::kRecordId:
        recordId = v.u32;
        break;
      case tag::kTeamTask:
        SetFlag(kItemTeamTask, v.AsBool());
        break;
      case tag::kComplete:
        SetFlag(kItemComplete, v.AsBool());
        break;
      case tag::kTaskFlag8:
        SetFlag(kItemTaskFlag8, v.AsBool());
        break;
      default:
        break;
    }
  }
  return true;
}

bool COutlookMobileTask::LoadFull(const store::Item& item, bool reload, bool withRecurrence,
                                  unsigned loadFlags) {
  // withRecurrence decides whether a stored pattern is read; categories are the only tag added to
  // FullTags.
  if (!item.IsStored()) return false;
  std::vector<store::PropTag> tags = FullTags();
  tags.push_back(tag::kCategories);
  const std::vector<store::PropValue> values = item.GetProps(tags);
  Reset();
  id = item.Id();
  FinishFullLoad(item, values, withRecurrence, loadFlags);
  return true;
}

// New and existing tasks take the same writes once an item is at hand. Every field is written, not
// only changed ones, and the save happens only when all writes succeeded.
PimSaveResult COutlookMobileTask::Save(CPimConnection* connection, PimWindow window, bool asNew) {
  TempConnection c(connection);
  saveFailure = store::Status::Ok();
  if (!c.Ready()) {
    saveFailure = c.use->LogonStatus();
    return PimSaveResult::kFailed;
  }
  store::Item item;
  const bool isNew = id == 0 || asNew;
  if (isNew) {
    saveFailure = c.use->CreateStoreItem(store::ItemKind::kTask, item);
    if (!saveFailure.ok()) return PimSaveResult::kFailed;
  } else if (!c.use->GetStoreItem(id, item).ok()) {
    return PimSaveResult::kNotFound;
  }
  Writes put;
  put(item.SetText(tag::kBody, notes.View()));
  put(item.SetText(tag::kSubject, subject.View()));
  put(item.SetBool(tag::kTeamTask, HasFlag(kItemTeamTask)));
  put(item.SetText(tag::kCategories, CategoryTextForSave()));
  put(item.SetBool(tag::kComplete, HasFlag(kItemComplete)));
  double completed = store::kNoDate;
  // A complete task without a completion date is stamped with the current time; an open task
  // stores no completion date.
  if (HasFlag(kItemComplete)) completed = IsNoDate(dateCompleted) ? plat::Clock::NowOle() : dateCompleted;
  put(item.SetDate(tag::kDateCompleted, completed));
  put(item.SetU32(tag::kImportance, importance));
  put(item.SetU32(tag::kSensitivity, sensitivity));
  put(item.SetDate(tag::kDueDate, dueDate));
  // No due date, no start date.
  put(item.SetDate(tag::kStartDate, IsNoDate(dueDate) ? store::kNoDate : startDate));
  const bool reminder = HasFlag(kItemReminder);
  put(item.SetBool(tag::kReminderSet, reminder));
  // The reminder time is written only with a set reminder.
  if (reminder) put(item.SetDate(tag::kReminderTime, reminderTime));
  if (!HasFlag(kItemRecurring)) {
    item.ClearPattern();
  } else {
    // The pattern runs from the start date, else the due date, else today.
    const double seriesStart = !IsNoDate(startDate) ? startDate : dueDate;
    WritePattern(recurrence, IsNoDate(seriesStart) ? std::floor(plat::Clock::NowOle()) : seriesStart, item);
  }
  if (put.status.ok()) put(c.use->GetStore()->SaveItem(item));
  if (!put.status.ok()) {
    LogFailure(u"Saving a task failed", put.status);
    saveFailure = put.status;
    // kNotFound from a write or from the save maps to kNotFound; every other error maps to
    // kFailed.
    return put.status.error == store::StoreError::kNotFound ? PimSaveResult::kNotFound
                                                            : PimSaveResult::kFailed;
  }
  // Only a new task takes its id from the store item; categoryText is refreshed in both cases.
  if (isNew) id = item.Id();
  categoryText = CeString(item.Text(tag::kCategories));
  return PimSaveResult::kSaved;
}

// Makes an appointment from this task and returns its id, or 0 on failure.
std::uint32_t COutlookMobileTask::CreateCounterpart(CPimConnection* connection, PimWindow window) {
  TempConnection c(connection);
  if (!c.Ready()) return 0;
  double day = 0;
  if (!IsNoDate(startDate)) {
    day = std::floor(startDate);
  } else if (!IsNoDate(dueDate)) {
    day = std::floor(dueDate);
  } else {
    day = std::floor(plat::Clock::NowOle());
  }
  // The appointment runs from noon of the first day to noon of the last, e.g. start 45000.2 and
  // due 45003.9 give 45000.5 to 45003.5. With one date or none it starts and ends at the same
  // noon, and max raises a due day before the start day to the start day.
  const double lastDay = (!IsNoDate(startDate) && !IsNoDate(dueDate)) ? std::floor(dueDate) : day;
  store::Item appt;
  if (!c.use->CreateStoreItem(store::ItemKind::kAppointment, appt).ok()) return 0;
  Writes put;
  put(appt.SetText(tag::kSubject, subject.View()));
  put(appt.SetU32(tag::kSensitivity, sensitivity));
  WriteCounterpartNotes(*this, appt, put);
  put(appt.SetDate(tag::kStart, day + 0.5));
  put(appt.SetDate(tag::kEnd, std::max(lastDay, day) + 0.5));
  put(appt.SetBool(tag::kReminderSet, false));
  put(appt.SetText(tag::kCategories, CategoryTextForSave()));
  return SaveCounterpartItem(*c.use, appt, put, u"Creating an appointment from a task failed");
}

bool COutlookMobileTask::MatchesText(const char16_t* text, bool whole) const {
  const std::u16string_view t = text ? std::u16string_view(text) : std::u16string_view();
  if (t.empty()) return false;
  const std::u16string cats = CategoryTextForSave();
  // Searches subject, notes and the categories in the form they would be saved in.
  return AnyFieldMatches({subject.View(), notes.View(), cats}, t, whole);
}

namespace {
int CompareDates(double a, double b) {
  // A missing date compares below any real date, so ascending order puts tasks without that date
  // first; two missing dates are equal.
  const bool hasA = !IsNoDate(a), hasB = !IsNoDate(b);
  if (!hasA || !hasB) return hasA == hasB ? 0 : (hasA ? 1 : -1);
  if (a == b) return 0;
  return a < b ? -1 : 1;
}
}  // namespace

int COutlookMobileTask::CompareTasks(const COutlookMobileTask& a, const COutlookMobileTask& b, int key) {
  // Keys: 1 subject ignoring case, 2 due date, 3 start date, 4 completion (open before complete),
  // 5 importance by value; any other key finds the tasks equal. Results are always -1, 0 or 1.
  switch (key) {
    case 1: {
      const int r = plat::CompareNoCase(a.subject.View(), b.subject.View());
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case 2:
      return CompareDates(a.dueDate, b.dueDate);
    case 3:
      return CompareDates(a.startDate, b.startDate);
    case 4:
      return a.IsComplete() == b.IsComplete() ? 0 : (a.IsComplete() ? 1 : -1);
    case 5:
      return a.importance == b.importance ? 0 : (a.importance < b.importance ? -1 : 1);
    default:
      return 0;
  }
}

int COutlookMobileTask::CompareTasks3(const COutlookMobileTask& a, const COutlookMobileTask& b, int key1,
                                      bool desc1, int key2, bool desc2, int key3, bool desc3) {
  const int keys[3] = {key1, key2, key3};
  const bool desc[3] = {desc1, desc2, desc3};
  // The first key that tells the tasks apart decides, negated when that key's own descending flag
  // is set; equal due dates under key1 = 2 fall through to key2.
  for (int i = 0; i < 3; ++i) {
    const int r = CompareTasks(a, b, keys[i]);
    if (r != 0) return desc[i] ? -r : r;
  }
  return 0;
}

PimSaveResult COutlookMobileTask::SetTaskComplete(CPimConnection* connection, std::uint32_t taskId,
                                                  int mode) {
  TempConnection c(connection);
  if (!c.Ready()) return PimSaveResult::kFailed;
  store::Item item;
  // An id of an item that is not a task is treated as not found.
  if (!c.use->GetStoreItem(taskId, item).ok() || item.Kind() != store::ItemKind::kTask)
    return PimSaveResult::kNotFound;
  const bool now = item.BoolProp(tag::kComplete);
  // Mode 0 reopens, 1 completes, and any other value toggles the stored state.
  const bool want = mode == 0 ? false : (mode == 1 ? true : !now);
  Writes put;
  put(item.SetBool(tag::kComplete, want));
  // The completion date goes with the state: a stored date alone reads as
  // complete, so an open task must not keep one.
  if (!want) {
    put(item.SetDate(tag::kDateCompleted, store::kNoDate));
  } else if (!now || IsNoDate(item.Date(tag::kDateCompleted))) {
    put(item.SetDate(tag::kDateCompleted, plat::Clock::NowOle()));
  }
  if (put.status.ok()) put(c.use->GetStore()->SaveItem(item));
  return put.status.ok() ? PimSaveResult::kSaved : PimSaveResult::kFailed;
}

PimSaveResult COutlookMobileTask::SetTaskImportance(CPimConnection* connection, std::uint32_t taskId,
                                                    std::uint32_t value) {
  TempConnection c(connection);
  if (!c.Ready()) return PimSaveResult::kFailed;
  store::Item item;
  if (!c.use->GetStoreItem(taskId, item).ok() || item.Kind() != store::ItemKind::kTask)
    return PimSaveResult::kNotFound;
  // An unchanged importance returns kSaved without a store save.
  if (item.U32(tag::kImportance, 1) == value) return PimSaveResult::kSaved;
  Writes put;
  put(item.SetU32(tag::kImportance, value));
  if (put.status.ok()) put(c.use->GetStore()->SaveItem(item));
  return put.status.ok() ? PimSaveResult::kSaved : PimSaveResult::kFailed;
}

// Moves a recurring task on to its next occurrence, or completes it when the pattern has no
// occurrence left in the search window.
PimSaveResult COutlookMobileTask::SkipOccurrence(CPimConnection* connection, std::uint32_t taskId) {
  TempConnection c(connection);
  if (!c.Ready()) return PimSaveResult::kFailed;
  store::Item item;
  // Requires a task with a pattern; a task without a due date also gives kNotFound.
  if (!c.use->GetStoreItem(taskId, item).ok() || item.Kind() != store::ItemKind::kTask || !item.Pattern())
    return PimSaveResult::kNotFound;
  const double due = item.Date(tag::kDueDate);
  if (IsNoDate(due)) return PimSaveResult::kNotFound;
  const double start = item.Date(tag::kStartDate);
  const store::RecurrencePattern& pattern = *item.Pattern();
  // The store runs a task's pattern from its start date (its due date when it
  // has none); the occurrence being skipped is the one on the due day, or, for
  // a pattern that counts start days, the one on the start day.
  const double seriesStart = IsNoDate(start) ? due : start;
  const double timeOfDay = seriesStart - std::floor(seriesStart);
  double current = std::floor(due);
  // The start day replaces the due day only when the due day is no occurrence start and the start
  // day is one, both tested at the series' time of day.
  if (!IsNoDate(start) && !store::IsOccurrenceStart(pattern, seriesStart, current + timeOfDay) &&
      store::IsOccurrenceStart(pattern, seriesStart, std::floor(start) + timeOfDay)) {
    current = std::floor(start);
  }
  // A hundred years ahead covers the longest interval a pattern can have.
  const store::ExpandResult next = store::ExpandOccurrences(
      pattern, seriesStart, seriesStart, item.Exceptions(), current + 1, current + 1 + 36525, 1);
  Writes put;
  // No occurrence in the window completes the task at the current time.
  if (next.occurrences.empty()) {
    put(item.SetBool(tag::kComplete, true));
    put(item.SetDate(tag::kDateCompleted, plat::Clock::NowOle()));
  } else {
    // Due, start and reminder move by whole days and keep their times, e.g. current day 45000 and
    // a next occurrence at 45007.4 give a shift of 7, so due 45000.7 becomes 45007.7.
    const double shift = std::floor(next.occurrences.front().start) - current;
    put(item.SetDate(tag::kDueDate, due + shift));
    if (!IsNoDate(start)) put(item.SetDate(tag::kStartDate, start + shift));
    const double reminder = item.Date(tag::kReminderTime);
    if (item.BoolProp(tag::kReminderSet) && !IsNoDate(reminder))
      put(item.SetDate(tag::kReminderTime, reminder + shift));
  }
  if (put.status.ok()) put(c.use->GetStore()->SaveItem(item));
  if (!put.status.ok()) {
    LogFailure(u"Skipping a task occurrence failed", put.status);
    return PimSaveResult::kFailed;
  }
  return PimSaveResult::kSaved;
}

// ---------------------------------------------------------------- contact

const std::vector<std::uint32_t>& COutlookMobileContact::FullTags() {
  // In the order the full load asks for them.
  // clang-format off
  static const std::vector<std::uint32_t> tags = {
      tag::kNickname, tag::kContactText10A4, tag::kBody,
      tag::kFileAs, tag::kTitle, tag::kFirstName, tag::kMiddleName, tag::kLastName, tag::kSuffix,
      tag::kCompany, tag::kDepartment, tag::kJobTitle, tag::kCustomerId, tag::kContactText00AA, tag::kAccount,
      tag::kWebPage, tag::kTextMessage, tag::kMultimediaMessage, tag::kContactText0003,
      tag::kManager, tag::kOfficeLocation, tag::kAssistant,
      tag::kEmail1, tag::kEmail2, tag::kEmail3, tag::kMessaging1, tag::kMessaging2, tag::kMessaging3,
      tag::kMobilePhone, tag::kWorkPhone, tag::kWorkPhone2, tag::kHomePhone, tag::kHomePhone2,
      tag::kWorkFax, tag::kHomeFax, tag::kPager, tag::kCarPhone, tag::kRadioPhone,
      tag::kCompanyPhone, tag::kAssistantPhone,
      tag::kContactText00A5, tag::kContactText00A6, tag::kContactText00A8,
      tag::kWorkAddress, tag::kWorkStreet, tag::kWorkCity, tag::kWorkState, tag::kWorkPostalCode,
      tag::kWorkCountry,
      tag::kHomeAddress, tag::kHomeStreet, tag::kHomeCity, tag::kHomeState, tag::kHomePostalCode,
      tag::kHomeCountry,
      tag::kOtherAddress, tag::kOtherStreet, tag::kOtherCity, tag::kOtherState, tag::kOtherPostalCode,
      tag::kOtherCountry,
      tag::kBirthday, tag::kAnniversary, tag::kDefaultCommunication,
      tag::kFileAsReading, tag::kFirstNameReading, tag::kLastNameReading, tag::kCompanyReading,
      tag::kContactYesNo};
  // clang-format on
  return tags;
}

const std::vector<std::uint32_t>& COutlookMobileContact::CommunicationTags() {
  // The order in which NextDefaultCommunication cycles the default communication.
  static const std::vector<std::uint32_t> tags = {
      tag::kMobilePhone,  tag::kWorkPhone,  tag::kWorkPhone2, tag::kHomePhone,  tag::kHomePhone2,
      tag::kCompanyPhone, tag::kPager,      tag::kCarPhone,   tag::kRadioPhone, tag::kAssistantPhone,
      tag::kTextMessage,  tag::kEmail1,     tag::kEmail2,     tag::kEmail3,     tag::kMessaging1,
      tag::kMessaging2,   tag::kMessaging3, tag::kWebPage};
  return tags;
}

namespace {

std::uint32_t PlainTag(std::uint32_t t) {
  // Reading tags share the text slot of the field they belong to, so Text and SetText reach the
  // same value with either tag.
  switch (t) {
    case tag::kFileAsReading:
      return tag::kFileAs;
    case tag::kFirstNameReading:
      return tag::kFirstName;
    case tag::kLastNameReading:
      return tag::kLastName;
    case tag::kCompanyReading:
      return tag::kCompany;
    default:
      return t;
  }
}

// Slot of each text field, by plain tag (the body is the notes, not a field).
const std::unordered_map<std::uint32_t, int>& TextSlots() {
  // Built on first use from FullTags: each text tag other than the body gets the next slot number
  // in list order unless its plain tag already has one, so the reading tags add no slots. The map
  // is kept for the rest of the run.
  static const auto* slots = [] {
    auto* m = new std::unordered_map<std::uint32_t, int>();
    int n = 0;
    for (std::uint32_t t : COutlookMobileContact::FullTags()) {
      if (store::TypeOf(t) != store::kTypeText || t == tag::kBody) continue;
      const std::uint32_t plain = PlainTag(t);
      if (!m->count(plain)) (*m)[plain] = n++;
    }
    return m;
  }();
  return *slots;
}

}  // namespace

void COutlookMobileContact::Reset() {
  ResetCommon();
  // texts_ gets one empty string per slot, so Text can index it directly.
  texts_.assign(TextSlots().size(), CeString());
  birthdayTime = anniversaryTime = plat::LocalTime{};
  birthday = anniversary = NoDate;
  defaultCommunication = 0;
  yesNo = false;
  recordId = 0;
  picture.clear();
  pictureFile = CeString();
  displayBits = 0;
}

CeString COutlookMobileContact::Text(std::uint32_t t) const {
  const auto& slots = TextSlots();
  auto it = slots.find(PlainTag(t));
  // A tag without a slot, or a vector shorter than the slot count, gives an empty text.
  if (it == slots.end() || static_cast<std::size_t>(it->second) >= texts_.size()) return CeString();
  return texts_[static_cast<std::size_t>(it->second)];
}

void COutlookMobileContact::SetText(std::uint32_t t, const char16_t* text) {
  const auto& slots = TextSlots();
  auto it = slots.find(PlainTag(t));
  // Tags without a slot are ignored; the vector grows to the slot count when it is shorter.
  if (it == slots.end()) return;
  if (texts_.size() < slots.size()) texts_.resize(slots.size());
  texts_[static_cast<std::size_t>(it->second)] = CeString(text);
}

bool COutlookMobileContact::SetFromProps(const store::PropValue* values, int count) {
  // Grown first so every slot exists before any value is stored.
  if (texts_.size() < TextSlots().size()) texts_.resize(TextSlots().size());
  for (int i = 0; i < count; ++i) {
    const store::PropValue& v = values[i];
    if (!v.found) continue;
    if (SetCommonProp(v)) continue;
    switch (v.tag) {
      case tag::kBirthday:
        birthday = DateOf(v);
        birthdayTime = TimeOf(birthday);
        break;
      case tag::kAnniversary:
        anniversary = DateOf(v);
        anniversaryTime = TimeOf(anniversary);
        break;
      case tag::kDefaultCommunication:
        defaultCommunication = v.u32;
        break;
      case tag::kContactYesNo:
        yesNo = v.AsBool();
        break;
      case tag::kRecordId:
        recordId = v.u32;
        break;
      case tag::kPicture:
        picture = v.bytes;
        break;
      default:
        // Any other text tag goes to its slot and other non-text tags are dropped; the body never
        // reaches this point because SetCommonProp takes it first.
        if (store::TypeOf(v.tag) == store::kTypeText)
          SetText(v.tag, v.text.empty() ? nullptr : v.text.c_str());
        break;
    }
  }
  return true;
}

bool COutlookMobileContact::LoadFromStore(const store::Item& item, const std::uint32_t* tags, int count,
                                          bool probeNotes, unsigned loadFlags) {
  if (!COutlookMobilePIMItem::LoadFromStore(item, tags, count, probeNotes, loadFlags)) return false;
  // The picture bytes are copied only with kLoadPicture.
  if (loadFlags & kLoadPicture) {
    if (const store::PropValue* v = item.Find(tag::kPicture)) picture = v->bytes;
  }
  return true;
}

bool COutlookMobileContact::LoadFull(const store::Item& item, bool reload, bool withRecurrence,
                                     unsigned loadFlags) {
  if (!item.IsStored()) return false;
  // FullTags already holds the body, so one request covers the notes. The record id and the
  // categories are not in it and are read separately, the categories cut to 4095 characters.
  const std::vector<store::PropValue> values = item.GetProps(FullTags());
  Reset();
  id = item.Id();
  SetFromProps(values.data(), static_cast<int>(values.size()));
  notesLoaded = true;
  if (const store::PropValue* v = item.Find(tag::kRecordId)) recordId = v->u32;
  if (loadFlags & kLoadPicture) {
    if (const store::PropValue* v = item.Find(tag::kPicture)) picture = v->bytes;
  }
  SetCategoryText(std::u16string_view(item.Text(tag::kCategories)).substr(0, 4095));
  return true;
}

CeString COutlookMobileContact::GetContactField(std::uint32_t t) const {
  // Dates come out in the current locale's short date picture; no date gives empty text.
  if (t == tag::kBirthday || t == tag::kAnniversary) {
    const double date = t == tag::kBirthday ? birthday : anniversary;
    if (IsNoDate(date)) return CeString();
    const auto info = plat::locale::Current();
    return CeString(plat::locale::FormatDatePicture(TimeOf(date), info->shortDate, *info));
  }
  // The default communication yields the text of the field it names, or empty text when none is
  // set; other non-text tags give empty text.
  if (t == tag::kDefaultCommunication) return defaultCommunication ? Text(defaultCommunication) : CeString();
  if (store::TypeOf(t) != store::kTypeText) return CeString();
  return Text(t);
}

bool COutlookMobileContact::NextDefaultCommunication(CPimConnection* connection, bool forward) {
  // Steps through CommunicationTags in either direction, wrapping round, to the next field with
  // text. A default outside the table starts the search at the first entry (forward) or the last
  // (backward). Example: default at index 1, going forward, index 2 empty and index 3 filled gives
  // index 3. The store is written before the member, so a failed write leaves defaultCommunication
  // unchanged.
  const auto& table = CommunicationTags();
  const int n = static_cast<int>(table.size());
  int current = -1;
  for (int i = 0; i < n; ++i) {
    if (table[static_cast<std::size_t>(i)] == defaultCommunication) current = i;
  }
  int pos = current < 0 ? (forward ? -1 : n) : current;
  int found = -1;
  for (int step = 0; step < n; ++step) {
    pos = forward ? (pos + 1) % n : (pos - 1 + n) % n;
    if (!Text(table[static_cast<std::size_t>(pos)]).IsEmpty()) {
      found = pos;
      break;
    }
  }
  // False when no field has text or the only filled one is already the default; an unsaved contact
  // (id 0) is refused as well.
  if (found < 0 || found == current) return false;
  TempConnection c(connection);
  if (!c.Ready() || id == 0) return false;
  const std::uint32_t value = table[static_cast<std::size_t>(found)];
  if (!c.use->GetStore()->SetProps(id, {store::PropValue::U32(tag::kDefaultCommunication, value)}).ok())
    return false;
  defaultCommunication = value;
  return true;
}

bool COutlookMobileContact::AnniversariesOn(const COutlookMobileContact& contact, const plat::LocalTime& date,
                                            AnniversaryHit* hit) {
  AnniversaryHit h;
  // A 29 February date matches 28 February in a non-leap year; the age is the difference in years,
  // never below 0.
  auto on = [&](double stored, const plat::LocalTime& t, bool& flag, int& age) {
    if (IsNoDate(stored)) return;
    int month = t.month, day = t.day;
    if (month == 2 && day == 29 && !plat::IsLeapYear(date.year)) day = 28;
    if (month == date.month && day == date.day) {
      flag = true;
      age = date.year - t.year < 0 ? 0 : date.year - t.year;
    }
  };
  on(contact.birthday, contact.birthdayTime, h.birthday, h.birthdayAge);
  on(contact.anniversary, contact.anniversaryTime, h.anniversary, h.anniversaryAge);
  // hit may be null when only the yes or no answer is wanted.
  if (hit) *hit = h;
  return h.birthday || h.anniversary;
}

/*
 * Turns item wrappers into ordered name and value pairs of text, and parses dates given by tools.
 * ItemFields writes the shared fields first, then picks appointment, task or contact fields by the
 * item's dynamic type, with recurrence fields after appointments and tasks. The helpers Hex, Num,
 * Text and LocalDate give each value its form. EscapePimText converts UTF-16 to UTF-8 before
 * escaping, and ParsePimDate turns text into an OLE date, saying in why which rule failed.
 */
#include "pim/PimFormat.h"

#include <cstdio>

#include "platform/store/Tags.h"
#include "platform/text/Utf.h"
#include "platform/time/Time.h"

namespace {

// Always eight upper-case hex digits, e.g. 255 gives "0x000000FF"; the 16-byte buffer holds those
// ten characters and the terminator.
std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

std::string Num(long long v) { return std::to_string(v); }

std::string Text(const CeString& s) { return EscapePimText(s.View()); }

std::string LocalDate(const plat::LocalTime& t) {
  // A year of 1899 or earlier, such as the year 0 of a default LocalTime, counts as no date and
  // gives an empty value; only the day is written, never the time.
  if (t.year <= 1899) return "";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

void AddRecurrence(PimFieldList& f, const COutlookMobilePIMItem& item) {
  const RecurrenceInfo& r = item.recurrence;
  f.emplace_back("recurring", r.recurring ? "1" : "0");
  // A non-recurring item gets just recurring=0 and none of the pattern fields.
  if (!r.recurring) return;
  f.emplace_back("recurrence.type", Num(r.type));
  f.emplace_back("recurrence.interval", Num(r.interval));
  f.emplace_back("recurrence.mask", Num(r.dayOfWeekMask));
  f.emplace_back("recurrence.dayOfMonth", Num(r.dayOfMonth));
  f.emplace_back("recurrence.instance", Num(r.instance));
  f.emplace_back("recurrence.monthOfYear", Num(r.monthOfYear));
  f.emplace_back("recurrence.start", LocalDate(r.patternStart));
  f.emplace_back("recurrence.noEnd", r.noEndDate ? "1" : "0");
  // An ending series gets both the end date and the occurrence count, whichever of them its
  // pattern uses.
  if (!r.noEndDate) {
    f.emplace_back("recurrence.end", LocalDate(r.patternEnd));
    f.emplace_back("recurrence.occurrences", Num(r.occurrences));
  }
}

}  // namespace

std::string EscapePimText(std::u16string_view text) {
  std::string out;
  // Escaping works on the UTF-8 bytes: every byte of a multibyte sequence is 0x80 or above, so it
  // passes through the default case unchanged. Doubling the backslash keeps an escaped tab apart
  // from a literal backslash followed by t.
  for (char c : plat::ToUtf8(text)) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string FormatPimDate(double date) {
  // NoDate and a date that does not convert both give an empty string.
  if (IsNoDate(date)) return "";
  plat::LocalTime t{};
  if (!plat::FromOleDate(date, t)) return "";
  return plat::FormatIsoLocal(t);
}

PimFieldList ItemFields(const COutlookMobilePIMItem& item) {
  PimFieldList f;
  f.emplace_back("id", Hex(item.id));
  // Any kind other than appointment or task is labelled contact.
  f.emplace_back("kind", item.GetItemType() == plat::store::ItemKind::kAppointment ? "appointment"
                         : item.GetItemType() == plat::store::ItemKind::kTask      ? "task"
                                                                                   : "contact");
  f.emplace_back("flags", Num(item.flags));
  f.emplace_back("categories", EscapePimText(item.categoryText.View()));
  f.emplace_back("notes", Text(item.notes));
  f.emplace_back("hasNotes", item.hasNotes ? "1" : "0");
  // The type-specific fields follow the dynamic type; an item that is none of the three kinds gets
  // only the fields above.
  if (const auto* a = dynamic_cast<const COutlookMobileAppointment*>(&item)) {
    f.emplace_back("subject", Text(a->subject));
    f.emplace_back("location", Text(a->location));
    f.emplace_back("start", FormatPimDate(a->start));
    f.emplace_back("end", FormatPimDate(a->end));
    f.emplace_back("allDay", a->HasFlag(kItemAllDay) ? "1" : "0");
    f.emplace_back("busyStatus", Num(a->busyStatus));
    f.emplace_back("sensitivity", Num(a->sensitivity));
    f.emplace_back("reminder", a->HasFlag(kItemReminder) ? "1" : "0");
    f.emplace_back("reminderMinutes", Num(a->reminderMinutes));
    f.emplace_back("meetingStatus", Num(a->meetingStatus));
    f.emplace_back("organizer", Text(a->organizer));
    // Attendees are numbered from 1, e.g. attendee.1 = "name <address>", with both parts escaped.
    for (std::size_t i = 0; i < a->attendees.size(); ++i)
      f.emplace_back("attendee." + Num(static_cast<long long>(i + 1)),
                     Text(a->attendees[i].name) + " <" + Text(a->attendees[i].address) + ">");
    AddRecurrence(f, item);
  } else if (const auto* t = dynamic_cast<const COutlookMobileTask*>(&item)) {
    f.emplace_back("subject", Text(t->subject));
    f.emplace_back("startDate", FormatPimDate(t->startDate));
    f.emplace_back("dueDate", FormatPimDate(t->dueDate));
    f.emplace_back("complete", t->IsComplete() ? "1" : "0");
    f.emplace_back("dateCompleted", FormatPimDate(t->dateCompleted));
    f.emplace_back("importance", Num(t->importance));
    f.emplace_back("sensitivity", Num(t->sensitivity));
    f.emplace_back("reminder", t->HasFlag(kItemReminder) ? "1" : "0");
    f.emplace_back("reminderTime", FormatPimDate(t->reminderTime));
    f.emplace_back("teamTask", t->HasFlag(kItemTeamTask) ? "1" : "0");
    AddRecurrence(f, item);
  } else if (const auto* c = dynamic_cast<const COutlookMobileContact*>(&item)) {
    for (std::uint32_t tag : COutlookMobileContact::FullTags()) {
      // Only text tags are listed. The body is skipped because it already appears as notes, and
      // empty fields are left out, so the field set varies from contact to contact; each name is
      // "field." followed by the tag in hex.
      if (plat::store::TypeOf(tag) != plat::store::kTypeText || tag == plat::store::tag::kBody) continue;
      const CeString v = c->Text(tag);
      if (!v.IsEmpty()) f.emplace_back("field." + Hex(tag), Text(v));
    }
    f.emplace_back("birthday", FormatPimDate(c->birthday));
    f.emplace_back("anniversary", FormatPimDate(c->anniversary));
    f.emplace_back("defaultCommunication", Hex(c->defaultCommunication));
  }
  return f;
}

bool ParsePimDate(const std::string& text, bool allowNone, double& out, std::string& why) {
  // Empty text and the word none both mean no date; allowNone decides whether that is accepted.
  if (text.empty() || text == "none") {
    if (!allowNone) return why = "needs a date (YYYY-MM-DDTHH:MM)", false;
    out = NoDate;
    return true;
  }
  const auto t = plat::ParseIsoLocal(text.c_str());
  if (!t) {
    // Right form, impossible day (30 February, hour 24): say so.
    auto shaped = [&text](std::string_view shape) {
      if (text.size() != shape.size()) return false;
      for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
      }
      return true;
    };
    const bool formed = shaped("9999-99-99") || shaped("9999-99-99T99:99") || shaped("9999-99-99T99:99:99");
    why = formed ? "'" + text + "' is not a valid date and time" : "takes YYYY-MM-DD or YYYY-MM-DDTHH:MM";
    return false;
  }
  double d = 0;
  // ToOleDate refusing the parsed time means the time lies outside the range it can represent.
  if (!plat::ToOleDate(*t, d)) return why = "'" + text + "' is out of the range of dates (years 100 to 4500)", false;
  // A date that converts but that IsNoDate still classes as no date is refused rather than kept as
  // one.
  if (IsNoDate(d)) return why = "'" + text + "' is too late: the last date stored is 4500-12-31", false;
  out = d;
  return true;
}

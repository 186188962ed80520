// Writing items as one calendar, with the VTIMEZONEs their times need.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/ical/Ical.h"
#include "platform/ical/Values.h"
#include "platform/text/Ascii.h"
#include "platform/text/ContentLine.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace plat::ical {
namespace {

using detail::FormatStamp;

class Writer {
 public:
  Writer(const WriteOptions& options) : options_(options) {}

  std::string Run(const std::vector<Item>& items) {
    form_ = options_.form;
    LocalTime local = Clock::Now();
    local.millisecond = 0;
    if (!LocalToUtc(local, stampNow_)) stampNow_ = local;
    Line("BEGIN:VCALENDAR");
    Line("VERSION:2.0");
    Line("PRODID:" + options_.prodId);
    std::set<std::string> used;
    if (form_ == TimeForm::kZoned) {
      std::string name = options_.zone;
      if (name.empty()) {
        const char* tz = std::getenv("TZ");
        if (tz) name = tz[0] == ':' ? tz + 1 : tz;
      }
      fileZone_.zone = SeriesZone(name);
      if (!fileZone_.zone.valid() || !AddZone(fileZone_, used)) form_ = TimeForm::kUtc;
    }
    for (const Item& item : items) {
      AddItemZone(item.zone, used);
      for (const Item& o : item.overrides) AddItemZone(o.zone, used);
    }
    for (const Item& item : items) {
      WriteItem(item, nullptr);
      for (const Item& o : item.overrides) WriteItem(o, &item);
    }
    Line("END:VCALENDAR");
    return std::move(out_);
  }

 private:
  // A zone times are written in, with its TZID in this file.
  struct FileZone {
    SeriesZone zone;  // invalid: the item is written in the file's form
    std::string tzid;
  };

  // Writes a zone's VTIMEZONE under a TZID not used before in the file (a
  // second definition of a TZID gets a suffix). False when it has none.
  bool AddZone(FileZone& entry, std::set<std::string>& used) {
    const std::string definition = entry.zone.Definition();
    if (definition.empty()) return false;
    const std::string& own = entry.zone.Tzid();
    entry.tzid = own;
    for (int n = 2; used.count(entry.tzid); ++n) entry.tzid = own + "-" + std::to_string(n);
    used.insert(entry.tzid);
    for (std::size_t at = 0; at < definition.size();) {
      std::size_t end = definition.find("\r\n", at);
      if (end == std::string::npos) end = definition.size();
      std::string line = definition.substr(at, end - at);
      at = end + 2;
      if (entry.tzid != own && (plat::AsciiStartsWithNoCase(line, "TZID:") || plat::AsciiStartsWithNoCase(line, "TZID;")))
        line = "TZID:" + entry.tzid;
      Line(line);
    }
    return true;
  }

  // The zone an item keeps of its own, once per text.
  void AddItemZone(const std::string& text, std::set<std::string>& used) {
    if (text.empty() || itemZones_.count(text)) return;
    FileZone& entry = itemZones_[text];
    entry.zone = SeriesZone(text);
    if (entry.zone.valid() && !entry.zone.IsUtc() && !AddZone(entry, used)) entry.zone = SeriesZone();
  }

  static std::string ParamValue(const std::string& v) {
    return v.find_first_of(";:,") == std::string::npos ? v : '"' + v + '"';
  }

  void Line(const std::string& text) { plat::AppendFoldedLine(out_, text); }

  void Text(const char* name, const std::u16string& value) {
    if (!value.empty()) Line(std::string(name) + ":" + EscapeText(ToUtf8(value)));
  }

  std::string TimeValue(const DateTime& t, std::string& params) {
    if (t.isDate) {
      params = ";VALUE=DATE";
      return FormatStamp(t.local, true, false);
    }
    params.clear();
    // An item's own zone, else the file's.
    const FileZone* zone = itemZone_ ? itemZone_ : form_ == TimeForm::kZoned ? &fileZone_ : nullptr;
    if (zone && zone->zone.valid()) {
      LocalTime other;
      if (zone->zone.IsUtc()) {
        if (LocalToUtc(t.local, other) && other.year >= 1601 && other.year <= 9999)
          return FormatStamp(other, false, true);
      } else if (t.local.year >= 1602 && t.local.year <= 9998 && zone->zone.FromLocal(t.local, other)) {
        params = ";TZID=" + ParamValue(zone->tzid);
        return FormatStamp(other, false, false);
      }
    }
    if (form_ == TimeForm::kFloating) return FormatStamp(t.local, false, false);
    LocalTime utc;
    // Near the ends of the calendar a converted time could leave years
    // 1601..9999: such a time is written as it stands.
    if (!LocalToUtc(t.local, utc) || utc.year < 1601 || utc.year > 9999 || t.local.year < 1602 ||
        t.local.year > 9998)
      return FormatStamp(t.local, false, false);
    return FormatStamp(utc, false, true);
  }

  void Time(const char* name, const DateTime& t) {
    std::string params;
    const std::string v = TimeValue(t, params);
    Line(std::string(name) + params + ":" + v);
  }

  void PersonLine(const char* name, const Attendee& a) {
    std::string s = name;
    if (!a.name.empty()) {
      std::string cn = ToUtf8(a.name);
      cn.erase(std::remove(cn.begin(), cn.end(), '"'), cn.end());
      s += ";CN=\"" + cn + "\"";
    }
    if (std::string(name) == "ATTENDEE") {
      static const char* kRoles[] = {"CHAIR", "REQ-PARTICIPANT", "OPT-PARTICIPANT", "NON-PARTICIPANT"};
      static const char* kStats[] = {"NEEDS-ACTION", "ACCEPTED",  "DECLINED",  "TENTATIVE",
                                     "DELEGATED",    "COMPLETED", "IN-PROCESS"};
      s += std::string(";ROLE=") + kRoles[static_cast<int>(a.role)];
      s += std::string(";PARTSTAT=") + kStats[static_cast<int>(a.status)];
      if (a.rsvp) s += ";RSVP=TRUE";
    }
    s += ":mailto:" + ToUtf8(a.email);
    Line(s);
  }

  void WriteItem(const Item& item, const Item* master) {
    const bool event = item.kind == Kind::kEvent;
    auto own = itemZones_.find(item.zone);
    itemZone_ = own == itemZones_.end() || !own->second.zone.valid() ? nullptr : &own->second;
    Line(event ? "BEGIN:VEVENT" : "BEGIN:VTODO");
    if (!item.uid.empty())
      Line("UID:" + item.uid);
    else if (master && !master->uid.empty())
      Line("UID:" + master->uid);
    Line("DTSTAMP:" + FormatStamp(item.stamp ? *item.stamp : stampNow_, false, true));
    if (item.sequence > 0) Line("SEQUENCE:" + std::to_string(item.sequence));
    Text("SUMMARY", item.summary);
    Text("LOCATION", item.location);
    Text("DESCRIPTION", item.description);
    if (item.start) Time("DTSTART", *item.start);
    if (event) {
      if (item.end)
        Time("DTEND", *item.end);
      else if (item.durationSeconds)
        Line("DURATION:PT" + std::to_string(*item.durationSeconds) + "S");
      static const char* kBusy[] = {"FREE", "TENTATIVE", "BUSY", "OOF"};
      Line(item.busy == Busy::kFree ? "TRANSP:TRANSPARENT" : "TRANSP:OPAQUE");
      Line(std::string("X-DAYMIRE-BUSYSTATUS:") + kBusy[static_cast<int>(item.busy)]);
    } else {
      if (item.due) Time("DUE", *item.due);
      if (item.completed) Time("COMPLETED", *item.completed);
      if (item.percentComplete) Line("PERCENT-COMPLETE:" + std::to_string(item.percentComplete));
    }
    if (item.recurrenceId) Time("RECURRENCE-ID", *item.recurrenceId);
    if (!item.status.empty()) Line("STATUS:" + item.status);
    if (item.sensitivity == 2)
      Line("CLASS:PRIVATE");
    else if (item.sensitivity == 3)
      Line("CLASS:CONFIDENTIAL");
    if (item.priority) Line("PRIORITY:" + std::to_string(item.priority));
    if (!item.categories.empty()) {
      std::string s = "CATEGORIES:";
      for (std::size_t i = 0; i < item.categories.size(); ++i) {
        if (i) s += ',';
        s += EscapeText(ToUtf8(item.categories[i]));
      }
      Line(s);
    }
    if (item.organizer) PersonLine("ORGANIZER", *item.organizer);
    for (const Attendee& a : item.attendees) PersonLine("ATTENDEE", a);
    if (item.rule) Line("RRULE:" + (item.rule->text.empty() ? FormatRule(*item.rule) : item.rule->text));
    for (const DateTime& t : item.exdates) Time("EXDATE", t);
    for (const DateTime& t : item.rdates) Time("RDATE", t);
    if (item.reminderMinutes) {
      Line("BEGIN:VALARM");
      Line("ACTION:DISPLAY");
      Line("DESCRIPTION:Reminder");
      if (event || item.start)
        Line("TRIGGER:-PT" + std::to_string(*item.reminderMinutes) + "M");
      else
        Line("TRIGGER;RELATED=END:-PT" + std::to_string(*item.reminderMinutes) + "M");
      Line("END:VALARM");
    } else if (item.reminderTime) {
      DateTime at;
      at.local = *item.reminderTime;
      std::string params;
      const TimeForm keep = form_;
      const FileZone* keepZone = itemZone_;
      form_ = TimeForm::kUtc;
      itemZone_ = nullptr;
      const std::string v = TimeValue(at, params);
      form_ = keep;
      itemZone_ = keepZone;
      Line("BEGIN:VALARM");
      Line("ACTION:DISPLAY");
      Line("DESCRIPTION:Reminder");
      Line("TRIGGER;VALUE=DATE-TIME:" + v);
      Line("END:VALARM");
    }
    Line(event ? "END:VEVENT" : "END:VTODO");
  }

  const WriteOptions& options_;
  TimeForm form_ = TimeForm::kUtc;
  LocalTime stampNow_;  // DTSTAMP of items read without one (UTC)
  FileZone fileZone_;                          // for kZoned
  std::map<std::string, FileZone> itemZones_;  // by zone text
  const FileZone* itemZone_ = nullptr;         // of the item being written
  std::string out_;
};

}  // namespace

std::string Write(const std::vector<Item>& items, const WriteOptions& options) {
  Writer writer(options);
  return writer.Run(items);
}

}  // namespace plat::ical

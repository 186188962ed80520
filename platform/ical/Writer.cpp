// Writing items as one calendar, with the VTIMEZONEs their times need.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "platform/ical/Ical.h"
#include "platform/ical/Values.h"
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
    // One definition per TZID: the items' own zones first (a series keeps
    // the definition it came with), then the file's zone, which takes the
    // definition of its TZID written for an item where there is one.
    for (const Item& item : items) {
      AddItemZone(item.zone);
      for (const Item& o : item.overrides) AddItemZone(o.zone);
    }
    if (form_ == TimeForm::kZoned) {
      std::string name = options_.zone;
      if (name.empty()) {
        const char* tz = std::getenv("TZ");
        if (tz) name = tz[0] == ':' ? tz + 1 : tz;
      }
      fileZone_ = ZoneFor(SeriesZone(name));
      if (!fileZone_) form_ = TimeForm::kUtc;
    }
    for (const auto& zone : zones_) WriteZone(*zone);
    for (const Item& item : items) {
      WriteItem(item, nullptr);
      for (const Item& o : item.overrides) WriteItem(o, &item);
    }
    Line("END:VCALENDAR");
    return std::move(out_);
  }

 private:
  // A zone times are written in: the definition written for its TZID.
  struct FileZone {
    SeriesZone zone;
    std::string definition;
  };

  // The file's zone of the given zone's TZID, added when it is the first of
  // that TZID (a later definition of a TZID takes the one written: times are
  // converted on its clock, so every moment stays the same). Null for an
  // invalid zone, UTC and a zone without a definition.
  const FileZone* ZoneFor(const SeriesZone& zone) {
    if (!zone.valid() || zone.IsUtc()) return nullptr;
    auto it = byTzid_.find(zone.Tzid());
    if (it != byTzid_.end()) return it->second;
    std::string definition = zone.Definition();
    if (definition.empty()) return nullptr;
    zones_.push_back(std::make_unique<FileZone>(FileZone{zone, std::move(definition)}));
    return byTzid_[zone.Tzid()] = zones_.back().get();
  }

  void WriteZone(const FileZone& entry) {
    const std::string& definition = entry.definition;
    for (std::size_t at = 0; at < definition.size();) {
      std::size_t end = definition.find("\r\n", at);
      if (end == std::string::npos) end = definition.size();
      Line(definition.substr(at, end - at));
      at = end + 2;
    }
  }

  // The clock an item keeps of its own: UTC or a zone of the file.
  struct ItemZone {
    bool utc = false;
    const FileZone* zone = nullptr;
  };

  // The zone an item keeps of its own, once per text (UTC stays UTC).
  void AddItemZone(const std::string& text) {
    if (text.empty() || itemZones_.count(text)) return;
    const SeriesZone zone(text);
    ItemZone& entry = itemZones_[text];
    entry.utc = zone.IsUtc();
    entry.zone = ZoneFor(zone);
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
    LocalTime other;
    if (itemZone_ && itemZone_->utc) {
      if (LocalToUtc(t.local, other) && other.year >= 1601 && other.year <= 9999)
        return FormatStamp(other, false, true);
    } else if (const FileZone* zone = itemZone_ ? itemZone_->zone : fileZone_;
               zone && t.local.year >= 1602 && t.local.year <= 9998 && zone->zone.FromLocal(t.local, other)) {
      params = ";TZID=" + ParamValue(zone->zone.Tzid());
      return FormatStamp(other, false, false);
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
    itemZone_ = own == itemZones_.end() || (!own->second.utc && !own->second.zone) ? nullptr : &own->second;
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
      const ItemZone* keepZone = itemZone_;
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
  std::vector<std::unique_ptr<FileZone>> zones_;   // written, in order
  std::map<std::string, const FileZone*> byTzid_;  // the same, by TZID
  const FileZone* fileZone_ = nullptr;             // for kZoned
  std::map<std::string, ItemZone> itemZones_;      // by zone text
  const ItemZone* itemZone_ = nullptr;             // of the item being written
  std::string out_;
};

}  // namespace

std::string Write(const std::vector<Item>& items, const WriteOptions& options) {
  Writer writer(options);
  return writer.Run(items);
}

}  // namespace plat::ical

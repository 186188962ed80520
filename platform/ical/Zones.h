// Time zones through libical: a file's VTIMEZONE definitions and the system's
// zone database. libical is not thread-safe for zone loading and conversion:
// every call into it holds ZoneMutex().
#pragma once

#include <libical/ical.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/ical/Components.h"
#include "platform/time/Time.h"

namespace plat::ical::detail {

std::mutex& ZoneMutex();

struct ZoneDeleter {
  void operator()(icaltimezone* z) const {
    if (z) icaltimezone_free(z, 1);
  }
};
using ZonePtr = std::unique_ptr<icaltimezone, ZoneDeleter>;

// A wall-clock time for libical (no zone attached yet), and back.
icaltimetype IcalWallTime(const LocalTime& t);
LocalTime FromIcalTime(const icaltimetype& it);

// Checks a VTIMEZONE for what libical would choke or spin on.
bool CheckTimezone(const Comp& c, std::string& reason, int& line);

// Makes a zone of a checked VTIMEZONE component's text (CompText); null when
// libical refuses it.
icaltimezone* NewZone(const std::string& text);

// A zone of the system's zone database by TZID: "Europe/Berlin", or a vendor
// prefixed "/vendor/.../Europe/Berlin". Sets `name` to the database name.
icaltimezone* BuiltinZone(const std::string& tzid, std::string& name);

// The zones one read of a file knows: its VTIMEZONEs (per calendar wrapper,
// then any) and the database's. Used with ZoneMutex() held.
class Zones {
 public:
  // Adds a checked VTIMEZONE.
  void Add(const Comp& c);
  // A file's zone by TZID, else the database's; null when neither knows it.
  icaltimezone* Find(int calendar, const std::string& tzid);
  // The zone as a SeriesZone text.
  std::string TextOf(icaltimezone* zone) const {
    auto it = texts_.find(zone);
    return it == texts_.end() ? std::string() : it->second;
  }

 private:
  std::vector<ZonePtr> owned_;
  std::map<std::pair<int, std::string>, icaltimezone*> scoped_;
  std::map<std::string, icaltimezone*> global_;
  std::map<std::string, icaltimezone*> builtin_;
  std::map<icaltimezone*, std::string> texts_;
};

}  // namespace plat::ical::detail

// Small helpers of the store tests.
#pragma once

#include <cstdio>
#include <string>

#include "platform/store/CivilTime.h"
#include "platform/store/StoreTypes.h"

namespace storetest {

// "2024-01-31T09:00" or "2024-01-31" as an OLE date.
inline double D(const char* iso) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  int n = std::sscanf(iso, "%d-%d-%dT%d:%d", &y, &mo, &d, &h, &mi);
  if (n < 3) return -1e9;
  plat::store::detail::Civil c{y, mo, d, h, mi, 0};
  return plat::store::detail::SecondsToOle(plat::store::detail::SecondsOfCivil(c));
}

// An OLE date back as "2024-01-31T09:00".
inline std::string Iso(double date) {
  auto c = plat::store::detail::CivilOfSeconds(plat::store::detail::OleToSeconds(date));
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
  return buf;
}

}  // namespace storetest

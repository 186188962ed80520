// The demo store's calendar: what a real person's months look like around a
// day, for trying the program out. A few appointments a day with varied
// subjects and places, some free days, a handful of series (a weekly team
// meeting, yoga, swimming, a monthly book club, two birthdays), a trip and a
// wedding as all-day items, and tasks due over the coming weeks (some
// overdue, some done, some without a date).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/store/Store.h"

namespace plat::store {

struct GenerateResult;

// Adds the demo appointments and tasks around `centre` (an OLE day), saving
// each through `save`, and counts them into `result`.
Status AddDemoMonth(Store& store, double centre, std::uint32_t seed, const std::function<Status(Item&)>& save,
                    GenerateResult& result);

}  // namespace plat::store

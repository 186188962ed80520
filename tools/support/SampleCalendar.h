// A generated iCalendar file for tests and benchmarks: `events` events (about a
// third recurring, some with exceptions and moved occurrences, all-day, UTC,
// floating and zoned times) and a tenth as many to-dos, the same text for the
// same arguments.
#pragma once

#include <string>

std::string MakeSampleCalendar(int events, unsigned seed = 1);

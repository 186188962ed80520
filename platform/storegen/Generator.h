// A deterministic synthetic store for tests, demos and benchmarks: the same seed
// and counts give the same items (ids included, in a new store).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/store/Store.h"

namespace plat::store {

struct GenerateOptions {
  std::uint32_t seed = 1;
  std::uint32_t appointments = 0;
  std::uint32_t tasks = 0;
  std::uint32_t contacts = 0;
  // Appointments are spread over this many days around `centre` (an OLE date; 0:
  // 1 January 2026).
  double centre = 0;
  std::uint32_t spanDays = 730;
  double recurringShare = 0.10;  // share of appointments (and tasks) that recur
  double allDayShare = 0.08;
  // Adds the demo contacts as well: names with accents (Zoë, Jürgen, Łucja,
  // Ørsted, Ñúñez ...), phone numbers, mail and web addresses, and pictures.
  bool demoContacts = false;
  // In place of the synthetic appointments and tasks (their counts are then
  // ignored): the demo calendar of DemoMonth.h, a real person's months around
  // `centre`. Benchmarks leave it off.
  bool demoMonth = false;
};

struct GenerateResult {
  std::uint32_t appointments = 0, recurring = 0, exceptions = 0, allDay = 0;
  std::uint32_t tasks = 0, contacts = 0, categories = 0;
  std::uint32_t pictures = 0;  // contacts with a picture
};

// The categories the generator gives its items, each with the colour a user
// might have chosen for it (a colour reference: red in the low byte, then
// green, then blue). The store keeps no colours; whoever wants a generated
// store seen in colour puts them into the program's category information
// (dmtool store gen does).
struct GeneratedCategory {
  const char16_t* name;
  std::uint32_t colour;
};
const std::vector<GeneratedCategory>& GeneratedCategories();

// A small portrait picture (a 48 x 48 BMP: head and shoulders in `figure` on
// `background`, colour references), as the demo contacts carry.
std::string DemoPortrait(std::uint32_t background, std::uint32_t figure);

// Adds the items to the store (in large transactions; the change log gets one
// entry per item). Recurring series get exceptions (moved and deleted), items get
// 0..3 of a fixed list of categories, contacts birthdays and anniversaries.
Status GenerateStore(Store& store, const GenerateOptions& options, GenerateResult* result = nullptr);

}  // namespace plat::store

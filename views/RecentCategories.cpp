/*
 * Keeps a most-recent-first list of category names without case duplicates and builds the filter
 * menu's offer from it plus the names in use.
 */
#include "views/RecentCategories.h"

#include <algorithm>

#include "platform/text/Utf.h"

namespace {

bool SameName(std::u16string_view a, std::u16string_view b) { return plat::CompareNoCase(a, b) == 0; }

bool Holds(const std::vector<std::u16string>& names, std::u16string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::u16string& n) { return SameName(n, name); });
}

}  // namespace

void CRecentCategories::Use(std::u16string_view name) {
  if (name.empty()) return;
  // All case-insensitive matches go, and the new spelling goes first: [A, B] with Use("b") becomes
  // [b, A].
  names_.erase(std::remove_if(names_.begin(), names_.end(),
                              [&](const std::u16string& n) { return SameName(n, name); }),
               names_.end());
  names_.insert(names_.begin(), std::u16string(name));
  if (names_.size() > kMost) names_.resize(kMost);
}

std::vector<std::u16string> CRecentCategories::Offer(const std::vector<std::u16string>& inUse,
                                                     std::size_t count) const {
  std::vector<std::u16string> out;
  for (const auto& n : names_) {
    if (out.size() >= count) return out;
    out.push_back(n);
  }
  // In-use names fill the remaining places, skipping empty ones and any name already offered,
  // compared without case.
  for (const auto& n : inUse) {
    if (out.size() >= count) break;
    if (!n.empty() && !Holds(out, n)) out.push_back(n);
  }
  return out;
}

// CRecentCategories: the categories the user chose last in a view's filter
// menu, most recent first, at most ten; the menu offers the first few and
// tops them up with the categories of the items the view shows.
//
// Not shared by itself: its view guards it with the lock that guards its
// category filter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CRecentCategories {
 public:
  static constexpr std::size_t kMost = 10;

  // Puts a name first (a name already there, without case, moves up).
  void Use(std::u16string_view name);
  const std::vector<std::u16string>& Names() const { return names_; }
  // The first `count` names: the recent ones, then the names of inUse that
  // are not among them, in the order given.
  std::vector<std::u16string> Offer(const std::vector<std::u16string>& inUse, std::size_t count) const;

 private:
  std::vector<std::u16string> names_;
};

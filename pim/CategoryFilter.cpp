/*
 * Decides per filter kind whether an item's category set passes. A null or empty filter set makes
 * include and exclude pass everything.
 */
#include "pim/CategoryFilter.h"

namespace {

bool AnyIn(const CCategoryItemsBase& item, const CCategoryItemsBase& set) {
  for (int i = 0; i < item.Count(); ++i) {
    const char16_t* name = item.Name(i);
    if (name && set.Contains(name)) return true;
  }
  return false;
}

}  // namespace

bool PassesCategoryFilter(const CCategoryItemsBase& itemCategories, int filterType,
                          const CCategoryItemsBase* filterSet) {
  const bool setEmpty = filterSet == nullptr || filterSet->Count() == 0;
  switch (filterType) {
    case kFilterNone: return true;
    case kFilterUncategorised: return itemCategories.Count() == 0;
    case kFilterInclude:
      if (setEmpty) return true;
      // An item without categories fails include; under exclude AnyIn finds nothing for it, so it
      // passes.
      return itemCategories.Count() > 0 && AnyIn(itemCategories, *filterSet);
    case kFilterExclude:
      if (setEmpty) return true;
      return !AnyIn(itemCategories, *filterSet);
    default: return false;
  }
}

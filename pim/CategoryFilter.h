// Category filters: which items a view shows by their categories.
//
// Kinds (the filterType of the views and of GatherDay):
//   0 none: every item passes;
//   1 only items without any category;
//   2 include: with a non-empty set, only items with at least one category of
//     the set (items without category are dropped); an empty set passes all;
//   4 exclude: with a non-empty set, items with any category of the set are
//     dropped; an empty set passes all;
//   any other value drops every item.
// Names compare without case.
#pragma once

#include "pim/CategoryItems.h"

inline constexpr int kFilterNone = 0;
inline constexpr int kFilterUncategorised = 1;
inline constexpr int kFilterInclude = 2;
inline constexpr int kFilterExclude = 4;

// Whether an item with these categories passes the filter. A null set counts
// as empty.
bool PassesCategoryFilter(const CCategoryItemsBase& itemCategories, int filterType,
                          const CCategoryItemsBase* filterSet);

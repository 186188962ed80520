// The items of a folder, optionally restricted, sorted, and with the occurrences
// of recurring series, evaluated lazily at the first Count/Item.
//
//   ItemCollection all(store, kFolderCalendar);
//   ItemCollection month;
//   all.Restrict(u"[End] > \"2024-03-01\" AND [Start] < \"2024-04-01\"", month);
//   month.SetIncludeRecurrences(true);
//   month.Sort(u"[Start]", false);
//   for (std::size_t i = 1; i <= month.Count(); ++i) month.GetItem(i, item);
//
// With recurrences included and a restriction that bounds Start and End (see
// RestrictionWindow), each occurrence inside the window is one item (an
// occurrence item, Item::IsOccurrence); each candidate is checked against the
// whole restriction. Without a bounding window a series counts once, as itself.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/Item.h"
#include "platform/store/Restriction.h"
#include "platform/store/Store.h"

namespace plat::store {

class ItemCollection {
 public:
  ItemCollection() = default;
  // Every item of a default folder (9, 10, 13).
  ItemCollection(Store& store, FolderId folder);

  // A new collection of this one's items that match the restriction text (which
  // is combined with this collection's own restriction by AND). kInvalid for a
  // text that does not parse; `out` is then left untouched.
  Status Restrict(std::u16string_view text, ItemCollection& out) const;
  // A new collection of this one's items whose End is after `from` and whose
  // Start is before `to` (OLE dates): the same items as the restriction text
  // "[End] > <from AND [Start] < <to", without text. Combined with this
  // collection's own restriction and range by AND. kInvalid when to <= from
  // or either is not a date.
  Status RestrictRange(OleDate from, OleDate to, ItemCollection& out) const;
  // Sorts by a field ("[Start]", "Subject", "[FileAs]" ...); texts by
  // CompareSortText, missing values last; ties by id then start. kInvalid for an
  // unknown field.
  Status Sort(std::u16string_view field, bool descending);
  void SetIncludeRecurrences(bool include);
  bool IncludeRecurrences() const { return includeRecurrences_; }

  // Evaluates (once; again after Restrict/Sort/SetIncludeRecurrences or Refresh).
  std::size_t Count();
  // Item 1..Count (1-based like the object model). kNotFound out of range.
  Status GetItem(std::size_t index, Item& out);
  // Item 1..Count without a copy (null out of range or after a failed
  // evaluation); valid until the collection is changed or evaluated again.
  const Item* At(std::size_t index);
  // Only some tags of item 1..Count (occurrences answer Start/End of the occurrence).
  Status GetProps(std::size_t index, const std::vector<PropTag>& tags, std::vector<PropValue>& out);
  // The status of the last evaluation (a store failure gives an empty collection).
  const Status& status() const { return status_; }
  void Refresh() { evaluated_ = false; }

 private:
  Status Evaluate();
  // A collection of the same store, folder, restriction, range and order.
  ItemCollection Derived() const;
  Store* store_ = nullptr;
  FolderId folder_ = kFolderNone;
  std::u16string restrictionText_;
  std::shared_ptr<Restriction> restriction_;
  bool hasRange_ = false;  // RestrictRange: End > rangeFrom_ and Start < rangeTo_
  OleDate rangeFrom_ = 0;
  OleDate rangeTo_ = 0;
  PropTag sortTag_ = 0;
  bool sortDescending_ = false;
  bool includeRecurrences_ = false;
  bool evaluated_ = false;
  Status status_;
  std::vector<Item> items_;
  friend struct CollectionAccess;
};

}  // namespace plat::store

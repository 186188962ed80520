// What the Contacts view shows besides the list's own fields, read the same
// way by the view and by the tools: the row options of the settings (smart
// search and its three extra fields) and the extra fields' texts, read from
// the store, which the contact list does not hold.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "pim/ItemList.h"
#include "views/ContactRows.h"

namespace plat::store {
class Store;
}
class CViewResources;

// "Contacts.SmartSearch" and "Contacts.ExSrch1" to "ExSrch3"; labels gets
// the extra fields' label ids (0 for none).
ContactRowOptions ContactRowOptionsOf(const CViewResources& res, std::uint32_t (&labels)[kContactExtraFields]);

class CContactExtras {
 public:
  // Reads the extra fields of the items when smart search is on (nothing otherwise).
  void Read(plat::store::Store& store, const std::vector<COutlookMobilePIMItemList::ItemPtr>& items,
            const ContactRowOptions& options);
  std::u16string Text(std::uint32_t id, int field) const;

 private:
  std::unordered_map<std::uint32_t, std::array<std::u16string, kContactExtraFields>> texts_;
};

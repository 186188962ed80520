// COutlookMobileContactList: every contact with the properties the Contacts
// view needs, read directly from "Contacts Database" in file-as order, and
// patched per store change (a new or renamed contact moves to its file-as
// place). Lock discipline: ItemList.h.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "pim/CategoryItems.h"
#include "pim/ItemList.h"

using ContactPtr = std::shared_ptr<COutlookMobileContact>;

// Contact flags (which tags the list reads).
inline constexpr std::uint32_t kContactCategories = 0x1;
inline constexpr std::uint32_t kContactFileAs = 0x2;
inline constexpr std::uint32_t kContactCompany = 0x4;
inline constexpr std::uint32_t kContactDefaultComm = 0x8;
inline constexpr std::uint32_t kContactNamesEvents = 0x10;  // first name; birthday and anniversary
inline constexpr std::uint32_t kContactLastComm = 0x20;     // last name; the 21 communication fields
inline constexpr std::uint32_t kContactExtraSearch = 0x40;
inline constexpr std::uint32_t kContactOnlyEvents = 0x8000;

// The options the list takes its flags from (read by the caller from the
// settings: "Contacts.SmartSearch", "Cal.ShowEvents", "Contacts.ExSrch1..3").
struct ContactListOptions {
  bool smartSearch = false;
  bool showEvents = false;
  std::vector<std::uint32_t> extraSearchTags;  // tags chosen by the ExSrch options
};

class COutlookMobileContactList : public COutlookMobilePIMItemList {
 public:
  COutlookMobileContactList(CPimConnection* connection, const ContactListOptions& options = {});
  ~COutlookMobileContactList() override;

  ItemPtr NewItem(bool append) override;
  std::vector<std::uint32_t> GetTags(bool rebuild) override;
  std::uint32_t ContactFlags() const { return contactFlags_.load(); }
  void SetContactFlags(std::uint32_t flags);
  // The object-model loader instead of the direct reader (for comparisons).
  void SetUseDirect(bool direct) { useDirect_.store(direct); }

  ContactPtr Find(std::uint32_t id) const;
  void OnStoreChange(std::uint32_t id, std::uint32_t message) override;
  // Contacts (not deleted) with a birthday or anniversary on the day.
  void EventsOn(double day, std::vector<ContactPtr>& out) const;
  // Marks each contact (or only the one with id) as shown or hidden by the
  // filter; returns the number shown. notLoaded: the list is not loaded yet.
  int MarkFiltered(const CCategoryItemsBase* filterSet, int filterType, bool* notLoaded, bool reset,
                   std::uint32_t id = 0);
  bool IsShown(std::uint32_t id) const;

 protected:
  DirectLoadResult LoadItems(std::vector<ItemPtr>& fresh) override;

 private:
  void InsertSortedLocked(ItemPtr contact);

  ContactListOptions options_;
  std::atomic<std::uint32_t> contactFlags_{0x2A};
  std::atomic<bool> useDirect_{true};
  std::unordered_map<std::uint32_t, bool> shown_;  // under lock_
};

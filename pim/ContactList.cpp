/*
 * Keeps the contacts loaded from the store in file-as order and patches them per change. The
 * constructor turns the options into contact flags, and GetTags turns the flags into the tags that
 * every full load and every single-contact reload reads. LoadItems fills the list through
 * ReadContactsDirect or through a sorted item collection. OnStoreChange then replaces, re-places
 * or marks deleted single contacts under lock_. MarkFiltered records per-contact filter results in
 * shown_ for IsShown, and EventsOn picks the contacts with a birthday or anniversary on a day.
 */
#include "pim/ContactList.h"

#include <algorithm>
#include <cmath>

#include "pim/CategoryFilter.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"
#include "platform/threads/Thread.h"

namespace store = plat::store;
namespace tag = plat::store::tag;

namespace {

// The fixed order in which the chosen extra-search tags are appended; it is built once, on the
// first call.
const std::vector<std::uint32_t>& ExtraSearchOrder() {
  static const std::vector<std::uint32_t> tags = {tag::kAccount,   tag::kCustomerId,     tag::kWorkCity,
                                                  tag::kWorkState, tag::kWorkPostalCode, tag::kHomeCity,
                                                  tag::kHomeState, tag::kHomePostalCode};
  return tags;
}

std::vector<std::uint32_t> CommunicationFields() {
  // e-mail 1-3, messaging 1-3, the telephones, the messaging addresses, the
  // faxes and the web page.
  return {tag::kEmail1,         tag::kEmail2,      tag::kEmail3,
          tag::kMessaging1,     tag::kMessaging2,  tag::kMessaging3,
          tag::kMobilePhone,    tag::kWorkPhone,   tag::kWorkPhone2,
          tag::kHomePhone,      tag::kHomePhone2,  tag::kPager,
          tag::kCarPhone,       tag::kRadioPhone,  tag::kCompanyPhone,
          tag::kAssistantPhone, tag::kTextMessage, tag::kMultimediaMessage,
          tag::kWorkFax,        tag::kHomeFax,     tag::kWebPage};
}

// The cast takes every item in this list to be a COutlookMobileContact, which is what NewItem and
// both load paths create.
std::u16string FileAsOf(const COutlookMobilePIMItem& w) {
  return std::u16string(static_cast<const COutlookMobileContact&>(w).Text(tag::kFileAs).View());
}

}  // namespace

COutlookMobileContactList::COutlookMobileContactList(CPimConnection* connection,
                                                     const ContactListOptions& options)
    : COutlookMobilePIMItemList(connection, store::ItemKind::kContact), options_(options) {
  // 0x2A is kContactFileAs | kContactDefaultComm | kContactLastComm. Smart search adds 0x44
  // (kContactCompany | kContactExtraSearch), and events add 0x10 (kContactNamesEvents), so both
  // options together give 0x7E.
  std::uint32_t flags = 0x2A;
  if (options.smartSearch) flags |= 0x44;
  if (options.showEvents) flags |= 0x10;
  contactFlags_.store(flags);
}

COutlookMobileContactList::~COutlookMobileContactList() { EndLoadsAndChanges(); }

// Replaces all bits at once, including those set from the options, then marks the tags dirty, as
// LoadItems also does after adding kContactCategories.
void COutlookMobileContactList::SetContactFlags(std::uint32_t flags) {
  contactFlags_.store(flags);
  MarkTagsDirty();
}

COutlookMobilePIMItemList::ItemPtr COutlookMobileContactList::NewItem(bool append) { return MakeItem<COutlookMobileContact>(append); }

// The record id always comes first. kContactNamesEvents adds the first name and, after company and
// default communication, birthday and anniversary; kContactLastComm adds the last name and, at the
// end, the 21 communication fields. With the default 0x2A and no extra tags this gives record id,
// file-as, last name, default communication and 21 fields: 25 tags in all. The rebuild argument is
// not used.
std::vector<std::uint32_t> COutlookMobileContactList::GetTags(bool) {
  const std::uint32_t f = contactFlags_.load();
  std::vector<std::uint32_t> tags = {tag::kRecordId};
  if (f & kContactCategories) tags.push_back(tag::kCategories);
  if (f & kContactFileAs) tags.push_back(tag::kFileAs);
  if (f & kContactNamesEvents) tags.push_back(tag::kFirstName);
  if (f & kContactLastComm) tags.push_back(tag::kLastName);
  if (f & kContactCompany) tags.push_back(tag::kCompany);
  if (f & kContactDefaultComm) tags.push_back(tag::kDefaultCommunication);
  if (f & kContactNamesEvents) {
    tags.push_back(tag::kBirthday);
    tags.push_back(tag::kAnniversary);
  }
  // Tags are taken in ExtraSearchOrder's order and only when options_.extraSearchTags lists them,
  // so duplicates or other tags in the options add nothing. Smart search turns this on even after
  // SetContactFlags has cleared the flag.
  if ((f & kContactExtraSearch) || options_.smartSearch) {
    for (std::uint32_t t : ExtraSearchOrder()) {
      if (std::find(options_.extraSearchTags.begin(), options_.extraSearchTags.end(), t) !=
          options_.extraSearchTags.end())
        tags.push_back(t);
    }
  }
  if (f & kContactLastComm) {
    for (std::uint32_t t : CommunicationFields()) tags.push_back(t);
  }
  return tags;
}

DirectLoadResult COutlookMobileContactList::LoadItems(std::vector<ItemPtr>& fresh) {
  DirectLoadResult result;
  store::Store* s = StoreForLoad(result);
  if (!s) return result;
  const std::vector<std::uint32_t> tags = GetTags(false);
  const bool onlyEvents = (contactFlags_.load() & kContactOnlyEvents) != 0;
  if (useDirect_.load()) {
    std::vector<ContactPtr> contacts;
    DirectLoadOptions options;
    options.pauses = pauses_.load();
    result = ReadContactsDirect(*s, tags, keepGoing_, onlyEvents, contacts, options);
    // The direct path replaces the contents of fresh, while the collection path below appends to
    // it.
    fresh.assign(contacts.begin(), contacts.end());
    // Later single-contact reloads fetch the categories too.
    contactFlags_.fetch_or(kContactCategories);
    MarkTagsDirty();
    return result;
  }
  // Object-model path: the folder's items sorted by [FileAs]. If the sort fails, the load ends
  // with kInvalid.
  store::ItemCollection all(*s, store::kFolderContacts);
  if (!all.Sort(u"[FileAs]", false).ok()) {
    result.ok = false;
    result.status = store::Status::Fail(store::StoreError::kInvalid, "no file-as order");
    return result;
  }
  const std::size_t count = all.Count();
  if (!all.status().ok()) {
    result.ok = false;
    result.status = all.status();
    return result;
  }
  // step is a tenth of the count. With 250 contacts the thread sleeps 70 ms at items 25, 50, up to
  // 250; with fewer than 10 contacts step is 0 and there is no pause.
  const std::size_t step = count / 10;
  store::Item item;
  // Collection indices start at 1 here. Clearing keepGoing_ stops the walk between items and
  // leaves what was read so far in fresh.
  for (std::size_t i = 1; i <= count && keepGoing_.load(); ++i) {
    if (pauses_.load() && step >= 1 && i % step == 0) plat::Thread::SleepReal(70);
    // Items that fail to read or load are skipped and not counted, as are contacts with neither
    // date when only events are wanted.
    if (!all.GetItem(i, item).ok()) continue;
    auto contact = std::make_shared<COutlookMobileContact>();
    if (!contact->LoadFromStore(item, tags.data(), static_cast<int>(tags.size()), false, 0)) continue;
    if (onlyEvents && IsNoDate(contact->birthday) && IsNoDate(contact->anniversary)) continue;
    fresh.push_back(std::move(contact));
    ++result.count;
  }
  return result;
}

ContactPtr COutlookMobileContactList::Find(std::uint32_t id) const {
  return std::static_pointer_cast<COutlookMobileContact>(FindItem(id));
}

// A linear search finds the first item whose file-as sorts after the new key; inserting before it
// puts the contact after all equal keys. For example, with keys A, B, B, C a new B goes just
// before C. The caller holds lock_.
void COutlookMobileContactList::InsertSortedLocked(ItemPtr contact) {
  const std::u16string key = FileAsOf(*contact);
  auto it = std::find_if(items_.begin(), items_.end(), [&](const ItemPtr& w) {
    return store::CompareSortText(FileAsOf(*w), key) > 0;
  });
  items_.insert(it, std::move(contact));
}

void COutlookMobileContactList::OnStoreChange(std::uint32_t id, std::uint32_t message) {
  // Id 0 never names a contact, so it is ignored.
  if (id == 0) return;
  std::lock_guard<std::mutex> lock(lock_);
  const int index = IndexOfLocked(id);
  if (IsPimDeletion(message)) {
    // A deleted contact is neither removed nor changed in place: a copy marked deleted replaces
    // the pointer, so holders of the old pointer keep an unchanged object. Deletions of ids not in
    // the list are ignored.
    if (index >= 0) {
      auto copy = std::make_shared<COutlookMobileContact>(
          static_cast<const COutlookMobileContact&>(*items_[static_cast<std::size_t>(index)]));
      copy->deleted = true;  // stays linked, marked
      items_[static_cast<std::size_t>(index)] = std::move(copy);
    }
    return;
  }
  if (!IsPimCreateOrChange(message)) return;
  store::Store* s = StoreOrNull();
  if (!s) return;
  store::Item item;
  // Ids that no longer resolve, or that resolve to a non-contact item, are ignored. The reload
  // uses the current tags, so it reads categories once a direct load has set kContactCategories.
  if (!s->GetItem(id, item).ok() || item.Kind() != store::ItemKind::kContact) return;
  const std::vector<std::uint32_t> tags = GetTags(false);
  auto contact = std::make_shared<COutlookMobileContact>();
  if (!contact->LoadFromStore(item, tags.data(), static_cast<int>(tags.size()), false, 0)) return;
  const bool wasEmpty = items_.empty();
  bool move = index < 0;
  if (index >= 0) {
    auto& old = items_[static_cast<std::size_t>(index)];
    // A contact whose file-as is unchanged apart from case is swapped in at its place; a renamed
    // one is taken out and inserted again in sort order.
    move = !plat::EqualNoCase(FileAsOf(*old), FileAsOf(*contact));
    if (!move || wasEmpty) {
      old = std::move(contact);
      return;
    }
    items_.erase(items_.begin() + index);
  }
  // An empty list takes the first contact as it is; otherwise the sorted insert keeps the file-as
  // order.
  if (wasEmpty) {
    items_.push_back(std::move(contact));
  } else {
    InsertSortedLocked(std::move(contact));
  }
}

// day is an OLE date; its fraction is dropped so the whole day is matched. A date that cannot be
// converted, or a walk lock that is not obtained, adds nothing. Matches are appended to out, which
// is not cleared.
void COutlookMobileContactList::EventsOn(double day, std::vector<ContactPtr>& out) const {
  plat::LocalTime date{};
  if (!plat::FromOleDate(std::floor(day), date)) return;
  const auto lock = WalkLockUnlessLoading();
  if (!lock.owns_lock()) return;
  for (const auto& w : items_) {
    if (w->deleted) continue;
    const auto& c = static_cast<const COutlookMobileContact&>(*w);
    if (COutlookMobileContact::AnniversariesOn(c, date)) out.push_back(std::static_pointer_cast<COutlookMobileContact>(w));
  }
}

int COutlookMobileContactList::MarkFiltered(const CCategoryItemsBase* filterSet, int filterType, bool* notLoaded,
                                            bool reset, std::uint32_t id) {
  // notLoaded is written before the lock is taken, and the marking still runs on a list that is
  // not loaded.
  if (notLoaded) *notLoaded = !IsLoaded();
  std::lock_guard<std::mutex> lock(lock_);
  // A reset with id 0 drops all earlier marks. With an id, only that contact's entry is rewritten,
  // and the entries of deleted contacts stay as they were. For example, id 7 that passes sets
  // shown_[7] to true and returns 1.
  if (reset && id == 0) shown_.clear();
  int shown = 0;
  for (const auto& w : items_) {
    if (w->deleted || (id != 0 && w->id != id)) continue;
    const bool pass = PassesCategoryFilter(w->categories, filterType, filterSet);
    shown_[w->id] = pass;
    shown += pass ? 1 : 0;
  }
  return shown;
}

// Ids that were never marked count as hidden.
bool COutlookMobileContactList::IsShown(std::uint32_t id) const {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = shown_.find(id);
  return it != shown_.end() && it->second;
}

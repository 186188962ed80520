/*
 * Reads PIM records straight from the store's property databases. CPimDatabase wraps one database
 * with a cursor flag, the last status and a small ring of recent error codes. Each reader opens
 * it, walks the records from HasRecord through SeekNext and reads chosen tags per record. The
 * category helpers read the category table and the item-category association table; they count or
 * delete categories by name, and append associated names to the items' category text.
 * ReadTasksDirect and ReadContactsDirect walk their databases under one read snapshot, build
 * wrappers with store ids, optionally pause, and join categories afterwards when the tags leave
 * them out.
 */
#include "pim/DirectReader.h"

#include <algorithm>
#include <unordered_map>

#include "base/Log.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"
#include "platform/threads/Thread.h"

namespace store = plat::store;
namespace tag = plat::store::tag;

namespace {

// Sleeps only when options.pauses is set.
void Pause(const DirectLoadOptions& options, int ms) {
  if (options.pauses) plat::Thread::SleepReal(static_cast<std::uint32_t>(ms));
}

// Returns the first found value with the tag; values marked not found are passed over, so callers
// treat them like absent tags.
const store::PropValue* FindValue(const std::vector<store::PropValue>& values, std::uint32_t t) {
  for (const auto& v : values) {
    if (v.tag == t && v.found) return &v;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- CPimDatabase

void CPimDatabase::Record(const store::Status& status) {
  // last_ keeps every status, success included. Only failures enter the ring, and once kErrorRing
  // are held the oldest code is overwritten.
  last_ = status;
  if (status.ok()) return;
  errors_[errorNext_] = status.error;
  errorNext_ = (errorNext_ + 1) % kErrorRing;
  if (errorCount_ < kErrorRing) ++errorCount_;
}

std::vector<store::StoreError> CPimDatabase::Errors() const {
  std::vector<store::StoreError> out;
  // Oldest first: until the ring is full the walk starts at slot 0, afterwards at errorNext_, the
  // slot due to be overwritten next. For example, with a ring of 4 and 6 failures, errorNext_ is 2
  // and the order is slots 2, 3, 0, 1.
  const int first = errorCount_ < kErrorRing ? 0 : errorNext_;
  for (int i = 0; i < errorCount_; ++i) out.push_back(errors_[(first + i) % kErrorRing]);
  return out;
}

bool CPimDatabase::OpenDatabase(int key, std::uint32_t sortProperty, std::uint32_t sortFlags) {
  // Any open database is closed first, even when the new open then fails.
  Close();
  name_ = store::DatabaseNameOfKey(key);
  if (!store_ || name_.empty()) {
    Record(store::Status::Fail(store::StoreError::kNotFound, "no such database"));
    return false;
  }
  store::Status status = db_.Open(*store_, name_, sortProperty, sortFlags);
  // The database info, with its sort orders, is read right after opening. If either step fails,
  // the database is closed and the failure recorded.
  if (status.ok()) status = db_.Info(info_);
  Record(status);
  if (!status.ok()) {
    db_.Close();
    return false;
  }
  // The cursor starts on the first record; an empty database opens with positioned_ false.
  positioned_ = db_.SeekFirst();
  return true;
}

bool CPimDatabase::OpenWithSortOrder(int key, std::uint32_t property) {
  // Opens once just to learn the sort orders, then reopens with the order on property. Without
  // such an order the first open stays and the call still succeeds.
  if (!OpenDatabase(key)) return false;
  const int index = SortOrderWith(property);
  if (index < 0) return true;
  const store::SortOrder order = info_.sortOrders[static_cast<std::size_t>(index)];
  return OpenDatabase(key, order.tag, order.flags);
}

void CPimDatabase::Close() {
  db_.Close();
  info_ = store::DatabaseInfo{};
  positioned_ = false;
}

// Returns 0 both for a property without a sort order and for an order whose flags are 0;
// SortOrderWith tells these cases apart.
std::uint32_t CPimDatabase::SortFlagsOf(std::uint32_t property) const {
  for (const auto& o : info_.sortOrders) {
    if (o.tag == property) return o.flags;
  }
  return 0;
}

int CPimDatabase::SortOrderWith(std::uint32_t property) const {
  for (std::size_t i = 0; i < info_.sortOrders.size(); ++i) {
    if (info_.sortOrders[i].tag == property) return static_cast<int>(i);
  }
  return -1;
}

bool CPimDatabase::SeekFirst() {
  positioned_ = db_.IsOpen() && db_.SeekFirst();
  return positioned_;
}

bool CPimDatabase::SeekNext() {
  positioned_ = db_.IsOpen() && db_.SeekNext();
  return positioned_;
}

bool CPimDatabase::Read(const std::vector<std::uint32_t>& tags, std::vector<store::PropValue>& out) {
  out.clear();
  // Without a current record the read fails and records no status; a failed read records its
  // status and leaves out empty.
  if (!positioned_) return false;
  const store::Status status = db_.Read(tags, out);
  if (!status.ok()) {
    Record(status);
    out.clear();
    return false;
  }
  return true;
}

bool CPimDatabase::ReadAll(std::vector<store::PropValue>& out) {
  out.clear();
  if (!positioned_) return false;
  const store::Status status = db_.ReadAll(out);
  if (!status.ok()) {
    Record(status);
    out.clear();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- categories

bool ReadCategoryTable(store::Store& s, std::vector<CategoryRecord>& out, int maxName) {
  // Returns true even when no record could be used. Names are cut to maxName characters, and
  // records lacking an id or having an empty name are left out.
  out.clear();
  CPimDatabase db(&s);
  if (!db.OpenDatabase(kDbCategoryMain)) return false;
  std::vector<store::PropValue> values;
  for (bool more = db.HasRecord(); more; more = db.SeekNext()) {
    if (!db.Read({tag::kCategoryId, tag::kCategoryName}, values)) continue;  // a record that cannot be read is skipped
    const store::PropValue* id = FindValue(values, tag::kCategoryId);
    const store::PropValue* name = FindValue(values, tag::kCategoryName);
    if (!id || !name || name->text.empty()) continue;
    CategoryRecord r;
    r.id = id->u32;
    r.name = name->text.substr(0, static_cast<std::size_t>(maxName));
    out.push_back(std::move(r));
  }
  return true;
}

int CountCategoryUse(store::Store& s, std::u16string_view name) {
  std::vector<CategoryRecord> cats;
  // Answers 0 alike for an unknown name, an unreadable table or an unused category. The first name
  // equal ignoring case decides the id, and each association record holding that id counts once.
  if (!ReadCategoryTable(s, cats, 0x7FFFFFFF)) return 0;
  std::uint32_t catId = 0;
  bool found = false;
  for (const auto& c : cats) {
    if (plat::EqualNoCase(c.name, name)) {
      catId = c.id;
      found = true;
      break;
    }
  }
  if (!found) return 0;
  CPimDatabase db(&s);
  if (!db.OpenDatabase(kDbCategoryAssoc)) return 0;
  int n = 0;
  std::vector<store::PropValue> values;
  for (bool more = db.HasRecord(); more; more = db.SeekNext()) {
    if (!db.Read({tag::kAssocCategoryId}, values)) continue;
    const store::PropValue* c = FindValue(values, tag::kAssocCategoryId);
    if (c && c->u32 == catId) ++n;
  }
  return n;
}

bool DeleteCategoryRecord(store::Store& s, std::u16string_view name) {
  // Opens the table without CPimDatabase, so failures are only logged. Only the first record whose
  // name matches ignoring case is deleted; false means no match or a failed delete.
  store::PropertyDatabase db;
  if (!db.Open(s, store::DatabaseNameOfKey(kDbCategoryMain)).ok()) return false;
  std::vector<store::PropValue> values;
  for (bool more = db.SeekFirst(); more; more = db.SeekNext()) {
    if (!db.Read({tag::kCategoryName}, values).ok()) continue;
    const store::PropValue* n = FindValue(values, tag::kCategoryName);
    if (!n || !plat::EqualNoCase(n->text, name)) continue;
    const store::Status status = db.Delete(db.CurrentRecordId());
    if (!status.ok())
      LogFormat(u"Deleting a category from the store failed: %hs %hs", store::ErrorName(status.error),
                status.message.c_str());
    return status.ok();
  }
  return false;
}

bool AssignCategories(store::Store& s, std::vector<std::shared_ptr<COutlookMobilePIMItem>>& items) {
  std::vector<CategoryRecord> cats;
  // Names are read cut at 63 characters. An empty category table leaves every item unchanged and
  // reports success. One id may carry several names.
  if (!ReadCategoryTable(s, cats, 63)) return false;
  if (cats.empty()) return true;
  std::unordered_map<std::uint32_t, std::vector<const std::u16string*>> namesById;
  for (const auto& c : cats) namesById[c.id].push_back(&c.name);

  CPimDatabase db(&s);
  if (!db.OpenDatabase(kDbCategoryAssoc)) return false;
  // item id -> category ids, in record order
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> byItem;
  std::vector<store::PropValue> values;
  for (bool more = db.HasRecord(); more; more = db.SeekNext()) {
    if (!db.Read({tag::kAssocItemId, tag::kAssocCategoryId}, values)) continue;
    const store::PropValue* item = FindValue(values, tag::kAssocItemId);
    const store::PropValue* cat = FindValue(values, tag::kAssocCategoryId);
    // Association records with item id 0 or with missing values are skipped; the rest group
    // category ids per item.
    if (!item || !cat || item->u32 == 0) continue;
    byItem[item->u32].push_back(cat->u32);
  }
  // The association table is closed before any item is touched.
  db.Close();

  for (auto& w : items) {
    if (!w) continue;
    auto it = byItem.find(w->id);
    if (it == byItem.end()) continue;
    // Names already read with the item count as present also when the table
    // holds them cut at 63 characters.
    CCategoryItemsVariable all;
    all.Parse(w->categoryText.View());
    std::vector<std::u16string> present;
    for (int i = 0; i < all.Count(); ++i) present.emplace_back(std::u16string_view(all.Name(i)).substr(0, 63));
    // Each associated name not yet present, compared ignoring case, is appended after a ", "
    // separator. For example, text "Work" with associations to "work" and "Home" becomes "Work,
    // Home". SetCategoryText is called only when something was added.
    std::u16string text(w->categoryText.View());
    bool changed = false;
    for (std::uint32_t catId : it->second) {
      auto names = namesById.find(catId);
      if (names == namesById.end()) continue;
      for (const std::u16string* name : names->second) {
        bool known = false;
        for (const auto& p : present) known = known || plat::EqualNoCase(p, *name);
        if (known) continue;
        present.push_back(*name);
        if (!text.empty()) text += u", ";
        text += *name;
        changed = true;
      }
    }
    if (changed) w->SetCategoryText(text);
  }
  return true;
}

// ---------------------------------------------------------------- loaders

DirectLoadResult ReadTasksDirect(store::Store& s, const std::vector<std::uint32_t>& tags,
                                 const std::atomic<bool>& keepGoing,
                                 std::vector<std::shared_ptr<COutlookMobileTask>>& out,
                                 const DirectLoadOptions& options) {
  DirectLoadResult result;
  Pause(options, 50);
  // One read transaction for the whole walk: a consistent view of the volume,
  // and no transaction per record.
  store::Store::ReadSnapshot snapshot(s);
  CPimDatabase db(&s);
  if (!db.OpenDatabase(kDbTasks)) {
    result.ok = false;
    result.status = db.LastStatus();
    return result;
  }
  const std::uint32_t count = db.RecordCount();
  // With pauses on, the walk sleeps 100 ms every eighth of the records but never at the first: 800
  // tasks give pauses at 100, 200, up to 700, and fewer than 8 give none.
  const std::uint32_t step = count / 8;
  // The rich notes are read with the record (one read per record); only their
  // size is kept.
  std::vector<std::uint32_t> readTags = tags;
  readTags.push_back(tag::kRichNotes);
  std::vector<store::PropValue> values;
  std::uint32_t i = 0;
  for (bool more = db.HasRecord(); more && keepGoing.load(); more = db.SeekNext(), ++i) {
    if (step >= 1 && i % step == 0 && i > 0) Pause(options, 100);
    // Unreadable records are skipped and not counted, while i still advances.
    if (!db.Read(readTags, values) || values.empty()) continue;
    // kRichNotes was appended last, so the last value is taken as the notes and removed before the
    // task is built from the rest.
    const store::PropValue notes = values.back();
    values.pop_back();
    auto task = std::make_shared<COutlookMobileTask>();
    task->SetFromProps(values.data(), static_cast<int>(values.size()));
    // The store id is the record id OR'd with kIdBitsTask.
    task->id = db.CurrentRecordId() | store::kIdBitsTask;
    // Notes count only when found and larger than 30 bytes.
    task->hasNotes = notes.found && notes.ByteSize() > 30;
    out.push_back(std::move(task));
    ++result.count;
  }
  db.Close();
  // A record read with its Categories property has them all already; the
  // tables are joined only when the tag list leaves them out.
  if (std::find(tags.begin(), tags.end(), tag::kCategories) == tags.end()) {
    std::vector<std::shared_ptr<COutlookMobilePIMItem>> items(out.begin(), out.end());
    AssignCategories(s, items);  // without the tables the tasks keep the categories they read
  }
  return result;
}

DirectLoadResult ReadContactsDirect(store::Store& s, const std::vector<std::uint32_t>& tags,
                                    const std::atomic<bool>& keepGoing, bool onlyEvents,
                                    std::vector<std::shared_ptr<COutlookMobileContact>>& out,
                                    const DirectLoadOptions& options) {
  DirectLoadResult result;
  Pause(options, 50);
  // One read transaction for the whole walk: a consistent view of the volume,
  // and no transaction per record.
  store::Store::ReadSnapshot snapshot(s);
  CPimDatabase db(&s);
  if (!db.OpenDatabase(kDbContacts)) {
    result.ok = false;
    result.status = db.LastStatus();
    return result;
  }
  // File-as order is used only when the database defines it with non-zero flags. If reopening in
  // that order fails, the default order is tried, and the load stops only when both fail.
  const std::uint32_t flags = db.SortFlagsOf(tag::kFileAs);
  if (db.SortOrderWith(tag::kFileAs) >= 0 && flags != 0) {
    if (!db.OpenDatabase(kDbContacts, tag::kFileAs, flags) && !db.OpenDatabase(kDbContacts)) {
      result.ok = false;
      result.status = db.LastStatus();
      return result;
    }
  }
  const std::uint32_t count = db.RecordCount();
  // Up to 200 records pause every quarter and more pause every tenth, counting from record 0: 120
  // contacts pause at 0, 30, 60 and 90, 1000 pause every 100, and fewer than 4 never pause.
  const std::uint32_t step = count <= 200 ? count / 4 : count / 10;
  std::vector<store::PropValue> values;
  std::uint32_t i = 0;
  for (bool more = db.HasRecord(); more && keepGoing.load(); more = db.SeekNext(), ++i) {
    if (step >= 1 && i % step == 0) Pause(options, 70);
    if (!db.Read(tags, values) || values.empty()) continue;
    auto contact = std::make_shared<COutlookMobileContact>();
    contact->SetFromProps(values.data(), static_cast<int>(values.size()));
    // The store id is the record id OR'd with kIdBitsContact.
    contact->id = db.CurrentRecordId() | store::kIdBitsContact;
    // When only events are wanted, a contact without birthday or anniversary is dropped after
    // being read and is not counted.
    if (onlyEvents && IsNoDate(contact->birthday) && IsNoDate(contact->anniversary)) continue;
    out.push_back(std::move(contact));
    ++result.count;
  }
  db.Close();
  // Categories are joined from the tables only when the tags leave out kCategories; a failure
  // there is ignored and the contacts are kept.
  if (std::find(tags.begin(), tags.end(), tag::kCategories) == tags.end()) {
    std::vector<std::shared_ptr<COutlookMobilePIMItem>> items(out.begin(), out.end());
    AssignCategories(s, items);
  }
  return result;
}

// Face one of the PIM store: property databases by name, read and written record
// by record. The item databases ("Appointments Database", "Tasks Database",
// "Contacts Database") hold the same records and tags as the object model; a
// record's automatic id with the kind's bits is the item id. "CategoryMainDB"
// (kCategoryId, kCategoryName, kCategoryFlag) and "CategoryAssocDB"
// (kAssocItemId, kAssocCategoryId) are the category tables. The other names of
// the volume ("\SimEntries", "clog.db", "PIMNamedPropVals", "PIMNamedPropTags",
// "PIMNamedPropValsIndexed", "speed.db") exist as empty generic databases.
//
//   PropertyDatabase db;
//   Store::ReadSnapshot snapshot(store);      // one consistent state for a load
//   if (db.Open(store, u"Contacts Database", tag::kFileAs, kSortCaseInsensitive)) {
//     for (bool ok = db.SeekFirst(); ok; ok = db.SeekNext()) db.Read(tags, values);
//   }
//
// The record list is taken when the database is opened (and at SeekFirst);
// records deleted meanwhile are skipped, records added meanwhile are not seen
// until the next SeekFirst. Database names compare without case.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/Store.h"
#include "platform/store/StoreTypes.h"

namespace plat::store {

namespace detail {
struct Conn;
}

// Sort flags.
constexpr std::uint32_t kSortDescending = 0x1;
constexpr std::uint32_t kSortCaseInsensitive = 0x2;  // texts by CompareSortText
constexpr std::uint32_t kSortUnknownFirst = 0x4;     // records without the property first

struct SortOrder {
  PropTag tag = 0;
  std::uint32_t flags = 0;
  friend bool operator==(const SortOrder&, const SortOrder&) = default;
};

struct DatabaseInfo {
  std::u16string name;
  std::uint32_t recordCount = 0;
  // The sort orders the database defines ("Contacts Database": file-as without
  // case; "Appointments Database": start; "Tasks Database": due date;
  // "CategoryMainDB": name without case).
  std::vector<SortOrder> sortOrders;
};

// The names of the volume's databases, by the program's key 0..10 (empty for
// any other key).
std::u16string DatabaseNameOfKey(int key);

class PropertyDatabase {
 public:
  PropertyDatabase() = default;
  ~PropertyDatabase() = default;

  // Opens a database by name with an optional sort order (tag 0: record order,
  // i.e. by automatic id). kNotFound for a name the volume does not have.
  Status Open(Store& store, std::u16string_view name, PropTag sortTag = 0, std::uint32_t sortFlags = 0);
  void Close();
  bool IsOpen() const { return store_ != nullptr; }

  Status Info(DatabaseInfo& out) const;
  std::uint32_t RecordCount() const { return static_cast<std::uint32_t>(records_.size()); }

  // Moves to the first / next record; false when there is none.
  bool SeekFirst();
  bool SeekNext();
  // The current record's automatic id (0 when none).
  std::uint32_t CurrentRecordId() const;

  // Reads the current record: one value per asked tag (found or not), or every
  // property of the record (derived ones like kCategories and kRichNotes for item
  // records included). kNotFound when the record is gone.
  Status Read(const std::vector<PropTag>& tags, std::vector<PropValue>& out) const;
  Status ReadAll(std::vector<PropValue>& out) const;

  // Writes properties to a record (recordId 0: a new record, whose id comes back
  // in recordId). Item records are written exactly as SaveItem writes them (change
  // log included). Automatic-id tags cannot be written (kReadOnly).
  Status Write(std::uint32_t& recordId, const std::vector<PropValue>& values);
  // Deletes a record (an item record as DeleteItem does). Writing or deleting a
  // "CategoryAssocDB" record reports its item as changed.
  Status Delete(std::uint32_t recordId);

 private:
  Status AssocItems(detail::Conn* c, std::uint32_t rec, std::vector<ItemId>& out) const;
  Status ReadItem(ItemKind kind, const std::vector<PropTag>& tags, std::vector<PropValue>& out) const;
  Status LogItemChanges(detail::Conn* c, std::vector<ItemId>& items) const;
  Store* store_ = nullptr;
  std::int64_t dbId_ = 0;
  std::u16string name_;
  SortOrder sort_;
  std::vector<std::uint32_t> records_;
  std::size_t pos_ = 0;
  bool positioned_ = false;
};

}  // namespace plat::store

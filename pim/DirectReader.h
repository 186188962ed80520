// Direct reading of the store's property databases ("pim.vol"): the bulk
// loads of the task and contact lists and the category tables.
//
// CPimDatabase opens one database of the volume by key (0..10, the names of
// plat::store::DatabaseNameOfKey) and walks it record by record. The readers
// fill the same wrappers through the same SetFromProps as the object-model
// loaders, so the two paths give the same lists: tasks get the record's
// automatic id with 0xC0000000, contacts with 0x80000000, and both get their
// categories joined in memory from "CategoryMainDB" and "CategoryAssocDB".
//
// Threads: a CPimDatabase belongs to the thread that made it (the store gives
// each thread its own connection). The readers run on a list's loader thread
// under the list's lock (see ItemList.h); they stop between records when
// keepGoing is cleared.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pim/PimItem.h"
#include "platform/store/PropertyDatabase.h"
#include "platform/store/Store.h"

// Database keys.
inline constexpr int kDbAppointments = 0;
inline constexpr int kDbTasks = 1;
inline constexpr int kDbContacts = 2;
inline constexpr int kDbSimEntries = 3;
inline constexpr int kDbCategoryMain = 4;
inline constexpr int kDbCategoryAssoc = 5;

class CPimDatabase {
 public:
  static constexpr int kErrorRing = 64;

  explicit CPimDatabase(plat::store::Store* store) : store_(store) {}
  ~CPimDatabase() { Close(); }
  CPimDatabase(const CPimDatabase&) = delete;
  CPimDatabase& operator=(const CPimDatabase&) = delete;

  // Opens the keyed database, with a single-property sort order when
  // sortProperty is not 0, and seeks to its first record.
  bool OpenDatabase(int key, std::uint32_t sortProperty = 0, std::uint32_t sortFlags = 0);
  // Opens it with its own sort order that holds the property (SortOrderWith).
  bool OpenWithSortOrder(int key, std::uint32_t property);
  void Close();
  bool IsOpen() const { return db_.IsOpen(); }
  const plat::store::DatabaseInfo& Info() const { return info_; }
  std::uint32_t RecordCount() const { return db_.IsOpen() ? db_.RecordCount() : 0; }
  // The sort flags of the first sort order on the property (0 when none).
  std::uint32_t SortFlagsOf(std::uint32_t property) const;
  // Index of the first sort order on the property, -1 when none.
  int SortOrderWith(std::uint32_t property) const;
  bool SeekFirst();
  bool SeekNext();
  bool HasRecord() const { return positioned_; }
  std::uint32_t CurrentRecordId() const { return db_.CurrentRecordId(); }
  bool Read(const std::vector<std::uint32_t>& tags, std::vector<plat::store::PropValue>& out);
  bool ReadAll(std::vector<plat::store::PropValue>& out);

  // The last platform errors (newest last), at most kErrorRing.
  std::vector<plat::store::StoreError> Errors() const;
  const plat::store::Status& LastStatus() const { return last_; }

 private:
  void Record(const plat::store::Status& status);

  plat::store::Store* store_;
  plat::store::PropertyDatabase db_;
  plat::store::DatabaseInfo info_;
  std::u16string name_;
  bool positioned_ = false;
  plat::store::StoreError errors_[kErrorRing] = {};
  int errorCount_ = 0;
  int errorNext_ = 0;
  plat::store::Status last_;
};

struct CategoryRecord {
  std::uint32_t id = 0;
  std::u16string name;
};

// The named records of "CategoryMainDB" (names cut at maxName characters).
// False when the table cannot be read.
bool ReadCategoryTable(plat::store::Store& store, std::vector<CategoryRecord>& out, int maxName);
// Counts the items of the first category whose name equals name without case.
int CountCategoryUse(plat::store::Store& store, std::u16string_view name);
// Deletes the record of the first category whose name equals name without
// case from "CategoryMainDB". False when there is none or the store refuses.
bool DeleteCategoryRecord(plat::store::Store& store, std::u16string_view name);
// Adds to every wrapper the names of its associations, in list order (a name
// already there is not added again). False when the tables cannot be read
// (the wrappers keep what they have).
bool AssignCategories(plat::store::Store& store, std::vector<std::shared_ptr<COutlookMobilePIMItem>>& items);

// How a direct load went.
struct DirectLoadResult {
  int count = 0;
  bool ok = true;  // false: the store or a database could not be read
  plat::store::Status status;
};

// Pauses between records give the user interface the processor; tests and
// benchmarks switch them off.
struct DirectLoadOptions {
  bool pauses = true;
};

// Reads "Tasks Database" into new task wrappers appended to out.
DirectLoadResult ReadTasksDirect(plat::store::Store& store, const std::vector<std::uint32_t>& tags,
                                 const std::atomic<bool>& keepGoing,
                                 std::vector<std::shared_ptr<COutlookMobileTask>>& out,
                                 const DirectLoadOptions& options = {});
// Reads "Contacts Database" (in file-as order when the database sorts by it).
// onlyEvents keeps only contacts with a birthday or an anniversary.
DirectLoadResult ReadContactsDirect(plat::store::Store& store, const std::vector<std::uint32_t>& tags,
                                    const std::atomic<bool>& keepGoing, bool onlyEvents,
                                    std::vector<std::shared_ptr<COutlookMobileContact>>& out,
                                    const DirectLoadOptions& options = {});

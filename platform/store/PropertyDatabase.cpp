/*
 * Gives cursor-style access to one named database of the store. Open resolves the name to a
 * database id, and SeekFirst takes a snapshot of its record ids in the requested order. SeekNext
 * walks that snapshot, while Read, ReadAll, Write and Delete act on records by id. Databases that
 * detail::KindOfDb maps to an item kind are read and written through Item and the store's item
 * load and save; the others are handled as raw property records. Writing or deleting a category
 * association record logs a modified change for the items it points at, before and after the
 * change.
 */
#include "platform/store/PropertyDatabase.h"

#include <algorithm>

#include "platform/store/ItemAccess.h"
#include "platform/store/Statement.h"
#include "platform/store/StoreImpl.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"

namespace plat::store {

using detail::Conn;
using detail::Statement;
using detail::Tx;

// Keys 0 to 10 map to fixed database names by position; any other key gives an empty string.
std::u16string DatabaseNameOfKey(int key) {
  static const char16_t* const kNames[] = {
      u"Appointments Database", u"Tasks Database",          u"Contacts Database", u"\\SimEntries",
      u"CategoryMainDB",        u"CategoryAssocDB",         u"clog.db",           u"PIMNamedPropVals",
      u"PIMNamedPropTags",      u"PIMNamedPropValsIndexed", u"speed.db"};
  if (key < 0 || key > 10) return {};
  return kNames[key];
}

namespace {

// The sort orders Info reports for a database; SeekFirst orders by the sort given to Open, not by
// these.
std::vector<SortOrder> SortOrdersOf(int db) {
  switch (db) {
    case detail::kDbContacts:
      return {{tag::kFileAs, kSortCaseInsensitive}};
    case detail::kDbAppointments:
      return {{tag::kStart, 0}};
    case detail::kDbTasks:
      return {{tag::kDueDate, 0}};
    case detail::kDbCategoryMain:
      return {{tag::kCategoryName, kSortCaseInsensitive}};
    default:
      return {};
  }
}

Status ResolveName(Conn* c, std::u16string_view name, std::int64_t& db) {
  Status s;
  // Every row is read; the first name equal without case, in id order, wins, and db stays 0 when
  // none matches.
  Statement st(c, "SELECT id, name FROM dbs ORDER BY id", &s);
  if (!st) return s;
  db = 0;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    if (db == 0 && EqualNoCase(st.Text(1), name)) db = st.Int64(0);
  }
  if (rc != SQLITE_DONE) return st.Failure(rc, "open database");
  if (db == 0) return Status::Fail(StoreError::kNotFound, "no database \"" + ToUtf8(name) + "\"");
  return Status::Ok();
}

// One record's sort key: has is false when the record has no value for the sort tag; num holds
// numeric values and text holds text ones.
struct SortRow {
  std::uint32_t id;
  bool has;
  std::int64_t num;
  std::u16string text;
};

}  // namespace

// The item an association record points at (an item's categories change with it).
Status PropertyDatabase::AssocItems(detail::Conn* c, std::uint32_t rec, std::vector<ItemId>& out) const {
  std::vector<PropValue> values;
  Status s = store_->impl().LoadRecordProps(c, rec, values);
  if (!s) return s;
  for (const PropValue& v : values)
    if (v.tag == tag::kAssocItemId && KindOfItemId(v.u32) != ItemKind::kNone) out.push_back(v.u32);
  return Status::Ok();
}

Status PropertyDatabase::LogItemChanges(detail::Conn* c, std::vector<ItemId>& items) const {
  // Sorting and removing duplicates logs each item once, even when both the old and the new
  // association point at it.
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  for (ItemId id : items) {
    int db = 0;
    Status s = store_->impl().RecordDb(c, RecordIdOf(id), db);
    // Items whose record is gone, or whose record belongs to a different database than their kind,
    // are skipped silently.
    if (s.error == StoreError::kNotFound || (s && db != detail::DbOfKind(KindOfItemId(id)))) continue;
    if (!s) return s;
    if (!(s = store_->impl().LogChange(c, id, Store::Impl::kChangeModified))) return s;
  }
  return Status::Ok();
}

Status PropertyDatabase::Open(Store& store, std::u16string_view name, PropTag sortTag,
                              std::uint32_t sortFlags) {
  // Closing first means a failed Open leaves the object closed.
  Close();
  if (name.empty()) return Status::Fail(StoreError::kNotFound, "no database name");
  Status s;
  Conn* c = store.impl().GetConn(s);
  if (!c) return s;
  std::int64_t db = 0;
  if (!(s = ResolveName(c, name, db))) return s;
  store_ = &store;
  dbId_ = db;
  name_ = name;
  sort_ = {sortTag, sortFlags};
  SeekFirst();  // an empty database opens with no current record
  return Status::Ok();
}

void PropertyDatabase::Close() {
  store_ = nullptr;
  dbId_ = 0;
  records_.clear();
  pos_ = 0;
  positioned_ = false;
}

Status PropertyDatabase::Info(DatabaseInfo& out) const {
  if (!store_) return Status::Fail(StoreError::kNotFound, "database not open");
  out.name = name_;
  // The count is that of the last SeekFirst snapshot, not a fresh query.
  out.recordCount = static_cast<std::uint32_t>(records_.size());
  out.sortOrders = SortOrdersOf(static_cast<int>(dbId_));
  return Status::Ok();
}

bool PropertyDatabase::SeekFirst() {
  // Each call rebuilds the snapshot from the store and moves to the first record, so it also picks
  // up records written since Open.
  records_.clear();
  pos_ = 0;
  positioned_ = false;
  if (!store_) return false;
  Status s;
  Conn* c = store_->impl().GetConn(s);
  if (!c) return false;
  Tx tx(c, false);
  if (!tx.Begin()) return false;
  // No sort tag, or an automatic-id tag, orders by record id; kSortDescending then simply reverses
  // that order.
  if (sort_.tag == 0 || TypeOf(sort_.tag) == kTypeAutoId) {
    Statement st(c, "SELECT id FROM records WHERE db = ? ORDER BY id", &s);
    if (!st) return false;
    st.Bind(1, dbId_);
    while (st.Step() == SQLITE_ROW) records_.push_back(static_cast<std::uint32_t>(st.Int64(0)));
    if (sort_.flags & kSortDescending) std::reverse(records_.begin(), records_.end());
  } else {
    std::vector<SortRow> rows;
    {
      // The LEFT JOIN keeps records without the sort property, with a null tag column.
      Statement st(
          c,
          "SELECT r.id, p.tag, p.num, p.txt FROM records r LEFT JOIN props p ON p.rec = r.id AND p.tag = ?"
          " WHERE r.db = ? ORDER BY r.id",
          &s);
      if (!st) return false;
      st.Bind(1, sort_.tag).Bind(2, dbId_);
      while (st.Step() == SQLITE_ROW) {
        SortRow r{static_cast<std::uint32_t>(st.Int64(0)), !st.IsNull(1), st.Int64(2), {}};
        if (r.has && TypeOf(sort_.tag) == kTypeText) r.text = st.Text(3);
        rows.push_back(std::move(r));
      }
    }
    const bool text = TypeOf(sort_.tag) == kTypeText;
    const bool noCase = (sort_.flags & kSortCaseInsensitive) != 0;
    const bool desc = (sort_.flags & kSortDescending) != 0;
    const bool unknownFirst = (sort_.flags & kSortUnknownFirst) != 0;
    const bool signedNum = TypeOf(sort_.tag) == kTypeI32;
    std::stable_sort(rows.begin(), rows.end(), [&](const SortRow& a, const SortRow& b) {
      // Records without a value go last, or first with kSortUnknownFirst, whatever kSortDescending
      // says.
      if (a.has != b.has) return unknownFirst ? !a.has : a.has;
      if (!a.has) return false;
      int cmp = 0;
      if (text) {
        // Case-sensitive text is compared code unit by code unit.
        cmp = noCase ? CompareSortText(a.text, b.text) : a.text.compare(b.text);
      } else if (signedNum) {
        // Read as signed 32-bit, so values stored with the high bit set order as negatives.
        auto x = static_cast<std::int32_t>(a.num), y = static_cast<std::int32_t>(b.num);
        cmp = x < y ? -1 : (x > y ? 1 : 0);
      } else {
        cmp = a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
      }
      // Equal keys keep id order because the sort is stable and the rows arrived ordered by id.
      return desc ? cmp > 0 : cmp < 0;
    });
    for (const SortRow& r : rows) records_.push_back(r.id);
  }
  positioned_ = !records_.empty();
  // True when the snapshot is non-empty, leaving the cursor on its first record.
  return positioned_ && pos_ < records_.size();
}

bool PropertyDatabase::SeekNext() {
  if (!store_ || !positioned_) return false;
  // Stepping past the last record leaves the cursor unpositioned; only SeekFirst restarts it.
  if (pos_ + 1 >= records_.size()) {
    pos_ = records_.size();
    positioned_ = false;
    return false;
  }
  ++pos_;
  return true;
}

std::uint32_t PropertyDatabase::CurrentRecordId() const {
  // 0 means no current record; ReadItem and ReadAll treat it as kNotFound.
  if (!store_ || !positioned_ || pos_ >= records_.size()) return 0;
  return records_[pos_];
}

Status PropertyDatabase::Read(const std::vector<PropTag>& tags, std::vector<PropValue>& out) const {
  const ItemKind kind = detail::KindOfDb(static_cast<int>(dbId_));
  // Item databases are read through the loaded Item, so derived tags are answered.
  if (kind != ItemKind::kNone) return ReadItem(kind, tags, out);
  std::vector<PropValue> all;
  Status s = ReadAll(all);
  if (!s) return s;
  out.clear();
  out.reserve(tags.size());
  std::uint32_t rec = CurrentRecordId();
  for (PropTag t : tags) {
    PropValue v;
    v.tag = t;
    // Automatic-id tags answer the current record id whether or not they are stored.
    if (TypeOf(t) == kTypeAutoId) {
      v = PropValue::U32(t, rec);
    } else {
      // The first stored value with the tag wins; a tag that is not found stays a value with only
      // its tag set.
      for (const PropValue& a : all)
        if (a.tag == t) {
          v = a;
          break;
        }
    }
    out.push_back(std::move(v));
  }
  return Status::Ok();
}

// An item record's asked values as ReadAll gives them, reading only the
// parts of the item the tags need (the categories only for kCategories, the
// pattern only for kIsRecurring).
Status PropertyDatabase::ReadItem(ItemKind kind, const std::vector<PropTag>& tags,
                                  std::vector<PropValue>& out) const {
  out.clear();
  const std::uint32_t rec = CurrentRecordId();
  if (rec == 0) return Status::Fail(StoreError::kNotFound, "no current record");
  // Categories and the pattern are loaded only when an asked tag needs them.
  unsigned parts = 0;
  for (PropTag t : tags) {
    if (t == tag::kCategories) parts |= Store::Impl::kLoadCategories;
    if (t == tag::kIsRecurring) parts |= Store::Impl::kLoadPattern;
  }
  Status s;
  Conn* c = store_->impl().GetConn(s);
  if (!c) return s;
  Tx tx(c, false);
  if (!(s = tx.Begin())) return s;
  Item item;
  if (!(s = store_->impl().LoadItem(c, MakeItemId(kind, rec), item, parts))) return s;
  const auto& props = Item::Access::Props(item);
  out.reserve(tags.size());
  for (PropTag t : tags) {
    const PropValue* v = nullptr;
    if (TypeOf(t) == kTypeAutoId) {
      out.push_back(PropValue::U32(t, rec));
      continue;
    }
    // For contacts these two tags are read straight from the stored map, bypassing the derivation
    // in Find.
    if (kind == ItemKind::kContact && (t == tag::kIsRecurring || t == tag::kDuration)) {
      // A contact has no derived recurrence or duration (see Item::AllProps).
      auto it = props.find(t);
      if (it != props.end()) v = &it->second;
    } else {
      v = item.Find(t);
    }
    if (v) {
      out.push_back(*v);
    } else {
      PropValue missing;
      missing.tag = t;
      out.push_back(std::move(missing));
    }
  }
  return Status::Ok();
}

Status PropertyDatabase::ReadAll(std::vector<PropValue>& out) const {
  out.clear();
  std::uint32_t rec = CurrentRecordId();
  if (rec == 0) return Status::Fail(StoreError::kNotFound, "no current record");
  Status s;
  Conn* c = store_->impl().GetConn(s);
  if (!c) return s;
  Tx tx(c, false);
  if (!(s = tx.Begin())) return s;
  ItemKind kind = detail::KindOfDb(static_cast<int>(dbId_));
  // Item records come back as Item::AllProps gives them: derived values included, ordered by tag.
  if (kind != ItemKind::kNone) {
    Item item;
    if (!(s = store_->impl().LoadItem(c, MakeItemId(kind, rec), item))) return s;
    out = item.AllProps();
    return Status::Ok();
  }
  int db = 0;
  if (!(s = store_->impl().RecordDb(c, rec, db))) return s;
  if (!(s = store_->impl().LoadRecordProps(c, rec, out))) return s;
  // Automatic ids are the record's own.
  for (PropValue& v : out)
    if (TypeOf(v.tag) == kTypeAutoId) v.u32 = rec;
  // Category records always carry kCategoryId; when it is not stored, the record id is added and
  // the list is sorted by tag again.
  if (dbId_ == detail::kDbCategoryMain) {
    auto has =
        std::any_of(out.begin(), out.end(), [](const PropValue& v) { return v.tag == tag::kCategoryId; });
    if (!has) {
      out.push_back(PropValue::U32(tag::kCategoryId, rec));
      std::sort(out.begin(), out.end(), [](const PropValue& a, const PropValue& b) { return a.tag < b.tag; });
    }
  }
  return Status::Ok();
}

Status PropertyDatabase::Write(std::uint32_t& recordId, const std::vector<PropValue>& values) {
  if (!store_) return Status::Fail(StoreError::kNotFound, "database not open");
  Status s;
  Conn* c = store_->impl().GetConn(s);
  if (!c) return s;
  // One write transaction covers the load, the change, any change logging and the save; recordId
  // is updated only after the commit succeeds.
  Tx tx(c, true);
  if (!(s = tx.Begin())) return s;
  ItemKind kind = detail::KindOfDb(static_cast<int>(dbId_));
  if (kind != ItemKind::kNone) {
    Item item;
    // recordId 0 creates a new item; otherwise the existing item is loaded and the values are
    // applied over it, so properties not mentioned are kept.
    if (recordId == 0) {
      if (!(s = store_->CreateItem(kind, item))) return s;
    } else if (!(s = store_->impl().LoadItem(c, MakeItemId(kind, recordId), item))) {
      return s;
    }
    // A rejected value returns before the save, leaving the transaction uncommitted.
    if (!(s = item.SetProps(values))) return s;
    if (!(s = store_->impl().SaveItemTx(c, item))) return s;
    if (!(s = tx.Commit())) return s;
    recordId = RecordIdOf(item.Id());
    return Status::Ok();
  }
  std::uint32_t rec = recordId;
  std::vector<ItemId> touched;
  // For association records, the items pointed at before the write are collected first and those
  // after it are added, so both the old and the new items get a modified change.
  if (dbId_ == detail::kDbCategoryAssoc && rec != 0 && !(s = AssocItems(c, rec, touched))) return s;
  if (!(s = store_->impl().WriteRecordProps(c, static_cast<int>(dbId_), rec, values))) return s;
  if (dbId_ == detail::kDbCategoryAssoc) {
    if (!(s = AssocItems(c, rec, touched))) return s;
    if (!(s = LogItemChanges(c, touched))) return s;
  }
  if (!(s = tx.Commit())) return s;
  recordId = rec;
  return Status::Ok();
}

Status PropertyDatabase::Delete(std::uint32_t recordId) {
  if (!store_) return Status::Fail(StoreError::kNotFound, "database not open");
  Status s;
  Conn* c = store_->impl().GetConn(s);
  if (!c) return s;
  Tx tx(c, true);
  if (!(s = tx.Begin())) return s;
  ItemKind kind = detail::KindOfDb(static_cast<int>(dbId_));
  if (kind != ItemKind::kNone) {
    if (!(s = store_->impl().DeleteItemTx(c, MakeItemId(kind, recordId)))) return s;
  } else {
    int db = 0;
    if (!(s = store_->impl().RecordDb(c, recordId, db))) return s;
    // A record of another database is refused as kNotFound instead of being deleted.
    if (db != dbId_) return Status::Fail(StoreError::kNotFound, "record of another database");
    std::vector<ItemId> touched;
    // The associated items are read before the record is deleted, since afterwards they cannot be
    // found; for other databases touched stays empty and LogItemChanges does nothing.
    if (dbId_ == detail::kDbCategoryAssoc && !(s = AssocItems(c, recordId, touched))) return s;
    if (!(s = store_->impl().DeleteRecordTx(c, recordId))) return s;
    if (!(s = LogItemChanges(c, touched))) return s;
  }
  return tx.Commit();
}

}  // namespace plat::store

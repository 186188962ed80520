// Basic types of the PIM store: property tags and values, item kinds, folders,
// change messages and the status every store call returns.
//
// A property tag is a 32-bit number: the property id in the high 16 bits and
// the value type in the low 16 bits (0x0020001F = id 0x20, text). Both faces of
// the store (the property databases and the object model) use the same tags for
// the same records.
//
// Dates. Properties of type FileTime (0x0040) hold the LOCAL wall-clock time of
// the date as 100 ns ticks since 1 January 1601 (no time zone applied), so that
// a file time and the program's OLE date of the same moment convert into each
// other exactly: use OleToStoreTime / StoreTimeToOle below. Recurrence patterns
// and occurrences are OLE dates (local time) as well.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/Time.h"

namespace plat::store {

using plat::FileTime;
using plat::kFileTimePerDay;
using plat::kFileTimePerSecond;
using plat::OleDate;
using PropTag = std::uint32_t;
using ItemId = std::uint32_t;  // 0 = not in the store

// Value types (the low 16 bits of a tag).
enum PropType : std::uint16_t {
  kTypeI32 = 0x0003,       // signed 32-bit
  kTypeBool = 0x000B,      // yes/no (u32 0 or 1)
  kTypeU32 = 0x0013,       // unsigned 32-bit
  kTypeText = 0x001F,      // UTF-16 text
  kTypeFileTime = 0x0040,  // FileTime (local wall clock, see above)
  kTypeStream = 0x0064,    // bytes
  kTypeAutoId = 0x0066,    // the record's automatic id (read only; always the plain id)
};
constexpr std::uint16_t TypeOf(PropTag tag) { return static_cast<std::uint16_t>(tag & 0xFFFF); }
constexpr std::uint16_t IdOf(PropTag tag) { return static_cast<std::uint16_t>(tag >> 16); }
constexpr PropTag MakeTag(std::uint16_t id, std::uint16_t type) { return (PropTag(id) << 16) | type; }
// Whether the type is one of the seven above.
bool IsKnownType(std::uint16_t type);

// One property value. `found` is false when the record has no such property
// (reads return one value per asked tag, in the asked order, found or not).
// Numbers (I32, U32, Bool, AutoId) live in u32 (I32 as two's complement: use
// AsI32()), file times in fileTime, texts in text, streams in bytes.
struct PropValue {
  PropTag tag = 0;
  bool found = false;
  std::uint32_t u32 = 0;
  FileTime fileTime = 0;
  std::u16string text;
  std::string bytes;

  std::int32_t AsI32() const { return static_cast<std::int32_t>(u32); }
  bool AsBool() const { return u32 != 0; }
  // Size in bytes as the store reports it: texts count their UTF-16 code units
  // plus the terminator (2 bytes each), streams their bytes, other types 4
  // (8 for file times). 0 when not found.
  std::uint32_t ByteSize() const;

  static PropValue Text(PropTag tag, std::u16string_view value);
  static PropValue U32(PropTag tag, std::uint32_t value);
  static PropValue I32(PropTag tag, std::int32_t value);
  static PropValue Bool(PropTag tag, bool value);
  static PropValue Time(PropTag tag, FileTime value);
  static PropValue Date(PropTag tag, OleDate value);  // through OleToStoreTime
  static PropValue Stream(PropTag tag, std::string value);
  friend bool operator==(const PropValue&, const PropValue&) = default;
};

// OLE date (local) <-> store file time (local wall clock). False for dates out of
// range (NaN, years outside 1601..9999).
bool OleToStoreTime(OleDate date, FileTime& out);
bool StoreTimeToOle(FileTime time, OleDate& out);
// The program's "no date": 949998.0 (1 January 4501).
constexpr OleDate kNoDate = 949998.0;

// Item kinds (the store's numbers).
enum class ItemKind : std::uint32_t { kNone = 0, kAppointment = 1, kContact = 2, kTask = 3 };
// Default folders (the store's numbers). A folder id reads as its number
// wherever a number is wanted (messages, logs); the store's calls take only
// a FolderId, so a plain number has to be named first (FolderIdOf).
enum FolderId : std::uint32_t {
  kFolderNone = 0,
  kFolderCalendar = 9,
  kFolderContacts = 10,
  kFolderTasks = 13,
  kFolderInfrared = 102,
};
// The folder of a store number; kFolderNone for any other number.
FolderId FolderIdOf(std::uint32_t number);
FolderId FolderOfKind(ItemKind kind);  // calendar, contacts, tasks; kFolderNone for kNone
ItemKind KindOfFolder(FolderId folder);

// Item ids: the record's automatic id with the kind's high bits.
constexpr ItemId kIdBitsAppointment = 0x40000000;
constexpr ItemId kIdBitsContact = 0x80000000;
constexpr ItemId kIdBitsTask = 0xC0000000;
constexpr ItemId kIdBitsMask = 0xC0000000;
ItemId MakeItemId(ItemKind kind, std::uint32_t recordId);  // 0 for kNone
constexpr std::uint32_t RecordIdOf(ItemId id) { return id & ~kIdBitsMask; }
ItemKind KindOfItemId(ItemId id);  // kNone for 0 or ids without kind bits

// Change messages delivered to a ChangeSink (the numbers the program expects).
constexpr std::uint32_t kMsgCreatedLocal = 0x8100;
constexpr std::uint32_t kMsgDeletedLocal = 0x8101;
constexpr std::uint32_t kMsgChangedLocal = 0x8102;
constexpr std::uint32_t kMsgCreatedRemote = 0x8105;
constexpr std::uint32_t kMsgDeletedRemote = 0x8106;
constexpr std::uint32_t kMsgChangedRemote = 0x8107;
// Folder notification modes: 0 none, 3 local and remote changes.
constexpr std::uint32_t kNotifyNone = 0;
constexpr std::uint32_t kNotifyAll = 3;

// Result of every store call.
enum class StoreError {
  kOk = 0,
  kNotFound,     // no such item, record, database or occurrence
  kInvalid,      // bad argument: unknown tag type, absurd pattern, bad restriction text
  kCorrupt,      // pim.vol is not a database, truncated or damaged (the file is left alone)
  kBusy,         // another process held the store longer than the busy time-out
  kIo,           // the file cannot be created or opened, disk full ...
  kReadOnly,     // the property cannot be written (automatic ids, derived values)
  kNotLoggedOn,  // no store
};
struct Status {
  StoreError error = StoreError::kOk;
  std::string message;  // for the log and for the user; empty when ok

  bool ok() const { return error == StoreError::kOk; }
  explicit operator bool() const { return ok(); }
  static Status Ok() { return {}; }
  static Status Fail(StoreError e, std::string text) { return {e, std::move(text)}; }
};
const char* ErrorName(
    StoreError error);  // "ok", "not-found", "invalid", "corrupt", "busy", "io", "read-only", "not-logged-on"

// The collation of file-as names and other sorted texts: ICU collation of the
// process's locale, without case (secondary strength). The contact list sorts
// with this same function so that the store's sort order and the list's agree.
// Thread-safe.
int CompareSortText(std::u16string_view a, std::u16string_view b);

}  // namespace plat::store

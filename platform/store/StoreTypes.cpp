/*
 * Implements the store's value helpers: tag type checks, building and sizing PropValue, exact
 * conversion between OLE dates and local file times, mapping among item kinds, folder numbers and
 * kinded item ids, error names, and sort-text comparison. Only CompareSortText keeps state, one
 * lazily built collator per thread.
 */
#include "platform/store/StoreTypes.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace plat::store {

// Only the seven PropType values count; any other low half of a tag, such as 0x0002, gives false.
bool IsKnownType(std::uint16_t type) {
  switch (type) {
    case kTypeI32:
    case kTypeBool:
    case kTypeU32:
    case kTypeText:
    case kTypeFileTime:
    case kTypeStream:
    case kTypeAutoId:
      return true;
    default:
      return false;
  }
}

// Text counts code units plus a terminator at 2 bytes each, so "abc" gives (3+1)*2 = 8. Bool, I32,
// U32 and AutoId all take the default of 4, and a value not found is 0 whatever its tag.
std::uint32_t PropValue::ByteSize() const {
  if (!found) return 0;
  switch (TypeOf(tag)) {
    case kTypeText:
      return static_cast<std::uint32_t>((text.size() + 1) * 2);
    case kTypeStream:
      return static_cast<std::uint32_t>(bytes.size());
    case kTypeFileTime:
      return 8;
    default:
      return 4;
  }
}

PropValue PropValue::Text(PropTag tag, std::u16string_view value) {
  PropValue v;
  v.tag = tag;
  v.found = true;
  v.text.assign(value);
  return v;
}
PropValue PropValue::U32(PropTag tag, std::uint32_t value) {
  PropValue v;
  v.tag = tag;
  v.found = true;
  v.u32 = value;
  return v;
}
// Stored as two's complement in u32, so -1 becomes 0xFFFFFFFF and AsI32 restores it.
PropValue PropValue::I32(PropTag tag, std::int32_t value) {
  return U32(tag, static_cast<std::uint32_t>(value));
}
PropValue PropValue::Bool(PropTag tag, bool value) { return U32(tag, value ? 1 : 0); }
PropValue PropValue::Time(PropTag tag, FileTime value) {
  PropValue v;
  v.tag = tag;
  v.found = true;
  v.fileTime = value;
  return v;
}
// When OleToStoreTime rejects the date, found stays false, so the value reads as a missing
// property.
PropValue PropValue::Date(PropTag tag, OleDate value) {
  FileTime ft = 0;
  PropValue v;
  v.tag = tag;
  if (OleToStoreTime(value, ft)) {
    v.found = true;
    v.fileTime = ft;
  }
  return v;
}
PropValue PropValue::Stream(PropTag tag, std::string value) {
  PropValue v;
  v.tag = tag;
  v.found = true;
  v.bytes = std::move(value);
  return v;
}

// Days from 1 January 1601 to 30 December 1899.
static constexpr std::int64_t kOleEpochDaysFrom1601 = 109205;

bool OleToStoreTime(OleDate date, FileTime& out) {
  if (!std::isfinite(date)) return false;
  // Automation rule: the fraction counts forward from the day's start even for
  // negative dates.
  double day = std::trunc(date);
  double frac = std::fabs(date - day);
  // Rounded to whole milliseconds. Example: -1.25 gives day -1 and frac 0.25, so 21600000 ms added
  // to day 109204, which is 06:00 on 29 December 1899.
  double ms = std::round(frac * 86400000.0);
  std::int64_t totalMs =
      (static_cast<std::int64_t>(day) + kOleEpochDaysFrom1601) * 86400000LL + static_cast<std::int64_t>(ms);
  // Dates before 1 January 1601 make the day count plus the epoch negative and are rejected.
  if (totalMs < 0) return false;
  // Up to the end of year 9999.
  if (static_cast<std::int64_t>(day) > 2958465) return false;
  out = static_cast<FileTime>(totalMs) * kFileTimePerMs;
  return true;
}

bool StoreTimeToOle(FileTime time, OleDate& out) {
  std::int64_t totalMs = static_cast<std::int64_t>(time / kFileTimePerMs);
  std::int64_t days = totalMs / 86400000LL;
  std::int64_t msOfDay = totalMs % 86400000LL;
  std::int64_t oleDay = days - kOleEpochDaysFrom1601;
  if (oleDay > 2958465) return false;
  // Sub-millisecond ticks are dropped. Example: day 109204 at 06:00 gives oleDay -1 and frac 0.25,
  // so -1.25, the value OleToStoreTime took.
  double frac = static_cast<double>(msOfDay) / 86400000.0;
  // Automation rule: before 30 December 1899 the fraction counts forward from
  // the day's start but is written with the day's negative sign.
  out = oleDay >= 0 ? static_cast<double>(oleDay) + frac : static_cast<double>(oleDay) - frac;
  return true;
}

// Infrared has no item kind, and KindOfFolder gives kNone for it.
FolderId FolderOfKind(ItemKind kind) {
  switch (kind) {
    case ItemKind::kAppointment:
      return kFolderCalendar;
    case ItemKind::kContact:
      return kFolderContacts;
    case ItemKind::kTask:
      return kFolderTasks;
    default:
      return kFolderNone;
  }
}

FolderId FolderIdOf(std::uint32_t number) {
  switch (number) {
    case kFolderCalendar:
      return kFolderCalendar;
    case kFolderContacts:
      return kFolderContacts;
    case kFolderTasks:
      return kFolderTasks;
    case kFolderInfrared:
      return kFolderInfrared;
    default:
      return kFolderNone;
  }
}

ItemKind KindOfFolder(FolderId folder) {
  switch (folder) {
    case kFolderCalendar:
      return ItemKind::kAppointment;
    case kFolderContacts:
      return ItemKind::kContact;
    case kFolderTasks:
      return ItemKind::kTask;
    default:
      return ItemKind::kNone;
  }
}

// The high two bits of recordId are cleared before the kind bits go in: a contact with record 5
// gives 0x80000005.
ItemId MakeItemId(ItemKind kind, std::uint32_t recordId) {
  recordId &= ~kIdBitsMask;
  switch (kind) {
    case ItemKind::kAppointment:
      return recordId | kIdBitsAppointment;
    case ItemKind::kContact:
      return recordId | kIdBitsContact;
    case ItemKind::kTask:
      return recordId | kIdBitsTask;
    default:
      return 0;
  }
}

ItemKind KindOfItemId(ItemId id) {
  // An id whose record part is 0, such as bare 0x40000000, is no item even with kind bits.
  if (RecordIdOf(id) == 0) return ItemKind::kNone;
  switch (id & kIdBitsMask) {
    case kIdBitsAppointment:
      return ItemKind::kAppointment;
    case kIdBitsContact:
      return ItemKind::kContact;
    case kIdBitsTask:
      return ItemKind::kTask;
    default:
      return ItemKind::kNone;
  }
}

const char* ErrorName(StoreError error) {
  switch (error) {
    case StoreError::kOk:
      return "ok";
    case StoreError::kNotFound:
      return "not-found";
    case StoreError::kInvalid:
      return "invalid";
    case StoreError::kCorrupt:
      return "corrupt";
    case StoreError::kBusy:
      return "busy";
    case StoreError::kIo:
      return "io";
    case StoreError::kReadOnly:
      return "read-only";
    case StoreError::kNotLoggedOn:
      return "not-logged-on";
  }
  // Reached only for a value outside the named enumerators.
  return "unknown";
}

namespace {
// One collator per thread (ICU collators are not to be shared for writing; a
// clone per thread keeps it simple and fast).
struct ThreadCollator {
  std::unique_ptr<icu::Collator> collator;
  bool tried = false;
};
}  // namespace

int CompareSortText(std::u16string_view a, std::u16string_view b) {
  thread_local ThreadCollator tc;
  // tried is set before the attempt, so a failed creation is not retried on every call of this
  // thread and the ASCII fallback is used instead.
  if (!tc.tried) {
    tc.tried = true;
    UErrorCode status = U_ZERO_ERROR;
    // Without a language (LANG=C gives "en_US_POSIX", which orders by code
    // point) the root collation is used.
    icu::Locale locale = icu::Locale::getDefault();
    const char* language = locale.getLanguage();
    if (!language || !*language || std::strcmp(locale.getName(), "en_US_POSIX") == 0)
      locale = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
    if (U_SUCCESS(status) && c) {
      // Secondary strength ignores case but still tells accents apart: "Anna" equals "anna" but
      // not "Änna".
      c->setStrength(icu::Collator::SECONDARY);
      tc.collator = std::move(c);
    }
  }
  if (tc.collator) {
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = tc.collator->compare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                              static_cast<int32_t>(b.size()), status);
    if (U_SUCCESS(status)) return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  // Fallback: simple case folding of ASCII, then code units.
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace plat::store

// One item of the PIM store as a plain in-memory value: its tagged properties,
// its recurrence pattern and exceptions, its recipients. Filled by
// Store::GetItem / GetOccurrence / CreateItem and item collections; changed with
// the setters; written back with Store::SaveItem.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/Recurrence.h"
#include "platform/store/StoreTypes.h"

namespace plat::store {

struct Recipient {
  std::u16string name;
  std::u16string address;
  friend bool operator==(const Recipient&, const Recipient&) = default;
};

class Item {
 public:
  Item() = default;

  ItemId Id() const { return id_; }
  ItemKind Kind() const { return kind_; }
  std::uint32_t Folder() const { return FolderOfKind(kind_); }
  bool IsStored() const { return id_ != 0; }

  // ---- Properties ----
  // The value of one tag, or null. Derived tags are answered too: kRecordId,
  // kIsRecurring (from the pattern), kRichNotes (from the body), kDuration.
  const PropValue* Find(PropTag tag) const;
  // One value per asked tag, in order (found = false for missing ones).
  std::vector<PropValue> GetProps(const std::vector<PropTag>& tags) const;
  // Every stored value (derived ones included), ordered by tag.
  std::vector<PropValue> AllProps() const;
  // Sets a value (the tag's low 16 bits say which member of PropValue counts; an
  // unknown type gives kInvalid; automatic ids and kIsRecurring give kReadOnly).
  // A value with found = false or an empty text removes the property. Writing
  // kRichNotes sets the body from the stream; kDuration also moves End when
  // there is a Start; kCategories is kept as its normalised text (names
  // trimmed, duplicates without case dropped, ", "-joined).
  Status SetProp(const PropValue& value);
  Status SetProps(const std::vector<PropValue>& values);
  // Removes a property (the item then has none).
  void RemoveProp(PropTag tag);

  // Convenience over SetProp/Find.
  std::u16string Text(PropTag tag) const;           // "" when missing
  std::uint32_t U32(PropTag tag, std::uint32_t missing = 0) const;
  bool BoolProp(PropTag tag) const;                 // false when missing
  OleDate Date(PropTag tag) const;                  // kNoDate when missing
  Status SetText(PropTag tag, std::u16string_view value);  // empty text removes the property
  Status SetU32(PropTag tag, std::uint32_t value);
  Status SetBool(PropTag tag, bool value);
  Status SetDate(PropTag tag, OleDate value);       // kNoDate removes the property

  // ---- Categories (the kCategories text split into names) ----
  std::vector<std::u16string> Categories() const;
  void SetCategories(const std::vector<std::u16string>& names);

  // ---- Recurrence (appointments and tasks) ----
  bool IsRecurring() const { return pattern_.has_value(); }
  const std::optional<RecurrencePattern>& Pattern() const { return pattern_; }
  // Makes the item recurring with this pattern (checked at save).
  void SetPattern(const RecurrencePattern& pattern) { pattern_ = pattern; }
  // No longer recurring (exceptions go too, at save).
  void ClearPattern() { pattern_.reset(); exceptions_.clear(); }
  const std::vector<RecurrenceException>& Exceptions() const { return exceptions_; }
  std::vector<RecurrenceException>& MutableExceptions() { return exceptions_; }

  // ---- Occurrences ----
  // An occurrence of a series (from GetOccurrence or a collection with
  // recurrences): Id() is the series id; Start/End are the occurrence's;
  // OriginalStart() is where the pattern put it. Saving it writes an exception.
  bool IsOccurrence() const { return isOccurrence_; }
  OleDate OriginalStart() const { return originalStart_; }

  // ---- Recipients (appointments) ----
  const std::vector<Recipient>& Recipients() const { return recipients_; }
  std::vector<Recipient>& MutableRecipients() { return recipients_; }

  // Store-internal filling (used by the store's own code).
  struct Access;

 private:
  friend struct Access;
  ItemId id_ = 0;
  ItemKind kind_ = ItemKind::kNone;
  std::map<PropTag, PropValue> props_;
  std::optional<RecurrencePattern> pattern_;
  std::vector<RecurrenceException> exceptions_;
  std::vector<Recipient> recipients_;
  bool isOccurrence_ = false;
  OleDate originalStart_ = 0;
  // The series' last original start in seconds, as the store computed it at save
  // (lets count-limited series expand without walking from their start).
  std::int64_t lastStartSec_ = 0;
  bool lastStartKnown_ = false;
  mutable PropValue derived_;  // answer buffer of Find for derived tags
};

// Splits a category text at commas (names trimmed of blanks; empty names and
// duplicates without case dropped) and joins names with ", ".
std::vector<std::u16string> SplitCategories(std::u16string_view text);
std::u16string JoinCategories(const std::vector<std::u16string>& names);

// The rich-notes stream derived from a body text, and back (a stream not made by
// this function is read as UTF-8 text).
std::string RichNotesFromBody(std::u16string_view body);
std::u16string BodyFromRichNotes(std::string_view stream);

}  // namespace plat::store

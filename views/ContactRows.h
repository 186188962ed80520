// CContactRows: the Contacts view's own copy of the contacts it shows, each
// with the texts its row draws and the reduced texts typed keys are matched
// against, and the typed sequence with a match mask per contact (bit d-1 set
// when the contact matches the first d typed characters).
//
// The rows hold the contact list's wrappers by shared pointer (wrappers in a
// list never change, ItemList.h), so drawing never reads the contact list
// itself and a reload of the list cannot change a row under a painter.
//
// LOCK DISCIPLINE: a CContactRows is plain data for one thread at a time; the
// view keeps it under its DataLock(): the load thread rebuilds it, the paint
// thread draws from it, the window thread types and selects only when it gets
// the lock without waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pim/ContactList.h"
#include "views/ContactDetail.h"

class CKeypadMap;

// Longest texts a row keeps.
inline constexpr std::size_t kContactNameMax = 191;
inline constexpr std::size_t kContactDetailMax = 127;
inline constexpr int kContactExtraFields = 3;

struct ContactRow {
  ContactPtr contact;
  std::uint32_t id = 0;
  std::u16string name;                        // file-as text
  const ContactField* field = nullptr;        // the second line's field; null: none
  std::u16string detail;                      // the second line's text
  std::u16string extra[kContactExtraFields];  // the smart-search fields' texts
  std::u16string reducedName;
  std::u16string reducedDetail;
  std::u16string reducedExtra[kContactExtraFields];
  std::uint32_t mask = 0;
};

// Where a row matches the typed sequence.
struct ContactMatch {
  enum class Where { kNone, kName, kDetail, kExtra } where = Where::kNone;
  int extraIndex = -1;  // kExtra: which field
  int offset = 0;       // character offset of the match in that text
  std::u16string text;  // the matched characters
};

struct ContactRowOptions {
  bool smartSearch = false;
  std::uint32_t extraTags[kContactExtraFields] = {0, 0, 0};  // 0: none
  // The text of an extra field when the contact's wrapper does not hold it
  // (the list reads only the fields it was built for); unset: none.
  std::function<std::u16string(std::uint32_t id, int field)> extraText;
};

class CContactRows {
 public:
  explicit CContactRows(const CKeypadMap* keypad = nullptr);
  // The key tables of the next Rebuild (null: KeypadMap()).
  void SetKeypad(const CKeypadMap* keypad);

  // Takes the contacts (in list order) that pass `shown`, with their texts
  // and reduced texts made once, then matches them against the typed sequence
  // at every depth.
  template <class Shown>
  void Rebuild(const std::vector<COutlookMobilePIMItemList::ItemPtr>& items, const ContactRowOptions& options,
               Shown shown) {
    all_.clear();
    all_.reserve(items.size());
    options_ = options;
    for (const auto& item : items) {
      if (!item || item->deleted || !shown(*item)) continue;
      all_.push_back(MakeRow(std::static_pointer_cast<COutlookMobileContact>(item)));
    }
    options_.extraText = nullptr;  // used while the rows are made only
    MatchAllDepths();
  }

  // Adds a typed character (already reduced: CKeypadMap::ReduceTyped) and
  // narrows the shown rows; false when refused (a control character, or the
  // sequence is full).
  bool Type(char16_t reduced);
  // Removes the last typed character; the previous result comes back without
  // a new search. False when nothing was typed.
  bool RemoveLast();
  void ClearTyped();
  // Makes the typed sequence `typed`: a sequence one character longer than
  // the current one narrows as Type does; any other change matches every
  // depth again.
  void SetTyped(const std::u16string& typed);
  const std::u16string& Typed() const { return typed_; }
  std::size_t Depth() const { return typed_.size(); }

  // The rows matching the typed sequence (all rows when nothing is typed).
  int ShownCount() const { return static_cast<int>(shown_.size()); }
  const ContactRow& Shown(int index) const { return all_[shown_[static_cast<std::size_t>(index)]]; }
  // Index among the shown rows of a contact id; -1.
  int ShownIndexOf(std::uint32_t id) const;
  int TotalCount() const { return static_cast<int>(all_.size()); }
  // Every row (shown or not), in list order.
  const ContactRow& Row(int index) const { return all_[static_cast<std::size_t>(index)]; }

  // Puts a fresh read of a contact into its row (texts and reduced texts made
  // again, the match mask kept); extraText gives the smart-search fields the
  // wrapper does not hold. False when no row has the contact's id.
  bool Refresh(ContactPtr contact,
               const std::function<std::u16string(std::uint32_t id, int field)>& extraText);

  // Where a shown row matches the typed sequence (kNone when nothing is typed).
  ContactMatch MatchOf(const ContactRow& row) const;

 private:
  ContactRow MakeRow(ContactPtr contact) const;
  // Sets bit depth-1 of the masks of the rows that matched depth-1 (all at depth 1).
  void MatchDepth(std::size_t depth);
  void MatchAllDepths();
  bool Matches(const ContactRow& row, std::u16string_view typed) const;
  void CollectShown();

  const CKeypadMap* keypad_;
  ContactRowOptions options_;
  std::vector<ContactRow> all_;
  std::vector<std::size_t> shown_;
  std::u16string typed_;
};

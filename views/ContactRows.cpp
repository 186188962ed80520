/*
 * Builds the view's rows from the contacts and narrows them as keys are typed. Each row stores its
 * texts and their keypad-reduced forms once, in MakeRow. The match mask has bit d-1 set when the
 * row matches the first d typed characters, and depth d is tested only on rows that matched depth
 * d-1. RemoveLast just clears the top bit and lets the earlier bits stand. CollectShown lists the
 * indexes of rows whose bit for the current depth is set.
 */
#include "views/ContactRows.h"

#include "platform/store/Tags.h"
#include "views/KeypadMatch.h"

namespace {

// Keeps at most max UTF-16 units; a shorter text is kept whole.
std::u16string Cut(std::u16string_view text, std::size_t max) {
  return std::u16string(text.substr(0, std::min(text.size(), max)));
}

}  // namespace

// A null keypad falls back to the shared KeypadMap().
CContactRows::CContactRows(const CKeypadMap* keypad) : keypad_(keypad ? keypad : &KeypadMap()) {}

void CContactRows::SetKeypad(const CKeypadMap* keypad) { keypad_ = keypad ? keypad : &KeypadMap(); }

ContactRow CContactRows::MakeRow(ContactPtr contact) const {
  ContactRow row;
  row.id = contact->id;
  row.name = Cut(contact->Text(plat::store::tag::kFileAs).View(), kContactNameMax);
  row.reducedName = keypad_->ReduceText(row.name, true);
  row.field = SecondLineField(*contact);
  if (row.field) {
    row.detail = Cut(contact->Text(row.field->tag).View(), kContactDetailMax);
    row.reducedDetail = keypad_->ReduceText(row.detail, false);
  }
  // Extra fields are filled only with smart search on. The wrapper's own text comes first, then
  // options_.extraText, which is set only while Rebuild or Refresh makes rows.
  if (options_.smartSearch) {
    for (int i = 0; i < kContactExtraFields; ++i) {
      if (options_.extraTags[i] == 0) continue;
      // Fields without a tag are skipped and stay empty, so they never match.
      row.extra[i] = Cut(contact->Text(options_.extraTags[i]).View(), kContactDetailMax);
      if (row.extra[i].empty() && options_.extraText)
        row.extra[i] = Cut(options_.extraText(row.id, i), kContactDetailMax);
      row.reducedExtra[i] = keypad_->ReduceText(row.extra[i], false);
    }
  }
  row.contact = std::move(contact);
  return row;
}

bool CContactRows::Refresh(ContactPtr contact,
                           const std::function<std::u16string(std::uint32_t id, int field)>& extraText) {
  if (!contact) return false;
  for (ContactRow& row : all_) {
    if (row.id != contact->id) continue;
    // The old mask is kept, so the refreshed row stays shown or hidden as before and is not
    // matched again against its new texts.
    const std::uint32_t mask = row.mask;
    // The callback is installed only for this MakeRow call and cleared after it, so a callback
    // that refers to the caller's locals is not kept.
    options_.extraText = extraText;
    row = MakeRow(std::move(contact));
    options_.extraText = nullptr;
    row.mask = mask;
    return true;
  }
  return false;
}

bool CContactRows::Matches(const ContactRow& row, std::u16string_view typed) const {
  // A row matches when the typed sequence starts a word in the name, the second line or, with
  // smart search, any extra field.
  if (keypad_->FindWordStart(row.reducedName, typed) >= 0) return true;
  if (keypad_->FindWordStart(row.reducedDetail, typed) >= 0) return true;
  if (options_.smartSearch) {
    for (const auto& extra : row.reducedExtra) {
      if (keypad_->FindWordStart(extra, typed) >= 0) return true;
    }
  }
  return false;
}

void CContactRows::MatchDepth(std::size_t depth) {
  if (depth == 0 || depth > kTypedMax) return;
  // At depth 3, bit is 0b100 and previous is 0b010, so only rows that matched the first two
  // characters are tested.
  const std::uint32_t bit = 1u << (depth - 1);
  const std::uint32_t previous = depth >= 2 ? 1u << (depth - 2) : 0;
  const std::u16string_view typed(typed_.data(), depth);
  for (ContactRow& row : all_) {
    // The bit is cleared first, so repeating a depth drops a match that no longer holds.
    row.mask &= ~bit;
    if (previous && !(row.mask & previous)) continue;
    if (Matches(row, typed)) row.mask |= bit;
  }
}

void CContactRows::MatchAllDepths() {
  // All masks are reset and the depths are matched in rising order, because each depth reads the
  // bits of the one before.
  for (ContactRow& row : all_) row.mask = 0;
  for (std::size_t d = 1; d <= typed_.size(); ++d) MatchDepth(d);
  CollectShown();
}

void CContactRows::CollectShown() {
  shown_.clear();
  const std::size_t d = typed_.size();
  // With nothing typed every row is shown.
  const std::uint32_t bit = d ? 1u << (d - 1) : 0;
  for (std::size_t i = 0; i < all_.size(); ++i) {
    if (d == 0 || (all_[i].mask & bit)) shown_.push_back(i);
  }
}

// Refuses control characters, DEL, the keypad separator and a full sequence, leaving everything
// unchanged.
bool CContactRows::Type(char16_t reduced) {
  if (reduced < 0x20 || reduced == 0x7F || reduced == kKeypadSeparator || typed_.size() >= kTypedMax)
    return false;
  typed_ += reduced;
  MatchDepth(typed_.size());
  CollectShown();
  return true;
}

bool CContactRows::RemoveLast() {
  if (typed_.empty()) return false;
  // Only the removed depth's bit is cleared; the shown rows come straight from the previous
  // depth's bits.
  const std::uint32_t bit = 1u << (typed_.size() - 1);
  for (ContactRow& row : all_) row.mask &= ~bit;
  typed_.pop_back();
  CollectShown();
  return true;
}

void CContactRows::ClearTyped() {
  typed_.clear();
  for (ContactRow& row : all_) row.mask = 0;
  CollectShown();
}

void CContactRows::SetTyped(const std::u16string& typed) {
  if (typed == typed_) return;
  // Going from "52" to "523" narrows through Type; "52" to "53" or any shorter or unrelated
  // sequence is cut to kTypedMax and matched from scratch. If Type refuses the character, the
  // sequence stays as it was.
  if (typed.size() == typed_.size() + 1 && typed.compare(0, typed_.size(), typed_) == 0) {
    Type(typed.back());
    return;
  }
  typed_ = typed.substr(0, std::min(typed.size(), kTypedMax));
  MatchAllDepths();
}

int CContactRows::ShownIndexOf(std::uint32_t id) const {
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    if (all_[shown_[i]].id == id) return static_cast<int>(i);
  }
  return -1;
}

ContactMatch CContactRows::MatchOf(const ContactRow& row) const {
  ContactMatch m;
  if (typed_.empty()) return m;
  auto find = [&](const std::u16string& source, const std::u16string& reduced, ContactMatch::Where where) {
    // The match's text and offset are written straight into m.
    if (!keypad_->FindAndCopyMatch(source, reduced, typed_, typed_.size(), m.text, m.offset)) return false;
    m.where = where;
    return true;
  };
  // The name is tried first, then the second line, then the extra fields in order; the first hit
  // decides where the match is drawn.
  if (find(row.name, row.reducedName, ContactMatch::Where::kName)) return m;
  if (find(row.detail, row.reducedDetail, ContactMatch::Where::kDetail)) return m;
  if (options_.smartSearch) {
    for (int i = 0; i < kContactExtraFields; ++i) {
      if (find(row.extra[i], row.reducedExtra[i], ContactMatch::Where::kExtra)) {
        m.extraIndex = i;
        return m;
      }
    }
  }
  // No hit returns a fresh value, kNone with no text, rather than m.
  return ContactMatch{};
}

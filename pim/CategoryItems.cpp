/*
 * Keeps each set's names as one text buffer of terminated names, plus an array of pointers into it
 * that the subclass supplies through Names(). Parse, Add and copying rebuild the buffer first and
 * only then point the slots into it. SortByName reorders just the pointers. Join builds the ", "
 * text within a limit, and JoinedText keeps that result in joined_ so its pointer outlives the
 * call.
 */
#include "pim/CategoryItems.h"

#include <algorithm>

#include "platform/text/Utf.h"

namespace {

std::vector<std::u16string_view> Collect(const CCategoryItemsBase& set) {
  std::vector<std::u16string_view> names;
  names.reserve(static_cast<std::size_t>(set.Count()));
  for (int i = 0; i < set.Count(); ++i) names.emplace_back(set.Name(i));
  return names;
}

}  // namespace

CCategoryItemsBase& CCategoryItemsBase::operator=(const CCategoryItemsBase& other) {
  if (this == &other) return *this;
  std::vector<std::u16string> names;
  // Names beyond this set's own capacity are dropped, so copying a 512-name set into a 6-name one
  // keeps the first 6.
  for (int i = 0; i < other.Count() && i < Capacity(); ++i) names.emplace_back(other.Name(i));
  StoreNames(names);
  textLength_ = other.textLength_;
  parsed_ = other.parsed_;
  joined_.clear();
  return *this;
}

void CCategoryItemsBase::StoreNames(const std::vector<std::u16string>& names) {
  text_.clear();
  for (const auto& n : names) {
    text_ += n;
    text_ += u'\0';
  }
  const char16_t** slots = Names();
  std::size_t pos = 0;
  count_ = 0;
  for (const auto& n : names) {
    // Slots are set only after text_ is complete, since appending could move its storage and leave
    // earlier pointers dangling.
    slots[count_++] = text_.data() + pos;
    pos += n.size() + 1;
  }
}

void CCategoryItemsBase::Parse(const char16_t* text) {
  Parse(text ? std::u16string_view(text) : std::u16string_view());
}

void CCategoryItemsBase::Parse(std::u16string_view text) {
  Clear();
  textLength_ = text.size();
  parsed_ = true;
  if (text.empty()) return;
  // Cut the copy into names, each followed by a terminator.
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // start, length in text
  std::size_t start = 0;
  const int capacity = Capacity();
  for (;;) {
    std::size_t comma = text.find(u',', start);
    std::size_t end = comma == std::u16string_view::npos ? text.size() : comma;
    // Example: "a, b,,c" yields "a", "b" (the blank after the first comma skipped), "" and "c".
    // Once capacity spans exist, the rest of the text is ignored.
    if (static_cast<int>(spans.size()) >= capacity) break;
    spans.emplace_back(start, end - start);
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
    if (start < text.size() && text[start] == u' ') ++start;
  }
  text_.clear();
  text_.reserve(text.size() + spans.size());
  for (const auto& [s, n] : spans) {
    text_.append(text.substr(s, n));
    text_ += u'\0';
  }
  const char16_t** slots = Names();
  std::size_t pos = 0;
  for (const auto& [s, n] : spans) {
    slots[count_++] = text_.data() + pos;
    pos += n + 1;
  }
}

int CCategoryItemsBase::Join(char16_t* out, int limit) const {
  int length = 0;
  if (out && limit > 0) out[0] = u'\0';
  for (int i = 0; i < count_; ++i) {
    std::u16string_view name(Names()[i]);
    const int add = static_cast<int>(name.size());
    // Example with limit 10: "abc" (3+0+3=6 < 9) and "de" (2+3+3=8 < 9) give "abc, de" of length
    // 7. Then "f" (1+7+3=11) stops the join.
    if (add + length + 3 >= limit - 1) break;
    if (i > 0) {
      if (out) {
        out[length] = u',';
        out[length + 1] = u' ';
      }
      length += 2;
    }
    if (out) std::copy(name.begin(), name.end(), out + length);
    length += add;
    if (out) out[length] = u'\0';
  }
  return length;
}

std::u16string CCategoryItemsBase::Join(int limit) const {
  // With a limit of 0 or below, the buffer still has one character and the check in Join stops
  // before any name, so the result is empty.
  std::u16string out(static_cast<std::size_t>(std::max(limit, 1)), u'\0');
  const int length = Join(out.data(), limit);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

const char16_t* CCategoryItemsBase::JoinedText() {
  joined_ = Join(kSaveLimit);
  return joined_.c_str();
}

bool CCategoryItemsBase::Contains(std::u16string_view name) const {
  for (int i = 0; i < count_; ++i) {
    if (plat::EqualNoCase(Names()[i], name)) return true;
  }
  return false;
}

void CCategoryItemsBase::Add(std::u16string_view name) {
  // A name cannot hold the separator: keep the part before a comma.
  name = name.substr(0, name.find(u','));
  if (Contains(name) || count_ >= Capacity()) return;
  std::vector<std::u16string> names;
  // The views from Collect point into text_, which StoreNames rewrites, so they are copied into
  // owned strings first.
  for (auto n : Collect(*this)) names.emplace_back(n);
  names.emplace_back(name);
  StoreNames(names);
  parsed_ = true;
}

void CCategoryItemsBase::AssignFrom(const CCategoryItemsBase& other) {
  if (this == &other) return;
  std::vector<std::u16string> names;
  for (int i = 0; i < other.Count(); ++i) names.emplace_back(other.Name(i));
  Clear();
  // Going through Add drops duplicates (without case), cuts names at a comma and stops at this
  // set's capacity. textLength_ stays 0 from Clear.
  for (const auto& n : names) Add(n);
  parsed_ = other.parsed_;
}

void CCategoryItemsBase::SortByName() {
  const char16_t** slots = Names();
  // Only the pointers move; text_ keeps its parse order. The stable sort keeps names that are
  // equal without case in their earlier order.
  std::stable_sort(slots, slots + count_, [](const char16_t* a, const char16_t* b) {
    return plat::CompareNoCase(a, b) < 0;
  });
  joined_.clear();
}

void CCategoryItemsBase::Clear() {
  const char16_t** slots = Names();
  for (int i = 0; i < count_; ++i) slots[i] = nullptr;
  count_ = 0;
  text_.clear();
  joined_.clear();
  textLength_ = 0;
  parsed_ = false;
}

const char16_t* CCategoryItemsBase::Name(int i) const {
  if (i < 0 || i >= count_) return nullptr;
  return Names()[i];
}

bool CCategoryItemsBase::SameNames(const CCategoryItemsBase& other) const {
  if (count_ != other.count_) return false;
  for (int i = 0; i < count_; ++i) {
    if (!plat::EqualNoCase(Names()[i], other.Names()[i])) return false;
  }
  return true;
}

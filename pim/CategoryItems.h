// Category sets: the names of one comma-separated category text.
//
// A set keeps its own copy of the text it parsed; the names point into that
// copy. The three concrete sets differ only in how many names they keep:
// CCategoryItems 6 (one item's categories), CCategoryItems2 128 (an editor's
// choice), CCategoryItemsVariable 512 (filters, the task tree, the manager).
// Names beyond the capacity are dropped when parsing. Names compare without
// case everywhere.
//
// Sets are plain values: copying one copies its names (not its storage).
// A set is not safe for use by two threads at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CCategoryItemsBase {
 public:
  // Item saves join with this limit (characters, terminator included).
  static constexpr int kSaveLimit = 1024;

  CCategoryItemsBase() = default;
  CCategoryItemsBase(const CCategoryItemsBase&) = delete;
  CCategoryItemsBase& operator=(const CCategoryItemsBase& other);
  virtual ~CCategoryItemsBase() = default;

  // The names joined with ", " into a buffer owned by the set (at least 1024
  // characters, joined with that limit); valid until the set changes.
  virtual const char16_t* JoinedText();
  virtual int Capacity() const = 0;
  virtual const char16_t** Names() = 0;
  virtual const char16_t* const* Names() const = 0;

  // Replaces the names by those of a category text: every "," ends a name and
  // one blank right after a comma is skipped; other blanks stay in the names; two
  // commas in a row give an empty name. A null or empty text gives no names.
  void Parse(const char16_t* text);
  void Parse(std::u16string_view text);
  // Joins the names with ", " into out (limit characters including the
  // terminator). A name is appended only while the text stays below the limit:
  // joining stops before a name for which length + current length + 3 reaches
  // limit - 1. Returns the joined length. out may be null to measure.
  int Join(char16_t* out, int limit) const;
  std::u16string Join(int limit = kSaveLimit) const;
  bool Contains(std::u16string_view name) const;
  // Adds a name unless it is already there (without case) or the set is full.
  void Add(std::u16string_view name);
  // Clears the set and adds every name of the other set.
  void AssignFrom(const CCategoryItemsBase& other);
  // Orders the names without case.
  void SortByName();
  void Clear();
  int Count() const { return count_; }
  // The i-th name; null outside 0..Count()-1.
  const char16_t* Name(int i) const;
  bool IsParsed() const { return parsed_; }
  // Length of the text that was parsed last.
  std::size_t TextLength() const { return textLength_; }

  // Same names in the same order, compared without case.
  bool SameNames(const CCategoryItemsBase& other) const;

 private:
  // Rebuilds the storage and the name slots from names (within the capacity).
  void StoreNames(const std::vector<std::u16string>& names);

  std::u16string text_;        // the parsed copy: names separated by terminators
  std::u16string joined_;      // the last JoinedText
  int count_ = 0;
  std::size_t textLength_ = 0;
  bool parsed_ = false;
};

// Sets whose name array lives inside the object.
template <int N>
class CCategoryItemsFixed : public CCategoryItemsBase {
 public:
  CCategoryItemsFixed() = default;
  CCategoryItemsFixed(const CCategoryItemsFixed& other) : CCategoryItemsBase() {
    CCategoryItemsBase::operator=(other);
  }
  CCategoryItemsFixed& operator=(const CCategoryItemsFixed& other) {
    CCategoryItemsBase::operator=(other);
    return *this;
  }
  int Capacity() const override { return N; }
  const char16_t** Names() override { return names_; }
  const char16_t* const* Names() const override { return names_; }

 private:
  const char16_t* names_[N] = {};
};

class CCategoryItems : public CCategoryItemsFixed<6> {
 public:
  using CCategoryItemsFixed<6>::CCategoryItemsFixed;
};

class CCategoryItems2 : public CCategoryItemsFixed<128> {
 public:
  using CCategoryItemsFixed<128>::CCategoryItemsFixed;
};

// 512 names in an array of its own.
class CCategoryItemsVariable : public CCategoryItemsBase {
 public:
  CCategoryItemsVariable() : names_(512, nullptr) {}
  CCategoryItemsVariable(const CCategoryItemsVariable& other) : CCategoryItemsVariable() {
    CCategoryItemsBase::operator=(other);
  }
  CCategoryItemsVariable& operator=(const CCategoryItemsVariable& other) {
    CCategoryItemsBase::operator=(other);
    return *this;
  }
  int Capacity() const override { return 512; }
  const char16_t** Names() override { return names_.data(); }
  const char16_t* const* Names() const override { return names_.data(); }

 private:
  std::vector<const char16_t*> names_;
};

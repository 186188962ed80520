// CSearchMatcher: the field test of the Search view. A field matches when it
// contains the search text anywhere, or (beginsWith) when it begins with it,
// case ignored by the same folding the rest of the program compares with.
// A field shorter than the search text is never a match.
//
// The matcher folds each field into a buffer of its own that grows with the
// field (a note of any length is searched whole); plain ASCII fields are
// compared in place without folding. One matcher belongs to one thread.
#pragma once

#include <string>
#include <string_view>

class CSearchMatcher {
 public:
  CSearchMatcher(std::u16string_view text, bool beginsWith);

  bool Empty() const { return folded_.empty(); }
  bool BeginsWith() const { return beginsWith_; }
  bool Matches(std::u16string_view field);

 private:
  bool MatchesFolded(std::u16string_view field);

  std::size_t length_ = 0;  // the search text's length as typed
  std::u16string folded_;   // the search text, folded
  bool asciiText_ = true;   // folded_ holds only ASCII
  bool beginsWith_ = false;
  std::u16string buffer_;  // the last folded field
};

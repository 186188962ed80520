// Single-line texts that stay inside their place: a text too wide for its
// rectangle is shortened and ends in "..."; a place narrower than "..." shows
// nothing. What each call drew (where, and whether it was cut) can be kept in
// a DrawnTextLog, so that the views' tests and tools see every text a paint
// put on the screen against the cell or box it belongs to.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Types.h"

// One text as drawn.
struct DrawnText {
  plat::gdi::Rect area;    // the cell, box or band the text belongs to
  plat::gdi::Rect extent;  // the pixels the text covers: its drawn width, its font's line height
  std::u16string text;     // as drawn (with "..." when cut)
  bool cut = false;        // shortened to fit
  int tag = -1;            // whose text: a box or cell index, or -1
};

// The texts of one paint. Safe to use from the paint thread while another
// thread reads a copy.
class DrawnTextLog {
 public:
  void Clear();
  void Add(DrawnText text);
  std::vector<DrawnText> Texts() const;

 private:
  mutable std::mutex lock_;
  std::vector<DrawnText> texts_;  // guarded by lock_
};

// Where a text goes and what to note about it.
struct FitPlace {
  plat::gdi::Rect rect;           // the text's rectangle (alignment as the flags say)
  plat::gdi::Rect area;           // its owner's rectangle, for the log (empty: rect)
  int tag = -1;
  DrawnTextLog* log = nullptr;    // null: nothing kept
};

// Draws `text` on one line in the Dc's font and text colour, transparent,
// aligned in place.rect by flags (plat::gdi::TextFlags: Left, Center, Right,
// Top, VCenter, Bottom); shortened with "..." when wider than the rectangle.
// Returns the width drawn.
int DrawFittedText(plat::gdi::Dc& dc, const std::u16string& text, const FitPlace& place, unsigned flags);

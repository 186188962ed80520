/*
 * Draws single-line text shortened with an ellipsis to fit its rectangle, and can record what was
 * drawn in a DrawnTextLog. The log serialises Add, Clear and Texts on one mutex, and Texts returns
 * a copy of the vector.
 */
#include "views/FittedText.h"

#include "platform/gdi/Text.h"

namespace gdi = plat::gdi;
namespace tf = gdi::TextFlags;

void DrawnTextLog::Clear() {
  std::lock_guard guard(lock_);
  texts_.clear();
}

void DrawnTextLog::Add(DrawnText text) {
  std::lock_guard guard(lock_);
  texts_.push_back(std::move(text));
}

std::vector<DrawnText> DrawnTextLog::Texts() const {
  std::lock_guard guard(lock_);
  return texts_;
}

int DrawFittedText(gdi::Dc& dc, const std::u16string& text, const FitPlace& place, unsigned flags) {
  const gdi::Rect& r = place.rect;
  // Nothing is drawn and 0 is returned for empty text or a rectangle with no width or height.
  if (text.empty() || r.Width() <= 0 || r.Height() <= 0) return 0;
  const gdi::Font& font = *dc.CurrentFont();
  const std::u16string shown = gdi::EllipsizeEnd(font, text, r.Width());
  if (shown.empty()) return 0;
  const gdi::TextMetrics m = dc.GetTextMetrics();
  const int width = dc.TextExtent(shown).cx;
  const int height = m.height;
  // x and y are worked out only for the log's extent. DrawText aligns the text itself from the
  // same flags.
  int x = r.left;
  if (flags & tf::Center) x = r.left + (r.Width() - width) / 2;
  else if (flags & tf::Right) x = r.right - width;
  int y = r.top;
  if (flags & tf::VCenter) y = r.top + (r.Height() - height) / 2;
  else if (flags & tf::Bottom) y = r.bottom - height;
  dc.SetBkMode(gdi::BkMode::Transparent);
  dc.DrawText(shown, r, (flags & (tf::Center | tf::Right | tf::VCenter | tf::Bottom)) | tf::SingleLine);
  if (place.log) {
    DrawnText d;
    d.area = place.area.IsEmpty() ? r : place.area;
    d.extent = gdi::Rect{x, y, x + width, y + height};
    d.text = shown;
    // cut is true whenever the drawn text differs from the input.
    d.cut = shown.size() != text.size() || shown != text;
    d.tag = place.tag;
    place.log->Add(std::move(d));
  }
  return width;
}

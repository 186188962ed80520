/*
 * Keeps the decoded contact pictures in one vector, with the shown ones first and shown_ counting
 * them; the hidden ones stay stored so a contact that comes back keeps its picture. SetPicture and
 * Adopt add new ids at the end of the shown part, and Order later rearranges both parts. Every
 * change to the pictures, the selection or the area ends in ClampFirst, which rebuilds cells_ and
 * first_. Paint and HitTest read only those, and Paint indexes pictures_ from first_ through
 * cells_, so cells_ must be rebuilt whenever pictures are removed.
 */
#include "views/ContactPictureStrip.h"

#include <algorithm>

#include "appearance/ImageCache.h"
#include "views/ViewResources.h"

namespace gdi = plat::gdi;

namespace {

constexpr gdi::ColorRef kGrey = 0x808080;
constexpr gdi::ColorRef kLightGrey = 0xC0C0C0;

}  // namespace

// Worked values: 96 dpi gives 32, exactly 131 gives 44, and 192 gives 64.
int CContactPictureStrip::CellSize(int dpi) {
  if (dpi < 131) return 32;
  if (dpi == 131) return 44;
  return 64;
}

int CContactPictureStrip::Thickness(const CViewResources& res) {
  // One cell plus a one-unit border plus three two-unit margins; when ScaleX(1) is 1 and ScaleX(2)
  // is 2 this is 32 + 1 + 6 = 39 at a 32 cell.
  return CellSize(res.dpiX) + res.ScaleX(1) + 3 * res.ScaleX(2);
}

bool CContactPictureStrip::SetPicture(std::uint32_t id, std::string_view data, int cell) {
  // Empty data or a non-positive cell is refused before any decoding is tried.
  if (data.empty() || cell <= 0) return false;
  CPicture decoded;
  // Nothing is stored unless it has a valid bitmap, because Paint dereferences every stored bitmap
  // without checking.
  if (!DecodePicture(data, cell, cell, decoded) || !decoded.bitmap || !decoded.bitmap->Valid()) return false;
  Picture p{id, decoded.bitmap, decoded.width, decoded.height};
  // A known id keeps its position, shown or hidden, and only its bitmap and size change.
  for (Picture& existing : pictures_) {
    if (existing.id == id) {
      existing = std::move(p);
      return true;
    }
  }
  // A new id goes at the end of the shown part. With 3 shown of 5 stored it lands at index 3 and
  // shown_ becomes 4, so it is shown until the next Order places it.
  pictures_.insert(pictures_.begin() + shown_, std::move(p));
  ++shown_;
  return true;
}

void CContactPictureStrip::Remove(std::uint32_t id) {
  auto it = std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& p) { return p.id == id; });
  if (it == pictures_.end()) return;
  // Only a removal from the shown part shortens it; a hidden picture leaves shown_ unchanged.
  if (it - pictures_.begin() < shown_) --shown_;
  pictures_.erase(it);
  // The selection stays inside the shown pictures; an empty strip gives 0.
  selected_ = std::clamp(selected_, 0, std::max(0, Count() - 1));
  ClampFirst();
}

void CContactPictureStrip::Adopt(CContactPictureStrip&& decoded, const std::vector<std::uint32_t>& gone) {
  // Each decoded picture either replaces the stored one of its id in place or is inserted like
  // SetPicture does, at the end of the shown part.
  for (Picture& p : decoded.pictures_) {
    auto it =
        std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& q) { return q.id == p.id; });
    if (it != pictures_.end()) {
      *it = std::move(p);
    } else {
      pictures_.insert(pictures_.begin() + shown_, std::move(p));
      ++shown_;
    }
  }
  decoded.pictures_.clear();
  // Removals run after the additions, so an id that is both decoded and listed as gone ends up
  // removed.
  for (std::uint32_t id : gone) Remove(id);
}

bool CContactPictureStrip::Has(std::uint32_t id) const {
  return std::any_of(pictures_.begin(), pictures_.end(), [&](const Picture& p) { return p.id == id; });
}

std::uint32_t CContactPictureStrip::IdAt(int index) const {
  // An index outside the shown pictures gives id 0.
  return index >= 0 && index < Count() ? pictures_[static_cast<std::size_t>(index)].id : 0;
}

void CContactPictureStrip::Order(const std::vector<std::uint32_t>& ids) {
  // Builds the new order: first the pictures whose ids appear in ids, in that order, then the rest
  // in their old order. Stored [A, B, C] with ids [C, X, A] gives [C, A, B] and shown_ 2; an id
  // with no picture is skipped.
  std::vector<Picture> ordered;
  ordered.reserve(pictures_.size());
  // taken keeps a repeated id in ids from moving the same picture twice.
  std::vector<bool> taken(pictures_.size(), false);
  for (std::uint32_t id : ids) {
    for (std::size_t i = 0; i < pictures_.size(); ++i) {
      if (!taken[i] && pictures_[i].id == id) {
        ordered.push_back(std::move(pictures_[i]));
        taken[i] = true;
        break;
      }
    }
  }
  // shown_ is set before the hidden pictures are appended, so it counts only the matched ones.
  shown_ = static_cast<int>(ordered.size());
  for (std::size_t i = 0; i < pictures_.size(); ++i) {
    if (!taken[i]) ordered.push_back(std::move(pictures_[i]));
  }
  pictures_ = std::move(ordered);
  selected_ = std::clamp(selected_, 0, std::max(0, Count() - 1));
  ClampFirst();
}

void CContactPictureStrip::Layout(const gdi::Rect& area, bool vertical, const CViewResources& res) {
  area_ = area;
  vertical_ = vertical;
  cell_ = CellSize(res.dpiX);
  border_ = res.ScaleX(1);
  // The area may have changed, so the cells are recomputed at once.
  ClampFirst();
}

void CContactPictureStrip::ClampFirst() {
  // The cells are cleared first, so an empty area or one shorter than a cell leaves no cells and
  // HitTest and Paint do nothing.
  cells_.clear();
  const int length = vertical_ ? area_.Height() : area_.Width();
  const int thickness = vertical_ ? area_.Width() : area_.Height();
  if (length <= 0 || cell_ <= 0) return;
  int fit = length / cell_;
  // An exact fit drops one cell so that a gap remains. Length 128 with cell 32 gives 4, then 3,
  // and a gap of (128 - 96) / 4 = 8.
  if (fit > 0 && length % cell_ == 0) --fit;
  if (fit <= 0) return;
  // Equal gaps go before, between and after the cells: length 200 with cell 44 fits 4 cells and
  // gives a gap of (200 - 176) / 5 = 4.
  const int gap = (length - fit * cell_) / (fit + 1);
  // first_ is first kept so that the last page is full, then moved just enough to bring selected_
  // into view.
  first_ = std::clamp(first_, 0, std::max(0, Count() - fit));
  if (selected_ < first_) first_ = selected_;
  if (selected_ >= first_ + fit) first_ = selected_ - fit + 1;
  // Centres the cell across the strip after taking away the border. A horizontal strip also moves
  // down by the border: thickness 39, cell 32 and border 1 give 3, then 4.
  const int across = (thickness - cell_ - border_) / 2 + (vertical_ ? 0 : border_);
  // The last page may hold fewer pictures than fit; with none shown, first_ is 0 and no cell is
  // made.
  const int shown = std::min(fit, Count() - first_);
  for (int i = 0; i < shown; ++i) {
    // Cell i starts at gap + i x (cell + gap) along the strip.
    const int along = gap + i * (cell_ + gap);
    gdi::Rect r = vertical_ ? gdi::Rect{area_.left + across, area_.top + along, 0, 0}
                            : gdi::Rect{area_.left + along, area_.top + across, 0, 0};
    r.right = r.left + cell_;
    r.bottom = r.top + cell_;
    cells_.push_back(r);
  }
}

void CContactPictureStrip::MoveSelection(int step) { Select(selected_ + step); }

void CContactPictureStrip::Select(int index) {
  // With no shown pictures the selection is left as it is.
  if (Count() == 0) return;
  selected_ = std::clamp(index, 0, Count() - 1);
  ClampFirst();
}

int CContactPictureStrip::HitTest(int x, int y) const {
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const gdi::Rect& r = cells_[i];
    // The cell's position is counted from first_, so the result is a picture index, not a cell
    // index.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return first_ + static_cast<int>(i);
  }
  return -1;
}

void CContactPictureStrip::Paint(gdi::Dc& dc, const CViewResources& res, bool focused) const {
  if (area_.IsEmpty()) return;
  dc.FillRect(area_, res.Colour(u"Contacts.PicListBkgd"));
  // The line on the side towards the list.
  const int line = border_ > 1 ? 2 : 1;
  const gdi::Rect edge = vertical_ ? gdi::Rect{area_.right - line, area_.top, area_.right, area_.bottom}
                                   : gdi::Rect{area_.left, area_.bottom - line, area_.right, area_.bottom};
  dc.FillRect(edge, gdi::kBlack);
  const int bevel = 2 * border_;
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const Picture& p = pictures_[static_cast<std::size_t>(first_) + i];
    const gdi::Rect& cell = cells_[i];
    // The raised, framed look is drawn only while the strip has focus; otherwise every cell gets
    // the bevel.
    const bool selected = focused && first_ + static_cast<int>(i) == selected_;
    gdi::Rect box = cell;
    if (selected) {
      // The selected box grows by the bevel on each side. Its shadow is offset 2 pixels down and
      // right and is drawn before the box, so only its edges show.
      box = {cell.left - bevel, cell.top - bevel, cell.right + bevel, cell.bottom + bevel};
      dc.FillRect({box.left + 2, box.top + 2, box.right + 2, box.bottom + 2}, kGrey);  // drop shadow
      dc.FillRect(box, gdi::kBlack);
    }
    // The picture's own background (its top-left pixel) fills the cell.
    const int w = p.bitmap->Width(), h = p.bitmap->Height();
    const gdi::ColorRef fill = p.bitmap->GetPixel(0, 0);
    dc.FillRect(box, fill);
    // The bitmap is centred in the box; a bitmap larger than the box gets a negative offset and
    // overhangs evenly.
    const int x = box.left + (box.Width() - w) / 2, y = box.top + (box.Height() - h) / 2;
    dc.Blit({x, y, x + w, y + h}, *p.bitmap, 0, 0);
    if (selected) {
      // A selected cell ends with a white frame and skips the background frames and the bevel.
      dc.FrameRect(box, gdi::kWhite, 1);
      continue;
    }
    const gdi::ColorRef back = res.Colour(u"Contacts.PicListBkgd");
    dc.FrameRect(box, back, 1);
    dc.FrameRect({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, back, 1);
    // The bevel rings run from the outside in: the outer half is grey and the inner half light
    // grey, so with bevel 2 ring 0 is grey and ring 1 is light grey.
    for (int b = 0; b < bevel; ++b) {
      const gdi::Rect r{box.left + b, box.top + b, box.right - b, box.bottom - b};
      dc.FrameRect(r, b < bevel / 2 ? kGrey : kLightGrey, 1);
    }
  }
}

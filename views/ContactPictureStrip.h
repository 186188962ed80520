// CContactPictureStrip: the strip of contact pictures beside the Contacts
// list. Pictures are decoded once, when they are added (on the load thread),
// fitted into the strip's cell; painting only draws the decoded bitmaps.
//
// Geometry (cell size, cell rectangles, first visible picture) is computed by
// Layout and only read by Paint and HitTest.
//
// LOCK DISCIPLINE: plain data for one thread at a time; the Contacts view
// keeps it under its DataLock().
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Types.h"

struct CViewResources;

class CContactPictureStrip {
 public:
  // The picture cell's side at a resolution: 32 below 131 dpi, 44 at 131, 64 above.
  static int CellSize(int dpi);
  // The strip's thickness: cell + MulDiv(1) + 3 x MulDiv(2).
  static int Thickness(const CViewResources& res);

  // Decodes the picture (fitted into the cell) and adds or replaces it under
  // the id; false (and nothing added) when it cannot be decoded.
  bool SetPicture(std::uint32_t id, std::string_view data, int cell);
  void Remove(std::uint32_t id);
  // Takes the pictures decoded into another strip (replacing those of the
  // same ids) and removes the pictures of the ids gone.
  void Adopt(CContactPictureStrip&& decoded, const std::vector<std::uint32_t>& gone);
  bool Has(std::uint32_t id) const;
  // The pictures shown (those of the ids given to Order, in their order).
  int Count() const { return shown_; }
  // Every picture kept, shown or not.
  int Stored() const { return static_cast<int>(pictures_.size()); }
  std::uint32_t IdAt(int index) const;
  // Shows the pictures of the ids given, in their order; the others are kept
  // (a contact the filter hides comes back with its picture).
  void Order(const std::vector<std::uint32_t>& ids);

  // Lays the cells out along the strip's rectangle.
  void Layout(const plat::gdi::Rect& area, bool vertical, const CViewResources& res);
  const plat::gdi::Rect& Area() const { return area_; }
  bool Vertical() const { return vertical_; }
  int VisibleCount() const { return static_cast<int>(cells_.size()); }

  int Selected() const { return selected_; }
  // Moves the selection by a step (stops at the ends), scrolling to keep it shown.
  void MoveSelection(int step);
  void Select(int index);
  // The picture index under a point; -1.
  int HitTest(int x, int y) const;

  void Paint(plat::gdi::Dc& dc, const CViewResources& res, bool focused) const;

 private:
  struct Picture {
    std::uint32_t id = 0;
    std::shared_ptr<plat::gdi::Bitmap> bitmap;
    int width = 0;
    int height = 0;
  };
  void ClampFirst();

  std::vector<Picture> pictures_;  // the shown ones first
  int shown_ = 0;
  plat::gdi::Rect area_{};
  bool vertical_ = false;
  int cell_ = 32;
  int border_ = 1;
  int first_ = 0;
  int selected_ = 0;
  std::vector<plat::gdi::Rect> cells_;  // the visible cells, from first_
};

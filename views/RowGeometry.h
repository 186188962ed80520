// Where a calendar list row and its parts lie, as the list painter's layout
// computes them (ItemListPainter.h). Painting and hit tests only read them.
#pragma once

#include "platform/gdi/Types.h"

struct RowGeometry {
  plat::gdi::Rect row;        // the whole row
  plat::gdi::Rect checkbox;   // a task's check box cell; empty for other rows
  plat::gdi::Rect priority;   // a task's priority cell; empty when there is none
  plat::gdi::Rect indicator;  // an appointment's colour bar; empty when there is none
  int textLeft = 0;           // the column of the row's text
  int textRight = 0;

  RowGeometry Offset(int dx, int dy) const {
    RowGeometry g = *this;
    g.row = row.Offset(dx, dy);
    if (!checkbox.IsEmpty()) g.checkbox = checkbox.Offset(dx, dy);
    if (!priority.IsEmpty()) g.priority = priority.Offset(dx, dy);
    if (!indicator.IsEmpty()) g.indicator = indicator.Offset(dx, dy);
    g.textLeft += dx;
    g.textRight += dx;
    return g;
  }
  friend bool operator==(const RowGeometry&, const RowGeometry&) = default;
};

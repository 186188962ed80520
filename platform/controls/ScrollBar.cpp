/*
 * The track is filled first, so the thumb, shrunk one pixel per side, shows a track-coloured rim.
 */
#include "platform/controls/ScrollBar.h"

#include "platform/controls/Controls.h"

namespace plat::ui {

void PaintScrollBar(gdi::Dc& dc, const ScrollBarParts& parts) {
  dc.FillRect(parts.track, kScrollTrackColor);
  dc.FillRect(parts.thumb.Deflate(1, 1), kScrollThumbColor);
}

}  // namespace plat::ui

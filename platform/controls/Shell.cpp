#include "platform/controls/Shell.h"

#include "platform/controls/SoftKeyBar.h"
#include "platform/controls/TapAndHold.h"

namespace plat::ui {

void InitDialog(WindowId dialog, unsigned flags) {
  if (flags & dialoginit::PanelDown) ShowInputPanel(false);
  if (flags & dialoginit::FullScreen) {
    Size s = ScreenSize();
    Place(dialog, Rect{0, 0, s.cx, s.cy - SoftKeyBarHeight()});
  }
}

}  // namespace plat::ui

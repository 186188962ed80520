// CViewDataGuard: the guard a view's data is used under (CView::DataLock()).
// On the window thread it waits a moment for the lock (a paint, or the end
// of a load's rebuild, holds it briefly), so a key or a tap that comes
// meanwhile is not dropped; after that moment (a long rebuild) it gives up
// as the view's own threads do at once (a paint that gives up is done again).
#pragma once

#include <cstdint>

#include "platform/threads/CriticalSection.h"
#include "platform/window/Window.h"

class CViewDataGuard : public plat::TryCriticalSectionGuard {
 public:
  // How long the window thread waits for the data.
  static constexpr std::uint32_t kWindowThreadWaitMs = 200;

  explicit CViewDataGuard(plat::CriticalSection& section)
      : TryCriticalSectionGuard(section, plat::ui::IsInputThread() ? kWindowThreadWaitMs : 0) {}
};

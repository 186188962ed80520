// The view's own commands on top of the soft-key bar's main popup (the one
// that ends with Options and Exit), put there each time it opens.
#pragma once

#include <cstdint>

#include "platform/controls/Menu.h"

// address and level: the popup-opening message's; full: the view's menu.
// Other popups are left alone.
void PrependViewMenu(std::uintptr_t address, int level, const plat::ui::MenuPtr& full);

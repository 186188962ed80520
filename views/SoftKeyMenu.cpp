/*
 * Turns the popup address into a menu and, for the top-level popup only, replaces everything above
 * Options with the view's full menu.
 */
#include "views/SoftKeyMenu.h"

#include "views/View.h"

namespace ui = plat::ui;

void PrependViewMenu(std::uintptr_t address, int level, const ui::MenuPtr& full) {
  auto* menu = reinterpret_cast<ui::Menu*>(address);
  if (level != 0 || !menu || !full || !menu->FindById(kCmdOptions) || !menu->FindById(kCmdExit)) return;
  // What an earlier opening put on top goes first.
  while (menu->Count() > 0 && menu->At(0).id != kCmdOptions) menu->Remove(0);
  std::size_t at = 0;
  for (; at < full->Count(); ++at) menu->Insert(at, full->At(at));
  // A separator goes between the view's commands and Options.
  menu->Insert(at, ui::MenuItem{0, u"", ui::menuflag::Separator, nullptr});
}

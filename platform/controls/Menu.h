// Popup menus: items with ids, separators, check and radio marks, grey
// (disabled) items and submenus; tracked modally at a point, by keys (Up,
// Down, Right/Enter into a submenu, Left/Back out of one, Enter to choose) and
// by taps (a tap outside every open level cancels).
//
// Menus are built and tracked on the input thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace plat::ui {

namespace menuflag {
inline constexpr std::uint32_t Grayed = 0x0001;
inline constexpr std::uint32_t Checked = 0x0008;
inline constexpr std::uint32_t Popup = 0x0010;      // set by AppendSubmenu
inline constexpr std::uint32_t Radio = 0x0200;      // a checked item shows a round mark
inline constexpr std::uint32_t Separator = 0x0800;
}  // namespace menuflag

namespace track {
inline constexpr unsigned AlignRight = 0x0008;      // the menu's right edge at x
inline constexpr unsigned AlignBottom = 0x0020;     // the menu's bottom edge at y
inline constexpr unsigned NoNotify = 0x0080;        // no Command is posted to the owner
inline constexpr unsigned ReturnCommand = 0x0100;   // the chosen id is returned, not posted
}  // namespace track

class Menu;
using MenuPtr = std::shared_ptr<Menu>;

struct MenuItem {
  std::uint32_t id = 0;
  std::u16string text;
  std::uint32_t flags = 0;
  MenuPtr submenu;
};

class Menu {
 public:
  static MenuPtr Make() { return std::make_shared<Menu>(); }

  void Append(std::uint32_t id, const std::u16string& text, std::uint32_t flags = 0);
  void AppendSeparator();
  void AppendSubmenu(const std::u16string& text, MenuPtr submenu, std::uint32_t flags = 0);
  // Inserts before position `pos` (at the end when past it).
  void Insert(std::size_t pos, const MenuItem& item);
  bool Remove(std::size_t pos);
  void Clear() { items_.clear(); }

  std::size_t Count() const { return items_.size(); }
  const MenuItem& At(std::size_t i) const { return items_.at(i); }
  MenuItem& At(std::size_t i) { return items_.at(i); }
  // The item with the id here or in a submenu; null when none.
  MenuItem* FindById(std::uint32_t id);

  // Each returns false when no item has the id.
  bool Check(std::uint32_t id, bool checked);
  bool Enable(std::uint32_t id, bool enabled);
  // Gives the item `id` a radio mark and clears the marks of first..last.
  bool CheckRadio(std::uint32_t first, std::uint32_t last, std::uint32_t id);

 private:
  std::vector<MenuItem> items_;
};

// Shows the menu at a screen point and tracks it until an item is chosen or
// the menu is cancelled. The owner receives InitMenuPopup (the Menu's address,
// the level) before each level opens, EnterMenuLoop and ExitMenuLoop around
// the tracking, and, unless ReturnCommand or NoNotify, a posted Command with
// the chosen id. Returns the chosen id (0 when cancelled) with ReturnCommand,
// else 1 when an item was chosen and 0 when not.
std::uint32_t TrackPopup(const MenuPtr& menu, unsigned flags, int x, int y, WindowId owner);
// Cancels the menu being tracked, if any.
void CancelPopup();
// The window of the innermost open menu level (none when no menu is tracked).
WindowId OpenPopupWindow();
// The window class of menu levels.
inline constexpr char16_t kMenuClass[] = u"plat.Menu";

}  // namespace plat::ui

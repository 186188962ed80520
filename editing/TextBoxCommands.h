// What the text pickers' text boxes share: the labels of their menus, the
// insert-contact submenu, the menu states that follow the box (focus,
// selection, clipboard) and the commands that work on the box (insert a
// contact's name or name and phone number, cut, copy, paste, clear).
//
// Threads: the window thread.
#pragma once

#include <cstdint>
#include <string>

#include "base/CommandIds.h"
#include "platform/controls/Menu.h"
#include "platform/window/Window.h"

// Commands of the text boxes' menus.
inline constexpr std::uint32_t kCmdInsertContactName = 12101;
inline constexpr std::uint32_t kCmdInsertContactPhone = 12102;
inline constexpr std::uint32_t kCmdInsertDateTime = 12110;
inline constexpr std::uint32_t kCmdAddToList = 12200;
inline constexpr std::uint32_t kCmdCut = 13000;
inline constexpr std::uint32_t kCmdCopy = 13001;
inline constexpr std::uint32_t kCmdPaste = 13002;
inline constexpr std::uint32_t kCmdClearSelection = 13003;
inline constexpr std::uint32_t kCmdCut2 = 13004;
inline constexpr std::uint32_t kCmdSelectAllClear = 13005;
inline constexpr std::uint32_t kCmdMoveUp = 13100;
inline constexpr std::uint32_t kCmdMoveDown = 13101;
inline constexpr std::uint32_t kCmdRemove = kCmdDeleteItem;

// The text box and list control ids of the pickers.
inline constexpr int kPickerBoxId = 2000;
inline constexpr int kPickerListId = 2001;

// A label by string id.
std::u16string PickerLabel(int stringId);
// The submenu (label 11002) with the two insert-contact commands.
plat::ui::MenuPtr InsertContactMenu();
// Enables the box's commands found in `menu`: the insert-contact commands
// while the box has the focus; cut and copy with a non-empty selection; paste
// while the clipboard holds text; select-all-and-clear while the box is not
// empty.
void UpdateTextBoxMenu(plat::ui::Menu& menu, plat::ui::WindowId box, bool boxFocused);
// Runs one of the box's commands; false when `id` is none of them.
bool RunTextBoxCommand(plat::ui::WindowId dialog, plat::ui::WindowId box, std::uint32_t id);

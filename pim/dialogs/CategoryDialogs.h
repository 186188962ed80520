// What the category manager works on, and its entry points for the frame,
// the views (their filter's category choice) and the item editors (an item's
// categories).
//
// Threads: the window thread (set before any dialog runs).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pim/CategoryItems.h"
#include "pim/CategoryRegistry.h"
#include "platform/gdi/Icon.h"
#include "platform/window/Window.h"

class CImageCache;

struct CategoryDialogServices {
  CCategoryRegistry* registry = nullptr;
  // The program's icons ("checkbox", "checkboxX", "clock"); may be null.
  CImageCache* images = nullptr;
  // The drawable icon of a registry icon.
  std::function<plat::gdi::IconPtr(const CategoryIcon&)> categoryIcon;
  // The number of store items that carry a category.
  std::function<int(std::u16string_view name)> countUse;
  // Deletes a category's record from the store; false when refused.
  std::function<bool(std::u16string_view name)> deleteRecord;
  // The icon picker: true with an icon file's path.
  std::function<bool(plat::ui::WindowId owner, const std::u16string& title, std::u16string& path)> pickIcon;
  // The colour picker: true with the chosen colour (a colour reference).
  std::function<bool(plat::ui::WindowId owner, const std::u16string& title, std::uint32_t& colour)> pickColour;
  // The time window page for one category: true when the window was changed.
  std::function<bool(plat::ui::WindowId owner, const std::u16string& category, TimeWindow& window)> editTimeWindow;
};
void SetCategoryDialogServices(CategoryDialogServices services);
const CategoryDialogServices& CurrentCategoryDialogServices();

// Modes of the category manager.
inline constexpr int kCategoryManage = 0;
inline constexpr int kCategoryChooseForItem = 1;
inline constexpr int kCategoryChooseFilter = 2;

// The manager over the registry of the services: manage (mode 0), or choose
// the names of `set` (modes 1 and 2). True when the dialog ended with Done
// (the set then holds the checked names).
bool RunCategoryManager(plat::ui::WindowId owner, int mode, CCategoryItemsBase* set,
                        const std::u16string& subtitle = {});
// An item's categories as their joined text (the editors' categories row):
// 1 when the text was changed.
int ChooseItemCategories(plat::ui::WindowId owner, std::u16string& categories);
// A view's filter set: true when the user chose (the set holds the names).
bool ChooseFilterCategories(plat::ui::WindowId owner, CCategoryItemsBase& set, const std::u16string& subtitle);

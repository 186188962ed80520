// The category choices of the views: a view's filter (the filter menu's
// "Choose Categories") and one item's own categories (the Contacts view's
// "Categories..."). The dialog sits above the views, so the frame hands it in
// at start. Without one the command does nothing.
//
// Threads: the window thread.
#pragma once

#include <functional>
#include <string>

#include "pim/CategoryItems.h"
#include "platform/window/Window.h"

// Shows the choice over `set` (the view's filter now); true when the user
// chose, the set then holding the chosen names.
using CategoryChoiceHook =
    std::function<bool(plat::ui::WindowId owner, CCategoryItemsBase& set, const std::u16string& subtitle)>;
void SetCategoryChoiceHook(CategoryChoiceHook hook);
bool ChooseViewCategories(plat::ui::WindowId owner, CCategoryItemsBase& set, const std::u16string& subtitle);

// Shows the choice of one item's categories over their joined text: 1 when the
// user changed them (the text then holds the new joined names), else 0.
using ItemCategoriesHook = std::function<int(plat::ui::WindowId owner, std::u16string& categories)>;
void SetItemCategoriesHook(ItemCategoriesHook hook);
int ChooseItemCategoryText(plat::ui::WindowId owner, std::u16string& categories);

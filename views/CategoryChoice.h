// The category choice of the views' filters (the filter menu's "Choose
// Categories..."): the dialog sits above the views, so the frame hands it in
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

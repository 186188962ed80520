/*
 * Keeps the two category dialogs handed in by the frame in function-local statics and forwards the
 * views' calls to them. With no dialog set, ChooseViewCategories returns false and
 * ChooseItemCategoryText returns 0.
 */
#include "views/CategoryChoice.h"

namespace {

CategoryChoiceHook& Hook() {
  static CategoryChoiceHook hook;  // window thread only
  return hook;
}

ItemCategoriesHook& ItemHook() {
  static ItemCategoriesHook hook;  // window thread only
  return hook;
}

}  // namespace

void SetCategoryChoiceHook(CategoryChoiceHook hook) { Hook() = std::move(hook); }

bool ChooseViewCategories(plat::ui::WindowId owner, CCategoryItemsBase& set, const std::u16string& subtitle) {
  return Hook() && Hook()(owner, set, subtitle);
}

void SetItemCategoriesHook(ItemCategoriesHook hook) { ItemHook() = std::move(hook); }

int ChooseItemCategoryText(plat::ui::WindowId owner, std::u16string& categories) {
  return ItemHook() ? ItemHook()(owner, categories) : 0;
}

#include "views/CategoryChoice.h"

namespace {

CategoryChoiceHook& Hook() {
  static CategoryChoiceHook hook;  // window thread only
  return hook;
}

}  // namespace

void SetCategoryChoiceHook(CategoryChoiceHook hook) { Hook() = std::move(hook); }

bool ChooseViewCategories(plat::ui::WindowId owner, CCategoryItemsBase& set, const std::u16string& subtitle) {
  return Hook() && Hook()(owner, set, subtitle);
}

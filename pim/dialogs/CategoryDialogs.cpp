/*
 * Holds the category services in a function-local static that the frame sets once, and gives the
 * frame, views and editors entry points that each run a fresh CCategoryMgrDlg over them.
 */
#include "pim/dialogs/CategoryDialogs.h"

#include "pim/dialogs/CategoryMgrDlg.h"

namespace {

CategoryDialogServices& Services() {
  static CategoryDialogServices services;  // window thread only
  return services;
}

}  // namespace

void SetCategoryDialogServices(CategoryDialogServices services) { Services() = std::move(services); }
const CategoryDialogServices& CurrentCategoryDialogServices() { return Services(); }

bool RunCategoryManager(plat::ui::WindowId owner, int mode, CCategoryItemsBase* set, const std::u16string& subtitle) {
  CCategoryMgrDlg dlg;
  return dlg.Run(owner, mode, Services(), set, subtitle);
}

// The item's text is parsed into a temporary set, chosen in mode 1, and joined again.
int ChooseItemCategories(plat::ui::WindowId owner, std::u16string& categories) {
  CCategoryItemsVariable set;
  set.Parse(categories);
  if (!RunCategoryManager(owner, kCategoryChooseForItem, &set)) return 0;
  std::u16string joined = set.Join();
  // A cancelled dialog or a result that joins to the same text returns 0 and leaves the caller's
  // text untouched.
  if (joined == categories) return 0;
  categories = std::move(joined);
  return 1;
}

bool ChooseFilterCategories(plat::ui::WindowId owner, CCategoryItemsBase& set, const std::u16string& subtitle) {
  return RunCategoryManager(owner, kCategoryChooseFilter, &set, subtitle);
}

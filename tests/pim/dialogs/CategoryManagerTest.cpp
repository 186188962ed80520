// The category manager in its three modes, driven by keys and its menu.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "appearance/ImageCache.h"
#include "base/DataFolders.h"
#include "editing/DialogWnd.h"
#include "pim/dialogs/CategoryMgrDlg.h"
#include "support/DialogFixture.h"

namespace {

namespace ui = plat::ui;
namespace fs = plat::fs;
using dialogtest::DialogTest;

// Fixture with a registry of three categories and a store of category records faked by inStore and
// uses. Its service callbacks give results the tests set beforehand and record what they were
// asked, so that effects can be checked.
class CategoryManager : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    registry.Load(nullptr, u"\\Program Files\\Daymire\\categoryinfo.dat", u"\\Program Files\\Daymire\\Assigned");
    for (const char16_t* name : {u"Home", u"Work", u"Sport"}) registry.Register(name, false);
    inStore = {u"Home", u"Work", u"Sport"};
    // Only Work has uses, so it is the one deletion must refuse; countUse gives 0 for the others
    // because map operator[] inserts a zero.
    uses[u"Work"] = 2;
    services.registry = &registry;
    services.images = &images;
    services.categoryIcon = [](const CategoryIcon& icon) { return std::static_pointer_cast<const plat::gdi::Icon>(icon); };
    services.countUse = [this](std::u16string_view name) { return uses[std::u16string(name)]; };
    // Succeeds only while the name is still in inStore and erases it, so a second delete of the
    // same name reports failure.
    services.deleteRecord = [this](std::u16string_view name) { return inStore.erase(std::u16string(name)) == 1; };
    // The picker always chooses 0x0000FF and keeps the title it was shown, which the colour test
    // compares with the selected row.
    services.pickColour = [this](ui::WindowId, const std::u16string& title, std::uint32_t& colour) {
      pickedFor = title;
      colour = 0x0000FF;
      return true;
    };
    services.pickIcon = [this](ui::WindowId, const std::u16string&, std::u16string& path) {
      // An empty iconToGive makes the picker report a cancel, so a test can check that a cancelled
      // pick keeps the existing icon.
      if (iconToGive.empty()) return false;
      path = iconToGive;
      return true;
    };
    services.editTimeWindow = [](ui::WindowId, const std::u16string&, TimeWindow& w) {
      // Sets only the weekday part of the window and accepts; the test expects the stored window
      // to come out enabled with weekdayTo 1020.
      w.weekdayValid = true;
      w.weekdayFrom = 480;
      w.weekdayTo = 1020;
      return true;
    };
  }

  bool Run(int mode, CCategoryItemsBase* set) {
    // The dialog's result becomes 1 when Run accepts and 0 otherwise, the value the tests read
    // back through Finish.
    Start([this, mode, set] { return dlg.Run(owner, mode, services, set) ? 1 : 0; });
    return dlg.Window().value != 0;
  }
  std::vector<std::u16string> RowNames() {
    return OnUi<std::vector<std::u16string>>([&] {
      std::vector<std::u16string> out;
      for (const auto& r : dlg.Rows()) out.push_back(r.name);
      return out;
    });
  }
  void SelectRow(const std::u16string& name) {
    const auto names = RowNames();
    // The row's index, or names.size() when the name is absent, which the next assertion rejects.
    const int target = static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    // The selection is then moved one Up or Down key at a time until it reaches the target row.
    ASSERT_LT(target, static_cast<int>(names.size()));
    while (OnUi<int>([&] { return dlg.Selected(); }) > target) Keys({ui::key::Up});
    while (OnUi<int>([&] { return dlg.Selected(); }) < target) Keys({ui::key::Down});
  }
  CategoryEntry EntryOf(const std::u16string& name) {
    int index = -1;
    CategoryEntry e;
    EXPECT_TRUE(registry.Find(name, &index));
    registry.Entry(index, e);
    return e;
  }

  CCategoryRegistry registry;
  CImageCache images;
  CategoryDialogServices services;
  CCategoryMgrDlg dlg;
  std::map<std::u16string, int> uses;
  std::set<std::u16string> inStore;
  std::u16string pickedFor;
  std::u16string iconToGive;
};

TEST_P(CategoryManager, ChoosingForAnItemKeepsItsUnknownCategoriesAndTakesTheChecked) {
  CCategoryItems2 set;
  // Garden is not registered, so it takes the path for a category the item has but the registry
  // lacks.
  set.Parse(u"Home, Garden");
  ASSERT_TRUE(Run(kCategoryChooseForItem, &set));
  // The item's unknown category joined the registry; no special rows here.
  EXPECT_EQ(RowNames(), (std::vector<std::u16string>{u"Home", u"Work", u"Sport", u"Garden"}));
  SelectRow(u"Work");
  // Return toggles the selected row's check: Work becomes checked, and the same key on Home
  // unchecks it.
  Keys({ui::key::Return});
  SelectRow(u"Home");
  Keys({ui::key::Return});
  // SoftLeft accepts the dialog, so the set is rewritten from the checked rows plus the unknown
  // Garden.
  Keys({ui::key::SoftLeft});
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(set.Join(), u"Work, Garden");
}

TEST_P(CategoryManager, ChoosingAFilterCanBeCancelledAndCreatesNothing) {
  CCategoryItemsVariable set;
  set.Parse(u"Sport");
  ASSERT_TRUE(Run(kCategoryChooseFilter, &set));
  // Row 2 is Sport, checked because the filter set already holds it; filter mode shows no special
  // rows.
  EXPECT_TRUE(OnUi<bool>([&] { return dlg.Rows()[2].checked; }));
  // This unchecks Sport, but the cancel below discards the change, so the set still reads "Sport".
  Keys({ui::key::Return});
  Command(kCmdCategoryNew);  // not offered when choosing a filter
  Command(kCmdCategoryDelete);
  EXPECT_EQ(RowNames().size(), 3u);
  Command(kCmdDialogCancel);
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(set.Join(), u"Sport");
  EXPECT_EQ(inStore.size(), 3u);
}

TEST_P(CategoryManager, NewCategoryNamesWithSeparatorsAreRefused) {
  CCategoryItems2 set;
  ASSERT_TRUE(Run(kCategoryChooseForItem, &set));
  Command(kCmdCategoryNew);
  // Leading blanks and a separator; accepting brings up the refusal box at once.
  driver.Type(u"  Gym;");
  Keys({ui::key::SoftLeft});
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(u";"), std::u16string::npos);  // the refusal names the separators
  EXPECT_EQ(RowNames().size(), 3u);                          // the name dialog is still open
  // Backspace removes the separator and SoftLeft accepts the name, which still has its leading
  // blanks.
  Keys({ui::key::Backspace, ui::key::SoftLeft});
  EXPECT_EQ(RowNames().back(), u"Gym");  // blanks at the ends removed
  // The lower-case lookup succeeds, so Find matches names regardless of case.
  EXPECT_TRUE(registry.Find(u"gym", nullptr));
  // This SoftLeft accepts the manager itself, the name dialog being closed by now.
  Keys({ui::key::SoftLeft});
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(set.Join(), u"Gym");  // a new category is checked for the item
}

TEST_P(CategoryManager, ManagingColoursIconsTimeWindowsAndDeletion) {
  ASSERT_TRUE(Run(kCategoryManage, nullptr));
  const auto names = RowNames();
  // Manage mode puts two special entries before the three categories.
  ASSERT_EQ(names.size(), 5u);  // the two special entries first
  CategoryEntry special;
  registry.Special(CCategoryRegistry::kSpecialEvents, special);
  EXPECT_EQ(names[1], special.name);

  // Colours: the special entry of row 1 and a category.
  Keys({ui::key::Down});
  // Colouring a special entry writes the registry's special record, which is read again to see the
  // new colour.
  Command(kCmdCategoryColour);
  registry.Special(CCategoryRegistry::kSpecialEvents, special);
  EXPECT_EQ(special.colour, 0x0000FFu);
  SelectRow(u"Sport");
  Command(kCmdCategoryColour);
  EXPECT_EQ(pickedFor, u"Sport");
  // The picker was given the category's name as its title, and the chosen colour was stored in the
  // registry entry.
  EXPECT_EQ(EntryOf(u"Sport").colour, 0x0000FFu);
  Command(kCmdCategoryNoColour);
  EXPECT_EQ(EntryOf(u"Sport").colour, kNoColour);

  // Icons: a chosen file is copied; a picker that gives nothing keeps it.
  dir.Write("Program Files/Daymire/Icons/run.ico", "icon bytes");
  // The picker hands back the file written above; IconPath then names the registry's copy, whose
  // bytes must match.
  iconToGive = u"\\Program Files\\Daymire\\Icons\\run.ico";
  Command(kCmdCategoryIcon);
  EXPECT_EQ(fs::ReadFile(registry.IconPath(u"Sport")).value_or(""), "icon bytes");
  iconToGive.clear();
  // A picker that gives nothing leaves the copy in place.
  Command(kCmdCategoryIcon);
  EXPECT_TRUE(fs::FileExists(registry.IconPath(u"Sport")));
  Command(kCmdCategoryNoIcon);
  EXPECT_FALSE(fs::FileExists(registry.IconPath(u"Sport")));

  // A time window through the page's hook.
  Command(kCmdCategoryTimeWindow);
  // Sport is still selected; the hook set only weekday fields, yet the window is expected to be
  // enabled after it.
  EXPECT_TRUE(EntryOf(u"Sport").window.enabled);
  EXPECT_EQ(EntryOf(u"Sport").window.weekdayTo, 1020);

  // A category in use is not deleted; an unused one leaves store, registry and list.
  SelectRow(u"Work");
  Command(kCmdCategoryDelete);
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The refusal box must use the error icon.
  EXPECT_EQ(boxes[0].style & ui::mbstyle::IconMask, ui::mbstyle::IconError);
  EXPECT_TRUE(inStore.count(u"Work"));
  EXPECT_EQ(RowNames().size(), 5u);
  SelectRow(u"Home");
  // Home has no uses, so the delete goes through: deleteRecord erases it from inStore, and the row
  // and registry entry go too.
  Command(kCmdCategoryDelete);
  EXPECT_FALSE(inStore.count(u"Home"));
  EXPECT_FALSE(registry.Find(u"Home", nullptr));
  EXPECT_EQ(RowNames().size(), 4u);
  Keys({ui::key::SoftLeft});
  EXPECT_EQ(Finish(), 1);
}

// Each test runs once for every edition in kEditions.
INSTANTIATE_TEST_SUITE_P(Editions, CategoryManager, ::testing::ValuesIn(dialogtest::kEditions));

}  // namespace

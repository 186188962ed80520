/*
 * Tests the category and time filter behind a calendar view's Filter submenu. Each test builds the
 * submenu through the fixture, sends command ids to Handle, and then reads back the shared
 * category set, the time state and the options saved under the "Week." prefix. The filter edits
 * the fixture's own set, which is why the tests can check it directly. The test settings are
 * installed before each test and removed after it.
 */
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "pim/CategoryRegistry.h"
#include "settings/SettingsStore.h"
#include "views/CalendarFilter.h"

namespace ui = plat::ui;

namespace {

using F = CCalendarFilter;

class CalendarFilterTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentSettings(&r.settings); }
  void TearDown() override { SetCurrentSettings(nullptr); }

  // The Filter submenu as the view would show it, from the categories given.
  ui::MenuPtr Submenu(const std::vector<std::u16string>& categories, const CCategoryRegistry* registry) {
    ui::Menu menu;
    // Builds the submenu from these categories and expects one top item, the Filter entry. Its
    // text goes into title, so tests can tell "Filter" from "Filtered".
    filter.SetCategoriesInUse(categories);
    filter.AppendMenu(menu, r.res, registry);
    EXPECT_EQ(menu.Count(), 1u);
    title = menu.At(0).text;
    return menu.At(0).submenu;
  }
  // Guards on FindById first, so an id missing from the menu reads as unchecked.
  static bool Checked(ui::Menu& m, int id) {
    return m.FindById(id) && (m.FindById(id)->flags & ui::menuflag::Checked);
  }

  listtest::Resources r;
  CCategoryItemsVariable set;
  bool timeActive = false;
  // Declared after set and timeActive because members are built in declaration order, so both
  // already exist when the filter receives them.
  F filter{u"Week.", set, timeActive};
  std::u16string title;
};

// Only "Work" was shown, so only kCmdFirstCategory maps to a category. Every case must return
// false and leave the set holding just "Home".
TEST_F(CalendarFilterTest, OnlyItsOwnCommandsAndTheShownCategoriesChangeTheFilter) {
  Submenu({u"Work"}, nullptr);
  set.Add(u"Home");
  struct Case {
    int command;
    bool changes;
  } const cases[] = {
      {kCmdChooseCategories, false},   // opens the choice, changes nothing itself
      {kCmdFirstCategory + 1, false},  // no second category was shown
      {kCmdLastCategory + 1, false},   // past the range
      {kCmdFirstCategory - 1, false},
  };
  // One filter serves all cases, so each check also shows that the earlier commands left the set
  // as it was.
  for (const Case& c : cases) {
    EXPECT_EQ(filter.Handle(r.res, c.command), c.changes) << c.command;
    EXPECT_TRUE(set.Contains(u"Home")) << c.command;
    EXPECT_EQ(set.Count(), 1) << c.command;
  }
}

TEST_F(CalendarFilterTest, TimeFilterGivesWayToACategoryAndTheSubmenuShowsWhichIsInForce) {
  auto menu = Submenu({u"Work"}, &r.categories);
  EXPECT_EQ(title, u"Filter");
  EXPECT_TRUE(Checked(*menu, kCmdAllCategories));
  EXPECT_TRUE(menu->FindById(kCmdTimeFilter)->flags &
              ui::menuflag::Grayed);  // no category has a time window

  // Giving "Work" a time window is what ungrays the time filter command in the next submenu.
  r.categories.SetTimeWindow(u"Work", ParseTimeWindow(u"480,1020"));
  ASSERT_TRUE(filter.Handle(r.res, kCmdTimeFilter));
  EXPECT_TRUE(filter.TimeActive());
  menu = Submenu({u"Work"}, &r.categories);
  EXPECT_EQ(title, u"Filtered");
  EXPECT_FALSE(menu->FindById(kCmdTimeFilter)->flags & ui::menuflag::Grayed);
  EXPECT_TRUE(Checked(*menu, kCmdTimeFilter));
  EXPECT_FALSE(Checked(*menu, kCmdAllCategories));

  // Picking a category turns the time filter off, and the category goes into the set that Snapshot
  // copies out.
  ASSERT_TRUE(filter.Handle(r.res, kCmdFirstCategory));
  EXPECT_FALSE(filter.TimeActive());
  CCategoryItemsVariable copy;
  EXPECT_FALSE(filter.Snapshot(copy));
  EXPECT_TRUE(copy.Contains(u"Work"));
  // Save writes the set under the prefix plus "Categories", so the text is "Work".
  filter.Save();
  EXPECT_EQ(r.res.TextOption(u"Week.Categories"), u"Work");
  menu = Submenu({u"Work"}, &r.categories);
  EXPECT_TRUE(Checked(*menu, kCmdFirstCategory));
  EXPECT_FALSE(Checked(*menu, kCmdTimeFilter));
}

TEST_F(CalendarFilterTest, NoCategoriesTogglesAndAllCategoriesClearsEverything) {
  set.Add(u"Work");
  ASSERT_TRUE(filter.Handle(r.res, kCmdNoCategories));
  EXPECT_TRUE(r.res.YesNo(u"Week.NoCategories", false));
  EXPECT_EQ(set.Count(), 0);
  EXPECT_TRUE(Checked(*Submenu({}, nullptr), kCmdNoCategories));
  ASSERT_TRUE(filter.Handle(r.res, kCmdNoCategories));
  EXPECT_FALSE(r.res.YesNo(u"Week.NoCategories", true));

  // Turns NoCategories on again so that AllCategories has both a flag and a category to clear.
  filter.Handle(r.res, kCmdNoCategories);
  set.Add(u"Work");
  ASSERT_TRUE(filter.Handle(r.res, kCmdAllCategories));
  EXPECT_FALSE(r.res.YesNo(u"Week.NoCategories", true));
  EXPECT_EQ(set.Count(), 0);
  // Still "Filtered" because title was last set when the submenu was built with NoCategories on.
  EXPECT_EQ(title, u"Filtered");  // the last submenu was built while a filter was on
  EXPECT_TRUE(Checked(*Submenu({}, nullptr), kCmdAllCategories));
  EXPECT_EQ(title, u"Filter");
  // Other views' options are left alone.
  EXPECT_FALSE(r.res.YesNo(u"Month.NoCategories", false));
}

}  // namespace

// The item menus of the calendar rows: a contact event offers the contact
// add-ins (and no menu without them).
#include <gtest/gtest.h>

#include <memory>

#include "pim/PimItem.h"
#include "platform/controls/Menu.h"
#include "views/ItemCommands.h"
#include "views/RowList.h"
#include "views/View.h"

namespace ui = plat::ui;

TEST(ItemCommands, AContactEventOffersTheContactAddInsOnly) {
  ListRow row;
  row.rowType = kRowEvent;
  auto contact = std::make_shared<COutlookMobileContact>();
  contact->id = 0x80000007;
  row.item = contact;
  CItemCommands commands(CItemCommands::TaskOrder::kCompleteFirst);
  EXPECT_EQ(commands.MenuFor(&row)->Count(), 0u);  // no add-ins: no menu

  std::uint32_t askedFor = 0;
  SetAddInMenuSource([&](ui::Menu& menu, std::uint32_t id, int first, int set) {
    if (set != 2) return 0;
    askedFor = id;
    menu.Append(first, u"Call with add-in");
    return 1;
  });
  const auto menu = commands.MenuFor(&row);
  SetAddInMenuSource(nullptr);
  ASSERT_EQ(menu->Count(), 1u);
  EXPECT_EQ(menu->At(0).id, 30000u);
  EXPECT_EQ(askedFor, 0x80000007u);
  EXPECT_EQ(commands.MenuTarget().id, 0x80000007u);
}

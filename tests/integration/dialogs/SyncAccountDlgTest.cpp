// The sync account dialog on both editions, by keys alone.
#include <gtest/gtest.h>

#include "integration/dialogs/SyncAccountDlg.h"
#include "platform/controls/Edit.h"
#include "platform/gdi/Bitmap.h"
#include "support/DialogFixture.h"

namespace {

namespace ui = plat::ui;
using dialogtest::DialogTest;

// Runs the sync account dialog through the shared dialog fixture, once per edition. The dialog
// edits the fields member, so each test reads the outcome from fields after Finish.
class SyncAccountDlgTest : public DialogTest {
 protected:
  void Open(const CSyncAccountDlg::Fields& given, const std::u16string& reason = u"Why it is asked.") {
    fields = given;
    Start([this, reason] { return CSyncAccountDlg::Run(owner, fields, reason); });
    // result stays -100 for as long as the dialog is open.
    ASSERT_EQ(result.load(), -100) << "the dialog is open";
  }
  int FocusedId() {
    return OnUi<int>([] { return ui::ControlId(ui::FocusedWindow()); });
  }
  std::u16string BoxText(int id) {
    return OnUi<std::u16string>([&] { return ui::Text(ui::ChildById(Dialog(), id)); });
  }
  // What the box shows, pixel by pixel.
  std::vector<plat::gdi::ColorRef> Painted(int id) {
    driver.WaitIdle();
    return OnUi<std::vector<plat::gdi::ColorRef>>([&] {
      // The box is looked up under the focused window's top-level window, so the dialog must have
      // the focus. Pixels are read from the locked screen bitmap, row by row, over the box's
      // client area in screen coordinates.
      const ui::WindowId box = ui::ChildById(ui::TopLevelOf(ui::FocusedWindow()), id);
      const ui::Rect r = ui::ClientRect(box);
      const ui::Point at = ui::ToScreen(box, ui::Point{0, 0});
      plat::gdi::Bitmap* screen = ui::Screen();
      auto lock = screen->Lock();
      std::vector<plat::gdi::ColorRef> out;
      for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) out.push_back(screen->GetPixel(at.x + x, at.y + y));
      return out;
    });
  }
  // Empties the focused box and types `text` there.
  void Retype(const std::u16string& text) {
    // Selecting everything and then one Backspace empties the box, whatever it held.
    thread->Call([] { ui::EditSelectAll(ui::FocusedWindow()); });
    driver.Key(ui::key::Backspace);
    driver.Type(text);
    driver.WaitIdle();
  }

  CSyncAccountDlg::Fields fields;
};

TEST_P(SyncAccountDlgTest, TheAccountIsTypedByKeysAloneAndThePasswordShowsAsBullets) {
  Open({});
  EXPECT_EQ(FocusedId(), CSyncAccountDlg::kAddressId) << "the first empty box has the focus";
  // The trailing blank is deliberate: the stored address comes back without it, while a password
  // keeps its blanks.
  driver.Type(u"http://127.0.0.1:5232/ ");
  Keys({ui::key::Return});
  EXPECT_EQ(FocusedId(), CSyncAccountDlg::kUserId) << "Enter goes on to the next box";
  driver.Type(u"anna");
  Keys({ui::key::Down});
  ASSERT_EQ(FocusedId(), CSyncAccountDlg::kPasswordId);
  Keys({ui::key::Down});
  // Down in the last box does not wrap around.
  EXPECT_EQ(FocusedId(), CSyncAccountDlg::kPasswordId) << "the last box keeps the focus";
  Keys({ui::key::Up, ui::key::Up});
  EXPECT_EQ(FocusedId(), CSyncAccountDlg::kAddressId);
  Keys({ui::key::Down, ui::key::Down});

  // Two passwords of the same length look alike; two user names do not.
  Retype(u"iiii");
  // Equal pixels for four narrow and four wide letters show that the password box draws masking
  // characters, not the text.
  const auto narrow = Painted(CSyncAccountDlg::kPasswordId);
  Retype(u"WWWW");
  EXPECT_EQ(Painted(CSyncAccountDlg::kPasswordId), narrow) << "the password's characters are not shown";
  Retype(u"se cret");
  EXPECT_EQ(BoxText(CSyncAccountDlg::kPasswordId), u"se cret");
  Keys({ui::key::Up});
  const auto anna = Painted(CSyncAccountDlg::kUserId);
  Retype(u"bert");
  EXPECT_NE(Painted(CSyncAccountDlg::kUserId), anna);
  Keys({ui::key::Down});

  // Return accepts only in the last box; in the other boxes it moves on.
  Keys({ui::key::Return});  // in the last box: accepts
  ASSERT_EQ(Finish(), 1);
  EXPECT_EQ(fields.address, u"http://127.0.0.1:5232/");
  EXPECT_EQ(fields.user, u"bert");
  EXPECT_EQ(fields.password, u"se cret") << "a password keeps its blanks";
}

TEST_P(SyncAccountDlgTest, AKnownAccountAsksForThePasswordAndBackAcceptsFromAnEmptyBox) {
  // With the address and the user given, the focus starts in the first empty box, the password.
  Open({u"http://127.0.0.1:5232/", u"anna", u""});
  EXPECT_EQ(FocusedId(), CSyncAccountDlg::kPasswordId);
  driver.Type(u"pw");
  Keys({ui::key::Back});
  EXPECT_EQ(BoxText(CSyncAccountDlg::kPasswordId), u"p") << "Back in a box with text removes a character";
  EXPECT_EQ(result.load(), -100);
  // The first Back removes the remaining character; the second, now in an empty box, accepts.
  Keys({ui::key::Back, ui::key::Back});
  ASSERT_EQ(Finish(), 1) << "Back in an empty box accepts";
  EXPECT_EQ(fields.user, u"anna");
  EXPECT_EQ(fields.password, u"");
}

TEST_P(SyncAccountDlgTest, CancelAndEscLeaveTheFieldsAsTheyWere) {
  // Both ways of cancelling run in turn, each on a fresh dialog opened with the same fields.
  for (const bool esc : {false, true}) {
    Open({u"http://a/", u"anna", u""});
    driver.Type(u"typed");
    if (esc)
      Keys({ui::key::Escape});
    else
      Command(kCmdDialogCancel);
    ASSERT_EQ(Finish(), 0);
    EXPECT_EQ(fields.password, u"");
    EXPECT_EQ(fields.address, u"http://a/");
  }
}

TEST_P(SyncAccountDlgTest, WithoutAnAddressOrAUserItSaysSoAndStays) {
  // With nothing filled in, Done shows one message box, keeps the dialog open and moves the focus
  // to the first missing box.
  Open({}, u"");
  Command(kCmdDialogDone);
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Enter the server's address and your user name.");
  EXPECT_EQ(result.load(), -100) << "the dialog stays";
  EXPECT_EQ(FocusedId(), CSyncAccountDlg::kAddressId);
  driver.Type(u"https://dav.example.org/");
  Command(kCmdDialogDone);
  // With only the address filled in, the same message appears and the focus moves to the user box.
  EXPECT_EQ(TakeBoxes().size(), 1u);
  EXPECT_EQ(FocusedId(), CSyncAccountDlg::kUserId);
  driver.Type(u"anna");
  Command(kCmdDialogDone);
  ASSERT_EQ(Finish(), 1);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(fields.address, u"https://dav.example.org/");
}

INSTANTIATE_TEST_SUITE_P(Editions, SyncAccountDlgTest, ::testing::ValuesIn(dialogtest::kEditions));

}  // namespace

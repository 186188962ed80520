// Text options in an option list open the text editor (and location-style
// ones the location editor); what is typed there becomes the option's value.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "editing/DialogWnd.h"
#include "editing/SubjectLocationEditorDlg.h"
#include "editing/TextPickerServices.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/testkit/Driver.h"
#include "platform/window/Window.h"
#include "settings/Option.h"
#include "settings/OptionStore.h"
#include "settings/pages/SettingsDlgBase.h"
#include "settings/pages/TextOptionEditors.h"

namespace ui = plat::ui;
using ui::WindowId;

namespace {

// A settings page over three text options in one store; only picture and place get rows, and list
// is read by the test to see what the location editor's add command stored.
class TextPage : public CSettingsDlg_Base {
 public:
  explicit TextPage(COptionStore& store) {
    picture.InitText(&store, true, 1, u"Page.Picture", 30, u"dd.MM", false, true);
    // place differs from picture in the seventh argument, and its row is the one that opens the
    // location editor.
    place.InitText(&store, true, 2, u"Page.Place", 31, u"Home", true, true);
    list.InitText(&store, true, 3, u"App.ApptLocn", 32, u"", false, false);
  }
  // Rows in this order: Return on the first row edits picture, and one Down moves to place.
  void PopulateOptions(WindowId w, std::uintptr_t, std::intptr_t) override {
    CreateMenuBar(w, BuildPageMenu(false, 0));
    Rows().AddOptionRow(&picture);
    Rows().AddOptionRow(&place);
  }
  COptionText picture, place, list;
};

// Each test runs once per device edition string given in the instantiation below.
class TextOptionEditorsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::device::Select(GetParam()));
    ui::ResetForTests();
    // Every text lookup gives "Name", which is the title the text editor is expected to show.
    store.SetTextSource([](int) { return std::u16string(u"Name"); });
    SetTextPickerServices({&store, nullptr});
    // The editors stay registered for the whole test; TearDown removes both kinds by setting them
    // to null.
    RegisterTextOptionEditors();
    uiThread = std::make_unique<plat::testkit::UiThread>();
    uiThread->Call([this] {
      ui::MakeScreen(240, 320);
      ui::DefineClass(ui::WindowClass{u"owner", ui::DefaultProc, 0xFFFFFF});
      ui::WindowParams p;
      p.className = u"owner";
      p.style = ui::style::Visible;
      // The owner window fills the 240x320 screen above the soft-key bar.
      p.rect = ui::Rect{0, 0, 240, 320 - ui::SoftKeyBarHeight()};
      owner = ui::MakeWindow(p);
    });
  }
  void TearDown() override {
    // The UI thread goes first, before the editors and picker services it could still reach are
    // cleared.
    uiThread.reset();
    SetOptionEditor(kKindText, nullptr);
    SetOptionEditor(kKindTextLocation, nullptr);
    SetTextPickerServices({});
    ui::ResetForTests();
    plat::device::Select("ppc-480x640");
  }

  COptionStore store;
  std::unique_ptr<plat::testkit::UiThread> uiThread;
  plat::testkit::Driver driver;
  WindowId owner;
  // Starts at -100, which the test never expects from DoModal; the closed page must give 1.
  std::atomic<int> result{-100};
};

TEST_P(TextOptionEditorsTest, TextRowsOpenTheirEditors) {
  TextPage page(store);
  // Async leaves the modal loop running on the UI thread while this thread drives keys; WaitIdle
  // lets the page show.
  uiThread->Async([&] { result = page.DoModal(owner, kDialogTemplateCaptioned, u"Page", true, -1); });
  ASSERT_TRUE(driver.WaitIdle());
  WindowId pageWindow = ui::ActiveWindow();
  // The picture row: the one-line text editor, titled with the option's name.
  ASSERT_TRUE(driver.Key(ui::key::Return));
  WindowId editor = ui::ActiveWindow();
  ASSERT_NE(editor, pageWindow);
  EXPECT_EQ(reinterpret_cast<CDialogWnd*>(ui::UserData(editor))->Title(), u"Name");
  // Typing appends to the current text: "dd.MM" followed by ".yyyy" gives the expected
  // "dd.MM.yyyy".
  ASSERT_TRUE(driver.Type(u".yyyy"));
  // SoftLeft accepts the editor and control goes back to the page window.
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  EXPECT_EQ(ui::ActiveWindow(), pageWindow);
  EXPECT_EQ(page.picture.Value(), std::optional<std::u16string>(u"dd.MM.yyyy"));
  // Unchanged text: the value stays as it is.
  ASSERT_TRUE(driver.Key(ui::key::Return));
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  EXPECT_EQ(page.picture.Value(), std::optional<std::u16string>(u"dd.MM.yyyy"));
  // The location-style row: the location editor with its remembered list.
  ASSERT_TRUE(driver.Key(ui::key::Down));
  ASSERT_TRUE(driver.Key(ui::key::Return));
  auto* loc = reinterpret_cast<CSubjectLocationEditorDlg*>(ui::UserData(ui::ActiveWindow()));
  ASSERT_NE(loc, nullptr);
  // The location editor's box starts with place's current value, "Home".
  EXPECT_EQ(ui::Text(loc->Box()), u"Home");
  ASSERT_TRUE(driver.Type(u" Office"));
  ui::Post(ui::ActiveWindow(), ui::msg::Command, 12200, 0);  // add to the list
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  EXPECT_EQ(page.place.Value(), std::optional<std::u16string>(u"Home Office"));
  // The add command stored the box text in list's value too.
  EXPECT_EQ(page.list.Value(), std::optional<std::u16string>(u"Home Office"));
  // This SoftLeft closes the page itself, and DoModal's result becomes 1.
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  ASSERT_TRUE(driver.WaitIdle());
  EXPECT_EQ(result.load(), 1);
}

// Test names keep the first two characters of the edition: "ppc-480x640" gives "pp", "sp-240x320"
// gives "sp".
INSTANTIATE_TEST_SUITE_P(Editions, TextOptionEditorsTest, ::testing::Values("ppc-480x640", "sp-240x320"),
                         [](const auto& info) { return std::string(info.param).substr(0, 2); });

}  // namespace

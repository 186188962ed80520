// The contact card and the contact editor on both editions: the card's lines
// and hand-offs, the editor's writes read back from the store.
#include "EditorsFixture.h"
#include "editing/editors/ContactScreens.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/Picture.h"
#include "settings/pages/OptionListWindow.h"

namespace editorstest {
namespace {

using plat::store::ItemKind;

// Each test runs once per edition. The fixture adds a fake text editor for the option list, plus
// queues that let a test script what that editor answers and see what it was opened with.
class ContactScreensTest : public EditorsTest {
 protected:
  // Removes the fake text editor hook before the base fixture stops the UI thread. Otherwise a
  // later test would inherit a lambda that captures this fixture.
  void TearDown() override {
    SetOptionEditor(kKindText, nullptr);
    EditorsTest::TearDown();
  }
  // The text editor of the option list: answers the next queued text (none
  // left: unchanged) and records the value it was opened with.
  void FakeTextEditor() {
    // The lambda runs on the UI thread while the test thread reads opened, hence the lock on the
    // base fixture's mu.
    SetOptionEditor(kKindText, [this](ui::WindowId, const COption& o) {
      std::lock_guard lock(mu);
      opened.push_back(o.ToVariant().text);
      OptionEditResult r;
      if (!typed.empty()) {
        r.changed = true;
        r.value = COptionValue::Text(typed.front());
        // Answers are taken from the front. With typed = {u"Carl", u"Dahl"}, the first opened row
        // gets Carl and the second gets Dahl.
        typed.erase(typed.begin());
      }
      return r;
    });
  }
  // Moves the list's selection to the row by keys (Down from the top).
  template <typename Dialog>
  void SelectRowByKeys(Dialog& dlg, std::uint32_t rowId) {
    // Searches the rows by id on the UI thread. A result of -1 means no row carries that id, which
    // fails the assertion below.
    const int index = OnUi<int>([&] {
      for (int i = 0; i < dlg.List().Count(); ++i)
        if (dlg.List().RowAtPosition(i)->id == rowId) return i;
      return -1;
    });
    ASSERT_GE(index, 0);
    const int now = OnUi<int>([&] { return dlg.List().SelectedIndex(); });
    // Only one of these two loops runs. Going from index 0 to target 3 takes three Down presses;
    // going from 3 to 1 takes two Up presses.
    for (int i = now; i < index; ++i) driver.Key(ui::key::Down);
    for (int i = now; i > index; --i) driver.Key(ui::key::Up);
    // Confirms the presses moved the selection, so a list that skips or wraps rows fails here
    // rather than in a later check.
    ASSERT_EQ(OnUi<int>([&] { return dlg.List().SelectedIndex(); }), index);
  }
  void OpenRow(std::uint32_t) { driver.Key(ui::key::Return); }

  // Texts the fake editor hands back, one per opening, in order.
  std::vector<std::u16string> typed;
  // The value each opening of the fake editor started from.
  std::vector<std::u16string> opened;
};

// Both editions share a 240x320 screen; the "sp-" one makes Keypad() true.
INSTANTIATE_TEST_SUITE_P(Editions, ContactScreensTest, ::testing::Values("ppc-240x320", "sp-240x320"));

TEST_P(ContactScreensTest, CardShowsTheFieldsInOrderAndSkipsEmptyOnes) {
  const std::uint32_t id = AddContact({{tag::kFileAs, u"Berg, Anna"},
                                       {tag::kFirstName, u"Anna"},
                                       {tag::kLastName, u"Berg"},
                                       {tag::kCompany, u"Acme"},
                                       {tag::kJobTitle, u"Engineer"},
                                       {tag::kMobilePhone, u"+49 170 1234567"},
                                       {tag::kEmail1, u"anna@example.org"},
                                       {tag::kWebPage, u"www.example.org/anna"},
                                       {tag::kHomeStreet, u"Main St 1"},
                                       {tag::kHomeCity, u"Springfield"},
                                       {tag::kHomePostalCode, u"12345"},
                                       {tag::kBody, u"Met at the fair.\nLikes tea."}});
  plat::store::Item stored = Read(id);
  // AddContact writes only text properties, so the birthday date is set and saved in a second
  // step.
  ASSERT_TRUE(stored.SetDate(tag::kBirthday, 30000.0).ok());
  ASSERT_TRUE(conn->GetStore()->SaveItem(stored).ok());
  const auto lines = ContactCardLines(Read(id));
  std::vector<std::uint32_t> tags;
  for (const auto& l : lines) tags.push_back(l.tag);
  // First and last name fold into one name line, and the three home fields into one address line.
  // FileAs and the empty fields produce no line.
  EXPECT_EQ(tags, (std::vector<std::uint32_t>{kCardLineName, tag::kCompany, tag::kJobTitle, tag::kMobilePhone,
                                              tag::kEmail1, tag::kWebPage, kCardLineHomeAddress,
                                              tag::kBirthday, tag::kBody}));
  EXPECT_EQ(lines[0].text, u"Anna Berg");
  EXPECT_EQ(lines[3].label, u"Mobile");
  // The street goes on the first line; the postal code comes before the city on the second.
  EXPECT_EQ(lines[6].text, u"Main St 1\n12345 Springfield");
  // Only checks that the birthday renders, not how it is formatted.
  EXPECT_FALSE(lines[7].text.empty());

  CPIMDlg_ContactCard card(services, id);
  // Show's bool becomes 1 or 0, so Finish can tell a card that was shown and closed (1) from one
  // that failed to show.
  Start([&] { return card.Show(owner) ? 1 : 0; });
  ASSERT_TRUE(Running());
  EXPECT_EQ(OnUi<std::u16string>([&] { return card.Title(); }), u"Berg, Anna");
  EXPECT_EQ(OnUi<int>([&] { return card.List().Count(); }), static_cast<int>(lines.size()));
  // The head sits above the list, under the title strip.
  const ui::Rect head = OnUi<ui::Rect>([&] { return ui::WindowRect(card.Head()); });
  const ui::Rect list = OnUi<ui::Rect>([&] { return ui::WindowRect(card.List().Window()); });
  // No gap: the list begins exactly at the head's bottom edge.
  EXPECT_EQ(list.top, head.bottom);
  EXPECT_GT(head.bottom, head.top);
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
  // A contact that is not there (or not a contact) has no card.
  CPIMDlg_ContactCard none(services, AddTask(u"Not a contact"));
  // Called on the test thread; false comes back without any window being run.
  EXPECT_FALSE(none.Show(owner));
}

TEST_P(ContactScreensTest, CardLinesHandOffByKeys) {
  const std::uint32_t id = AddContact({{tag::kFileAs, u"Berg, Anna"},
                                       {tag::kMobilePhone, u"+49 170 1234567"},
                                       {tag::kTextMessage, u"+49 170 7654321"},
                                       {tag::kEmail1, u"anna&bob@example.org"},
                                       {tag::kWebPage, u"www.example.org/anna"},
                                       {tag::kHomeCity, u"Springfield"}});
  CPIMDlg_ContactCard card(services, id);
  Start([&] { return card.Show(owner) ? 1 : 0; });
  ASSERT_TRUE(Running());
  struct Case {
    std::uint32_t row;
    std::string line;
  } cases[] = {
      {tag::kMobilePhone, "handoff dial tel:+49%20170%201234567 "},
      {tag::kTextMessage, "handoff message sms:+49%20170%207654321 "},
      {tag::kEmail1, "handoff mail mailto:anna%26bob@example.org "},
      {tag::kWebPage, "handoff web http://www.example.org/anna "},
  };
  for (const Case& c : cases) {
    SelectRowByKeys(card, c.row);
    driver.Key(ui::key::Return);
    const auto handed = TakeHanded();
    // Exactly one hand-off per Return, so a row that hands off twice or not at all fails here.
    ASSERT_EQ(handed.size(), 1u) << c.line;
    EXPECT_EQ(handed[0].rfind(c.line, 0), 0u) << handed[0];
  }
  // An address is shown whole, not handed anywhere.
  ui::AnswerMessageBox(ui::answer::Ok);
  SelectRowByKeys(card, kCardLineHomeAddress);
  driver.Key(ui::key::Return);
  EXPECT_TRUE(TakeHanded().empty());
  // Only the city is stored, so the address box shows just Springfield.
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"Springfield"});
  EXPECT_TRUE(Running());
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(ContactScreensTest, CardLineTappedHandsOff) {
  if (Keypad()) GTEST_SKIP() << "taps: touch edition";
  const std::uint32_t id = AddContact({{tag::kFileAs, u"Berg, Anna"}, {tag::kWorkPhone, u"555 0100"}});
  CPIMDlg_ContactCard card(services, id);
  Start([&] { return card.Show(owner) ? 1 : 0; });
  const ui::Rect list = OnUi<ui::Rect>([&] { return ui::WindowRect(card.List().Window()); });
  // Half a row height below list.top puts the tap in the middle of row 0; 20 pixels in keeps it
  // inside the row horizontally.
  const int rowHeight = OnUi<int>([&] { return card.List().Geometry().rowHeight; });
  // Row 0 is the phone (the card has no name line without names).
  driver.Tap(list.left + 20, list.top + rowHeight / 2);
  const auto handed = TakeHanded();
  ASSERT_EQ(handed.size(), 1u);
  // The space in the stored number is sent as %20.
  EXPECT_EQ(handed[0].rfind("handoff dial tel:555%200100", 0), 0u) << handed[0];
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(ContactScreensTest, CardShowsThePicture) {
  // A 40x40 image filled with one opaque colour, so any pixel of the drawn picture should match.
  plat::imaging::ArgbImage image = plat::imaging::MakeImage(40, 40, 0xFF2040C0);
  const std::string png = plat::imaging::EncodePng(image);
  plat::store::Item c;
  ASSERT_TRUE(conn->CreateStoreItem(ItemKind::kContact, c).ok());
  c.SetText(tag::kFileAs, u"Picture, Pat");
  // The PNG bytes are stored as a stream property, not as text.
  ASSERT_TRUE(c.SetProp(plat::store::PropValue::Stream(tag::kPicture, png)).ok());
  ASSERT_TRUE(conn->GetStore()->SaveItem(c).ok());
  CPIMDlg_ContactCard card(services, c.Id());
  Start([&] { return card.Show(owner) ? 1 : 0; });
  const ui::Rect picture = OnUi<ui::Rect>([&] { return card.PictureRect(); });
  ASSERT_FALSE(picture.IsEmpty());
  const ui::Rect head = OnUi<ui::Rect>([&] { return ui::WindowRect(card.Head()); });
  const auto pixel = OnUi<plat::gdi::ColorRef>([&] {
    // PictureRect is relative to the head window, so the head's origin is added to sample the
    // picture's centre on screen.
    return ui::Screen()->GetPixel(head.left + picture.left + picture.Width() / 2,
                                  head.top + picture.top + picture.Height() / 2);
  });
  // The ARGB value 0xFF2040C0 has red 20, green 40 and blue C0. The reference drops alpha and puts
  // blue in the high byte, which gives C04020.
  EXPECT_EQ(pixel, 0xC04020u);  // 0xRRGGBB 2040C0 as a colour reference
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(ContactScreensTest, EditorSavesAChangedFieldAndKeepsTheOthers) {
  FakeTextEditor();
  const std::uint32_t id = AddContact({{tag::kFileAs, u"Berg, Anna"},
                                       {tag::kFirstName, u"Anna"},
                                       {tag::kLastName, u"Berg"},
                                       {tag::kMobilePhone, u"+49 170 1"},
                                       {tag::kNickname, u"Annie"}});
  // The leading and trailing spaces are expected to be gone from the saved number below.
  typed = {u"  +49 170 2  "};
  CPIMDlg_ContactEditor editor(services, id);
  Start([&] { return editor.Show(owner); });
  ASSERT_TRUE(Running());
  // Editor rows are found by the field's tag.
  SelectRowByKeys(editor, tag::kMobilePhone);
  driver.Key(ui::key::Return);
  // The fake editor was opened with the stored number, not the typed one.
  EXPECT_EQ(opened, std::vector<std::u16string>{u"+49 170 1"});
  driver.Key(ui::key::SoftLeft);  // Done
  // Finish returns the editor's Show result unchanged.
  EXPECT_EQ(Finish(), kContactSaved);
  const plat::store::Item saved = Read(id);
  EXPECT_EQ(saved.Text(tag::kMobilePhone), u"+49 170 2");
  EXPECT_EQ(saved.Text(tag::kNickname), u"Annie");  // a field the editor does not show stays
  EXPECT_EQ(saved.Text(tag::kFileAs), u"Berg, Anna");
  // Still one contact, so saving an existing one does not add a copy.
  EXPECT_EQ(Count(plat::store::kFolderContacts), 1);
}

TEST_P(ContactScreensTest, EditorCancelLeavesTheStore) {
  FakeTextEditor();
  const std::uint32_t id = AddContact({{tag::kFileAs, u"Berg, Anna"}, {tag::kFirstName, u"Anna"}});
  typed = {u"Hanna"};
  CPIMDlg_ContactEditor editor(services, id);
  Start([&] { return editor.Show(owner); });
  // The selection starts on the top row, so no move is needed.
  driver.Key(ui::key::Return);  // first row: the first name
  EXPECT_EQ(opened, std::vector<std::u16string>{u"Anna"});
  // Cancel through the menu, by keys.
  driver.Key(ui::key::SoftRight);
  driver.Key(ui::key::Return);
  // The fake answered Hanna, but cancelling keeps Anna in the store.
  EXPECT_EQ(Finish(), kContactNotSaved);
  EXPECT_EQ(Read(id).Text(tag::kFirstName), u"Anna");
}

TEST_P(ContactScreensTest, NewContactIsCreatedFiledByItsNames) {
  FakeTextEditor();
  typed = {u"Carl", u"Dahl"};
  std::uint32_t newId = 0;
  // Id 0 asks for a new contact; newId receives the id of the one created.
  Start([&] { return EditContact(owner, services, 0, &newId); });
  ASSERT_TRUE(Running());
  driver.Key(ui::key::Return);  // first name
  // One Down press from the first-name row reaches the last-name row.
  driver.Key(ui::key::Down);
  driver.Key(ui::key::Return);  // last name
  driver.Key(ui::key::Back);    // Back accepts: saved
  EXPECT_EQ(Finish(), kContactSaved);
  ASSERT_NE(newId, 0u);
  const plat::store::Item made = Read(newId);
  EXPECT_EQ(made.Kind(), ItemKind::kContact);
  EXPECT_EQ(made.Text(tag::kFirstName), u"Carl");
  EXPECT_EQ(made.Text(tag::kLastName), u"Dahl");
  // FileAs was never typed; it comes out as last name, comma, first name.
  EXPECT_EQ(made.Text(tag::kFileAs), u"Dahl, Carl");
  // A new contact left empty is not created.
  Start([&] { return EditContact(owner, services, 0, &newId); });
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Finish(), kContactNotSaved);
  EXPECT_EQ(newId, 0u);
  // Only the contact created above.
  EXPECT_EQ(Count(plat::store::kFolderContacts), 1);
}

TEST_P(ContactScreensTest, CardEditShowsTheSavedContact) {
  FakeTextEditor();
  // Created without a FileAs.
  const std::uint32_t id = AddContact({{tag::kFirstName, u"Anna"}, {tag::kLastName, u"Berg"}});
  typed = {u"Hanna"};
  CPIMDlg_ContactCard card(services, id);
  Start([&] { return card.Show(owner) ? 1 : 0; });
  EXPECT_EQ(OnUi<std::u16string>([&] { return card.Lines().at(0).text; }), u"Anna Berg");
  driver.Key(ui::key::SoftLeft);  // Edit: the editor is on top
  driver.Key(ui::key::Return);    // first name
  driver.Key(ui::key::SoftLeft);  // Done: back on the card
  EXPECT_TRUE(Running());
  // The card rereads the contact once the editor closes. Both the name line and the title follow
  // the new first name, although no FileAs was ever given.
  EXPECT_EQ(OnUi<std::u16string>([&] { return card.Lines().at(0).text; }), u"Hanna Berg");
  EXPECT_EQ(OnUi<std::u16string>([&] { return card.Title(); }), u"Berg, Hanna");
  EXPECT_EQ(Read(id).Text(tag::kFirstName), u"Hanna");
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(ContactScreensTest, CardDeleteAsksFirst) {
  // With this setting on, the delete command asks before removing.
  ASSERT_TRUE(settings.SetFromText(u"App.ConfirmOnDelete", u"1"));
  const std::uint32_t id = AddContact({{tag::kFileAs, u"Berg, Anna"}});
  CPIMDlg_ContactCard card(services, id);
  Start([&] { return card.Show(owner) ? 1 : 0; });
  const ui::WindowId w = OnUi<ui::WindowId>([&] { return card.Window(); });
  // The No answer is queued before the command, so the modal box is answered as soon as it opens.
  ui::AnswerMessageBox(ui::answer::No);
  Command(w, kCmdContactDelete);
  // After No, the card stays open and the contact stays in the store.
  EXPECT_TRUE(Running());
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"Delete the selected contact?"});
  ui::AnswerMessageBox(ui::answer::Yes);
  Command(w, kCmdContactDelete);
  // After Yes, the card closes and Show returns true.
  EXPECT_EQ(Finish(), 1);
  // The store no longer has an item of any kind under this id.
  EXPECT_EQ(conn->GetItemType(id), ItemKind::kNone);
}

TEST_P(ContactScreensTest, EditorOfAMissingContactOpensNothing) {
  // Both calls run on the test thread. An id not in the store gets kContactNotFound, and id 0
  // shows no card.
  EXPECT_EQ(EditContact(owner, services, 999999), kContactNotFound);
  EXPECT_FALSE(ShowContactCard(owner, services, 0));
}

}  // namespace
}  // namespace editorstest

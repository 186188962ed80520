#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ListFixture.h"
#include "pim/PimLists.h"
#include "platform/controls/TapAndHold.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/gdi/Bitmap.h"
#include "platform/handoff/Handoff.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"
#include "platform/storegen/Generator.h"
#include "platform/threads/Event.h"
#include "platform/time/Clock.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"
#include "views/ContactsView.h"
#include "views/CategoryChoice.h"
#include "views/KeypadMatch.h"
#include "views/ViewResources.h"

using namespace listtest;
namespace ui = plat::ui;
namespace tag = plat::store::tag;
namespace ho = plat::handoff;

namespace {

constexpr std::uint32_t kPortraitBack = 0x50A0F0;  // colour references
constexpr std::uint32_t kPortraitFigure = 0x203040;

struct DemoContact {
  const char16_t* fileAs;
  std::uint32_t field;  // the default communication field
  const char16_t* value;
  const char16_t* company = nullptr;
  bool picture = false;
};

// A store with a few contacts, their list loaded, and a Contacts view on this
// thread (a touch device unless a test chooses the keypad tables).
class ContactsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::SetRoot(dir.str());
    plat::LocalTime now{};
    now.year = 2026;
    now.month = 3;
    now.day = 9;
    now.hour = 8;
    plat::Clock::Fix(now);
    conn = std::make_unique<CPimConnection>();
    ASSERT_TRUE(conn->Logon(nullptr, false, nullptr, 0, nullptr)) << conn->LogonStatus().message;
    const DemoContact contacts[] = {
        {u"Smith, Anna", tag::kMobilePhone, u"+49 170 1234567"},
        {u"Kramer, Cosmo", tag::kEmail1, u"cosmo&co?x@example.org", u"Vandelay Industries"},
        {u"Weiß, Jürgen", tag::kMobilePhone, u"+49 30 555", nullptr, true},
        {u"Adams, Zoë", tag::kWebPage, u"www.example.org/zoe"},
        {u"Dupont, Anne-Marie", tag::kTextMessage, u"+33 6 12 34 56 78"},
    };
    for (const auto& c : contacts) {
      plat::store::Item item;
      ASSERT_TRUE(conn->GetStore()->CreateItem(plat::store::ItemKind::kContact, item).ok());
      item.SetText(tag::kFileAs, c.fileAs);
      item.SetText(c.field, c.value);
      item.SetU32(tag::kDefaultCommunication, c.field);
      if (c.company) item.SetText(tag::kCompany, c.company);
      if (c.picture) {
        plat::store::PropValue p;
        p.tag = tag::kPicture;
        p.found = true;
        p.bytes = plat::store::DemoPortrait(kPortraitBack, kPortraitFigure);
        item.SetProp(p);
      }
      ASSERT_TRUE(conn->GetStore()->SaveItem(item).ok());
    }
    savedResources = ViewResources();
    ViewResources() = r.res;
    SetCurrentSettings(&r.settings);
    lists = std::make_unique<CPimLists>(conn.get());
    lists->Contacts().SetPauses(false);
    ASSERT_EQ(lists->Contacts().Load(false, nullptr, 0), 5);
    SetServices(nullptr);

    ui::ResetForTests();
    ui::SetInputThread();
    ui::MakeScreen(240, 320);
    ui::DefineClass(ui::WindowClass{u"Test.ContactsMain",
                                    [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                                      return ui::DefaultProc(w, m, wp, lp);
                                    }});
    ui::WindowParams p;
    p.className = u"Test.ContactsMain";
    p.style = ui::style::Visible;
    p.rect = ui::Rect{0, 0, 240, 320};
    main = ui::MakeWindow(p);
    CView::SetMainWindow(main);
    view = std::make_unique<CView_Contacts>();
    ASSERT_TRUE(view->Activate(main));
    // The test runs the loads itself, on this thread.
    ASSERT_TRUE(view->Stop());
    ho::SetSink([this](const ho::Result& result) { handed.push_back(result); });
  }

  void TearDown() override {
    ho::SetSink(nullptr);
    view.reset();
    CView::SetMainWindow(ui::WindowId{});
    ui::ResetForTests();
    CView_Contacts::SetServices(ContactsServices{});
    lists.reset();
    conn.reset();
    SetCurrentSettings(nullptr);
    ViewResources() = savedResources;
    plat::Clock::UseRealTime();
  }

  void SetServices(const CKeypadMap* keypad) {
    ContactsServices s;
    s.lists = lists.get();
    s.connection = conn.get();
    s.keypad = keypad;
    s.openItem = [this](plat::store::ItemKind, std::uint32_t id, double, double) { opened.push_back(id); };
    CView_Contacts::SetServices(s);
  }

  // The load as the load thread runs it: the rows, then the picture phase.
  void Load() {
    view->LoadData();
    view->LoadData();
  }

  void Type(std::u16string_view keys) {
    for (char16_t k : keys) ui::Send(view->Handle(), ui::msg::Char, k, 1);
  }
  void KeyUp(std::uint32_t key) { ui::Send(view->Handle(), ui::msg::KeyUp, key, 0); }
  void Command(int id) { ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(id, 0), 0); }
  // A tap: the stylus goes down and comes up at once.
  void Tap(int x, int y) {
    ui::Post(view->Handle(), ui::msg::LButtonUp, 0, ui::MakeParam(x, y));
    ui::Send(view->Handle(), ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(x, y));
  }

  // The filter popup of the full menu.
  ui::MenuPtr FilterMenu() {
    auto menu = view->BuildFullMenu();
    for (std::size_t i = 0; i < menu->Count(); ++i)
      if (menu->At(i).submenu && menu->At(i).submenu->FindById(14024)) return menu->At(i).submenu;
    ADD_FAILURE() << "no filter menu";
    return ui::Menu::Make();
  }

  // Writes a text property of a stored contact.
  void StoreText(std::u16string_view fileAs, std::uint32_t tag, const char16_t* text) {
    std::uint32_t id = 0;
    {
      plat::CriticalSectionGuard guard(view->DataLock());
      for (int i = 0; i < view->Rows().TotalCount(); ++i)
        if (view->Rows().Row(i).name == fileAs) id = view->Rows().Row(i).id;
    }
    ASSERT_NE(id, 0u) << "no contact " << std::string(fileAs.begin(), fileAs.end());
    plat::store::Item item;
    ASSERT_TRUE(conn->GetStore()->GetItem(id, item).ok());
    ASSERT_TRUE(item.SetText(tag, text).ok());
    ASSERT_TRUE(conn->GetStore()->SaveItem(item).ok());
  }

  std::vector<std::u16string> Shown() {
    plat::CriticalSectionGuard guard(view->DataLock());
    std::vector<std::u16string> out;
    for (int i = 0; i < view->Rows().ShownCount(); ++i) out.push_back(view->Rows().Shown(i).name);
    return out;
  }

  int RowOf(std::u16string_view name) {
    plat::CriticalSectionGuard guard(view->DataLock());
    for (int i = 0; i < view->Rows().ShownCount(); ++i)
      if (view->Rows().Shown(i).name == name) return i;
    return -1;
  }

  // Paints the view into a bitmap of its client size.
  plat::gdi::Bitmap Painted() {
    const ui::Rect client = ui::ClientRect(view->Handle());
    plat::gdi::Bitmap bitmap(client.Width(), client.Height());
    plat::gdi::Dc dc(bitmap);
    EXPECT_TRUE(view->Paint(dc));
    return bitmap;
  }

  dmtest::TempDir dir;
  Resources r;
  CViewResources savedResources;
  std::unique_ptr<CPimConnection> conn;
  std::unique_ptr<CPimLists> lists;
  ui::WindowId main;
  std::unique_ptr<CView_Contacts> view;
  std::vector<ho::Result> handed;
  std::vector<std::uint32_t> opened;
};

TEST_F(ContactsViewTest, TypedLettersNarrowTheListAndBackspaceBringsItBack) {
  Load();
  ASSERT_EQ(Shown().size(), 5u);
  EXPECT_EQ(view->Title(), u"Contacts");
  Type(u"sm");
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Smith, Anna"}));  // not "Kramer, Cosmo"
  EXPECT_EQ(view->Title(), u"Contacts (typing)");
  KeyUp(ui::key::Backspace);
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Smith, Anna"}));  // "S": Smith only
  Type(u"x");
  EXPECT_TRUE(Shown().empty());
  // Nothing matches: the list is empty and the no-match text is painted.
  const plat::gdi::Bitmap none = Painted();
  int dark = 0;
  for (int y = 0; y < none.Height(); ++y)
    for (int x = 0; x < none.Width(); ++x) dark += none.GetPixel(x, y) == 0 ? 1 : 0;
  EXPECT_GT(dark, 20);
  // Back (with a sequence) takes the last character away; a typed accent folds like the names'.
  ui::Send(view->Handle(), ui::msg::HotKey, ui::key::Back, ui::MakeParam(ui::kHotKeyUp, ui::key::Back));
  KeyUp(ui::key::Backspace);
  Type(u"jü");
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Weiß, Jürgen"}));
  // Word starts in the second line too: the mail address's words.
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14005, 0), 0);
  Type(u"example");
  EXPECT_EQ(Shown().size(), 2u);  // Cosmo's mail and Zoë's web page
}

TEST_F(ContactsViewTest, SmartSearchFindsExtraFieldsAndShowsThemOnTheSecondLine) {
  Load();
  Type(u"vand");
  EXPECT_TRUE(Shown().empty());  // the company is not searched by default
  KeyUp(ui::key::Backspace);
  ASSERT_TRUE(r.settings.SetFromText(u"Contacts.SmartSearch", u"1"));
  ASSERT_TRUE(r.settings.SetFromText(u"Contacts.ExSrch1", u"1"));  // the company
  view->LoadData();
  EXPECT_EQ(view->Typed(), u"VAN");
  Type(u"d");
  ASSERT_EQ(Shown(), (std::vector<std::u16string>{u"Kramer, Cosmo"}));
  plat::CriticalSectionGuard guard(view->DataLock());
  const ContactMatch m = view->Rows().MatchOf(view->Rows().Shown(0));
  EXPECT_EQ(m.where, ContactMatch::Where::kExtra);
  EXPECT_EQ(m.text, u"Vand");
  EXPECT_EQ(m.offset, 0);
}

TEST_F(ContactsViewTest, TheContactMenuDuplicatesAndDeletesTheSelectedContact) {
  Load();
  auto stored = [&] {
    plat::store::ItemCollection items;
    EXPECT_TRUE(conn->GetFolderItems(plat::store::kFolderContacts, nullptr, false, items));
    return items.Count();
  };
  // New contact, duplicate, the contact popup and the filter.
  auto full = view->BuildFullMenu();
  ASSERT_EQ(full->Count(), 4u);
  EXPECT_EQ(full->At(0).id, 14003u);
  // New contact goes to the contact editor the frame gives (none: nothing is made).
  Command(14003);
  EXPECT_EQ(stored(), 5u);
  int asked = 0;
  {
    ContactsServices s;
    s.lists = lists.get();
    s.connection = conn.get();
    s.newContact = [&asked] { ++asked; };
    CView_Contacts::SetServices(s);
  }
  Command(14003);
  EXPECT_EQ(asked, 1);
  SetServices(nullptr);
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(RowOf(u"Smith, Anna"));
  }
  auto contact = view->BuildContactMenu();
  ASSERT_EQ(contact->Count(), 4u);
  EXPECT_NE(contact->FindById(14016), nullptr);  // the contact's categories
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14015, 0), 0);
  EXPECT_EQ(stored(), 6u);
  ASSERT_TRUE(r.settings.SetFromText(u"App.ConfirmOnDelete", u"0"));
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14010, 0), 0);
  EXPECT_EQ(stored(), 5u);
}

TEST_F(ContactsViewTest, TheContactsCategoriesAreChosenAndSaved) {
  Load();
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(RowOf(u"Smith, Anna"));
  }
  std::u16string shown;
  int answer = 0;
  SetItemCategoriesHook([&](ui::WindowId, std::u16string& text) {
    shown = text;
    text = u"Work, Gym";
    return answer;
  });
  auto categoriesOfAnna = [&] {
    plat::store::ItemCollection items;
    EXPECT_TRUE(conn->GetFolderItems(plat::store::kFolderContacts, nullptr, false, items));
    for (std::size_t i = 1; i <= items.Count(); ++i) {  // one-based
      plat::store::Item item;
      items.GetItem(i, item);
      if (item.Text(plat::store::tag::kFileAs) == u"Smith, Anna") return item.Text(plat::store::tag::kCategories);
    }
    return std::u16string(u"(missing)");
  };
  const std::u16string before = categoriesOfAnna();
  // Cancelled: nothing is written.
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14016, 0), 0);
  EXPECT_EQ(shown, before);
  EXPECT_EQ(categoriesOfAnna(), before);
  // Chosen: the joined names are stored in the contact.
  answer = 1;
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14016, 0), 0);
  EXPECT_EQ(categoriesOfAnna(), u"Work, Gym");
  SetItemCategoriesHook({});
}

TEST_F(ContactsViewTest, KeypadDigitsMatchTheirLettersWithAccentsFolded) {
  const CKeypadMap keypad = CKeypadMap::ForDevice(true, nullptr);
  SetServices(&keypad);
  Load();
  Type(u"587");
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Weiß, Jürgen"}));
  ui::Send(view->Handle(), ui::msg::HotKey, ui::key::Back, ui::MakeParam(ui::kHotKeyUp, ui::key::Back));
  ui::Send(view->Handle(), ui::msg::HotKey, ui::key::Back, ui::MakeParam(ui::kHotKeyUp, ui::key::Back));
  ui::Send(view->Handle(), ui::msg::HotKey, ui::key::Back, ui::MakeParam(ui::kHotKeyUp, ui::key::Back));
  Type(u"9");  // W, X, Y, Z: Zoë, Weiß, and the "x" of Cosmo's mail address
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Adams, Zoë", u"Kramer, Cosmo", u"Weiß, Jürgen"}));
  Type(u"wxyz");  // letters typed on a keypad become their key's digit
  EXPECT_TRUE(Shown().empty());
}

TEST_F(ContactsViewTest, ACharacterTypedWhileTheListIsBusyIsMatchedWhenTheLoadEnds) {
  Load();
  plat::Event locked = plat::Event::Create(true, false), release = plat::Event::Create(true, false);
  std::thread load([&] {
    plat::CriticalSectionGuard guard(view->DataLock());  // a load holding the view's data
    locked.Set();
    release.Wait();
  });
  locked.Wait();
  Type(u"sm");  // the lock is busy: kept, not yet matched
  EXPECT_EQ(view->Typed(), u"SM");
  release.Set();
  load.join();
  EXPECT_EQ(Shown().size(), 5u);
  view->LoadData();  // the next load matches every depth again
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Smith, Anna"}));
  KeyUp(ui::key::Backspace);  // the first depth's masks were made by the load too
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Smith, Anna"}));
  KeyUp(ui::key::Backspace);
  EXPECT_EQ(Shown().size(), 5u);

  // Without a load, the window thread matches once the lock is free.
  locked.Reset();
  release.Reset();
  std::thread paint([&] {
    plat::CriticalSectionGuard guard(view->DataLock());
    locked.Set();
    release.Wait();
  });
  locked.Wait();
  Type(u"k");
  release.Set();
  paint.join();
  ui::PumpPending();
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Kramer, Cosmo"}));
}

TEST_F(ContactsViewTest, ATapOnTheNumberDialsAndTalkActsOnTheSecondLine) {
  Load();
  const int anna = RowOf(u"Smith, Anna");
  ASSERT_GE(anna, 0);
  ContactListGeometry g;
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    g = view->Painter().Geometry();
  }
  const int y = g.list.top + (anna - g.top) * g.rowHeight + g.rowHeight * 3 / 4;  // the second line
  Tap(20, y);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].kind, ho::Kind::Dial);
  EXPECT_EQ(handed[0].uri, "tel:+49%20170%201234567");

  // Talk with one-touch dial: the second line decides; the mail address is encoded.
  ASSERT_TRUE(r.settings.SetFromText(u"Contacts.OneTouchDial", u"1"));
  ASSERT_TRUE(plat::device::Select("sp-240x320"));  // a device that places calls
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(RowOf(u"Kramer, Cosmo"));
  }
  ui::Send(view->Handle(), ui::msg::HotKey, ui::key::Talk, ui::MakeParam(ui::kHotKeyUp, ui::key::Talk));
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[1].kind, ho::Kind::Mail);
  EXPECT_EQ(handed[1].uri, "mailto:cosmo%26co%3Fx@example.org");
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(RowOf(u"Dupont, Anne-Marie"));
  }
  ui::Send(view->Handle(), ui::msg::HotKey, ui::key::Talk, ui::MakeParam(ui::kHotKeyUp, ui::key::Talk));
  ASSERT_EQ(handed.size(), 3u);
  EXPECT_EQ(handed[2].kind, ho::Kind::Message);

  KeyUp(ui::key::Return);  // the action key too
  ASSERT_EQ(handed.size(), 4u);
  EXPECT_EQ(handed[3].kind, ho::Kind::Message);

  // Without one-touch dial, Talk and the action key open the contact.
  ASSERT_TRUE(r.settings.SetFromText(u"Contacts.OneTouchDial", u"0"));
  ui::Send(view->Handle(), ui::msg::HotKey, ui::key::Talk, ui::MakeParam(ui::kHotKeyUp, ui::key::Talk));
  KeyUp(ui::key::Return);
  EXPECT_EQ(handed.size(), 4u);
  ASSERT_EQ(opened.size(), 2u);
  plat::device::Select(plat::device::All().front().name);
}

TEST_F(ContactsViewTest, PicturesFillTheStripAndATapOnOneSelectsItsContact) {
  Load();
  ContactListGeometry g;
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    ASSERT_EQ(view->Strip().Count(), 1);
    g = view->Painter().Geometry();
  }
  ASSERT_FALSE(g.strip.IsEmpty());
  EXPECT_EQ(g.list.top, g.strip.bottom);  // portrait: the strip lies on top
  const plat::gdi::Bitmap painted = Painted();
  bool figure = false;
  for (int y = g.strip.top; y < g.strip.bottom && !figure; ++y)
    for (int x = g.strip.left; x < g.strip.right && !figure; ++x)
      figure = painted.GetPixel(x, y) == kPortraitFigure;
  EXPECT_TRUE(figure);
  // A tap on the picture selects its contact in the list.
  int cellX = 0, cellY = 0;
  for (int y = g.strip.top; y < g.strip.bottom && !cellX; ++y)
    for (int x = g.strip.left; x < g.strip.right && !cellX; ++x)
      if (painted.GetPixel(x, y) == kPortraitFigure) cellX = x, cellY = y;
  Tap(cellX, cellY);
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    EXPECT_EQ(view->Rows().Shown(view->Painter().Selected()).name, u"Weiß, Jürgen");
  }
  // A filter that hides the contact hides its picture; without it the picture is back.
  CCategoryItemsVariable work;
  work.Add(u"Work");
  view->SetCategoryFilter(work, false);
  view->LoadData();
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    EXPECT_EQ(view->Rows().TotalCount(), 0);
    EXPECT_EQ(view->Strip().Count(), 0);
  }
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14024, 0), 0);  // all categories
  view->LoadData();
  plat::CriticalSectionGuard guard(view->DataLock());
  EXPECT_EQ(view->Rows().TotalCount(), 5);
  EXPECT_EQ(view->Strip().Count(), 1);
}

TEST_F(ContactsViewTest, OnALandscapeScreenTheStripStandsAtTheLeftAndLeftMovesToIt) {
  ui::Place(main, ui::Rect{0, 0, 320, 240});
  ui::Place(view->Handle(), ui::Rect{0, 0, 320, 240});
  Load();
  ContactListGeometry g;
  std::uint32_t jurgen = 0;
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    g = view->Painter().Geometry();
    jurgen = view->Rows().Shown(RowOf(u"Weiß, Jürgen")).id;
    view->Painter().Select(0);
  }
  ASSERT_TRUE(g.stripVertical);
  EXPECT_EQ(g.strip.left, 0);
  EXPECT_EQ(g.list.left, g.strip.right);
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Left, 0);
  KeyUp(ui::key::Return);  // opens the strip's contact, not the list's first
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], jurgen);
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Right, 0);  // back to the list
  KeyUp(ui::key::Return);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], jurgen);  // the strip's choice selected its contact in the list
}

TEST_F(ContactsViewTest, TheFilterMenuOffersRecentCategoriesAndTheTimeBasedFilter) {
  Load();
  StoreText(u"Smith, Anna", tag::kCategories, u"Work");
  StoreText(u"Kramer, Cosmo", tag::kCategories, u"Home");
  ASSERT_EQ(lists->Contacts().Load(false, nullptr, 0), 5);
  r.categories.Register(u"Work", false);
  r.categories.Register(u"Home", false);
  ContactsServices s;
  s.lists = lists.get();
  s.connection = conn.get();
  s.categories = &r.categories;
  CView_Contacts::SetServices(s);
  view->LoadData();

  // No category has a time window yet: the time-based filter cannot be chosen.
  auto filter = FilterMenu();
  ASSERT_NE(filter->FindById(14028), nullptr);
  EXPECT_TRUE(filter->FindById(14028)->flags & ui::menuflag::Grayed);
  EXPECT_TRUE(filter->FindById(14024)->flags & ui::menuflag::Checked);
  ASSERT_NE(filter->FindById(11201), nullptr);  // the categories in use, by name
  EXPECT_EQ(filter->FindById(11200)->text, u"Home");
  EXPECT_EQ(filter->FindById(11201)->text, u"Work");
  EXPECT_NE(filter->FindById(14025), nullptr);

  Command(11201);
  view->LoadData();
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Smith, Anna"}));
  EXPECT_EQ(ViewResources().TextOption(u"Contacts.Categories"), u"Work");
  filter = FilterMenu();  // the chosen category comes first, checked
  EXPECT_EQ(filter->FindById(11200)->text, u"Work");
  EXPECT_TRUE(filter->FindById(11200)->flags & ui::menuflag::Checked);
  EXPECT_FALSE(filter->FindById(14024)->flags & ui::menuflag::Checked);
  Command(14024);

  // Home only from 10:00 to 15:00 on weekdays; it is Monday, 08:00.
  TimeWindow window;
  window.enabled = window.weekdayValid = true;
  window.weekdayFrom = 600;
  window.weekdayTo = 900;
  ASSERT_TRUE(r.categories.SetTimeWindow(u"Home", window));
  filter = FilterMenu();
  EXPECT_FALSE(filter->FindById(14028)->flags & ui::menuflag::Grayed);
  Command(14028);
  view->LoadData();
  EXPECT_EQ(Shown().size(), 4u);  // everyone but the contact of Home
  EXPECT_EQ(RowOf(u"Kramer, Cosmo"), -1);
  filter = FilterMenu();
  EXPECT_TRUE(filter->FindById(14028)->flags & ui::menuflag::Checked);
  EXPECT_FALSE(filter->FindById(11200)->flags & ui::menuflag::Checked);

  // In its window the category is shown again.
  plat::LocalTime noon{};
  noon.year = 2026;
  noon.month = 3;
  noon.day = 9;
  noon.hour = 12;
  plat::Clock::Fix(noon);
  view->LoadData();
  EXPECT_EQ(Shown().size(), 5u);

  Command(14024);
  EXPECT_TRUE(FilterMenu()->FindById(14024)->flags & ui::menuflag::Checked);
}

TEST_F(ContactsViewTest, RightReadsTheSelectedContactAgainAndKeepsItsMatch) {
  Load();
  Type(u"sm");
  ASSERT_EQ(Shown(), (std::vector<std::u16string>{u"Smith, Anna"}));
  StoreText(u"Smith, Anna", tag::kMobilePhone, u"+49 171 7654321");
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Right, 0);
  plat::CriticalSectionGuard guard(view->DataLock());
  ASSERT_EQ(view->Rows().ShownCount(), 1);  // still matched by the typed keys
  EXPECT_EQ(view->Rows().Shown(0).detail, u"+49 171 7654321");
}

TEST_F(ContactsViewTest, OnALandscapeKeypadDeviceWAndXStandForStarAndHash) {
  // The device table gives "x" a letter of its own; "w" stands for "*" only.
  const std::vector<KeypadValue> values = {{u"w", u"2A"}, {u"x", u"4A"}};
  const CKeypadMap keypad = CKeypadMap::ForDevice(true, &values);
  SetServices(&keypad);
  Load();
  struct Case {
    const char* name;
    const char* device;
    int width, height;
    char16_t typed;
    std::u16string expected;
  };
  const Case cases[] = {
      {"landscape keypad: w is the star key", "sp-240x320", 320, 240, u'w', {}},
      {"landscape keypad: x types its key's letter", "sp-240x320", 320, 240, u'x',
       std::u16string(1, keypad.ReduceTyped(u'J'))},
      {"portrait keypad: w is a letter", "sp-240x320", 240, 320, u'w',
       std::u16string(1, keypad.ReduceTyped(u'w'))},
      {"landscape touch device: w is a letter", "ppc-480x640", 320, 240, u'w',
       std::u16string(1, keypad.ReduceTyped(u'w'))},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::device::Select(c.device));
    ui::MakeScreen(c.width, c.height);
    Command(14005);
    Type(std::u16string(1, c.typed));
    EXPECT_EQ(view->Typed(), c.expected) << c.name;
  }
  plat::device::Select(plat::device::All().front().name);
}

TEST_F(ContactsViewTest, AHeldStylusOpensTheContactMenuInsteadOfActing) {
  Load();
  const int anna = RowOf(u"Smith, Anna");
  ContactListGeometry g;
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    g = view->Painter().Geometry();
  }
  // The stylus stays down on the real clock; a timer window closes the menu
  // the hold opens (and notes that it was open).
  static int menusClosed = 0;
  menusClosed = 0;
  ui::DefineClass(ui::WindowClass{u"Test.HoldCloser",
                                  [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                                    if (m != ui::msg::Timer) return ui::DefaultProc(w, m, wp, lp);
                                    if (ui::OpenPopupWindow()) {
                                      ++menusClosed;
                                      ui::CancelPopup();
                                    }
                                    return std::intptr_t{0};
                                  }});
  ui::WindowParams p;
  p.className = u"Test.HoldCloser";
  const ui::WindowId closer = ui::MakeWindow(p);
  plat::Clock::UseRealTime();
  ui::StartTimer(closer, 1, ui::kHoldMilliseconds + 200);
  const int y = g.list.top + (anna - g.top) * g.rowHeight + g.rowHeight * 3 / 4;  // the number
  ui::Send(view->Handle(), ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(20, y));
  ui::StopTimer(closer, 1);
  EXPECT_EQ(menusClosed, 1);    // the menu was open
  EXPECT_TRUE(handed.empty());  // and nothing was dialled
}

}  // namespace

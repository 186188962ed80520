/*
 * Drives the Search view headless against a store rooted in a temporary directory, with its
 * loading and search threads running. SetUp logs on, installs the test resources and settings,
 * swaps the message presenter for a recorder, wires services whose openItem callback records what
 * would open, and builds a main window. Each test adds items through the store, calls Open, then
 * searches by setting the box's text and pressing Return, pumping messages until the view is
 * neither loading nor searching. Result rows are copied out under the view's data lock. TearDown
 * stops the view before the window system, services, presenter and connection are reset. The last
 * test checks CSearchMatcher on its own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ListFixture.h"
#include "base/Message.h"
#include "platform/controls/Edit.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/Tags.h"
#include "platform/storegen/Generator.h"
#include "platform/threads/Thread.h"
#include "platform/time/Clock.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"
#include "views/SearchMatcher.h"
#include "views/SearchView.h"
#include "views/ViewResources.h"

using namespace listtest;
namespace ui = plat::ui;
namespace store = plat::store;
namespace tag = plat::store::tag;

namespace {

// Pumps before every check so that work the view's threads posted reaches this thread. With the
// default 1000 tries of 5 ms it waits about five seconds. One last pump and check after the loop
// counts a result that arrived during the final sleep.
bool SearchWaitUntil(const std::function<bool()>& done, int tries = 1000) {
  for (int i = 0; i < tries; ++i) {
    ui::PumpPending();
    if (done()) return true;
    plat::Thread::SleepReal(5);
  }
  ui::PumpPending();
  return done();
}

// Style of every message the view would have shown, cleared in SetUp; RecordMessage answers Ok, so
// no message box ever blocks a test.
std::vector<unsigned> g_messageStyles;
int RecordMessage(MessageOwner, const std::u16string&, const std::u16string&, unsigned style) {
  g_messageStyles.push_back(style);
  return ui::answer::Ok;
}

// One result row copied out under the data lock, so expectations run without holding it; exception
// is set only for appointment rows that are occurrences.
struct Shown {
  int rowType = 0;
  std::u16string title;
  bool exception = false;
};

// A store with a few items and a Search view on this thread, its threads running.
class SearchViewTest : public ::testing::Test {
 protected:
  // The file system root is set before the connection is made, so the store it opens lives in the
  // temporary directory; a failed logon prints the connection's status message.
  void SetUp() override {
    plat::fs::SetRoot(dir.str());
    conn = std::make_unique<CPimConnection>();
    ASSERT_TRUE(conn->Logon(nullptr, false, nullptr, 0, nullptr)) << conn->LogonStatus().message;
    savedResources = ViewResources();
    ViewResources() = r.res;
    SetCurrentSettings(&r.settings);
    g_messageStyles.clear();
    SetMessagePresenter(&RecordMessage);
    SetServices(conn.get());

    ui::ResetForTests();
    ui::SetInputThread();
    ui::MakeScreen(480, 640);
    // The main window's procedure only forwards to DefaultProc.
    ui::DefineClass(
        ui::WindowClass{u"Test.SearchMain", [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp,
                                               std::intptr_t lp) { return ui::DefaultProc(w, m, wp, lp); }});
    ui::WindowParams p;
    p.className = u"Test.SearchMain";
    p.style = ui::style::Visible;
    p.rect = ui::Rect{0, 0, 480, 640};
    main = ui::MakeWindow(p);
    CView::SetMainWindow(main);
  }

  // Stop is only called, and expected to succeed, when a test opened a view. The view goes before
  // the connection, since the services hand it the connection as a raw pointer.
  void TearDown() override {
    if (view) {
      EXPECT_TRUE(view->Stop());
    }
    view.reset();
    CView::SetMainWindow(ui::WindowId{});
    ui::ResetForTests();
    CView_Search::SetServices(SearchServices{});
    SetMessagePresenter(nullptr);
    conn.reset();
    SetCurrentSettings(nullptr);
    ViewResources() = savedResources;
  }

  // Can be called again mid-test to change the folder cap for the next search. The openItem
  // callback keeps kind, id and start and ignores the end.
  void SetServices(CPimConnection* connection, std::uint32_t cap = kSearchFolderCap) {
    SearchServices s;
    s.connection = connection;
    s.folderCap = cap;
    s.openItem = [this](store::ItemKind kind, std::uint32_t id, double start, double) {
      opened.push_back({kind, id, start});
    };
    CView_Search::SetServices(s);
  }

  // The final pump handles what activation posted before the test sends its first input.
  void Open() {
    view = std::make_unique<CView_Search>();
    ASSERT_TRUE(view->Start());
    ASSERT_TRUE(view->Activate(main));
    ui::PumpPending();
  }

  // Creates the appointment without saving it, so a caller can add a pattern and exceptions first.
  // The end is one hour later, 1/24 of a day, and the location is set only when its first
  // character is not the terminator.
  store::Item Appointment(const char16_t* subject, double start, const char16_t* location = u"") {
    store::Item a;
    EXPECT_TRUE(conn->GetStore()->CreateItem(store::ItemKind::kAppointment, a).ok());
    a.SetText(tag::kSubject, subject);
    if (*location) a.SetText(tag::kLocation, location);
    a.SetDate(tag::kStart, start);
    a.SetDate(tag::kEnd, start + 1.0 / 24);
    return a;
  }
  void Save(store::Item& item) { ASSERT_TRUE(conn->GetStore()->SaveItem(item).ok()); }
  void AddAppointment(const char16_t* subject, double start, const char16_t* location = u"") {
    store::Item a = Appointment(subject, start, location);
    Save(a);
  }
  // Notes are written only when non-empty, so a task added without them has no body at all.
  void AddTask(const char16_t* subject, const std::u16string& notes = {}) {
    store::Item t;
    ASSERT_TRUE(conn->GetStore()->CreateItem(store::ItemKind::kTask, t).ok());
    t.SetText(tag::kSubject, subject);
    if (!notes.empty()) t.SetText(tag::kBody, notes);
    Save(t);
  }
  void AddContact(const char16_t* fileAs, const char16_t* company) {
    store::Item c;
    ASSERT_TRUE(conn->GetStore()->CreateItem(store::ItemKind::kContact, c).ok());
    c.SetText(tag::kFileAs, fileAs);
    c.SetText(tag::kCompany, company);
    Save(c);
  }

  // One Char message per code unit with a repeat count of 1, as typing would send, so the view's
  // search-while-typing path runs rather than the Enter path.
  void TypeInBox(std::u16string_view text) {
    for (char16_t c : text) ui::Send(view->Box(), ui::msg::Char, c, 1);
  }
  // Down and up are both sent synchronously, so the view has handled the key by the time this
  // returns.
  void Key(ui::WindowId w, std::uint32_t key) {
    ui::Send(w, ui::msg::KeyDown, key, 0);
    ui::Send(w, ui::msg::KeyUp, key, 0);
  }
  // Any non-zero type is stored as "1", which the tests treat as begins-with; 0 is contains.
  void SetType(int type) { r.settings.SetFromText(u"Search.Type", type ? u"1" : u"0"); }
  // Enter in the box, then wait for the search it starts to end.
  void Search(std::u16string_view text) {
    // The text lives in a local string because SetText receives only a pointer to its characters.
    const std::u16string t(text);
    ui::Send(view->Box(), ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(t.c_str()));
    Key(view->Box(), ui::key::Return);
    // Enter posts its request, which posts the Search command.
    for (int i = 0; i < 3; ++i) ui::PumpPending();
    WaitIdle();
  }
  // The closing pump delivers whatever the view posted as the search finished.
  void WaitIdle() {
    ASSERT_TRUE(SearchWaitUntil([&] { return !view->IsLoading() && !view->Searching(); }));
    ui::PumpPending();
  }
  // The view's threads fill the rows, so they are read only while the data lock is held.
  std::vector<Shown> Rows() {
    std::vector<Shown> out;
    plat::CriticalSectionGuard guard(view->DataLock());
    for (int i = 0; i < view->Rows().Count(); ++i) {
      const ListRow* row = view->Rows().RowAt(i);
      Shown s;
      s.rowType = row->rowType;
      s.title = std::u16string(row->item->GetTitle().View());
      if (const auto* a = row->Appointment()) s.exception = a->isOccurrence;
      out.push_back(s);
    }
    return out;
  }
  std::vector<std::u16string> Titles() {
    std::vector<std::u16string> out;
    for (const Shown& s : Rows()) out.push_back(s.title);
    return out;
  }

  struct Opened {
    store::ItemKind kind;
    std::uint32_t id;
    double start;
  };

  dmtest::TempDir dir;
  Resources r;
  CViewResources savedResources;
  std::unique_ptr<CPimConnection> conn;
  ui::WindowId main;
  std::unique_ptr<CView_Search> view;
  std::vector<Opened> opened;
};

// "Me " is trimmed to "Me", two characters: one information message, no load, and the trimmed text
// stays in the box.
TEST_F(SearchViewTest, FewerThanThreeCharactersShowTheMessageAndSearchNothing) {
  AddTask(u"Meeting notes");
  Open();
  const int loads = view->LoadCount();
  Search(u"Me ");
  EXPECT_EQ(g_messageStyles.size(), 1u);
  EXPECT_EQ(g_messageStyles[0] & ui::mbstyle::IconMask, ui::mbstyle::IconInformation);
  EXPECT_EQ(ui::Text(view->Box()), u"Me");  // trimmed all the same
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(view->SearchActive());
  EXPECT_EQ(view->LoadCount(), loads);
  // An empty box does nothing at all.
  Search(u"");
  EXPECT_EQ(g_messageStyles.size(), 1u);
  // No calendar navigation bar, even where the calendar views show one.
  EXPECT_FALSE(view->NavBarShown());
}

TEST_F(SearchViewTest, TheSearchBoxTakesTheKeypadInputModeOfTheSettings) {
  // The keypad device is selected first because the input mode setting applies to its search box;
  // only the low byte of the reply is the mode.
  ASSERT_TRUE(plat::device::Select("sp-240x320"));
  ASSERT_TRUE(r.settings.SetFromText(u"App.InputModePref", u"3"));  // predictive
  Open();
  const int mode = static_cast<int>(ui::Send(view->Box(), ui::editmsg::GetInputMode) & 0xFF);
  // The touch device is selected again before the check, so this test does not leave the keypad
  // device behind.
  plat::device::Select("ppc-480x640");
  EXPECT_EQ(mode, ui::inputmode::Predictive);
}

TEST_F(SearchViewTest, TrailingBlanksAreTrimmedInTheBoxBeforeSearching) {
  AddTask(u"Buy paint");  // found only once the blanks are gone
  Open();
  Search(u"paint   ");
  EXPECT_EQ(ui::Text(view->Box()), u"paint");
  EXPECT_EQ(ui::EditCaret(view->Box()), 5u);
  EXPECT_EQ(view->SearchText(), u"paint");
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Buy paint"});
}

// With type 1 only the subject "Meeting room" begins with MEET; with type 0 "Standup" matches too,
// through its location "Team meeting", and comes first since 0.5 is later than 0.4.
TEST_F(SearchViewTest, SearchTypeDecidesWhetherAFieldMustBeginWithTheText) {
  AddAppointment(u"Meeting room", kMonday + 0.4);
  AddAppointment(u"Standup", kMonday + 0.5, u"Team meeting");
  AddAppointment(u"Lunch", kMonday + 0.6);
  Open();
  struct Case {
    int type;
    std::vector<std::u16string> titles;
  };
  // Past items come newest first.
  for (const Case& c : {Case{1, {u"Meeting room"}}, Case{0, {u"Standup", u"Meeting room"}}}) {
    SetType(c.type);
    Search(u"MEET");
    EXPECT_EQ(Titles(), c.titles) << "type " << c.type;
  }
}

// "Nothing here" matches nowhere. The contact matches on its file-as name or its company and comes
// last, as a row of type kRowEvent.
TEST_F(SearchViewTest, DatedResultsComeFirstThenTasksAndContactsWithoutDates) {
  AddContact(u"Fabian Orbit", u"Orbit Ltd");
  AddTask(u"Orbit report");
  AddAppointment(u"Orbit review", kMonday + 0.4);
  AddAppointment(u"Nothing here", kMonday + 0.5);
  Open();
  Search(u"orbit");
  const std::vector<Shown> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].rowType, kRowAppointment);
  EXPECT_EQ(rows[1].rowType, kRowTask);
  EXPECT_EQ(rows[2].rowType, kRowEvent);
  EXPECT_EQ(rows[2].title, u"Fabian Orbit");
  EXPECT_EQ(view->EmptyText(), u"No items found");
  EXPECT_EQ(view->StatusText(), u"3 items found");
  // Nothing found: the empty text says so.
  Search(u"zebra");
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(view->EmptyText(), u"No items found");
}

// Today's and later items soonest first, then the earlier ones newest first,
// then those without a date; the note gives the count.
TEST_F(SearchViewTest, ResultsAreByDateAroundToday) {
  // Now is fixed at kMonday + 10.5, midday of day ten. Real time is restored right after the
  // search, before any expectation could fail, so later tests do not run with a fixed clock.
  plat::LocalTime now{};
  ASSERT_TRUE(plat::FromOleDate(kMonday + 10.5, now));
  ASSERT_TRUE(plat::Clock::Fix(now));
  AddAppointment(u"Plan far past", kMonday + 1);
  AddAppointment(u"Plan next month", kMonday + 40);
  // 10.3 is before now yet on the same day, so it leads the future group instead of joining the
  // past one.
  AddAppointment(u"Plan this morning", kMonday + 10.3);  // earlier today: still today's
  AddTask(u"Plan undated");
  AddAppointment(u"Plan yesterday", kMonday + 9);
  AddAppointment(u"Plan tomorrow", kMonday + 11);
  Open();
  Search(u"plan");
  plat::Clock::UseRealTime();
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Plan this morning", u"Plan tomorrow", u"Plan next month",
                                                   u"Plan yesterday", u"Plan far past", u"Plan undated"}));
  EXPECT_EQ(view->StatusText(), u"6 items found");
}

// Typing searches from the third character on, without a message; fewer
// characters clear the results again.
TEST_F(SearchViewTest, TypingSearchesFromTheThirdCharacter) {
  AddTask(u"Typewriter ribbon");
  AddTask(u"Tyres");
  Open();
  // Two characters start no search; the third makes "typ", which matches "Typewriter ribbon" but
  // not "Tyres".
  TypeInBox(u"ty");
  ui::PumpPending();
  WaitIdle();
  EXPECT_FALSE(view->SearchActive());
  EXPECT_TRUE(Rows().empty());
  TypeInBox(u"p");
  ui::PumpPending();
  WaitIdle();
  EXPECT_EQ(view->SearchText(), u"typ");
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Typewriter ribbon"});
  EXPECT_EQ(view->StatusText(), u"1 item found");
  // Erasing below three characters empties the results; no message at all.
  ui::Send(view->Box(), ui::msg::Char, 8, 0);
  ui::PumpPending();
  WaitIdle();
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(view->SearchActive());
  EXPECT_EQ(view->EmptyText(), u"Enter text to search for");
  EXPECT_TRUE(g_messageStyles.empty());
  // Enter after typing keeps the search typing started and finds the same.
  TypeInBox(u"re");
  Key(view->Box(), ui::key::Return);
  for (int i = 0; i < 3; ++i) ui::PumpPending();
  WaitIdle();
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Tyres"});
}

TEST_F(SearchViewTest, AMatchingExceptionIsARowOfItsOwnAfterItsSeries) {
  // A daily pattern with interval 7 gives weekly meetings at 9:00 (0.375 of a day), four in all.
  // The second is moved to day eight at noon with a new subject, and the third is deleted.
  store::Item series = Appointment(u"Weekly sync", kMonday + 0.375);
  store::RecurrencePattern p;
  p.type = store::RecurrenceType::kDaily;
  p.interval = 7;
  p.patternStart = kMonday;
  p.occurrences = 4;
  p.noEndDate = false;
  series.SetPattern(p);
  store::RecurrenceException moved;
  moved.originalStart = kMonday + 7 + 0.375;
  moved.start = kMonday + 8 + 0.5;
  moved.end = kMonday + 8 + 0.55;
  moved.props.push_back(store::PropValue::Text(tag::kSubject, u"Weekly sync with lunch"));
  series.MutableExceptions().push_back(moved);
  store::RecurrenceException gone;
  gone.originalStart = kMonday + 14 + 0.375;
  gone.deleted = true;
  series.MutableExceptions().push_back(gone);
  Save(series);
  AddAppointment(u"Later sync", kMonday + 30);
  Open();

  // Newest first: "Later sync" at day thirty, then the moved occurrence at day 8.5, then the
  // series itself.
  Search(u"sync");
  // All in the past: newest first.
  std::vector<Shown> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].title, u"Later sync");
  EXPECT_EQ(rows[1].title, u"Weekly sync with lunch");
  EXPECT_TRUE(rows[1].exception);
  EXPECT_EQ(rows[2].title, u"Weekly sync");
  EXPECT_FALSE(rows[2].exception);

  // Only the exception has the word: it stands alone, and opens as its occurrence.
  Search(u"lunch");
  rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].exception);
  // Focus moves to the result list before Return. The opened item is the series' id, with the
  // moved occurrence's start, not its original one.
  ui::Post(view->Handle(), kMsgSearchFocusResults, 0, 0);
  ui::PumpPending();
  Key(view->List().Handle(), ui::key::Return);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].kind, store::ItemKind::kAppointment);
  EXPECT_EQ(opened[0].id, series.Id());
  EXPECT_DOUBLE_EQ(opened[0].start, kMonday + 8 + 0.5);
}

// 40000 filler characters put the word far past the start of the notes. The upper-case search text
// also checks that case is folded.
TEST_F(SearchViewTest, ANoteLongerThanAnyFixedBufferIsSearchedWhole) {
  std::u16string notes(40000, u'x');
  notes += u" the Needle at the end";
  AddTask(u"Long notes", notes);
  AddTask(u"Short notes", u"no match");
  Open();
  Search(u"NEEDLE");
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Long notes"});
}

// Leaving and coming back empties the box, drops the results and restores the prompt text.
TEST_F(SearchViewTest, LeavingAndComingBackShowsNoResults) {
  AddTask(u"Paint the fence");
  Open();
  Search(u"fence");
  ASSERT_EQ(Rows().size(), 1u);
  view->Deactivate();
  ASSERT_TRUE(view->Activate(main));
  ui::PumpPending();
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(ui::Text(view->Box()), u"");
  EXPECT_FALSE(view->SearchActive());
  EXPECT_EQ(view->EmptyText(), u"Enter text to search for");
}

TEST_F(SearchViewTest, KeysMoveBetweenTheBoxAndTheResultsAndBackErasesOnlyInTheBox) {
  AddTask(u"First alpha");
  AddTask(u"Second alpha");
  Open();
  Search(u"alpha");
  ASSERT_EQ(Rows().size(), 2u);
  ASSERT_EQ(ui::FocusedWindow(), view->Box());

  // Back in the box erases one character, and the search follows the text.
  ui::Send(view->Handle(), ui::msg::HotKey, 0, ui::MakeParam(0, ui::key::Back));
  ui::Send(view->Handle(), ui::msg::HotKey, 0, ui::MakeParam(ui::kHotKeyUp, ui::key::Back));
  EXPECT_EQ(ui::Text(view->Box()), u"alph");
  ui::PumpPending();
  WaitIdle();
  EXPECT_EQ(view->SearchText(), u"alph");

  // Down goes into the results, on the first one.
  Key(view->Box(), ui::key::Down);
  ui::PumpPending();
  EXPECT_EQ(ui::FocusedWindow(), view->List().Handle());
  // Down in the box lands on the first result; a second Down in the list selects index 1.
  Key(view->List().Handle(), ui::key::Down);
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    EXPECT_EQ(view->List().Painter().SelectedIndex(), 1);
  }
  // Back on the results does nothing.
  ui::Send(view->Handle(), ui::msg::HotKey, 0, ui::MakeParam(0, ui::key::Back));
  ui::Send(view->Handle(), ui::msg::HotKey, 0, ui::MakeParam(ui::kHotKeyUp, ui::key::Back));
  EXPECT_EQ(ui::Text(view->Box()), u"alph");
  EXPECT_EQ(Rows().size(), 2u);
  // Enter opens the selected task; Up twice goes back to the box.
  Key(view->List().Handle(), ui::key::Return);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].kind, store::ItemKind::kTask);
  // From index 1, the first Up goes to the top row and the second leaves the list for the box.
  Key(view->List().Handle(), ui::key::Up);
  Key(view->List().Handle(), ui::key::Up);
  ui::PumpPending();
  EXPECT_EQ(ui::FocusedWindow(), view->Box());
}

TEST_F(SearchViewTest, ClearEmptiesTheBoxAndTheResults) {
  AddTask(u"Clearable task");
  Open();
  Search(u"clear");
  ASSERT_EQ(Rows().size(), 1u);
  // The command id travels in the low part of wparam.
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(CView_Search::kCmdClear, 0), 0);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(ui::Text(view->Box()), u"");
  EXPECT_FALSE(view->SearchActive());
  // The menu's type items follow the option.
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(CView_Search::kCmdTypeBegins, 0), 0);
  EXPECT_EQ(r.settings.Number(u"Search.Type", 0), 1u);
  auto menu = view->BuildFullMenu();
  ASSERT_TRUE(menu->FindById(CView_Search::kCmdTypeBegins));
  EXPECT_TRUE(menu->FindById(CView_Search::kCmdTypeBegins)->flags & ui::menuflag::Checked);
  EXPECT_FALSE(menu->FindById(CView_Search::kCmdTypeContains)->flags & ui::menuflag::Checked);
}

// Five matching tasks with a cap of 3 give three rows, and the status names the cut. With a cap of
// 10 all five show and only the count is left.
TEST_F(SearchViewTest, AFolderCutAtTheCapSaysSo) {
  for (int i = 0; i < 5; ++i) AddTask(u"Capped task");
  SetServices(conn.get(), 3);
  Open();
  Search(u"capped");
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_NE(view->StatusText().find(u"first 3 items"), std::u16string::npos);
  EXPECT_FALSE(view->StatusRect().IsEmpty());
  // Without a cut only the count stays.
  SetServices(conn.get(), 10);
  Search(u"capped");
  EXPECT_EQ(Rows().size(), 5u);
  EXPECT_EQ(view->StatusText(), u"5 items found");
}

// With no connection the search still ends: no searching flag, no wait cursor, data ready, and an
// error as the empty text.
TEST_F(SearchViewTest, WithoutAStoreTheSearchStillEndsWholly) {
  SetServices(nullptr);
  Open();
  Search(u"anything");
  EXPECT_FALSE(view->Searching());
  EXPECT_FALSE(view->WaitCursorShown());
  EXPECT_TRUE(view->DataReady());
  EXPECT_EQ(view->EmptyText(), u"The PIM store could not be opened.");
  // A try-guard gets the lock only when nobody holds it, so success shows the failed search
  // released it.
  plat::TryCriticalSectionGuard guard(view->DataLock());
  EXPECT_TRUE(guard);  // the lock was released
}

TEST_F(SearchViewTest, ADeletedItemLeavesTheResults) {
  AddTask(u"Doomed task");
  AddTask(u"Kept task");
  Open();
  Search(u"task");
  ASSERT_EQ(Rows().size(), 2u);
  std::uint32_t id = 0;
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    id = view->Rows().RowAt(0)->ItemId();
  }
  // A local-delete notice for the first row's id removes that row and leaves the other.
  view->OnItemChanged(kKindTasks, id, store::kMsgDeletedLocal);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Kept task"});
}

// Leaving the view while a search runs cancels it and waits for it before the
// results go (run under ThreadSanitizer by scripts/test-threads).
TEST_F(SearchViewTest, LeavingWhileASearchRunsCancelsItBeforeItsResultsGo) {
  // The generated store is large enough that the search is still running when the view is left.
  // The wait allows up to 2000 tries, about ten seconds, for it to begin.
  store::GenerateOptions g;
  g.appointments = 3000;
  g.tasks = 1000;
  g.contacts = 1000;
  ASSERT_TRUE(store::GenerateStore(*conn->GetStore(), g).ok());
  Open();
  SetType(0);
  TypeInBox(u"ing");
  Key(view->Box(), ui::key::Return);
  ASSERT_TRUE(SearchWaitUntil([&] { return view->Searching(); }, 2000));
  // Deactivate returns only once the search has stopped, and it leaves no rows and no wait cursor.
  view->Deactivate();
  EXPECT_FALSE(view->Searching());
  ui::PumpPending();
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(view->WaitCursorShown());
  // The view works again afterwards.
  ASSERT_TRUE(view->Activate(main));
  Search(u"nothing-like-this");
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(view->EmptyText(), u"No items found");
}

TEST(SearchMatcher, FoldsCaseAndSkipsShortFields) {
  struct Case {
    const char16_t* text;
    bool beginsWith;
    const char16_t* field;
    bool match;
  };
  // A field shorter than the text never matches. ß matches SS, accented letters fold case, and an
  // empty field matches nothing.
  const Case cases[] = {
      {u"MEET", false, u"Team meeting", true},     {u"MEET", true, u"Team meeting", false},
      {u"MEET", true, u"Meeting room", true},      {u"meet", false, u"MEE", false},
      {u"STRASSE", false, u"Hauptstraße 5", true}, {u"ÉTÉ", false, u"un été chaud", true},
      {u"été", true, u"ÉTÉ 2026", true},           {u"abc", false, u"", false},
  };
  for (const Case& c : cases) {
    CSearchMatcher m(c.text, c.beginsWith);
    EXPECT_EQ(m.Matches(c.field), c.match) << "case " << (&c - cases);
  }
}

}  // namespace

/*
 * Tests the windowing layer's message model after ResetForTests. Send runs a procedure at once, on
 * the owning thread when called from another thread; Post queues until that thread pumps;
 * invalidations and overdue timers are merged rather than queued once per request. Most tests
 * define a class whose procedure logs what arrives in a Recorder and forwards everything to the
 * default procedure, then compare the log taken after each step. Tests that need a second thread
 * create their windows inside a testkit UiThread and drive input through the testkit Driver. The
 * rest pump on the test thread and cover destruction order, subclassing, focus, scroll bars,
 * painting onto a screen bitmap and modal loops.
 */
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/testkit/Driver.h"
#include "platform/time/Clock.h"

namespace ui = plat::ui;
using ui::WindowId;

namespace {

// Records what reaches a window procedure; unhandled messages go on to the
// default procedure.
struct Recorder {
  // Guards log, because procedures running on the UI thread or on a sender thread add entries
  // while the test thread takes them.
  std::mutex mu;
  std::vector<std::string> log;
  void Add(const std::string& s) {
    std::lock_guard lk(mu);
    log.push_back(s);
  }
  // Returns the entries logged since the previous Take and leaves the log empty, so each check
  // sees only what the last step produced. Tests call it once after setup to drop the creation
  // messages.
  std::vector<std::string> Take() {
    std::lock_guard lk(mu);
    return std::exchange(log, {});
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ResetForTests();
    ui::SetInputThread();
  }
  void TearDown() override {
    // The timer test fixes the clock. Going back to real time here keeps that from reaching later
    // tests, even when a failed assertion ends the test early.
    plat::Clock::UseRealTime();
    ui::ResetForTests();
  }

  // A class whose procedure logs message ids (selected ones by name).
  static void DefineLogging(const std::u16string& name, Recorder& rec, ui::ColorRef bg = ui::kNoBackground) {
    ui::DefineClass(ui::WindowClass{
        name,
        [&rec](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
          switch (m) {
            case ui::msg::Create: rec.Add("create" + std::to_string(w.value)); break;
            case ui::msg::Destroy: rec.Add("destroy" + std::to_string(w.value)); break;
            case ui::msg::Paint: rec.Add("paint"); break;
            case ui::msg::EraseBackground: rec.Add("erase"); break;
            case ui::msg::Timer: rec.Add("timer" + std::to_string(wp)); break;
            case ui::msg::SetFocus: rec.Add("setfocus" + std::to_string(w.value)); break;
            case ui::msg::KillFocus: rec.Add("killfocus" + std::to_string(w.value)); break;
            default:
              if (m >= ui::msg::User) rec.Add("user" + std::to_string(m - ui::msg::User) + ":" + std::to_string(wp));
          }
          return ui::DefaultProc(w, m, wp, lp);
        },
        bg});
  }

  // A parent turns the window into a child by adding style::Child. Passing style 0 creates a
  // window without style::Visible.
  static WindowId Make(const std::u16string& cls, ui::Rect r, WindowId parent = {}, std::uint32_t style = ui::style::Visible) {
    ui::WindowParams s;
    s.className = cls;
    s.rect = r;
    s.parent = parent;
    s.style = style | (parent ? ui::style::Child : 0u);
    return ui::MakeWindow(s);
  }
};

TEST_F(WindowTest, SentMessagesRunAtOncePostedOnesInOrderWhenPumped) {
  Recorder rec;
  DefineLogging(u"t", rec);
  WindowId w = Make(u"t", {0, 0, 10, 10});
  rec.Take();
  ui::Post(w, ui::msg::User + 1, 1);
  ui::Post(w, ui::msg::User + 1, 2);
  // Send does not wait behind the two posts made before it, so only its own message shows before
  // pumping.
  ui::Send(w, ui::msg::User + 2, 3);
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"user2:3"}));
  ui::PumpPending();
  auto log = rec.Take();
  // A visible window may also have a paint pending, so only the first two entries are checked;
  // they must be the posts, in the order they were made.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "user1:1");
  EXPECT_EQ(log[1], "user1:2");
}

// While the thread waits on a desktop dialog: paints and sent messages are
// handled, posted messages wait for the loop.
TEST_F(WindowTest, UpdatingPaintsAndAnswersButLeavesPostedMessagesQueued) {
  Recorder rec;
  DefineLogging(u"t", rec);
  WindowId w = Make(u"t", {0, 0, 10, 10});
  // Handles creation and the first paint first, so the log holds only what follows.
  ui::PumpPending();
  rec.Take();
  ui::Post(w, ui::msg::User + 1, 1);
  // A null rect marks the whole window, and true asks for an erase.
  ui::Invalidate(w, nullptr, true);
  std::atomic<bool> answered{false};
  // A Send from another thread blocks until the window's own thread handles the message, which
  // here happens only inside UpdatePending below.
  std::thread sender([&] {
    ui::Send(w, ui::msg::User + 2, 2);
    answered = true;
  });
  while (!answered) ui::UpdatePending();
  sender.join();
  std::vector<std::string> log = rec.Take();
  EXPECT_NE(std::find(log.begin(), log.end(), "paint"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "user2:2"), log.end());
  EXPECT_EQ(std::find(log.begin(), log.end(), "user1:1"), log.end());
  // The posted message is still queued, and only a full pump delivers it.
  ui::PumpPending();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"user1:1"}));
}

TEST_F(WindowTest, UnknownClassOrRefusedCreationGivesNoWindow) {
  // No class of that name exists, so the returned id is empty and converts to false.
  EXPECT_FALSE(Make(u"nope", {0, 0, 1, 1}));
  ui::DefineClass(ui::WindowClass{u"refuse", [](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                  // Returning -1 from Create refuses creation.
                                  return m == ui::msg::Create ? -1 : ui::DefaultProc(w, m, wp, lp);
                                }});
  EXPECT_FALSE(Make(u"refuse", {0, 0, 1, 1}));
  // The refused window is not left among the top-level windows.
  EXPECT_TRUE(ui::TopLevelWindows().empty());
  // Neither call finds a window for this id: Post reports failure and Send returns 0.
  EXPECT_FALSE(ui::Post(WindowId{12345}, ui::msg::User));
  EXPECT_EQ(ui::Send(WindowId{12345}, ui::msg::User), 0);
}

TEST_F(WindowTest, DestroyReachesParentBeforeChildrenAndOwnedWindowsGoToo) {
  Recorder rec;
  DefineLogging(u"t", rec);
  WindowId top = Make(u"t", {0, 0, 50, 50});
  WindowId child = Make(u"t", {0, 0, 10, 10}, top);
  WindowId grandchild = Make(u"t", {0, 0, 5, 5}, child);
  // An owner rather than a parent: the window is not a child, but it is destroyed together with
  // its owner.
  ui::WindowParams s;
  s.className = u"t";
  s.owner = top;
  WindowId owned = ui::MakeWindow(s);
  rec.Take();
  ui::Destroy(top);
  auto log = rec.Take();
  // Owned windows get Destroy first, then the window itself, then its children from the top down.
  std::vector<std::string> want{"destroy" + std::to_string(owned.value), "destroy" + std::to_string(top.value),
                                "destroy" + std::to_string(child.value), "destroy" + std::to_string(grandchild.value)};
  EXPECT_EQ(log, want);
  for (WindowId w : {top, child, grandchild, owned}) EXPECT_FALSE(ui::Exists(w));
  ui::Send(child, ui::msg::User);  // a stale window is harmless
}

TEST_F(WindowTest, SubclassedWindowPassesUnhandledMessagesOnOnce) {
  int defaultCalls = 0;
  ui::DefineClass(ui::WindowClass{u"base", [&](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                  if (m == ui::msg::User + 7) ++defaultCalls;
                                  return m == ui::msg::User + 7 ? 42 : ui::DefaultProc(w, m, wp, lp);
                                }});
  WindowId w = Make(u"base", {0, 0, 5, 5});
  // Declared before SetProc so that the new procedure, which captures it by reference, sees the
  // previous procedure that SetProc returns.
  ui::WindowProc previous;
  previous = ui::SetProc(w, [&](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
    if (m == ui::msg::User + 8) return 8;
    // Unhandled messages go to the previous procedure through CallProc. That reaches the base
    // class procedure once, which defaultCalls counts.
    return ui::CallProc(previous, w, m, wp, lp);
  });
  // User+8 is answered by the new procedure alone. User+7 falls through to the base class, which
  // answers 42.
  EXPECT_EQ(ui::Send(w, ui::msg::User + 8), 8);
  EXPECT_EQ(ui::Send(w, ui::msg::User + 7), 42);
  EXPECT_EQ(defaultCalls, 1);
}

TEST_F(WindowTest, SendAcrossThreadsRunsOnTheOwnerAndReturnsItsResult) {
  plat::testkit::UiThread uiThread;
  std::thread::id ownerThread;
  WindowId w;
  // The class and the window are made on the UI thread, so that thread owns the window.
  uiThread.Call([&] {
    ownerThread = std::this_thread::get_id();
    ui::DefineClass(ui::WindowClass{u"x", [](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                    if (m == ui::msg::User) return static_cast<std::intptr_t>(wp) * 2;
                                    return ui::DefaultProc(w, m, wp, lp);
                                  }});
    ui::WindowParams s;
    s.className = u"x";
    w = ui::MakeWindow(s);
  });
  EXPECT_NE(ownerThread, std::this_thread::get_id());
  // Sent from the test thread, the message runs on the owning thread, whose procedure doubles
  // wparam: 21 gives 42.
  EXPECT_EQ(ui::Send(w, ui::msg::User, 21), 42);
  std::thread::id ranOn;
  // old is read on the test thread and must outlive the window, because the replacement procedure
  // captures it by reference.
  ui::WindowProc old = ui::GetProc(w);
  uiThread.Call([&] {
    ui::SetProc(w, [&](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
      if (m == ui::msg::User + 1) ranOn = std::this_thread::get_id();
      return ui::CallProc(old, w, m, wp, lp);
    });
  });
  ui::Send(w, ui::msg::User + 1);
  // The replacement procedure ran on the UI thread, not on the sending thread.
  EXPECT_EQ(ranOn, ownerThread);
}

TEST_F(WindowTest, ThreadsSendingToEachOtherDoNotLockUp) {
  // A (the UI thread) handles a send from B and, inside, sends to B's window:
  // B handles it while it waits for its own send.
  plat::testkit::UiThread uiThread;
  Recorder rec;
  WindowId a, b;
  ui::DefineClass(ui::WindowClass{u"b", [&](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                  if (m == ui::msg::User + 2) {
                                    rec.Add("b handles");
                                    return 5;
                                  }
                                  return ui::DefaultProc(w, m, wp, lp);
                                }});
  ui::WindowParams sb;
  sb.className = u"b";
  b = ui::MakeWindow(sb);  // belongs to this (test) thread
  uiThread.Call([&] {
    ui::DefineClass(ui::WindowClass{u"a", [&](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                    if (m == ui::msg::User + 1) {
                                      rec.Add("a starts");
                                      std::intptr_t r = ui::Send(b, ui::msg::User + 2);
                                      rec.Add("a ends");
                                      return r + 1;
                                    }
                                    return ui::DefaultProc(w, m, wp, lp);
                                  }});
    ui::WindowParams sa;
    sa.className = u"a";
    a = ui::MakeWindow(sa);
  });
  // The test thread blocks in its Send to a. a's procedure, on the UI thread, sends to b, which is
  // owned by the blocked test thread, so that thread must handle it while it waits. b answers 5
  // and a adds 1, giving 6.
  EXPECT_EQ(ui::Send(a, ui::msg::User + 1), 6);
  // b's handler ran between a's start and end, inside the nested send.
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"a starts", "b handles", "a ends"}));
  ui::Destroy(b);
}

TEST_F(WindowTest, PostsFromManyThreadsAllArriveInEachThreadsOrder) {
  plat::testkit::UiThread uiThread;
  std::map<int, std::vector<int>> seen;  // UI thread only until the end
  WindowId w;
  uiThread.Call([&] {
    ui::DefineClass(ui::WindowClass{u"sink", [&](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                    // wparam carries the posting thread's number and lparam its
                                    // sequence number, so seen holds one list per thread.
                                    if (m == ui::msg::User) seen[static_cast<int>(wp)].push_back(static_cast<int>(lp));
                                    return ui::DefaultProc(w, m, wp, lp);
                                  }});
    ui::WindowParams s;
    s.className = u"sink";
    w = ui::MakeWindow(s);
  });
  std::vector<std::thread> posters;
  // Four threads post 200 messages each. Only the order within each thread is checked, because
  // posts from different threads may interleave.
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([w, t] {
      for (int i = 0; i < 200; ++i) ui::Post(w, ui::msg::User, static_cast<std::uintptr_t>(t), i);
    });
  for (auto& p : posters) p.join();
  // The checks below rely on WaitInputIdle returning true only after the UI thread has handled the
  // queued posts.
  ASSERT_TRUE(ui::WaitInputIdle());
  // seen is read on the UI thread, the only thread that writes it.
  uiThread.Call([&] {
    ASSERT_EQ(seen.size(), 4u);
    for (auto& [t, v] : seen) {
      ASSERT_EQ(v.size(), 200u);
      for (int i = 0; i < 200; ++i) EXPECT_EQ(v[static_cast<std::size_t>(i)], i);
    }
  });
}

TEST_F(WindowTest, InvalidationsCoalesceIntoOnePaintWithOneErase) {
  Recorder rec;
  ui::MakeScreen(100, 100);
  DefineLogging(u"t", rec, 0x0000FF);
  WindowId w = Make(u"t", {0, 0, 50, 50});
  ui::PumpPending();
  rec.Take();
  ui::Rect a{0, 0, 5, 5}, b{10, 10, 20, 20};
  // Three invalidations merge into one region: a and b span {0,0,20,20}, and a again adds nothing.
  // b asks for no erase but a does, so the erase is kept.
  ui::Invalidate(w, &a);
  ui::Invalidate(w, &b, false);
  ui::Invalidate(w, &a);
  EXPECT_EQ(ui::InvalidRect(w), (ui::Rect{0, 0, 20, 20}));
  ui::PumpPending();
  // One paint covers all three invalidations. "erase" comes after "paint", so the erase arrives
  // while or after the paint is handled, not as a separate message before it.
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"paint", "erase"}));
  // Painting leaves no invalid region behind.
  EXPECT_TRUE(ui::InvalidRect(w).IsEmpty());
  ui::Invalidate(w, &a, false);
  ui::PumpPending();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"paint"}));  // no erase asked
}

TEST_F(WindowTest, PaintingDrawsOnlyTheVisiblePartsOfEachWindow) {
  // The screen starts filled with 0x404040, which shows wherever no window covers it.
  ui::MakeScreen(100, 100, 0x404040);
  ui::DefineClass(ui::WindowClass{u"red", ui::DefaultProc, 0x0000FF});
  ui::DefineClass(ui::WindowClass{u"blue", ui::DefaultProc, 0xFF0000});
  WindowId top = Make(u"red", {10, 10, 60, 60});
  WindowId child = Make(u"blue", {10, 10, 20, 20}, top);  // screen 20..30
  WindowId over = Make(u"blue", {50, 50, 70, 70});        // overlaps the red one's corner
  ui::PumpPending();
  plat::gdi::Bitmap* s = ui::Screen();
  // The points lie in the red window only, in its child, in the overlap with the later top-level
  // blue window, and on bare screen.
  EXPECT_EQ(s->GetPixel(15, 15), 0x0000FFu);
  EXPECT_EQ(s->GetPixel(25, 25), 0xFF0000u);
  EXPECT_EQ(s->GetPixel(55, 55), 0xFF0000u);
  EXPECT_EQ(s->GetPixel(5, 5), 0x404040u);
  // Repainting the red window must not paint over its child or the window above.
  ui::Invalidate(top);
  ui::PumpPending();
  EXPECT_EQ(s->GetPixel(25, 25), 0xFF0000u);
  EXPECT_EQ(s->GetPixel(55, 55), 0xFF0000u);
  // Hiding the child and destroying the window above uncover red at both points. (65,65) lay only
  // in the destroyed window, so it shows the screen again.
  ui::Show(child, false);
  ui::Destroy(over);
  ui::PumpPending();
  EXPECT_EQ(s->GetPixel(25, 25), 0x0000FFu);
  EXPECT_EQ(s->GetPixel(55, 55), 0x0000FFu);
  EXPECT_EQ(s->GetPixel(65, 65), 0x404040u);
}

TEST_F(WindowTest, TimersFollowTheFixedClockAndCoalesce) {
  // The clock is fixed so that the timer sees only the Advance steps below.
  plat::LocalTime t{};
  t.year = 2026;
  t.month = 3;
  t.day = 2;
  t.hour = 9;
  ASSERT_TRUE(plat::Clock::Fix(t));
  Recorder rec;
  DefineLogging(u"t", rec);
  WindowId w = Make(u"t", {0, 0, 1, 1}, {}, 0);
  // Timer id 7 with a period of 100 in the units Clock::Advance counts.
  ui::StartTimer(w, 7, 100);
  ui::PumpPending();
  rec.Take();
  // At 99 the period has not run out. One more unit reaches 100, and one message with wparam 7
  // arrives.
  plat::Clock::Advance(99);
  ui::PumpPending();
  EXPECT_TRUE(rec.Take().empty());
  plat::Clock::Advance(1);
  ui::PumpPending();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"timer7"}));
  plat::Clock::Advance(350);  // three periods overdue: one message
  // The clock now stands at 450: due times 200, 300 and 400 have all passed, yet only one message
  // arrives.
  ui::PumpPending();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"timer7"}));
  plat::Clock::Advance(100);
  ui::PumpPending();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"timer7"}));
  // StopTimer reports true for a running timer and false once it is gone.
  EXPECT_TRUE(ui::StopTimer(w, 7));
  plat::Clock::Advance(1000);
  ui::PumpPending();
  EXPECT_TRUE(rec.Take().empty());
  EXPECT_FALSE(ui::StopTimer(w, 7));
}

TEST_F(WindowTest, NestedModalLoopsEndWithTheirOwnCodes) {
  std::vector<std::string> order;
  WindowId outer, inner;
  ui::DefineClass(ui::WindowClass{u"dlg", [&](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                  if (m == ui::msg::User + 1) {  // the outer dialog opens the inner one
                                    ui::WindowParams s;
                                    s.className = u"dlg";
                                    s.owner = w;
                                    inner = ui::MakeWindow(s);
                                    // Posted before RunModal, so the inner loop is the one that
                                    // delivers it.
                                    ui::Post(inner, ui::msg::User + 2);
                                    int r = ui::RunModal(inner, w);
                                    order.push_back("inner " + std::to_string(r));
                                    // The inner loop re-enables its owner when it ends.
                                    EXPECT_TRUE(ui::IsEnabled(w));
                                    ui::EndModal(w, 3);
                                    return 0;
                                  }
                                  if (m == ui::msg::User + 2) {
                                    EXPECT_FALSE(ui::IsEnabled(outer));  // the owner is disabled while modal
                                    ui::EndModal(w, 7);
                                    return 0;
                                  }
                                  return ui::DialogDefaultProc(w, m, wp, lp);
                                }});
  ui::WindowParams s;
  s.className = u"dlg";
  outer = ui::MakeWindow(s);
  // The message that opens the inner dialog is handled inside the outer modal loop.
  ui::Post(outer, ui::msg::User + 1);
  int r = ui::RunModal(outer, {});
  order.push_back("outer " + std::to_string(r));
  // The inner dialog ends first with 7, then the outer one with its own 3; neither window exists
  // afterwards.
  EXPECT_EQ(order, (std::vector<std::string>{"inner 7", "outer 3"}));
  EXPECT_FALSE(ui::Exists(inner));
  EXPECT_FALSE(ui::Exists(outer));
}

TEST_F(WindowTest, QuitInsideAModalLoopEndsItAndStaysForTheOuterLoop) {
  ui::DefineClass(ui::WindowClass{u"dlg", ui::DialogDefaultProc});
  ui::WindowParams s;
  s.className = u"dlg";
  WindowId d = ui::MakeWindow(s);
  // The quit is queued before the loop starts.
  ui::PostQuit(4);
  // The modal loop ends with 0 and leaves the quit in place: NextMessage still finds it, returns
  // false and reports 4 in wparam.
  EXPECT_EQ(ui::RunModal(d, {}), 0);
  ui::Message m;
  EXPECT_FALSE(ui::NextMessage(m));
  EXPECT_EQ(m.wparam, 4u);
}

TEST_F(WindowTest, BackKeyReleasedEndsADialogPressAloneDoesNot) {
  plat::testkit::UiThread uiThread;
  std::atomic<int> result{-1};
  WindowId dlg;
  uiThread.Call([&] {
    ui::DefineClass(ui::WindowClass{u"dlg", ui::DialogDefaultProc});
    ui::WindowParams s;
    s.className = u"dlg";
    dlg = ui::MakeWindow(s);
    // The dialog takes the Back key for itself.
    ui::OverrideKey(dlg, ui::key::Back);
  });
  // The modal loop runs on the UI thread without blocking the test thread, which stays free to
  // inject input. result stays -1 until RunModal returns.
  uiThread.Async([&] { result = ui::RunModal(dlg, {}); });
  ASSERT_TRUE(ui::WaitInputIdle());
  ui::InjectInput(ui::InputEvent{ui::InputKind::KeyDown, 0, 0, ui::key::Back});
  ASSERT_TRUE(ui::WaitInputIdle());
  // A press alone leaves the dialog running.
  EXPECT_EQ(result.load(), -1);
  EXPECT_TRUE(ui::IsModal(dlg));
  ui::InjectInput(ui::InputEvent{ui::InputKind::KeyUp, 0, 0, ui::key::Back});
  ASSERT_TRUE(ui::WaitInputIdle());
  // The release ends it with code 1.
  EXPECT_EQ(result.load(), 1);
}

TEST_F(WindowTest, HotKeyGoesToTheNearestOverridingWindowWithTheKeyUpBit) {
  plat::testkit::UiThread uiThread;
  Recorder rec;
  WindowId top, child;
  uiThread.Call([&] {
    ui::DefineClass(ui::WindowClass{u"k", [&](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                    if (m == ui::msg::HotKey)
                                      rec.Add("hot" + std::to_string(w.value) + ":" + std::to_string(wp) + ":" +
                                              std::to_string(ui::LowWord(static_cast<std::uintptr_t>(lp))) + ":" +
                                              std::to_string(ui::HighWord(static_cast<std::uintptr_t>(lp))));
                                    if (m == ui::msg::KeyDown) rec.Add("down" + std::to_string(w.value) + ":" + std::to_string(wp));
                                    return ui::DefaultProc(w, m, wp, lp);
                                  }});
    top = Make(u"k", {0, 0, 10, 10});
    child = Make(u"k", {0, 0, 5, 5}, top);
    // Back is overridden on top while focus sits on its child.
    ui::OverrideKey(top, ui::key::Back);
    ui::SetFocusTo(child);
  });
  plat::testkit::Driver d;
  ASSERT_TRUE(d.Key(ui::key::Back));
  ASSERT_TRUE(d.Key(ui::key::Up));
  std::string t = std::to_string(top.value);
  // Back goes to top, the nearest window overriding it, as two HotKey messages: the press with 0
  // in the low word of lparam and the release with the key-up bit 4096. Up, which no window
  // overrides, reaches the focused child as a plain key-down.
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"hot" + t + ":27:0:27", "hot" + t + ":27:4096:27",
                                                  "down" + std::to_string(child.value) + ":38"}));
}

TEST_F(WindowTest, FocusChangeSendsKillBeforeSet) {
  Recorder rec;
  DefineLogging(u"t", rec);
  WindowId a = Make(u"t", {0, 0, 1, 1}, {}, 0);
  WindowId b = Make(u"t", {0, 0, 1, 1}, {}, 0);
  // Gives a the focus first; Take then drops its setfocus entry.
  ui::SetFocusTo(a);
  rec.Take();
  // SetFocusTo returns the window that had focus before.
  EXPECT_EQ(ui::SetFocusTo(b), a);
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"killfocus" + std::to_string(a.value), "setfocus" + std::to_string(b.value)}));
  // Destroying the focused window leaves no window focused.
  ui::Destroy(b);
  EXPECT_FALSE(ui::FocusedWindow());
}

TEST_F(WindowTest, ScrollBarTakesClientSpaceAndTapsPage) {
  plat::testkit::UiThread uiThread;
  Recorder rec;
  WindowId w;
  uiThread.Call([&] {
    ui::MakeScreen(100, 100);
    ui::DefineClass(ui::WindowClass{u"s", [&](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                    if (m == ui::msg::VScroll) rec.Add("v" + std::to_string(ui::LowWord(wp)));
                                    if (m == ui::msg::Size) rec.Add("size" + std::to_string(ui::SignedLow(lp)));
                                    return ui::DefaultProc(w, m, wp, lp);
                                  },
                                  0xFFFFFF});
    // With the VScroll style, the shown bar takes kScrollBarWidth from the client width.
    w = Make(u"s", {0, 0, 50, 100}, {}, ui::style::Visible | ui::style::VScroll);
    rec.Take();
    // Range 0 to 399 with a page of 100 and position 0, so the content does not fit and the bar
    // shows.
    ui::SetScroll(w, ui::Bar::Vertical, ui::ScrollState{0, 399, 100, 0, 0});
  });
  EXPECT_TRUE(ui::ScrollBarShown(w, ui::Bar::Vertical));
  EXPECT_EQ(ui::ClientRect(w).Width(), 50 - ui::kScrollBarWidth);
  plat::testkit::Driver d;
  ASSERT_TRUE(d.Tap(48, 90));  // below the thumb
  // Showing the bar sends Size with the narrower client width; the tap then yields VScroll codes 3
  // and 8.
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"size" + std::to_string(50 - ui::kScrollBarWidth), "v3", "v8"}));
  // Position is clamped to max - page + 1.
  uiThread.Call([&] { ui::SetScroll(w, ui::Bar::Vertical, ui::ScrollState{0, 399, 100, 1000, 0}); });
  // 1000 is clamped to 399 - 100 + 1 = 300.
  EXPECT_EQ(ui::GetScroll(w, ui::Bar::Vertical).pos, 300);
}

TEST_F(WindowTest, RunDialogInitialisesBeforeShowingAndMayEndAtOnce) {
  std::vector<std::string> seen;
  ui::DefineClass(ui::WindowClass{u"dlg", [&](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                  if (m == ui::msg::InitDialog) {
                                    seen.push_back(std::string("init visible=") + (ui::IsVisible(w) ? "1" : "0") +
                                                   " param=" + std::to_string(lp));
                                    // createParam arrives as lparam. 99 ends the dialog inside
                                    // InitDialog, while 1 posts a message instead.
                                    if (lp == 99) ui::EndModal(w, 5);
                                    else ui::Post(w, ui::msg::User);
                                    return 1;
                                  }
                                  if (m == ui::msg::User) {
                                    seen.push_back(std::string("shown=") + (ui::IsVisible(w) ? "1" : "0"));
                                    ui::EndModal(w, 8);
                                  }
                                  return ui::DialogDefaultProc(w, m, wp, lp);
                                }});
  ui::DefineClass(ui::WindowClass{u"main", ui::DefaultProc});
  WindowId main = Make(u"main", {0, 0, 10, 10});
  ui::WindowParams s;
  s.className = u"dlg";
  s.createParam = 99;
  // Ended during InitDialog, the dialog returns 5 and is never shown, so no "shown" entry is
  // logged.
  EXPECT_EQ(ui::RunDialog(s, main), 5);
  s.createParam = 1;
  // The posted User message is handled after the dialog became visible, and it ends the dialog
  // with 8.
  EXPECT_EQ(ui::RunDialog(s, main), 8);
  EXPECT_EQ(seen, (std::vector<std::string>{"init visible=0 param=99", "init visible=0 param=1", "shown=1"}));
  // After each dialog the owner is enabled and active again.
  EXPECT_TRUE(ui::IsEnabled(main));
  EXPECT_EQ(ui::ActiveWindow(), main);
  s.className = u"unknown";
  // An unknown class makes RunDialog return -1.
  EXPECT_EQ(ui::RunDialog(s, main), -1);
}

TEST_F(WindowTest, ClosingTheOwnerOfARunningDialogEndsTheDialog) {
  // The program asked to close (a signal, the end of a script) while a
  // dialog is open: the owner goes, and with it the dialog's loop.
  ui::DefineClass(ui::WindowClass{u"main", ui::DefaultProc});
  WindowId main = Make(u"main", {0, 0, 10, 10});
  ui::DefineClass(ui::WindowClass{u"dlg", [&](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                  // The close request is posted to the owner while the dialog
                                  // initialises and is delivered once the dialog's loop runs.
                                  if (m == ui::msg::InitDialog) ui::Post(main, ui::msg::Close);
                                  return ui::DialogDefaultProc(w, m, wp, lp);
                                }});
  ui::WindowParams s;
  s.className = u"dlg";
  // The owner is gone, and RunDialog returns 0 rather than a code given to EndModal.
  EXPECT_EQ(ui::RunDialog(s, main), 0);
  EXPECT_FALSE(ui::Exists(main));
}

}  // namespace

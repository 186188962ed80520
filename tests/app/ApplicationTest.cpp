#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "app/Application.h"
#include "AppRunFixture.h"
#include "app/Install.h"
#include "base/Language.h"
#include "editing/LinkOpener.h"
#include "pim/PimConnection.h"
#include "pim/PimItem.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/instance/Instance.h"
#include "platform/registry/SyncMark.h"
#include "platform/store/Item.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"
#include "platform/testkit/Driver.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/window/Window.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "views/DateTimeFormat.h"
#include "views/View.h"

namespace ui = plat::ui;
namespace tk = plat::testkit;

namespace {

// Collects the application's trace.
class TraceLog {
 public:
  void Add(const std::string& line) {
    std::lock_guard lock(mu_);
    lines_.push_back(line);
    cv_.notify_all();
  }
  bool WaitFor(const std::string& line) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(10),
                        [&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); });
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mu_);
    return lines_;
  }
  // The lines that start with prefix, in order.
  std::vector<std::string> With(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : Lines()) {
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

// The window class of the view on screen, from the window tree.
std::string ShownView() {
  std::istringstream tree(tk::DumpWindowTree());
  std::string line;
  while (std::getline(tree, line)) {
    const auto at = line.find("DM:");
    if (at != std::string::npos && line.find(" hidden") == std::string::npos) {
      return line.substr(at, line.find(' ', at) - at);
    }
  }
  return "";
}

bool WaitShown(const std::string& cls) {
  tk::Driver driver;
  for (int i = 0; i < 200; ++i) {
    driver.WaitIdle();
    if (ShownView() == cls) return true;
    plat::Thread::SleepReal(10);
  }
  return false;
}

// Whether a dialog is on screen (a top-level "DM:Dialog" that is not hidden).
bool DialogShown() {
  std::istringstream tree(tk::DumpWindowTree());
  std::string line;
  while (std::getline(tree, line)) {
    if (line.rfind("DM:Dialog", 0) == 0 && line.find(" hidden") == std::string::npos) return true;
  }
  return false;
}

bool WaitDialog() {
  tk::Driver driver;
  for (int i = 0; i < 300; ++i) {
    driver.WaitIdle();
    if (DialogShown()) return true;
    plat::Thread::SleepReal(10);
  }
  return false;
}

class ApplicationTest : public AppRunFixture {
 protected:
  void SetUp() override {
    AppRunFixture::SetUp();
    SetAppTrace([this](const std::string& line) { trace_.Add(line); });
  }
  void TearDown() override {
    SetAppTrace(nullptr);
    AppRunFixture::TearDown();
  }
  void WriteSettings(const std::string& lines) {
    dir_.Write("Program Files/Daymire/daymire.dat", lines);
  }

  TraceLog trace_;
};

TEST_F(ApplicationTest, StartsLoadsInOrderAndWritesTheFilesAtClose) {
  const int today = static_cast<int>(Today());
  const int code = RunApp(u"goto month", [&](CApplication& app) {
    EXPECT_TRUE(trace_.WaitFor("loaded 0x8004"));
    EXPECT_TRUE(WaitShown("DM:Month"));
  });
  EXPECT_EQ(code, 1);
  const auto lines = trace_.Lines();
  // The first load covers today and the next six days, with a cache window
  // three times that; then tasks, then contacts. (The Month view asks the
  // cache for its six weeks too: those answers are more "loaded 0x8003".)
  std::vector<std::string> loads;
  for (const std::string& line : trace_.With("load")) {
    if (line != "loaded 0x8003") loads.push_back(line);
  }
  ASSERT_EQ(loads.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_EQ(loads[0], "load appointments " + std::to_string(today) + "-" + std::to_string(today + 6) + " window " +
                          std::to_string(today - 7) + "-" + std::to_string(today + 13));
  // A range answer of the view may start the contacts before the tasks end.
  std::vector<std::string> started;
  for (const std::string& line : loads) {
    if (line.rfind("load ", 0) == 0) started.push_back(line);
  }
  EXPECT_EQ(started, (std::vector<std::string>{loads[0], "load tasks", "load contacts"}));
  EXPECT_EQ(std::count(loads.begin(), loads.end(), "loaded 0x8005"), 1);
  EXPECT_EQ(std::count(loads.begin(), loads.end(), "loaded 0x8004"), 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "loaded 0x8003"), lines.end());
  EXPECT_EQ(trace_.With("start view"), std::vector<std::string>{"start view 6"});
  // The files, in their order, at the end.
  EXPECT_EQ(trace_.With("write"), (std::vector<std::string>{"write categoryinfo.dat", "write daymirecolors.dat",
                                                            "write daymire.dat"}));
  EXPECT_EQ(lines.back(), "write daymire.dat");
  for (const char* f : {"categoryinfo.dat", "daymirecolors.dat", "daymire.dat"}) {
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "Program Files" / "Daymire" / f)) << f;
  }
  // The first run on a touch device leaves the view shortcuts.
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "Program Files" / "Daymire" / "Daymire-month.lnk"));
  // The last view is remembered.
  auto wide = [](const std::string& text) {  // the files are UTF-16LE
    std::string out;
    for (char c : text) out += std::string{c, '\0'};
    return out;
  };
  EXPECT_NE(dir_.Read("Program Files/Daymire/daymire.dat").find(wide("App.ViewLast=6\r")), std::string::npos);
  // A fresh device's contact events have the scheme's colour (#254F81), not none.
  EXPECT_NE(dir_.Read("Program Files/Daymire/categoryinfo.dat").find(wide("_Event_=00254f81\r")), std::string::npos);
}

TEST_F(ApplicationTest, ShortRangesLoadAroundTheViewAndTasksStartTheChain) {
  // A Today view (one day) loads two days before and five after.
  const int today = static_cast<int>(Today());
  RunApp(u"goto today", [&](CApplication&) { EXPECT_TRUE(trace_.WaitFor("loaded 0x8004")); });
  const auto loads = trace_.With("load appointments");
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads[0], "load appointments " + std::to_string(today - 2) + "-" + std::to_string(today + 5) +
                          " window " + std::to_string(today - 10) + "-" + std::to_string(today + 13));
}

TEST_F(ApplicationTest, TasksViewLoadsTasksFirst) {
  RunApp(u"goto tasks", [&](CApplication&) { EXPECT_TRUE(trace_.WaitFor("loaded 0x8004")); });
  const auto loads = trace_.With("load");
  ASSERT_GE(loads.size(), 4u);
  EXPECT_EQ(loads[0], "load tasks");
  EXPECT_EQ(loads[1], "loaded 0x8005");
  // Then the month around today, widened by a week on each side.
  EXPECT_EQ(loads[2].rfind("load appointments ", 0), 0u);
}

TEST_F(ApplicationTest, StartViewFallsBackThroughTheOptions) {
  struct Case {
    std::u16string line;
    std::string settings;
    std::string view;
  };
  const Case cases[] = {
      {u"goto year", "App.ViewStartup=8\r\n", "start view 8"},      // no such view: the start option
      {u"", "App.ViewStartup=0\r\nApp.ViewLast=9\r\n", "start view 9"},
      {u"", "App.ViewStartup=0\r\nApp.ViewLast=77\r\n", "start view 3"},  // unknown: the current (Week)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteSettings(c.settings);
    RunApp(c.line, [&](CApplication&) { EXPECT_TRUE(trace_.WaitFor("splash ended")); });
    EXPECT_EQ(trace_.With("start view").back(), c.view);
    ui::ResetForTests();
    const auto& profile = plat::device::Current();
    ui::MakeScreen(profile.screenWidth, profile.screenHeight);
  }
}

TEST_F(ApplicationTest, BackWalksTheViewsAndNextPrevPostsSwitch) {
  RunApp(u"goto week", [&](CApplication& app) {
    ASSERT_TRUE(WaitShown("DM:Week7"));
    const ui::WindowId main = app.MainWindow();
    ui::Post(main, kMsgSwitchView, 1, 0);
    ASSERT_TRUE(WaitShown("DM:Agenda"));
    ui::Post(main, kMsgSwitchView, 2, 0);
    ASSERT_TRUE(WaitShown("DM:Today"));
    tk::Driver driver;
    driver.Key(ui::key::Back);
    EXPECT_TRUE(WaitShown("DM:Agenda"));
    driver.Key(ui::key::Back);
    EXPECT_TRUE(WaitShown("DM:Week7"));
    // Back past the oldest view leaves for the previous program; the view stays.
    driver.Key(ui::key::Back);
    EXPECT_TRUE(trace_.WaitFor("leave: no window to minimise"));
    EXPECT_EQ(ShownView(), "DM:Week7");
    // Next and previous follow the order Today, Agenda, Week, Month ...
    ui::Post(main, kMsgNextPrevView, 1, 0);
    EXPECT_TRUE(WaitShown("DM:Month"));
    ui::Post(main, kMsgNextPrevView, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(-1)), 0);
    EXPECT_TRUE(WaitShown("DM:Week7"));
  });
  const auto switches = trace_.With("switch");
  EXPECT_EQ(switches.front(), "switch 3");
}

TEST_F(ApplicationTest, TheViewsSoftKeyChoosesAViewAndTheMainWindowKeepsItsTitle) {
  RunApp(u"goto week", [&](CApplication& app) {
    ASSERT_TRUE(WaitShown("DM:Week7"));
    tk::Driver driver;
    ASSERT_TRUE(driver.Key(ui::key::SoftLeft));  // "Views": the view selection
    ASSERT_TRUE(driver.Key('4'));                // the fourth view of the order: Month
    EXPECT_TRUE(WaitShown("DM:Month"));
    // The touch edition shows the view's title in its navigation bar.
    EXPECT_EQ(ui::Text(app.MainWindow()), u"Daymire");
    // Back leaves the selection without a switch.
    ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
    ASSERT_TRUE(driver.Key(ui::key::Back));
    EXPECT_TRUE(WaitShown("DM:Month"));
  });
  const auto switches = trace_.With("switch");
  ASSERT_FALSE(switches.empty());
  EXPECT_EQ(switches.back(), "switch 6");
}

TEST_F(ApplicationTest, ASecondInstanceForwardsAndWritesNothing) {
  RunApp(u"", [&](CApplication& first) {
    ASSERT_TRUE(trace_.WaitFor("splash ended"));
    ASSERT_TRUE(WaitShown("DM:Week7"));
    {
      CApplication second;
      AppRunOptions options;
      options.root = dir_.str();
      options.makeDisplay = false;
      EXPECT_EQ(second.Run(u"goto month", options), 0);
      EXPECT_FALSE(second.WritesFiles());
    }
    EXPECT_TRUE(WaitShown("DM:Month"));
    {
      // "new task" is handed to the running program, which opens the task editor.
      CApplication helper;
      AppRunOptions options;
      options.root = dir_.str();
      options.makeDisplay = false;
      EXPECT_EQ(helper.Run(u"new task", options), 0);
    }
    ASSERT_TRUE(trace_.WaitFor("new task 3/10/26 11:00 AM - 3/10/26 12:00 PM"));
    ASSERT_TRUE(WaitDialog());
    tk::Driver driver;
    driver.Key(ui::key::SoftRight);  // Cancel
    EXPECT_TRUE(trace_.WaitFor("new task result 0"));
    // Neither helper wrote the files.
    EXPECT_TRUE(trace_.With("write").empty());
    EXPECT_TRUE(first.WritesFiles());
  });
  EXPECT_EQ(trace_.With("forwarded"), (std::vector<std::string>{"forwarded 2 requests", "forwarded 2 requests"}));
  EXPECT_EQ(trace_.With("new task"),
            (std::vector<std::string>{"new task 3/10/26 11:00 AM - 3/10/26 12:00 PM", "new task result 0"}));
  EXPECT_EQ(trace_.With("write").size(), 3u);
}

TEST_F(ApplicationTest, StoreChangesReachTheRunningProgram) {
  std::uint32_t made = 0;
  RunApp(u"goto agenda", [&](CApplication&) {
    ASSERT_TRUE(trace_.WaitFor("loaded 0x8004"));
    // Another connection (an editor, another process) adds an appointment.
    CPimConnection other;
    ASSERT_TRUE(other.Logon(nullptr, false, nullptr, 0, nullptr));
    plat::store::Item item;
    ASSERT_TRUE(other.CreateStoreItem(plat::store::ItemKind::kAppointment, item).ok());
    item.SetText(plat::store::tag::kSubject, u"Dentist");
    item.SetDate(plat::store::tag::kStart, Today() + 0.5);
    item.SetDate(plat::store::tag::kEnd, Today() + 0.55);
    ASSERT_TRUE(other.GetStore()->SaveItem(item).ok());
    made = item.Id();
    EXPECT_TRUE(trace_.WaitFor("changes 1"));
  });
  EXPECT_NE(made, 0u);
}

// Sync chosen again while a sync runs stops it, also while the server
// trickles its answer: the run ends as cancelled.
TEST_F(ApplicationTest, SyncChosenAgainCancelsTheRunningSync) {
  dmtest::LoopbackServer server;
  server.Serve(
      "/dav/",
      dmtest::CannedReply::Body(std::string(100000, ' ')).Status(207, "Multi-Status").InPieces(1, 100));
  dir_.Write("password", "secret\n");
  dir_.Write("Program Files/Daymire/sync.dat", "daymire-sync\t1\nurl\t" + server.Url("/dav/") +
                                                   "\nuser\tanna\npassword-file\t" + dir_.str() + "/password\n");
  RunApp(u"goto today", [&](CApplication& app) {
    ASSERT_TRUE(trace_.WaitFor("loaded 0x8004"));
    ui::Post(app.MainWindow(), ui::msg::Command, kCmdSync, 0);
    ASSERT_TRUE(trace_.WaitFor("sync: started"));
    ui::Post(app.MainWindow(), ui::msg::Command, kCmdSync, 0);
    EXPECT_TRUE(trace_.WaitFor("sync: failed: cancelled")) << ::testing::PrintToString(trace_.With("sync"));
  });
}

TEST_F(ApplicationTest, EditVerbAndNewCommandOpenTheEditors) {
  std::uint32_t id = 0;
  {
    CPimConnection c;
    ASSERT_TRUE(c.Logon(nullptr, false, nullptr, 0, nullptr));
    COutlookMobileAppointment a;
    a.SetSubject(u"Dentist");
    a.start = Today() + 0.5;
    a.end = Today() + 0.55;
    ASSERT_EQ(a.Save(&c, nullptr, false), PimSaveResult::kSaved);
    id = a.id;
  }
  // No program runs: this one starts and opens the editor over its first view.
  RunApp(u"edit " + plat::FromUtf8(std::to_string(id)), [&](CApplication& app) {
    ASSERT_TRUE(WaitDialog());
    tk::Driver driver;
    driver.Key(ui::key::Back);  // nothing changed
    EXPECT_TRUE(trace_.WaitFor("edit item " + std::to_string(id) + " result 2"));
    // The views' New Appointment command.
    ui::Post(app.MainWindow(), ui::msg::Command, kCmdNewAppointment, 0);
    ASSERT_TRUE(WaitDialog());
    driver.Key(ui::key::SoftLeft);  // OK
    EXPECT_TRUE(trace_.WaitFor("new appointment from the view result 1"));
  });
  CPimConnection c;
  ASSERT_TRUE(c.Logon(nullptr, false, nullptr, 0, nullptr));
  plat::store::ItemCollection all;
  ASSERT_TRUE(c.GetFolderItems(plat::store::kFolderCalendar, nullptr, false, all));
  EXPECT_EQ(all.Count(), 2u);
}

TEST_F(ApplicationTest, LinksTappedInAPreviewGoToTheDesktopHandOff) {
  // The running program hands a preview's web, mail and phone links to the
  // desktop; without a display each request is reported in the trace.
  const struct {
    LinkRequest::Kind kind;
    const char16_t* value;
    const char* line;
  } cases[] = {
      {LinkRequest::Kind::Web, u"www.example.org/a b", "handoff web http://www.example.org/a%20b "},
      {LinkRequest::Kind::Mail, u"ann&bob@example.org?cc=x", "handoff mail mailto:ann%26bob@example.org%3Fcc=x "},
      {LinkRequest::Kind::Phone, u"+49 170 5550123", "handoff dial tel:+49%20170%205550123 "},
  };
  RunApp(u"goto agenda", [&](CApplication&) {
    ASSERT_TRUE(trace_.WaitFor("loaded 0x8004"));
    for (const auto& c : cases) OpenLink(LinkRequest{c.kind, c.value, u""});
  });
  const auto lines = trace_.With("handoff");
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(cases[i].line, 0), 0u) << lines[i];
}

TEST_F(ApplicationTest, OpenOfAMissingItemEndsQuietly) {
  CApplication app;
  AppRunOptions options;
  options.root = dir_.str();
  options.makeDisplay = false;
  EXPECT_EQ(app.Run(u"open 123456", options), 0);
  EXPECT_EQ(trace_.With("item"), std::vector<std::string>{"item 123456 kind 0"});
  EXPECT_FALSE(app.WritesFiles());
  EXPECT_FALSE(app.MainWindow());
}

TEST_F(ApplicationTest, VerbsForARunningInstanceDoNothingWhenNoneRuns) {
  for (const char16_t* line : {u"exit", u"save", u"load", u"refresh"}) {
    SCOPED_TRACE(plat::ToUtf8(line));
    CApplication app;
    AppRunOptions options;
    options.root = dir_.str();
    options.makeDisplay = false;
    EXPECT_EQ(app.Run(line, options), kExitNoInstance);
    EXPECT_FALSE(app.MainWindow());
    EXPECT_FALSE(app.WritesFiles());
    // The lock is free again: the next program starts as the running instance.
    EXPECT_FALSE(plat::instance::IsLocked(dir_.str()));
  }
  EXPECT_EQ(trace_.With("no running instance").size(), 4u);
  EXPECT_TRUE(trace_.With("main window").empty());
  EXPECT_TRUE(trace_.With("write").empty());
}

TEST_F(ApplicationTest, TheRunningInstanceRemovesStaleSideFilesAtStart) {
  // Left by a process killed between writing a file aside and renaming it.
  // In the program folder (a settings write) and in the device root (a
  // registry or reminder-state write).
  for (const char* side : {"Program Files/Daymire/.dmtmp-Ab12Cd", ".dmtmp-Rg34Ef"}) {
    dir_.Write(side, "half a file");
    std::filesystem::last_write_time(dir_.path() / side,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }
  RunApp(u"", [&](CApplication&) { EXPECT_TRUE(trace_.WaitFor("splash ended")); });
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Program Files/Daymire/.dmtmp-Ab12Cd"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / ".dmtmp-Rg34Ef"));
  EXPECT_EQ(trace_.With("removed"), std::vector<std::string>{"removed 2 stale side files"});
}

TEST_F(ApplicationTest, TheViewsMoveToTheNewDayWhenTheClockPassesMidnight) {
  const double today = Today();
  RunApp(u"goto agenda", [&](CApplication& app) {
    tk::Driver driver;
    ASSERT_TRUE(driver.AdvanceClock(1));  // the notifications are set up a moment after the start
    ASSERT_TRUE(trace_.WaitFor("registry notifications"));
    ASSERT_TRUE(driver.SetClock("2026-03-10T23:50"));
    EXPECT_EQ(app.ViewManager().CurrentDate(), today);
    ASSERT_TRUE(driver.AdvanceClock(20));  // 00:10 the next day
    EXPECT_EQ(app.ViewManager().CurrentDate(), today + 1);
  });
}

TEST_F(ApplicationTest, AProcessMarkedAsSynchronisingHoldsTheStoreChangesBack) {
  RunApp(u"goto agenda", [&](CApplication& app) {
    ASSERT_TRUE(tk::Driver().AdvanceClock(1));  // the notifications are set up a moment after the start
    ASSERT_TRUE(trace_.WaitFor("registry notifications"));
    {
      const plat::registry::SyncMark importing;
      ASSERT_TRUE(trace_.WaitFor("synchronising: store changes held"));
      EXPECT_TRUE(app.Pim().IsSuspended());
    }
    ASSERT_TRUE(trace_.WaitFor("synchronised: store changes taken in"));
    EXPECT_FALSE(app.Pim().IsSuspended());
  });
}

// An item of the store, written before the program runs.
std::uint32_t StoreItem(plat::store::ItemKind kind, const std::vector<std::pair<std::uint32_t, std::u16string>>& texts) {
  CPimConnection c;
  if (!c.Logon(nullptr, false, nullptr, 0, nullptr)) return 0;
  plat::store::Item item;
  if (!c.CreateStoreItem(kind, item).ok()) return 0;
  for (const auto& [t, v] : texts) item.SetText(t, v);
  if (kind == plat::store::ItemKind::kTask) item.SetDate(plat::store::tag::kDueDate, Today());
  return c.GetStore()->SaveItem(item).ok() ? item.Id() : 0;
}

// The dialogs on screen, from the window tree.
int DialogsShown() {
  std::istringstream tree(tk::DumpWindowTree());
  std::string line;
  int n = 0;
  while (std::getline(tree, line)) n += line.find("DM:Dialog ") != std::string::npos ? 1 : 0;
  return n;
}

TEST_F(ApplicationTest, OpenShowsTheItemWithoutAMainWindowUntilItIsClosed) {
  const std::uint32_t task = StoreItem(plat::store::ItemKind::kTask, {{plat::store::tag::kSubject, u"Pay rent"}});
  ASSERT_NE(task, 0u);
  const std::u16string line = u"open " + plat::FromUtf8(std::to_string(task));
  EXPECT_EQ(RunApp(line, [&](CApplication& app) {
              tk::Driver driver;
              driver.WaitIdle();
              EXPECT_EQ(DialogsShown(), 1);
              EXPECT_FALSE(app.MainWindow());
              driver.Key(ui::key::Back);  // Back closes the preview: the process ends
            }),
            0);
  EXPECT_EQ(trace_.With("open item"), std::vector<std::string>{"open item " + std::to_string(task)});
  EXPECT_EQ(trace_.With("item closed"), std::vector<std::string>{"item closed"});
  EXPECT_TRUE(trace_.With("main window").empty());
  // A script that ends with the preview open closes it, and so does a contact's card.
  const std::uint32_t contact =
      StoreItem(plat::store::ItemKind::kContact, {{plat::store::tag::kFileAs, u"Berg, Anna"}});
  EXPECT_EQ(RunApp(u"open " + plat::FromUtf8(std::to_string(contact)),
                   [&](CApplication&) {
                     tk::Driver driver;
                     driver.WaitIdle();
                     EXPECT_NE(tk::DumpWindowTree().find("DM:ContactHead"), std::string::npos);
                   }),
            0);
  EXPECT_EQ(trace_.With("item closed").size(), 2u);
}

TEST_F(ApplicationTest, TheContactsViewOpensAContactInItsCard) {
  const std::uint32_t id = StoreItem(plat::store::ItemKind::kContact, {{plat::store::tag::kFileAs, u"Alpha"}});
  ASSERT_NE(id, 0u);
  RunApp(u"goto contacts", [&](CApplication&) {
    ASSERT_TRUE(trace_.WaitFor("loaded 0x8004"));
    ASSERT_TRUE(WaitShown("DM:Contacts"));
    tk::Driver driver;
    // The view takes its rows on its own thread: Enter opens once the contact is there.
    for (int i = 0; i < 100 && trace_.With("open item").empty(); ++i) {
      driver.Key(ui::key::Return);
      if (trace_.With("open item").empty()) plat::Thread::SleepReal(20);
    }
    EXPECT_NE(tk::DumpWindowTree().find("DM:ContactHead"), std::string::npos) << tk::DumpWindowTree();
    driver.Key(ui::key::Back);
    EXPECT_EQ(tk::DumpWindowTree().find("DM:ContactHead"), std::string::npos);
    // Open again, then a second start: the card closes, the program comes forward.
    for (int i = 0; i < 100 && tk::DumpWindowTree().find("DM:ContactHead") == std::string::npos; ++i) {
      driver.Key(ui::key::Return);
      plat::Thread::SleepReal(20);
    }
    ASSERT_NE(tk::DumpWindowTree().find("DM:ContactHead"), std::string::npos) << tk::DumpWindowTree();
    {
      CApplication second;
      AppRunOptions options;
      options.root = dir_.str();
      options.makeDisplay = false;
      EXPECT_EQ(second.Run(u"", options), 0);
    }
    for (int i = 0; i < 200 && tk::DumpWindowTree().find("DM:ContactHead") != std::string::npos; ++i) {
      driver.WaitIdle();
      plat::Thread::SleepReal(10);
    }
    EXPECT_EQ(tk::DumpWindowTree().find("DM:ContactHead"), std::string::npos);
  });
  // Opened twice, closed twice (by Back, then by the second start).
  const std::string opened = "open item " + std::to_string(id) + " kind 2";
  EXPECT_EQ(trace_.With("open item"), (std::vector<std::string>{opened, opened}));
  EXPECT_EQ(trace_.With("item closed"), (std::vector<std::string>{"item closed", "item closed"}));
}

TEST(ApplicationScaleTest, DesignPixels) {
  // sign(n) * ((|n| * dpi + 48) / 96)
  const int dpi = plat::device::Current().dpiX;
  for (int n : {-1, 1, 5, 12}) {
    const int m = (std::abs(n) * dpi + 48) / 96;
    EXPECT_EQ(CApplication::ScaleX(n), n < 0 ? -m : m);
  }
}

}  // namespace

// A small store for the Today and Week view tests: Monday 9 March 2026 08:00,
// a few appointments (one every day, one over midnight, one all-day over two
// days), a task due on Tuesday, the lists and the views' services, and a main
// window on this thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "ListFixture.h"
#include "pim/PimLists.h"
#include "platform/fs/DeviceFs.h"
#include "platform/time/Clock.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"
#include "views/AgendaView.h"
#include "views/ViewResources.h"

namespace daytest {

using listtest::kMonday;

// Adds the time as a fraction of the 1440 minutes in a day, so At(kMonday, 9, 0) is kMonday + 540
// / 1440 = kMonday + 0.375. The hour and minute are not checked, so At(d, 24, 0) is d + 1.
inline double At(double day, int hour, int minute) { return day + (hour * 60 + minute) / 1440.0; }

// What reached the main window (posted messages are seen when pumped).
inline std::vector<std::pair<std::uint32_t, std::uintptr_t>>& MainMessages() {
  // A function-local static, so it is shared by every test and outlives each fixture. MakeMain
  // empties it after creating the window, and the window procedure adds only messages at or above
  // 0x8000 and Command messages.
  static std::vector<std::pair<std::uint32_t, std::uintptr_t>> messages;
  return messages;
}

// One call of the openItem service, recorded in the order of the calls. The fourth argument of the
// service (a double) is not kept.
struct Opened {
  plat::store::ItemKind kind;
  std::uint32_t id;
  double start;
};

class DayViewFixture : public ::testing::Test {
 protected:
  // The file root and the fixed clock are set before logging on and saving items, so the store and
  // every item time use them. The current ViewResources are saved before being replaced so that
  // TearDown can restore them.
  void SetUp() override {
    plat::fs::SetRoot(dir.str());
    plat::LocalTime now{};
    now.year = 2026;
    now.month = 3;
    now.day = 9;  // Monday
    now.hour = 8;
    plat::Clock::Fix(now);
    conn = std::make_unique<CPimConnection>();
    // An ASSERT in a void SetUp leaves SetUp at once, so every later step is skipped when logging
    // on fails.
    ASSERT_TRUE(conn->Logon(nullptr, false, nullptr, 0, nullptr)) << conn->LogonStatus().message;

    Add(u"Standup", At(kMonday, 9, 0), At(kMonday, 10, 10), u"Work");
    Add(u"Dentist", At(kMonday + 3, 14, 0), At(kMonday + 3, 15, 0), u"");
    Add(u"Night shift", At(kMonday + 2, 22, 0), At(kMonday + 3, 6, 0), u"");  // Wednesday into Thursday
    Add(u"Cinema", At(kMonday + 6, 20, 0), At(kMonday + 6, 22, 0), u"");      // Sunday
    Add(u"Yoga", At(kMonday, 7, 0), At(kMonday, 8, 0), u"", true);            // every day
    // Whole day numbers with no time part: Friday 00:00 to Sunday 00:00, so the item covers Friday
    // and Saturday.
    Add(u"Fair", kMonday + 4, kMonday + 6, u"", false, true);                 // all day Friday and Saturday
    COutlookMobileTask task;
    task.subject = u"Send report";
    task.SetDueDate(kMonday + 1);
    ASSERT_EQ(task.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);

    savedResources = ViewResources();
    ViewResources() = r.res;
    SetCurrentSettings(&r.settings);
    lists = std::make_unique<CPimLists>(conn.get());
    lists->Appointments().SetPropertyFlags(211);
    lists->Tasks().SetPauses(false);
    // Load must not return a negative value; any other result lets setup continue.
    ASSERT_GE(lists->Tasks().Load(false, nullptr, 0), 0);
    services.lists = lists.get();
    services.connection = conn.get();
    services.categories = &r.categories;
    // Captures this, so the callback must not run after the fixture is gone. The end argument is
    // ignored.
    services.openItem = [this](plat::store::ItemKind kind, std::uint32_t id, double start, double) {
      opened.push_back({kind, id, start});
    };

    // The UI state is reset after the lists are loaded, and this thread becomes the input thread.
    // No main window exists until a test calls MakeMain.
    plat::ui::ResetForTests();
    plat::ui::SetInputThread();
  }

  // Undoes SetUp in reverse order. The lists hold the raw connection pointer, so they go before
  // the connection. The settings pointer is cleared before r, which owns the settings, is
  // destroyed.
  void TearDown() override {
    CView::SetMainWindow(plat::ui::WindowId{});
    plat::ui::ResetForTests();
    lists.reset();
    conn.reset();
    SetCurrentSettings(nullptr);
    ViewResources() = savedResources;
    plat::Clock::UseRealTime();
  }

  // The window fills the whole screen. The recorded messages are cleared only after MakeWindow, so
  // messages sent while the window is created are not counted.
  void MakeMain(int width, int height) {
    plat::ui::MakeScreen(width, height);
    plat::ui::DefineClass(plat::ui::WindowClass{
        u"Test.DayMain", [](plat::ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
          if (m >= 0x8000 || m == plat::ui::msg::Command) MainMessages().emplace_back(m, wp);
          return plat::ui::DefaultProc(w, m, wp, lp);
        }});
    plat::ui::WindowParams p;
    p.className = u"Test.DayMain";
    p.style = plat::ui::style::Visible;
    p.rect = plat::ui::Rect{0, 0, width, height};
    main = plat::ui::MakeWindow(p);
    MainMessages().clear();
    CView::SetMainWindow(main);
  }

  // A failed ASSERT here leaves only Add, so SetUp goes on with the next item. A daily item sets
  // the recurring flag and the recurrence fields, with interval 1 and the default recurrence type.
  void Add(const char16_t* subject, double start, double end, const char16_t* categories, bool daily = false,
           bool allDay = false) {
    COutlookMobileAppointment a;
    a.SetSubject(subject);
    a.start = start;
    a.end = end;
    a.SetCategoryText(categories);
    if (allDay) a.SetFlag(kItemAllDay, true);
    if (daily) {
      a.SetFlag(kItemRecurring, true);
      a.recurrence.recurring = true;
      a.recurrence.interval = 1;
    }
    ASSERT_EQ(a.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  }

  // Waits until the appointment cache holds the days.
  void LoadRange(int first, int last) {
    // The range is inclusive day numbers. If WaitIdle returns false within 20000, the test fails.
    lists->Appointments().RequestRange(first, last, nullptr, 0, 0);
    ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
  }

  // Declared first, so the temporary directory is destroyed after every other member.
  dmtest::TempDir dir;
  listtest::Resources r;
  CViewResources savedResources;
  std::unique_ptr<CPimConnection> conn;
  std::unique_ptr<CPimLists> lists;
  AgendaServices services;
  std::vector<Opened> opened;
  plat::ui::WindowId main;
};

}  // namespace daytest

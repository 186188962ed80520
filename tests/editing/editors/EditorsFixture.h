// A device root with the shipped language texts and a PIM store, the clock
// fixed at Monday 9 March 2026 08:00, a UI thread with a 240x320 screen and
// an owner window, message boxes of the window system (answered by the
// tests), the desktop hand-off caught, and the device edition of the test's
// parameter ("ppc-240x320" touch, "sp-240x320" keypad).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appearance/ImageCache.h"
#include "base/Language.h"
#include "base/Message.h"
#include "editing/editors/PimPreviewDialog.h"
#include "pim/PimConnection.h"
#include "pim/PimItem.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/handoff/Handoff.h"
#include "platform/resources/StringTable.h"
#include "platform/store/Item.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Store.h"
#include "platform/store/Tags.h"
#include "platform/testkit/Driver.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"
#include "platform/window/Window.h"
#include "settings/SettingsStore.h"
#include "support/TempDir.h"
#include "views/MessageBoxes.h"
#include "views/ViewResources.h"

namespace editorstest {

namespace ui = plat::ui;
namespace tag = plat::store::tag;

// AddTask uses this as the due date, and AddAppointment uses it as the day its times are offset
// from.
inline constexpr double kMonday = 46090.0;  // 9 March 2026

// The parameter is the device edition name; every test of a suite built on this runs once per
// value.
class EditorsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The edition is selected before anything else, so the screen, keys and soft key bar below
    // follow it.
    ASSERT_TRUE(plat::device::Select(GetParam()));
    plat::fs::SetRoot(dir.str());
    plat::LocalTime now{};
    now.year = 2026;
    now.month = 3;
    now.day = 9;
    now.hour = 8;
    plat::Clock::Fix(now);
    ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
    for (const auto& module : plat::resources::ShippedLanguageModules())
      ASSERT_TRUE(plat::fs::WriteFileAtomic(u"\\Program Files\\Daymire\\" + plat::FromUtf8(module.name),
                                            module.bytes));
    ASSERT_TRUE(LoadLanguageModule(u"\\Program Files\\Daymire\\", 0x0409));
    conn = std::make_unique<CPimConnection>();
    ASSERT_TRUE(conn->Logon(nullptr, false, nullptr, 0, nullptr)) << conn->LogonStatus().message;
    settings.SetUp(u"", u"1.0", CSettingsEnvironment{});
    res.settings = &settings;
    res.images = &images;
    services.connection = conn.get();
    services.settings = &settings;
    services.resources = &res;
    // Hand-offs may happen on the UI thread, so each trace line is appended under mu and collected
    // later by TakeHanded.
    plat::handoff::SetSink([this](const plat::handoff::Result& r) {
      std::lock_guard lock(mu);
      handed.push_back(plat::handoff::TraceLine(r));
    });
    ui::ResetForTests();
    ui::ClearMessageBoxLog();
    // Boxes are real window-system boxes; tests queue answers with AnswerMessageBox before the
    // action that opens one.
    SetMessagePresenter(WindowMessagePresenter);
    uiThread = std::make_unique<plat::testkit::UiThread>();
    uiThread->Call([this] {
      ui::MakeScreen(240, 320);
      ui::DefineClass(ui::WindowClass{u"owner", ui::DefaultProc, 0xFFFFFF});
      ui::WindowParams p;
      p.className = u"owner";
      p.style = ui::style::Visible;
      // The owner leaves the bottom strip free for the soft key bar.
      p.rect = ui::Rect{0, 0, 240, 320 - ui::SoftKeyBarHeight()};
      owner = ui::MakeWindow(p);
    });
  }

  void TearDown() override {
    // The UI thread stops first, so nothing running on it can still reach the sink, presenter or
    // connection being cleared below.
    uiThread.reset();
    SetMessagePresenter(nullptr);
    ui::ClearMessageBoxLog();
    ui::ResetForTests();
    plat::handoff::SetSink(nullptr);
    conn.reset();
    FreeLanguageModule();
    plat::device::Select("ppc-480x640");
    plat::Clock::UseRealTime();
  }

  // Only devices whose name starts with "sp-" count as keypad editions.
  bool Keypad() const { return std::string(GetParam()).rfind("sp-", 0) == 0; }

  // Runs fn (which shows a dialog modally) on the UI thread without waiting.
  void Start(std::function<int()> fn) {
    // -100 marks a dialog still running; any value fn returns replaces it.
    result = -100;
    uiThread->Async([this, fn] { result = fn(); });
    driver.WaitIdle();
  }
  bool Running() {
    driver.WaitIdle();
    // True while fn has not yet returned, for example while a modal dialog waits for keys.
    return result.load() == -100;
  }
  int Finish() {
    driver.WaitIdle();
    return result.load();
  }
  template <typename T>
  T OnUi(const std::function<T()>& fn) {
    T out{};
    // Call waits for the UI thread, so out can be captured by reference.
    uiThread->Call([&] { out = fn(); });
    return out;
  }
  ui::WindowId Active() {
    return OnUi<ui::WindowId>([] { return ui::ActiveWindow(); });
  }
  // Whether a window of the class is in the window tree.
  bool Shows(const std::string& cls) {
    // The class name must be followed by a space in the dump, so a class whose name only starts
    // with cls does not match.
    return plat::testkit::DumpWindowTree().find(cls + " ") != std::string::npos;
  }
  // Posts a command to a window on the UI thread.
  void Command(ui::WindowId w, std::uint32_t id) {
    // Posted rather than sent, so a command that opens a modal box does not block the test thread;
    // WaitIdle then lets it settle.
    uiThread->Async([w, id] { ui::Post(w, ui::msg::Command, id, 0); });
    driver.WaitIdle();
  }
  std::vector<std::string> TakeHanded() {
    std::lock_guard lock(mu);
    // Drains the list, so each call sees only the hand-offs since the previous one.
    return std::exchange(handed, {});
  }
  std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> out;
    // Reads the log without clearing it, so boxes from earlier in the same test stay in the
    // result.
    for (const auto& b : ui::MessageBoxLog()) out.push_back(b.text);
    return out;
  }

  std::uint32_t AddTask(const char16_t* subject, bool complete = false) {
    COutlookMobileTask t;
    t.subject = subject;
    t.SetDueDate(kMonday);
    EXPECT_EQ(t.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
    if (complete) {
      // A second save step marks the task complete after it exists in the store.
      EXPECT_EQ(COutlookMobileTask::SetTaskComplete(conn.get(), t.id, 1), PimSaveResult::kSaved);
    }
    return t.id;
  }
  std::uint32_t AddAppointment(const char16_t* subject, bool daily = false) {
    COutlookMobileAppointment a;
    a.SetSubject(subject);
    // A day is 1.0, so adding 9/24 and 10/24 gives an hour-long appointment from 9:00 to 10:00 on
    // kMonday.
    a.start = kMonday + 9 / 24.0;
    a.end = kMonday + 10 / 24.0;
    if (daily) {
      a.SetFlag(kItemRecurring, true);
      a.recurrence.recurring = true;
      a.recurrence.type = 0;
      a.recurrence.interval = 1;
    }
    EXPECT_EQ(a.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
    return a.id;
  }
  std::uint32_t AddContact(const std::vector<std::pair<std::uint32_t, std::u16string>>& fields) {
    plat::store::Item c;
    EXPECT_TRUE(conn->CreateStoreItem(plat::store::ItemKind::kContact, c).ok());
    // Only text values are written; any other kind of property must be set on the item afterwards.
    for (const auto& [t, v] : fields) c.SetText(t, v);
    EXPECT_TRUE(conn->GetStore()->SaveItem(c).ok());
    return c.Id();
  }
  plat::store::Item Read(std::uint32_t id) {
    plat::store::Item item;
    // The result is not checked, so a missing id gives back the default item.
    conn->GetStoreItem(id, item);
    return item;
  }
  int Count(std::uint32_t folder) {
    plat::store::ItemCollection all;
    // Returns -1 when the folder cannot be read, so a failed read never looks like an empty
    // folder.
    return conn->GetFolderItems(folder, nullptr, false, all) ? static_cast<int>(all.Count()) : -1;
  }

  dmtest::TempDir dir;
  std::unique_ptr<CPimConnection> conn;
  CSettingsStore settings;
  CImageCache images;
  CViewResources res;
  PreviewServices services;
  std::unique_ptr<plat::testkit::UiThread> uiThread;
  plat::testkit::Driver driver;
  ui::WindowId owner;
  std::atomic<int> result{-100};
  std::mutex mu;
  std::vector<std::string> handed;
};

}  // namespace editorstest

/*
 * Sets up a fixed world for the picker tests and gives them helpers that run on a separate UI
 * thread. SetUp selects the device profile for the edition being run, roots the device file system
 * in the test directory, fixes the clock at 10 March 2026 09:00, and loads the language module. It
 * then starts the UI thread, registers the picker control classes and opens a full-screen owner
 * window that counts the command notifications it gets. Start runs a modal picker asynchronously
 * and Finish waits for the UI thread to go idle before reading what it returned. TearDown undoes
 * these steps in reverse order.
 */
#include "PickerFixture.h"

#include "base/Language.h"
#include "editing/DayGrid.h"
#include "editing/MonthSelector.h"
#include "editing/ReminderSelector.h"
#include "editing/TimeSelector.h"
#include "platform/controls/Controls.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/locale/Locale.h"
#include "platform/resources/StringTable.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace ui = plat::ui;

namespace pickertest {

void PickerTest::SetUp() {
  ASSERT_TRUE(plat::device::Select(GetParam()));
  plat::fs::SetRoot(dir.str());
  plat::LocalTime now{};
  now.year = 2026;
  now.month = 3;
  now.day = 10;
  now.hour = 9;
  // Fixing the clock makes "today" 10 March 2026 09:00 for every test.
  plat::Clock::Fix(now);
  plat::locale::SetCurrentLocale("en-US");
  ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
  for (const auto& module : plat::resources::ShippedLanguageModules())
    ASSERT_TRUE(
        plat::fs::WriteFileAtomic(u"\\Program Files\\Daymire\\" + plat::FromUtf8(module.name), module.bytes));
  // The shipped modules must be written into that folder first, because the load reads them from
  // there.
  ASSERT_TRUE(LoadLanguageModule(u"\\Program Files\\Daymire\\", 0x0409));
  const plat::device::Profile& profile = plat::device::Current();
  ui::SetControlsDpi(profile.dpiX);

  // Clears any windows and classes left from an earlier test before the new UI thread starts.
  ui::ResetForTests();
  ui = std::make_unique<plat::testkit::UiThread>();
  ui->Call([this, &profile] {
    ui::MakeScreen(profile.screenWidth, profile.screenHeight);
    RegisterReminderSelector(true);
    RegisterTimeSelector(true);
    CMonthSelector::Register(true);
    CDayGrid::Register(true);
    ui::DefineClass(ui::WindowClass{
        u"pickerowner",
        [this](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
          // Every command notification from a child is counted, and its wide parameter (control id
          // and notification code) is kept for the asserts.
          if (m == ui::msg::Command) {
            ++ownerCommands;
            lastOwnerCommand = static_cast<std::uint32_t>(wp);
            return 0;
          }
          return ui::DefaultProc(w, m, wp, lp);
        },
        0xFFFFFF});
    ui::WindowParams p;
    p.className = u"pickerowner";
    p.style = ui::style::Visible;
    // The owner stops short of the soft key bar at the bottom of the screen.
    p.rect = ui::Rect{0, 0, profile.screenWidth, profile.screenHeight - ui::SoftKeyBarHeight()};
    owner = ui::MakeWindow(p);
  });
}

void PickerTest::TearDown() {
  // The owner takes its controls with it: each frees its state on destruction.
  if (ui) ui->Call([&] {
    // The owner is destroyed while the UI thread still runs, so its controls free their state on
    // that thread before the thread is reset.
    if (ui::Exists(owner)) ui::Destroy(owner);
  });
  ui.reset();
  ui::ResetForTests();
  FreeLanguageModule();
  plat::locale::SetCurrentLocale("");
  plat::Clock::UseRealTime();
  ui::SetControlsDpi(96);
  // Puts back the default profile so later tests do not inherit this edition.
  plat::device::Select("ppc-480x640");
}

double PickerTest::Date(int y, int m, int d, int hh, int mm) {
  plat::LocalTime t{};
  t.year = y;
  t.month = m;
  t.day = d;
  t.hour = hh;
  t.minute = mm;
  double out = 0;
  // If the conversion fails, the result stays 0.
  plat::ToOleDate(t, out);
  return out;
}

ui::WindowId PickerTest::MakeControl(const char16_t* className, int id, const ui::Rect& rect) {
  return OnUi<ui::WindowId>([&] {
    ui::WindowParams p;
    p.className = className;
    p.style = ui::style::Child | ui::style::Visible | ui::style::TabStop;
    p.parent = owner;
    p.rect = rect;
    p.controlId = id;
    const ui::WindowId w = ui::MakeWindow(p);
    ui::SetFocusTo(w);
    return w;
  });
}

void PickerTest::Start(std::function<int()> fn) {
  // Marks the picker as running; Async keeps the dialog's modal loop off the test thread. WaitIdle
  // then returns once the dialog is waiting for input.
  result = -100;
  ui->Async([this, fn] { result = fn(); });
  driver.WaitIdle();
}

int PickerTest::Finish() {
  // After a key or tap that closes the dialog, idle means it has returned; a dialog that is still
  // open leaves -100.
  driver.WaitIdle();
  return result.load();
}

plat::gdi::ColorRef PickerTest::Pixel(int x, int y) {
  driver.WaitIdle();
  return OnUi<plat::gdi::ColorRef>([&] {
    plat::gdi::Bitmap* screen = ui::Screen();
    // With no screen the result is all ones rather than a drawn colour.
    if (!screen) return plat::gdi::ColorRef{0xFFFFFFFFu};
    // The screen stays locked while the pixel is read.
    auto lock = screen->Lock();
    return screen->GetPixel(x, y);
  });
}

plat::gdi::Point PickerTest::OnScreen(ui::WindowId w, plat::gdi::Point p) {
  return OnUi<plat::gdi::Point>([&] { return ui::ToScreen(w, p); });
}

void PickerTest::TapAt(ui::WindowId w, plat::gdi::Point p) {
  // The point is given in the control's own coordinates, but the driver taps in screen
  // coordinates.
  const plat::gdi::Point s = OnScreen(w, p);
  driver.Tap(s.x, s.y);
}

ui::WindowId PickerTest::Dialog() {
  return OnUi<ui::WindowId>([] { return ui::TopLevelOf(ui::FocusedWindow()); });
}

ui::WindowId PickerTest::DialogChild(int id) {
  const ui::WindowId d = Dialog();
  return OnUi<ui::WindowId>([&] { return ui::ChildById(d, id); });
}

// The left soft key accepts (Done). The right one is Cancel, or None where the picker allows it.
void PickerTest::SoftKey(bool left) { driver.Key(left ? ui::key::SoftLeft : ui::key::SoftRight); }

}  // namespace pickertest

// Dialogs on a device edition (the test's parameter): a device root with the
// shipped language texts, the locale pinned to en-US, a UI thread with the
// device's screen and an owner window; message boxes are recorded and
// answered with what the test queued (the box's default otherwise).
// Header-only: each test folder links the platform libraries it uses.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Language.h"
#include "base/Message.h"
#include "platform/controls/Controls.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/locale/Locale.h"
#include "platform/resources/StringTable.h"
#include "platform/testkit/Driver.h"
#include "platform/text/Utf.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"

namespace dialogtest {

struct Box {
  std::u16string text;
  std::u16string caption;
  unsigned style = 0;
};

inline std::mutex& BoxLock() {
  static std::mutex m;
  return m;
}
inline std::vector<Box>& Boxes() {
  static std::vector<Box> boxes;
  return boxes;
}
inline std::deque<int>& Answers() {
  static std::deque<int> answers;
  return answers;
}
inline int RecordBox(MessageOwner, const std::u16string& text, const std::u16string& caption, unsigned style) {
  std::lock_guard lock(BoxLock());
  Boxes().push_back(Box{text, caption, style});
  if (Answers().empty()) return (style & plat::ui::mbstyle::ButtonMask) == plat::ui::mbstyle::YesNo ? 6 : 1;
  const int a = Answers().front();
  Answers().pop_front();
  return a;
}

class DialogTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    namespace ui = plat::ui;
    ASSERT_TRUE(plat::device::Select(GetParam()));
    plat::fs::SetRoot(dir.str());
    plat::locale::SetCurrentLocale("en-US");
    ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
    for (const auto& module : plat::resources::ShippedLanguageModules())
      ASSERT_TRUE(plat::fs::WriteFileAtomic(u"\\Program Files\\Daymire\\" + plat::FromUtf8(module.name), module.bytes));
    ASSERT_TRUE(LoadLanguageModule(u"\\Program Files\\Daymire\\", 0x0409));
    {
      std::lock_guard lock(BoxLock());
      Boxes().clear();
      Answers().clear();
    }
    SetMessagePresenter(RecordBox);
    const plat::device::Profile& profile = plat::device::Current();
    ui::SetControlsDpi(profile.dpiX);
    ui::ResetForTests();
    thread = std::make_unique<plat::testkit::UiThread>();
    thread->Call([this, &profile] {
      ui::MakeScreen(profile.screenWidth, profile.screenHeight);
      ui::DefineClass(ui::WindowClass{u"dialogowner", ui::DefaultProc, 0xFFFFFF});
      ui::WindowParams p;
      p.className = u"dialogowner";
      p.style = ui::style::Visible;
      p.rect = ui::Rect{0, 0, profile.screenWidth, profile.screenHeight - ui::SoftKeyBarHeight()};
      owner = ui::MakeWindow(p);
    });
  }
  void TearDown() override {
    namespace ui = plat::ui;
    if (thread) thread->Call([&] {
      if (ui::Exists(owner)) ui::Destroy(owner);
    });
    thread.reset();
    ui::ResetForTests();
    SetMessagePresenter(nullptr);
    FreeLanguageModule();
    plat::locale::SetCurrentLocale("");
    ui::SetControlsDpi(96);
    plat::device::Select("ppc-480x640");
  }

  // Runs a modal dialog on the UI thread without waiting for it.
  void Start(std::function<int()> fn) {
    result = -100;
    thread->Async([this, fn] { result = fn(); });
    driver.WaitIdle();
  }
  // Waits for the dialog to end; its result (-100 while it runs).
  int Finish() {
    driver.WaitIdle();
    return result.load();
  }
  template <typename T>
  T OnUi(const std::function<T()>& fn) {
    T out{};
    thread->Call([&] { out = fn(); });
    return out;
  }
  void Keys(std::initializer_list<std::uint32_t> keys) {
    for (std::uint32_t k : keys) driver.Key(k);
    driver.WaitIdle();
  }
  // A menu command of the running dialog, as its soft-key menu sends it.
  void Command(std::uint32_t id) {
    const plat::ui::WindowId d = Dialog();
    thread->Call([&] { plat::ui::Post(d, plat::ui::msg::Command, id, 0); });
    driver.WaitIdle();
  }
  plat::ui::WindowId Dialog() {
    return OnUi<plat::ui::WindowId>([] { return plat::ui::TopLevelOf(plat::ui::FocusedWindow()); });
  }
  // Taps a point of a window's client area.
  void TapAt(plat::ui::WindowId w, plat::ui::Point p) {
    const plat::ui::Point s = OnUi<plat::ui::Point>([&] { return plat::ui::ToScreen(w, p); });
    driver.Tap(s.x, s.y);
    driver.WaitIdle();
  }
  plat::gdi::ColorRef Pixel(plat::ui::WindowId w, plat::ui::Point p) {
    driver.WaitIdle();
    return OnUi<plat::gdi::ColorRef>([&] {
      const plat::ui::Point s = plat::ui::ToScreen(w, p);
      plat::gdi::Bitmap* screen = plat::ui::Screen();
      auto lock = screen->Lock();
      return screen->GetPixel(s.x, s.y);
    });
  }
  std::vector<Box> TakeBoxes() {
    std::lock_guard lock(BoxLock());
    std::vector<Box> out;
    out.swap(Boxes());
    return out;
  }
  void QueueAnswer(int answer) {
    std::lock_guard lock(BoxLock());
    Answers().push_back(answer);
  }

  dmtest::TempDir dir;
  std::unique_ptr<plat::testkit::UiThread> thread;
  plat::testkit::Driver driver;
  plat::ui::WindowId owner;
  std::atomic<int> result{-100};
};

inline constexpr const char* kEditions[] = {"ppc-480x640", "sp-240x320"};

}  // namespace dialogtest

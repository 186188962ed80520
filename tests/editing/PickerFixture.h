// The selectors and pickers on a device edition (the test's parameter): a
// device root with the shipped language texts, the clock fixed at Tuesday
// 2026-03-10 09:00, the locale pinned (en-US unless a test pins another), a
// UI thread with the device's screen, and an owner window.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/Types.h"
#include "platform/testkit/Driver.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"

namespace pickertest {

class PickerTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override;
  void TearDown() override;

  bool Keypad() const { return std::string(GetParam()).rfind("sp-", 0) == 0; }
  static double Date(int y, int m, int d, int hh = 0, int mm = 0);

  // Makes a control of a class in the owner window and gives it the focus.
  plat::ui::WindowId MakeControl(const char16_t* className, int id, const plat::ui::Rect& rect);
  // Runs a modal picker on the UI thread without waiting for it.
  void Start(std::function<int()> fn);
  // Waits for the picker to end; its result (-100 while it runs).
  int Finish();
  template <typename T>
  T OnUi(const std::function<T()>& fn) {
    T out{};
    ui->Call([&] { out = fn(); });
    return out;
  }
  // A screen pixel (0x00BBGGRR).
  plat::gdi::ColorRef Pixel(int x, int y);
  // The screen position of a point of a window's client area.
  plat::gdi::Point OnScreen(plat::ui::WindowId w, plat::gdi::Point p);
  // Taps a point of a window's client area.
  void TapAt(plat::ui::WindowId w, plat::gdi::Point p);
  // The top-level dialog that runs now, and its child with a control id.
  plat::ui::WindowId Dialog();
  plat::ui::WindowId DialogChild(int id);
  // Presses the left or right soft key.
  void SoftKey(bool left);

  dmtest::TempDir dir;
  std::unique_ptr<plat::testkit::UiThread> ui;
  plat::testkit::Driver driver;
  plat::ui::WindowId owner;
  std::atomic<int> result{-100};
  // Command messages the owner received (low word id, high word code).
  std::atomic<int> ownerCommands{0};
  std::atomic<std::uint32_t> lastOwnerCommand{0};
};

// The device editions every picker test runs on.
inline constexpr const char* kEditions[] = {"ppc-480x640", "sp-240x320"};

}  // namespace pickertest

// A fresh device root for running the whole program in a test: the
// program's files installed, the clock fixed at 2026-03-10 09:30, the window
// system reset with the device's screen; RunApp runs the program with a
// driver on the script thread.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/Application.h"
#include "app/Install.h"
#include "base/Language.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/time/Clock.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"

// Runs the program on the device root `root` without a display, with `drive`
// on the script thread; returns the routine's code.
inline int RunAppDriven(const std::string& root, const std::u16string& line, AppRunOptions options,
                        const std::function<void(CApplication&)>& drive) {
  auto app = std::make_unique<CApplication>();
  options.root = root;
  options.makeDisplay = false;
  CApplication* raw = app.get();
  options.driver = [raw, drive] { drive(*raw); };
  const int code = app->Run(line, options);
  app.reset();
  return code;
}

class AppRunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::SetRoot(dir_.str());
    plat::device::SeedRegistry();
    ASSERT_NE(InstallProgramFiles(CeString(std::u16string_view(plat::fs::ProgramFilePath()))),
              InstallResult::Failed);
    plat::LocalTime t;
    t.year = 2026; t.month = 3; t.day = 10; t.hour = 9; t.minute = 30;
    ASSERT_TRUE(plat::Clock::Fix(t));
    plat::ui::ResetForTests();
    const auto& profile = plat::device::Current();
    plat::ui::MakeScreen(profile.screenWidth, profile.screenHeight);
  }
  void TearDown() override {
    FreeLanguageModule();
    plat::Clock::UseRealTime();
    plat::ui::ResetForTests();
  }
  // Runs the program with a driver on the script thread; returns the routine's code.
  int RunApp(const std::u16string& line, std::function<void(CApplication&)> drive) {
    return RunAppDriven(dir_.str(), line, AppRunOptions{}, drive);
  }

  dmtest::TempDir dir_;
};

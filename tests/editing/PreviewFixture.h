// A device root with the shipped language texts, the clock fixed at
// 2026-03-10 09:00, plain date texts ("2026-03-10", "09:00", day and month
// names in English), a UI thread with a 240x320 screen and a parent window
// for the viewer, and the link requests the opener received.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editing/LinkOpener.h"
#include "platform/testkit/Driver.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"

namespace previewtest {

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static double Date(int y, int m, int d, int hh = 0, int mm = 0);
  std::vector<LinkRequest> TakeRequests();

  dmtest::TempDir dir;
  std::unique_ptr<plat::testkit::UiThread> ui;
  plat::testkit::Driver driver;
  plat::ui::WindowId parent;
  std::mutex mu;
  std::vector<LinkRequest> requests;
  std::vector<std::uintptr_t> parentMessages;  // messages kMsgOpenContact's lParam
};

}  // namespace previewtest

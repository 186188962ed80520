// A fresh device root with its own store for each test, the clock fixed at
// 2026-03-10 09:00, and a prompt whose answers the test sets.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "pim/PimConnection.h"
#include "pim/PimItem.h"
#include "support/TempDir.h"

namespace pimtest {

struct Question {
  int textId;
  int captionId;
  unsigned style;
};

class ScriptedPrompt : public CPimPrompt {
 public:
  int ShowMessage(PimWindow, int textId, int captionId, unsigned style) override {
    asked.push_back({textId, captionId, style});
    if (answers.empty()) return 0;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  bool IsSmartphone() const override { return smartphone; }
  std::deque<int> answers;
  std::vector<Question> asked;
  bool smartphone = false;
};

class PimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static double Date(int y, int m, int d, int hh = 0, int mm = 0);

  dmtest::TempDir dir;
  ScriptedPrompt prompt;
  std::unique_ptr<CPimConnection> conn;
};

}  // namespace pimtest

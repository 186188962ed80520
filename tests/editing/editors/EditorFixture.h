// The editors' test bed: a device root with its own store and the shipped
// language texts, the clock fixed at Tuesday 2026-03-10 09:00, reminder
// settings the test may change, a prompt that answers the store's questions
// as told, fake row dialogs that record their calls, and a UI thread with a
// screen of the edition under test for the dialogs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editing/editors/EditorDialogs.h"
#include "pim/PimConnection.h"
#include "pim/PimHost.h"
#include "pim/PimItem.h"
#include "platform/testkit/Driver.h"
#include "platform/window/Window.h"
#include "settings/Option.h"
#include "settings/OptionStore.h"
#include "support/TempDir.h"

namespace editortest {

class AnsweringPrompt : public CPimPrompt {
 public:
  int ShowMessage(PimWindow, int textId, int, unsigned) override {
    std::lock_guard lock(mu);
    asked.push_back(textId);
    if (answers.empty()) return 0;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::mutex mu;
  std::deque<int> answers;
  std::vector<int> asked;
};

// A call of a fake row dialog.
struct DialogCall {
  std::string which;
  std::u16string text;  // the text it started from
  std::u16string title;
  int mode = 0;
};

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static double Date(int y, int m, int d, int hh = 0, int mm = 0);
  // Starts the UI thread with a screen of the edition ("ppc-480x640", "sp-240x320").
  void StartUi(const char* device);
  bool Smartphone() const { return smartphone_; }
  // Runs fn (which runs a dialog modally) on the UI thread without waiting.
  void Start(std::function<int()> fn);
  int Finish();
  int Result() const { return result_.load(); }
  void OnUi(const std::function<void()>& fn);

  // A saved appointment (and series when pattern is given); its id.
  std::uint32_t SaveAppointment(const char16_t* subject, double start, double end,
                                const RecurrenceInfo* pattern = nullptr);
  static RecurrenceInfo Weekly(std::uint32_t mask, int interval = 1);
  std::vector<DialogCall> Calls();

  dmtest::TempDir dir;
  AnsweringPrompt prompt;
  std::unique_ptr<CPimConnection> conn;
  COptionStore settings;
  COptionYesNo apptOn, taskOn;
  COptionDuration apptLead;
  COptionTime taskTime;
  // What the fake dialogs answer: the text written back (when set) and the result.
  std::u16string answerText = u"Typed";
  int answerResult = 1;
  double answerDate = 0;
  int answerDateResult = 0;
  std::unique_ptr<plat::testkit::UiThread> uiThread;
  plat::testkit::Driver driver;
  plat::ui::WindowId owner;

 private:
  std::mutex mu_;
  std::vector<DialogCall> calls_;
  std::atomic<int> result_{-100};
  bool smartphone_ = false;
};

}  // namespace editortest

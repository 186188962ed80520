/*
 * Checks that the notification client reaches a notification service on a private bus and that the
 * user's answers come back through its two handlers. It also checks that a missing service or a
 * missing bus makes Show return 0 with a reason. The handlers are not called on the test's thread,
 * so they record into Answers under its mutex and notify, and the test blocks in WaitFor with a
 * deadline. The alarm tests check each way a Wait ends: the due time passing, a move of the test
 * clock, a write to a watched file, or Wake.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/notify/Alarm.h"
#include "platform/notify/Notifier.h"
#include "platform/time/Clock.h"
#include "support/NotifyTestServer.h"
#include "support/TempDir.h"

namespace {

namespace notify = plat::notify;
// Supplies the private bus that Bus() names; the third test reads its address to put it back.
class NotifierTest : public dmtest::PrivateBusTest {};

// What the handlers received, waited for in real time.
struct Answers {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<std::uint32_t, std::string>> actions;
  std::vector<std::pair<std::uint32_t, notify::CloseReason>> closed;

  // Returns the condition's last value, so false means 20 seconds passed without it holding. It
  // only sees changes made under lock and followed by notify_all, as both handlers do.
  template <typename Condition>
  bool WaitFor(Condition condition) {
    std::unique_lock g(lock);
    return changed.wait_for(g, std::chrono::seconds(20), condition);
  }
};

TEST_F(NotifierTest, NoticesReachTheServiceAndTheUsersAnswersComeBack) {
  dmtest::NotifyTestServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  Answers answers;
  notify::Notifier notifier(
      [&](std::uint32_t id, const std::string& key) {
        std::lock_guard g(answers.lock);
        answers.actions.emplace_back(id, key);
        answers.changed.notify_all();
      },
      [&](std::uint32_t id, notify::CloseReason reason) {
        std::lock_guard g(answers.lock);
        answers.closed.emplace_back(id, reason);
        answers.changed.notify_all();
      });
  ASSERT_TRUE(notifier.Connect()) << notifier.error();
  EXPECT_EQ(notifier.ServerInfo(), "dm-test-notices 1");

  notify::Notice n;
  n.summary = "Lunch";
  n.body = "12:00 <b>Caf\xC3\xA9</b> & more \xFF";  // markup is escaped, a bad byte replaced
  n.actions = {{"open", "Open"}, {"snooze-5", "Snooze 5 min"}};
  std::string why;
  const std::uint32_t id = notifier.Show(n, &why);
  ASSERT_NE(id, 0u) << why;
  ASSERT_TRUE(server.WaitForCount(1));
  const auto received = server.Notices()[0];
  EXPECT_EQ(received.id, id);
  EXPECT_EQ(received.summary, "Lunch");
  // rfind with start 0 matches only at the start, which makes this a prefix test.
  EXPECT_EQ(received.body.rfind("12:00 &lt;b&gt;Caf\xC3\xA9&lt;/b&gt; &amp; more ", 0), 0u) << received.body;
  // The server sees the actions flattened into alternating key and label, in the given order.
  EXPECT_EQ(received.actions, (std::vector<std::string>{"open", "Open", "snooze-5", "Snooze 5 min"}));

  server.InvokeAction(id, "snooze-5");
  ASSERT_TRUE(answers.WaitFor([&] { return !answers.actions.empty(); }));
  EXPECT_EQ(answers.actions[0], (std::pair<std::uint32_t, std::string>{id, "snooze-5"}));

  server.Dismiss(id);
  ASSERT_TRUE(answers.WaitFor([&] { return !answers.closed.empty(); }));
  EXPECT_EQ(answers.closed[0].second, notify::CloseReason::kDismissed);

  const std::uint32_t second = notifier.Show(n);
  ASSERT_NE(second, 0u);
  EXPECT_TRUE(notifier.Close(second));
  EXPECT_TRUE(server.WaitForClosed(second));
  // Waits for the second close report, not the first, which is already present at index 0.
  ASSERT_TRUE(answers.WaitFor([&] { return answers.closed.size() == 2; }));
  EXPECT_EQ(answers.closed[1],
            (std::pair<std::uint32_t, notify::CloseReason>{second, notify::CloseReason::kClosedByCall}));
}

TEST_F(NotifierTest, WithoutAServiceOnTheBusNothingIsShownAndTheReasonIsGiven) {
  // Null handlers are accepted. Connect still succeeds because the bus exists; only the service is
  // absent.
  notify::Notifier notifier(nullptr, nullptr);
  ASSERT_TRUE(notifier.Connect()) << notifier.error();
  notify::Notice n;
  n.summary = "Nobody listens";
  std::string why;
  EXPECT_EQ(notifier.Show(n, &why), 0u);
  EXPECT_FALSE(why.empty());
}

TEST_F(NotifierTest, WithoutABusConnectFailsAndShowSaysSo) {
  const std::string saved = Bus().address();
  // The address must change before Connect, and it is restored right after so later tests reach
  // the real bus. Show on a notifier that never connected returns 0 with "not connected".
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/daymire-test-bus", 1);
  notify::Notifier notifier(nullptr, nullptr);
  EXPECT_FALSE(notifier.Connect());
  EXPECT_FALSE(notifier.error().empty());
  setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  std::string why;
  EXPECT_EQ(notifier.Show(notify::Notice{}, &why), 0u);
  EXPECT_EQ(why, "not connected");
}

TEST(AlarmTest, ATestClockReachingTheDueTimeEndsTheWait) {
  plat::LocalTime start;
  start.year = 2026;
  start.month = 12;
  start.day = 13;
  start.hour = 9;
  // Fixes the test clock at a local time. UseRealTime at the end puts the real clock back for
  // later tests.
  ASSERT_TRUE(plat::Clock::Fix(start));
  notify::Alarm alarm;
  // OLE dates count in days, so 10/1440 is 10 minutes, the same span Advance(10 * 60000) ms moves
  // the clock.
  const plat::OleDate due = plat::Clock::NowOle() + 10.0 / 1440.0;
  // Past the due time: at once.
  EXPECT_EQ(alarm.Wait(plat::Clock::NowOle() - 1.0), notify::Alarm::Reason::kDue);
  // Every move of the test clock wakes the wait; it is due once the time has come.
  std::thread mover([] { plat::Clock::Advance(10 * 60000); });
  notify::Alarm::Reason reason = alarm.Wait(due);
  mover.join();
  // If the advance lands while Wait is blocked, it wakes with kClock, and a second Wait then finds
  // the time reached. If it lands first, the first Wait already returns kDue.
  if (reason == notify::Alarm::Reason::kClock) reason = alarm.Wait(due);
  EXPECT_EQ(reason, notify::Alarm::Reason::kDue);
  plat::Clock::UseRealTime();
}

TEST(AlarmTest, AWatchedFileWrittenOrAWakeEndsTheWait) {
  dmtest::TempDir dir;
  notify::Alarm alarm;
  ASSERT_TRUE(alarm.WatchFiles(dir.str(), {"watched.dat"}));
  std::thread writer([&] {
    dir.Write("other.dat", "not watched");
    dir.Write("watched.dat", "x");
  });
  // With kNoDue only a file change or a wake ends the wait, and the write to other.dat must not
  // count.
  EXPECT_EQ(alarm.Wait(notify::Alarm::kNoDue), notify::Alarm::Reason::kFiles);
  writer.join();
  const auto changed = alarm.TakeChangedFiles();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(*changed.begin(), dir.str() + "/watched.dat");
  // Wake comes before Wait, so the test relies on a wake being kept until the next Wait.
  alarm.Wake();
  EXPECT_EQ(alarm.Wait(notify::Alarm::kNoDue), notify::Alarm::Reason::kWoken);
}

TEST(AlarmTest, TheRealClockTimerFiresAtTheDueTime) {
  notify::Alarm alarm;
  // 0.2 / 86400 days is 200 ms.
  const plat::OleDate due = plat::Clock::NowOle() + 0.2 / 86400.0;  // 200 ms ahead
  notify::Alarm::Reason reason;
  do {
    reason = alarm.Wait(due);
  } while (reason == notify::Alarm::Reason::kClock);  // the hour may turn meanwhile
  EXPECT_EQ(reason, notify::Alarm::Reason::kDue);
  EXPECT_GE(plat::Clock::NowOle(), due);
}

}  // namespace

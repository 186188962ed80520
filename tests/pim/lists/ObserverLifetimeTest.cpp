// Change observers and their lifetime: once an observer is unregistered (or a
// list destroyed) no change reaches it, even when a notification was on its
// way on another thread; an observer that calls back into the connection or
// unregisters itself from inside a change does not deadlock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "pim/PimLists.h"
#include "pim/PimTestSupport.h"
#include "pim/lists/ListsTestSupport.h"
#include "platform/threads/Thread.h"

namespace {

using liststest::AddTask;

// What an observer leaves behind: kept by the test, so it can be read after
// the observer is gone.
struct Trace {
  std::atomic<bool> destroyed{false};
  std::atomic<int> calls{0};
  std::atomic<int> callsAfterDestruction{0};
};

// An observer that stays inside each change for a moment, then touches its
// own memory; a change still running when it is destroyed is counted.
class SlowObserver : public CPimChangeObserver {
 public:
  explicit SlowObserver(std::shared_ptr<Trace> trace) : trace_(std::move(trace)), seen_(16, 0) {}
  ~SlowObserver() override { trace_->destroyed.store(true); }
  void OnStoreChange(std::uint32_t id, std::uint32_t) override {
    trace_->calls.fetch_add(1);
    plat::Thread::SleepReal(1);
    seen_[id % seen_.size()] += 1;  // heap memory of the observer
    if (trace_->destroyed.load()) trace_->callsAfterDestruction.fetch_add(1);
  }

 private:
  std::shared_ptr<Trace> trace_;
  std::vector<int> seen_;
};

class ObserverLifetimeTest : public pimtest::PimTest {};

TEST_F(ObserverLifetimeTest, UnregisteringWaitsForAChangeInProgress) {
  std::vector<std::shared_ptr<Trace>> traces;
  std::atomic<bool> stop{false};
  std::thread watcher([&] {
    while (!stop.load()) conn->OnNotification(plat::store::kMsgChangedRemote, 7, plat::store::kFolderTasks);
  });
  for (int round = 0; round < 200; ++round) {
    traces.push_back(std::make_shared<Trace>());
    auto observer = std::make_unique<SlowObserver>(traces.back());
    conn->SetChangeObserver(plat::store::kFolderTasks, observer.get());
    plat::Thread::SleepReal(round % 3);
    if (round % 2 == 0) {
      conn->SetChangeObserver(plat::store::kFolderTasks, nullptr);
    } else {
      conn->RemoveChangeObserver(observer.get());
    }
    observer.reset();
  }
  stop.store(true);
  watcher.join();
  int calls = 0, late = 0;
  for (const auto& t : traces) {
    calls += t->calls.load();
    late += t->callsAfterDestruction.load();
  }
  EXPECT_GT(calls, 0);
  EXPECT_EQ(late, 0);
}

TEST_F(ObserverLifetimeTest, ReplacingAnObserverWaitsForTheOldOne) {
  std::vector<std::shared_ptr<Trace>> traces{std::make_shared<Trace>()};
  std::atomic<bool> stop{false};
  std::thread watcher([&] {
    while (!stop.load()) conn->OnNotification(plat::store::kMsgCreatedLocal, 3, plat::store::kFolderCalendar);
  });
  auto current = std::make_unique<SlowObserver>(traces.back());
  conn->SetChangeObserver(plat::store::kFolderCalendar, current.get());
  for (int round = 0; round < 100; ++round) {
    traces.push_back(std::make_shared<Trace>());
    auto next = std::make_unique<SlowObserver>(traces.back());
    plat::Thread::SleepReal(1);
    conn->SetChangeObserver(plat::store::kFolderCalendar, next.get());
    current = std::move(next);  // destroys the replaced one
  }
  conn->SetChangeObserver(plat::store::kFolderCalendar, nullptr);
  stop.store(true);
  watcher.join();
  current.reset();
  for (const auto& t : traces) EXPECT_EQ(t->callsAfterDestruction.load(), 0);
}

// Lists destroyed while store changes are handed to them, with and without
// CPimLists; a list that was registered unregisters itself.
TEST_F(ObserverLifetimeTest, ListsDestroyedWhileChangesArrive) {
  const auto taskId = AddTask(*conn->GetStore(), u"Call back", Date(2026, 3, 10), Date(2026, 3, 11));
  ASSERT_NE(taskId, 0u);
  std::atomic<bool> stop{false};
  std::thread watcher([&] {
    const std::uint32_t messages[] = {plat::store::kMsgChangedLocal, plat::store::kMsgDeletedRemote,
                                      plat::store::kMsgCreatedRemote};
    int i = 0;
    while (!stop.load()) {
      const std::uint32_t m = messages[i++ % 3];
      conn->OnNotification(m, taskId, plat::store::kFolderTasks);
      conn->OnNotification(m, taskId, plat::store::kFolderContacts);
      conn->OnNotification(m, taskId, plat::store::kFolderCalendar);
    }
  });
  for (int round = 0; round < 30; ++round) {
    {
      CPimLists lists(conn.get(), 1);
      lists.ObserveChanges();
      lists.Tasks().SetPauses(false);
      lists.Tasks().Load(round % 2 == 0, nullptr, 0);
      plat::Thread::SleepReal(round % 4);
    }
    {
      auto tasks = std::make_unique<COutlookMobileTaskList>(conn.get(), 1);
      conn->SetChangeObserver(plat::store::kFolderTasks, tasks.get());
      plat::Thread::SleepReal(1);
      tasks.reset();  // without unregistering first
    }
  }
  stop.store(true);
  watcher.join();
  // Nothing is left registered: a change now reaches no list.
  conn->OnNotification(plat::store::kMsgChangedLocal, taskId, plat::store::kFolderTasks);
  conn->OnNotification(plat::store::kMsgChangedLocal, taskId, plat::store::kFolderCalendar);
}

// An observer that calls back into the connection, or unregisters itself,
// from inside a change.
class ReentrantObserver : public CPimChangeObserver {
 public:
  ReentrantObserver(CPimConnection* connection, bool unregister) : connection_(connection), unregister_(unregister) {}
  void OnStoreChange(std::uint32_t, std::uint32_t) override {
    calls.fetch_add(1);
    connection_->ChangeCount();
    connection_->GetFolder(plat::store::kFolderTasks);
    if (unregister_) connection_->SetChangeObserver(plat::store::kFolderTasks, nullptr);
  }
  std::atomic<int> calls{0};

 private:
  CPimConnection* connection_;
  bool unregister_;
};

TEST_F(ObserverLifetimeTest, ObserversMayCallBackAndUnregisterThemselves) {
  ReentrantObserver self(conn.get(), true);
  conn->SetChangeObserver(plat::store::kFolderTasks, &self);
  conn->OnNotification(plat::store::kMsgChangedLocal, 1, plat::store::kFolderTasks);
  conn->OnNotification(plat::store::kMsgChangedLocal, 1, plat::store::kFolderTasks);
  EXPECT_EQ(self.calls.load(), 1);  // gone after the first

  ReentrantObserver caller(conn.get(), false);
  std::atomic<bool> stop{false};
  std::thread watcher([&] {
    while (!stop.load()) conn->OnNotification(plat::store::kMsgChangedLocal, 1, plat::store::kFolderTasks);
  });
  for (int round = 0; round < 3000 && (round < 100 || caller.calls.load() < 20); ++round) {
    conn->SetChangeObserver(plat::store::kFolderTasks, &caller);
    plat::Thread::SleepReal(1);
    conn->SetChangeObserver(plat::store::kFolderTasks, nullptr);
  }
  stop.store(true);
  watcher.join();
  EXPECT_GE(caller.calls.load(), 20);
}

// The process's receiver: a logoff while a store change is being handed on
// (and the list calls back into the connection) neither deadlocks nor
// returns before the change has been handled.
TEST_F(ObserverLifetimeTest, LogoffWaitsForANotificationThatCallsBack) {
  static const int module = 0;
  auto main = std::make_unique<CPimConnection>();
  ASSERT_TRUE(main->Logon(nullptr, true, &module, 0, u"DM "));
  ASSERT_TRUE(main->SetAllNotifications(3));
  struct CallingBack : CPimChangeObserver {
    void OnStoreChange(std::uint32_t, std::uint32_t) override {
      inside.store(true);
      calls.fetch_add(1);
      plat::Thread::SleepReal(5);
      connection->IsLoggedOn();  // takes the connection's lock
      inside.store(false);
    }
    CPimConnection* connection = nullptr;
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
  } observer;
  observer.connection = main.get();
  main->SetChangeObserver(plat::store::kFolderTasks, &observer);
  for (int i = 0; i < 20; ++i) AddTask(*conn->GetStore(), u"Task", Date(2026, 3, 10), Date(2026, 3, 11));

  std::atomic<bool> stop{false};
  std::thread poller([&] {
    while (!stop.load()) conn->GetStore()->PollChanges();
  });
  for (int i = 0; i < 4000 && observer.calls.load() == 0; ++i) plat::Thread::SleepReal(1);
  ASSERT_GT(observer.calls.load(), 0);
  main->Logoff();
  EXPECT_FALSE(observer.inside.load());
  const int calls = observer.calls.load();
  AddTask(*conn->GetStore(), u"After", Date(2026, 3, 10), Date(2026, 3, 11));
  plat::Thread::SleepReal(50);
  stop.store(true);
  poller.join();
  EXPECT_EQ(observer.calls.load(), calls);  // the receiver no longer hands changes on
  main.reset();
}

}  // namespace

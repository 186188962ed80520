// A private session bus and a notification service on it, for tests of what
// the program shows on the desktop.
//
// PrivateSessionBus starts a dbus-daemon of its own (as dbus-run-session
// does) and points DBUS_SESSION_BUS_ADDRESS of this process and its children
// at it; the test never reaches the user's own desktop. Make it before any
// thread starts (it changes the environment).
//
// NotifyTestServer owns org.freedesktop.Notifications on that bus, answers
// Notify, CloseNotification, GetCapabilities and GetServerInformation, records
// every notice it was given, and emits ActionInvoked and NotificationClosed
// as a user's answer would.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dmtest {

class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();  // stops the daemon, restores the environment
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
  bool ok() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
  std::string error_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// A test suite on one private bus for the whole program (GLib keeps the first
// session bus it meets): made before the suite's first case, ended after its last.
class PrivateBusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bus_ = new PrivateSessionBus(); }
  static void TearDownTestSuite() {
    delete bus_;
    bus_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(bus_->ok()) << bus_->error(); }
  static PrivateSessionBus& Bus() { return *bus_; }

 private:
  static inline PrivateSessionBus* bus_ = nullptr;
};

class NotifyTestServer {
 public:
  struct Received {
    std::uint32_t id = 0;
    std::string appName;
    std::string summary;
    std::string body;
    std::string icon;
    std::vector<std::string> actions;  // key, label, key, label ...
    std::int32_t timeoutMs = 0;
    bool HasAction(const std::string& key) const;
  };

  // Connects to the session bus and takes the service's name.
  NotifyTestServer();
  ~NotifyTestServer();
  NotifyTestServer(const NotifyTestServer&) = delete;
  NotifyTestServer& operator=(const NotifyTestServer&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  std::vector<Received> Notices() const;
  std::vector<std::uint32_t> ClosedByCall() const;
  // Waits (real time, up to timeoutMs) until the condition holds over the
  // notices received; ends as soon as it does. Returns whether it held.
  bool WaitFor(const std::function<bool(const std::vector<Received>&)>& condition,
               int timeoutMs = 20000) const;
  bool WaitForCount(std::size_t count, int timeoutMs = 20000) const;
  bool WaitForClosed(std::uint32_t id, int timeoutMs = 20000) const;

  // The user chose an action of a notice; the user dismissed a notice.
  void InvokeAction(std::uint32_t id, const std::string& key);
  void Dismiss(std::uint32_t id);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  bool ok_ = false;
  std::string error_;
};

}  // namespace dmtest

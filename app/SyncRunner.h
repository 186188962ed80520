// The program's Sync command: runs a two-way sync with the account of the
// last `dmtool sync` (its address, user and password file, from the sync
// state) on a thread of its own, and posts kMsgSyncEnded to the main window
// when it ends (choosing Sync again while it runs cancels it). The store's
// notifications bring every change to the views; while it runs the device is
// marked as synchronising, so the program takes them in once at the end.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "integration/sync/SyncEngine.h"
#include "platform/window/Window.h"

class CSyncRunner {
 public:
  CSyncRunner() = default;
  // Cancels a running sync and waits for it.
  ~CSyncRunner();
  CSyncRunner(const CSyncRunner&) = delete;
  CSyncRunner& operator=(const CSyncRunner&) = delete;

  // False with a reason when no account is set up or a sync runs already.
  bool Start(plat::store::Store& store, plat::ui::WindowId notify, std::string& error);
  bool Running() const { return running_.load(); }
  // Asks a running sync to stop soon; it then ends (kMsgSyncEnded) with the
  // error "cancelled", what it did so far kept.
  void Cancel() {
    if (cancel_) cancel_->Cancel();
  }
  // After kMsgSyncEnded: waits for the thread and gives its report.
  SyncReport Finish();

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::shared_ptr<plat::net::CancelToken> cancel_;
  std::mutex lock_;  // guards report_
  SyncReport report_;
};

// The program's Sync command underneath: runs a two-way sync on a thread of
// its own and posts kMsgSyncEnded to the main window when it ends (choosing
// Sync again while it runs cancels it). The account is the one of the last
// sync (its address and user from the sync state) or the one the user just
// typed; the password is the one typed, else the one the desktop's secret
// service keeps, else the account's password file (CSyncPassword). After a
// successful run with a typed password or one from the file, the password is
// kept in the secret service; without one it was used for that run only.
//
// While it runs, its progress (items received and sent of the total) is
// posted to the main window as kMsgSyncProgress, at most one message waiting
// at a time. The store's notifications bring every change to the views;
// while it runs the device is marked as synchronising, so the program takes
// them in once at the end.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "integration/sync/SyncEngine.h"
#include "platform/window/Window.h"

// An account as the user typed it in the program.
struct SyncLogin {
  std::string url;
  std::string user;
  std::string password;
};

// How a run ended.
struct SyncOutcome {
  SyncReport report;
  std::string url;  // the account's address and user
  std::string user;
  // No password was found, or the server refused it: the user is asked.
  bool askLogin = false;
  bool refused = false;  // the server refused the user name or password
  // A typed password (or one from the file) not kept in the secret service: why.
  std::string notKept;
};

class CSyncRunner {
 public:
  CSyncRunner() = default;
  // Cancels a running sync and waits for it.
  ~CSyncRunner();
  CSyncRunner(const CSyncRunner&) = delete;
  CSyncRunner& operator=(const CSyncRunner&) = delete;

  // The account of the last sync (empty address: none set up). False with a
  // reason when the sync state does not read.
  static bool LastAccount(std::string& url, std::string& user, std::string& error);

  // Starts a sync with the last account, or with `typed` when given. False
  // with a reason when no account is set up (and none typed), the state does
  // not read, or a sync runs already.
  bool Start(plat::store::Store& store, plat::ui::WindowId notify, const SyncLogin* typed,
             std::string& error);
  bool Running() const { return running_.load(); }
  // Asks a running sync to stop soon; it then ends (kMsgSyncEnded) with the
  // error "cancelled", what it did so far kept.
  void Cancel() {
    if (cancel_) cancel_->Cancel();
  }
  // The progress last told (after kMsgSyncProgress).
  SyncProgress Progress();
  // After kMsgSyncEnded: waits for the thread and gives how it ended.
  SyncOutcome Finish();

 private:
  void Run(plat::store::Store& store, SyncLogin login, bool typed, std::string passwordFile,
           std::u16string statePath, plat::ui::WindowId notify);

  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> progressPosted_{false};
  std::shared_ptr<plat::net::CancelToken> cancel_;
  std::mutex lock_;  // guards outcome_ and progress_
  SyncOutcome outcome_;
  SyncProgress progress_;
};

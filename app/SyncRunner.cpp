/*
 * Runs one sync at a time on a worker thread and hands its results to the window thread. Start
 * refuses while a run is active, reloads the sync state, picks the typed login or the state's
 * account, resets the shared progress and outcome, and launches Run. Run finds a password unless
 * one was typed, drives the engine, and publishes progress and the outcome under lock_, posting
 * window messages. Progress() re-arms the progress message, and Finish() joins the thread before
 * returning the outcome.
 */
#include "app/SyncRunner.h"

#include "base/WindowMessages.h"
#include "integration/sync/SyncPassword.h"
#include "platform/net/WebClient.h"

CSyncRunner::~CSyncRunner() {
  if (cancel_) cancel_->Cancel();
  if (thread_.joinable()) thread_.join();
}

bool CSyncRunner::LastAccount(std::string& url, std::string& user, std::string& error) {
  CSyncState state;
  if (!state.Load(CSyncState::DefaultPath(), error)) return false;
  url = state.url;
  user = state.user;
  return true;
}

bool CSyncRunner::Start(plat::store::Store& store, plat::ui::WindowId notify, const SyncLogin* typed,
                        std::string& error) {
  if (running_.load()) {
    error = "a sync is running already";
    return false;
  }
  // A finished run leaves thread_ joinable, and assigning a new std::thread to a joinable one
  // calls std::terminate, so it is joined first.
  if (thread_.joinable()) thread_.join();
  CSyncState state;
  const std::u16string statePath = CSyncState::DefaultPath();
  if (!state.Load(statePath, error)) return false;
  // Without a typed login the password stays empty here; Run looks it up on the worker thread.
  SyncLogin login = typed ? *typed : SyncLogin{state.url, state.user, {}};
  if (login.url.empty()) {
    error = "no server is set up";
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    progress_ = SyncProgress();
    outcome_ = SyncOutcome();
  }
  progressPosted_ = false;
  // Each run gets a fresh token, so a Cancel aimed at an earlier run never stops this one.
  cancel_ = std::make_shared<plat::net::CancelToken>();
  running_ = true;
  // The store is passed by reference and must outlive the run; the destructor cancels and joins
  // for that reason.
  thread_ = std::thread(&CSyncRunner::Run, this, std::ref(store), std::move(login), typed != nullptr,
                        state.passwordFile, statePath, notify);
  return true;
}

void CSyncRunner::Run(plat::store::Store& store, SyncLogin login, bool typed, std::string passwordFile,
                      std::u16string statePath, plat::ui::WindowId notify) {
  SyncOutcome outcome;
  outcome.url = plat::net::RedactUrl(login.url);  // shown and asked again: never with a password in it
  outcome.user = login.user;
  CSyncPassword::From from = CSyncPassword::From::kNone;
  if (!typed) {
    from = CSyncPassword::Find(login.url, login.user, passwordFile, login.password, outcome.report.error);
    // When no password is found, the engine never runs, and the outcome only asks for the login.
    outcome.askLogin = from == CSyncPassword::From::kNone;
  }
  if (!outcome.askLogin) {
    CSyncEngine engine(store, {login.url, login.user, login.password}, statePath);
    engine.SetCancel(cancel_);
    engine.SetItemProgress([this, notify](const SyncProgress& p) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        progress_ = p;
      }
      // exchange returns the old flag, so only the first change after a Progress() call posts.
      // Later changes just overwrite progress_ until the window reads it.
      if (!progressPosted_.exchange(true)) plat::ui::Post(notify, kMsgSyncProgress);
    });
    engine.Run(outcome.report);
    // askLogin was false to reach here; a refusal sets both flags together.
    outcome.refused = outcome.askLogin = outcome.report.loginRefused;
    std::string why;
    // Keep runs for typed and file passwords alike because of the short-circuit order. A failure
    // is reported in notKept only for a typed one.
    if (outcome.report.ok && from != CSyncPassword::From::kSecretService &&
        !CSyncPassword::Keep(login.url, login.user, login.password, why) && typed)
      outcome.notKept = why;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    outcome_ = std::move(outcome);
  }
  // Cleared before the post, so Running() is already false when kMsgSyncEnded arrives.
  running_ = false;
  plat::ui::Post(notify, kMsgSyncEnded);
}

SyncProgress CSyncRunner::Progress() {
  // The flag is cleared before the read, so a change landing during the read posts again rather
  // than being lost.
  progressPosted_ = false;  // the next change posts again
  std::lock_guard<std::mutex> hold(lock_);
  return progress_;
}

SyncOutcome CSyncRunner::Finish() {
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> hold(lock_);
  return outcome_;
}

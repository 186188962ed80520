#include "app/SyncRunner.h"

#include "base/WindowMessages.h"

CSyncRunner::~CSyncRunner() {
  if (cancel_) cancel_->Cancel();
  if (thread_.joinable()) thread_.join();
}

bool CSyncRunner::Start(plat::store::Store& store, plat::ui::WindowId notify, std::string& error) {
  if (running_.load()) {
    error = "a sync is running already";
    return false;
  }
  if (thread_.joinable()) thread_.join();
  CSyncState state;
  const std::u16string statePath = CSyncState::DefaultPath();
  if (!state.Load(statePath, error)) return false;
  if (state.url.empty()) {
    error = "no server is set up (dmtool sync --url URL --user NAME --password-file FILE)";
    return false;
  }
  SyncAccount account{state.url, state.user, {}};
  if (!state.passwordFile.empty() && !CSyncState::ReadPassword(state.passwordFile, account.password, error))
    return false;
  cancel_ = std::make_shared<plat::net::CancelToken>();
  running_ = true;
  thread_ = std::thread([this, &store, account = std::move(account), statePath, notify, cancel = cancel_] {
    CSyncEngine engine(store, account, statePath);
    engine.SetCancel(cancel);
    SyncReport report;
    engine.Run(report);
    {
      std::lock_guard<std::mutex> hold(lock_);
      report_ = std::move(report);
    }
    running_ = false;
    plat::ui::Post(notify, kMsgSyncEnded);
  });
  return true;
}

SyncReport CSyncRunner::Finish() {
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> hold(lock_);
  return report_;
}

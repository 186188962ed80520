#include "platform/registry/SyncMark.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/registry/Registry.h"

namespace plat::registry {

namespace {

bool ProcessAlive(std::uint32_t pid) {
  if (pid == 0) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void ClearMark() {
  Batch batch;
  SetNumber(Hive::LocalMachine, kSyncStateKey, kSyncOwnerValue, 0);
  SetNumber(Hive::LocalMachine, kSyncStateKey, kSyncStateValue, 0);
}

}  // namespace

SyncMark::SyncMark() {
  RefreshFromFile();  // another process may have written since this one read
  if (!CreateKey(Hive::LocalMachine, kSyncStateKey)) return;
  Batch batch;
  // The owner first: a watcher woken by the state finds who set it.
  marked_ = SetNumber(Hive::LocalMachine, kSyncStateKey, kSyncOwnerValue, static_cast<std::uint32_t>(getpid())) &&
            SetNumber(Hive::LocalMachine, kSyncStateKey, kSyncStateValue, 1);
  marked_ = batch.Commit() && marked_;
}

SyncMark::~SyncMark() {
  if (!marked_) return;
  RefreshFromFile();
  // Another process that marked itself since keeps its mark.
  const auto owner = GetNumber(Hive::LocalMachine, kSyncStateKey, kSyncOwnerValue);
  if (owner && *owner != static_cast<std::uint32_t>(getpid())) return;
  ClearMark();
}

bool SyncInProgress() {
  const auto state = GetNumber(Hive::LocalMachine, kSyncStateKey, kSyncStateValue);
  if (!state || *state == 0) return false;
  const auto owner = GetNumber(Hive::LocalMachine, kSyncStateKey, kSyncOwnerValue);
  if (owner && *owner != 0 && !ProcessAlive(*owner)) {
    ClearMark();
    return false;
  }
  return true;
}

}  // namespace plat::registry

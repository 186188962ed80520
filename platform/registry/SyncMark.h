// The device's synchronising state: a process that writes the PIM store in
// bulk (an import, a sync with a server) marks itself as synchronising in the
// registry while it runs, so a running program holds back its reaction to
// each change and takes them in once at the end.
//
// The mark is the number value "Synchronizing" under "System\State\ActiveSync"
// of the local machine (non-zero while marked) with the marking process's id
// beside it ("SynchronizingProcess"), so that a mark left by a process that
// was killed is recognised as stale and cleared.
#pragma once

namespace plat::registry {

inline constexpr char16_t kSyncStateKey[] = u"System\\State\\ActiveSync";
inline constexpr char16_t kSyncStateValue[] = u"Synchronizing";
inline constexpr char16_t kSyncOwnerValue[] = u"SynchronizingProcess";

// Marks this process as synchronising while it lives.
class SyncMark {
 public:
  SyncMark();
  ~SyncMark();
  SyncMark(const SyncMark&) = delete;
  SyncMark& operator=(const SyncMark&) = delete;
  // False when the mark could not be written (the work goes on unmarked).
  bool Marked() const { return marked_; }

 private:
  bool marked_ = false;
};

// True while a live process is marked as synchronising. A mark whose process
// has ended is cleared on the way.
bool SyncInProgress();

}  // namespace plat::registry

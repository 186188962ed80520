// Critical sections: recursive locks with a try-enter (which may wait a
// bounded time), for data shared between threads. The owner may enter again; it leaves as often as it entered.
// Leave from a thread that does not own the section is refused (no effect).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace plat {

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter();
  // Enters when that needs no waiting (free, or already owned by this
  // thread), or when it comes free within waitMs.
  bool TryEnter(std::uint32_t waitMs = 0);
  // False (and nothing happens) when the calling thread does not own it.
  bool Leave();
  bool IsOwnedByCurrentThread() const;

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // written only by the owner
};

// Enters on construction, leaves on destruction.
class CriticalSectionGuard {
 public:
  explicit CriticalSectionGuard(CriticalSection& section) : section_(section) { section_.Enter(); }
  ~CriticalSectionGuard() { section_.Leave(); }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

 private:
  CriticalSection& section_;
};

// Tries to enter on construction (waiting at most waitMs); leaves on
// destruction only when it entered.
//   plat::TryCriticalSectionGuard guard(section);
//   if (!guard) return;  // busy: skip this frame
class TryCriticalSectionGuard {
 public:
  explicit TryCriticalSectionGuard(CriticalSection& section, std::uint32_t waitMs = 0)
      : section_(section), entered_(section.TryEnter(waitMs)) {}
  ~TryCriticalSectionGuard() {
    if (entered_) section_.Leave();
  }
  TryCriticalSectionGuard(const TryCriticalSectionGuard&) = delete;
  TryCriticalSectionGuard& operator=(const TryCriticalSectionGuard&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  CriticalSection& section_;
  bool entered_;
};

}  // namespace plat

#include "platform/threads/CriticalSection.h"

#include <chrono>
#include <thread>

namespace plat {

void CriticalSection::Enter() {
  const std::thread::id me = std::this_thread::get_id();
  if (owner_.load(std::memory_order_acquire) == me) {
    ++depth_;
    return;
  }
  mutex_.lock();
  owner_.store(me, std::memory_order_release);
  depth_ = 1;
}

bool CriticalSection::TryEnter(std::uint32_t waitMs) {
  const std::thread::id me = std::this_thread::get_id();
  if (owner_.load(std::memory_order_acquire) == me) {
    ++depth_;
    return true;
  }
  // A short wait polls (a timed mutex's wait is not seen by the thread
  // sanitizer): the contention it waits out is a paint's moment.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!mutex_.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  owner_.store(me, std::memory_order_release);
  depth_ = 1;
  return true;
}

bool CriticalSection::Leave() {
  if (owner_.load(std::memory_order_acquire) != std::this_thread::get_id()) return false;
  if (--depth_ == 0) {
    owner_.store(std::thread::id(), std::memory_order_release);
    mutex_.unlock();
  }
  return true;
}

bool CriticalSection::IsOwnedByCurrentThread() const {
  return owner_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

}  // namespace plat

#include "platform/threads/CriticalSection.h"

#include <chrono>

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
  const bool locked = waitMs == 0 ? mutex_.try_lock() : mutex_.try_lock_for(std::chrono::milliseconds(waitMs));
  if (!locked) return false;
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

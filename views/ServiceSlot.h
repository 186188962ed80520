// The services a view class uses (lists, store, categories, hooks): set by
// the frame or a test on any thread, read by the view's window and load
// threads. Each read takes a copy under the slot's lock.
#pragma once

#include <mutex>

template <class Services>
class ServiceSlot {
 public:
  void Set(const Services& services) {
    std::lock_guard lock(mu_);
    services_ = services;
  }
  Services Get() const {
    std::lock_guard lock(mu_);
    return services_;
  }

 private:
  mutable std::mutex mu_;
  Services services_;
};

// The stop signals of a service process (SIGINT, SIGTERM, SIGHUP), taken as
// events instead of handlers: made while the process has only its main
// thread, they are blocked for it and every thread it starts, and read by
// Wait.
#pragma once

#include <functional>
#include <string>

namespace plat::notify {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Waits for a stop signal and returns its number. With onLine, each line of
  // standard input goes to it as it comes (without its line break); the wait
  // also ends (returning 0) at the end of the input or when onLine answers false.
  int Wait(const std::function<bool(const std::string&)>& onLine = {});
  // Sends this process SIGTERM, so that Wait returns it (from any thread).
  static void StopProcess();

 private:
  int fd_ = -1;
};

}  // namespace plat::notify

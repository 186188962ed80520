// Threads with a priority and a join that can time out.
//
// A Thread object starts one body. Its operations are thread-safe (the body
// may ask for its own object's priority), except moving the object.
// Destroying it (or Detach) while the body
// still runs lets the body run on alone, as closing a thread handle does; its
// state lives until the body returns. Priorities are recorded and applied as a
// nice value of the Linux thread (below normal +5, above normal -5 relative to
// the process's level); when the system refuses (raising needs privileges) the
// thread runs at the level it has, and Priority() still reports what was asked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {

// Waits of this length never time out.
constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

enum class ThreadPriority { BelowNormal = -1, Normal = 0, AboveNormal = 1 };

class Thread {
 public:
  Thread();
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;

  // Starts the body at a priority; name (at most 15 bytes shown) is for
  // debuggers. False when this object already started a thread or the system
  // has no thread to give.
  bool Start(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal,
             const std::string& name = std::string());

  // Waits until the body returned, at most timeoutMs (kInfinite: no limit).
  // True when it has returned (also for a thread that was never started).
  // Joining from the thread itself returns false at once.
  bool Join(std::uint32_t timeoutMs = kInfinite);
  bool IsRunning() const;
  // Lets a running body go on without this object.
  void Detach();

  // Sets the priority of this thread while it runs (Start sets the first one).
  void SetPriority(ThreadPriority priority);
  ThreadPriority Priority() const;

  // The calling thread's own priority, as asked for by Start, SetPriority or
  // SetCurrentPriority (Normal for threads not made here).
  static void SetCurrentPriority(ThreadPriority priority);
  static ThreadPriority CurrentPriority();
  // The Linux id of the calling thread (for logs).
  static std::uint32_t CurrentId();
  // Sleeps in real time. Clock::Sleep moves a fixed test clock instead of
  // waiting, so pauses that wait for another thread or only give way to the
  // user interface (a loader's breathing pauses) use this one.
  static void SleepReal(std::uint32_t milliseconds);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace plat

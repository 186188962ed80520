#include "platform/threads/Thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace plat {

struct Thread::State {
  std::mutex mutex;
  std::condition_variable finished;
  std::thread thread;  // touched only by the owning Thread object
  bool started = false;
  bool done = false;
  pid_t tid = 0;  // the Linux id once the body runs
  ThreadPriority priority = ThreadPriority::Normal;
};

namespace {

thread_local ThreadPriority tCurrentPriority = ThreadPriority::Normal;
// The state of the Thread whose body runs on this thread (kept alive by the body).
thread_local Thread::State* tCurrentState = nullptr;

// The process's nice level when the first priority was applied; priorities
// are offsets from it.
int BaseNice() {
  static const int base = [] {
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? value : 0;
  }();
  return base;
}

pid_t LinuxThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Applies a priority to a Linux thread; a refusal is ignored.
void ApplyPriority(pid_t tid, ThreadPriority priority) {
  if (tid <= 0) return;
  const int offset = priority == ThreadPriority::BelowNormal ? 5 : priority == ThreadPriority::AboveNormal ? -5 : 0;
  const int nice = std::clamp(BaseNice() + offset, -20, 19);
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

}  // namespace

Thread::Thread() : state_(std::make_shared<State>()) {}

Thread::~Thread() { Detach(); }

Thread::Thread(Thread&& other) noexcept : state_(std::move(other.state_)) {
  other.state_ = std::make_shared<State>();
}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    Detach();
    state_ = std::move(other.state_);
    other.state_ = std::make_shared<State>();
  }
  return *this;
}

bool Thread::Start(std::function<void()> body, ThreadPriority priority, const std::string& name) {
  if (!state_) state_ = std::make_shared<State>();
  BaseNice();  // fix the base on the starting thread, before any change
  std::shared_ptr<State> state = state_;
  // The lock is held until the std::thread is stored, and the body takes it
  // first, so the body never sees a half-made object.
  std::lock_guard<std::mutex> lock(state->mutex);
  if (state->started) return false;
  try {
    state->thread = std::thread([state, body = std::move(body), name] {
      if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      const pid_t tid = LinuxThreadId();
      ThreadPriority priority;
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->tid = tid;
        priority = state->priority;
      }
      tCurrentState = state.get();
      tCurrentPriority = priority;
      ApplyPriority(tid, priority);
      if (body) body();
      tCurrentState = nullptr;
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
      }
      state->finished.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  state->started = true;
  state->priority = priority;
  return true;
}

bool Thread::Join(std::uint32_t timeoutMs) {
  if (!state_) return true;
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (!state_->started) return true;
  if (state_->tid != 0 && state_->tid == LinuxThreadId()) return false;  // joining itself
  auto isDone = [&] { return state_->done; };
  if (timeoutMs == kInfinite) {
    state_->finished.wait(lock, isDone);
  } else if (!state_->finished.wait_for(lock, std::chrono::milliseconds(timeoutMs), isDone)) {
    return false;
  }
  // The body has returned; only the thread's exit remains.
  if (state_->thread.joinable()) state_->thread.join();
  return true;
}

bool Thread::IsRunning() const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->started && !state_->done;
}

void Thread::Detach() {
  if (!state_) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->thread.joinable()) return;
  // A body that finished is joined (cheap); one still running goes on alone.
  if (state_->done && state_->tid != LinuxThreadId()) {
    state_->thread.join();
  } else {
    state_->thread.detach();
  }
}

void Thread::SetPriority(ThreadPriority priority) {
  if (!state_) state_ = std::make_shared<State>();
  pid_t tid = 0;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->priority = priority;
    if (!state_->done) tid = state_->tid;
  }
  ApplyPriority(tid, priority);
}

ThreadPriority Thread::Priority() const {
  if (!state_) return ThreadPriority::Normal;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->priority;
}

void Thread::SetCurrentPriority(ThreadPriority priority) {
  tCurrentPriority = priority;
  if (tCurrentState) {
    std::lock_guard<std::mutex> lock(tCurrentState->mutex);
    tCurrentState->priority = priority;
  }
  ApplyPriority(LinuxThreadId(), priority);
}

ThreadPriority Thread::CurrentPriority() {
  if (tCurrentState) {
    std::lock_guard<std::mutex> lock(tCurrentState->mutex);
    return tCurrentState->priority;
  }
  return tCurrentPriority;
}

std::uint32_t Thread::CurrentId() { return static_cast<std::uint32_t>(LinuxThreadId()); }

void Thread::SleepReal(std::uint32_t milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

}  // namespace plat

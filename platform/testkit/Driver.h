// The scripted driver: stylus taps and holds, device keys, typed text,
// waiting until the input thread is idle, answering message boxes,
// screenshots and a dump of the window tree. Tests use it in-process; the
// demonstration program and the program's --script run a script file of
//
//   tap X Y        hold X Y        key NAME        type TEXT
//   wait-idle      answer ID       screenshot FILE dump
//   clock advance MINUTES          clock set YYYY-MM-DDTHH:MM
//   wait-box SECONDS               wheel NOTCHES [X Y]
//   resize WIDTH HEIGHT
//
// one command a line ('#' starts a comment). Key names: up, down, left,
// right, enter (action), softleft (f9), softright (f10), back (the device's
// Back key), escape (esc: the desktop's Esc, which cancels), talk, hangup,
// star (*), hash (#), 0-9, a-z, space, backspace, delete, home, end, shift,
// ctrl, or a number (0x1B); "ctrl+a", "shift+left" hold the keys before the
// last around it. `key` sends the key alone; `type` types the rest of the
// line as it stands, as the window does: each digit, letter, blank, * and #
// as its key followed by its text, which reaches only a window that still
// has the focus after the key (UTF-8; characters outside the basic plane
// arrive as two UTF-16 units).
// Answer ids: ok, cancel, abort, retry, ignore, yes, no, or a number. The
// clock commands need a fixed clock (--clock): they move it as if that time
// had passed (timers due meanwhile run) or set it anew. `wait-box` waits in
// real time, at most SECONDS, until a message box is open (work that ends on
// another thread, such as a download, asks its question then). `wheel` turns
// the wheel NOTCHES down (negative: up) at X Y, or at the screen's centre;
// `resize` changes the display's size as a resized window does. The desktop
// keyboard's pageup, pagedown, help (F1) and comma are keys too.
//
// The driver runs on a thread other than the input thread, whose message
// loop must be running (see UiThread for tests).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace plat::testkit {

// The device key of a name; 0 when unknown.
std::uint32_t KeyByName(std::string_view name);
// The message-box answer of a name or number; 0 when unknown.
int AnswerByName(std::string_view name);

struct Step {
  enum class Kind { Tap, Hold, Key, Type, WaitIdle, Answer, Screenshot, Dump, ClockAdvance, ClockSet, WaitBox,
                    Wheel, Resize };
  Kind kind = Kind::WaitIdle;
  int x = 0;  // Tap, Hold, Wheel: the point; Resize: the width
  int y = 0;  // Resize: the height
  int notches = 0;  // Wheel: notches down (negative: up)
  std::uint32_t key = 0;
  std::vector<std::uint32_t> held;  // Key: keys held around it ("ctrl+a", "shift+left")
  int answer = 0;
  std::string text;  // Type (UTF-8), Screenshot (path), ClockSet (the time)
  long long minutes = 0;  // ClockAdvance; WaitBox: seconds
  int line = 0;
};

// Parses a script. On a bad line: false, and `error` says "line N: ...".
bool ParseScript(std::string_view script, std::vector<Step>& steps, std::string& error);

// The window tree, one window a line, children indented by two blanks:
//   class "text" [left,top,right,bottom] id=N hidden disabled active focus
// (only the flags that apply). Top-level windows bottom of the z-order first.
std::string DumpWindowTree();

class Driver {
 public:
  explicit Driver(int idleTimeoutMs = 10000) : timeout_(idleTimeoutMs) {}

  // Each waits for idle afterwards; false when the input thread did not become idle.
  bool Tap(int x, int y);
  bool Hold(int x, int y);
  bool Key(std::uint32_t vk);
  // The key pressed and released while the others (key::Shift, key::Control) are held.
  bool KeyWith(const std::vector<std::uint32_t>& held, std::uint32_t vk);
  bool Type(const std::u16string& text);
  // Turns the wheel at a screen point: notches down (toward the end of a
  // list), negative ones up.
  bool Wheel(int x, int y, int notches);
  // The display changes size (plat::ui::ResizeScreen).
  bool Resize(int width, int height);
  bool WaitIdle();
  bool Answer(int answer);
  // Waits (real time) until a message box is open, then for idle.
  bool WaitForBox(int seconds);
  bool Screenshot(const std::string& path);
  // Move a fixed clock; false on the real clock or an invalid time.
  bool AdvanceClock(long long minutes);
  bool SetClock(const std::string& isoLocal);
  std::string Dump();

  // Runs parsed steps; dumps go to `out`. False with `error` on the first failure.
  bool Run(const std::vector<Step>& steps, std::ostream& out, std::string& error);
  // Reads, parses and runs a script file.
  bool RunFile(const std::string& path, std::ostream& out, std::string& error);

 private:
  int timeout_;
};

// A thread that runs a message loop as the input thread, for tests. Windows
// are made on it through Call (which waits) or Async (which does not).
class UiThread {
 public:
  UiThread();
  ~UiThread();  // ends the loop and joins
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;
  void Call(const std::function<void()>& fn);
  void Async(std::function<void()> fn);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::testkit

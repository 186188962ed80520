/*
 * Parses a line-based test script into Steps and replays them as injected input, waiting for the
 * UI to go idle after each action. ParseScript checks each command's words and ranges and records
 * its line, which Run puts into the error of the first step that fails. Driver turns each step
 * into ui::InjectInput events, clock changes or message-box answers, and ends each one with
 * WaitIdle. DumpWindowTree prints the window hierarchy as text for comparison. UiThread runs a
 * message loop on its own thread with a hidden helper window, and runs functions there, waiting
 * for them (Call) or not (Async).
 */
#include "platform/testkit/Driver.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/controls/MessageBox.h"
#include "platform/controls/TapAndHold.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"
#include "platform/window/Window.h"

namespace plat::testkit {

namespace {

// Lowers ASCII letters only; the cast to unsigned char keeps bytes above 127 from reaching tolower
// as negative values.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Accepts decimal, or hex after "0x"; the whole text must be consumed, so "12a" fails, and "0x"
// alone is read as decimal and fails. A leading minus is accepted; a plus sign is not.
bool ParseInt(std::string_view s, long long& out) {
  if (s.empty()) return false;
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return ec == std::errc() && p == s.data() + s.size();
}

// Splits on runs of spaces and tabs; the views point into `line`, which must outlive them.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) w.push_back(line.substr(i, j - i));
    i = j;
  }
  return w;
}

}  // namespace

// Matching ignores case. The named tables are checked first, then a single digit or letter, then a
// number from 1 to 255. "7" is therefore the digit key, while "0x41" gives 65. A return of 0 means
// the name is unknown.
std::uint32_t KeyByName(std::string_view name) {
  namespace k = ui::key;
  std::string n = Lower(name);
  struct Named {
    const char* name;
    std::uint32_t key;
  };
  static const Named kNames[] = {
      {"up", k::Up},           {"down", k::Down},           {"left", k::Left},
      {"right", k::Right},     {"enter", k::Return},        {"action", k::Return},
      {"return", k::Return},   {"softleft", k::SoftLeft},   {"f9", k::SoftLeft},
      {"softright", k::SoftRight}, {"f10", k::SoftRight},   {"back", k::Back},
      {"escape", k::Escape},   {"esc", k::Escape},          {"talk", k::Talk},  {"f3", k::Talk},
      {"hangup", k::HangUp},   {"f4", k::HangUp},           {"star", k::Star},
      {"*", k::Star},          {"hash", k::Hash},           {"#", k::Hash},
      {"space", k::Space},     {"backspace", k::Backspace}, {"delete", k::Delete},
      {"home", k::Home},       {"end", k::End},             {"tab", k::Tab},
      {"shift", k::Shift},     {"ctrl", k::Control},        {"control", k::Control},
  };
  // The desktop keyboard's keys.
  static const Named kDesktopNames[] = {
      {"pageup", k::PageUp}, {"pagedown", k::PageDown}, {"help", k::Help}, {"comma", k::Comma},
  };
  for (const auto& e : kNames)
    if (n == e.name) return e.key;
  for (const auto& e : kDesktopNames)
    if (n == e.name) return e.key;
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return k::Digit0 + static_cast<std::uint32_t>(n[0] - '0');
  if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return 'A' + static_cast<std::uint32_t>(n[0] - 'a');
  long long v;
  // The size check keeps one-character names out of this branch, so "0" to "9" never reach it.
  if (n.size() > 1 && ParseInt(n, v) && v > 0 && v < 256) return static_cast<std::uint32_t>(v);
  return 0;
}

// Matching ignores case: a listed name, or a number from 1 to 0xFFFF as the id itself; 0 means
// unknown.
int AnswerByName(std::string_view name) {
  std::string n = Lower(name);
  static const std::pair<const char*, int> kNames[] = {
      {"ok", ui::answer::Ok},       {"cancel", ui::answer::Cancel}, {"abort", ui::answer::Abort},
      {"retry", ui::answer::Retry}, {"ignore", ui::answer::Ignore}, {"yes", ui::answer::Yes},
      {"no", ui::answer::No}};
  for (const auto& [s, a] : kNames)
    if (n == s) return a;
  long long v;
  if (ParseInt(n, v) && v > 0 && v < 0x10000) return static_cast<int>(v);
  return 0;
}

// Splits the script at '\n' and strips a trailing '\r' from each line. Blank lines and lines whose
// first word starts with '#' are skipped but still counted, so errors name the line as an editor
// shows it. Steps are cleared first; on failure they hold the steps before the bad line.
bool ParseScript(std::string_view script, std::vector<Step>& steps, std::string& error) {
  steps.clear();
  int lineNo = 0;
  std::size_t pos = 0;
  // The `<=` lets a last line without a newline be read; the breaks at end == size stop the loop
  // after that line.
  while (pos <= script.size()) {
    std::size_t end = script.find('\n', pos);
    if (end == std::string_view::npos) end = script.size();
    std::string_view line = script.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto words = Words(line);
    if (words.empty() || words[0][0] == '#') {
      if (end == script.size()) break;
      continue;
    }
    auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    Step st;
    st.line = lineNo;
    std::string cmd = Lower(words[0]);
    if (cmd == "tap" || cmd == "hold") {
      long long x, y;
      if (words.size() != 3 || !ParseInt(words[1], x) || !ParseInt(words[2], y) || x < 0 || y < 0 ||
          x > 100000 || y > 100000)
        return fail(cmd + " needs two coordinates");
      st.kind = cmd == "tap" ? Step::Kind::Tap : Step::Kind::Hold;
      st.x = static_cast<int>(x);
      st.y = static_cast<int>(y);
    } else if (cmd == "key") {
      if (words.size() != 2) return fail("key needs one name");
      st.kind = Step::Kind::Key;
      // "ctrl+a", "shift+left": the keys before the last are held around it.
      std::string_view name = words[1];
      std::size_t plus;
      // The search starts at 1, so a name that begins with '+' keeps it. "ctrl+shift+left" gives
      // held = [Control, Shift] and key = Left.
      while (name.size() > 1 && (plus = name.find('+', 1)) != std::string_view::npos) {
        std::uint32_t held = KeyByName(name.substr(0, plus));
        if (held == 0) return fail("unknown key \"" + std::string(name.substr(0, plus)) + "\"");
        st.held.push_back(held);
        name.remove_prefix(plus + 1);
      }
      st.key = KeyByName(name);
      if (st.key == 0) return fail("unknown key \"" + std::string(words[1]) + "\"");
    } else if (cmd == "type") {
      // The text is the rest of the raw line after the command and one blank, so extra spaces
      // stay: "type  hi" gives " hi". The first match of the command word is the command itself,
      // since only blanks can come before it.
      std::size_t at = line.find(words[0]) + words[0].size();
      if (at < line.size()) ++at;  // the one separating blank
      st.kind = Step::Kind::Type;
      st.text = std::string(line.substr(std::min(at, line.size())));
      if (st.text.empty()) return fail("type needs text");
    } else if (cmd == "wait-idle") {
      if (words.size() != 1) return fail("wait-idle takes nothing");
      st.kind = Step::Kind::WaitIdle;
    } else if (cmd == "answer") {
      if (words.size() != 2) return fail("answer needs one id");
      st.kind = Step::Kind::Answer;
      st.answer = AnswerByName(words[1]);
      if (st.answer == 0) return fail("unknown answer \"" + std::string(words[1]) + "\"");
    } else if (cmd == "screenshot") {
      if (words.size() != 2) return fail("screenshot needs one file");
      st.kind = Step::Kind::Screenshot;
      st.text = std::string(words[1]);
    } else if (cmd == "clock") {
      // `words[2]` is read only when there are exactly three words, because otherwise `how` is
      // empty and the else branch fails.
      const std::string how = words.size() == 3 ? Lower(words[1]) : "";
      if (how == "advance") {
        long long minutes = 0;
        // The limit is 366 days, 527,040 minutes.
        if (!ParseInt(words[2], minutes) || minutes <= 0 || minutes > 60LL * 24 * 366)
          return fail("clock advance needs minutes (1 to a year)");
        st.kind = Step::Kind::ClockAdvance;
        st.minutes = minutes;
      } else if (how == "set") {
        if (!ParseIsoLocal(std::string(words[2]).c_str())) return fail("clock set needs YYYY-MM-DDTHH:MM");
        st.kind = Step::Kind::ClockSet;
        st.text = std::string(words[2]);
      } else {
        return fail("clock needs advance MINUTES or set YYYY-MM-DDTHH:MM");
      }
    } else if (cmd == "wait-box") {
      long long seconds = 0;
      if (words.size() != 2 || !ParseInt(words[1], seconds) || seconds <= 0 || seconds > 3600)
        return fail("wait-box needs seconds (1 to 3600)");
      st.kind = Step::Kind::WaitBox;
      // The seconds are kept in the `minutes` field.
      st.minutes = seconds;
    } else if (cmd == "wheel") {
      // wheel NOTCHES [X Y]: at the screen's centre when no point is given.
      long long notches = 0, x = -1, y = -1;
      if ((words.size() != 2 && words.size() != 4) || !ParseInt(words[1], notches) || notches == 0 ||
          notches < -100 || notches > 100 ||
          (words.size() == 4 && (!ParseInt(words[2], x) || !ParseInt(words[3], y) || x < 0 || y < 0)))
        return fail("wheel needs notches (-100 to 100, not 0) and an optional point X Y");
      st.kind = Step::Kind::Wheel;
      st.notches = static_cast<int>(notches);
      // An x and y of −1 mean no point was given; Driver::Wheel then uses the screen's centre.
      st.x = static_cast<int>(x);
      st.y = static_cast<int>(y);
    } else if (cmd == "resize") {
      long long width = 0, height = 0;
      if (words.size() != 3 || !ParseInt(words[1], width) || !ParseInt(words[2], height) || width < 120 ||
          height < 120 || width > 8192 || height > 8192)
        return fail("resize needs a width and a height (120 to 8192)");
      st.kind = Step::Kind::Resize;
      // The width and height are kept in `x` and `y`.
      st.x = static_cast<int>(width);
      st.y = static_cast<int>(height);
    } else if (cmd == "dump") {
      if (words.size() != 1) return fail("dump takes nothing");
      st.kind = Step::Kind::Dump;
    } else {
      return fail("unknown command \"" + std::string(words[0]) + "\"");
    }
    steps.push_back(std::move(st));
    if (end == script.size()) break;
  }
  return true;
}

namespace {
// Writes one line per window, indented two spaces per depth: class, quoted text with newlines, CRs
// and quotes escaped, rectangle, a non-zero control id and any flags. A line looks like: Button
// "OK" [10,20,80,44] id=1 focus. Children follow, one level deeper.
void DumpOne(std::ostringstream& out, ui::WindowId w, int depth, ui::WindowId focus, ui::WindowId active) {
  ui::Rect r = ui::WindowRect(w);
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << ToUtf8(ui::ClassName(w)) << " \"";
  for (char c : ToUtf8(ui::Text(w))) {
    if (c == '\n') out << "\\n";
    else if (c == '\r') out << "\\r";
    else if (c == '"') out << "\\\"";
    else out << c;
  }
  out << "\" [" << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ']';
  if (int id = ui::ControlId(w)) out << " id=" << id;
  if (!(ui::Style(w) & ui::style::Visible)) out << " hidden";
  if (ui::Style(w) & ui::style::Disabled) out << " disabled";
  if (w == active) out << " active";
  if (w == focus) out << " focus";
  out << '\n';
  for (ui::WindowId c : ui::Children(w)) DumpOne(out, c, depth + 1, focus, active);
}
}  // namespace

// Walks every top-level window, with focus and active fetched once, so the flags describe a single
// moment.
std::string DumpWindowTree() {
  std::ostringstream out;
  ui::WindowId focus = ui::FocusedWindow();
  ui::WindowId active = ui::ActiveWindow();
  for (ui::WindowId t : ui::TopLevelWindows()) DumpOne(out, t, 0, focus, active);
  return out.str();
}

// ---- Driver ---------------------------------------------------------------------
namespace {
// Builds and injects one input event; `ofKey` marks a Char as produced by a key press rather than
// by plain typed text.
void Inject(ui::InputKind kind, int x, int y, std::uint32_t key = 0, bool ofKey = false) {
  ui::InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.key = key;
  e.ofKey = ofKey;
  ui::InjectInput(e);
}
// The text a pressed key types, as the window delivers it after the key.
void InjectKeyText(std::uint32_t ch) { Inject(ui::InputKind::Char, 0, 0, ch, true); }
}  // namespace

// Every action ends with this wait, so each step sees the effects of the one before it; `timeout_`
// bounds each wait.
bool Driver::WaitIdle() { return ui::WaitInputIdle(timeout_); }

bool Driver::Tap(int x, int y) {
  Inject(ui::InputKind::PointerDown, x, y);
  if (!WaitIdle()) return false;
  Inject(ui::InputKind::PointerUp, x, y);
  return WaitIdle();
}

// Between down and up, the pointer is held past the tap-and-hold threshold. A fixed clock is
// advanced 10 ms past it and the UI is told the clock moved; a real clock is slept 100 ms past it.
bool Driver::Hold(int x, int y) {
  Inject(ui::InputKind::PointerDown, x, y);
  if (!WaitIdle()) return false;
  if (Clock::IsFixed()) {
    Clock::Advance(ui::kHoldMilliseconds + 10);
    ui::ClockMoved();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ui::kHoldMilliseconds + 100));
  }
  if (!WaitIdle()) return false;
  Inject(ui::InputKind::PointerUp, x, y);
  return WaitIdle();
}

// Works only on a fixed clock. The advance is made in steps of at most one day, each 86,400,000
// ms, which fits in a 32-bit count; 3,000 minutes go as 1,440, 1,440 and 120. The UI is told once,
// after the last step.
bool Driver::AdvanceClock(long long minutes) {
  if (!Clock::IsFixed()) return false;
  // In steps the tick counter takes (a day at most each).
  for (long long left = minutes; left > 0;) {
    const long long step = std::min<long long>(left, 24 * 60);
    Clock::Advance(static_cast<std::uint32_t>(step * 60000));
    left -= step;
  }
  ui::ClockMoved();
  return WaitIdle();
}

// Works only on a fixed clock; it fails if the text does not parse or Fix refuses the time.
bool Driver::SetClock(const std::string& isoLocal) {
  if (!Clock::IsFixed()) return false;
  const auto when = ParseIsoLocal(isoLocal.c_str());
  if (!when || !Clock::Fix(*when)) return false;
  ui::ClockMoved();
  return WaitIdle();
}

// Only Return and Backspace also get a Char event (CR and 8), as a window would see after those
// keys. Other keys sent this way, letters included, produce no text; Type does that.
bool Driver::Key(std::uint32_t vk) {
  Inject(ui::InputKind::KeyDown, 0, 0, vk);
  if (vk == ui::key::Return) InjectKeyText(u'\r');
  if (vk == ui::key::Backspace) InjectKeyText(8);
  if (!WaitIdle()) return false;
  Inject(ui::InputKind::KeyUp, 0, 0, vk);
  return WaitIdle();
}

// Presses the held keys in order and releases them in reverse, even when Key failed, so no key is
// left down. The result is false if either the key or the final wait failed.
bool Driver::KeyWith(const std::vector<std::uint32_t>& held, std::uint32_t vk) {
  for (std::uint32_t h : held) Inject(ui::InputKind::KeyDown, 0, 0, h);
  bool ok = Key(vk);
  for (auto it = held.rbegin(); it != held.rend(); ++it) Inject(ui::InputKind::KeyUp, 0, 0, *it);
  return WaitIdle() && ok;
}

// Digits, letters, space, '*' and '#' are wrapped in a key down and up around their Char, with
// lower-case letters using the upper-case key code. Other UTF-16 units, such as 'é' or '.', are
// sent as a bare Char with ofKey false. The call waits for idle only once, at the end.
bool Driver::Type(const std::u16string& text) {
  for (char16_t c : text) {
    std::uint32_t vk = 0;
    if (c >= u'0' && c <= u'9') vk = c;
    else if (c >= u'a' && c <= u'z') vk = c - u'a' + u'A';
    else if (c >= u'A' && c <= u'Z') vk = c;
    else if (c == u' ') vk = ui::key::Space;
    else if (c == u'*') vk = ui::key::Star;
    else if (c == u'#') vk = ui::key::Hash;
    if (vk) Inject(ui::InputKind::KeyDown, 0, 0, vk);
    Inject(ui::InputKind::Char, 0, 0, c, vk != 0);
    if (vk) Inject(ui::InputKind::KeyUp, 0, 0, vk);
  }
  return WaitIdle();
}

bool Driver::Wheel(int x, int y, int notches) {
  if (x < 0 || y < 0) {
    const ui::Size screen = ui::ScreenSize();
    x = screen.cx / 2;
    y = screen.cy / 2;
  }
  ui::InputEvent e;
  e.kind = ui::InputKind::Wheel;
  e.x = x;
  e.y = y;
  // The sign is flipped, so notches = 2 injects −2 × kWheelNotch.
  e.wheel = -notches * ui::kWheelNotch;
  ui::InjectInput(e);
  return WaitIdle();
}

// Waits before resizing too, so pending input is handled at the old size.
bool Driver::Resize(int width, int height) {
  if (!WaitIdle()) return false;
  ui::ResizeScreen(width, height);
  return WaitIdle();
}

bool Driver::Answer(int a) {
  ui::AnswerMessageBox(a);
  return WaitIdle();
}

// Polls every 20 ms against the real steady clock, not the fixed one, until any message box is
// open or the time runs out.
bool Driver::WaitForBox(int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ui::OpenMessageBox()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WaitIdle();
}

bool Driver::Screenshot(const std::string& path) {
  if (!WaitIdle()) return false;
  gdi::Bitmap* screen = ui::Screen();
  if (!screen) return false;
  // The screen bitmap's lock is held for the whole PNG write.
  auto lock = screen->Lock();
  return screen->WritePng(path);
}

// The dump is taken even if the wait times out, so this step never fails.
std::string Driver::Dump() {
  WaitIdle();
  return DumpWindowTree();
}

// Stops at the first step that fails and names its script line; screenshot writes are echoed to
// `out` and dumps go there in full. Any failure other than a screenshot or a box wait is reported
// as no idle in time.
bool Driver::Run(const std::vector<Step>& steps, std::ostream& out, std::string& error) {
  for (const Step& st : steps) {
    bool ok = true;
    switch (st.kind) {
      case Step::Kind::Tap: ok = Tap(st.x, st.y); break;
      case Step::Kind::Hold: ok = Hold(st.x, st.y); break;
      case Step::Kind::Key: ok = st.held.empty() ? Key(st.key) : KeyWith(st.held, st.key); break;
      case Step::Kind::Type: ok = Type(FromUtf8(st.text)); break;
      case Step::Kind::WaitIdle: ok = WaitIdle(); break;
      case Step::Kind::Answer: ok = Answer(st.answer); break;
      case Step::Kind::Screenshot:
        ok = Screenshot(st.text);
        if (ok) out << "screenshot " << st.text << '\n';
        break;
      case Step::Kind::Dump: out << Dump(); break;
      case Step::Kind::ClockAdvance: ok = AdvanceClock(st.minutes); break;
      case Step::Kind::ClockSet: ok = SetClock(st.text); break;
      case Step::Kind::WaitBox: ok = WaitForBox(static_cast<int>(st.minutes)); break;
      case Step::Kind::Wheel: ok = Wheel(st.x, st.y, st.notches); break;
      case Step::Kind::Resize: ok = Resize(st.x, st.y); break;
    }
    if (!ok) {
      error = "line " + std::to_string(st.line) + ": " +
              (st.kind == Step::Kind::Screenshot ? "cannot write " + st.text
               : st.kind == Step::Kind::WaitBox ? std::string("no message box in time")
                                                : std::string("no idle in time"));
      return false;
    }
  }
  return true;
}

// Reads in binary, so CRs reach ParseScript, which strips them; a parse error stops before any
// step runs.
bool Driver::RunFile(const std::string& path, std::ostream& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  std::vector<Step> steps;
  if (!ParseScript(ss.str(), steps, error)) return false;
  return Run(steps, out, error);
}

// ---- UiThread ----------------------------------------------------------------------
namespace {
// Two private message ids in the user range: one runs a function owned by the caller, the other
// runs a heap function and frees it.
constexpr std::uint32_t kMsgCall = ui::msg::User + 0x3F0;
constexpr std::uint32_t kMsgAsync = ui::msg::User + 0x3F1;
constexpr char16_t kHelperClass[] = u"testkit.Helper";

// For kMsgCall the function belongs to the caller and is not freed here. For kMsgAsync the
// unique_ptr takes the heap copy from Async and deletes it after it runs. Close ends the message
// loop by posting quit.
std::intptr_t HelperProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  if (m == kMsgCall) {
    (*reinterpret_cast<const std::function<void()>*>(lp))();
    return 0;
  }
  if (m == kMsgAsync) {
    std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lp));
    (*fn)();
    return 0;
  }
  if (m == ui::msg::Close) {
    ui::PostQuit(0);
    return 0;
  }
  return ui::DefaultProc(w, m, wp, lp);
}
}  // namespace

// The fields shared between the creating thread and the UI thread; `ready` and `helper` are
// written under `mu`, and `cv` signals when they are set.
struct UiThread::Impl {
  std::thread thread;
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
  ui::WindowId helper;
};

UiThread::UiThread() : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  // On the new thread: marks it as the input thread, defines the helper class only if it is not
  // yet defined (so later UiThreads can reuse it), makes a non-activating helper window and
  // publishes it. It then runs the loop and destroys the helper once the loop ends.
  impl->thread = std::thread([impl] {
    ui::SetInputThread();
    if (!ui::IsClassDefined(kHelperClass)) ui::DefineClass(ui::WindowClass{kHelperClass, HelperProc});
    ui::WindowParams params;
    params.className = kHelperClass;
    params.exStyle = ui::exstyle::NoActivate;
    ui::WindowId helper = ui::MakeWindow(params);
    {
      std::lock_guard lk(impl->mu);
      impl->helper = helper;
      impl->ready = true;
    }
    impl->cv.notify_all();
    ui::RunMessageLoop();
    ui::Destroy(helper);
  });
  // The constructor blocks until the helper exists, so Call and Async always have a window to send
  // to.
  std::unique_lock lk(impl->mu);
  impl->cv.wait(lk, [impl] { return impl->ready; });
}

UiThread::~UiThread() {
  ui::WindowId helper;
  {
    std::lock_guard lk(impl_->mu);
    helper = impl_->helper;
  }
  // Close makes HelperProc post quit, the loop returns, the thread destroys the helper, and join
  // waits for all of it.
  ui::Post(helper, ui::msg::Close);
  impl_->thread.join();
}

void UiThread::Call(const std::function<void()>& fn) {
  ui::WindowId helper;
  {
    std::lock_guard lk(impl_->mu);
    helper = impl_->helper;
  }
  // The function's address is passed as the message parameter and the call goes through Send,
  // which carries it to the UI thread for HelperProc.
  ui::Send(helper, kMsgCall, 0, reinterpret_cast<std::intptr_t>(&fn));
}

void UiThread::Async(std::function<void()> fn) {
  ui::WindowId helper;
  {
    std::lock_guard lk(impl_->mu);
    helper = impl_->helper;
  }
  // The function is moved to the heap for the posted message. If Post fails, nothing will run or
  // free it, so it is deleted here.
  auto* heap = new std::function<void()>(std::move(fn));
  if (!ui::Post(helper, kMsgAsync, 0, reinterpret_cast<std::intptr_t>(heap))) delete heap;
}

}  // namespace plat::testkit

/*
 * Builds tel, sms, mailto and web addresses from user text by percent-encoding it, and hands each
 * request to the desktop by spawning xdg-open or xdg-email, or writes a composed mail into an
 * outbox folder. Every public request goes through Checked and HandOn, or through ComposeMail,
 * which choose between a test sink, reporting only, and starting a program, then pass the Result
 * to the sink and the trace hook. The hooks and the outbox path share one mutex and are copied out
 * before use; the headless flag and the mail counter are atomics.
 */
#include "platform/handoff/Handoff.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/text/Utf.h"

extern char** environ;

namespace plat::handoff {

namespace {

// Guards g_trace, g_sink and g_outbox; readers copy them under it and use the copies after
// releasing it.
std::mutex g_hookLock;
TraceHook g_trace;
TraceHook g_sink;
std::atomic<bool> g_headless{false};
std::string g_outbox;  // under g_hookLock
// Numbers the outbox files of this process so that two mails with the same time stamp still get
// different names.
std::atomic<unsigned> g_mailCounter{0};

// Number characters kept as they stand: digits, letters and the visual
// separators of a telephone number; "#" and blanks are encoded.
constexpr std::string_view kTelKeep = "+*-.()";
// A mail address keeps only its own marks; "&", "?", ",", "%" and "#" are encoded.
constexpr std::string_view kMailKeep = "@.-_~+!$'*=";
// A web address keeps its structure; blanks, quotes, angle brackets and
// characters beyond ASCII are encoded.
constexpr std::string_view kWebKeep = "-._~:/?#[]@!$&'()*+,;=%";

// Only spaces and tabs are stripped here; any other control character is left for HasControl to
// reject.
std::u16string Trimmed(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return std::u16string(text);
}

// A code unit below 0x20 or equal to 0x7F counts as control, so tabs inside the text and line
// breaks anywhere cause a refusal.
bool HasControl(std::u16string_view text) {
  for (char16_t c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

std::string LowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The uri stays empty, so a refused result traces as "-".
Result Refused(Kind kind, const char* why) {
  Result r;
  r.kind = kind;
  r.outcome = Outcome::kRefused;
  r.detail = why;
  return r;
}

// Starts "xdg-open URI" without a shell; the child is waited for on a
// detached thread so it leaves no zombie.
bool StartProgram(std::vector<std::string> args, std::string& why) {
  // Copied before argv is built because argv holds pointers into the strings of args, which must
  // stay alive until the spawn returns.
  const std::string program = args.front();
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH and returns an error number instead of setting errno, which is why
  // rc is passed to strerror.
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    why = program + ": " + std::strerror(rc);
    return false;
  }
  // The child's exit status is collected on a thread of its own so the caller never blocks on the
  // handler; waitpid is retried when a signal interrupts it.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool StartHandler(const std::string& uri, std::string& why) { return StartProgram({"xdg-open", uri}, why); }

// The hooks are copied under the lock and called after it is released, so a hook may itself call
// SetTrace or SetSink without locking the same non-recursive mutex twice.
void Report(const Result& r, bool toSink) {
  TraceHook sink, trace;
  {
    std::lock_guard lock(g_hookLock);
    sink = g_sink;
    trace = g_trace;
  }
  if (toSink && sink) sink(r);
  if (trace) trace(r);
}

bool HasSink() {
  std::lock_guard lock(g_hookLock);
  return static_cast<bool>(g_sink);
}

// Writes bytes to folder/name whole: a side file first, then renamed.
bool WriteWhole(const std::string& path, const std::string& bytes, std::string& why) {
  // Writing to path + ".tmp" and renaming it afterwards means the final name only ever appears
  // with the complete contents, since rename replaces the target in one step.
  const std::string side = path + ".tmp";
  const int fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = side + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried; a write returning 0 ends the loop as a failure, so the loop
    // cannot spin forever.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The data is flushed to disk before the rename, so the renamed file is not left empty or short
  // after a crash.
  ok = ok && ::fsync(fd) == 0;
  if (!ok) why = side + ": " + std::strerror(errno);
  ::close(fd);
  if (ok && std::rename(side.c_str(), path.c_str()) != 0) {
    why = path + ": " + std::strerror(errno);
    ok = false;
  }
  // On any failure the side file is removed so no half-written ".tmp" stays in the folder.
  if (!ok) ::unlink(side.c_str());
  return ok;
}

Result HandOn(Kind kind, std::string uri) {
  Result r;
  r.kind = kind;
  r.uri = std::move(uri);
  TraceHook sink, trace;
  {
    std::lock_guard lock(g_hookLock);
    sink = g_sink;
    trace = g_trace;
  }
  // A sink takes precedence over the display: with a sink set, nothing is started even when a
  // display exists.
  if (sink) {
    r.outcome = Outcome::kReported;
  } else if (!HasDisplay()) {
    r.outcome = Outcome::kReported;
    r.detail = "no display";
  } else {
    r.outcome = StartHandler(r.uri, r.detail) ? Outcome::kStarted : Outcome::kFailed;
  }
  // The sink sees the result before the trace hook, and both get the finished outcome.
  if (sink) sink(r);
  if (trace) trace(r);
  return r;
}

Result Checked(Kind kind, std::string uri, const char* whyEmpty) {
  // An empty address (blank input or a refused scheme) is only traced; the sink never sees
  // refusals.
  if (uri.empty()) {
    Result r = Refused(kind, whyEmpty);
    TraceHook trace;
    {
      std::lock_guard lock(g_hookLock);
      trace = g_trace;
    }
    if (trace) trace(r);
    return r;
  }
  return HandOn(kind, std::move(uri));
}

}  // namespace

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Dial:
      return "dial";
    case Kind::Mail:
      return "mail";
    case Kind::Message:
      return "message";
    case Kind::Web:
      return "web";
    case Kind::File:
      return "file";
  }
  // Reached only for a value outside the enumerators, such as one made by a cast.
  return "?";
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kStarted:
      return "started";
    case Outcome::kReported:
      return "reported";
    case Outcome::kRefused:
      return "refused";
    case Outcome::kFailed:
      return "failed";
  }
  return "?";
}

// Every byte of 0x80 or above is encoded even if keep holds it, so "é" becomes "%C3%A9"; a keep
// character such as "+" stays, while "#" in a number becomes "%23".
std::string PercentEncode(std::u16string_view text, std::string_view keep) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string bytes = plat::ToUtf8(text);
  std::string out;
  out.reserve(bytes.size() * 3);
  for (unsigned char c : bytes) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       (c < 0x80 && keep.find(static_cast<char>(c)) != std::string_view::npos);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string TelUri(std::u16string_view number) {
  const std::u16string n = Trimmed(number);
  // A text that is blank after trimming or holds a control character yields an empty address,
  // which Checked turns into a refusal.
  if (n.empty() || HasControl(n)) return {};
  return "tel:" + PercentEncode(n, kTelKeep);
}

std::string SmsUri(std::u16string_view number) {
  const std::u16string n = Trimmed(number);
  if (n.empty() || HasControl(n)) return {};
  return "sms:" + PercentEncode(n, kTelKeep);
}

std::string MailUri(std::u16string_view address) {
  const std::u16string a = Trimmed(address);
  if (a.empty() || HasControl(a)) return {};
  return "mailto:" + PercentEncode(a, kMailKeep);
}

std::string WebUri(std::u16string_view address) {
  const std::u16string a = Trimmed(address);
  if (a.empty() || HasControl(a)) return {};
  // Encoding comes first; ":" and "/" are in the web keep set, so their positions in the encoded
  // text match the input.
  std::string encoded = PercentEncode(a, kWebKeep);
  const std::size_t colon = encoded.find(':');
  const std::size_t slash = encoded.find('/');
  bool schemeShaped =
      colon != std::string::npos && colon > 0 && (slash == std::string::npos || colon < slash);
  if (schemeShaped) {
    // "host:port/..." is no scheme: a scheme is followed by letters, not digits only.
    const std::string scheme = LowerAscii(encoded.substr(0, colon));
    // True when at least one digit follows the colon directly, as in "example.com:8080/x".
    const bool allDigitsAfter =
        colon + 1 < encoded.size() && encoded.find_first_not_of("0123456789", colon + 1) != colon + 1;
    if (scheme == "http" || scheme == "https") return encoded;
    if (scheme.find('.') != std::string::npos && allDigitsAfter) return "http://" + encoded;
    return {};
  }
  return "http://" + encoded;
}

Result Dial(std::u16string_view number) { return Checked(Kind::Dial, TelUri(number), "no number"); }
Result Message(std::u16string_view number) { return Checked(Kind::Message, SmsUri(number), "no number"); }
Result Mail(std::u16string_view address) { return Checked(Kind::Mail, MailUri(address), "no address"); }
Result OpenWeb(std::u16string_view address) {
  return Checked(Kind::Web, WebUri(address), "not an http or https address");
}

Result OpenFile(const std::string& linuxPath) {
  struct stat st {};
  // stat follows symbolic links, so a link pointing at a regular file is accepted; directories,
  // devices and relative paths are refused.
  if (linuxPath.empty() || linuxPath.front() != '/' || ::stat(linuxPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Result r = Refused(Kind::File, "not a file");
    r.uri = linuxPath;
    // The refusal goes to the trace hook only, like Checked's refusals; the path is kept in uri so
    // the trace names it.
    Report(r, false);
    return r;
  }
  return HandOn(Kind::File, linuxPath);
}

Result ComposeMail(const MailDraft& draft) {
  Result r;
  r.kind = Kind::Mail;
  // No recipient yields a bare "mailto:", which is still handed on; a recipient that trims to
  // nothing or holds a control character makes MailUri empty and the mail is refused.
  r.uri = draft.to.empty() ? std::string("mailto:") : MailUri(draft.to);
  if (r.uri.empty()) {
    r = Refused(Kind::Mail, "no address");
    Report(r, false);
    return r;
  }
  // Only with a display and no sink is a mail program started; with a sink set, or headless, the
  // message is written into the outbox instead.
  if (!HasSink() && HasDisplay()) {
    std::vector<std::string> args = {"xdg-email", "--utf8"};
    if (!draft.subject.empty()) args.insert(args.end(), {"--subject", plat::ToUtf8(draft.subject)});
    if (!draft.body.empty()) args.insert(args.end(), {"--body", plat::ToUtf8(draft.body)});
    for (const std::string& file : draft.attachments) {
      // Attachments the process cannot read are dropped here so the mail program is not given a
      // path it cannot open.
      if (::access(file.c_str(), R_OK) == 0) args.insert(args.end(), {"--attach", file});
    }
    // The address goes last as a plain argument after the options, so it is never taken for one.
    args.push_back(r.uri);
    r.outcome = StartProgram(std::move(args), r.detail) ? Outcome::kStarted : Outcome::kFailed;
    Report(r, true);
    return r;
  }
  std::string outbox;
  {
    std::lock_guard lock(g_hookLock);
    outbox = g_outbox;
  }
  // Without an outbox the headless mail is lost, and the result says "failed" with detail "no
  // outbox".
  if (outbox.empty()) {
    r.outcome = Outcome::kFailed;
    r.detail = "no outbox";
    Report(r, true);
    return r;
  }
  const unsigned n = ++g_mailCounter;
  // For time T, process P and the third mail of this process the stamp is "T-P-3", giving
  // "mail-T-P-3.eml"; the same stamp goes into the boundary, keeping it distinct per message.
  const std::string stamp = std::to_string(draft.unixTime) + "-" + std::to_string(::getpid()) + "-" + std::to_string(n);
  // outbox is known to be non-empty here, so back() is valid; a slash is added only when the
  // folder lacks one.
  const std::string path = outbox + (outbox.back() == '/' ? "" : "/") + "mail-" + stamp + ".eml";
  const std::string text = MailMessageText(draft, "=_daymire_" + stamp + "_=");
  std::string why;
  if (WriteWhole(path, text, why)) {
    r.outcome = Outcome::kReported;
    // On success the detail carries the written file's path for the trace and the caller.
    r.detail = path;
  } else {
    r.outcome = Outcome::kFailed;
    r.detail = why;
  }
  Report(r, true);
  return r;
}

void SetOutbox(const std::string& linuxFolder) {
  std::lock_guard lock(g_hookLock);
  g_outbox = linuxFolder;
}

void SetHeadless(bool headless) { g_headless.store(headless); }

// The headless flag overrides the environment; otherwise a display counts only when DISPLAY or
// WAYLAND_DISPLAY is set and not empty.
bool HasDisplay() {
  if (g_headless.load()) return false;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

void SetTrace(TraceHook hook) {
  std::lock_guard lock(g_hookLock);
  g_trace = std::move(hook);
}

void SetSink(TraceHook sink) {
  std::lock_guard lock(g_hookLock);
  g_sink = std::move(sink);
}

// A refused web request with no address gives "handoff web - refused (not an http or https
// address)".
std::string TraceLine(const Result& result) {
  std::string line = std::string("handoff ") + KindName(result.kind) + " " +
                     (result.uri.empty() ? "-" : result.uri) + " " + OutcomeName(result.outcome);
  if (!result.detail.empty()) line += " (" + result.detail + ")";
  return line;
}

}  // namespace plat::handoff

#include "platform/handoff/Handoff.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/text/Utf.h"

extern char** environ;

namespace plat::handoff {

namespace {

std::mutex g_hookLock;
TraceHook g_trace;
TraceHook g_sink;
std::atomic<bool> g_headless{false};

// Number characters kept as they stand: digits, letters and the visual
// separators of a telephone number; "#" and blanks are encoded.
constexpr std::string_view kTelKeep = "+*-.()";
// A mail address keeps only its own marks; "&", "?", ",", "%" and "#" are encoded.
constexpr std::string_view kMailKeep = "@.-_~+!$'*=";
// A web address keeps its structure; blanks, quotes, angle brackets and
// characters beyond ASCII are encoded.
constexpr std::string_view kWebKeep = "-._~:/?#[]@!$&'()*+,;=%";

std::u16string Trimmed(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return std::u16string(text);
}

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

Result Refused(Kind kind, const char* why) {
  Result r;
  r.kind = kind;
  r.outcome = Outcome::kRefused;
  r.detail = why;
  return r;
}

// Starts "xdg-open URI" without a shell; the child is waited for on a
// detached thread so it leaves no zombie.
bool StartHandler(const std::string& uri, std::string& why) {
  std::string program = "xdg-open";
  std::vector<char*> argv = {program.data(), const_cast<char*>(uri.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    why = std::string("xdg-open: ") + std::strerror(rc);
    return false;
  }
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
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
  if (sink) {
    r.outcome = Outcome::kReported;
  } else if (!HasDisplay()) {
    r.outcome = Outcome::kReported;
    r.detail = "no display";
  } else {
    r.outcome = StartHandler(r.uri, r.detail) ? Outcome::kStarted : Outcome::kFailed;
  }
  if (sink) sink(r);
  if (trace) trace(r);
  return r;
}

Result Checked(Kind kind, std::string uri, const char* whyEmpty) {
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
  }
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
  std::string encoded = PercentEncode(a, kWebKeep);
  const std::size_t colon = encoded.find(':');
  const std::size_t slash = encoded.find('/');
  bool schemeShaped =
      colon != std::string::npos && colon > 0 && (slash == std::string::npos || colon < slash);
  if (schemeShaped) {
    // "host:port/..." is no scheme: a scheme is followed by letters, not digits only.
    const std::string scheme = LowerAscii(encoded.substr(0, colon));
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

void SetHeadless(bool headless) { g_headless.store(headless); }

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

std::string TraceLine(const Result& result) {
  std::string line = std::string("handoff ") + KindName(result.kind) + " " +
                     (result.uri.empty() ? "-" : result.uri) + " " + OutcomeName(result.outcome);
  if (!result.detail.empty()) line += " (" + result.detail + ")";
  return line;
}

}  // namespace plat::handoff

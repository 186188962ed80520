/*
 * Checks each request, hands it to the transport module loaded on first use, and reports every
 * outcome through an optional trace hook. Perform and Download point a Transfer at the caller's
 * Request and a local Response, call Run, then TraceResult. Download also streams the body into a
 * side file that it flushes, closes and renames only on success. The hook is the one shared state,
 * guarded by g_traceLock.
 */
#include "platform/net/WebClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/net/Transfer.h"

namespace plat::net {

namespace {

using detail::EqualNoCase;
using detail::LoadedTransport;
using detail::RunFn;
using detail::Transfer;

std::mutex g_traceLock;
TraceHook g_trace;

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// The hook is copied under the lock and called outside it, so a slow hook blocks no SetTrace and a
// hook that calls SetTrace does not deadlock.
void Trace(const std::string& line) {
  TraceHook hook;
  {
    std::lock_guard lock(g_traceLock);
    hook = g_trace;
  }
  if (hook) hook(line);
}

// Checks the request and hands it to the transport.
void Run(const Request& request, Transfer& t) {
  Response& r = *t.response;
  t.url = NormaliseUrl(request.url);
  if (t.url.empty() || request.method.empty()) {
    r.error = Error::kBadAddress;
    r.errorText = request.method.empty() ? "no method" : "not an http or https address";
    return;
  }
  // The method goes into the request line as it stands, so blanks and control characters are
  // refused. Both checks come before LoadedTransport, so a refused request loads no module.
  for (char c : request.method) {
    if (c <= ' ' || c == 0x7F) {
      r.error = Error::kBadAddress;
      r.errorText = "bad method";
      return;
    }
  }
  std::string error;
  const RunFn run = LoadedTransport(error);
  if (!run) {
    r.error = Error::kTransfer;
    r.errorText = error;
    return;
  }
  run(t);
}

// The address is redacted, so user information never reaches the hook; a refused address is not
// echoed at all.
void TraceResult(const Request& request, const Response& r) {
  const std::string url = NormaliseUrl(request.url);
  std::string line = "net " + request.method + " " + (url.empty() ? std::string("(refused address)") : RedactUrl(url));
  if (r.error == Error::kNone) {
    line += " " + std::to_string(r.status) + " " + std::to_string(r.bytesReceived) + " bytes";
  } else {
    line += std::string(" failed ") + ErrorName(r.error);
    if (r.status) line += " (status " + std::to_string(r.status) + ")";
  }
  Trace(line);
}

}  // namespace

// The first match wins; later headers of the same name are not returned.
std::string Response::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualNoCase(key, name)) return value;
  }
  return {};
}

const char* ErrorName(Error error) {
  switch (error) {
    case Error::kNone:
      return "none";
    case Error::kBadAddress:
      return "bad-address";
    case Error::kResolve:
      return "resolve";
    case Error::kConnect:
      return "connect";
    case Error::kTimeout:
      return "timeout";
    case Error::kTls:
      return "tls";
    case Error::kTooLarge:
      return "too-large";
    case Error::kCancelled:
      return "cancelled";
    case Error::kTruncated:
      return "truncated";
    case Error::kRedirect:
      return "redirect";
    case Error::kFile:
      return "file";
    case Error::kTransfer:
      return "transfer";
  }
  return "?";
}

std::string NormaliseUrl(std::string_view address) {
  if (address.empty()) return {};
  for (unsigned char c : address) {
    if (c <= ' ' || c == 0x7F) return {};
  }
  const std::size_t sep = address.find("://");
  if (sep != std::string_view::npos) {
    const std::string_view scheme = address.substr(0, sep);
    bool plain = !scheme.empty();
    for (char c : scheme) plain = plain && IsSchemeChar(c);
    if (plain) {
      if (!EqualNoCase(scheme, "http") && !EqualNoCase(scheme, "https")) return {};
      if (sep + 3 >= address.size()) return {};
      return std::string(address);
    }
  }
  if (address.substr(0, 2) == "//") {
    if (address.size() == 2) return {};
    return "https:" + std::string(address);
  }
  // "host:8080/path" has a port; "mailto:x" or "javascript:x" has a scheme of another kind.
  const std::size_t colon = address.find(':');
  const std::size_t slash = address.find('/');
  // A colon before the first slash must begin a digits-only port: "host:8080/p" passes, while
  // "mailto:x" and "host:/p" give empty.
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
    const std::string_view after = address.substr(colon + 1, slash == std::string_view::npos
                                                                 ? std::string_view::npos
                                                                 : slash - colon - 1);
    bool port = !after.empty();
    for (char c : after) port = port && c >= '0' && c <= '9';
    if (!port) return {};
  }
  if (address.front() == '/' || address.front() == ':') return {};
  return "https://" + std::string(address);
}

std::string RedactUrl(std::string_view url) {
  const std::size_t sep = url.find("://");
  if (sep == std::string_view::npos) return std::string(url);
  const std::size_t hostStart = sep + 3;
  std::size_t hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd == std::string_view::npos) hostEnd = url.size();
  const std::size_t at = url.rfind('@', hostEnd - 1);
  if (at == std::string_view::npos || at < hostStart || hostEnd == hostStart) return std::string(url);
  return std::string(url.substr(0, hostStart)) + std::string(url.substr(at + 1));
}

Response Perform(const Request& request) {
  Response r;
  Transfer t;
  t.request = &request;
  t.response = &r;
  t.limit = request.maxBodyBytes;
  Run(request, t);
  TraceResult(request, r);
  return r;
}

Response Download(const Request& request, const std::string& linuxPath) {
  Response r;
  if (linuxPath.empty()) {
    r.error = Error::kFile;
    r.errorText = "no target file";
    TraceResult(request, r);
    return r;
  }
  // The side file sits in the target's directory, so the rename stays within one file system.
  const std::string side = linuxPath + ".part";
  Transfer t;
  t.request = &request;
  t.response = &r;
  t.limit = request.maxBodyBytes;
  // O_TRUNC drops whatever an earlier attempt left behind; O_CLOEXEC keeps the descriptor out of
  // child processes.
  t.fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (t.fd < 0) {
    r.error = Error::kFile;
    r.errorText = side + ": " + std::strerror(errno);
    TraceResult(request, r);
    return r;
  }
  Run(request, t);
  // Only a 2xx answer without a transfer error is kept. fsync makes its data durable before the
  // rename makes it visible under the target's name.
  bool keep = r.Ok();
  if (keep && ::fsync(t.fd) != 0) {
    r.error = Error::kFile;
    r.errorText = std::string("flush: ") + std::strerror(errno);
    keep = false;
  }
  ::close(t.fd);
  if (keep && std::rename(side.c_str(), linuxPath.c_str()) != 0) {
    r.error = Error::kFile;
    r.errorText = std::string("rename: ") + std::strerror(errno);
    keep = false;
  }
  // Any failure after opening removes the side file, leaving the target as it was.
  if (!keep) ::unlink(side.c_str());
  TraceResult(request, r);
  return r;
}

void SetTrace(TraceHook hook) {
  std::lock_guard lock(g_traceLock);
  g_trace = std::move(hook);
}

}  // namespace plat::net

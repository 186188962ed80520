#include "platform/net/WebClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace plat::net {

namespace {

std::mutex g_traceLock;
TraceHook g_trace;

void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

void Trace(const std::string& line) {
  TraceHook hook;
  {
    std::lock_guard lock(g_traceLock);
    hook = g_trace;
  }
  if (hook) hook(line);
}

// Where the body goes: memory (with a limit) or a file descriptor.
struct Transfer {
  const Request* request = nullptr;
  Response* response = nullptr;
  std::uint64_t limit = 0;
  bool tooLarge = false;
  int fd = -1;  // >= 0: write the body here
  bool fileFailed = false;
  std::string fileError;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->response->bytesReceived + n > t->limit) {
    t->tooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  if (t->fd >= 0) {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(t->fd, data + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        t->fileFailed = true;
        t->fileError = std::strerror(errno);
        return 0;
      }
      done += static_cast<std::size_t>(w);
    }
  } else {
    t->response->body.append(data, n);
  }
  t->response->bytesReceived += n;
  return n;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.substr(0, 5) == "HTTP/") {
    // A new response (after a redirect or a 100 Continue): its headers replace the last ones.
    t->response->headers.clear();
    return n;
  }
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    t->response->headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return n;
}

int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->request->cancel && t->request->cancel->IsCancelled()) return 1;
  if (t->request->progress) {
    t->request->progress(static_cast<std::uint64_t>(dlnow < 0 ? 0 : dlnow),
                         static_cast<std::uint64_t>(dltotal < 0 ? 0 : dltotal));
  }
  return 0;
}

Error MapCode(CURLcode code, const Transfer& t) {
  switch (code) {
    case CURLE_OK:
      return Error::kNone;
    case CURLE_URL_MALFORMAT:
      return Error::kBadAddress;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // The first address was checked before: only a redirect can lead here.
      return Error::kRedirect;
    case CURLE_TOO_MANY_REDIRECTS:
      return Error::kRedirect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Error::kResolve;
    case CURLE_COULDNT_CONNECT:
      return Error::kConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return Error::kTimeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return Error::kTls;
    case CURLE_ABORTED_BY_CALLBACK:
      return Error::kCancelled;
    case CURLE_FILESIZE_EXCEEDED:
      return Error::kTooLarge;
    case CURLE_WRITE_ERROR:
      if (t.tooLarge) return Error::kTooLarge;
      if (t.fileFailed) return Error::kFile;
      return Error::kTransfer;
    case CURLE_PARTIAL_FILE:
      return Error::kTruncated;
    default:
      return Error::kTransfer;
  }
}

void Run(const Request& request, Transfer& t) {
  Response& r = *t.response;
  const std::string url = NormaliseUrl(request.url);
  if (url.empty() || request.method.empty()) {
    r.error = Error::kBadAddress;
    r.errorText = request.method.empty() ? "no method" : "not an http or https address";
    return;
  }
  for (char c : request.method) {
    if (c <= ' ' || c == 0x7F) {
      r.error = Error::kBadAddress;
      r.errorText = "bad method";
      return;
    }
  }
  GlobalInitOnce();
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.error = Error::kTransfer;
    r.errorText = "no transfer handle";
    return;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
  if (request.lowSpeedTimeoutMs > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, (request.lowSpeedTimeoutMs + 999) / 1000));
  }
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Daymire");
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limit));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

  if (!request.user.empty() || !request.password.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
    // Basic alone is sent with the first request; with digest too, curl waits
    // for the server's challenge (one more round trip, the body sent twice).
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH,
                     static_cast<long>(request.basicAuthAtOnce ? CURLAUTH_BASIC : CURLAUTH_BASIC | CURLAUTH_DIGEST));
  }

  if (EqualNoCase(request.method, "GET") && request.body.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (EqualNoCase(request.method, "HEAD")) {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    if (!EqualNoCase(request.method, "POST") || request.body.empty()) {
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!request.body.empty() || !EqualNoCase(request.method, "DELETE")) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    }
  }

  curl_slist* headerList = nullptr;
  bool hasContentType = false;
  for (const auto& [name, value] : request.headers) {
    // A header line cannot carry another line.
    if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
      continue;
    if (EqualNoCase(name, "Content-Type")) hasContentType = true;
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    headerList = curl_slist_append(headerList, line.c_str());
  }
  if (!hasContentType && !request.body.empty()) {
    headerList = curl_slist_append(headerList, "Content-Type: application/octet-stream");
  }
  headerList = curl_slist_append(headerList, "Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  r.status = status;
  char* effective = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    r.effectiveUrl = effective;
  r.error = MapCode(code, t);
  if (r.error == Error::kTooLarge) {
    r.errorText = "the answer is larger than " + std::to_string(t.limit) + " bytes";
  } else if (r.error == Error::kFile) {
    r.errorText = t.fileError;
  } else if (r.error == Error::kCancelled) {
    r.errorText = "cancelled";
  } else if (r.error != Error::kNone) {
    r.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  }
  long offered = 0;
  if (curl_easy_getinfo(curl, CURLINFO_HTTPAUTH_AVAIL, &offered) == CURLE_OK)
    r.basicAuthOnly = (offered & CURLAUTH_BASIC) && !(offered & ~static_cast<long>(CURLAUTH_BASIC));
  curl_slist_free_all(headerList);
  curl_easy_cleanup(curl);
}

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
  const std::string side = linuxPath + ".part";
  Transfer t;
  t.request = &request;
  t.response = &r;
  t.limit = request.maxBodyBytes;
  t.fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (t.fd < 0) {
    r.error = Error::kFile;
    r.errorText = side + ": " + std::strerror(errno);
    TraceResult(request, r);
    return r;
  }
  Run(request, t);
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
  if (!keep) ::unlink(side.c_str());
  TraceResult(request, r);
  return r;
}

void SetTrace(TraceHook hook) {
  std::lock_guard lock(g_traceLock);
  g_trace = std::move(hook);
}

}  // namespace plat::net

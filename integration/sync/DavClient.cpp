/*
 * Builds and sends the HTTP requests of one account and turns each outcome into a DavResult with a
 * readable error. The constructor keeps a redacted copy of the given address, normalises it and
 * takes its origin. Resolve makes a full address from a server's href. Send refuses any address
 * whose OriginKey differs from the account's, then checks the time left for the run, performs the
 * request, and maps transport failures and non-2xx statuses to messages. Multistatus builds on
 * Send and also requires a 207 answer that parses. The free functions build comparison keys.
 */
#include "integration/sync/DavClient.h"

#include <algorithm>

namespace net = plat::net;

namespace {

std::string OriginOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const std::size_t path = url.find('/', scheme + 3);
  return path == std::string::npos ? url : url.substr(0, path);
}

// Value of one hex digit in either case, and -1 for any other character.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HrefKey(std::string_view href) {
  std::size_t scheme = href.find("://");
  if (scheme != std::string_view::npos) {
    const std::size_t path = href.find('/', scheme + 3);
    href = path == std::string_view::npos ? std::string_view("/") : href.substr(path);
  }
  std::string out;
  for (std::size_t i = 0; i < href.size(); ++i) {
    if (href[i] == '%' && i + 2 < href.size() && Hex(href[i + 1]) >= 0 && Hex(href[i + 2]) >= 0) {
      out += static_cast<char>(Hex(href[i + 1]) * 16 + Hex(href[i + 2]));
      i += 2;
    } else {
      out += href[i];
    }
  }
  return out;
}

// The authority ends at the first '/', '?' or '#', and user information up to the last '@' is
// dropped.
std::string OriginKey(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string out;
  for (char c : url.substr(0, scheme)) out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  std::size_t end = url.find_first_of("/?#", scheme + 3);
  if (end == std::string_view::npos) end = url.size();
  std::string_view authority = url.substr(scheme + 3, end - scheme - 3);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string host, port;
  // A port is taken only after a ':' with no ']' behind it. So "[::1]" keeps its colons, and
  // "[::1]:8080" gives port 8080.
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  } else {
    host = authority;
  }
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (host == "localhost") host = "127.0.0.1";
  if ((out == "http" && port == "80") || (out == "https" && port == "443")) port.clear();
  return out + "://" + host + (port.empty() ? "" : ":" + port);
}

std::string AccountKey(std::string_view url) {
  std::string path = HrefKey(url);
  if (path.empty() || path.back() != '/') path += '/';
  return OriginKey(url) + path;
}

CDavClient::CDavClient(SyncAccount account) : account_(std::move(account)) {
  // The address is redacted before normalising, so messages show it as typed. start_ makes the run
  // limit count from construction.
  given_ = net::RedactUrl(account_.url);
  account_.url = net::NormaliseUrl(account_.url);
  origin_ = OriginOf(account_.url);
  start_ = std::chrono::steady_clock::now();
}

void CDavClient::SetTimeLimits(long requestMs, long runMs) {
  requestLimitMs_ = requestMs;
  runLimitMs_ = runMs;
  start_ = std::chrono::steady_clock::now();
}

// An absolute address is returned unchanged, and a path starting with '/' is joined to the origin.
std::string CDavClient::Resolve(std::string_view href) const {
  if (href.find("://") != std::string_view::npos) return std::string(href);
  if (!href.empty() && href[0] == '/') return origin_ + std::string(href);
  std::string base = account_.url;
  const std::size_t slash = base.rfind('/');
  if (slash != std::string::npos && slash > origin_.size())
    base.resize(slash + 1);
  else
    base = origin_ + "/";
  return base + std::string(href);
}

DavResult CDavClient::Send(const std::string& method, const std::string& href, std::string_view body,
                           const net::Headers& headers, std::uint64_t maxBytes) {
  DavResult r;
  if (origin_.empty()) {
    r.error = "not a server address";
    return r;
  }
  net::Request q;
  q.method = method;
  q.url = Resolve(href);
  const std::string where = method + " " + net::RedactUrl(q.url);
  // Keys are compared rather than raw strings, so a case difference or an explicit default port
  // still counts as the same server. This check comes before the time check and before anything is
  // sent.
  if (OriginKey(q.url) != OriginKey(origin_)) {
    // The password is for the account's server alone.
    r.error = where +
              ": the server named an address on another server; it is not followed (the password "
              "goes only to " +
              net::RedactUrl(origin_) + ")";
    return r;
  }
  const long spent = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
          .count());
  const long left = runLimitMs_ - spent;
  if (left <= 0) {
    r.error =
        where + ": the sync took longer than " + std::to_string(runLimitMs_ / 1000) + " s and was stopped";
    return r;
  }
  q.headers = headers;
  q.body = std::string(body);
  q.user = account_.user;
  q.password = account_.password;
  q.maxBodyBytes = maxBytes;
  // A server may think long before it answers a report of a large collection.
  q.lowSpeedTimeoutMs = kQuietLimitMs;
  // Example: with the 4-hour run limit and 14,000,000 ms spent, left is 400,000. That is below the
  // 600,000 request limit, so the request may take at most 400,000 ms.
  q.totalTimeoutMs = std::min(requestLimitMs_, left);
  q.cancel = cancel_;
  q.basicAuthAtOnce = basicAtOnce_;
  const net::Response a = net::Perform(q);
  // This is updated only for requests with a user. It is set when the response's basicAuthOnly is
  // set, then stays set until a 401 or a request with no status clears it.
  if (!q.user.empty()) basicAtOnce_ = a.status != 401 && a.status != 0 && (basicAtOnce_ || a.basicAuthOnly);
  r.status = a.status;
  // Sticky: any 401 during the client's life keeps LoginRefused true.
  loginRefused_ = loginRefused_ || a.status == 401;
  r.body = a.body;
  r.etag = a.Header("ETag");
  r.location = a.effectiveUrl;
  if (a.error != net::Error::kNone) {
    // A timeout whose limit was the rest of the run is reported as the run being stopped, not as a
    // slow answer. For the default size limit, maxBytes >> 20 gives 64.
    r.error = where + ": " +
              (a.error == net::Error::kTimeout && q.totalTimeoutMs == left
                   ? "the sync took longer than " + std::to_string(runLimitMs_ / 1000) + " s and was stopped"
               : a.error == net::Error::kTimeout && a.status != 0
                   ? "the answer took longer than " + std::to_string(q.totalTimeoutMs / 1000) + " s"
               : a.error == net::Error::kTooLarge
                   ? "the answer is larger than " + std::to_string(maxBytes >> 20) + " MB"
               : a.error == net::Error::kRedirect ? "too many redirects (" + a.errorText + ")"
                                                  : a.errorText);
    return r;
  }
  if (a.status < 200 || a.status >= 300) {
    r.error = where + ": the server answered " + std::to_string(a.status) +
              (a.status == 401   ? " (the user name or password was not accepted)"
               : a.status == 403 ? " (not allowed)"
               : a.status == 404 ? " (not found)"
               : a.status == 412 ? " (changed on the server meanwhile)"
                                 : "");
    return r;
  }
  // ok is set only here, for a transfer without error and with a 2xx status.
  r.ok = true;
  return r;
}

bool CDavClient::Multistatus(const std::string& method, const std::string& href, const std::string& depth,
                             const std::string& body, CDavMultistatus& out, DavResult& result) {
  result = Send(method, href, body, {{"Depth", depth}, {"Content-Type", "application/xml; charset=utf-8"}});
  if (!result.ok) return false;
  // A 2xx other than 207 becomes a failure, but status keeps its value. status also stays 207 when
  // the parse below fails, which lets a caller tell an unreadable answer from a missing one.
  if (result.status != 207) {
    result.ok = false;
    result.error = method + " " + net::RedactUrl(Resolve(href)) + ": expected a multistatus answer, got " +
                   std::to_string(result.status);
    return false;
  }
  std::string why;
  if (!out.Parse(result.body, why)) {
    result.ok = false;
    result.error = method + " " + net::RedactUrl(Resolve(href)) + ": the answer does not read: " + why;
    return false;
  }
  return true;
}

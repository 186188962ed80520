// Web access: one request to an http or https address, its answer whole in
// memory or written to a file.
//
// A request names its method (GET, HEAD, PUT, DELETE, POST or any other verb
// such as PROPFIND or REPORT), its address, header lines and body. An address
// without a scheme gets "https://"; any scheme other than http and https is
// refused before anything is sent, and redirects are followed (up to
// maxRedirects) only to http and https addresses. Certificates are checked
// against the system's store.
//
// The answer holds the HTTP status, the header lines of the final response
// and the body (at most maxBodyBytes; a longer body ends the transfer with
// Error::kTooLarge). Failures of the transfer itself (no connection, time-out,
// a body cut short, cancel) are told apart from HTTP statuses: `error` says
// what went wrong and `status` what the server answered, if it answered.
//
// Download writes the body to "<path>.part" beside the target and renames it
// onto the target only when the transfer finished with an HTTP success status;
// otherwise the side file is removed and the target is left as it was.
//
// Cancel: a CancelToken may be set from any thread; the transfer ends soon
// after with Error::kCancelled. The progress callback runs on the thread of
// the transfer.
//
// Nothing here writes a log. The trace hook (SetTrace) is told one line per
// request with the method, the address without user information, and the
// outcome; user names, passwords, header values and bodies never appear in it.
//
// Threads: requests may run on any number of threads at once; the library's
// global set-up happens once, on first use.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Set from any thread to stop the transfers that hold it.
class CancelToken {
 public:
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  void Reset() { cancelled_.store(false, std::memory_order_relaxed); }
  bool IsCancelled() const { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
};

// Told of the bytes received so far and the total the server announced (0
// when it did not).
using ProgressFn = std::function<void(std::uint64_t received, std::uint64_t total)>;

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
  std::string user;      // with a password: basic or digest authentication
  std::string password;  // never traced
  // The server is known to take basic authentication (Response::basicAuthOnly):
  // the credentials go with the first request instead of after its challenge.
  bool basicAuthAtOnce = false;
  long connectTimeoutMs = 15000;
  long totalTimeoutMs = 120000;     // 0: no limit on the whole transfer
  long lowSpeedTimeoutMs = 30000;   // ends a transfer that receives nothing this long (0: never)
  int maxRedirects = 5;             // 0: redirects are not followed
  std::uint64_t maxBodyBytes = 16u * 1024u * 1024u;
  std::shared_ptr<CancelToken> cancel;
  ProgressFn progress;
};

enum class Error {
  kNone,         // the transfer finished (whatever the HTTP status)
  kBadAddress,   // empty address, bad form or a scheme other than http/https
  kResolve,      // the host name could not be resolved
  kConnect,      // no connection
  kTimeout,      // connect, total or low-speed time-out
  kTls,          // certificate or secure-channel failure
  kTooLarge,     // the body was longer than maxBodyBytes
  kCancelled,    // the cancel token was set
  kTruncated,    // the connection closed before the announced body was complete
  kRedirect,     // too many redirects, or a redirect to another scheme
  kFile,         // the download file could not be written or renamed
  kTransfer,     // any other failure
};

struct Response {
  Error error = Error::kBadAddress;
  std::string errorText;     // the reason, for people (never holds credentials)
  long status = 0;           // HTTP status of the final response; 0 when none came
  Headers headers;           // header lines of the final response, as sent
  std::string body;          // the body (empty for Download)
  std::string effectiveUrl;  // the address after redirects
  std::uint64_t bytesReceived = 0;
  bool basicAuthOnly = false;  // the server's challenge offered basic authentication and nothing else

  // The transfer finished and the status is 2xx.
  bool Ok() const { return error == Error::kNone && status >= 200 && status < 300; }
  // The first header of that name (compared without case), or empty.
  std::string Header(std::string_view name) const;
};

// "none", "bad-address", "resolve", "connect", "timeout", "tls", "too-large",
// "cancelled", "truncated", "redirect", "file", "transfer".
const char* ErrorName(Error error);

// The address to request: "https://" is put before an address without a
// scheme; empty when the address is empty, holds blanks or control
// characters, or has a scheme other than http or https.
std::string NormaliseUrl(std::string_view address);

// The address with any "user:password@" removed (for traces and messages).
std::string RedactUrl(std::string_view url);

Response Perform(const Request& request);

// Writes the body to linuxPath (see above). Response::body stays empty;
// bytesReceived counts what was written.
Response Download(const Request& request, const std::string& linuxPath);

// One line per request, e.g. "net GET https://example.test/v.txt 200 512 bytes".
using TraceHook = std::function<void(const std::string& line)>;
void SetTrace(TraceHook hook);

}  // namespace plat::net

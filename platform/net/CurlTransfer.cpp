// The web client's transport on libcurl, built as the module daymire-net.so
// that the program loads on its first request (Transfer.h).
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/net/Transfer.h"

namespace plat::net::detail {

namespace {

// Runs curl_global_init once per process, even when the first requests start on several threads at
// once.
void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Body callback. The limit is checked before anything is stored: with limit 1000, 900 bytes
// received and a 200-byte chunk, 1100 > 1000, so tooLarge is set and 0 is returned, which curl
// reports as a write error. bytesReceived grows only after a whole chunk is stored.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->response->bytesReceived + n > t->limit) {
    t->tooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  if (t->fd >= 0) {
    std::size_t done = 0;
    // write may store fewer bytes than asked, so the loop resumes at done; EINTR is retried, and
    // any other failure keeps its reason and returns 0.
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

// Called once per line: the status line, each header and the empty line that ends a block. That
// empty line, and any line without a colon or starting with one, is skipped.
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

// A non-zero return stops curl with CURLE_ABORTED_BY_CALLBACK, which MapCode turns into
// kCancelled; negative counts are passed on as 0.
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
    // OnBody returns 0 for two reasons, and its flags tell them apart.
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

// Uses one easy handle per transfer, run on the calling thread. errorBuffer is a local that curl
// writes into during perform, so it must outlive curl_easy_perform.
void Run(Transfer& t) {
  const Request& request = *t.request;
  Response& r = *t.response;
  GlobalInitOnce();
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.error = Error::kTransfer;
    r.errorText = "no transfer handle";
    return;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_URL, t.url.c_str());
  // Keeps curl from using signals for its time-outs, which is needed when transfers run on several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Limits the first address and every redirect to http and https; a redirect elsewhere fails with
  // CURLE_UNSUPPORTED_PROTOCOL.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
  if (request.lowSpeedTimeoutMs > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounded up to whole seconds, at least 1: 30000 ms gives 30, 1500 gives 2 and 1 gives 1. The
    // transfer ends when it stays below 1 byte per second for that long.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, (request.lowSpeedTimeoutMs + 999) / 1000));
  }
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Daymire");
  // Lets curl refuse a body whose announced size exceeds the limit; OnBody enforces the limit on
  // what actually arrives.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limit));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  // Without this OnProgress never runs, and a cancel would not be seen.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

  if (!request.user.empty() || !request.password.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
    // Basic alone is sent with the first request; with digest too, curl waits
    // for the server's challenge (one more round trip, the body sent twice).
    curl_easy_setopt(
        curl, CURLOPT_HTTPAUTH,
        static_cast<long>(request.basicAuthAtOnce ? CURLAUTH_BASIC : CURLAUTH_BASIC | CURLAUTH_DIGEST));
  }

  // GET without a body and HEAD use curl's own modes. Otherwise a POST with a body is a plain
  // post, and any other verb, or a bodiless POST, is named by CUSTOMREQUEST. The body goes along
  // unless the method is DELETE without one, so a PUT with an empty body sends length 0.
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
    // "Name;" is curl's form for a header with an empty value; "Name:" would remove the header
    // instead.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    headerList = curl_slist_append(headerList, line.c_str());
  }
  // Without this, a POSTFIELDS body would go out labelled as form data.
  if (!hasContentType && !request.body.empty()) {
    headerList = curl_slist_append(headerList, "Content-Type: application/octet-stream");
  }
  // An empty Expect header stops curl from waiting for 100 Continue before sending the body.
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
    // curl's detailed message comes first, and the code's generic text is used when the buffer
    // stayed empty.
    r.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  }
  long offered = 0;
  // True only when basic is the sole scheme offered: basic alone gives true, basic and digest give
  // false, and no challenge (0) gives false.
  if (curl_easy_getinfo(curl, CURLINFO_HTTPAUTH_AVAIL, &offered) == CURLE_OK)
    r.basicAuthOnly = (offered & CURLAUTH_BASIC) && !(offered & ~static_cast<long>(CURLAUTH_BASIC));
  curl_slist_free_all(headerList);
  curl_easy_cleanup(curl);
}

}  // namespace

}  // namespace plat::net::detail

// C linkage and default visibility let the loader find this by the plain name in kRunSymbol.
extern "C" __attribute__((visibility("default"))) void DaymireNetRun(plat::net::detail::Transfer& transfer) {
  plat::net::detail::Run(transfer);
}

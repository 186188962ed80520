// Requests to a CalDAV/CardDAV server for one account: the address the user
// gave, the user name and the password. The password goes only into the
// request's authentication; it is never part of an address, a message or a
// trace line (errors name the address without user information). It goes only
// to the origin (scheme, host and port) of the account's address: a request
// for an address on another origin, as a server may name one, is refused
// before anything is sent, and redirects never carry it to another host.
//
// Time: each request ends after kRequestLimitMs at most, and every request of
// the client after kRunLimitMs from its making (a server that trickles its
// answer cannot hold a sync for ever); SetTimeLimits sets other limits.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "integration/sync/DavMultistatus.h"
#include "platform/net/WebClient.h"

struct SyncAccount {
  std::string url;  // where discovery starts (the server, or a principal or collection on it)
  std::string user;
  std::string password;  // kept in memory only
};

struct DavResult {
  bool ok = false;    // the transfer finished with a 2xx status
  long status = 0;    // HTTP status, 0 when none came
  std::string error;  // for people, when not ok
  std::string body;
  std::string etag;      // the ETag header, when sent
  std::string location;  // the address after redirects
};

class CDavClient {
 public:
  // The largest answer taken (a report of a large calendar).
  static constexpr std::uint64_t kMaxAnswerBytes = 64u << 20;
  // How long a request may receive nothing before it fails.
  static constexpr long kQuietLimitMs = 180000;
  // The longest a request may take, and all requests of one client together.
  static constexpr long kRequestLimitMs = 10 * 60 * 1000;
  static constexpr long kRunLimitMs = 4 * 60 * 60 * 1000;

  explicit CDavClient(SyncAccount account);

  const SyncAccount& Account() const { return account_; }
  // scheme://host[:port] of the account's address, empty when it is not one.
  const std::string& Origin() const { return origin_; }
  // The address as the user gave it, without user information.
  const std::string& GivenUrl() const { return given_; }
  // The full address of a path or address the server wrote.
  std::string Resolve(std::string_view href) const;

  DavResult Send(const std::string& method, const std::string& href, std::string_view body = {},
                 const plat::net::Headers& headers = {}, std::uint64_t maxBytes = kMaxAnswerBytes);
  // PROPFIND or REPORT with an XML body and the given depth ("0", "1"),
  // expecting 207; the multistatus read into `out`. False with result.error.
  bool Multistatus(const std::string& method, const std::string& href, const std::string& depth,
                   const std::string& body, CDavMultistatus& out, DavResult& result);

  void SetCancel(std::shared_ptr<plat::net::CancelToken> cancel) { cancel_ = std::move(cancel); }
  // Whether the server answered a request with 401 (the user name or password refused).
  bool LoginRefused() const { return loginRefused_; }
  // The run's limit counts from this call.
  void SetTimeLimits(long requestMs, long runMs);

 private:
  SyncAccount account_;
  std::string given_;  // the address as given (for messages), without user information
  std::string origin_;
  long requestLimitMs_ = kRequestLimitMs;
  long runLimitMs_ = kRunLimitMs;
  std::chrono::steady_clock::time_point start_;
  std::shared_ptr<plat::net::CancelToken> cancel_;
  // The server took our basic authentication: later requests send it at once.
  bool basicAtOnce_ = false;
  bool loginRefused_ = false;
};

// The path of an address or href, percent-decoded, for comparing hrefs.
std::string HrefKey(std::string_view href);
// scheme://host[:port] in the form that tells origins apart: scheme and host
// in lower case, "localhost" as "127.0.0.1", no default port. Empty when the
// address has no scheme.
std::string OriginKey(std::string_view url);
// An address in the form that tells accounts apart: OriginKey, then the
// path's HrefKey with a final "/".
std::string AccountKey(std::string_view url);

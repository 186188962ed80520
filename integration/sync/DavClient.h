// Requests to a CalDAV/CardDAV server for one account: the address the user
// gave, the user name and the password. The password goes only into the
// request's authentication; it is never part of an address, a message or a
// trace line (errors name the address without user information).
#pragma once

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

  explicit CDavClient(SyncAccount account);

  const SyncAccount& Account() const { return account_; }
  // scheme://host[:port] of the account's address, empty when it is not one.
  const std::string& Origin() const { return origin_; }
  // The full address of a path or address the server wrote.
  std::string Resolve(std::string_view href) const;

  DavResult Send(const std::string& method, const std::string& href, std::string_view body = {},
                 const plat::net::Headers& headers = {}, std::uint64_t maxBytes = kMaxAnswerBytes);
  // PROPFIND or REPORT with an XML body and the given depth ("0", "1"),
  // expecting 207; the multistatus read into `out`. False with result.error.
  bool Multistatus(const std::string& method, const std::string& href, const std::string& depth,
                   const std::string& body, CDavMultistatus& out, DavResult& result);

  void SetCancel(std::shared_ptr<plat::net::CancelToken> cancel) { cancel_ = std::move(cancel); }

 private:
  SyncAccount account_;
  std::string origin_;
  std::shared_ptr<plat::net::CancelToken> cancel_;
  // The server took our basic authentication: later requests send it at once.
  bool basicAtOnce_ = false;
};

// The path of an address or href, percent-decoded, for comparing hrefs.
std::string HrefKey(std::string_view href);

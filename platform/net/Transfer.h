// What the web client hands to its transport, the module daymire-net.so
// (CurlTransfer.cpp), which alone links libcurl and its libraries: the
// program loads it on its first request (WebModule.cpp), so a start that sends
// nothing loads none of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/WebClient.h"

namespace plat::net::detail {

// One request's transfer: the body goes to memory (with a limit) or to a file
// descriptor.
struct Transfer {
  const Request* request = nullptr;
  Response* response = nullptr;
  std::string url;  // the request's address, normalised and checked
  std::uint64_t limit = 0;
  bool tooLarge = false;
  int fd = -1;  // >= 0: write the body here
  bool fileFailed = false;
  std::string fileError;
};

// The module's one entry (exported as kRunSymbol): runs the transfer and
// fills its response.
using RunFn = void (*)(Transfer& transfer);
inline constexpr const char* kRunSymbol = "DaymireNetRun";

// ASCII letters compared without case.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The run function of the first of places that loads as the module; null,
// with the reason for each place in error, when none does.
RunFn LoadTransport(const std::vector<std::string>& places, std::string& error);
// The transport, loaded on first use from where the program's module is
// installed or built; null, with the reason in error, when it cannot be.
RunFn LoadedTransport(std::string& error);

}  // namespace plat::net::detail

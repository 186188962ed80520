// Fuzzes the reader of a WebDAV server's multistatus answers: arbitrary bytes
// as the body of a PROPFIND or REPORT reply, then every response's properties
// read as the sync does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "integration/sync/DavMultistatus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CDavMultistatus answer;
  std::string error;
  if (!answer.Parse(std::string_view(reinterpret_cast<const char*>(data), size), error)) return 0;
  std::size_t seen = answer.SyncToken().size();
  for (const DavResponse& r : answer.Responses()) {
    seen += r.href.size() + r.PropText(kDavNs, "getetag").size() + r.PropText(kCalDavNs, "calendar-data").size();
    if (r.Prop(kDavNs, "resourcetype")) ++seen;
  }
  return seen == static_cast<std::size_t>(-1) ? 1 : 0;
}

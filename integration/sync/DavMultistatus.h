// The answer of a WebDAV PROPFIND or REPORT (207 Multi-Status): one response
// per resource, with its status or its properties grouped by status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/Xml.h"

inline constexpr char kDavNs[] = "DAV:";
inline constexpr char kCalDavNs[] = "urn:ietf:params:xml:ns:caldav";
inline constexpr char kCardDavNs[] = "urn:ietf:params:xml:ns:carddav";
inline constexpr char kCalServerNs[] = "http://calendarserver.org/ns/";

struct DavResponse {
  std::string href;  // as the server wrote it
  int status = 0;    // of the response itself (e.g. 404 for a removed member), 0 when by propstat
  // Properties the server found (propstat 200), as elements.
  std::vector<plat::xml::Element> props;

  const plat::xml::Element* Prop(std::string_view ns, std::string_view name) const;
  std::string PropText(std::string_view ns, std::string_view name) const;
};

class CDavMultistatus {
 public:
  // False with a reason when the body is not a multistatus document.
  bool Parse(std::string_view body, std::string& error);

  const std::vector<DavResponse>& Responses() const { return responses_; }
  // The sync-token of a sync-collection report, empty when none.
  const std::string& SyncToken() const { return syncToken_; }

 private:
  std::vector<DavResponse> responses_;
  std::string syncToken_;
};

// "HTTP/1.1 404 Not Found" -> 404; 0 when it does not read.
int StatusOfLine(std::string_view line);

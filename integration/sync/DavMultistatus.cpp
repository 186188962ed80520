/*
 * Reads a 207 multistatus body into one DavResponse per response element. Each keeps its trimmed
 * href, its own status line and the properties of its 2xx propstats, and the report's sync-token
 * is kept alongside. Prop and PropText look properties up by namespace and name.
 */
#include "integration/sync/DavMultistatus.h"

#include <cstdlib>

namespace xml = plat::xml;

// Returns the first match. The pointer points into props and is valid while the response and its
// props are unchanged.
const xml::Element* DavResponse::Prop(std::string_view ns, std::string_view name) const {
  for (const xml::Element& p : props)
    if (p.Is(ns, name)) return &p;
  return nullptr;
}

std::string DavResponse::PropText(std::string_view ns, std::string_view name) const {
  const xml::Element* p = Prop(ns, name);
  return p ? p->text : std::string();
}

// The three characters after the first space must be digits. "HTTP/1.1 207 Multi-Status" gives
// 207, and "HTTP/1.1 20" gives 0.
int StatusOfLine(std::string_view line) {
  const std::size_t sp = line.find(' ');
  if (sp == std::string_view::npos || sp + 4 > line.size()) return 0;
  int code = 0;
  for (std::size_t i = sp + 1; i < sp + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    code = code * 10 + (line[i] - '0');
  }
  return code;
}

bool CDavMultistatus::Parse(std::string_view body, std::string& error) {
  // Cleared first, so a failed parse leaves no responses and no token.
  responses_.clear();
  syncToken_.clear();
  xml::Element root;
  if (!xml::Parse(body, root, error)) return false;
  if (!root.Is(kDavNs, "multistatus")) {
    error = "the answer is a \"" + root.name + "\" document, not a multistatus";
    return false;
  }
  for (const xml::Element& r : root.children) {
    if (!r.Is(kDavNs, "response")) continue;
    DavResponse out;
    const std::string href = r.ChildText(kDavNs, "href");
    std::size_t b = href.find_first_not_of(" \t\r\n");
    std::size_t e = href.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) {
      error = "a response without an address";
      return false;
    }
    out.href = href.substr(b, e - b + 1);
    if (const xml::Element* s = r.Child(kDavNs, "status")) out.status = StatusOfLine(s->text);
    for (const xml::Element* ps : r.Children(kDavNs, "propstat")) {
      const int status = StatusOfLine(ps->ChildText(kDavNs, "status"));
      // A property in a 404 propstat, which the server does not have, is left out, so Prop returns
      // null for it.
      if (status < 200 || status >= 300) continue;
      if (const xml::Element* prop = ps->Child(kDavNs, "prop"))
        for (const xml::Element& p : prop->children) out.props.push_back(p);
    }
    responses_.push_back(std::move(out));
  }
  const std::string token = root.ChildText(kDavNs, "sync-token");
  std::size_t b = token.find_first_not_of(" \t\r\n");
  if (b != std::string::npos) syncToken_ = token.substr(b, token.find_last_not_of(" \t\r\n") - b + 1);
  return true;
}

/*
 * Finds an account's collections through the CDavClient it is given, in a fixed order.
 * FindPrincipal looks for the current-user-principal at several addresses. Discover then asks the
 * principal for its calendar and address-book homes. ListCollections lists each home with a
 * depth-1 PROPFIND and keeps members that are calendars holding events or to-dos, or address
 * books. MakeCollection sends an MKCOL for an address book or an MKCALENDAR for one component.
 * Every request goes through the client, so its origin and time rules hold here too.
 */
#include "integration/sync/DavDiscovery.h"

#include <set>

namespace xml = plat::xml;

namespace {

// Asked at depth 0 of each candidate address; only current-user-principal is read from the answer.
const char kPrincipalBody[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:current-user-principal/><d:resourcetype/></d:prop></d:propfind>";

const char kHomesBody[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
    "xmlns:a=\"urn:ietf:params:xml:ns:carddav\"><d:prop><c:calendar-home-set/><a:addressbook-home-set/>"
    "</d:prop></d:propfind>";

// The supported-report-set is requested here so that OffersSyncReports can read it without a
// separate request per collection.
const char kCollectionsBody[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop><d:resourcetype/>"
    "<d:displayname/><c:supported-calendar-component-set/><d:supported-report-set/></d:prop></d:propfind>";

// Whether the collection offers sync-collection reports (sync tokens). Asked of
// the report set, not by the token itself: a server may work out a token from
// every member of the collection, so asking for it on each run costs time.
bool OffersSyncReports(const DavResponse& resp) {
  // True when some supported-report holds a report element with a sync-collection child; a missing
  // set counts as no.
  const xml::Element* set = resp.Prop(kDavNs, "supported-report-set");
  if (!set) return false;
  for (const xml::Element* supported : set->Children(kDavNs, "supported-report")) {
    const xml::Element* report = supported->Child(kDavNs, "report");
    if (report && report->Child(kDavNs, "sync-collection")) return true;
  }
  return false;
}

// Trimmed text of the prop's DAV href child, empty when the prop is missing or the href is blank.
std::string HrefIn(const xml::Element* prop) {
  if (!prop) return {};
  const std::string h = prop->ChildText(kDavNs, "href");
  const std::size_t b = h.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return h.substr(b, h.find_last_not_of(" \t\r\n") - b + 1);
}

// An empty href would become "/"; callers pass only non-empty ones.
std::string WithSlash(std::string href) {
  if (href.empty() || href.back() != '/') href += '/';
  return href;
}

}  // namespace

bool CDavDiscovery::FindPrincipal(std::string& principal, std::string& error) {
  const std::string origin = client_.Origin();
  if (origin.empty()) {
    error = "\"" + client_.GivenUrl() + "\" is not an http or https address";
    return false;
  }
  // Tried in this order: the given address, the two well-known addresses, then the server root.
  std::vector<std::string> tries = {client_.Account().url, origin + "/.well-known/caldav",
                                    origin + "/.well-known/carddav", origin + "/"};
  std::string first;
  for (const std::string& at : tries) {
    CDavMultistatus ms;
    DavResult r;
    if (!client_.Multistatus("PROPFIND", at, "0", kPrincipalBody, ms, r)) {
      // A refused password or a broken answer is the answer; only a missing
      // address sends us on to the next place.
      if (r.status == 401 || r.status == 403 || r.status == 0 || r.status == 207) {
        error = r.error;
        return false;
      }
      // Only the first failure is kept, as the message for when no place names a principal.
      if (first.empty()) first = r.error;
      continue;
    }
    // A readable answer that lacks the property also moves on to the next place.
    for (const DavResponse& resp : ms.Responses()) {
      const std::string p = HrefIn(resp.Prop(kDavNs, "current-user-principal"));
      if (!p.empty()) {
        principal = p;
        return true;
      }
    }
  }
  error = first.empty() ? "the server names no principal for this account (is it a CalDAV/CardDAV server?)"
                        : first;
  return false;
}

bool CDavDiscovery::Discover(DavAccountInfo& out, std::string& error) {
  out = DavAccountInfo();
  if (!FindPrincipal(out.principal, error)) return false;
  CDavMultistatus ms;
  DavResult r;
  if (!client_.Multistatus("PROPFIND", out.principal, "0", kHomesBody, ms, r)) {
    error = r.error;
    return false;
  }
  // For each home, the first response that names one wins.
  for (const DavResponse& resp : ms.Responses()) {
    if (out.calendarHome.empty()) out.calendarHome = HrefIn(resp.Prop(kCalDavNs, "calendar-home-set"));
    if (out.addressBookHome.empty())
      out.addressBookHome = HrefIn(resp.Prop(kCardDavNs, "addressbook-home-set"));
  }
  // One home is enough, so an account with only calendars or only address books is accepted.
  if (out.calendarHome.empty() && out.addressBookHome.empty()) {
    error = "the server offers this account neither calendars nor address books";
    return false;
  }
  // A final slash lets the homes set in ListCollections merge a shared home written with and
  // without one.
  if (!out.calendarHome.empty()) out.calendarHome = WithSlash(out.calendarHome);
  if (!out.addressBookHome.empty()) out.addressBookHome = WithSlash(out.addressBookHome);
  return ListCollections(out, error);
}

bool CDavDiscovery::ListCollections(DavAccountInfo& info, std::string& error) {
  info.collections.clear();
  // The set asks a shared home only once. seen holds decoded paths of collections already taken.
  std::set<std::string> homes, seen;
  for (const std::string& h : {info.calendarHome, info.addressBookHome})
    if (!h.empty()) homes.insert(h);
  for (const std::string& home : homes) {
    CDavMultistatus ms;
    DavResult r;
    // A failing home ends the listing with its error; collections gathered from earlier homes stay
    // in info.
    if (!client_.Multistatus("PROPFIND", home, "1", kCollectionsBody, ms, r)) {
      error = r.error;
      return false;
    }
    for (const DavResponse& resp : ms.Responses()) {
      const xml::Element* type = resp.Prop(kDavNs, "resourcetype");
      // A plain collection, such as the home itself in a depth-1 answer, reaches the final else
      // and is skipped.
      if (!type) continue;
      DavCollection c;
      c.href = WithSlash(resp.href);
      // Collections are compared by decoded path, so "/c/a%40b/" and "/c/a@b/" count once, even
      // across both homes. The path is recorded before the type checks.
      if (!seen.insert(HrefKey(c.href)).second) continue;
      c.name = resp.PropText(kDavNs, "displayname");
      c.syncable = OffersSyncReports(resp);
      if (type->Child(kCalDavNs, "calendar")) {
        const xml::Element* set = resp.Prop(kCalDavNs, "supported-calendar-component-set");
        // A missing component set is taken as both. A set naming neither, such as VJOURNAL only,
        // drops the collection.
        if (!set) {
          c.events = c.todos = true;
        } else {
          for (const xml::Element* comp : set->Children(kCalDavNs, "comp")) {
            const std::string n = comp->Attribute("name");
            if (n == "VEVENT") c.events = true;
            if (n == "VTODO") c.todos = true;
          }
          if (!c.events && !c.todos) continue;
        }
      } else if (type->Child(kCardDavNs, "addressbook")) {
        c.contacts = true;
      } else {
        continue;
      }
      info.collections.push_back(c);
    }
  }
  return true;
}

bool CDavDiscovery::MakeCollection(const std::string& href, bool addressBook, const std::string& component,
                                   const std::string& name, std::string& error) {
  std::string body;
  DavResult r;
  // An address book is made with an extended MKCOL that sets its resourcetype, and a calendar with
  // MKCALENDAR and one component. The display name is XML-escaped in both.
  if (addressBook) {
    body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<d:mkcol xmlns:d=\"DAV:\" xmlns:a=\"urn:ietf:params:xml:ns:carddav\"><d:set><d:prop>"
        "<d:resourcetype><d:collection/><a:addressbook/></d:resourcetype>"
        "<d:displayname>" +
        xml::Escape(name) + "</d:displayname></d:prop></d:set></d:mkcol>";
    r = client_.Send("MKCOL", href, body, {{"Content-Type", "application/xml; charset=utf-8"}});
  } else {
    body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop>"
        "<d:displayname>" +
        xml::Escape(name) +
        "</d:displayname>"
        "<c:supported-calendar-component-set><c:comp name=\"" +
        component +
        "\"/>"
        "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>";
    r = client_.Send("MKCALENDAR", href, body, {{"Content-Type", "application/xml; charset=utf-8"}});
  }
  // Any 2xx counts as made.
  if (!r.ok) error = r.error;
  return r.ok;
}

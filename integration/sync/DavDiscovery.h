// Finding an account's calendars and address books: the principal from the
// address the user gave or the server's well-known addresses (/.well-known/
// caldav, /.well-known/carddav), its calendar and address-book homes, and the
// collections in them with what each holds and whether it offers sync tokens.
#pragma once

#include <string>
#include <vector>

#include "integration/sync/DavClient.h"

struct DavCollection {
  std::string href;  // as the server wrote it, ending in "/"
  std::string name;  // display name, may be empty
  bool events = false, todos = false, contacts = false;
  bool syncable = false;  // offers a sync-token (sync-collection reports)
};

struct DavAccountInfo {
  std::string principal;
  std::string calendarHome, addressBookHome;
  std::vector<DavCollection> collections;
};

class CDavDiscovery {
 public:
  explicit CDavDiscovery(CDavClient& client) : client_(client) {}
  // False with a reason (the server's error, an address that is no CalDAV or
  // CardDAV server, a wrong password).
  bool Discover(DavAccountInfo& out, std::string& error);
  // Reads the collections of the homes again (after one was made).
  bool ListCollections(DavAccountInfo& info, std::string& error);
  // Makes a calendar for events or to-dos, or an address book, under its home.
  bool MakeCollection(const std::string& href, bool addressBook, const std::string& component,
                      const std::string& name, std::string& error);

 private:
  bool FindPrincipal(std::string& principal, std::string& error);
  CDavClient& client_;
};

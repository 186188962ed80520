// What the sync remembers between runs, in the device root's file
// "\Program Files\Daymire\sync.dat": the account (address and user name, and
// the path of the file that holds the password: never the password), the
// collection used for each kind with its sync-token, and the resources each
// collection held when both sides last agreed (so that an item deleted here
// is deleted on the server too). The file is written whole (aside, then
// renamed) after each collection; what each item knows of the server is kept
// with the item in the store (SyncTags.h).
//
//   daymire-sync<TAB>1
//   url<TAB>https://example.org/dav/
//   user<TAB>anna
//   password-file<TAB>/home/anna/.config/dav-password
//   principal<TAB>http://127.0.0.1:5232/anna/
//   collection<TAB>events|tasks|contacts<TAB>HREF<TAB>TOKEN<TAB>CHANGE
//   known<TAB>COLLECTION-HREF<TAB>ITEM-HREF<TAB>ETAG
//
// "principal" is the account's principal as discovery found it (in the normal
// form of AccountKey): the same account reached by another spelling of its
// address is known by it. A "known" line without an ETag (files of the first
// release; resources about to be sent) stands for whatever version the
// server holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct SyncCollectionState {
  std::string href;
  std::string token;  // empty: none yet
  // The store's last change number when the collection's items were last
  // looked at: items changed since are looked at again. -1: never (all are).
  std::int64_t checkedChange = -1;
};

class CSyncState {
 public:
  // The default place: "\Program Files\Daymire\sync.dat" of the device root.
  static std::u16string DefaultPath();

  // A missing file is an empty state (true); a file that does not read gives
  // false with a reason and leaves the state empty.
  bool Load(const std::u16string& path, std::string& error);
  bool Save(const std::u16string& path, std::string& error) const;

  // The first line of a password file (a host path). False with a reason that
  // names the file, never its content.
  static bool ReadPassword(const std::string& path, std::string& password, std::string& error);

  std::string url, user, passwordFile, principal;
  std::map<std::string, SyncCollectionState> collections;  // by role: "events", "tasks", "contacts"
  // collection href key -> item href key -> the ETag both sides agreed on ("": unknown)
  std::map<std::string, std::map<std::string, std::string>> known;
};

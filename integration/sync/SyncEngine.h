// Two-way synchronisation of the PIM store with a CalDAV/CardDAV server:
// appointments (VEVENT) and tasks (VTODO) with a calendar each (one calendar
// may hold both), contacts with an address book. Missing collections are
// made on the server.
//
// One run, per collection:
//  0. What is here: one quick look at the folder (Store::ScanFolder). An item
//     changed here since both sides last agreed is told by its fingerprint
//     (SyncFingerprint); only items the store changed since the last run's
//     look (their change number) are loaded to work it out.
//  1. What changed on the server: a sync-collection report from the last
//     sync-token where the collection offers tokens, else the members' ETags
//     against those each item keeps. A resource whose ETag is the one an item
//     here keeps is in step (our own PUT, say); one that both sides held at
//     the last agreement (the state's known resources) and that is no longer
//     here was deleted here: it is not fetched but deleted there in 4, unless
//     its ETag shows that the server changed it since.
//  2. The changed resources are fetched (multiget reports) and checked; any
//     failure here (an error answer, garbage, an item over kMaxItemBytes)
//     ends the run before anything is changed here.
//  3. They are stored, each with its place, ETag and fingerprint in the same
//     store transaction (batches of kBatchItems). An item here with the same
//     UID and the same content (SyncContent.h) is in step: only what it knows
//     of the server changes. An item changed on both sides takes the
//     server's version; ours is kept as a copy marked as a conflict
//     (kTagSyncConflict, category "Conflict"), reported, and sent as a new
//     item. An item deleted on the server is deleted here unless it was
//     changed here, in which case it is kept and sent again.
//  4. Items never sent get their UID and resource name, in the store and in
//     the state's known resources, before the first PUT. Items new or changed
//     here are then sent (PUT with If-None-Match or If-Match, so a resource
//     changed on the server meanwhile is never overwritten: it is fetched and
//     treated as in 3); an item the server refuses for its size is named in
//     the report and left; items deleted here are deleted there. An item
//     another program wrote goes back merged into the server's text of it
//     (SyncUpload), so what this device does not hold of it stays there.
//  5. The collection's new sync-token, the store's change number of step 0
//     and the collection's resources with their ETags go into the state
//     file, written whole.
// An interrupted run (a cancel, a lost connection, a killed process) leaves
// every item either as it was or stored with what it knows of the server, so
// the next run carries on without duplicates, lost changes or deletes undone.
//
// While it runs the process is marked as synchronising (SyncMark), so a
// running program holds back its reaction to each change and takes them in
// at the end; every change reaches it through the store's notifications.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "integration/sync/DavClient.h"
#include "integration/sync/DavDiscovery.h"
#include "integration/sync/SyncState.h"
#include "platform/store/Store.h"

struct SyncReport {
  bool ok = false;
  std::string error;                     // why the run failed (never holds the password)
  std::vector<std::string> collections;  // "events<TAB>HREF"
  int received = 0;                      // items stored from the server (new or changed)
  int deletedHere = 0;                   // items deleted here because the server deleted them
  int sent = 0;                          // items sent to the server (new or changed)
  int deletedThere = 0;                  // resources deleted on the server because they were deleted here
  std::vector<std::string> conflicts;    // "UID<TAB>copy id" of items changed on both sides
  std::vector<std::string> notes;        // resources that could not be read, items kept ...
  bool loginRefused = false;             // the server refused the user name or password (401)
};

// How far a run is: items received (stored or deleted here) and sent (sent
// or deleted there) of all it found to do so far; the total grows as each
// collection is looked at.
struct SyncProgress {
  int received = 0;
  int sent = 0;
  int total = 0;
};

// A fingerprint of an item's content (its properties, pattern, exceptions,
// recipients; not what it keeps of the server, nor its revision number).
std::string SyncFingerprint(const plat::store::Item& item);

class CSyncEngine {
 public:
  static constexpr std::size_t kBatchItems = 200;
  static constexpr std::size_t kMultigetItems = 100;
  static constexpr std::size_t kMaxItemBytes = 4u << 20;

  CSyncEngine(plat::store::Store& store, SyncAccount account, std::u16string statePath);

  // Set from any thread to stop the run soon (it then fails with "cancelled").
  void SetCancel(std::shared_ptr<plat::net::CancelToken> cancel);
  // Other limits than CDavClient's for one request and the whole run (from this call).
  void SetTimeLimits(long requestMs, long runMs) { client_.SetTimeLimits(requestMs, runMs); }
  // Told of each request before it is sent ("PUT /anna/calendar/x.ics").
  void SetProgress(std::function<void(const std::string&)> progress) { progress_ = std::move(progress); }
  // Told on the run's thread whenever an item was received or sent, or more
  // were found to do.
  void SetItemProgress(std::function<void(const SyncProgress&)> progress) {
    itemProgress_ = std::move(progress);
  }
  // The password file's path to remember in the state (not the password).
  void SetPasswordFile(std::string path) { passwordFile_ = std::move(path); }

  bool Run(SyncReport& report);

 private:
  struct Local;
  struct Remote;
  class Pass;
  bool RunAll(SyncReport& report);
  plat::store::Store& store_;
  CDavClient client_;
  std::u16string statePath_;
  std::string passwordFile_;
  std::shared_ptr<plat::net::CancelToken> cancel_;
  std::function<void(const std::string&)> progress_;
  std::function<void(const SyncProgress&)> itemProgress_;
  int itemsTotal_ = 0;
};

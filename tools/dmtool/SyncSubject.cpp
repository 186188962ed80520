// dmtool sync: two-way synchronisation of the device root's appointments,
// tasks and contacts with a CalDAV/CardDAV server.
//
//   sync [--url URL] [--user NAME] [--password-file FILE]
//       Without --url the account of the last sync is used (its address,
//       user and password file, as an absolute path, are kept in
//       "\Program Files\Daymire\sync.dat"; the password itself never is).
//       Without a password file, the password the desktop's secret service
//       keeps for the account (the program keeps it there) is used. Prints one
//       "collection<TAB>ROLE<TAB> PATH" per collection, then "received", "deleted-here", "sent",
//       "deleted-there", "conflicts" with their counts, one
//       "conflict<TAB>UID<TAB>COPY-ID" per item changed on both sides (the
//       server's version won; the copy keeps ours) and one "note<TAB>..." per
//       resource left alone.
//
// The device is marked as synchronising while it runs. Exit code 1 when the
// sync fails (the reason on standard error; what was done before the failure
// is consistent and the next run carries on), 2 for bad arguments.
#include <cstdio>
#include <filesystem>
#include <string>

#include "integration/sync/SyncEngine.h"
#include "integration/sync/SyncPassword.h"
#include "pim/PimConnection.h"
#include "tools/dmtool/Subcommand.h"

namespace {

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

int RunSync(const dmtool::GlobalOptions& options, const dmtool::Args& args) {
  if (const int rc = dmtool::NeedRoot(options, "sync"); rc != 0) return rc;
  std::string url, user, passwordFile;
  bool haveUser = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--url" && dmtool::TakeValue(args, i, url)) continue;
    if (args[i] == "--user" && dmtool::TakeValue(args, i, user)) {
      haveUser = true;
      continue;
    }
    if (args[i] == "--password-file" && dmtool::TakeValue(args, i, passwordFile)) continue;
    if (args[i] == "--password")
      return dmtool::UsageError(
          "sync: give the password in a file (--password-file), never on the command line");
    return dmtool::UsageError("sync: unexpected " + args[i]);
  }
  CSyncState state;
  std::string error;
  const std::u16string statePath = CSyncState::DefaultPath();
  if (!state.Load(statePath, error)) {
    std::fprintf(stderr, "dmtool: sync: %s\n", error.c_str());
    return 1;
  }
  // Kept as an absolute path: a later sync may run from another folder.
  if (!passwordFile.empty()) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(passwordFile, ec);
    if (!ec) passwordFile = absolute.lexically_normal().string();
  }
  if (url.empty()) {
    url = state.url;
    if (!haveUser) user = state.user;
    if (passwordFile.empty()) passwordFile = state.passwordFile;
  }
  if (url.empty()) return dmtool::UsageError("sync needs --url URL (no earlier sync to carry on)");
  SyncAccount account;
  account.url = url;
  account.user = user;
  if (!passwordFile.empty() && !CSyncState::ReadPassword(passwordFile, account.password, error)) {
    std::fprintf(stderr, "dmtool: sync: %s\n", error.c_str());
    return 1;
  }
  if (passwordFile.empty()) CSyncPassword::Find(url, user, {}, account.password, error);  // none: none is sent
  CPimConnection c;
  if (!c.Logon(nullptr, false, nullptr, 0, nullptr) || !c.GetStore()) {
    std::fprintf(stderr, "dmtool: sync: cannot open the store: %s\n", c.LogonStatus().message.c_str());
    return 1;
  }
  CSyncEngine engine(*c.GetStore(), account, statePath);
  engine.SetPasswordFile(passwordFile);
  SyncReport r;
  const bool ok = engine.Run(r);
  for (const std::string& coll : r.collections) std::printf("collection\t%s\n", coll.c_str());
  std::printf("received\t%d\ndeleted-here\t%d\nsent\t%d\ndeleted-there\t%d\nconflicts\t%zu\n", r.received,
              r.deletedHere, r.sent, r.deletedThere, r.conflicts.size());
  for (const std::string& k : r.conflicts) std::printf("conflict\t%s\n", k.c_str());
  for (const std::string& n : r.notes) std::printf("note\t%s\n", OneLine(n).c_str());
  if (!ok) {
    std::fprintf(stderr, "dmtool: sync: %s\n", r.error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

DMTOOL_SUBJECT("sync",
               "[--url URL] [--user NAME] [--password-file FILE]: two-way sync with a CalDAV/CardDAV server",
               RunSync);

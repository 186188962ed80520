// The Sync command of the program's menu. Chosen while a sync runs, it
// cancels it. Otherwise it syncs with the account set up (by an earlier Sync
// or by `dmtool sync`), asking for the account in CSyncAccountDlg when none
// is set up, when no password is kept for it (neither in the desktop's
// secret service nor in a readable password file), or when the server
// refused the password (then with that reason). While it runs, a status line
// over the bottom of the view shows the items received and sent of the
// total; at the end a message gives the report (the last progress stays
// under it until it is answered) or the failure.
//
// Threads: the window thread (the runner's thread posts kMsgSyncProgress and
// kMsgSyncEnded to the main window, which hands them here).
#pragma once

#include <functional>
#include <string>

#include "app/SyncRunner.h"
#include "platform/window/Window.h"

class CSyncCommand {
 public:
  using TraceFn = std::function<void(const std::string&)>;
  explicit CSyncCommand(TraceFn trace) : trace_(std::move(trace)) {}
  CSyncCommand(const CSyncCommand&) = delete;
  CSyncCommand& operator=(const CSyncCommand&) = delete;

  // Sync chosen (store: null when it is not open).
  void Choose(plat::store::Store* store, plat::ui::WindowId main);
  void OnProgress(plat::ui::WindowId main);
  void OnEnded(plat::store::Store* store, plat::ui::WindowId main);

  // The status line, while it shows (for tests).
  plat::ui::WindowId StatusLine() const { return status_; }

 private:
  // Asks for the account; false when the user cancelled.
  bool Ask(plat::ui::WindowId main, const std::u16string& reason, SyncLogin& login);
  void Start(plat::store::Store* store, plat::ui::WindowId main, const SyncLogin* typed);
  void ShowStatus(plat::ui::WindowId main, const std::u16string& text);
  void ShowProgress(plat::ui::WindowId main, const SyncProgress& progress);
  void HideStatus();
  void Failed(plat::ui::WindowId main, const std::string& why);

  TraceFn trace_;
  CSyncRunner runner_;
  plat::ui::WindowId status_;
};

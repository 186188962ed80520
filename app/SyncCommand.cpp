/*
 * Runs the Sync command through a CSyncRunner and shows a status strip along the bottom of the
 * main window. Choose cancels a running sync, starts one with the kept account, or asks for an
 * account first. Start hands the store and login to the runner and shows the strip. OnProgress
 * rewrites the strip from the runner's progress. OnEnded finishes the runner, then asks for a
 * password and starts again, reports a failure, or shows the counts; status_ holds the strip
 * between these calls.
 */
#include "app/SyncCommand.h"

#include "base/Language.h"
#include "base/Log.h"
#include "base/Message.h"
#include "base/StringIds.h"
#include "integration/dialogs/SyncAccountDlg.h"
#include "platform/controls/Controls.h"
#include "platform/controls/MessageBoxStyle.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Text.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "views/MessageBoxes.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

constexpr char16_t kStatusClass[] = u"DM:SyncStatus";
constexpr gdi::ColorRef kStatusBack = 0x00603010;  // dark blue
constexpr int kStatusPadding = 2;                  // design pixels above and below the text

std::u16string T(std::uint32_t id, const char16_t* fallback) { return LoadText(id, fallback).c_str(); }

// Every message except Paint goes to the default procedure. The strip fills its client area with
// kStatusBack and draws its window text in white on one line, centred vertically, inset Scaled(3)
// on both sides and cut with an ellipsis.
std::intptr_t StatusProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  if (m != ui::msg::Paint) return ui::DefaultProc(w, m, wp, lp);
  ui::PaintScope scope(w);
  gdi::Dc& dc = scope.dc();
  const ui::Rect r = ui::ClientRect(w);
  dc.FillRect(r, kStatusBack);
  dc.SetBkMode(gdi::BkMode::Transparent);
  dc.SetTextColor(gdi::kWhite);
  dc.SelectFont(ui::ControlsFont());
  const int in = ui::Scaled(3);
  dc.DrawText(ui::Text(w), ui::Rect{r.left + in, r.top, r.right - in, r.bottom},
              gdi::TextFlags::SingleLine | gdi::TextFlags::VCenter | gdi::TextFlags::EndEllipsis);
  return 0;
}

}  // namespace

void CSyncCommand::Choose(plat::store::Store* store, ui::WindowId main) {
  if (runner_.Running()) {
    runner_.Cancel();  // Sync again while one runs: it stops
    trace_("sync: cancel asked");
    return;
  }
  std::string url, user, error;
  // A failed read of the kept account stops with the warning box; an empty address means no
  // account is kept, so one is asked for.
  if (!CSyncRunner::LastAccount(url, user, error)) {
    Failed(main, error);
    return;
  }
  if (!url.empty()) {
    // A null login lets the runner use the kept account.
    Start(store, main, nullptr);
    return;
  }
  SyncLogin login;
  if (!Ask(main,
           T(kStrSyncAskAccount,
             u"Enter the address of your calendar server, your user name and your password."),
           login))
    return;
  Start(store, main, &login);
}

bool CSyncCommand::Ask(ui::WindowId main, const std::u16string& reason, SyncLogin& login) {
  // The dialog opens with the login's address and user and an empty password; any result other
  // than 1 counts as not given.
  CSyncAccountDlg::Fields fields{plat::FromUtf8(login.url), plat::FromUtf8(login.user), {}};
  trace_("sync: account asked");
  if (CSyncAccountDlg::Run(main, fields, reason) != 1) {
    trace_("sync: not started: the account was not given");
    return false;
  }
  login = SyncLogin{plat::ToUtf8(fields.address), plat::ToUtf8(fields.user), plat::ToUtf8(fields.password)};
  return true;
}

void CSyncCommand::Start(plat::store::Store* store, ui::WindowId main, const SyncLogin* typed) {
  // This default is the message when store is null; otherwise runner_.Start sets error when it
  // fails.
  std::string error = "the store is not open";
  if (store && runner_.Start(*store, main, typed, error)) {
    LogText(u"Sync started.");
    trace_("sync: started");
    ShowStatus(main, T(kStrSyncStarting, u"Sync: asking the server..."));
    return;
  }
  Failed(main, error);
}

void CSyncCommand::OnProgress(ui::WindowId main) {
  const SyncProgress p = runner_.Progress();
  // Once the runner has stopped, a late progress call changes nothing on screen.
  if (!runner_.Running()) return;
  trace_("sync: progress " + std::to_string(p.received) + " " + std::to_string(p.sent) + " " +
         std::to_string(p.total));
  ShowProgress(main, p);
}

void CSyncCommand::ShowProgress(ui::WindowId main, const SyncProgress& p) {
  ShowStatus(main, plat::PrintToString(T(kStrSyncProgress, u"Sync: %d received, %d sent of %d").c_str(),
                                       p.received, p.sent, p.total));
}

void CSyncCommand::OnEnded(plat::store::Store* store, ui::WindowId main) {
  const SyncOutcome o = runner_.Finish();
  const SyncReport& r = o.report;
  // A failure hides the strip before any box appears; a success keeps it until the report is
  // answered.
  if (!r.ok) HideStatus();
  // A login problem asks again with the address and user filled in; the sync restarts only when
  // the dialog is answered, and a dismissed dialog ends without a box.
  if (o.askLogin) {
    trace_(std::string("sync: password asked: ") + (o.refused ? "refused" : "none kept"));
    LogText(plat::FromUtf8("Sync: the password is asked: " + r.error).c_str());
    SyncLogin login{o.url, o.user, {}};
    const std::u16string reason =
        o.refused
            ? T(kStrSyncRefused, u"The server did not accept the user name or password. Enter them again.")
            : T(kStrSyncAskPassword, u"Enter the password for this account.");
    if (Ask(main, reason, login)) Start(store, main, &login);
    return;
  }
  const std::string counts = "received " + std::to_string(r.received) + ", deleted here " +
                             std::to_string(r.deletedHere) + ", sent " + std::to_string(r.sent) +
                             ", deleted there " + std::to_string(r.deletedThere) + ", conflicts " +
                             std::to_string(r.conflicts.size());
  if (!r.ok) {
    LogText(plat::FromUtf8("Sync failed: " + r.error + " (" + counts + ").").c_str());
    trace_("sync: failed: " + r.error);
    if (r.error != "cancelled") Failed(main, r.error);  // a cancel is the user's own wish: no warning
    return;
  }
  LogText(plat::FromUtf8("Sync ended: " + counts + ".").c_str());
  trace_("sync: ended: " + counts + (o.notKept.empty() ? "" : "; password not kept"));
  std::u16string text = plat::PrintToString(
      T(kStrSyncEnded,
        u"The sync with %s ended: %d received, %d deleted here, %d sent, %d deleted there, %d "
        u"conflicts.")
          .c_str(),
      plat::FromUtf8(o.url).c_str(), r.received, r.deletedHere, r.sent, r.deletedThere,
      static_cast<int>(r.conflicts.size()));
  if (!o.notKept.empty())
    text += u"\n" + plat::PrintToString(T(kStrSyncNotKept,
                                          u"The password was used for this sync only and is not "
                                          u"kept (%s).")
                                            .c_str(),
                                        plat::FromUtf8(o.notKept).c_str());
  // The last progress stays under the report until it is answered.
  ShowProgress(main, runner_.Progress());
  ShowMessageText(MessageOwnerOf(main), text, T(kStrMenuSync, u"Sync"),
                  ui::mbstyle::Ok | ui::mbstyle::IconInformation);
  HideStatus();
}

void CSyncCommand::Failed(ui::WindowId main, const std::string& why) {
  LogText(plat::FromUtf8("Sync not started: " + why).c_str());
  trace_("sync: not started: " + why);
  // Every failure here is logged, traced and shown with the warning icon under the fixed caption.
  ShowMessageText(MessageOwnerOf(main),
                  T(kStrSyncFailed, u"The sync with the server failed:") + u"\n" + plat::FromUtf8(why),
                  u"Daymire", ui::mbstyle::Ok | ui::mbstyle::IconWarning);
}

void CSyncCommand::ShowStatus(ui::WindowId main, const std::u16string& text) {
  // The window class is defined once, on the first call.
  if (!ui::IsClassDefined(kStatusClass)) ui::DefineClass(ui::WindowClass{kStatusClass, StatusProc});
  const ui::Rect client = ui::ClientRect(main);
  // The strip's height is the controls font plus padding above and below. Example: a font height
  // of 14 with Scaled(2) at 4 gives 22.
  const int height = ui::ControlsFont()->Metrics().height + 2 * ui::Scaled(kStatusPadding);
  const ui::Rect where{client.left, client.bottom - height, client.right, client.bottom};
  // A strip that no longer exists is made again; a live one is moved to the current bottom edge,
  // given the new text and repainted.
  if (!status_ || !ui::Exists(status_)) {
    ui::WindowParams p;
    p.className = kStatusClass;
    p.style = ui::style::Child | ui::style::Visible;
    p.parent = main;
    p.rect = where;
    p.text = text;
    status_ = ui::MakeWindow(p);
  } else {
    ui::Place(status_, where);
    ui::SetText(status_, text);
    ui::Invalidate(status_);
  }
  // Raised to the top so other children of the main window cannot cover it.
  if (status_) ui::BringToTop(status_);
}

void CSyncCommand::HideStatus() {
  if (status_ && ui::Exists(status_)) ui::Destroy(status_);
  // The id is cleared even when the window was already gone, so the next ShowStatus makes a new
  // one.
  status_ = ui::WindowId{};
}

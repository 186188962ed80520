/*
 * Child list window around an item list painter. The input handlers reach the painter and its rows
 * only through WithData, which uses the owner's data lock without waiting and skips the work when
 * the lock is busy; paint and resize try the lock in the same way. Stylus down records the pressed
 * row and builds that row's hold menu under the lock; the menu exists only while tap-and-hold
 * recognition runs. Stylus up acts only when it lands on the same row: a task checkbox toggles
 * completion and posts kMsgTaskCompletion to the owner, and any other row is copied and passed to
 * open_ after the lock is released.
 */
#include "views/CalendarListWnd.h"

#include <optional>

#include "platform/controls/TapAndHold.h"
#include "platform/threads/CriticalSection.h"
#include "platform/window/Messages.h"
#include "views/DateTimeFormat.h"
#include "views/ViewDataGuard.h"
#include "views/ViewResources.h"

int SetRowTaskComplete(ListRow& row, double now) {
  const COutlookMobileTask* task = row.Task();
  if (!task) return -1;
  // The copy gets the new state. For example, an incomplete task gets a copy flagged complete,
  // dated now, and 1 is returned; a complete one gets NoDate and 0.
  auto copy = std::make_shared<COutlookMobileTask>(*task);
  const bool complete = !task->IsComplete();
  copy->SetFlag(kItemComplete, complete);
  copy->SetDateCompleted(complete ? now : NoDate);
  row.item = std::move(copy);
  return complete ? 1 : 0;
}

CCalendarListWnd::CCalendarListWnd(const CViewResources* resources) : painter_(resources) {}

template <typename Fn>
bool CCalendarListWnd::WithData(Fn&& fn) {
  // Without an owner there is no shared lock, so fn runs directly and always counts as run.
  if (!owner_) {
    fn();
    return true;
  }
  CViewDataGuard guard(owner_->DataLock());
  // When the lock is busy, fn does not run, and callers treat the false result as nothing read.
  if (!guard) return false;
  fn();
  return true;
}

bool CCalendarListWnd::Create(CView* owner, std::uint32_t style, std::uint32_t exStyle, int x, int y,
                              int width, int height, WindowId parent, int id) {
  owner_ = owner;
  // VScroll is added to whatever style the caller passes.
  if (!CWindow::Create(u"QV.MobileCalendarList", u"", style | plat::ui::style::VScroll, exStyle,
                       Rect::FromSize(x, y, width, height), parent, id, 0, plat::gdi::kWhite))
    return false;
  painter_.Bind(Handle());
  painter_.SetEmptyText(ViewResources().Text(10205, u"No Items."));
  return true;
}

void CCalendarListWnd::OnPaint(plat::gdi::Dc& dc, const Rect&) {
  if (owner_) {
    plat::TryCriticalSectionGuard guard(owner_->DataLock());
    // When the lock is busy, this paint is skipped; the message is still marked handled.
    if (guard) painter_.Paint(dc);
  } else {
    painter_.Paint(dc);
  }
  SetHandled(0);
}

void CCalendarListWnd::OnEraseBkgnd(plat::gdi::Dc*) { SetHandled(1); }

void CCalendarListWnd::OnSize(int, int, int) {
  if (owner_) {
    // The window thread never waits for the view's lock: a load under way lays out again anyway.
    plat::TryCriticalSectionGuard guard(owner_->DataLock());
    // Only a painter that has laid out before is laid out again, keeping its remembered position.
    if (guard && painter_.LaidOut()) painter_.Layout(kLayoutRemembered, 0, 0);
  }
}

void CCalendarListWnd::OnVScroll(WindowId, int code, int position, const plat::ui::ScrollState&) {
  WithData([&] { painter_.Scroll(code, position); });
  SetHandled(0);
}

void CCalendarListWnd::OnGetDlgCode(std::intptr_t) { SetHandled(plat::ui::dlgcode::WantAllKeys); }

void CCalendarListWnd::OnKeyDown(std::uint32_t virtualKey, std::intptr_t keyData) {
  // Keys are sent synchronously to the owner, which does the key handling.
  if (owner_) plat::ui::Send(owner_->Handle(), plat::ui::msg::KeyDown, virtualKey, keyData);
  SetHandled(0);
}

void CCalendarListWnd::OnKeyUp(std::uint32_t virtualKey, std::intptr_t keyData) {
  if (owner_) plat::ui::Send(owner_->Handle(), plat::ui::msg::KeyUp, virtualKey, keyData);
  SetHandled(0);
}

void CCalendarListWnd::OnLButtonDown(std::uintptr_t, int x, int y, int, int) {
  if (owner_) owner_->ResetMenu(false);
  plat::ui::SetFocusTo(Handle());
  SetHandled(0);
  bool onBox = false;
  if (!WithData([&] {
        pressed_ = painter_.HitAndSelect(x, y, &onBox);
        // The menu is built inside the lock because the selected row is shared with the load
        // thread.
        if (pressed_ >= 0 && holdMenuOf_) holdMenu_ = holdMenuOf_(painter_.Selected());
      }))
    return;
  plat::ui::Invalidate(Handle(), nullptr, false);
  // Without a pressed row and a non-null menu, no tap-and-hold recognition runs.
  if (pressed_ < 0 || !holdMenu_) return;
  const int gesture = plat::ui::RecognizeTapAndHold(Handle(), plat::ui::Point{x, y}, plat::ui::kHoldNotify);
  // The menu is dropped once recognition returns, so a later context menu message finds nothing to
  // show.
  holdMenu_.reset();
  // A recognised hold cancels the press, so the following stylus up opens nothing.
  if (gesture == plat::ui::kGestureHold) pressed_ = -1;
}

void CCalendarListWnd::OnContextMenu(WindowId, int x, int y, int, int, bool) {
  if (holdMenu_ && holdMenu_->Count() > 0)
    plat::ui::TrackPopup(holdMenu_, 0, x, y, owner_ ? owner_->Handle() : Handle());
  SetHandled(0);  // after the menu's own messages: the owner opens no second menu
}

void CCalendarListWnd::OnLButtonUp(std::uintptr_t, int x, int y, int, int) {
  const int pressed = pressed_;
  // The press is cleared first, so every early return below leaves no press pending.
  pressed_ = -1;
  SetHandled(0);
  std::optional<ListRow> open;  // the row to open, copied under the lock
  bool completed = false;
  std::uint32_t itemId = 0;
  int state = -1;
  const bool read = WithData([&] {
    bool onBox = false;
    const int index = painter_.HitTest(x, y, &onBox);
    // Lifting over another row does nothing: pressed on row 3 and lifted on row 4 opens and
    // completes nothing.
    if (index < 0 || index != pressed) return;
    ListRow* row = painter_.Selected();
    if (!row) return;
    if (row->rowType == kRowTask && onBox) {
      completed = true;
      state = SetRowTaskComplete(*row, Now());
      itemId = row->ItemId();
    } else {
      // The row is copied so open_ can run after the owner's lock is released.
      open = *row;
    }
  });
  if (!read) return;
  if (completed) {
    plat::ui::Invalidate(Handle(), nullptr, false);
    // State -1 means the row held no task, and no message is posted for it.
    if (state >= 0 && owner_) plat::ui::Post(owner_->Handle(), kMsgTaskCompletion, itemId, state);
    return;
  }
  if (open && open_) open_(*open);
}

void CCalendarListWnd::OnSetFocus(WindowId) { plat::ui::Invalidate(Handle(), nullptr, false); }

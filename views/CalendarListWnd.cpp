#include "views/CalendarListWnd.h"

#include "platform/threads/CriticalSection.h"
#include "platform/window/Messages.h"
#include "views/DateTimeFormat.h"
#include "views/ViewResources.h"

int SetRowTaskComplete(ListRow& row, double now) {
  const COutlookMobileTask* task = row.Task();
  if (!task) return -1;
  auto copy = std::make_shared<COutlookMobileTask>(*task);
  const bool complete = !task->IsComplete();
  copy->SetFlag(kItemComplete, complete);
  copy->SetDateCompleted(complete ? now : NoDate);
  row.item = std::move(copy);
  return complete ? 1 : 0;
}

CCalendarListWnd::CCalendarListWnd(const CViewResources* resources) : painter_(resources) {}

bool CCalendarListWnd::Create(CView* owner, std::uint32_t style, std::uint32_t exStyle, int x, int y, int width,
                              int height, WindowId parent, int id) {
  owner_ = owner;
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
    if (guard && painter_.LaidOut()) painter_.Layout(kLayoutRemembered, 0, 0);
  }
}

void CCalendarListWnd::OnVScroll(WindowId, int code, int position, const plat::ui::ScrollState&) {
  painter_.Scroll(code, position);
  SetHandled(0);
}

void CCalendarListWnd::OnGetDlgCode(std::intptr_t) { SetHandled(plat::ui::dlgcode::WantAllKeys); }

void CCalendarListWnd::OnKeyDown(std::uint32_t virtualKey, std::intptr_t keyData) {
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
  bool onBox = false;
  pressed_ = painter_.HitAndSelect(x, y, &onBox);
  plat::ui::Invalidate(Handle(), nullptr, false);
  SetHandled(0);
}

void CCalendarListWnd::OnLButtonUp(std::uintptr_t, int x, int y, int, int) {
  bool onBox = false;
  const int index = painter_.HitTest(x, y, &onBox);
  const int pressed = pressed_;
  pressed_ = -1;
  SetHandled(0);
  if (index < 0 || index != pressed) return;
  ListRow* row = painter_.Selected();
  if (!row) return;
  if (row->rowType == kRowTask && onBox) {
    const int state = SetRowTaskComplete(*row, Now());
    plat::ui::Invalidate(Handle(), nullptr, false);
    if (state >= 0 && owner_)
      plat::ui::Post(owner_->Handle(), kMsgTaskCompletion, row->ItemId(), state);
    return;
  }
  if (open_) open_(*row);
}

void CCalendarListWnd::OnSetFocus(WindowId) { plat::ui::Invalidate(Handle(), nullptr, false); }

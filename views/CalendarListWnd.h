// CCalendarListWnd: a child window ("QV.MobileCalendarList") that hosts a
// CItemListPainter for a view (Today, Search): it paints the list when the
// owner's data lock is free, scrolls, passes keys to the owner, selects on
// stylus down and, on stylus up on the pressed row, completes or reopens a
// task by its checkbox or opens the item.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/controls/Menu.h"
#include "views/ItemListPainter.h"
#include "views/View.h"
#include "views/WindowBase.h"

// Gives a task row its new completion state without touching the shared
// wrapper: the row gets a copy with the complete flag and the completion date
// (now, or NoDate) set. Returns the new state, or -1 when the row is no task.
int SetRowTaskComplete(ListRow& row, double now);

class CCalendarListWnd : public CWindow {
 public:
  explicit CCalendarListWnd(const CViewResources* resources = nullptr);

  bool Create(CView* owner, std::uint32_t style, std::uint32_t exStyle, int x, int y, int width, int height,
              WindowId parent, int id);
  CItemListPainter& Painter() { return painter_; }
  // Opens a row's item (the preview or the contact card); set by the owner.
  // It gets a copy of the row made under the owner's data lock and runs
  // without that lock.
  void SetOpenHandler(std::function<void(ListRow&)> open) { open_ = std::move(open); }
  int PressedRow() const { return pressed_; }
  // The item menu of a row, built under the owner's data lock when the
  // stylus goes down on it; with it set, holding the stylus on a row opens
  // that menu (its commands go to the owner) and lifting it then opens
  // nothing.
  void SetHoldMenu(std::function<plat::ui::MenuPtr(const ListRow*)> menuOf) {
    holdMenuOf_ = std::move(menuOf);
  }

 protected:
  void OnPaint(plat::gdi::Dc& dc, const Rect& rect) override;
  void OnEraseBkgnd(plat::gdi::Dc* dc) override;
  void OnSize(int sizeType, int width, int height) override;
  void OnVScroll(WindowId bar, int code, int position, const plat::ui::ScrollState& info) override;
  void OnGetDlgCode(std::intptr_t message) override;
  void OnKeyDown(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnKeyUp(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnLButtonDown(std::uintptr_t flags, int x, int y, int screenX, int screenY) override;
  void OnLButtonUp(std::uintptr_t flags, int x, int y, int screenX, int screenY) override;
  void OnSetFocus(WindowId losing) override;
  void OnContextMenu(WindowId window, int x, int y, int clientX, int clientY, bool fromKeyboard) override;

 private:
  // Runs fn under the owner's data lock (the painter and the rows are shared
  // with the load and paint threads) without waiting; false when it was busy.
  template <typename Fn>
  bool WithData(Fn&& fn);

  CView* owner_ = nullptr;
  CItemListPainter painter_;
  std::function<void(ListRow&)> open_;
  std::function<plat::ui::MenuPtr(const ListRow*)> holdMenuOf_;
  plat::ui::MenuPtr holdMenu_;  // the pressed row's menu while a hold may be recognised
  int pressed_ = -1;
};

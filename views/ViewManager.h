// CViewManager: the views, the user's view order, the current view and date,
// the Back history, next and previous view, and the dispatch of store changes
// and option changes to the views.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/CeString.h"
#include "platform/window/Window.h"
#include "views/View.h"

class CPimConnection;

class CViewManager {
 public:
  static constexpr int kMaxViews = 16;
  static constexpr int kHistorySize = 5;

  struct OrderEntry {
    ViewId viewId = ViewId::kNone;
    bool enabled = false;
  };
  struct OrderRecord {
    ViewId viewId = ViewId::kNone;
    bool enabled = false;
    std::u16string name;       // at most 63 characters
    std::u16string shortName;  // at most 63 characters
  };

  CViewManager();
  ~CViewManager();
  CViewManager(const CViewManager&) = delete;
  CViewManager& operator=(const CViewManager&) = delete;

  // First free slot; sets the view's manager and appends it to the order,
  // disabled. False when full, null, or already added.
  bool AddView(CView* view);
  void SetParent(plat::ui::WindowId parent) { parent_ = parent; }
  plat::ui::WindowId Parent() const { return parent_; }

  // The order: the given ids enabled in that order (unknown and repeated ids
  // skipped), then the other views disabled. currentId (when registered)
  // becomes the current id without switching.
  void SetOrder(ViewId currentId, const std::vector<ViewId>& enabledIds);
  // "2,1,3" (up to 16 decimal ids separated by ",").
  void SetOrderFromText(ViewId currentId, std::u16string_view text);
  // The enabled ids joined by ",".
  std::u16string OrderAsText() const;
  const std::vector<OrderEntry>& Order() const { return order_; }

  CView* FindView(ViewId viewId) const;
  bool IsEnabled(ViewId viewId) const;
  CView* CurrentView() const { return FindView(currentId_); }
  ViewId CurrentId() const { return currentId_; }
  const std::vector<CView*>& Views() const { return views_; }

  // Makes a view current (kNone: the current one, else the first of the order,
  // enabled on the way). False for an unregistered id or a view whose window
  // cannot be made; nothing changes then.
  bool SwitchTo(ViewId viewId, bool remember);
  // Switch (and remember); false when no other enabled view exists.
  bool NextView();
  bool PreviousView();
  // The next / previous enabled view after / before the current one,
  // wrapping; kNone when none.
  ViewId NextViewId() const;
  ViewId PreviousViewId() const;
  // The name of the current (0), next (1) or previous (-1) view; empty when none.
  CeString ViewName(int which) const;

  // Walks the history back; true when it switched. Without another view, and
  // with leaveApplication, hands control back to the previous application
  // (the leave handler).
  bool Back(bool leaveApplication);
  const std::vector<ViewId>& History() const { return history_; }
  void SetLeaveHandler(std::function<void()> handler) { leave_ = std::move(handler); }

  // Any thread (the views' load threads read it).
  double CurrentDate() const { return currentDate_.load(); }
  void SetDate(double date, bool notify);
  void MoveDate(int days);
  // now: the current local time as a date.
  void OnClockTick(double now);

  // kindCode: folder 9 appointments, 10 contacts, 13 tasks. Every enabled view
  // in the order whose kinds match gets OnItemChanged; so does the current
  // view when it matches, enabled or not.
  // An appointment made here (kMsgCreatedLocal) first takes the calendar
  // view on screen to its day (with the connection set), where the list
  // views then select it.
  void DispatchItemChange(int kindCode, std::uint32_t itemId, std::uint32_t change);
  void SetConnection(CPimConnection* connection) { connection_ = connection; }
  void OnOptionsChanged();
  void FitAll();
  void FocusCurrent();
  std::vector<OrderRecord> ExportOrder() const;

  // Stops every view's threads; returns the views whose threads did not end
  // (they must not be freed).
  std::vector<CView*> StopAll(std::uint32_t timeoutMs = 3000);

 private:
  void PushHistory(ViewId viewId);
  ViewId Step(int direction) const;

  std::vector<CView*> views_;
  std::vector<OrderEntry> order_;
  ViewId currentId_ = ViewId::kNone;
  // Set once a view was shown: until then the current id is only the saved
  // choice, which Back must not return to.
  bool anyShown_ = false;
  std::atomic<double> currentDate_{0};  // read by the views' load threads
  std::vector<ViewId> history_;
  int lastTickDay_ = 0;
  int lastTickHour_ = -1;
  plat::ui::WindowId parent_;
  std::function<void()> leave_;
  CPimConnection* connection_ = nullptr;  // the store, to find a new appointment's day
};

// Maps a store folder number to the view kind bit (0 for others).
unsigned KindBitOfFolder(int kindCode);

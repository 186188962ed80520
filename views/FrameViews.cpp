/*
 * Implements CFrameView, a simple frame view that shows its name and the dates of its day range,
 * and its Agenda variant. Change notifications mark the data stale and ask for a load while the
 * window is visible. LoadData builds the lines and swaps them in under DataLock, together with the
 * ready flag. Paint draws them only when the data is ready and the lock can be held, going through
 * an off-screen bitmap. GetFirstDay and GetLastDay decide the range that loads cover and that
 * change notifications are tested against.
 */
#include "views/FrameViews.h"

#include <algorithm>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Text.h"
#include "settings/SettingsStore.h"
#include "views/DateTimeFormat.h"
#include "views/ViewDataGuard.h"
#include "views/ViewManager.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// The manager's current date, or today when the view has no manager, truncated to a whole day
// number.
int CurrentDay(const CView& view) {
  const CViewManager* m = view.Manager();
  return static_cast<int>(m ? m->CurrentDate() : Today());
}

}  // namespace

CFrameView::CFrameView(const ViewIdentity& identity) { SetIdentity(identity); }

// The bar and title are set up before the first load is requested, once the base activation has
// succeeded.
bool CFrameView::Activate(WindowId parent) {
  if (!CView::Activate(parent)) return false;
  BuildStandardBar();
  UpdateTitle();
  RequestLoad();
  return true;
}

void CFrameView::RequestLoadWhenVisible() {
  // The data is marked stale even when hidden, so Paint draws nothing old. A load is asked for
  // only while the window is visible.
  SetDataReady(false);
  if (Handle() && ui::IsVisible(Handle())) RequestLoad();
}

void CFrameView::OnItemChanged(int, std::uint32_t, std::uint32_t) { RequestLoadWhenVisible(); }
void CFrameView::OnRangeChanged(int firstDay, int lastDay) {
  // Reloads only when the changed range overlaps the view's range. A view covering days 10 to 14
  // reacts to a change covering 14 to 20.
  if (firstDay <= GetLastDay() && lastDay >= GetFirstDay()) RequestLoadWhenVisible();
}
void CFrameView::OnEventsChanged() { RequestLoadWhenVisible(); }
void CFrameView::OnTasksChanged() { RequestLoadWhenVisible(); }
void CFrameView::OnDateChanged(double) {
  UpdateTitle();
  RequestLoadWhenVisible();
}
void CFrameView::OnOptionsChanged(int) { Reload(); }
void CFrameView::Reload() {
  UpdateTitle();
  RequestLoadWhenVisible();
}
void CFrameView::Redraw() {
  if (Handle()) ui::Invalidate(Handle());
}

void CFrameView::UpdateTitle() {
  if (Handle()) ui::SetText(Handle(), Identity().title);
}

std::vector<std::u16string> CFrameView::Lines() {
  plat::CriticalSectionGuard guard(DataLock());
  return lines_;
}

void CFrameView::LoadData() {
  SetDataReady(false);
  const int first = GetFirstDay();
  const int last = GetLastDay();
  std::vector<std::u16string> lines;
  const CeString name = GetName();
  // The first line is the view's name, or its identity title when the name is empty.
  lines.push_back(name.View().empty() ? std::u16string(Identity().title) : std::u16string(name.View()));
  // Ranges of more than seven days get one "first - last" line. Shorter ranges get one line per
  // day, stopping early when LoadWanted turns false.
  if (last - first + 1 > 7) {
    lines.push_back(ShortDate(first) + u" - " + ShortDate(last));
  } else {
    for (int day = first; day <= last && LoadWanted(); ++day) lines.push_back(ShortDate(day));
  }
  {
    plat::CriticalSectionGuard guard(DataLock());
    // The ready flag is set under the same lock as the lines, so Paint never sees it without them.
    lines_ = std::move(lines);
    SetDataReady(true);
  }
  if (Handle()) ui::Invalidate(Handle());
}

bool CFrameView::Paint(gdi::Dc& dc) {
  if (!DataReady()) return false;
  CViewDataGuard guard(DataLock());
  if (!guard) return false;  // a load holds the data: its invalidation repaints
  const gdi::Rect area = dc.Bounds();
  if (area.IsEmpty()) return false;
  gdi::Bitmap frame(area.Width(), area.Height());
  if (!frame.Valid()) return false;
  gdi::Dc off(frame);
  off.FillRect(gdi::Rect{0, 0, area.Width(), area.Height()}, gdi::kWhite);
  off.SetBkMode(gdi::BkMode::Transparent);
  off.SetTextColor(gdi::Rgb(0, 0, 128));
  int y = 8;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    off.TextOut(8, y, lines_[i]);
    // The first line is navy and followed by an 8-pixel gap. The others are black with 2-pixel
    // gaps.
    y += off.GetTextMetrics().height + (i == 0 ? 8 : 2);
    if (i == 0) off.SetTextColor(gdi::kBlack);
  }
  dc.Blit(gdi::Rect{0, 0, area.Width(), area.Height()}, frame, 0, 0);
  return true;
}

// ---- The seven views --------------------------------------------------------------

CFrameView_Agenda::CFrameView_Agenda()
    : CFrameView({ViewId::kAgenda, 7, 4, 211, 1300, 1320, u"DM:Agenda", u"Agenda View"}) {}
int CFrameView_Agenda::GetFirstDay() {
  const int d = CurrentDay(*this);
  // Each call records the first day through SetFirstDayCache, including the call made by
  // GetLastDay.
  SetFirstDayCache(d);
  return d;
}
int CFrameView_Agenda::GetLastDay() {
  const CSettingsStore* s = CurrentSettings();
  // Agenda.Days is clamped to 1..7 and defaults to 5, so with first day 100 and 5 days, the last
  // day is 104.
  const int days = s ? static_cast<int>(std::clamp<std::uint32_t>(s->Number(u"Agenda.Days", 5), 1, 7)) : 5;
  return GetFirstDay() + days - 1;
}

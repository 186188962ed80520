/*
 * Draws one week as seven day boxes and moves the shown date with keys, clicks and the wheel.
 * ResetBoxes sets the boxes' days and date texts, and LayOutBoxes measures fonts and stores a
 * WeekLayout. LoadData gathers each day's events, appointments and tasks. Paint draws them into an
 * off-screen frame and records the item lines it showed. layoutLock_ guards the layout, fonts, box
 * days, dates, scroll positions and drawn rows, and DataLock guards the gathered days, since
 * loading and painting can run off the window thread. Box days must be set before the layout,
 * because the Saturday cell depends on the first weekday.
 */
#include "views/WeekView.h"

#include <algorithm>
#include <cmath>

#include "base/FontSet.h"
#include "base/Log.h"
#include "pim/AppointmentCache.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimLists.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Text.h"
#include "platform/text/Print.h"
#include "platform/threads/CriticalSection.h"
#include "platform/window/Messages.h"
#include "settings/SettingsStore.h"
#include "views/CalendarFilter.h"
#include "views/DateTimeFormat.h"
#include "views/DayViewOptions.h"
#include "views/HourlyStatusBar.h"
#include "views/ItemLine.h"
#include "views/RowList.h"
#include "views/ServiceSlot.h"
#include "views/ViewManager.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// Shared by every week view in the process: SetServices replaces it, and Services reads it again
// on each use.
ServiceSlot<AgendaServices> g_services;

AgendaServices Services() { return g_services.Get(); }

// The process-wide resources, read only: the application fills them before
// any view runs (a view writing them here would race its own threads).
const CViewResources& Res() { return ViewResources(); }

std::u16string Str(std::uint32_t id, const char16_t* fallback) { return Res().Text(id, fallback); }

gdi::FontPtr ViewFont(const CViewResources& res, int size, bool bold) {
  if (CFontSet* fonts = ItemFontSet())
    if (gdi::FontPtr f = fonts->GetFont(size, bold ? 1 : 0)) return f;
  gdi::FontDesc desc;
  // Point size is converted to pixels with rounding: at 96 dpi a 7-point font gives (672 + 36) /
  // 72 = 9, so the height is -9.
  desc.height = -(res.dpiY * size + 36) / 72;
  if (bold) desc.weight = gdi::kFontWeightBold;
  return gdi::Font::Create(desc);
}

int LineHeightOf(const gdi::FontPtr& font) {
  // Falls back to 12 pixels when there is no font to measure.
  if (!font) return 12;
  const gdi::TextMetrics& m = font->Metrics();
  return m.height + m.externalLeading;
}

bool IsWeekend(int day) {
  const int weekday = WeekdayOf(day);
  return weekday == 0 || weekday == 6;
}

}  // namespace

CView_Week::CView_Week() { InitIdentity(); }

// Stop runs in the destructor body, so it ends before any member is destroyed.
CView_Week::~CView_Week() { Stop(); }

void CView_Week::SetServices(const AgendaServices& services) { g_services.Set(services); }

void CView_Week::InitIdentity() {
  SetIdentity({ViewId::kWeek, 7, 4, 210, 1301, 1321, u"DM:Week7", u"Week View"});
}

bool CView_Week::Activate(WindowId parent) {
  // Read before the base call, so it tells whether the view already had a window; the filter loads
  // only when it had none.
  const bool first = !Handle();
  if (!CView::Activate(parent)) return false;
  if (first) filter_.Load(Res());
  if (filter_.TimeActive()) filter_.Save();
  ResetMenu(true);
  // ResetBoxes comes before LayOutBoxes, which reads box 0's day. FitToParent sets the client size
  // the layout measures.
  ResetBoxes();
  FitToParent(true);
  LayOutBoxes();
  ui::Show(Handle(), true);
  RequestLoadWhenVisible();
  return true;
}

int CView_Week::CurrentDay() const {
  const CViewManager* m = Manager();
  const double own = ownDate_.load();
  // The manager's date wins. Without a manager, an own date of 0 counts as unset and today is
  // used. The fraction is dropped, so any time on a day gives that day.
  return static_cast<int>(std::floor(m ? m->CurrentDate() : (own ? own : Today())));
}

int CView_Week::GetFirstDay() {
  const CViewResources& res = Res();
  const int first =
      WeekFirstDay(CurrentDay(), static_cast<int>(std::floor(Today())),
                   static_cast<int>(res.Number(u"Cal.1stDayOfWeek", 0)), res.YesNo(u"Week.TodayAtTop", true));
  // Every call also stores the result through SetFirstDayCache.
  SetFirstDayCache(first);
  return first;
}

int CView_Week::GetLastDay() { return GetFirstDay() + kWeekDays - 1; }

int CView_Week::BoxDay(int i) {
  std::lock_guard lock(layoutLock_);
  // Out-of-range indices are clamped: -1 reads box 0 and 9 reads box 6.
  return boxDays_[std::clamp(i, 0, kWeekDays - 1)];
}

WeekLayout CView_Week::Layout() {
  std::lock_guard lock(layoutLock_);
  return layout_;
}

WeekBoxRows CView_Week::BoxRows(int i) {
  std::lock_guard lock(layoutLock_);
  return rows_[std::clamp(i, 0, kWeekDays - 1)];
}

bool CView_Week::MoveSelectedBox(int rows, bool page) {
  const int current = CurrentDay();
  bool moved = false;
  {
    std::lock_guard lock(layoutLock_);
    // Only the box showing the current day moves. Its counts come from the rows the last paint
    // recorded, so the move matches what is on screen.
    for (int i = 0; i < kWeekDays; ++i) {
      if (boxDays_[i] != current) continue;
      const WeekBoxRows& r = rows_[i];
      const int capacity = r.Shown();
      const int count = r.Shown() + r.hidden;
      // A page moves by the shown lines and wraps. Example: 3 shown and 5 hidden give 8 items and
      // a last page of 5, so pages go from 0 to 3, from 3 to 5, then from 5 back to 0.
      const int to = WeekScrollBy(r.first, page ? capacity : rows, capacity, count, page);
      moved = to != r.first;
      // scroll_ is read by the next paint; rows_ changes only then.
      scroll_[i] = to;
    }
  }
  if (moved) Redraw();
  return moved;
}

bool CView_Week::ScrollSelectedBox(int rows) { return MoveSelectedBox(rows, false); }

bool CView_Week::PageSelectedBox() { return MoveSelectedBox(0, true); }

void CView_Week::GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories) {
  filter_.Get(Res(), out, noCategories);
}

void CView_Week::SetCategoryFilter(const CCategoryItemsBase& set, bool noCategories) {
  filter_.Set(set, noCategories);
}

void CView_Week::RequestLoadWhenVisible() {
  SetDataReady(false);
  // Data is marked not ready every time, but a load is requested only while the window is visible.
  if (Handle() && ui::IsVisible(Handle())) RequestLoad();
}

void CView_Week::OnItemChanged(int, std::uint32_t, std::uint32_t) { RequestLoadWhenVisible(); }

void CView_Week::OnOptionsChanged(int) {
  if (Handle()) FitToParent(false);
  GetFirstDay();
  ResetMenu(false);
  ResetBoxes();
  LayOutBoxes();  // after the boxes' days: the Saturday's cell depends on them
  Reload();
}

void CView_Week::OnRangeChanged(int firstDay, int lastDay) {
  const int first = BoxDay(0);
  // Reloads only when the changed range overlaps the shown week. With box 0 on day 100, a change
  // to days 95 to 99 is ignored, while 95 to 100 reloads.
  if (firstDay <= first + kWeekDays - 1 && lastDay >= first) Reload();
}

void CView_Week::OnEventsChanged() {
  // Events reload only when the options show them; tasks likewise, though the two options have
  // different defaults.
  if (Res().YesNo(u"Cal.ShowEvents", false)) Reload();
}

void CView_Week::OnTasksChanged() {
  if (Res().YesNo(u"Week.Tasks", true)) Reload();
}

void CView_Week::OnDateChanged(double) {
  const int first = GetFirstDay();
  // A new first day means a new week, so the boxes and data reset. Within the same week only the
  // title changes, and the redraw moves the selection.
  if (first != BoxDay(0)) {
    ResetBoxes();
    Reload();
  } else {
    UpdateTitle();
  }
  Redraw();
}

void CView_Week::ResetBoxes() {
  const int first = GetFirstDay();
  const std::u16string picture = Res().TextOption(u"Week.BoxDate");
  {
    std::lock_guard lock(layoutLock_);
    // A new week starts every box at its top line.
    scroll_.fill(0);
    for (int i = 0; i < kWeekDays; ++i) {
      boxDays_[i] = first + i;
      std::u16string text = FormatDate(first + i, picture, false, false);
      // Box dates are cut to 31 characters.
      if (text.size() > 31) text.resize(31);
      boxDates_[i] = std::move(text);
    }
  }
  const AgendaServices s = Services();
  // Without lists, no appointment range is requested.
  if (s.lists)
    s.lists->Appointments().RequestRange(first, first + kWeekDays - 1, s.rangeTarget, kMsgAppointmentsLoaded,
                                         0);
  UpdateTitle();
}

void CView_Week::Reload() {
  UpdateTitle();
  RequestLoadWhenVisible();
}

void CView_Week::OnFilterChanged() {
  filter_.Save();
  ResetMenu(false);
  Reload();
}

void CView_Week::Redraw() {
  if (Handle()) ui::Invalidate(Handle(), nullptr, false);
}

std::u16string CView_Week::Title() {
  const CViewResources& res = Res();
  return FormatDate(GetFirstDay(), res.TextOption(u"Week.TitleDate"), res.YesNo(u"Week.WkNumbers", true),
                    true);
}

void CView_Week::UpdateTitle() {
  const std::u16string title = Title();
  ShowTitle(title);
}

// ---- Layout, loading and painting ---------------------------------------------------

void CView_Week::OnSize(int, int, int) { LayOutBoxes(); }

void CView_Week::LayOutBoxes() {
  if (!Handle()) return;
  const CViewResources& res = Res();
  const ui::Rect client = ui::ClientRect(Handle());
  WeekLayoutInput in;
  in.width = client.Width();
  in.height = client.Height();
  // Options are read fresh on each layout; a DatePos other than 1 counts as 0.
  in.timeline = static_cast<int>(res.Number(u"Week.Timeline", 3));
  in.todayAtTop = res.YesNo(u"Week.TodayAtTop", true);
  in.topDown = res.YesNo(u"Week.TopDown", false);
  in.datePos = static_cast<int>(res.Number(u"Week.DatePos", 0)) == 1 ? 1 : 0;
  // One device-scaled pixel, used for insets in ComputeWeekLayout.
  in.pixel = res.ScaleY(1);
  const gdi::FontPtr dateFont =
      ViewFont(res, static_cast<int>(res.Number(u"Week.DateSize", 7)), res.YesNo(u"Week.DateBold", true));
  const gdi::FontPtr itemFont =
      ViewFont(res, static_cast<int>(res.Number(u"Week.ContentSize", 7)), res.YesNo(u"Week.TextBold", false));
  in.dateLineHeight = LineHeightOf(dateFont);
  // The widest date of a week in the box picture.
  {
    gdi::Bitmap scratch(1, 1);
    gdi::Dc dc(scratch);
    dc.SelectFont(dateFont);
    const std::u16string picture = res.TextOption(u"Week.BoxDate");
    // The widest date is measured over seven days from a fixed date, so every weekday's text is
    // tried whatever week is shown.
    const double from = MakeDate(12, 20, 2006, 0, 0);
    int widest = 0;
    for (int i = 0; i < kWeekDays; ++i)
      widest = std::max(widest, dc.TextExtent(FormatDate(from + i, picture, false, false)).cx);
    // One more than the widest, as WeekLayoutInput expects.
    in.widestDate = widest + 1;
  }
  const int first = BoxDay(0);
  // A box 0 day of 0 counts as unset, and the first day is worked out instead.
  in.firstWeekday = WeekdayOf(first ? first : GetFirstDay());
  WeekLayout layout = ComputeWeekLayout(in);
  {
    std::lock_guard lock(layoutLock_);
    // Too narrow a window keeps the previous layout.
    if (layout.valid) layout_ = layout;
    // The fonts are replaced even when the layout is kept.
    itemFont_ = itemFont;
    dateFont_ = dateFont;
  }
  Redraw();
}

void CView_Week::LoadData() {
  SetDataReady(false);
  const CViewResources& res = Res();
  const AgendaServices services = Services();
  const int first = BoxDay(0);
  // filterCopy_ takes the filter's state for this load; the result says whether the time filter is
  // on.
  const bool timeFilter = filter_.Snapshot(filterCopy_);
  {
    plat::CriticalSectionGuard guard(DataLock());
    excluded_.Clear();
    // With the time filter on, the categories excluded right now go into excluded_, which the
    // gather options point at.
    if (timeFilter && services.categories) services.categories->ExcludedNow(excluded_);
    const DayGatherOptions options = DayViewGatherOptions(res, u"Week.", &excluded_, &filterCopy_);
    for (int i = 0; i < kWeekDays; ++i) {
      // On the load thread a newer request stops this load; the pending one
      // runs it again. (Without the threads, from a tool, it runs through.)
      if (Started() && !LoadWanted()) return;
      // Without lists, each day is reset to an empty day for its date.
      if (services.lists)
        services.lists->GatherDay(first + i, days_[i], options);
      else
        days_[i].Reset(first + i);
      apptLinks_[i].clear();
      taskLinks_[i].clear();
      // Link kinds are stored in the same order as the day's appointments and tasks, so Paint can
      // index them by item number.
      for (int k = 0; k < days_[i].AppointmentCount(); ++k)
        apptLinks_[i].push_back(RowLinkKinds(*days_[i].Appointment(k)));
      for (int k = 0; k < days_[i].TaskCount(); ++k) taskLinks_[i].push_back(RowLinkKinds(*days_[i].Task(k)));
    }
    // Categories are collected while the data lock is still held.
    filter_.SetCategoriesInUse(CategoriesInUse());
    SetDataReady(true);
  }
  Redraw();
}

bool CView_Week::Paint(gdi::Dc& target) {
  const CViewResources& res = Res();
  const gdi::Rect area = target.Bounds();
  if (area.IsEmpty()) return false;
  WeekLayout layout;
  gdi::FontPtr itemFont, dateFont;
  std::array<int, kWeekDays> boxDays;
  std::array<std::u16string, kWeekDays> boxDates;
  std::array<int, kWeekDays> scroll{};
  std::array<WeekBoxRows, kWeekDays> allRows;
  drawn_.Clear();
  {
    std::lock_guard lock(layoutLock_);
    layout = layout_;
    itemFont = itemFont_;
    dateFont = dateFont_;
    boxDays = boxDays_;
    boxDates = boxDates_;
    scroll = scroll_;
  }
  // The off-screen copy is kept from frame to frame (the paint thread's own).
  if (!frame_.Valid() || frame_.Width() != area.Width() || frame_.Height() != area.Height())
    frame_ = gdi::Bitmap(area.Width(), area.Height());
  // A failed bitmap leaves nothing to paint.
  if (!frame_.Valid()) return false;
  gdi::Bitmap& frame = frame_;
  gdi::Dc dc(frame);
  const gdi::ColorRef border = res.Colour(u"Week.Border");
  dc.FillRect(gdi::Rect{0, 0, area.Width(), area.Height()}, border);
  // With no valid layout, only the border colour is shown.
  if (!layout.valid) {
    target.Blit(gdi::Rect{0, 0, area.Width(), area.Height()}, frame, 0, 0);
    return true;
  }
  const int timeline = static_cast<int>(res.Number(u"Week.Timeline", 3));
  const int datePos = static_cast<int>(res.Number(u"Week.DatePos", 0)) == 1 ? 1 : 0;
  const int current = CurrentDay();
  const int today = static_cast<int>(std::floor(Today()));
  const StatusBarSettings bar = LoadStatusBarSettings(res);

  // The data lock is only tried: while a load holds it, boxes are painted without items rather
  // than waiting.
  plat::TryCriticalSectionGuard data(DataLock());
  const bool haveData = data && DataReady();

  if ((timeline == 1 || timeline == 2) && !layout.band.IsEmpty()) {
    dc.FillRect(layout.band, border);
    const CDayItems* items = nullptr;
    for (int i = 0; i < kWeekDays; ++i)
      if (boxDays[i] == current && haveData) items = &days_[i];
    DrawHourlyStatus(bar, dc, layout.bandBar, items);
  }

  dc.SelectFont(itemFont);
  const gdi::TextMetrics metrics = dc.GetTextMetrics();
  // Kept at 1 or more, so the item lines always have a height.
  const int lineHeight = std::max(1, metrics.height + metrics.externalLeading);
  const int s = res.ScaleX(1);
  const double now = Now();
  for (int i = 0; i < kWeekDays; ++i) {
    // Stopping here leaves rows_ as the last complete paint stored it.
    if (Started() && !PaintWanted()) return false;  // a newer paint request
    const WeekBox& b = layout.boxes[i];
    const int day = boxDays[i];
    // Selected beats today, and today beats weekend.
    const gdi::ColorRef background = day == current   ? res.Colour(u"Week.BkgdSel")
                                     : day == today   ? res.Colour(u"Week.BkgdToday")
                                     : IsWeekend(day) ? res.Colour(u"Week.BkgdWkEnd")
                                                      : res.Colour(u"Week.BkgdWkDay");
    dc.FillRect(b.box, background);
    WeekBoxRows rows;
    if (haveData && !b.items.IsEmpty()) {
      const CDayItems& items = days_[i];
      const int count = items.EventCount() + items.AppointmentCount() + items.TaskCount();
      // The "+N" mark is as wide as the widest it can say.
      const int markWidth = dc.TextExtent(plat::PrintToString(u"+%d", count)).cx + s;
      rows = WeekRowsOf(b.items, lineHeight, count, scroll[i], markWidth, s);
      dc.IntersectClip(b.items);
      dc.SetTextColor(gdi::kBlack);
      ItemLineContext ctx;
      ctx.now = now;
      ctx.log = &drawn_;
      ctx.area = b.box;
      ctx.tag = i;
      // Item k (contact events, then appointments, then tasks) goes on its
      // line when it is one of the lines shown.
      auto line = [&](int k, gdi::Rect& out) {
        // k counts through events, appointments and tasks together, so rows.first can fall in any
        // of them. Example: with 2 events, first = 3 and 2 lines shown, appointments 1 and 2 are
        // drawn.
        const int at = k - rows.first;
        if (at < 0 || at >= rows.Shown()) return false;
        out = rows.lines[static_cast<std::size_t>(at)];
        return true;
      };
      gdi::Rect r;
      int k = 0;
      for (int e = 0; e < items.EventCount(); ++e, ++k)
        if (line(k, r)) DrawEventLine(res, dc, r, *items.Event(e), day, ctx);
      for (int a = 0; a < items.AppointmentCount(); ++a, ++k) {
        if (!line(k, r)) continue;
        // A missing link entry draws as 0.
        ctx.linkKinds = a < static_cast<int>(apptLinks_[i].size()) ? apptLinks_[i][a] : 0;
        ctx.conflict = items.IsConflict(a);
        ctx.hasNotes = items.AppointmentHasNotes(a);
        DrawAppointmentLine(res, dc, r, *items.Appointment(a), day, ctx);
      }
      // Conflicts apply to appointments only.
      ctx.conflict = false;
      for (int t = 0; t < items.TaskCount(); ++t, ++k) {
        if (!line(k, r)) continue;
        ctx.linkKinds = t < static_cast<int>(taskLinks_[i].size()) ? taskLinks_[i][t] : 0;
        ctx.hasNotes = items.TaskHasNotes(t);
        DrawTaskLine(res, dc, r, *items.Task(t), day, ctx);
      }
      if (!rows.more.IsEmpty()) {
        dc.SetTextColor(gdi::kBlack);
        DrawFittedText(dc, plat::PrintToString(u"+%d", rows.hidden), FitPlace{rows.more, b.box, i, &drawn_},
                       gdi::TextFlags::Right | gdi::TextFlags::VCenter);
      }
      dc.ResetClip();
    }
    allRows[i] = rows;
    // Timeline 3 puts a bar in each box's date line. With the date at the bottom, the pixel row
    // above the date line is filled with the box colour first.
    if (timeline == 3) {
      if (datePos == 1) {
        gdi::Rect above = b.dateLine;
        above.top = std::max(b.box.top, above.top - 1);
        dc.FillRect(above, background);
      }
      dc.FillRect(b.dateLine, border);
      DrawHourlyStatus(bar, dc, b.bar, haveData ? &days_[i] : nullptr);
    } else if (datePos == 1) {
      // Without per-box bars, a bottom date gets a border patch just behind its text, edged by one
      // pixel of box colour on the left and top.
      gdi::Rect around = b.date;
      around.left = std::max(b.box.left, around.left - 1);
      around.top = std::max(b.box.top, around.top - 1);
      dc.FillRect(around, background);
      dc.FillRect(b.date, border);
    } else {
      dc.FillRect(b.dateLine, border);
    }
    dc.SelectFont(dateFont);
    dc.SetTextColor(res.Colour(u"Week.Date"));
    dc.SetBkMode(gdi::BkMode::Transparent);
    gdi::Rect dateRect = b.date;
    unsigned flags = gdi::TextFlags::VCenter;
    // A top-left date is moved one scaled pixel right; a bottom-right date is centred.
    if (datePos == 0) {
      dateRect.left += res.ScaleX(1);
    } else {
      flags |= gdi::TextFlags::Center;
    }
    DrawFittedText(dc, boxDates[i], FitPlace{dateRect, b.box, i, &drawn_}, flags);
    dc.SelectFont(itemFont);
  }
  {
    std::lock_guard lock(layoutLock_);
    // Stored only after all seven boxes, so clicks and scrolling see exactly what this paint
    // showed.
    rows_ = allRows;
  }
  target.Blit(gdi::Rect{0, 0, area.Width(), area.Height()}, frame, 0, 0);
  return true;
}

// ---- Moving and input ---------------------------------------------------------------

void CView_Week::MoveDate(int days) {
  // A zero move does nothing.
  if (days == 0) return;
  CViewManager* m = Manager();
  if (!m) {
    // Without a manager, the view keeps its own date and tells itself of the change.
    ownDate_.store(CurrentDay() + days);
    OnDateChanged(ownDate_.load());
    return;
  }
  m->MoveDate(days);
  // When this view isn't the manager's current one, it updates itself here.
  if (m->CurrentView() != this) OnDateChanged(m->CurrentDate());
}

void CView_Week::OnKeyDown(std::uint32_t key, std::intptr_t) {
  // Only Return acts on key down, opening the Today view; the other keys act on key up.
  if (key != ui::key::Return) return;
  ui::Post(MainWindow(), kMsgSwitchView, static_cast<std::uintptr_t>(ViewNumber(ViewId::kToday)), 0);
  SetHandled(0);
}

void CView_Week::OnKeyUp(std::uint32_t key, std::intptr_t) {
  ResetMenu(false);
  const CViewResources& res = Res();
  WeekNavigation nav;
  nav.topDown = res.YesNo(u"Week.TopDown", false);
  nav.navByWeek = res.YesNo(u"Week.NavByWeek", false);
  nav.todayAtTop = res.YesNo(u"Week.TodayAtTop", true);
  const int current = CurrentDay();
  const int weekday = WeekdayOf(current);
  // The current day's place in the shown week, 0 for box 0.
  const int offset = current - BoxDay(0);
  switch (key) {
    case ui::key::Star:
    case 'W':
    case ui::key::Space:
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdShowToday, 0), 0);
      break;
    case ui::key::Hash:
    case 'X':
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdOptions, 0), 0);
      break;
    case ui::key::Digit0:
      PageSelectedBox();
      break;
    // Each key message moves once, by the layout's step for that arrow.
    case ui::key::Left:
      MoveDate(WeekArrowDays(nav, WeekArrow::kLeft, weekday, offset));
      break;
    case ui::key::Right:
      MoveDate(WeekArrowDays(nav, WeekArrow::kRight, weekday, offset));
      break;
    case ui::key::Up:
      MoveDate(WeekArrowDays(nav, WeekArrow::kUp, weekday, offset));
      break;
    case ui::key::Down:
      MoveDate(WeekArrowDays(nav, WeekArrow::kDown, weekday, offset));
      break;
    // Other keys return without being marked handled.
    default:
      return;
  }
  SetHandled(0);
}

void CView_Week::OnLButtonDown(std::uintptr_t, int x, int y, int, int) {
  ResetMenu(false);
  // Marked handled first, so a click outside every box is taken too.
  SetHandled(0);
  const int box = Layout().HitBox(x, y);
  if (box < 0) return;
  const int day = BoxDay(box);
  if (day == CurrentDay()) {
    // The "+N" mark of the selected box shows its next items.
    if (BoxRows(box).more.Contains(x, y)) {
      PageSelectedBox();
      return;
    }
    // Any other click on the selected box opens the Today view.
    ui::Post(MainWindow(), kMsgSwitchView, static_cast<std::uintptr_t>(ViewNumber(ViewId::kToday)), 0);
    return;
  }
  // The selection moves inside the shown week: no date-change notice.
  if (CViewManager* m = Manager())
    m->SetDate(day, false);
  else
    ownDate_.store(day);
  UpdateTitle();
  Redraw();
}

std::intptr_t CView_Week::OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  // The base class goes first; once it has set handled_, nothing more happens here.
  const std::intptr_t result = CView::OnMessage(message, wparam, lparam);
  if (handled_) return result;
  switch (message) {
    case kMsgViewPageForward:
      MoveDate(kWeekDays);
      break;
    case kMsgViewPageBack:
      MoveDate(-kWeekDays);
      break;
    case kMsgViewPickDate:
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdPickDate, 0), 0);
      break;
    case kMsgColoursReloaded:
      Reload();
      break;
    case ui::msg::MouseWheel:
      // The wheel moves as the Up and Down keys do, once a notch.
      for (int n = ui::WheelNotches(wparam); n != 0; n += n > 0 ? -1 : 1)
        OnKeyUp(n > 0 ? ui::key::Up : ui::key::Down, 0);
      break;
    default:
      // Unlisted messages return 0 without being marked handled.
      return 0;
  }
  SetHandled(0);
  return 0;
}

// ---- Menus and commands ------------------------------------------------------------

std::vector<std::u16string> CView_Week::CategoriesInUse() {
  CCategoryItemsVariable used;
  // Tasks count only when the Week.Tasks option shows them.
  const unsigned kinds = kGatherAppointments | (Res().YesNo(u"Week.Tasks", true) ? kGatherTasks : 0);
  for (const CDayItems& day : days_) day.CollectCategories(used, true, kinds, nullptr);
  used.SortByName();
  std::vector<std::u16string> out;
  // At most four names, taken in name order.
  for (int i = 0; i < used.Count() && out.size() < 4; ++i) out.emplace_back(used.Name(i));
  return out;
}

ui::MenuPtr CView_Week::BuildFullMenu() {
  const CViewResources& res = Res();
  auto menu = ui::Menu::Make();
  menu->Append(kCmdNewAppointment, Str(480, u"New Appointment"));
  menu->Append(kCmdNewTask, Str(481, u"New Task"));
  menu->Append(kCmdShowToday, Str(1700, u"Today"));
  menu->Append(kCmdPickDate, Str(1701, u"Go to Date"));
  // The filter adds its own entries after the fixed ones.
  filter_.AppendMenu(*menu, res, Services().categories);
  return menu;
}

void CView_Week::FilterCommand(int commandId) {
  // The filter reports whether the command changed it; only then is the filter saved and the data
  // reloaded.
  if (filter_.Handle(Res(), commandId)) OnFilterChanged();
}

void CView_Week::OnCommand(int commandId, WindowId control, int code) {
  ResetMenu(false);
  CView::OnCommand(commandId, control, code);
  if (handled_) return;
  // Filter commands are routed to the filter before the switch.
  if (CCalendarFilter::IsFilterCommand(commandId)) {
    FilterCommand(commandId);
    SetHandled(0);
    return;
  }
  switch (commandId) {
    case kCmdChooseCategories:
      // Saves and reloads only when Choose returns true.
      if (filter_.Choose(Handle(), std::u16string(GetName().View()))) OnFilterChanged();
      break;
    default:
      // Other commands stay unhandled.
      return;
  }
  SetHandled(0);
}

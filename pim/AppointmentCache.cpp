/*
 * Caches the calendar folder's appointments for whole days, loaded on a background loader thread
 * from queued day-range requests and kept current from store change notifications. Requests sit in
 * fixed slots under requestsLock_; the loader takes them by priority, waking on start_ and ending
 * on abort_. Items, loaded ranges, the wanted range and the notify target are guarded by
 * itemsLock_. Items are shared pointers that are replaced, never altered in place, so a holder's
 * copy stays as it was read. Changes that arrive while the loader queries are recorded and
 * replayed after its batch is merged, and generation_ makes a batch loaded across a Clear be
 * dropped.
 */
#include "pim/AppointmentCache.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/Log.h"
#include "pim/CategoryFilter.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Recurrence.h"
#include "platform/store/Tags.h"
#include "platform/time/Clock.h"

namespace store = plat::store;
namespace tag = plat::store::tag;

namespace {

// Floors an OLE date to its day number: 10.75 gives 10 and -0.5 gives -1.
int DayOf(double date) { return static_cast<int>(std::floor(date)); }

bool IsChange(std::uint32_t m) { return m == store::kMsgChangedLocal || m == store::kMsgChangedRemote; }
// The process's named loader event, or one of the cache's own when the name
// is already open (another cache lives): a shared manual-reset event would let
// one loader reset the other's start, and one cache's abort end both loaders.
plat::Event LoaderEvent(std::u16string_view name, bool& named) {
  // Only ever clears named; the caller starts it at true so that one failed name affects both
  // events.
  bool existed = false;
  plat::Event event = plat::Event::Named(name, true, false, &existed);
  if (!existed) return event;
  named = false;
  return plat::Event::Create(true, false);
}

}  // namespace

CAppointmentCache::CAppointmentCache(CPimConnection* connection) : connection_(connection) {
  bool named = true;
  start_ = LoaderEvent(u"evStart", named);
  abort_ = LoaderEvent(u"evAbort", named);
  if (!named) {
    // Both or neither: a cache never pairs the named start with a private abort.
    start_ = plat::Event::Create(true, false);
    abort_ = plat::Event::Create(true, false);
  }
  namedEvents_ = named;
  abort_.Reset();
  // When this fails, RequestRange answers each request at once with (0, 0) instead of queuing it.
  loaderStarted_ = loader_.Start([this] { LoaderMain(); }, plat::ThreadPriority::BelowNormal, "dm-appt-load");
  if (!loaderStarted_) LogText(u"The appointment loader thread could not be started.");
}

CAppointmentCache::~CAppointmentCache() {
  // Makes a running load stop taking items and free its request before the join below.
  enabled_.store(false);
  // No store change may reach a cache being destroyed (the connection waits
  // for one in progress).
  if (connection_) connection_->RemoveChangeObserver(this);
  // Set before the join, so a loader waiting in WaitAny returns and the join does not block.
  abort_.Set();
  loader_.Join();
}

void CAppointmentCache::SetQueryHook(QueryHook hook) {
  // Taken under itemsLock_ because RunRequest copies the hook under it.
  std::lock_guard<std::mutex> lock(itemsLock_);
  queryHook_ = std::move(hook);
}

void CAppointmentCache::SetPropertyFlags(std::uint32_t flags) { propertyFlags_.store(flags); }

// Read at each call, so a flag change applies to the next load or change; the seven tags at the
// top are always read.
std::vector<std::uint32_t> CAppointmentCache::Tags() const {
  const std::uint32_t f = propertyFlags_.load();
  std::vector<std::uint32_t> tags = {tag::kStart,       tag::kEnd,         tag::kAllDay,  tag::kBusyStatus,
                                     tag::kReminderSet, tag::kIsRecurring, tag::kDuration};
  if (f & kApptCategories) tags.push_back(tag::kCategories);
  if (f & kApptSubject) tags.push_back(tag::kSubject);
  if (f & kApptLocation) tags.push_back(tag::kLocation);
  if (f & kApptReminderMinutes) tags.push_back(tag::kReminderMinutes);
  if (f & kApptMeetingStatus) tags.push_back(tag::kMeetingStatus);
  if (f & kApptSensitivity) tags.push_back(tag::kSensitivity);
  return tags;
}

void CAppointmentCache::SetWantedRange(double first, double last) {
  std::lock_guard<std::mutex> lock(itemsLock_);
  wantedFirst_ = first;
  wantedLast_ = last;
}

std::pair<double, double> CAppointmentCache::WantedRange() const {
  std::lock_guard<std::mutex> lock(itemsLock_);
  return {wantedFirst_, wantedLast_};
}

plat::store::Store* CAppointmentCache::StoreOrNull() {
  // Null when there is no connection or logging on fails.
  if (!connection_ || !connection_->EnsureLoggedOn(true)) return nullptr;
  return connection_->GetStore();
}

// ---------------------------------------------------------------- ranges

bool CAppointmentCache::IsDayLoadedLocked(int day) const {
  // A {0, 0} slot marks an empty slot, so a range of exactly day 0 to day 0 never counts as
  // loaded; day < last + 1 keeps last inclusive.
  for (const Range& r : ranges_) {
    if ((r.first != 0 || r.last != 0) && r.first <= day && day < r.last + 1) return true;
  }
  return false;
}

bool CAppointmentCache::IsDayLoaded(int day) const {
  std::lock_guard<std::mutex> lock(itemsLock_);
  return IsDayLoadedLocked(day);
}

bool CAppointmentCache::AreDaysLoaded(int first, int last, bool* anyLoaded) const {
  std::lock_guard<std::mutex> lock(itemsLock_);
  bool all = true, any = false;
  // With first > last no day is checked: the result is true and *anyLoaded false.
  for (int d = first; d <= last; ++d) {
    const bool loaded = IsDayLoadedLocked(d);
    all = all && loaded;
    any = any || loaded;
  }
  if (anyLoaded) *anyLoaded = any;
  return all;
}

bool CAppointmentCache::TouchesLoadedDay(double start, double end) const {
  // An end before the start is treated as a one-day span on the start's day.
  const int first = DayOf(start), last = std::max(first, DayOf(end));
  std::lock_guard<std::mutex> lock(itemsLock_);
  for (const Range& r : ranges_) {
    if ((r.first != 0 || r.last != 0) && r.first <= last && first <= r.last) return true;
  }
  return false;
}

// Trims only from one end: with 10..12 loaded, asking 10..15 gives 13..15 and asking 8..12 gives
// 8..9. A loaded day in the middle (only 11 loaded, ask 10..12) leaves 10..12 whole; RunRequest's
// duplicate check drops what is loaded again.
bool CAppointmentCache::PartToLoadLocked(int first, int last, int& partFirst, int& partLast) const {
  bool all = true, any = false;
  for (int d = first; d <= last; ++d) {
    const bool loaded = IsDayLoadedLocked(d);
    all = all && loaded;
    any = any || loaded;
  }
  if (all) return false;
  partFirst = first;
  partLast = last;
  if (!any) return true;
  if (IsDayLoadedLocked(first)) {
    int d = first;
    while (d <= last && IsDayLoadedLocked(d)) ++d;
    partFirst = d;
  } else {
    int d = last;
    while (d >= first && IsDayLoadedLocked(d)) --d;
    partLast = d;
  }
  return true;
}

// Slots are written in turn. After the last slot, writing goes on at the first empty slot, else at
// slot 0, and an overwritten range no longer counts as loaded though its items stay.
void CAppointmentCache::RecordRangeLocked(int first, int last) {
  ranges_[nextRange_] = Range{first, last};
  ++nextRange_;
  if (nextRange_ >= kRangeSlots) {
    nextRange_ = 0;
    for (int i = 0; i < kRangeSlots; ++i) {
      if (ranges_[i].first == 0 && ranges_[i].last == 0) {
        nextRange_ = i;
        break;
      }
    }
  }
}

std::vector<std::pair<int, int>> CAppointmentCache::LoadedRanges() const {
  std::lock_guard<std::mutex> lock(itemsLock_);
  std::vector<std::pair<int, int>> out;
  for (const Range& r : ranges_) {
    if (r.first != 0 || r.last != 0) out.emplace_back(r.first, r.last);
  }
  return out;
}

std::vector<std::pair<int, int>> CAppointmentCache::LoadLog() const {
  std::lock_guard<std::mutex> lock(itemsLock_);
  // A copy of every range merged so far, in order; unlike ranges_, it is not cleared by Clear.
  return loadLog_;
}

int CAppointmentCache::ItemCount() const {
  std::lock_guard<std::mutex> lock(itemsLock_);
  return static_cast<int>(items_.size());
}

// ---------------------------------------------------------------- requests

std::uint32_t CAppointmentCache::AddRequestLocked(int first, int last, int priority) {
  // Asking again for a range that is already pending or running returns that request's id instead
  // of queuing a duplicate.
  for (const LoadRequest& r : requests_) {
    if (r.firstDay == first && r.lastDay == last &&
        (r.state == LoadRequest::kPending || r.state == LoadRequest::kRunning))
      return r.id;
  }
  // The round-robin slot; a running request is never overwritten (its loader
  // still reports on it), the next free or finished slot is taken instead.
  for (int tries = 0; tries < kRequestSlots; ++tries) {
    LoadRequest& slot = requests_[nextRequestSlot_];
    nextRequestSlot_ = (nextRequestSlot_ + 1) % kRequestSlots;
    if (slot.state == LoadRequest::kRunning) continue;
    // Ids come from a counter that only grows; the priority is clamped to 0..2.
    slot = LoadRequest{++requestCounter_, LoadRequest::kPending, std::clamp(priority, 0, 2), first, last};
    return slot.id;
  }
  // 0 when every slot holds a running request: nothing is queued.
  return 0;
}

bool CAppointmentCache::TakeNextRequest(LoadRequest& out) {
  std::lock_guard<std::mutex> lock(requestsLock_);
  LoadRequest* chosen = nullptr;
  // Priority 0 wins, then 1, then 2; within one priority the lowest slot index wins, not the
  // oldest request.
  for (int p = 0; p <= 2 && !chosen; ++p) {
    for (LoadRequest& r : requests_) {
      if (r.state == LoadRequest::kPending && r.priority == p) {
        chosen = &r;
        break;
      }
    }
  }
  // Takes a pending request whose priority lies outside 0..2.
  if (!chosen) {
    for (LoadRequest& r : requests_) {
      if (r.state == LoadRequest::kPending) {
        chosen = &r;
        break;
      }
    }
  }
  if (!chosen) return false;
  chosen->state = LoadRequest::kRunning;
  // Set under the same lock as the state change, so WaitIdle never sees a gap between a request
  // leaving pending and the loader being busy.
  busy_.store(true);
  out = *chosen;
  return true;
}

void CAppointmentCache::FinishRequest(std::uint32_t id, int state) {
  {
    std::lock_guard<std::mutex> lock(requestsLock_);
    for (LoadRequest& r : requests_) {
      // Only a request still running is changed, so a slot already reused under another id is left
      // alone.
      if (r.id == id && r.state == LoadRequest::kRunning) r.state = state;
    }
    busy_.store(false);
  }
  // Notified after the lock is released; WaitIdle re-checks its predicate when woken.
  requestsChanged_.notify_all();
}

std::vector<LoadRequest> CAppointmentCache::Requests() const {
  std::lock_guard<std::mutex> lock(requestsLock_);
  return std::vector<LoadRequest>(std::begin(requests_), std::end(requests_));
}

bool CAppointmentCache::WaitIdle(std::uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(requestsLock_);
  // True once nothing is pending or running and the loader is not busy; false if the timeout
  // passes first.
  return requestsChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
    if (busy_.load()) return false;
    for (const LoadRequest& r : requests_) {
      if (r.state == LoadRequest::kPending || r.state == LoadRequest::kRunning) return false;
    }
    return true;
  });
}

int CAppointmentCache::RequestRange(double first, double last, CPimNotifyTarget* target,
                                    std::uint32_t message, int priority) {
  // Returns 0 without a message when there is no store or no calendar folder.
  if (!StoreOrNull() || !connection_->GetFolder(store::kFolderCalendar)) return 0;
  if (!loaderStarted_) {
    if (target && message) target->Post(message, 0, 0);  // nothing will load it
    return 0;
  }
  int partFirst = 0, partLast = 0;
  double wantedFirst = 0, wantedLast = 0;
  {
    std::lock_guard<std::mutex> lock(itemsLock_);
    // The wanted range only widens here; a first below 1.0 counts as unset, so the first request
    // sets it.
    if (first < wantedFirst_ || wantedFirst_ < 1.0) wantedFirst_ = first;
    if (last > wantedLast_) wantedLast_ = last;
    wantedFirst = wantedFirst_;
    wantedLast = wantedLast_;
    // Returns 1 and posts the requested days at once when all are loaded; otherwise 0 and the
    // message comes from the loader.
    if (!PartToLoadLocked(DayOf(first), DayOf(last), partFirst, partLast)) {
      // Already loaded.
      if (target && message)
        target->Post(message, static_cast<std::uintptr_t>(DayOf(first)),
                     static_cast<std::intptr_t>(DayOf(last)));
      return 1;
    }
    // One target for all loads: a later request redirects the messages of loads still queued.
    notifyTarget_ = target;
    notifyMessage_ = message;
  }
  {
    std::lock_guard<std::mutex> lock(requestsLock_);
    const int wf = DayOf(wantedFirst), wl = DayOf(wantedLast);
    for (LoadRequest& r : requests_) {
      // Pending requests wholly outside the wanted range are dropped. The range may have been
      // narrowed by SetWantedRange, and running requests are left alone.
      if (r.state == LoadRequest::kPending && (r.lastDay < wf || r.firstDay > wl)) r = LoadRequest{};
    }
    AddRequestLocked(partFirst, partLast, priority);
    enabled_.store(true);
  }
  requestsChanged_.notify_all();
  start_.Set();  // after queueing: the loader resets it before it looks
  return 0;
}

// ---------------------------------------------------------------- loader

void CAppointmentCache::LoaderMain() {
  {
    std::lock_guard<std::mutex> lock(itemsLock_);
    // Lets OnStoreChange tell the loader's own replayed calls from other threads' changes, which
    // must be recorded.
    loaderId_ = std::this_thread::get_id();
  }
  for (;;) {
    if (abort_.IsSet()) return;
    // Reset before looking: a request queued from here on sets it again.
    start_.Reset();
    LoadRequest request;
    if (TakeNextRequest(request)) {
      RunRequest(request);
      continue;
    }
    // Abort first: it wins over a start set at the same time.
    if (plat::WaitAny({abort_, start_}) != 1) return;
  }
}

void CAppointmentCache::Notify(std::uintptr_t first, std::intptr_t last) {
  CPimNotifyTarget* target = nullptr;
  std::uint32_t message = 0;
  {
    // Read under the lock but posted outside it, so the target's Post never runs with itemsLock_
    // held.
    std::lock_guard<std::mutex> lock(itemsLock_);
    target = notifyTarget_;
    message = notifyMessage_;
  }
  if (target && message) target->Post(message, first, last);
}

void CAppointmentCache::RunRequest(const LoadRequest& request) {
  // A request taken after the cache was disabled is freed, not marked done, so asking again loads
  // it.
  if (!enabled_.load()) {
    FinishRequest(request.id, LoadRequest::kFree);
    return;
  }
  std::uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(itemsLock_);
    // A Clear during the query bumps generation_, and the merge below then drops the batch.
    generation = generation_;
    // From here, changes from other threads are recorded in changedWhileLoading_ so they can be
    // reapplied over this snapshot.
    loaderQuerying_ = true;
    changedWhileLoading_.clear();
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> replay;
  auto endQuery = [&] {
    std::lock_guard<std::mutex> lock(itemsLock_);
    loaderQuerying_ = false;
    replay.swap(changedWhileLoading_);
  };
  auto fail = [&](const store::Status& status) {
    endQuery();
    LogFormat(u"Loading appointments %d..%d failed: %hs %hs", request.firstDay, request.lastDay,
              store::ErrorName(status.error), status.message.c_str());
    FinishRequest(request.id, LoadRequest::kFree);  // not left running: asking again loads it
    Notify(0, 0);
  };
  store::Store* s = StoreOrNull();
  if (!s) {
    fail(store::Status::Fail(store::StoreError::kNotLoggedOn, "no store"));
    return;
  }
  const std::vector<std::uint32_t> tags = Tags();
  store::ItemCollection all(*s, store::kFolderCalendar);
  store::ItemCollection range;
  QueryHook hook;
  {
    std::lock_guard<std::mutex> lock(itemsLock_);
    hook = queryHook_;
  }
  // The hook runs first and its failure fails the load like a store error.
  store::Status status = hook ? hook(request.firstDay, request.lastDay) : store::Status::Ok();
  // The end is exclusive, hence lastDay + 1: days 10..12 query 10.0 up to 13.0.
  if (status.ok()) status = all.RestrictRange(request.firstDay, request.lastDay + 1.0, range);
  if (!status.ok()) {
    fail(status);
    return;
  }
  range.SetIncludeRecurrences(true);
  const std::size_t count = range.Count();
  if (!range.status().ok()) {
    fail(range.status());
    return;
  }
  std::vector<AppointmentPtr> batch;
  batch.reserve(count);
  // Positions are 1-based; the loop stops as soon as the cache is disabled, and items that cannot
  // be read are skipped.
  for (std::size_t i = 1; i <= count && enabled_.load(); ++i) {
    const store::Item* item = range.At(i);
    if (!item) continue;
    auto appt = std::make_shared<COutlookMobileAppointment>();
    if (!appt->LoadFromStore(*item, tags.data(), static_cast<int>(tags.size()), false, 0)) continue;
    appt->isOccurrence = item->IsOccurrence();
    batch.push_back(std::move(appt));
  }
  if (!enabled_.load()) {
    endQuery();
    FinishRequest(request.id, LoadRequest::kFree);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(itemsLock_);
    loaderQuerying_ = false;
    replay.swap(changedWhileLoading_);
    // A dropped batch records no range, yet the request is still marked done and its days are
    // still posted.
    if (generation != generation_) {
      // Cleared while loading: these items belong to the old cache.
    } else {
      for (auto& appt : batch) {
        bool duplicate = false;
        auto [from, to] = byId_.equal_range(appt->id);
        for (auto it = from; it != to; ++it) {
          const auto& other = items_[it->second];
          // An occurrence is matched by id and start, so reloading a day already loaded adds no
          // second copy.
          if (!other->deleted && other->start == appt->start) {
            duplicate = true;
            break;
          }
        }
        if (!duplicate) AppendLocked(std::move(appt));
      }
      RecordRangeLocked(request.firstDay, request.lastDay);
      loadLog_.emplace_back(request.firstDay, request.lastDay);
    }
  }
  // Replayed after the lock is released, since OnStoreChange takes it; on this thread the calls
  // are not recorded again.
  for (const auto& [id, message] : replay) OnStoreChange(id, message);
  FinishRequest(request.id, LoadRequest::kDone);
  Notify(static_cast<std::uintptr_t>(request.firstDay), static_cast<std::intptr_t>(request.lastDay));
}

// ---------------------------------------------------------------- items

void CAppointmentCache::AppendLocked(AppointmentPtr item) {
  // byId_ maps an id to every index it has, since each occurrence of a series is its own entry;
  // indices stay valid because items_ only grows until Clear.
  byId_.emplace(item->id, items_.size());
  items_.push_back(std::move(item));
}

void CAppointmentCache::MarkDeletedLocked(std::uint32_t id) {
  auto [from, to] = byId_.equal_range(id);
  for (auto it = from; it != to; ++it) {
    auto& slot = items_[it->second];
    if (slot->deleted) continue;
    // A copy is marked deleted and swapped in, so a holder of the old pointer never sees it
    // change; the entry stays as a tombstone.
    auto copy = std::make_shared<COutlookMobileAppointment>(*slot);
    copy->deleted = true;
    slot = std::move(copy);
  }
}

// The span from the lowest loaded first day to the highest last day, clamped to the wanted range.
// Ranges 10..12 and 20..25 with wanted 11..22 give 11..22; with nothing loaded, today.
std::pair<int, int> CAppointmentCache::RefreshRangeLocked() const {
  bool any = false;
  int first = 0, last = 0;
  for (const Range& r : ranges_) {
    if (r.first == 0 && r.last == 0) continue;
    if (!any || r.first < first) first = r.first;
    if (!any || r.last > last) last = r.last;
    any = true;
  }
  if (!any) first = last = DayOf(plat::Clock::NowOle());
  if (last < first) last = first;
  if (wantedFirst_ != 0 && wantedLast_ != 0) {
    if (first < DayOf(wantedFirst_)) first = DayOf(wantedFirst_);
    if (last > DayOf(wantedLast_)) last = DayOf(wantedLast_);
    if (last < first) last = first;
  }
  return {first, last};
}

void CAppointmentCache::OnStoreChange(std::uint32_t id, std::uint32_t message) {
  // Id 0 is ignored.
  if (id == 0) return;
  {
    std::lock_guard<std::mutex> lock(itemsLock_);
    // Recorded for the replay and still handled now, so the loader's snapshot cannot undo it.
    if (loaderQuerying_ && std::this_thread::get_id() != loaderId_)
      changedWhileLoading_.emplace_back(id, message);
  }
  if (IsPimDeletion(message)) {
    std::lock_guard<std::mutex> lock(itemsLock_);
    MarkDeletedLocked(id);
    return;
  }
  if (!IsPimCreateOrChange(message)) return;
  store::Store* s = StoreOrNull();
  if (!s) return;
  store::Item item;
  if (!s->GetItem(id, item).ok() || item.Kind() != store::ItemKind::kAppointment) return;  // nothing happens
  const std::vector<std::uint32_t> tags = Tags();

  // A changed series is rebuilt whole: every entry of the id is marked deleted and the occurrences
  // are expanded again over the refresh days, at most 5000 of them.
  if (item.IsRecurring()) {
    const store::RecurrencePattern& pattern = *item.Pattern();
    std::pair<int, int> refresh;
    bool outside = false;
    {
      std::lock_guard<std::mutex> lock(itemsLock_);
      if (wantedFirst_ != 0 && wantedLast_ != 0) {
        // A zoned series keeps its pattern days on its zone's clock, at most a
        // day off the device's: the test allows that day on either side.
        const double slack = pattern.zone.empty() ? 0 : 1;
        const double patternEnd = pattern.noEndDate ? 0 : pattern.patternEnd;
        // With zone slack, a series starting on day 100 is still taken when wantedLast_ is 99.5,
        // since 100 - 1 is not past it.
        outside = pattern.patternStart - slack > wantedLast_ ||
                  (patternEnd > 0 && patternEnd + slack < std::floor(wantedFirst_));
      }
      MarkDeletedLocked(id);
      refresh = RefreshRangeLocked();
    }
    // Outside the wanted range the series is only marked deleted.
    if (outside) return;
    // The occurrences of the refresh days, read without the lock.
    const double seriesStart = item.Date(tag::kStart), seriesEnd = item.Date(tag::kEnd);
    const store::ExpandResult expanded = store::ExpandOccurrences(
        pattern, seriesStart, seriesEnd, item.Exceptions(), refresh.first, refresh.second + 1.0, 5000);
    std::vector<AppointmentPtr> fresh;
    store::Item occurrence;
    for (const auto& occ : expanded.occurrences) {
      if (!s->GetOccurrence(id, occ.start, occurrence).ok()) continue;
      auto appt = std::make_shared<COutlookMobileAppointment>();
      if (!appt->LoadFromStore(occurrence, tags.data(), static_cast<int>(tags.size()), false, 0)) continue;
      appt->isOccurrence = true;
      fresh.push_back(std::move(appt));
    }
    std::lock_guard<std::mutex> lock(itemsLock_);
    for (auto& appt : fresh) AppendLocked(std::move(appt));
    return;
  }

  auto appt = std::make_shared<COutlookMobileAppointment>();
  if (!appt->LoadFromStore(item, tags.data(), static_cast<int>(tags.size()), false, 0)) return;
  std::lock_guard<std::mutex> lock(itemsLock_);
  // On a change every old entry is first marked deleted, so the search below finds none and the
  // new version is appended.
  if (IsChange(message)) MarkDeletedLocked(id);
  const int first = DayOf(appt->start), last = std::max(first, DayOf(appt->end));
  bool touches = false;
  for (const Range& r : ranges_) {
    if ((r.first != 0 || r.last != 0) && r.first <= last && first <= r.last) touches = true;
  }
  // An item off every loaded day is not added; after a change its old entries stay deleted, so
  // moving an item out of the loaded days drops it.
  if (!touches) return;
  auto [from, to] = byId_.equal_range(id);
  for (auto it = from; it != to; ++it) {
    if (!items_[it->second]->deleted) {
      // Reached for a create of an item that is already present, such as one the loader just
      // loaded: it is replaced rather than added twice.
      items_[it->second] = std::move(appt);  // swapped in; holders keep the old one
      return;
    }
  }
  AppendLocked(std::move(appt));
}

AppointmentPtr CAppointmentCache::FindAppointment(std::uint32_t id, double date, bool secondMatch) const {
  std::lock_guard<std::mutex> lock(itemsLock_);
  AppointmentPtr remembered;
  bool firstMatchSeen = false;
  for (const auto& w : items_) {
    if (w->deleted || w->id != id) continue;
    // Without a date (zero, negative or NaN), or for a non-recurring item, the first live entry of
    // the id is returned.
    if (!(date > 0) || !w->HasFlag(kItemRecurring)) return w;
    const int day = DayOf(date);
    // An occurrence that started earlier and ends exactly at midnight starting the day is passed
    // over; it is never returned itself.
    if (DayOf(w->end) == day && w->end == std::floor(w->end) && DayOf(w->start) != day) {
      if (!remembered) remembered = w;  // ends exactly at midnight of the day
      continue;
    }
    const bool match = DayOf(w->start) == day || (w->start < date && w->end > date);
    if (!match) continue;
    if (!secondMatch) return w;
    // The second match is returned; with secondMatch, a midnight-ending occurrence seen earlier
    // lets the first match do. Entries 9.5..10.0 then 10.25..10.5 with date 10.3 return the
    // second.
    if (firstMatchSeen || remembered) return w;
    firstMatchSeen = true;
  }
  // No match also gives null when only a midnight-ending occurrence was seen.
  return nullptr;
}

void CAppointmentCache::GatherAppointments(int day, std::vector<AppointmentPtr>& out, bool pastAppointments,
                                           const CCategoryItemsBase* filterSet, int filterType) const {
  const double now = plat::Clock::NowOle();
  const double todayStart = std::floor(now);
  std::lock_guard<std::mutex> lock(itemsLock_);
  // An unloaded day gives nothing, not a partial list.
  if (!IsDayLoadedLocked(day)) return;
  for (const auto& w : items_) {
    if (w->deleted) continue;
    // An item ending exactly at the midnight that starts the day belongs to the day before only.
    if (DayOf(w->start) > day || DayOf(w->end) < day || w->end == static_cast<double>(day)) continue;
    if (!PassesCategoryFilter(w->categories, filterType, filterSet)) continue;
    // Without pastAppointments, only items that ended earlier today are left out; those of past
    // days are kept.
    if (!pastAppointments && w->end < now && w->end >= todayStart) continue;
    out.push_back(w);
  }
}

void CAppointmentCache::Clear() {
  std::lock_guard<std::mutex> lock(itemsLock_);
  items_.clear();
  byId_.clear();
  for (Range& r : ranges_) r = Range{};
  nextRange_ = 0;
  // Pending and running requests are kept; a load in progress is dropped by the generation check.
  ++generation_;
}

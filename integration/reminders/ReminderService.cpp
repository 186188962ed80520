/*
 * Runs a background thread that keeps the reminders due soon in a schedule and shows each one when
 * due. Each reminder goes to the desktop notifier when connected, or else to the log. Start opens
 * the store and watches its files and the settings file. It loads the options and the persisted
 * state (done keys, snoozes, the moment checked up to), connects the notifier and starts Run. Run
 * loops: it takes the notice actions queued by the notifier's callbacks, rebuilds the schedule
 * when needed, fires due reminders and waits on the alarm. The actions queue and the stats are
 * shared with other threads under their own mutexes, while everything else belongs to the service
 * thread.
 */
#include "integration/reminders/ReminderService.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "base/Language.h"
#include "base/Log.h"
#include "base/StringIds.h"
#include "integration/reminders/ReminderOptions.h"
#include "integration/reminders/ReminderScan.h"
#include "integration/reminders/ReminderState.h"
#include "platform/fs/DeviceFs.h"
#include "platform/notify/Alarm.h"
#include "platform/notify/Notifier.h"
#include "platform/notify/Spawn.h"
#include "platform/store/Store.h"
#include "platform/store/Tags.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "platform/threads/Thread.h"
#include "platform/time/Clock.h"

namespace store = plat::store;
namespace notify = plat::notify;

namespace {

constexpr char kStoreFile[] = "pim.vol";
constexpr char kStoreLogFile[] = "pim.vol-wal";
constexpr char kStateFile[] = "reminders.dat";
constexpr char kOpenAction[] = "open";
constexpr char kSnoozePrefix[] = "snooze-";
constexpr char kClosedMark[] = "";  // an action entry for a notice that closed
constexpr double kSecondsPerDay = 86400.0;

// Gives "?" when the date cannot be turned into a local time; the helpers below then pass that
// text through unchanged.
std::string Iso(plat::OleDate date) {
  plat::LocalTime t;
  if (!plat::FromOleDate(date, t)) return "?";
  return plat::FormatIsoLocal(t);
}

// "2026-12-13 10:00" (the date and the time of day of a local date).
std::string DateAndTime(plat::OleDate date) {
  // Only a full text of at least 16 characters is cut: the separator after the date becomes a
  // space and the seconds are dropped.
  std::string iso = Iso(date);
  if (iso.size() >= 16) {
    iso[10] = ' ';
    iso.resize(16);
  }
  return iso;
}

// The first ten characters, the date part of the ISO text.
std::string DateOnly(plat::OleDate date) { return Iso(date).substr(0, 10); }

// A text of the language module with its placeholders filled (texts as
// "%s" take UTF-16), in UTF-8 for the notice. The English text stands in
// while no module is loaded (the service may start before the program
// installed its files).
std::string Text(StringId id, const char16_t* english, ...) {
  // Callers pass every %s argument as a UTF-16 pointer (Utf16(...).c_str()), because the format is
  // printed as UTF-16 before it is converted to UTF-8.
  const CeString format = LoadText(id, english);
  va_list args;
  va_start(args, english);
  const std::u16string text = plat::PrintToStringV(format.c_str(), args);
  va_end(args);
  return plat::ToUtf8(text);
}

std::u16string Utf16(const std::string& text) { return plat::FromUtf8(text); }

// The part after the date and its space; a short text such as "?" is returned whole.
std::string TimeOnly(plat::OleDate date) {
  const std::string t = DateAndTime(date);
  return t.size() >= 16 ? t.substr(11) : t;
}

// "." for a bare file name; otherwise everything before the last slash.
std::string Folder(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string FileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// An empty subject becomes the language module's no-subject text, and a missed reminder wraps the
// subject in the missed text.
std::string ReminderSummary(const Reminder& r) {
  std::string subject = plat::ToUtf8(r.subject);
  if (subject.empty()) subject = Text(kStrNoSubject, u"(No Subject)");
  return r.missed ? Text(kStrReminderMissed, u"Missed: %s", Utf16(subject).c_str()) : subject;
}

// A task shows its due day, if any, and then the reminder moment taken from the key's seconds. An
// all-day item shows its start date. A timed item shows its start and, only when the end is later,
// its end: the end's time alone on the same day (e.g. 10:00-11:30), else the full date and time.
// The location and a missed note each add a line.
std::string ReminderBody(const Reminder& r) {
  std::string body;
  if (r.kind == store::ItemKind::kTask) {
    body = r.end != store::kNoDate ? Text(kStrReminderTaskDue, u"Task due %s", Utf16(DateOnly(r.end)).c_str())
                                   : Text(kStrReminderTask, u"Task");
    body = Text(kStrReminderAt, u"%s, reminder at %s", Utf16(body).c_str(),
                Utf16(DateAndTime(r.key.start / kSecondsPerDay)).c_str());
  } else if (r.allDay) {
    body = Text(kStrReminderAllDay, u"%s (all day)", Utf16(DateOnly(r.start)).c_str());
  } else {
    body = DateAndTime(r.start);
    if (r.end > r.start)
      body += (std::floor(r.end) == std::floor(r.start) ? "-" + TimeOnly(r.end) : " - " + DateAndTime(r.end));
  }
  if (!r.location.empty()) body += "\n" + plat::ToUtf8(r.location);
  if (r.missed)
    body += "\n" + Text(kStrReminderMissedDue, u"Missed reminder, due %s", Utf16(DateAndTime(r.due)).c_str());
  return body;
}

// Holds the service's state and implements the store's change sink, so the store reports writes to
// the calendar and task folders through OnStoreChange.
struct CReminderService::Impl : store::ChangeSink {
  Config config;
  std::shared_ptr<store::Store> store;
  CReminderState state;
  CReminderOptions options;
  std::string settingsFile;  // Linux path of the settings file ("" when none)
  std::unique_ptr<notify::Notifier> notifier;
  // Atomic because OnDesktop reads it from the caller's thread.
  std::atomic<bool> desktop{false};
  notify::Alarm alarm;
  std::thread thread;
  std::atomic<bool> stop{false};
  // Set only by Run when the root disappears; Stop then writes no state file into the vanished
  // folder.
  bool rootLost = false;  // the thread ended because the root disappeared
  // Set by the change sink and cleared with exchange in Run, so a change that arrives during a
  // rebuild is kept for the next look.
  std::atomic<bool> storeChanged{false};

  std::mutex actionsLock;  // actions: filled by the notifier's thread, taken by ours
  std::vector<std::pair<std::uint32_t, std::string>> actions;

  // The service thread's own:
  std::vector<Reminder> schedule;  // sorted by due time
  // When the clock reaches this moment, the schedule is built again.
  plat::OleDate horizonEnd = 0;
  // The previous loop's time, compared with now to notice the clock going back.
  plat::OleDate lastNow = 0;
  std::map<std::uint32_t, Reminder> onScreen;  // notice id -> its reminder
  int recheck = 0;                             // looks at the change log still due after a write
  bool optionsChanged = false;
  static constexpr int kRechecks = 3;
  static constexpr int kRecheckMs = 100;
  // How often the root is looked at when no file event came: a removal whose
  // events were missed (or came while the store was being read) is seen by then.
  static constexpr int kRootCheckMs = 2000;

  mutable std::mutex statsLock;
  Stats stats;

  // The state file lives in the root next to the store.
  explicit Impl(Config c) : config(std::move(c)), state(config.root + "/" + kStateFile) {}

  void OnStoreChange(std::uint32_t, store::ItemId, store::FolderId folder) override {
    if (folder == store::kFolderCalendar || folder == store::kFolderTasks) storeChanged = true;
  }

  void Trace(const std::string& line) {
    if (config.trace) config.trace(line);
  }

  void ReadOptions() {
    options = config.settingsPath.empty() ? CReminderOptions{} : LoadReminderOptions(config.settingsPath);
  }

  // Scans from the moment checked up to (seconds, converted to days), or from now on a first
  // build. It goes back at most kMissedLookBackDays and never starts after now: a check three days
  // ago starts the scan one day back. Done keys are skipped. Live snoozes are added at their own
  // times, and snoozes whose item or reminder is gone are ended.
  void Rebuild(plat::OleDate now) {
    plat::OleDate from = state.Checked() ? *state.Checked() / kSecondsPerDay : now;
    from = std::max(from, now - kMissedLookBackDays);
    if (from > now) from = now;
    std::vector<Reminder> found;
    const store::Status st = ScanReminders(*store, options, from, now + kHorizonDays, found);
    // On a failed scan, found stays empty, so the schedule holds only the snoozed reminders until
    // the next build.
    if (!st) LogText(plat::FromUtf8("Reminders: the store could not be read: " + st.message).c_str());
    schedule.clear();
    horizonEnd = now + kHorizonDays;
    for (const Reminder& r : found) {
      if (state.IsDone(r.key)) continue;
      // Past kMaxScheduled reminders, the horizon is pulled in to the first one left out, so the
      // next build starts when it comes due.
      if (schedule.size() == kMaxScheduled) {
        horizonEnd = r.due;  // build again when it comes
        break;
      }
      schedule.push_back(r);
    }
    std::vector<ReminderKey> gone;
    for (const auto& [key, until] : state.Snoozes()) {
      Reminder r;
      if (!ReadReminder(*store, options, key, r)) {
        gone.push_back(key);
        continue;
      }
      // A snoozed reminder is due at the snooze's end, not at its original time.
      r.due = until / kSecondsPerDay;
      r.snoozed = true;
      schedule.push_back(r);
    }
    for (const ReminderKey& k : gone) state.EndSnooze(k);
    // The stable sort keeps the scan's order for equal due times, and puts snoozed reminders after
    // scanned ones with the same time.
    std::stable_sort(schedule.begin(), schedule.end(),
                     [](const Reminder& a, const Reminder& b) { return a.due < b.due; });
    // The stats are read by GetStats on other threads.
    std::lock_guard g(statsLock);
    ++stats.builds;
    stats.scheduled = schedule.size();
    stats.nextDue = schedule.empty() ? 0 : schedule.front().due;
  }

  void UpdateStats() {
    std::lock_guard g(statsLock);
    stats.scheduled = schedule.size();
    stats.nextDue = schedule.empty() ? 0 : schedule.front().due;
  }

  void SaveState() {
    std::string why;
    if (!state.Save(&why))
      LogText(plat::FromUtf8("Reminders: could not write " + state.Path() + ": " + why).c_str());
  }

  // With an open command, both the notice's default action (clicking it) and an explicit Open
  // button lead to Open. Each snooze choice becomes an action key "snooze-" plus its minutes,
  // which ProcessActions parses back.
  notify::Notice NoticeOf(const Reminder& r) const {
    notify::Notice n;
    n.summary = ReminderSummary(r);
    n.body = ReminderBody(r);
    n.icon = r.kind == store::ItemKind::kTask ? "task-due" : "appointment-soon";
    n.desktopEntry = "daymire";
    n.timeoutMs = 0;  // stays until the user answers
    if (!config.openCommand.empty()) {
      const std::string open = Text(kStrReminderOpen, u"Open");
      n.actions.push_back({notify::kDefaultAction, open});
      n.actions.push_back({kOpenAction, open});
    }
    for (std::uint32_t m : kSnoozeMinutes)
      n.actions.push_back({kSnoozePrefix + std::to_string(m), Text(kStrReminderSnooze, u"Snooze %u min", m)});
    return n;
  }

  void Show(const Reminder& r) {
    const std::string what = r.missed ? "missed" : (r.snoozed ? "again" : "shown");
    std::string line = "reminder " + what + " " + std::to_string(r.key.id) + " " + Iso(r.due) + " " +
                       plat::ToUtf8(r.subject);
    bool onDesktop = false;
    if (desktop) {
      std::string why;
      // A notice id of 0 means it failed. Only shown notices enter onScreen, which is what lets
      // later actions and closings find their reminder.
      const std::uint32_t id = notifier->Show(NoticeOf(r), &why);
      if (id != 0) {
        onScreen[id] = r;
        onDesktop = true;
      } else {
        LogText(plat::FromUtf8("Reminders: the notice was not shown: " + why).c_str());
      }
    }
    if (!onDesktop) {
      // The log holds one entry per line.
      std::string body = ReminderBody(r);
      // Each line break in the body becomes ", ".
      for (std::size_t at; (at = body.find('\n')) != std::string::npos;) body.replace(at, 1, ", ");
      LogText(plat::FromUtf8("Reminder: " + ReminderSummary(r) + " -- " + body).c_str());
      line += " (log)";
    }
    Trace(line);
    std::lock_guard g(statsLock);
    ++stats.shown;
  }

  // This notice is not recorded in onScreen, so its actions and its closing are ignored.
  void ShowMissedCount(std::size_t count) {
    const std::string text =
        Text(kStrReminderMissedCount, u"%u more reminders were missed", static_cast<unsigned>(count));
    bool onDesktop = false;
    if (desktop) {
      notify::Notice n;
      n.summary = Text(kStrReminderMissedTitle, u"Missed reminders");
      n.body = text;
      n.desktopEntry = "daymire";
      n.icon = "appointment-missed";
      onDesktop = notifier->Show(n) != 0;
    }
    if (!onDesktop) LogText(plat::FromUtf8("Reminders: " + text).c_str());
    Trace("reminder missed-count " + std::to_string(count));
  }

  // Shows every reminder due by now, once.
  void FireDue(plat::OleDate now) {
    std::vector<Reminder> due;
    // Whole seconds: the same moment read from the clock and worked out from
    // a start and a lead time may differ in the last bits.
    const std::int64_t nowSeconds = SecondsOf(now);
    // The schedule is sorted, so due reminders form its front; whole seconds are compared on both
    // sides.
    while (!schedule.empty() && SecondsOf(schedule.front().due) <= nowSeconds) {
      due.push_back(schedule.front());
      schedule.erase(schedule.begin());
    }
    // The checked moment only moves forward here; Run resets it explicitly when the clock goes
    // back.
    const bool moved = !state.Checked() || *state.Checked() < nowSeconds;
    if (moved) state.SetChecked(nowSeconds);
    if (due.empty()) {
      // With nothing due, the newer checked moment stays in memory and is written by the next save
      // or by Stop.
      MarkHandled(now);
      return;
    }
    std::size_t missedShown = 0, missedLeft = 0;
    for (Reminder& r : due) {
      // More than 120 seconds late counts as missed. A reminder due at 09:45:00 and fired at
      // 09:47:01 is 121 seconds late, so it is missed.
      r.missed = nowSeconds - SecondsOf(r.due) > SecondsOf(kMissedAfterDays);
      // Every reminder is marked done before it is shown, even one that is only counted. None of
      // them comes back after a restart, and a shown snooze ends its record.
      state.MarkDone(r.key);
      if (r.snoozed) state.EndSnooze(r.key);
      // The first kMissedShownEach missed reminders get their own notices and the rest are
      // counted: 8 missed gives 5 notices and one notice for 3 more.
      if (r.missed && missedShown == kMissedShownEach) {
        ++missedLeft;
        continue;
      }
      if (r.missed) ++missedShown;
      Show(r);
    }
    if (missedLeft > 0) ShowMissedCount(missedLeft);
    // A single save covers the whole batch.
    SaveState();
    UpdateStats();
    MarkHandled(now);
  }

  void MarkHandled(plat::OleDate now) {
    std::lock_guard g(statsLock);
    stats.handled = now;
  }

  // Starts the open command detached, with "open", the item id and, for an occurrence of a series,
  // the whole day number of its start.
  void Open(const Reminder& r) {
    if (config.openCommand.empty()) return;
    std::vector<std::string> argv = config.openCommand;
    argv.push_back("open");
    argv.push_back(std::to_string(r.key.id));
    if (r.recurring && r.kind == store::ItemKind::kAppointment)
      argv.push_back(std::to_string(static_cast<long long>(std::floor(r.start))));
    std::string why;
    if (notify::StartDetached(argv, &why)) {
      Trace("reminder open " + std::to_string(r.key.id));
    } else {
      LogText(plat::FromUtf8("Reminders: could not open the item: " + why).c_str());
      Trace("reminder open " + std::to_string(r.key.id) + " failed: " + why);
    }
  }

  // Swaps the queue out under the lock so the notifier's thread is held only briefly. Each action
  // is matched to its notice id in onScreen. Ids that are not there (other notices, notices
  // already answered, or the closing that follows our own Close) are dropped.
  void ProcessActions() {
    std::vector<std::pair<std::uint32_t, std::string>> taken;
    {
      std::lock_guard g(actionsLock);
      taken.swap(actions);
    }
    for (const auto& [id, key] : taken) {
      const auto it = onScreen.find(id);
      if (it == onScreen.end()) continue;  // not ours, or answered already
      Reminder r = it->second;
      if (key == kClosedMark) {
        onScreen.erase(it);
      } else if (key == notify::kDefaultAction || key == kOpenAction) {
        Open(r);
        onScreen.erase(it);
        notifier->Close(id);
      } else if (key.rfind(kSnoozePrefix, 0) == 0) {
        // The text after the prefix (sizeof counts the terminating null, hence the minus 1) must
        // equal one of the snooze choices. Otherwise the action is ignored and the notice stays in
        // onScreen.
        const std::string minutesText = key.substr(sizeof kSnoozePrefix - 1);
        std::uint32_t minutes = 0;
        for (std::uint32_t m : kSnoozeMinutes)
          if (minutesText == std::to_string(m)) minutes = m;
        if (minutes == 0) continue;
        const plat::OleDate until = plat::Clock::NowOle() + minutes / 1440.0;
        // The snooze is stored in whole seconds and the due time is taken back from those seconds,
        // so it matches the time a restart would read from the state file.
        state.Snooze(r.key, SecondsOf(until));
        SaveState();
        r.due = SecondsOf(until) / kSecondsPerDay;
        r.snoozed = true;
        r.missed = false;
        // upper_bound keeps the schedule sorted and puts the snoozed reminder after others due at
        // the same moment.
        schedule.insert(std::upper_bound(schedule.begin(), schedule.end(), r,
                                         [](const Reminder& a, const Reminder& b) { return a.due < b.due; }),
                        r);
        UpdateStats();
        onScreen.erase(it);
        notifier->Close(id);
        Trace("reminder snoozed " + std::to_string(r.key.id) + " " + std::to_string(minutes));
      }
    }
  }

  // Builds once at start. After that it rebuilds only when the clock goes back, the horizon is
  // reached, or a file event is followed by a recheck that finds changes.
  void Run() {
    plat::OleDate now = plat::Clock::NowOle();
    lastNow = now;
    Rebuild(now);
    while (!stop) {
      ProcessActions();
      now = plat::Clock::NowOle();
      // A step back of more than one second resets the checked moment to now. Reminders ahead are
      // then due again, while the done keys keep the ones already shown from repeating.
      if (now < lastNow - 1.0 / kSecondsPerDay) {
        // The clock went back: what lies ahead is due again, except what was shown.
        state.SetChecked(SecondsOf(now));
        Rebuild(now);
      } else if (now >= horizonEnd) {
        Rebuild(now);
      }
      lastNow = now;
      FireDue(now);
      // Wakes for the earlier of the next due reminder and the horizon's end.
      const plat::OleDate next = schedule.empty() ? horizonEnd : std::min(schedule.front().due, horizonEnd);
      // After a write to the store, look again a few times shortly after: a
      // commit becomes visible to readers only after its last file write,
      // and a burst of writes is taken in once.
      const notify::Alarm::Reason reason = alarm.Wait(next, recheck > 0 ? kRecheckMs : kRootCheckMs);
      std::error_code rootError;
      const bool rootThere = std::filesystem::is_directory(config.root, rootError);
      // Only a missing path, or a path that is no longer a folder, stops the service; any other
      // error reading the folder is passed over.
      if (!rootThere && (!rootError || rootError == std::errc::no_such_file_or_directory)) {
        // The root was removed or moved away: nothing here is ours any more.
        LogText(plat::FromUtf8("Reminders: " + config.root + " is gone; the service stops.").c_str());
        Trace("reminder root gone");
        // rootGone runs here on the service thread. Stop still has to join the thread, and it
        // writes no state then.
        stop = true;
        rootLost = true;
        if (config.rootGone) config.rootGone();
        break;
      }
      // A file event rereads the options if the settings file changed, and arms the rechecks. The
      // schedule is rebuilt only on a later timeout, so a burst of writes leads to one build.
      if (reason == notify::Alarm::Reason::kFiles) {
        const std::set<std::string> files = alarm.TakeChangedFiles();
        // Writes come in bursts (a sync, an import): the schedule is built
        // once they pause.
        for (const std::string& file : files) {
          if (!settingsFile.empty() && file == settingsFile) {
            const CReminderOptions before = options;
            ReadOptions();
            if (!(before == options)) optionsChanged = true;
          }
        }
        store->PollChanges();
        recheck = kRechecks;
      } else if (reason == notify::Alarm::Reason::kTimeout) {
        // The continue goes to the top of the loop, where queued actions are handled and due
        // reminders fire.
        if (recheck <= 0) continue;  // only the root's look
        --recheck;
        store->PollChanges();
        const bool changed = storeChanged.exchange(false);
        if (changed || optionsChanged) {
          optionsChanged = false;
          Trace("reminder rebuild");
          Rebuild(plat::Clock::NowOle());
        }
      } else if (reason == notify::Alarm::Reason::kFailed) {
        // Waits one second after a failed alarm wait, so the loop does not spin.
        plat::Thread::SleepReal(1000);
      }
    }
  }
};

CReminderService::CReminderService(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

CReminderService::~CReminderService() { Stop(); }

// Does nothing when the thread already runs. Notifications are turned on for both folders and the
// sink is set before the first poll. The flag is cleared after that poll because the first build
// in Run reads those changes anyway. Both the store file and its log file are watched, since a
// commit touches either.
bool CReminderService::Start() {
  Impl& d = *impl_;
  if (d.thread.joinable()) return true;
  store::Status status;
  store::StoreOptions storeOptions;
  storeOptions.startWatcher = false;  // the alarm watches the files instead of polling
  d.store = store::Store::Open(d.config.root + "/" + kStoreFile, &status, storeOptions);
  if (!d.store) {
    error_ = "cannot open the store: " + status.message;
    return false;
  }
  for (store::FolderId folder : {store::kFolderCalendar, store::kFolderTasks})
    d.store->SetFolderProp(folder,
                           store::PropValue::U32(store::tag::kFolderNotifications, store::kNotifyAll));
  d.store->SetChangeSink(&d);
  d.store->PollChanges();  // what was written before we started is read by the first build
  d.storeChanged = false;
  d.alarm.WatchFiles(d.config.root, {kStoreFile, kStoreLogFile});
  if (!d.config.settingsPath.empty()) {
    d.settingsFile = plat::fs::ToLinuxPath(d.config.settingsPath);
    // The settings file is watched through its folder and file name.
    if (!d.settingsFile.empty()) d.alarm.WatchFiles(Folder(d.settingsFile), {FileName(d.settingsFile)});
  }
  d.ReadOptions();
  d.state.Load();
  // Without a checked moment, the scan would start at now on every restart; saving one at once
  // fixes the start of the watch for later missed reminders.
  if (!d.state.Checked()) {
    // The first run: from now on every reminder falls due while it watches,
    // also after a kill before its first reminder or its clean stop.
    d.state.SetChecked(SecondsOf(plat::Clock::NowOle()));
    d.SaveState();
  }
  if (d.config.useDesktop) {
    Impl* self = &d;
    // Both callbacks run on the notifier's thread. They only queue an action (a closing as the
    // empty mark) under the lock and wake the alarm, and ProcessActions handles it on the service
    // thread.
    d.notifier = std::make_unique<notify::Notifier>(
        [self](std::uint32_t id, const std::string& key) {
          {
            std::lock_guard g(self->actionsLock);
            self->actions.emplace_back(id, key);
          }
          self->alarm.Wake();
        },
        [self](std::uint32_t id, notify::CloseReason) {
          {
            std::lock_guard g(self->actionsLock);
            self->actions.emplace_back(id, kClosedMark);
          }
          self->alarm.Wake();
        });
    // A failed connection leaves desktop false, so Show sends every reminder to the log.
    d.desktop = d.notifier->Connect();
    if (!d.desktop) d.Trace("reminder desktop: none (" + d.notifier->error() + ")");
  }
  d.stop = false;
  // The thread holds a reference to Impl, which lives until the destructor has called Stop.
  d.thread = std::thread([&d] { d.Run(); });
  return true;
}

// The notifier is released after the join so that no callback queues into a stopped service. The
// sink is removed before the store may outlive it, and the state is saved unless the root has
// gone.
void CReminderService::Stop() {
  Impl& d = *impl_;
  if (!d.thread.joinable()) return;
  d.stop = true;
  d.alarm.Wake();
  d.thread.join();
  d.notifier.reset();
  if (d.store) d.store->SetChangeSink(nullptr);
  if (!d.rootLost) d.SaveState();
}

bool CReminderService::OnDesktop() const { return impl_->desktop; }

// Returns a copy taken under the lock, so any thread can call it.
CReminderService::Stats CReminderService::GetStats() const {
  std::lock_guard g(impl_->statsLock);
  return impl_->stats;
}

// dmtool gather: what one day of the store shows, as the calendar views get it
// from GatherDay: appointments in display order with their conflict marks,
// the day's tasks and anniversaries, and the quarter-hour busy map.
//
//   gather --date YYYY-MM-DD [--kinds appointments,tasks,events]
//          [--filter 0|1|2|4 --categories "A, B"] [--past 0|1] [--spanning]
//          [--completed] [--overdue] [--undated] [--sort K1,K2,K3]
//
// Output, one fact per line (tab-separated):
//   date <YYYY-MM-DD>, day <day number>, counts "appointments N", "tasks N", "events N",
//   appointment <id> <start> <end> <allday 0|1> <busy status> <conflict 0|1> <subject>
//   task <id> <due or -> <complete 0|1> <subject>
//   event <id> <file-as name>
//   allday <highest busy status of the all-day appointments, or ->
//   busy <96 characters, 00:00 first: '.' nothing scheduled, else the quarter's busy status>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pim/PimLists.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"
#include "platform/time/Time.h"
#include "tools/dmtool/Subcommand.h"

namespace {

std::string Iso(double date) {
  if (IsNoDate(date)) return "-";
  plat::LocalTime t{};
  if (!plat::FromOleDate(date, t)) return "-";
  return plat::FormatIsoLocal(t).substr(0, 16);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "dmtool: gather: %s\n", message.c_str());
  return 1;
}

}  // namespace

int RunGather(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  const char* usage =
      "gather --date YYYY-MM-DD [--kinds appointments,tasks,events] [--filter 0|1|2|4 --categories \"A, B\"] "
      "[--past 0|1] [--spanning] [--completed] [--overdue] [--undated] [--sort K1,K2,K3]";
  DayGatherOptions o;
  o.pastAppointments = true;
  o.busyMap = true;
  o.conflicts = true;
  double date = 0;
  bool haveDate = false;
  CCategoryItemsVariable filterSet;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) { return dmtool::TakeValue(args, i, out); };
    std::string v;
    if (a == "--date" && value(v)) {
      if (!dmtool::ParseDateArg(v, date)) return dmtool::UsageError("bad date '" + v + "'");
      haveDate = true;
    } else if (a == "--kinds" && value(v)) {
      o.kinds = 0;
      if (v.find("appointments") != std::string::npos) o.kinds |= kGatherAppointments;
      if (v.find("tasks") != std::string::npos) o.kinds |= kGatherTasks;
      if (v.find("events") != std::string::npos) o.kinds |= kGatherEvents;
      if (o.kinds == 0) return dmtool::UsageError(usage);
    } else if (a == "--filter" && value(v)) {
      o.filterType = std::atoi(v.c_str());
    } else if (a == "--categories" && value(v)) {
      filterSet.Parse(plat::FromUtf8(v));
    } else if (a == "--past" && value(v)) {
      o.pastAppointments = v != "0";
    } else if (a == "--spanning") {
      o.spanning = true;
    } else if (a == "--completed") {
      o.completedTasks = true;
    } else if (a == "--overdue") {
      o.overdueTasks = true;
    } else if (a == "--undated") {
      o.undatedTasks = true;
    } else if (a == "--sort" && value(v)) {
      int k[3] = {0, 0, 0};
      std::sscanf(v.c_str(), "%d,%d,%d", &k[0], &k[1], &k[2]);
      o.sort1 = k[0];
      o.sort2 = k[1];
      o.sort3 = k[2];
    } else {
      return dmtool::UsageError(usage);
    }
  }
  if (!haveDate) return dmtool::UsageError(usage);
  o.filterSet = &filterSet;

  CPimConnection c;
  if (!c.Logon(nullptr, false, nullptr, 0, nullptr)) return Fail("cannot open the store: " + c.LogonStatus().message);
  CPimLists lists(&c);
  const double day = std::floor(date);
  if (o.kinds & kGatherAppointments) {
    lists.Appointments().SetPropertyFlags(211);
    lists.Appointments().RequestRange(day, day, nullptr, 0, 0);
    if (!lists.Appointments().WaitIdle(600000)) return Fail("the appointments did not load");
    if (!lists.Appointments().IsDayLoaded(static_cast<int>(day))) return Fail("the appointments could not be loaded");
  }
  if (o.kinds & kGatherTasks) {
    lists.Tasks().SetPauses(false);
    if (lists.Tasks().Load(false, nullptr, 0) < 0) return Fail("the tasks could not be loaded");
  }
  if (o.kinds & kGatherEvents) {
    lists.Contacts().SetPauses(false);
    lists.Contacts().SetContactFlags(lists.Contacts().ContactFlags() | kContactNamesEvents);
    if (lists.Contacts().Load(false, nullptr, 0) < 0) return Fail("the contacts could not be loaded");
  }

  CDayItems items;
  lists.GatherDay(day, items, o);
  std::printf("date\t%s\nday\t%d\n", Iso(day).substr(0, 10).c_str(), static_cast<int>(day));
  std::printf("appointments\t%d\ntasks\t%d\nevents\t%d\n", items.AppointmentCount(), items.TaskCount(),
              items.EventCount());
  for (int i = 0; i < items.AppointmentCount(); ++i) {
    const auto a = items.Appointment(i);
    std::printf("appointment\t0x%08x\t%s\t%s\t%d\t%u\t%d\t%s\n", a->id, Iso(a->start).c_str(), Iso(a->end).c_str(),
                a->HasFlag(kItemAllDay) ? 1 : 0, a->busyStatus, items.IsConflict(i) ? 1 : 0,
                plat::ToUtf8(a->subject.View()).c_str());
  }
  for (int i = 0; i < items.TaskCount(); ++i) {
    const auto t = items.Task(i);
    std::printf("task\t0x%08x\t%s\t%d\t%s\n", t->id, Iso(t->dueDate).substr(0, 10).c_str(), t->IsComplete() ? 1 : 0,
                plat::ToUtf8(t->subject.View()).c_str());
  }
  for (int i = 0; i < items.EventCount(); ++i) {
    const auto e = items.Event(i);
    std::printf("event\t0x%08x\t%s\n", e->id, plat::ToUtf8(e->Text(plat::store::tag::kFileAs).View()).c_str());
  }
  if (items.HasAllDay()) {
    std::printf("allday\t%d\n", items.AllDayStatus());
  } else {
    std::printf("allday\t-\n");
  }
  std::string busy;
  for (int q = 0; q < CDayItems::kQuarters; ++q) {
    const std::uint8_t e = items.BusyEntry(q);
    busy += (e & CDayItems::kBusyMark) ? static_cast<char>('0' + (e & 0x0F) % 10) : '.';
  }
  std::printf("busy\t%s\n", busy.c_str());
  return 0;
}

DMTOOL_SUBJECT("gather", "--date YYYY-MM-DD [...]: one day's items as the calendar views show them", RunGather);

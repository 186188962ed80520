/*
 * Creates the three lists on first use, registers them as the connection's change observers, and
 * gathers one day's appointments, tasks and contact events into a CDayItems. Appointments(),
 * Tasks() and Contacts() each build their list under createLock_ when it does not exist yet, so
 * ObserveChanges and GatherDay can create lists as a side effect. The destructor clears the
 * observers before releasing the lists.
 */
#include "pim/PimLists.h"

#include <cmath>

CPimLists::CPimLists(CPimConnection* connection, int taskDirect, const ContactListOptions& contactOptions)
    : connection_(connection), taskDirect_(taskDirect), contactOptions_(contactOptions) {}

CPimLists::~CPimLists() {
  // Observers are cleared first so the connection holds no pointer to a list that is about to be
  // destroyed.
  if (connection_) {
    for (std::uint32_t folder :
         {plat::store::kFolderCalendar, plat::store::kFolderContacts, plat::store::kFolderTasks})
      connection_->SetChangeObserver(folder, nullptr);
  }
  // Each list cancels and waits for its own loader when destroyed.
  contacts_.reset();
  tasks_.reset();
  appointments_.reset();
}

CAppointmentCache& CPimLists::Appointments() {
  // The lock lets only one caller create the list when two call at once; the returned reference
  // stays valid until this object is destroyed.
  std::lock_guard<std::mutex> lock(createLock_);
  if (!appointments_) appointments_ = std::make_unique<CAppointmentCache>(connection_);
  return *appointments_;
}

COutlookMobileTaskList& CPimLists::Tasks() {
  std::lock_guard<std::mutex> lock(createLock_);
  if (!tasks_) tasks_ = std::make_unique<COutlookMobileTaskList>(connection_, taskDirect_);
  return *tasks_;
}

COutlookMobileContactList& CPimLists::Contacts() {
  std::lock_guard<std::mutex> lock(createLock_);
  if (!contacts_) contacts_ = std::make_unique<COutlookMobileContactList>(connection_, contactOptions_);
  return *contacts_;
}

void CPimLists::ObserveChanges() {
  if (!connection_) return;
  // Each accessor builds its list if needed, so registering creates all three lists.
  connection_->SetChangeObserver(plat::store::kFolderCalendar, &Appointments());
  connection_->SetChangeObserver(plat::store::kFolderTasks, &Tasks());
  connection_->SetChangeObserver(plat::store::kFolderContacts, &Contacts());
}

int CPimLists::GatherDay(double day, CDayItems& out, const DayGatherOptions& o) {
  // Times of day are dropped: 40000.75 becomes day 40000.
  const int d = static_cast<int>(std::floor(day));
  out.Reset(d);
  std::vector<bool> apptNotes, taskNotes, eventNotes;
  if (o.kinds & kGatherAppointments) {
    std::vector<AppointmentPtr> found;
    Appointments().GatherAppointments(d, found, o.pastAppointments, o.filterSet, o.filterType);
    for (auto& a : found) {
      const COutlookMobileAppointment& item = *a;
      // The reference is taken before a is moved into out; the busy map gets only appointments
      // that AddAppointment accepted.
      if (out.AddAppointment(std::move(a), true) && o.busyMap) out.EnterBusy(item);
    }
    out.SortAppointments();
    if (o.conflicts) out.MarkConflicts();
    if (o.markNotes && connection_) {
      // The marks are read after sorting, so the i-th mark belongs to the i-th appointment in the
      // sorted order.
      for (int i = 0; i < out.AppointmentCount(); ++i) apptNotes.push_back(connection_->HasNotes(out.Appointment(i)->id));
    }
  }
  if (o.kinds & kGatherTasks) {
    std::vector<TaskPtr> found;
    COutlookMobileTaskList& tasks = Tasks();
    tasks.GatherTasksForDay(d, found, o.completedTasks, o.undatedTasks, o.overdueTasks, o.spanning, o.filterSet,
                            o.filterType);
    // Tasks are sorted before being added, so taskNotes follows the added order; tasks use the
    // wrapper's hasNotes instead of asking the connection.
    COutlookMobileTaskList::SortTasks(found, o.sort1, o.order1, o.sort2, o.order2, o.sort3, o.order3);
    for (auto& t : found) {
      if (o.markNotes) taskNotes.push_back(t->hasNotes);
      out.AddTask(std::move(t));
    }
  }
  if (o.kinds & kGatherEvents) {
    std::vector<ContactPtr> found;
    Contacts().EventsOn(d, found);
    for (auto& c : found) {
      if (o.markNotes && connection_) eventNotes.push_back(connection_->HasNotes(c->id));
      out.AddEvent(std::move(c));
    }
  }
  // A kind that was not gathered passes an empty mark list.
  if (o.markNotes) out.SetNotesMarks(std::move(apptNotes), std::move(taskNotes), std::move(eventNotes));
  return out.TotalCount(false);
}

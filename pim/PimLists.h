// CPimLists: the three long-lived lists of a connection (appointment cache,
// task list, contact list), created on first use, told about store changes,
// and GatherDay over them.
//
// The lists are created under createLock_ and live until the CPimLists is
// destroyed (running loads are cancelled and waited for first). Each list
// keeps its own lock discipline (ItemList.h, AppointmentCache.h); GatherDay
// takes one list lock at a time.
#pragma once

#include <memory>
#include <mutex>

#include "pim/AppointmentCache.h"
#include "pim/ContactList.h"
#include "pim/DayItems.h"
#include "pim/TaskList.h"

class CPimLists {
 public:
  // taskDirect: -1 by "\dmtapi.txt", 0 object model, 1 direct reader.
  explicit CPimLists(CPimConnection* connection, int taskDirect = -1,
                     const ContactListOptions& contactOptions = {});
  ~CPimLists();
  CPimLists(const CPimLists&) = delete;
  CPimLists& operator=(const CPimLists&) = delete;

  CAppointmentCache& Appointments();
  COutlookMobileTaskList& Tasks();
  COutlookMobileContactList& Contacts();
  // Registers the lists as the connection's change observers (9, 10, 13).
  void ObserveChanges();

  // Fills out with the day's items; returns appointments + tasks + events.
  int GatherDay(double day, CDayItems& out, const DayGatherOptions& options);

 private:
  CPimConnection* connection_;
  int taskDirect_;
  ContactListOptions contactOptions_;
  std::mutex createLock_;
  std::unique_ptr<CAppointmentCache> appointments_;
  std::unique_ptr<COutlookMobileTaskList> tasks_;
  std::unique_ptr<COutlookMobileContactList> contacts_;
};

// CItemCommands: the item menu of a listed row and the commands it offers
// (delete, duplicate, beam, a task made of an appointment or an appointment
// made of a task, a task's importance), shared by the views that list items
// in rows (Agenda, Today).
//
// Threads: window thread only. A command acts on an ItemTarget, a copy of the
// row's kind, id and date taken under the view's data lock, so it runs
// without that lock; the target of the menu built last stays for a command
// that finds the paint or load thread holding the data.
#pragma once

#include <cstdint>

#include "base/CommandIds.h"
#include "platform/controls/Menu.h"
#include "views/View.h"


class CPimLists;
struct AgendaServices;
struct ListRow;

// The item a row stands for (kind is the row type of the list painter).
struct ItemTarget {
  int kind = 0;
  std::uint32_t id = 0;
  double date = 0;

  static ItemTarget Of(const ListRow* row);
  // An appointment or a task with an id (the rows the item commands act on).
  bool IsItem() const;
};

// The occurrence an appointment row shows: FindAppointment on the row's date
// with secondMatch on, then off. False when neither finds one.
bool ShownOccurrence(CPimLists* lists, std::uint32_t id, double date, double& start, double& end);

class CItemCommands {
 public:
  // Where a task's menu puts duplicate: after "Complete" (Agenda) or before it (Today).
  enum class TaskOrder { kCompleteFirst, kDuplicateFirst };

  explicit CItemCommands(TaskOrder order) : order_(order) {}

  // The item menu of a row (empty for no row, and for a contact event
  // without contact add-ins); the row becomes the menu's target.
  plat::ui::MenuPtr MenuFor(const ListRow* row);
  const ItemTarget& MenuTarget() const { return menuTarget_; }

  // Runs an item command on the target: true when the command is one of this
  // set (done, or nothing to do for that target), false for other commands.
  bool Run(int commandId, const ItemTarget& target, const AgendaServices& services, plat::ui::WindowId owner);

 private:
  void Delete(const ItemTarget& target, const AgendaServices& services, plat::ui::WindowId owner);
  void MakeCounterpart(int commandId, const ItemTarget& target, const AgendaServices& services,
                       plat::ui::WindowId owner);

  TaskOrder order_;
  ItemTarget menuTarget_;
};

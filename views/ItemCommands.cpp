/*
 * Builds the item menu for a listed row and carries out its commands. MenuFor records the row as
 * an ItemTarget and fills the menu by row type. Run later dispatches a command id on a target:
 * deletes go to DeleteItemAsked, duplicates and beams to the connection, and importance changes to
 * the task wrapper. Counterparts go to MakeCounterpart, which opens the item and creates the other
 * kind. Appointment commands that need an occurrence find it with ShownOccurrence from the row's
 * date.
 */
#include "views/ItemCommands.h"

#include "base/Message.h"
#include "base/Version.h"
#include "pim/AppointmentCache.h"
#include "pim/PimLists.h"
#include "views/AgendaView.h"
#include "views/ItemDelete.h"
#include "views/MessageBoxes.h"
#include "views/RowList.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;

namespace {

// Texts come from the resources by id, with the English fallback when the resources have none.
std::u16string Str(std::uint32_t id, const char16_t* fallback) { return ViewResources().Text(id, fallback); }

// Task importance as the store keeps it.
constexpr int kImportanceLow = 0;
constexpr int kImportanceNormal = 1;
constexpr int kImportanceHigh = 2;

}  // namespace

// A null row gives the default target, kind 0 and id 0, which IsItem rejects.
ItemTarget ItemTarget::Of(const ListRow* row) {
  return row ? ItemTarget{row->rowType, row->ItemId(), row->date} : ItemTarget{};
}

bool ItemTarget::IsItem() const { return id != 0 && (kind == kRowAppointment || kind == kRowTask); }

bool ShownOccurrence(CPimLists* lists, std::uint32_t id, double date, double& start, double& end) {
  if (!lists) return false;
  // The lookup with the last argument true is tried first; when both fail the output dates stay
  // untouched and callers fall back to the row's date.
  AppointmentPtr occurrence = lists->Appointments().FindAppointment(id, date, true);
  if (!occurrence) occurrence = lists->Appointments().FindAppointment(id, date, false);
  if (!occurrence) return false;
  start = occurrence->start;
  end = occurrence->end;
  return true;
}

ui::MenuPtr CItemCommands::MenuFor(const ListRow* row) {
  auto menu = ui::Menu::Make();
  // The target is replaced before the null check, so a menu for no row also clears the previous
  // target.
  menuTarget_ = ItemTarget::Of(row);
  if (!row) return menu;
  switch (row->rowType) {
    case kRowAppointment:
      menu->Append(kCmdDeleteItem, Str(490, u"Delete"));
      menu->Append(kCmdDuplicateItem, Str(12100, u"Duplicate"));
      menu->Append(kCmdBeamItem, Str(4700, u"Beam Appointment"));
      menu->Append(kCmdMakeTask, Str(4702, u"Make Task"));
      AppendAddInEntries(*menu, row->ItemId(), 20000, 1);
      break;
    case kRowTask: {
      const auto* t = row->Task();
      if (order_ == TaskOrder::kDuplicateFirst) {
        menu->Append(kCmdDuplicateTask, Str(12100, u"Duplicate"));
        menu->Append(kCmdToggleComplete, Str(12002, u"Complete"));
      } else {
        menu->Append(kCmdToggleComplete, Str(12002, u"Complete"));
        menu->Append(kCmdDuplicateTask, Str(12100, u"Duplicate"));
      }
      menu->Append(kCmdDeleteItem, Str(491, u"Delete Task"));
      menu->Append(kCmdBeamItem, Str(4701, u"Beam Task"));
      menu->Append(kCmdMakeAppointment, Str(4703, u"Make Appointment"));
      menu->AppendSeparator();
      // Only the entry equal to the task's stored importance is checked; with no task, none is.
      auto mark = [t](int importance) {
        return t && static_cast<int>(t->importance) == importance ? ui::menuflag::Checked : 0u;
      };
      menu->Append(kCmdImportanceHigh, Str(473, u"High"), mark(kImportanceHigh));
      menu->Append(kCmdImportanceNormal, Str(474, u"Normal"), mark(kImportanceNormal));
      menu->Append(kCmdImportanceLow, Str(475, u"Low"), mark(kImportanceLow));
      AppendAddInEntries(*menu, row->ItemId(), 25000, 3);
      break;
    }
    case kRowEvent:
      // The contact's add-in entries only: no menu when there are none.
      AppendAddInEntries(*menu, row->ItemId(), 30000, 2);
      break;
    case kRowHeader:
      menu->Append(kCmdNewAppointment, Str(480, u"New Appointment"));
      menu->Append(kCmdNewTask, Str(481, u"New Task"));
      break;
    default:
      break;
  }
  return menu;
}

bool CItemCommands::Run(int commandId, const ItemTarget& target, const AgendaServices& s,
                        plat::ui::WindowId owner) {
  // Each id of this set returns true even when the target or connection makes it a no-op, so the
  // caller does not pass it on.
  switch (commandId) {
    case kCmdDeleteItem:
      if (target.IsItem()) Delete(target, s, owner);
      return true;
    case kCmdDuplicateItem:
    case kCmdDuplicateTask:
    case kCmdBeamItem:
      // A failed copy or beam is logged by the connection; nothing is shown.
      if (!s.connection || !target.IsItem()) return true;
      // Both duplicate ids go to DuplicateItem; only the beam id beams.
      if (commandId == kCmdBeamItem)
        s.connection->BeamItem(target.id);
      else
        s.connection->DuplicateItem(target.id);
      return true;
    case kCmdMakeTask:
    case kCmdMakeAppointment:
      if (target.IsItem()) MakeCounterpart(commandId, target, s, owner);
      return true;
    case kCmdImportanceHigh:
    case kCmdImportanceNormal:
    case kCmdImportanceLow:
      // Importance applies to task rows only and needs a connection; the command id maps to the
      // store's 2, 1 or 0.
      if (s.connection && target.IsItem() && target.kind == kRowTask)
        COutlookMobileTask::SetTaskImportance(s.connection, target.id,
                                              commandId == kCmdImportanceHigh     ? kImportanceHigh
                                              : commandId == kCmdImportanceNormal ? kImportanceNormal
                                                                                  : kImportanceLow);
      return true;
    default:
      return false;
  }
}

void CItemCommands::Delete(const ItemTarget& target, const AgendaServices& s, plat::ui::WindowId owner) {
  ItemDeleteRequest request;
  request.id = target.id;
  request.owner = owner;
  // For an appointment the shown occurrence is deleted by its start, or by the row's date when
  // none is found; the end is not used. Tasks keep NoDate.
  double end = NoDate;
  if (target.kind == kRowAppointment &&
      !ShownOccurrence(s.lists, target.id, target.date, request.occurrenceStart, end))
    request.occurrenceStart = target.date;
  DeleteItemAsked(ViewResources(), s.connection, request);
}

void CItemCommands::MakeCounterpart(int commandId, const ItemTarget& target, const AgendaServices& s,
                                    plat::ui::WindowId ownerWindow) {
  // Make Task needs an appointment row and Make Appointment a task row; any other pairing does
  // nothing.
  if (target.kind != (commandId == kCmdMakeTask ? kRowAppointment : kRowTask)) return;
  const PimWindow owner = MessageOwnerOf(ownerWindow);
  COutlookMobileAppointment appointment;
  COutlookMobileTask task;
  // The task wrapper is the default; an appointment row switches to the appointment wrapper,
  // opened at the shown occurrence.
  COutlookMobilePIMItem* item = &task;
  double occurrence = NoDate;
  if (target.kind == kRowAppointment) {
    appointment.openFlags = 0x100;  // the occurrence shown, without asking
    double end = NoDate;
    if (!ShownOccurrence(s.lists, target.id, target.date, occurrence, end)) occurrence = target.date;
    item = &appointment;
  }
  // An Open result other than 1, or a CreateCounterpart result of 0, ends the command with nothing
  // shown; only success shows the information box.
  if (item->Open(s.connection, owner, target.id, 0, kLoadRichNotes, occurrence) != 1) return;
  if (item->CreateCounterpart(s.connection, owner) == 0) return;
  ShowMessageText(owner, Str(4706, u"The new item was created."), kProgramTitle,
                  ui::mbstyle::Ok | ui::mbstyle::IconInformation);
}

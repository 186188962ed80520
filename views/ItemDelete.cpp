/*
 * Implements the ask-then-delete routine. Questions binds the resources and owner window, so every
 * box has the program title and a resource text with an English fallback. DeleteItemAsked logs on,
 * asks the store for the item's kind and opens the item. Recurring tasks go to
 * DeleteRecurringTask, and appointments whose occurrence question was answered go to
 * DeleteChosenAppointment. Other items reach one common confirmation. An occurrence removal
 * notifies the connection through OccurrenceRemoved.
 */
#include "views/ItemDelete.h"

#include "base/Message.h"
#include "base/Version.h"
#include "pim/PimItem.h"
#include "views/MessageBoxes.h"
#include "views/ViewResources.h"

namespace {

// Used when the resources have no text for the id.
const char16_t* FallbackText(std::uint32_t textId) {
  switch (textId) {
    case deletetext::kRecurringTask:
      return u"This is a recurring task. Delete all occurrences?";
    case deletetext::kConfirm:
      return u"Delete the selected item?";
    case deletetext::kConfirmContact:
      return u"Delete the selected contact?";
    case deletetext::kConfirmSeries:
      return u"Really delete every occurrence?";
    case deletetext::kConfirmOccurrence:
      return u"Really delete this occurrence?";
    default:
      return u"";
  }
}

class Questions {
 public:
  Questions(const CViewResources& res, plat::ui::WindowId owner) : res_(res), owner_(owner) {}

  int Ask(std::uint32_t textId, unsigned style) const {
    return ShowMessageText(MessageOwnerOf(owner_), res_.Text(textId, FallbackText(textId)), kProgramTitle,
                           style);
  }
  bool Yes(std::uint32_t textId, unsigned icon) const {
    return Ask(textId, plat::ui::mbstyle::YesNo | icon) == plat::ui::answer::Yes;
  }
  // A keypad device, whose first question had no Cancel, asks once more.
  bool ConfirmedOnKeypad(bool keypad, std::uint32_t textId) const {
    // A touch device returns true without a second box.
    return !keypad || Yes(textId, plat::ui::mbstyle::IconQuestion);
  }

 private:
  const CViewResources& res_;
  plat::ui::WindowId owner_;
};

ItemDeleteResult Deleted(bool ok) {
  return ok ? ItemDeleteResult::kDeleted : ItemDeleteResult::kNothingDeleted;
}

// An occurrence went: the connection hears of the change as from the store.
ItemDeleteResult OccurrenceRemoved(CPimConnection& c, std::uint32_t id, std::uint32_t folder) {
  c.OnNotification(plat::store::kMsgChangedLocal, id, folder);
  return ItemDeleteResult::kOccurrenceRemoved;
}

ItemDeleteResult DeleteRecurringTask(CPimConnection& c, const Questions& ask, std::uint32_t id, bool keypad) {
  const int answer = ask.Ask(
      deletetext::kRecurringTask,
      (keypad ? plat::ui::mbstyle::YesNo : plat::ui::mbstyle::YesNoCancel) | plat::ui::mbstyle::IconQuestion);
  // On a touch device Cancel is neither Yes nor No and deletes nothing; on a keypad device Yes
  // asks 5012 and then deletes the task, while No asks 5013 and then skips the occurrence.
  if (answer == plat::ui::answer::Yes) {
    if (!ask.ConfirmedOnKeypad(keypad, deletetext::kConfirmSeries)) return ItemDeleteResult::kNothingDeleted;
    return Deleted(c.DeleteItem(id));
  }
  if (answer != plat::ui::answer::No || !ask.ConfirmedOnKeypad(keypad, deletetext::kConfirmOccurrence))
    return ItemDeleteResult::kNothingDeleted;
  // The skip counts only when the save reports kSaved; otherwise no removal is reported and no
  // notification is sent.
  if (COutlookMobileTask::SkipOccurrence(&c, id) != PimSaveResult::kSaved)
    return ItemDeleteResult::kNothingDeleted;
  return OccurrenceRemoved(c, id, plat::store::kFolderTasks);
}

// The appointment was opened with the occurrence question answered: the
// occurrence (Yes) or the series (No).
ItemDeleteResult DeleteChosenAppointment(CPimConnection& c, const Questions& ask, std::uint32_t id,
                                         const COutlookMobileAppointment& opened, bool keypad) {
  if (opened.isOccurrence) {
    if (!ask.ConfirmedOnKeypad(keypad, deletetext::kConfirmOccurrence))
      return ItemDeleteResult::kNothingDeleted;
    // The occurrence is deleted by the start the open chose, and then the calendar folder is
    // notified.
    if (!c.DeleteOccurrence(id, opened.occurrenceStart)) return ItemDeleteResult::kNothingDeleted;
    return OccurrenceRemoved(c, id, plat::store::kFolderCalendar);
  }
  if (!ask.ConfirmedOnKeypad(keypad, deletetext::kConfirmSeries)) return ItemDeleteResult::kNothingDeleted;
  return Deleted(c.DeleteItem(id));
}

}  // namespace

ItemDeleteResult DeleteItemAsked(const CViewResources& res, CPimConnection* connection,
                                 const ItemDeleteRequest& request) {
  CPimConnection own;
  // Without a program connection, a local one lives for this call only.
  CPimConnection& c = connection ? *connection : own;
  // An id of 0 or a failed logon returns before any box is shown.
  if (request.id == 0 || !c.EnsureLoggedOn(true)) return ItemDeleteResult::kNothingDeleted;
  const Questions ask(res, request.owner);
  const PimWindow window = MessageOwnerOf(request.owner);
  const bool keypad = PimIsSmartphone();
  const plat::store::ItemKind kind = c.GetItemType(request.id);
  switch (kind) {
    case plat::store::ItemKind::kTask: {
      COutlookMobileTask task;
      if (task.Open(&c, window, request.id, 0, 0, NoDate) != 1) return ItemDeleteResult::kNothingDeleted;
      // A task that is not recurring breaks out to the common confirmation below.
      if (task.HasFlag(kItemRecurring)) return DeleteRecurringTask(c, ask, request.id, keypad);
      break;
    }
    case plat::store::ItemKind::kAppointment: {
      COutlookMobileAppointment appointment;
      appointment.openFlags = 1;  // a recurring one asks: this occurrence or the series?
      if (appointment.Open(&c, window, request.id, 0, 0, request.occurrenceStart) != 1)
        return ItemDeleteResult::kNothingDeleted;  // cancelled, or gone
      if (appointment.occurrenceChosen)
        return DeleteChosenAppointment(c, ask, request.id, appointment, keypad);
      // A series without an occurrence at that date: only the whole series can go.
      if (appointment.HasFlag(kItemRecurring)) {
        // This box is asked on every device, whatever App.ConfirmOnDelete says.
        if (!ask.Yes(deletetext::kConfirmSeries, plat::ui::mbstyle::IconQuestion))
          return ItemDeleteResult::kNothingDeleted;
        return Deleted(c.DeleteItem(request.id));
      }
      break;
    }
    // Contacts are not opened and go straight to the common confirmation.
    case plat::store::ItemKind::kContact:
      break;
    default:
      // Any other kind is left alone.
      return ItemDeleteResult::kNothingDeleted;
  }
  // With the option on (its default), a No keeps the item; contacts get their own question text.
  if (res.YesNo(u"App.ConfirmOnDelete", true) &&
      !ask.Yes(kind == plat::store::ItemKind::kContact ? deletetext::kConfirmContact : deletetext::kConfirm,
               plat::ui::mbstyle::IconWarning))
    return ItemDeleteResult::kNothingDeleted;
  return Deleted(c.DeleteItem(request.id));
}

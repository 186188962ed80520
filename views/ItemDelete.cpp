#include "views/ItemDelete.h"

#include "app/Message.h"
#include "app/Version.h"
#include "pim/PimItem.h"
#include "views/MessageBoxes.h"
#include "views/ViewResources.h"

namespace {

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
  bool Yes(std::uint32_t textId, unsigned icon) const { return Ask(textId, kMbYesNo | icon) == kIdYes; }
  // A keypad device, whose first question had no Cancel, asks once more.
  bool ConfirmedOnKeypad(bool keypad, std::uint32_t textId) const {
    return !keypad || Yes(textId, kMbIconQuestion);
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
  c.OnNotification(kPimChangedLocal, id, folder);
  return ItemDeleteResult::kOccurrenceRemoved;
}

ItemDeleteResult DeleteRecurringTask(CPimConnection& c, const Questions& ask, std::uint32_t id, bool keypad) {
  const int answer =
      ask.Ask(deletetext::kRecurringTask, (keypad ? kMbYesNo : kMbYesNoCancel) | kMbIconQuestion);
  if (answer == kIdYes) {
    if (!ask.ConfirmedOnKeypad(keypad, deletetext::kConfirmSeries)) return ItemDeleteResult::kNothingDeleted;
    return Deleted(c.DeleteItem(id));
  }
  if (answer != kIdNo || !ask.ConfirmedOnKeypad(keypad, deletetext::kConfirmOccurrence))
    return ItemDeleteResult::kNothingDeleted;
  if (COutlookMobileTask::SkipOccurrence(&c, id) != PimSaveResult::kSaved)
    return ItemDeleteResult::kNothingDeleted;
  return OccurrenceRemoved(c, id, kPimFolderTasks);
}

// The appointment was opened with the occurrence question answered: the
// occurrence (Yes) or the series (No).
ItemDeleteResult DeleteChosenAppointment(CPimConnection& c, const Questions& ask, std::uint32_t id,
                                         const COutlookMobileAppointment& opened, bool keypad) {
  if (opened.isOccurrence) {
    if (!ask.ConfirmedOnKeypad(keypad, deletetext::kConfirmOccurrence))
      return ItemDeleteResult::kNothingDeleted;
    if (!c.DeleteOccurrence(id, opened.occurrenceStart)) return ItemDeleteResult::kNothingDeleted;
    return OccurrenceRemoved(c, id, kPimFolderCalendar);
  }
  if (!ask.ConfirmedOnKeypad(keypad, deletetext::kConfirmSeries)) return ItemDeleteResult::kNothingDeleted;
  return Deleted(c.DeleteItem(id));
}

}  // namespace

ItemDeleteResult DeleteItemAsked(const CViewResources& res, CPimConnection* connection,
                                 const ItemDeleteRequest& request) {
  CPimConnection own;
  CPimConnection& c = connection ? *connection : own;
  if (request.id == 0 || !c.EnsureLoggedOn(true)) return ItemDeleteResult::kNothingDeleted;
  const Questions ask(res, request.owner);
  const PimWindow window = MessageOwnerOf(request.owner);
  const bool keypad = PimIsSmartphone();
  const int kind = c.GetItemType(request.id);
  switch (kind) {
    case kPimTask: {
      COutlookMobileTask task;
      if (task.Open(&c, window, request.id, 0, 0, NoDate) != 1) return ItemDeleteResult::kNothingDeleted;
      if (task.HasFlag(kItemRecurring)) return DeleteRecurringTask(c, ask, request.id, keypad);
      break;
    }
    case kPimAppointment: {
      COutlookMobileAppointment appointment;
      appointment.openFlags = 1;  // a recurring one asks: this occurrence or the series?
      if (appointment.Open(&c, window, request.id, 0, 0, request.occurrenceStart) != 1)
        return ItemDeleteResult::kNothingDeleted;  // cancelled, or gone
      if (appointment.occurrenceChosen)
        return DeleteChosenAppointment(c, ask, request.id, appointment, keypad);
      // A series without an occurrence at that date: only the whole series can go.
      if (appointment.HasFlag(kItemRecurring)) {
        if (!ask.Yes(deletetext::kConfirmSeries, kMbIconQuestion)) return ItemDeleteResult::kNothingDeleted;
        return Deleted(c.DeleteItem(request.id));
      }
      break;
    }
    case kPimContact:
      break;
    default:
      return ItemDeleteResult::kNothingDeleted;
  }
  if (res.YesNo(u"App.ConfirmOnDelete", true) &&
      !ask.Yes(kind == kPimContact ? deletetext::kConfirmContact : deletetext::kConfirm, kMbIconWarning))
    return ItemDeleteResult::kNothingDeleted;
  return Deleted(c.DeleteItem(request.id));
}

// Deleting one item (appointment, task or contact) after asking the user:
// the one routine the views, the item previews and the editors share.
//
// - A recurring task asks 5007 ("delete all occurrences?"): Yes/No/Cancel on a
//   touch device, Yes/No on a keypad device. Yes deletes the task (a keypad
//   device asks 5012 again first); No skips its current occurrence and saves
//   (a keypad device asks 5013 first).
// - A recurring appointment asks its wrapper's occurrence question (Open with
//   open flag 1, text 5001): Yes deletes the occurrence shown (a keypad device
//   asks 5013 first), No the whole series (a keypad device asks 5012 first),
//   Cancel nothing.
// - Any other item is deleted at once, or, when "App.ConfirmOnDelete" is on,
//   after a Yes to 5009 (5010 for a contact; Yes/No, warning icon).
// The routine's own boxes have the program's name as caption. After an
// occurrence was skipped or deleted the connection is told that the item
// changed (the store's change message 33026, with the item id and its folder),
// as the store itself would tell it.
//
// Runs on the input thread (the questions are modal boxes). An item that
// cannot be opened, or a store call that fails, deletes nothing and shows
// nothing.
#pragma once

#include <cstdint>

#include "pim/PimConnection.h"
#include "platform/window/Window.h"

struct CViewResources;

enum class ItemDeleteResult {
  kDeleted,            // the item is gone
  kOccurrenceRemoved,  // one occurrence was skipped (task) or deleted (appointment)
  kNothingDeleted,     // the user declined, or the item could not be opened or deleted
};

// String ids of the questions.
namespace deletetext {
inline constexpr std::uint32_t kRecurringTask = 5007;
inline constexpr std::uint32_t kConfirm = 5009;
inline constexpr std::uint32_t kConfirmContact = 5010;
inline constexpr std::uint32_t kConfirmSeries = 5012;
inline constexpr std::uint32_t kConfirmOccurrence = 5013;
}  // namespace deletetext

struct ItemDeleteRequest {
  std::uint32_t id = 0;
  // Appointments: the start of the occurrence shown (a day without time: the
  // occurrence of that day); NoDate: today's.
  double occurrenceStart = NoDate;
  plat::ui::WindowId owner;  // of the questions
};

// connection: the program's connection (null: a temporary one); res gives the
// texts and "App.ConfirmOnDelete".
ItemDeleteResult DeleteItemAsked(const CViewResources& res, CPimConnection* connection,
                                 const ItemDeleteRequest& request);

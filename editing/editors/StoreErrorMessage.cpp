/*
 * Turns a failed save into a store error code, a message text and a shown message box.
 * StoreErrorCode checks the save result first and only then the store status. StoreErrorText looks
 * the code up in kKnown, and ShowStoreError logs the code and shows that text.
 */
#include "editing/editors/StoreErrorMessage.h"

#include "base/Language.h"
#include "base/Log.h"
#include "base/Message.h"
#include "base/Version.h"
#include "platform/controls/MessageBoxStyle.h"
#include "platform/text/Print.h"

namespace {

struct Known {
  std::uint32_t code;
  std::uint32_t textId;
  int index;
};
// Several codes share one text but keep distinct indexes, so the two-digit number at the end of
// the message tells them apart.
constexpr Known kKnown[] = {
    {storecode::kStoreFull, 5019, 0},   {storecode::kTooLarge, 5017, 1},
    {storecode::kCorrupt, 5002, 2},     {storecode::kChangedElsewhere, 5018, 3},
    {storecode::kNotLoggedOn, 5002, 4}, {storecode::kLocked, 5020, 5},
    {storecode::kReadOnly, 5002, 6},    {storecode::kNoLongerThere, 5021, 7},
    {storecode::kOutOfMemory, 5022, 8},
};
constexpr std::uint32_t kTextUnableToSave = 5016, kTextUnexpected = 5023;

std::u16string Text(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

}  // namespace

std::uint32_t StoreErrorCode(PimSaveResult result, const plat::store::Status& failure) {
  using plat::store::StoreError;
  switch (result) {
    case PimSaveResult::kNotFound:
    case PimSaveResult::kOccurrenceNotFound:
      return storecode::kNoLongerThere;
    case PimSaveResult::kSaved:
    case PimSaveResult::kCancelled:
      return 0;
    default:
      break;
  }
  // This is reached only for results other than saved, cancelled and not found. A kOk status here,
  // or an error not listed, gives kUnexpected.
  switch (failure.error) {
    case StoreError::kNotFound:
      return storecode::kNoLongerThere;
    case StoreError::kInvalid:
      return storecode::kTooLarge;
    case StoreError::kCorrupt:
      return storecode::kCorrupt;
    case StoreError::kBusy:
      return storecode::kLocked;
    case StoreError::kIo:
      return storecode::kStoreFull;
    case StoreError::kReadOnly:
      return storecode::kReadOnly;
    case StoreError::kNotLoggedOn:
      return storecode::kNotLoggedOn;
    case StoreError::kOk:
      break;
  }
  return storecode::kUnexpected;
}

std::u16string StoreErrorText(std::uint32_t code) {
  const std::u16string head = Text(kTextUnableToSave);
  for (const Known& k : kKnown) {
    if (k.code == code)
      return plat::PrintToString(u"%s:\n%s\n(%02d)", head.c_str(), Text(k.textId).c_str(), k.index);
  }
  // Codes not in the table show the generic text followed by the code as eight hex digits.
  return plat::PrintToString(u"%s:\n%s (%08x)", head.c_str(), Text(kTextUnexpected).c_str(), code);
}

void ShowStoreError(plat::ui::WindowId owner, std::uint32_t code) {
  const std::u16string text = StoreErrorText(code);
  // The log records the numeric code whichever text the user sees.
  LogFormat(u"Saving an item failed: %08x", code);
  ShowMessageText(reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(owner.value)), text,
                  kProgramTitle, plat::ui::mbstyle::Ok | plat::ui::mbstyle::IconInformation);
}

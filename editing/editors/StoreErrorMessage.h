// The message an item editor shows when the store refused a save: a result
// code (the store's failure or the wrapper's answer) selects a text and an
// index; the box carries an information icon and the program's name.
#pragma once

#include <cstdint>
#include <string>

#include "pim/PimItem.h"
#include "platform/window/Window.h"

namespace storecode {
inline constexpr std::uint32_t kStoreFull = 0x80040066;
inline constexpr std::uint32_t kTooLarge = 0x80040067;
inline constexpr std::uint32_t kCorrupt = 0x80040068;
inline constexpr std::uint32_t kChangedElsewhere = 0x80040069;
inline constexpr std::uint32_t kNotLoggedOn = 0x8004006A;
inline constexpr std::uint32_t kLocked = 0x8004006B;
inline constexpr std::uint32_t kReadOnly = 0x8004006C;
inline constexpr std::uint32_t kNoLongerThere = 0x8004006D;
inline constexpr std::uint32_t kOutOfMemory = 0x8007000E;
inline constexpr std::uint32_t kUnexpected = 0x80004005;
}  // namespace storecode

// The code of a failed save (the wrapper's result and its saveFailure).
std::uint32_t StoreErrorCode(PimSaveResult result, const plat::store::Status& failure);
// "<5016>:\n<text>\n(<index>)" for the known codes, else
// "<5016>:\n<5023> (<code in hexadecimal>)".
std::u16string StoreErrorText(std::uint32_t code);
// Shows the message owned by the editor.
void ShowStoreError(plat::ui::WindowId owner, std::uint32_t code);

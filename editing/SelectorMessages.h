// The selector controls of the date, time and reminder pickers: their window
// classes, the messages their owners send them, the notifications they send
// back, and the control ids the pickers give them.
#pragma once

#include <cstdint>

// Window classes.
inline constexpr char16_t kReminderSelectorClass[] = u"Quorvel.RemindSel.1";
inline constexpr char16_t kTimeSelectorClass[] = u"Quorvel.TimeSel.2";
inline constexpr char16_t kMonthSelectorClass[] = u"Quorvel.MonthSel.1";
inline constexpr char16_t kDayGridClass[] = u"Quorvel.MonthDayPick.2";

// Reminder and time selectors.
// Set: the reminder selector takes minutes in the first parameter; the time
// selector a plat::LocalTime* in the second (hour and minute are taken).
inline constexpr std::uint32_t kMsgSelectorSet = 2024;
// Refresh: redraw (the time selector reads the locale's clock again first).
inline constexpr std::uint32_t kMsgSelectorRefresh = 2025;
// Get: the reminder selector writes the minutes to the std::int32_t* of the
// first parameter; the time selector hour and minute to the plat::LocalTime*
// of the second. Returns 1.
inline constexpr std::uint32_t kMsgSelectorGet = 2026;
// The preferred size: width in the low 16 bits, height in the high 16 bits.
inline constexpr std::uint32_t kMsgSelectorSize = 2027;

// Month selector.
inline constexpr std::uint32_t kMsgMonthSet = 2034;      // first parameter: a day number (its month and year)
inline constexpr std::uint32_t kMsgMonthRedraw = 2035;
inline constexpr std::uint32_t kMsgMonthGet = 2036;      // first parameter: std::int32_t* for the day number of the 1st
inline constexpr std::uint32_t kMsgMonthSize = 2037;     // as kMsgSelectorSize
// Notification codes of the month selector's command message (high word;
// the low word is its control id).
inline constexpr std::uint32_t kMonthChanged = 1000;
inline constexpr std::uint32_t kMonthToday = 1001;

// Day grid to its parent: the date is accepted, the picker is cancelled.
inline constexpr std::uint32_t kMsgDayGridAccept = 4025;
inline constexpr std::uint32_t kMsgDayGridCancel = 4026;

// The d-pad's action key as the device reports it before the Enter it makes.
inline constexpr std::uint32_t kActionKey = 0x86;

// Control ids.
inline constexpr int kSelectorControlId = 2000;   // the time or reminder selector of its picker
inline constexpr int kDayGridControlId = 1000;
inline constexpr int kMonthSelectorControlId = 1001;

// Commands of the pickers' soft keys beyond the dialog base's.
inline constexpr std::uint32_t kCmdPickNone = 11008;

// The icon of the time and reminder pickers' title strip.
inline constexpr int kPickerTitleIcon = 200;

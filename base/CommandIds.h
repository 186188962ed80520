// The menu commands more than one view, dialog or the frame use: the one
// home of each of their numbers (scripts/check-numbers refuses a second
// definition of one of these numbers elsewhere; a window that gives one its
// own name does so with this constant, not with the number).
#pragma once

// Items: made, removed, copied, sent.
inline constexpr int kCmdNewContact = 14003;
inline constexpr int kCmdDeleteItem = 14010;
inline constexpr int kCmdDuplicateItem = 14015;  // an appointment or a contact
inline constexpr int kCmdBeamItem = 14030;
inline constexpr int kCmdMakeTask = 11300;
inline constexpr int kCmdMakeAppointment = 11301;
// Tasks.
inline constexpr int kCmdToggleComplete = 14040;
inline constexpr int kCmdImportanceHigh = 14041;
inline constexpr int kCmdImportanceNormal = 14042;
inline constexpr int kCmdImportanceLow = 14043;
inline constexpr int kCmdDuplicateTask = 14044;
// The filter menu.
inline constexpr int kCmdAllCategories = 14024;
inline constexpr int kCmdChooseCategories = 14025;
inline constexpr int kCmdNoCategories = 14026;
inline constexpr int kCmdTimeFilter = 14028;
inline constexpr int kCmdFirstCategory = 11200;  // the categories in use, up to
inline constexpr int kCmdLastCategory = 11209;
// The lone greyed entry of an item submenu when nothing is selected.
inline constexpr int kCmdNoSelection = 14047;

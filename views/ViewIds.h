// The view ids: the one home of their numbers (the view-key table, the view
// order in the settings, the command line and the views themselves use them).
// Only 1, 2, 3, 6, 8, 9 and 11 have views.
#pragma once

inline constexpr int kViewAgenda = 1;
inline constexpr int kViewToday = 2;
inline constexpr int kViewWeek = 3;
inline constexpr int kViewHourWeek = 4;
inline constexpr int kViewHourDay = 5;
inline constexpr int kViewMonth = 6;
inline constexpr int kViewYear = 7;
inline constexpr int kViewTasks = 8;
inline constexpr int kViewContacts = 9;
inline constexpr int kViewNotes = 10;
inline constexpr int kViewSearch = 11;

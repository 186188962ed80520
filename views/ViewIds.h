// The view ids: the one home of their numbers (the view-key table, the view
// order in the settings, the command line, the switch-view message and the
// views themselves use them). Only Agenda, Today, Week, Month, Tasks,
// Contacts and Search have views.
//
// The numbers are stored (the settings' view order and last view) and cross
// between instances (the switch-view message), so they never change. A
// number read from outside becomes a ViewId through ViewIdOf; an id that no
// view has is simply not found.
#pragma once

enum class ViewId : int {
  kNone = 0,
  kAgenda = 1,
  kToday = 2,
  kWeek = 3,
  kHourWeek = 4,
  kHourDay = 5,
  kMonth = 6,
  kYear = 7,
  kTasks = 8,
  kContacts = 9,
  kNotes = 10,
  kSearch = 11,
};

// The stored number of an id, and the id of a stored number.
constexpr int ViewNumber(ViewId id) { return static_cast<int>(id); }
constexpr ViewId ViewIdOf(int number) { return static_cast<ViewId>(number); }

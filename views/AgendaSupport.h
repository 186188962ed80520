// What the Agenda view reads and computes beside its window: the days it
// shows, the gather options and display options from its settings, the rows
// of its days, the title and the default times of a new appointment.
#pragma once

#include <memory>
#include <string>

#include "pim/CategoryItems.h"
#include "pim/DayItems.h"
#include "views/ItemListPainter.h"
#include "views/RowList.h"

struct CViewResources;
class CPimLists;

inline constexpr int kAgendaMaxDays = 7;

// "Agenda.Days" limited to 1..7.
int AgendaDayCount(const CViewResources& res);

// The gather options of the Agenda (filterSet is left for the caller): kinds,
// task spanning and task kinds, the three task orders, busy map, past
// appointments, notes marks and conflicts, and the category filter type.
// excludedNow: the categories outside their time windows now (the time-based
// filter is in force when it holds any), else the view's set.
DayGatherOptions AgendaGatherOptions(const CViewResources& res, const CCategoryItemsBase* excludedNow,
                                     const CCategoryItemsBase* viewSet);

// The display options of the Agenda: compressed, wrapping, timeline, due and
// location lines, six lines at most, fonts of "Agenda.TextSize"/"TextBold" and
// "Agenda.DateSize"/"DateBold", the date picture "Agenda.Date", the list colours.
ListDisplayOptions AgendaDisplayOptions(const CViewResources& res);

// Gathers days first .. first + count - 1 (count at most 7) into days[] and
// merges them into rows with headers and link detection.
void BuildAgendaRows(CPimLists& lists, double firstDay, int count, const DayGatherOptions& options,
                     CDayItems (&days)[kAgendaMaxDays], RowList& rows);

// "%s-%s" of the short dates of the first and last day.
std::u16string AgendaTitle(double firstDay, double lastDay);

// The default times of a new appointment for the selected row: after an
// appointment that starts and ends on one day, from its end moved up to the
// next half hour, for 60 minutes; false when the row gives no such times
// (the view's general rule applies to the row's date then).
bool AppointmentFollowUpTimes(const ListRow* selected, double& start, double& end);

// The end of an appointment moved up to the next half hour (minutes 1-29 to
// 30, 31-59 to the next full hour, 0 and 30 stay).
double NextHalfHour(double time);

// The agenda of a few days as text, one line per occurrence in the order the
// calendar views show them (GatherDay: all-day items first, then by start,
// equal starts by subject), for comparing the store with other programs:
//
//   DATE<TAB>TIME<TAB>SUBJECT<TAB>LOCATION<TAB>CATEGORIES
//
// DATE is the listed day (YYYY-MM-DD); TIME is "all day", or "HH:MM-HH:MM"
// with the start and end written as a full "YYYY-MM-DDTHH:MM" when they fall
// on another day than the listed one (an end at the next midnight is "24:00").
// Tabs and line breaks in the texts become spaces; categories are the item's
// category text as stored.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CPimLists;
class COutlookMobileAppointment;

// Days the agenda loads into the appointment cache at a time.
inline constexpr int kAgendaChunkDays = 7;

// Lists days firstDay .. firstDay + days - 1 (day numbers), each line handed
// to `line` as it is made: kAgendaChunkDays at a time are loaded into the
// lists' appointment cache (emptied before each load and at the end), so the
// memory used does not grow with the number of days. False with a reason when
// a range could not be loaded (the lines before it were handed on).
bool ListAgenda(CPimLists& lists, double firstDay, int days, const std::function<void(const std::string&)>& line,
                std::string& error);
// The same, collected in `lines`.
bool ListAgenda(CPimLists& lists, double firstDay, int days, std::vector<std::string>& lines, std::string& error);

// One line of the agenda for an appointment listed on a day.
std::string AgendaLine(double day, const COutlookMobileAppointment& appointment);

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

#include <string>
#include <vector>

class CPimLists;
class COutlookMobileAppointment;

// Loads the appointments of days firstDay .. firstDay + days - 1 (day numbers)
// into the lists' appointment cache, waits for the load, and gathers each day.
// False with a reason when the range could not be loaded.
bool ListAgenda(CPimLists& lists, double firstDay, int days, std::vector<std::string>& lines, std::string& error);

// One line of the agenda for an appointment listed on a day.
std::string AgendaLine(double day, const COutlookMobileAppointment& appointment);

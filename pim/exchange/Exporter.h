// Export of the PIM store into iCalendar (appointments and tasks) and vCard
// (contacts) files: what the importer reads, the importer reads back (UIDs,
// patterns with their end, exceptions as EXDATEs and overrides, raw rules as
// they are kept, series in the zone they keep).
#pragma once

#include <string>
#include <vector>

#include "platform/ical/Ical.h"
#include "platform/store/Store.h"

enum class ExportKind { kCalendar, kAppointments, kTasks, kContacts };

struct ExportReport {
  int appointments = 0;
  int tasks = 0;
  int contacts = 0;
  std::vector<std::string> notes;  // items that could not be read
};

struct ExportOptions {
  ExportKind kind = ExportKind::kCalendar;                   // kCalendar: appointments and tasks
  plat::ical::TimeForm form = plat::ical::TimeForm::kZoned;  // the device's zone, else UTC
};

// One stored appointment (with its exceptions as overrides) or task as an
// iCalendar item. False for an appointment without a start, and for contacts.
bool ItemToIcal(const plat::store::Item& item, plat::ical::Item& out);
// The UID an item is written with: its kept UID, else one made from its id.
std::string ExportUid(const plat::store::Item& item);

// The file's text.
std::string ExportText(plat::store::Store& store, const ExportOptions& options, ExportReport& report);
// Writes the file whole (plat::fs::WriteHostFileAtomic: aside, synced, renamed
// into place; an old file stays as it was on failure). False with a reason.
bool ExportFile(plat::store::Store& store, const std::string& path, const ExportOptions& options,
                ExportReport& report, std::string& error);

// Import... and Export... of the standard menu: iCalendar and vCard files in
// and out of the PIM store from inside the program.
//
// The file is chosen through the desktop's file chooser portal where one
// runs (a desktop session), else through the program's own file chooser on
// the device's folders (keys alone will do; scripts answer it). An import
// shows the report the command line prints: the counts, then the line,
// property and reason of each item skipped or not stored, with the error icon
// when nothing could be read. An export writes appointments and tasks as
// iCalendar (.ics) and, beside it, the contacts as vCard (.vcf), and says
// where.
//
// Threads: the window thread; each call runs to its end (dialogs are modal).
#pragma once

#include <functional>
#include <string>

#include "pim/exchange/Importer.h"
#include "platform/store/Store.h"
#include "platform/window/Window.h"

struct ExchangeContext {
  plat::ui::WindowId owner;
  plat::store::Store* store = nullptr;  // null: the store could not be opened
  bool readOnly = false;                // the store refuses changes
  bool usePortal = false;               // ask the desktop's portal first
  // Told each report as "import: TEXT" or "export: TEXT" before its box shows.
  std::function<void(const std::string& line)> trace;
};

// What a command showed (empty when the user cancelled the choice).
struct ExchangeOutcome {
  std::u16string text;
  unsigned style = 0;  // message box style (icon)
};

// The report of one imported file as the message shows it. Lists at most
// kReportLines skipped or not-stored items, then how many more.
inline constexpr int kReportLines = 8;
ExchangeOutcome ImportReportMessage(const std::u16string& name, const ImportFileReport& report);
// Imports one file (a Linux path) and shows its report.
ExchangeOutcome ImportAndReport(const ExchangeContext& context, const std::string& path);

ExchangeOutcome RunImportCommand(const ExchangeContext& context);
ExchangeOutcome RunExportCommand(const ExchangeContext& context);

// The device folder the program's own chooser opens first ("\My Documents\").
inline constexpr char16_t kExchangeFolder[] = u"\\My Documents\\";
// The names an export into a folder takes (numbered when taken: "-2" ...).
inline constexpr char kExportCalendarName[] = "daymire-calendar";
inline constexpr char kExportContactsName[] = "daymire-contacts";

/*
 * Carries out the Import and Export commands over a PIM store. ChooseTarget gets a path from the
 * desktop's portal or, failing that, from CFileChooserDlg. RunImportCommand hands that path to
 * ImportAndReport, which runs CExchangeImporter and formats the result with ImportReportMessage.
 * RunExportCommand turns the path into a calendar path and a contacts path and calls ExportFile
 * for each. Each result the user sees goes through Show, which logs it, traces it, shows it in a
 * message box and returns it; a cancelled choice returns an empty outcome and shows nothing.
 */
#include "app/ExchangeCommands.h"

#include <filesystem>

#include "appearance/dialogs/FileChooserDlg.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/Message.h"
#include "base/StringIds.h"
#include "pim/exchange/Exporter.h"
#include "platform/controls/MessageBoxStyle.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "platform/window/Window.h"
#include "platform/xdg/FileChooserPortal.h"

namespace ui = plat::ui;
namespace stdfs = std::filesystem;

namespace {

std::u16string Text(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

MessageOwner OwnerOf(ui::WindowId w) {
  // The window's numeric id is widened to pointer size and reinterpreted as the owner handle that
  // ShowMessageText takes.
  return reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(w.value));
}

const std::vector<std::u16string>& ExchangePatterns() {
  // The portal's filter and the program's own chooser both use these five patterns, so both offer
  // the same file kinds.
  static const std::vector<std::u16string> patterns = {u"*.ics", u"*.ical", u"*.ifb", u"*.vcs", u"*.vcf"};
  return patterns;
}

plat::xdg::FileFilter PortalFilter() {
  plat::xdg::FileFilter f;
  f.label = plat::ToUtf8(Text(kStrExchangeFilter));
  // The portal request is built in UTF-8, so the label and each pattern are converted.
  for (const std::u16string& p : ExchangePatterns()) f.patterns.push_back(plat::ToUtf8(p));
  return f;
}

enum class Choice { kCancelled, kChosen };

// The portal's answer, or the program's own chooser when no portal answers.
// save: a file to write (the portal) or a folder to write into (our own).
Choice ChooseTarget(const ExchangeContext& context, bool save, std::string& path) {
  if (context.usePortal) {
    plat::xdg::FileChoiceRequest request;
    request.save = save;
    request.title = plat::ToUtf8(Text(save ? kStrExportSaveTitle : kStrImportChooseTitle));
    request.filters = {PortalFilter()};
    // Only a save suggests a name, the calendar name plus .ics; the contacts file is named later,
    // beside whatever the user picks.
    if (save) request.currentName = std::string(kExportCalendarName) + ".ics";
    // The program's window stays painted while the desktop's dialog is up.
    const plat::xdg::FileChoice answer =
        plat::xdg::ChooseFileThroughPortal(request, [] { plat::ui::UpdatePending(); });
    // A chosen file ends the choice, and so does a cancel; any other answer is logged with the
    // portal's error and falls through to the program's own chooser below.
    if (answer.answer == plat::xdg::PortalAnswer::kChosen) {
      path = answer.path;
      return Choice::kChosen;
    }
    if (answer.answer == plat::xdg::PortalAnswer::kCancelled) return Choice::kCancelled;
    LogText(plat::FromUtf8("File chooser portal: " + answer.error).c_str());
  }
  // The own chooser opens in kExchangeFolder, so a save first makes that folder when it is
  // missing; an open does not make it.
  if (save && !plat::fs::DirectoryExists(kExchangeFolder)) plat::fs::CreateDirectory(kExchangeFolder);
  CFileChooserDlg dlg(save ? CFileChooserDlg::Mode::kChooseFolder : CFileChooserDlg::Mode::kOpenFile,
                      ExchangePatterns());
  std::u16string chosen;
  if (!dlg.Run(context.owner, Text(save ? kStrExportChooseTitle : kStrImportChooseTitle), kExchangeFolder,
               chosen))
    return Choice::kCancelled;
  path = plat::fs::ToLinuxPath(chosen);
  // The device path is mapped to a Linux path; an empty mapping counts as a cancel, not as a
  // choice.
  return path.empty() ? Choice::kCancelled : Choice::kChosen;
}

// folder/stem.ext, or folder/stem-2.ext ... when that is taken.
std::string FreeName(const stdfs::path& folder, const std::string& stem, const std::string& ext) {
  std::error_code ec;
  stdfs::path candidate = folder / (stem + ext);
  // Numbering starts at 2 and ends with -999, which is returned without being checked; an error
  // from exists counts as a free name. Example: with daymire-calendar.ics and
  // daymire-calendar-2.ics present, the result is daymire-calendar-3.ics.
  for (int n = 2; stdfs::exists(candidate, ec) && n < 1000; ++n)
    candidate = folder / (stem + "-" + std::to_string(n) + ext);
  return candidate.string();
}

ExchangeOutcome Show(const ExchangeContext& context, std::u16string text, unsigned style,
                     std::uint32_t caption) {
  LogText(text.c_str());
  // The prefix follows the caption: the export caption gives "export: ", and every other caption
  // gives "import: ".
  if (context.trace)
    context.trace((caption == kStrExportCaption ? "export: " : "import: ") + plat::ToUtf8(text));
  ShowMessageText(OwnerOf(context.owner), text, Text(caption), style);
  return ExchangeOutcome{std::move(text), style};
}

}  // namespace

ExchangeOutcome ImportReportMessage(const std::u16string& name, const ImportFileReport& r) {
  ExchangeOutcome out;
  // An unreadable file reports only its name and the reader's error, with the error icon.
  if (!r.readable) {
    out.text = plat::PrintToString(Text(kStrImportUnreadable).c_str(), name.c_str(),
                                   plat::FromUtf8(r.error).c_str());
    out.style = ui::mbstyle::Ok | ui::mbstyle::IconError;
    return out;
  }
  // The header gives skipped and not-stored items together as one count.
  out.text = plat::PrintToString(Text(kStrImportReport).c_str(), name.c_str(), r.Imported(), r.appointments,
                                 r.tasks, r.contacts, static_cast<int>(r.skipped.size() + r.failed.size()));
  int shown = 0, more = 0;
  // Both lists share shown and more, so failed items come first, then skipped ones, up to
  // kReportLines lines in all. Example: 5 failed and 6 skipped give 5 failed lines, 3 skipped
  // lines and a "more" line of 3.
  auto list = [&](const std::vector<ImportSkip>& entries, std::uint32_t format) {
    for (const ImportSkip& s : entries) {
      if (shown == kReportLines) {
        ++more;
        continue;
      }
      ++shown;
      out.text +=
          u"\n" + plat::PrintToString(Text(format).c_str(), s.line, plat::FromUtf8(s.property).c_str(),
                                      plat::FromUtf8(s.reason).c_str());
    }
  };
  list(r.failed, kStrImportNotStoredLine);
  list(r.skipped, kStrImportSkippedLine);
  if (more > 0) out.text += u"\n" + plat::PrintToString(Text(kStrImportMore).c_str(), more);
  if (r.Imported() == 0)
    out.style = ui::mbstyle::Ok | ui::mbstyle::IconError;  // nothing came in: a failure, not news
  else if (!r.skipped.empty() || !r.failed.empty())
    out.style = ui::mbstyle::Ok | ui::mbstyle::IconWarning;
  else
    out.style = ui::mbstyle::Ok | ui::mbstyle::IconInformation;
  return out;
}

ExchangeOutcome ImportAndReport(const ExchangeContext& context, const std::string& path) {
  const std::u16string name = plat::FromUtf8(path);
  // A missing or read-only store is refused before any importer is made, using the unreadable-file
  // text with a fixed English reason.
  if (!context.store || context.readOnly) {
    return Show(
        context,
        plat::PrintToString(Text(kStrImportUnreadable).c_str(), name.c_str(), u"the store cannot be written"),
        ui::mbstyle::Ok | ui::mbstyle::IconError, kStrImportCaption);
  }
  CExchangeImporter importer(*context.store);
  const ImportFileReport report = importer.ImportFile(path);
  // The whole list goes to the log; the box shows the first lines.
  for (const ImportSkip& s : report.skipped)
    LogText(
        plat::FromUtf8("Import: skipped line " + std::to_string(s.line) + ", " + s.property + ": " + s.reason)
            .c_str());
  ExchangeOutcome out = ImportReportMessage(name, report);
  return Show(context, std::move(out.text), out.style, kStrImportCaption);
}

ExchangeOutcome RunImportCommand(const ExchangeContext& context) {
  std::string path;
  // A cancelled or failed choice returns an empty outcome with style 0, and no box is shown.
  if (ChooseTarget(context, false, path) != Choice::kChosen) return {};
  return ImportAndReport(context, path);
}

ExchangeOutcome RunExportCommand(const ExchangeContext& context) {
  std::string target;
  if (ChooseTarget(context, true, target) != Choice::kChosen) return {};
  // The store is checked only after the choice, so the user picks a target before a missing store
  // is reported.
  if (!context.store) {
    return Show(context, plat::PrintToString(Text(kStrExportFailed).c_str(), u"the store cannot be opened"),
                ui::mbstyle::Ok | ui::mbstyle::IconError, kStrExportCaption);
  }
  // A folder (our own chooser) takes both files by their names; a file named
  // in the portal takes the calendar, and the contacts go beside it.
  std::string calendar, contacts;
  std::error_code ec;
  // An error from is_directory counts as "not a folder", so the target is then treated as a file
  // name.
  if (stdfs::is_directory(target, ec)) {
    calendar = FreeName(target, kExportCalendarName, ".ics");
    contacts = FreeName(target, kExportContactsName, ".vcf");
  } else {
    stdfs::path file(target);
    // A name not ending in .ics gains it. Example: cal.txt becomes cal.txt.ics, whose stem cal.txt
    // gives cal.txt.vcf, or cal.txt-2.vcf when that is taken. The calendar keeps the chosen name
    // without numbering.
    if (file.extension() != ".ics") file += ".ics";
    calendar = file.string();
    contacts = FreeName(file.parent_path(), file.stem().string(), ".vcf");
  }
  ExportReport calendarReport, contactsReport;
  std::string error;
  ExportOptions options;
  options.kind = ExportKind::kCalendar;
  bool ok = ExportFile(*context.store, calendar, options, calendarReport, error);
  options.kind = ExportKind::kContacts;
  // The contacts are exported only when the calendar succeeded, so error holds the message of
  // whichever export failed.
  ok = ok && ExportFile(*context.store, contacts, options, contactsReport, error);
  if (!ok) {
    return Show(context, plat::PrintToString(Text(kStrExportFailed).c_str(), plat::FromUtf8(error).c_str()),
                ui::mbstyle::Ok | ui::mbstyle::IconError, kStrExportCaption);
  }
  return Show(context,
              plat::PrintToString(Text(kStrExportDone).c_str(), calendarReport.appointments,
                                  calendarReport.tasks, plat::FromUtf8(calendar).c_str(),
                                  contactsReport.contacts, plat::FromUtf8(contacts).c_str()),
              ui::mbstyle::Ok | ui::mbstyle::IconInformation, kStrExportCaption);
}

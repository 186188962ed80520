// dmtool import / export: iCalendar and vCard files in and out of the PIM store
// of the device root, through the store's object model (a running program sees
// the changes as notifications from another process). An import marks the
// device as synchronising while it runs, so a running program takes its
// changes in once at the end.
//
//   import FILE...
//       per file: "file<TAB>PATH", then "appointments", "tasks", "contacts",
//       "created", "updated" with their counts, one "skipped<TAB>LINE<TAB>
//       PROPERTY<TAB>REASON" per item the file made unusable, one
//       "failed<TAB>LINE<TAB>PROPERTY<TAB>REASON" per item the store could not
//       write, one "dropped<TAB>LINE<TAB>PROPERTY<TAB>REASON" per property left
//       out of an item that was kept (over a size limit), one
//       "rule-kept<TAB>..." per series that keeps its own rule, one
//       "note<TAB>..." per value without a field. A file read twice updates
//       its items (matched by UID).
//   export --to FILE [--kind appointments|tasks|contacts]
//       iCalendar (appointments and tasks, or one kind) or vCard 3.0
//       (contacts; also the default for a FILE ending in ".vcf"); prints
//       "file", "appointments", "tasks", "contacts" with counts. An
//       iCalendar export of appointments and tasks tells on standard error
//       when the store holds contacts, which go to a vCard file instead.
//   sample-ics --to FILE [--events N] [--seed S]
//       writes the generated test calendar (N events, default 10000, and a
//       tenth as many to-dos; the same file for the same N and S); prints
//       "file", "events", "bytes".
//
// Exit code 1 when the store cannot be opened, a file cannot be read or
// written, or nothing of a file could be imported although it held items (all
// were skipped; the first reason on standard error); 3 when the store refused
// to write an item (busy past its time-out, read-only, I/O), with the reason
// on standard error; items skipped beside imported ones do not fail the run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pim/PimConnection.h"
#include "pim/exchange/Exporter.h"
#include "pim/exchange/Importer.h"
#include "platform/fs/DeviceFs.h"
#include "platform/registry/SyncMark.h"
#include "tools/dmtool/Subcommand.h"
#include "tools/support/SampleCalendar.h"

namespace {

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

bool Logon(CPimConnection& c, const char* subject) {
  if (c.Logon(nullptr, false, nullptr, 0, nullptr) && c.GetStore()) {
    if (c.GetStore()->ReadOnly())
      std::fprintf(stderr, "dmtool: %s: %s is read-only: changes are refused\n", subject,
                   c.GetStore()->Path().c_str());
    return true;
  }
  std::fprintf(stderr, "dmtool: %s: cannot open the store: %s\n", subject, c.LogonStatus().message.c_str());
  return false;
}

int RunImport(const dmtool::GlobalOptions& options, const dmtool::Args& args) {
  if (const int rc = dmtool::NeedRoot(options, "import"); rc != 0) return rc;
  if (args.empty()) return dmtool::UsageError("import needs one or more files");
  for (const std::string& a : args)
    if (a.size() > 1 && a[0] == '-' && a[1] == '-') return dmtool::UsageError("import: unknown option " + a);
  CPimConnection c;
  if (!Logon(c, "import")) return 1;
  // A running program holds back its reaction to each stored item until the end.
  const plat::registry::SyncMark synchronising;
  CExchangeImporter importer(*c.GetStore());
  constexpr int kWriteFailed = 3;
  int rc = 0;
  for (const std::string& path : args) {
    const ImportFileReport r = importer.ImportFile(path);
    std::printf("file\t%s\n", OneLine(path).c_str());
    if (!r.readable) {
      std::printf("error\t%s\n", OneLine(r.error).c_str());
      rc = 1;
      continue;
    }
    std::printf("appointments\t%d\ntasks\t%d\ncontacts\t%d\ncreated\t%d\nupdated\t%d\n", r.appointments,
                r.tasks, r.contacts, r.created, r.updated);
    std::printf("skipped-count\t%zu\nrules-kept\t%zu\n", r.skipped.size(), r.rulesKept.size());
    auto list = [](const char* what, const std::vector<ImportSkip>& entries) {
      for (const ImportSkip& s : entries)
        std::printf("%s\t%d\t%s\t%s\n", what, s.line, OneLine(s.property).c_str(),
                    OneLine(s.reason + (s.uid.empty() ? "" : " (UID " + s.uid + ")")).c_str());
    };
    list("skipped", r.skipped);
    list("failed", r.failed);
    list("dropped", r.dropped);
    if (r.NothingImported()) {
      std::fprintf(stderr, "dmtool: import: %s: nothing imported; %zu item(s) skipped, the first at line %d: %s\n",
                   path.c_str(), r.skipped.size(), r.skipped.front().line, OneLine(r.skipped.front().reason).c_str());
      if (rc == 0) rc = 1;
    }
    if (!r.failed.empty()) {
      std::fprintf(stderr, "dmtool: import: %s: %zu item(s) not stored: %s\n", path.c_str(), r.failed.size(),
                   r.failed.front().reason.c_str());
      if (rc == 0) rc = kWriteFailed;
    }
    for (const std::string& k : r.rulesKept) std::printf("rule-kept\t%s\n", OneLine(k).c_str());
    for (const std::string& n : r.notes) std::printf("note\t%s\n", OneLine(n).c_str());
  }
  return rc;
}

int RunExport(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  std::string to, kind;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--to" && i + 1 < args.size()) {
      to = args[++i];
    } else if (args[i] == "--kind" && i + 1 < args.size()) {
      kind = args[++i];
    } else {
      return dmtool::UsageError("export: unexpected " + args[i]);
    }
  }
  if (to.empty()) return dmtool::UsageError("export needs --to FILE");
  ExportOptions options;
  if (kind == "appointments") {
    options.kind = ExportKind::kAppointments;
  } else if (kind == "tasks") {
    options.kind = ExportKind::kTasks;
  } else if (kind == "contacts") {
    options.kind = ExportKind::kContacts;
  } else if (!kind.empty()) {
    return dmtool::UsageError("export: --kind is appointments, tasks or contacts");
  } else if (to.size() > 4 &&
             (to.compare(to.size() - 4, 4, ".vcf") == 0 || to.compare(to.size() - 4, 4, ".VCF") == 0)) {
    options.kind = ExportKind::kContacts;
  }
  CPimConnection c;
  if (!Logon(c, "export")) return 1;
  ExportReport report;
  std::string error;
  if (!ExportFile(*c.GetStore(), to, options, report, error)) {
    std::fprintf(stderr, "dmtool: export: %s\n", error.c_str());
    return 1;
  }
  std::printf("file\t%s\nappointments\t%d\ntasks\t%d\ncontacts\t%d\n", OneLine(to).c_str(),
              report.appointments, report.tasks, report.contacts);
  if (options.kind == ExportKind::kCalendar) {
    // An iCalendar file holds no contacts: say where they go instead.
    const int contacts = c.GetFolderInfo(plat::store::kFolderContacts, nullptr, nullptr);
    if (contacts > 0)
      std::fprintf(stderr,
                   "dmtool: export: the %d contact(s) are not in an iCalendar file; write them to a vCard "
                   "file with 'dmtool export --kind contacts --to FILE.vcf'\n",
                   contacts);
  }
  for (const std::string& n : report.notes) std::printf("note\t%s\n", OneLine(n).c_str());
  return 0;
}

int RunSampleIcs(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  std::string to;
  long events = 10000, seed = 1;
  auto number = [](const std::string& text, long low, long high, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--to" && i + 1 < args.size()) {
      to = args[++i];
    } else if (args[i] == "--events" && i + 1 < args.size()) {
      if (!number(args[++i], 0, 1000000, events)) return dmtool::UsageError("sample-ics: --events is 0..1000000");
    } else if (args[i] == "--seed" && i + 1 < args.size()) {
      if (!number(args[++i], 0, 0x7FFFFFFF, seed)) return dmtool::UsageError("sample-ics: bad --seed");
    } else {
      return dmtool::UsageError("sample-ics: unexpected " + args[i]);
    }
  }
  if (to.empty()) return dmtool::UsageError("sample-ics needs --to FILE");
  const std::string text = MakeSampleCalendar(static_cast<int>(events), static_cast<unsigned>(seed));
  std::string error;
  if (!plat::fs::WriteHostFileAtomic(to, text, &error)) {
    std::fprintf(stderr, "dmtool: sample-ics: %s\n", error.c_str());
    return 1;
  }
  std::printf("file\t%s\nevents\t%ld\nbytes\t%zu\n", OneLine(to).c_str(), events, text.size());
  return 0;
}

}  // namespace

DMTOOL_SUBJECT("import", "FILE...: iCalendar (.ics) and vCard (.vcf) files into the PIM store", RunImport);
DMTOOL_SUBJECT("export",
               "--to FILE [--kind appointments|tasks|contacts]: the PIM store as iCalendar or vCard",
               RunExport);
DMTOOL_SUBJECT("sample-ics", "--to FILE [--events N] [--seed S]: the generated test calendar as a file", RunSampleIcs);

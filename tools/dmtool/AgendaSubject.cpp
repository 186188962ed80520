// dmtool agenda: the occurrences of a few days as the calendar views list them
// (GatherDay's display order), one line each, tab-separated:
//
//   agenda --from YYYY-MM-DD [--days N]      (N 1..366, default 7)
//
//   DATE<TAB>TIME<TAB>SUBJECT<TAB>LOCATION<TAB>CATEGORIES
//
// TIME is "all day" or "HH:MM-HH:MM" (a start or end on another day written
// as YYYY-MM-DDTHH:MM, an end at the next midnight as 24:00). Times are the
// device's local times (the process's time zone). Exit code 1 when the store
// cannot be opened or the days cannot be loaded.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pim/PimLists.h"
#include "platform/time/Time.h"
#include "tools/dmtool/Subcommand.h"
#include "tools/support/Agenda.h"

namespace {

int RunAgenda(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  const char* usage = "agenda --from YYYY-MM-DD [--days N]";
  double from = 0;
  bool haveFrom = false;
  long days = 7;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--from" && i + 1 < args.size()) {
      const std::string v = args[++i];
      const auto t = plat::ParseIsoLocal(v.c_str());
      if (!t || !plat::ToOleDate(*t, from)) return dmtool::UsageError("agenda: bad date '" + v + "'");
      haveFrom = true;
    } else if (args[i] == "--days" && i + 1 < args.size()) {
      const std::string v = args[++i];
      char* end = nullptr;
      days = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || days < 1 || days > 366) return dmtool::UsageError("agenda: --days is 1..366");
    } else {
      return dmtool::UsageError(usage);
    }
  }
  if (!haveFrom) return dmtool::UsageError(usage);

  CPimConnection c;
  if (!c.Logon(nullptr, false, nullptr, 0, nullptr) || !c.GetStore()) {
    std::fprintf(stderr, "dmtool: agenda: cannot open the store: %s\n", c.LogonStatus().message.c_str());
    return 1;
  }
  CPimLists lists(&c);
  std::string error;
  // Each line is written as it is made: a year of a full store is never held whole.
  const auto print = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
  if (!ListAgenda(lists, std::floor(from), static_cast<int>(days), print, error)) {
    std::fprintf(stderr, "dmtool: agenda: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

DMTOOL_SUBJECT("agenda", "--from YYYY-MM-DD [--days N]: the occurrences of those days in display order", RunAgenda);

// dmtool colours: the colour scheme and "daymirecolors.dat" of the device root.
//   dmtool colours               load the file (if any) and write it whole again
//   dmtool colours list          key<TAB>00rrggbb for the 54 colours in file order
//   dmtool colours get KEY       one colour as the file holds it
//   dmtool colours set KEY RRGGBB  set one colour ("00rrggbb" or "rrggbb") and save
#include <cstdio>

#include "appearance/ColorScheme.h"
#include "base/DataFolders.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Utf.h"
#include "tools/dmtool/Subcommand.h"

namespace {

std::string Utf8(std::u16string_view text) { return plat::ToUtf8(text); }

int RunColours(const dmtool::GlobalOptions& options, const dmtool::Args& args) {
  // Without arguments the file is written anew, with "set" changed.
  if (args.empty() || args[0] == "set") {
    if (const int rc = dmtool::NeedRoot(options, args.empty() ? "colours" : "colours set"); rc != 0) return rc;
  }
  CDataFolders folders;
  const std::u16string programFile = plat::fs::ProgramFilePath();
  folders.BuildPaths(programFile.c_str());
  plat::fs::CreateDirectories(folders.FolderPath(CDataFolders::kProgram).View());
  CColorScheme scheme;
  scheme.SetUp(std::u16string(folders.DataFile(CDataFolders::kColoursFile).View()));
  const bool loaded = scheme.LoadScheme();
  const std::string path = plat::fs::ToLinuxPath(scheme.Path());
  if (scheme.Damaged()) std::fprintf(stderr, "dmtool: %s had lines that could not be read\n", path.c_str());

  if (args.empty()) {
    if (!scheme.Save()) {
      std::fprintf(stderr, "dmtool: could not write %s\n", path.c_str());
      return 1;
    }
    std::printf("file: %s\n", path.c_str());
    std::printf("loaded: %s\n", loaded ? "yes" : "no");
    std::printf("colours: %d\n", scheme.Count());
    return 0;
  }
  const std::string& verb = args[0];
  if (verb == "list" && args.size() == 1) {
    for (int i = 0; i < scheme.Count(); ++i) {
      const COption* o = scheme.OptionAt(i);
      std::printf("%s\t%s\n", Utf8(o->Key()).c_str(), Utf8(COptionStore::FileValue(*o)).c_str());
    }
    return 0;
  }
  if ((verb == "get" && args.size() == 2) || (verb == "set" && args.size() == 3)) {
    const std::u16string key = plat::FromUtf8(args[1]);
    COption* o = scheme.FindByKey(key);
    if (!o) {
      std::fprintf(stderr, "dmtool: no colour '%s'\n", args[1].c_str());
      return 1;
    }
    if (verb == "set") {
      if (!scheme.SetFromText(key, plat::FromUtf8(args[2]))) {
        std::fprintf(stderr, "dmtool: '%s' is not a colour (00rrggbb)\n", args[2].c_str());
        return 1;
      }
      if (!scheme.Save()) {
        std::fprintf(stderr, "dmtool: could not write %s\n", path.c_str());
        return 1;
      }
    }
    std::printf("%s\n", Utf8(COptionStore::FileValue(*o)).c_str());
    return 0;
  }
  return dmtool::UsageError("colours [list | get KEY | set KEY 00RRGGBB]");
}

}  // namespace

DMTOOL_SUBJECT("colours", "[list | get KEY | set KEY 00RRGGBB]: the colour scheme file daymirecolors.dat", RunColours);

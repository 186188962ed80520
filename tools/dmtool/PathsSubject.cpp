// dmtool paths: the program's data folders and files in the device root, as
// device paths and Linux paths. Creates the folders the start-up creates.
#include <cstdio>

#include "base/DataFolders.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Utf.h"
#include "tools/dmtool/Subcommand.h"

namespace {

// One line per path: kind and index, device path, Linux path, and "exists" for a folder or file.
// An empty path gives empty columns and "-".
void PrintPath(const char* kind, int index, const CeString& path) {
  const std::string device = plat::ToUtf8(path.View());
  const std::string linux = path.IsEmpty() ? std::string() : plat::fs::ToLinuxPath(path.View());
  const bool exists = !path.IsEmpty() && (plat::fs::DirectoryExists(path.View()) || plat::fs::FileExists(path.View()));
  std::printf("%s %d\t%s\t%s\t%s\n", kind, index, device.c_str(), linux.c_str(), exists ? "exists" : "-");
}

// Needs --root and no arguments. It builds the paths from the program file, creates the folders,
// then lists the folders, the files and the update package.
int RunPaths(const dmtool::GlobalOptions& options, const dmtool::Args& args) {
  // It makes the start-up folders.
  if (const int rc = dmtool::NeedRoot(options, "paths"); rc != 0) return rc;
  if (!args.empty()) return dmtool::UsageError("paths takes no arguments");
  CDataFolders folders;
  const std::u16string programFile = plat::fs::ProgramFilePath();
  folders.BuildPaths(programFile.c_str());
  // The program folder is created first, before the other start-up folders.
  plat::fs::CreateDirectories(folders.FolderPath(CDataFolders::kProgram).View());
  folders.CreateFolders();
  std::printf("root\t%s\n", plat::fs::Root().c_str());
  std::printf("program file\t%s\t%s\n", plat::ToUtf8(programFile).c_str(), plat::fs::ToLinuxPath(programFile).c_str());
  // Folder indices 0 to 11 inclusive, one line each.
  for (int i = 0; i <= 11; ++i) PrintPath("folder", i, folders.FolderPath(i));
  // Only these file indices are listed; the other indices are skipped.
  for (int i : {0, 1, 2, 5, 6, 7}) PrintPath("file", i, folders.DataFile(i));
  PrintPath("update", 0, folders.UpdatePackagePath());
  return 0;
}

}  // namespace

DMTOOL_SUBJECT("paths", "the data folders and files of the device root (creates the start-up folders)", RunPaths);

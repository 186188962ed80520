// The device file system: backslash device paths mapped onto a folder of the
// Linux host (the device root).
//
// Paths look like u"\\Program Files\\Daymire\\daymire.dat". A leading
// backslash is optional; "/" is accepted as a separator too. Each component is
// matched against what already exists without regard to case; components that
// do not exist yet are used exactly as given. Paths that would leave the root
// or that no device name may hold are refused: a ".." component, control
// characters (NUL among them), the characters : * ? " < > | (so no drive
// letters), unpaired surrogates. ToLinuxPath then returns an empty string and
// every operation on such a path fails. An absolute Linux path is taken as a
// device path and so stays below the root.
//
// Every function is safe to call from several threads at once. The reference
// Root() returns stays valid after another SetRoot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::fs {

// The device root (created with its parents when missing).
void SetRoot(const std::string& linuxFolder);
// Default: $XDG_DATA_HOME/daymire/device, or ~/.local/share/daymire/device.
const std::string& Root();

// u"\\Program Files\\Daymire\\Daymire.exe"
std::u16string ProgramFilePath();

// "\A\b.dat" -> <root>/A/b.dat, matching existing components without case.
// Empty string when the path is refused (escape attempt or invalid text).
std::string ToLinuxPath(std::u16string_view devicePath);

bool FileExists(std::u16string_view path);         // anything but a folder
bool DirectoryExists(std::u16string_view path);
bool CreateDirectory(std::u16string_view path);   // one level; false when it exists or fails
bool DeleteFile(std::u16string_view path);         // regular files only
bool DeleteTree(std::u16string_view path);         // a folder and all it holds (or a file)
bool CopyFile(std::u16string_view from, std::u16string_view to, bool failIfExists);  // copy written atomically
bool MoveFile(std::u16string_view from, std::u16string_view to);  // false when the target exists
std::optional<std::uint64_t> FileSize(std::u16string_view path);
std::optional<std::string> ReadFile(std::u16string_view path);   // whole file, bytes
// Writes a temporary file beside the target, flushes it, renames it over the
// target and flushes the folder. On failure the old file is untouched.
bool WriteFileAtomic(std::u16string_view path, std::string_view bytes);
// The same for a file of the host by its Linux path (exported and generated
// files, outside the device root): written aside in the target's folder,
// synced, renamed over the target, the folder synced. On failure the old file
// is untouched, nothing is left aside, and `error` (when given) says why.
bool WriteHostFileAtomic(const std::string& linuxPath, std::string_view bytes, std::string* error = nullptr);
bool AppendFile(std::u16string_view path, std::string_view bytes);
// Moves a file that could not be read whole out of the way, to the first free
// of "<path>.bad", "<path>.bad2" ... "<path>.bad99". Returns the new path;
// empty when none was free or the move failed.
std::u16string KeepAside(std::u16string_view path);
// Names of files and folders (no "." or ".."), sorted case-insensitively. The pattern uses
// '*' and '?' and matches without case; u"*" or u"*.*" lists everything.
std::vector<std::u16string> ListFolder(std::u16string_view folder, std::u16string_view pattern = u"*");

// Additions beyond the shared API.
bool CreateDirectories(std::u16string_view path);  // every missing level; true when it exists afterwards
std::vector<std::u16string> ListSubfolders(std::u16string_view folder, std::u16string_view pattern = u"*");  // folders only
std::vector<std::u16string> ListFiles(std::u16string_view folder, std::u16string_view pattern = u"*");       // no folders
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern);  // '*' '?' without case
// One entry of a folder listing with what kind of entry it is.
struct FolderEntry {
  std::u16string name;
  bool directory = false;
};
// The folder's entries that match the pattern, read in one pass over the
// folder (entries made or removed meanwhile are either listed or not, never
// half), sorted like ListFolder.
std::vector<FolderEntry> ListEntries(std::u16string_view folder, std::u16string_view pattern = u"*");
// Removes the side files WriteFileAtomic leaves when a process dies between
// making and renaming one: regular files of this user with its prefix, in one
// folder, last written before this process started (so never one a running
// writer is filling). Returns how many were removed.
int RemoveStaleSideFiles(std::u16string_view folder);
// Why this process cannot read a device folder ("" when it can): the first
// folder from the root down to it that exists but may not be read or entered,
// as "'<Linux path>': <system message>" (e.g. "Permission denied").
std::string AccessProblem(std::u16string_view folder);
// Why a Linux folder cannot be a device root ("" when it can): a file or
// anything else that is not a folder stands there, or a missing folder cannot
// be made.
std::string RootProblem(const std::string& linuxFolder);

}  // namespace plat::fs

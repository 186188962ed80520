// The desktop's per-user folders and files (freedesktop conventions): where
// desktop entries and the MIME associations live, a reader and writer of their
// key-file form that changes only the lines it is asked to change, and whole
// writes (aside, flush, rename) that make missing folders.
//
// Folders: $XDG_DATA_HOME (default ~/.local/share) with "applications/" for
// desktop entries, $XDG_CONFIG_HOME (default ~/.config) with "mimeapps.list".
// A relative value of either variable is ignored, as the conventions say.
//
// Threads: the functions may be called from any thread; a KeyFile belongs to
// its caller.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::xdg {

std::string DataHome();
std::string ConfigHome();
std::string ApplicationsFolder();  // DataHome() + "/applications"
std::string MimeAppsPath();        // ConfigHome() + "/mimeapps.list"
// Whether both XDG_DATA_HOME and XDG_CONFIG_HOME are set (to absolute paths).
bool FoldersGiven();

// A key file: "[Group]" lines and "key=value" lines. Lines this object does
// not change (comments, other groups, other keys, blank lines, line ends) come
// back byte for byte from Text().
class KeyFile {
 public:
  KeyFile() = default;
  explicit KeyFile(std::string_view text);

  std::optional<std::string> Get(std::string_view group, std::string_view key) const;
  // Changes the key's line, or adds it at the end of its group (the group is
  // added at the end of the file when missing).
  void Set(std::string_view group, std::string_view key, std::string_view value);
  // Removes the key's line; false when there was none.
  bool Remove(std::string_view group, std::string_view key);
  bool HasGroup(std::string_view group) const;
  std::vector<std::string> Keys(std::string_view group) const;
  std::string Text() const;

 private:
  struct Line {
    std::string text;  // without its line end
    bool crlf = false;
  };
  // The line index of a key, -1 when absent.
  int Find(std::string_view group, std::string_view key) const;
  // The index after the last key line of the group, -1 when the group is absent.
  int GroupEnd(std::string_view group) const;
  std::vector<Line> lines_;
  bool endsWithNewline_ = true;
};

// "a.desktop;b.desktop;" <-> {"a.desktop", "b.desktop"} (empty parts dropped).
std::vector<std::string> SplitList(std::string_view value);
std::string JoinList(const std::vector<std::string>& items);

// The whole file; nullopt when it does not exist. error is set when it exists
// but cannot be read.
std::optional<std::string> ReadFile(const std::string& path, std::string* error = nullptr);
// Writes the file whole: folders made, written aside, flushed, renamed over.
bool WriteFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);
// The running program's file (a Linux path; "" when unknown).
std::string RunningProgramPath();
// Removes a file; true when it is gone afterwards.
bool RemoveFile(const std::string& path);

// Quotes one argument of a desktop entry's Exec line (before the key file's
// own escaping): plain when it has no reserved character, else in double
// quotes with ", `, $ and \ escaped by a backslash.
std::string QuoteExecArgument(std::string_view argument);
// The key file's escaping of a value: \ as \\, line breaks as \n, tabs as \t.
std::string EscapeValue(std::string_view value);

}  // namespace plat::xdg

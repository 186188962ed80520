/*
 * Finds the per-user data and config folders from XDG environment variables and edits key files
 * line by line. KeyFile splits text into lines that remember their CR. Get, Set, Remove and Keys
 * all scan those lines through GroupOf and KeyOf, so untouched lines come back unchanged from
 * Text. The other functions are separate helpers: list values, whole-file reads and writes, the
 * running program's path, and quoting and escaping for desktop entry values.
 */
#include "platform/xdg/Xdg.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/fs/DeviceFs.h"

namespace plat::xdg {

namespace {

std::string Home() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to "/tmp" rather than giving paths like "/.config".
  return home && *home ? home : "/tmp";
}

std::string FromEnv(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  if (v && v[0] == '/') return v;  // relative paths are ignored
  return fallback;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "[Group]" -> "Group"; nullopt for other lines.
std::optional<std::string_view> GroupOf(std::string_view line) {
  // Nothing is trimmed, so a line with blanks around its brackets is no header; "[Desktop Entry]"
  // gives "Desktop Entry".
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return line.substr(1, line.size() - 2);
}

// The key of a "key=value" line (blanks around the key dropped).
std::optional<std::string_view> KeyOf(std::string_view line) {
  // Only a '#' in the first column marks a comment; "Name = Foo" gives the key "Name", and a line
  // without '=' has none.
  if (line.empty() || line.front() == '#') return std::nullopt;
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

}  // namespace

std::string DataHome() { return FromEnv("XDG_DATA_HOME", Home() + "/.local/share"); }
std::string ConfigHome() { return FromEnv("XDG_CONFIG_HOME", Home() + "/.config"); }
bool FoldersGiven() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return data && data[0] == '/' && config && config[0] == '/';
}

std::string ApplicationsFolder() { return DataHome() + "/applications"; }
std::string MimeAppsPath() { return ConfigHome() + "/mimeapps.list"; }

KeyFile::KeyFile(std::string_view text) {
  // Empty text counts as ending with a newline, so a key set on an empty KeyFile ends with one.
  endsWithNewline_ = text.empty() || text.back() == '\n';
  std::size_t pos = 0;
  // A final "\n" makes no empty last line: "a\nb\n" gives two lines with endsWithNewline_ set,
  // while "a\n\n" gives "a" and "".
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    const bool last = nl == std::string_view::npos;
    if (last) nl = text.size();
    Line line;
    line.text = std::string(text.substr(pos, nl - pos));
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.crlf = true;
    }
    lines_.push_back(std::move(line));
    pos = nl + 1;
  }
}

// The in flag is recomputed at each header, so a group written twice is searched in both places
// and the first matching line wins.
int KeyFile::Find(std::string_view group, std::string_view key) const {
  bool in = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (auto g = GroupOf(lines_[i].text)) {
      in = *g == group;
      continue;
    }
    if (!in) continue;
    if (auto k = KeyOf(lines_[i].text); k && *k == key) return static_cast<int>(i);
  }
  return -1;
}

int KeyFile::GroupEnd(std::string_view group) const {
  int end = -1;
  bool in = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (auto g = GroupOf(lines_[i].text)) {
      // Unlike Find, only the group's first occurrence counts. Blank and comment lines after its
      // last key do not move end: for "[A]", "x=1", "", "[B]", GroupEnd("A") is 2, so a new key
      // lands right after x=1.
      if (in) break;
      in = *g == group;
      if (in) end = static_cast<int>(i) + 1;
      continue;
    }
    if (in && KeyOf(lines_[i].text)) end = static_cast<int>(i) + 1;
  }
  return end;
}

std::optional<std::string> KeyFile::Get(std::string_view group, std::string_view key) const {
  const int i = Find(group, key);
  if (i < 0) return std::nullopt;
  const std::string& t = lines_[static_cast<std::size_t>(i)].text;
  // Everything after the first '=' is trimmed and not unescaped: "Name = Foo " gives "Foo".
  return std::string(Trim(std::string_view(t).substr(t.find('=') + 1)));
}

void KeyFile::Set(std::string_view group, std::string_view key, std::string_view value) {
  // Nothing is escaped here; values needing it go through EscapeValue first.
  std::string text = std::string(key) + "=" + std::string(value);
  const int i = Find(group, key);
  if (i >= 0) {
    lines_[static_cast<std::size_t>(i)].text = std::move(text);
    return;
  }
  int end = GroupEnd(group);
  if (end < 0) {
    // A blank line separates the new group from a non-blank last line, and end becomes the index
    // just past the new header.
    if (!lines_.empty() && !lines_.back().text.empty()) lines_.push_back({"", false});
    lines_.push_back({"[" + std::string(group) + "]", false});
    end = static_cast<int>(lines_.size());
  }
  // A line added at the very end gets a line end; the file's last line
  // keeps its own otherwise.
  if (end == static_cast<int>(lines_.size())) endsWithNewline_ = true;
  lines_.insert(lines_.begin() + end, Line{std::move(text), false});
}

bool KeyFile::Remove(std::string_view group, std::string_view key) {
  const int i = Find(group, key);
  if (i < 0) return false;
  // Only the first matching line goes; a duplicate further on stays and Get then returns it.
  lines_.erase(lines_.begin() + i);
  return true;
}

bool KeyFile::HasGroup(std::string_view group) const { return GroupEnd(group) >= 0; }

// Collects keys from every occurrence of the group, duplicates included, in file order.
std::vector<std::string> KeyFile::Keys(std::string_view group) const {
  std::vector<std::string> keys;
  bool in = false;
  for (const Line& l : lines_) {
    if (auto g = GroupOf(l.text)) {
      in = *g == group;
      continue;
    }
    if (in)
      if (auto k = KeyOf(l.text)) keys.emplace_back(*k);
  }
  return keys;
}

std::string KeyFile::Text() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].text;
    if (lines_[i].crlf) out += '\r';
    // Every line gets its own CR back; all lines but the last get "\n", and the last gets one only
    // when endsWithNewline_ is set.
    if (i + 1 < lines_.size() || endsWithNewline_) out += '\n';
  }
  return out;
}

std::vector<std::string> SplitList(std::string_view value) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  // The <= lets the part after the last ';' be read: "a;;b" gives {"a","b"}, and an empty value
  // gives an empty list.
  while (pos <= value.size()) {
    std::size_t semi = value.find(';', pos);
    if (semi == std::string_view::npos) semi = value.size();
    const std::string_view part = Trim(value.substr(pos, semi - pos));
    if (!part.empty()) items.emplace_back(part);
    pos = semi + 1;
  }
  return items;
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string out;
  // Every item is followed by ';': {"a","b"} becomes "a;b;", and an empty list becomes "".
  for (const std::string& s : items) out += s + ";";
  return out;
}

std::optional<std::string> ReadFile(const std::string& path, std::string* error) {
  std::error_code ec;
  // A failing existence check also returns nullopt with error untouched, the same as a missing
  // file.
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A stream that is neither good nor at its end, such as one that could not be opened, is
  // reported as unreadable.
  if (!in.good() && !in.eof()) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  return bytes;
}

bool WriteFile(const std::string& path, std::string_view bytes, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) {
    if (error) *error = "cannot make the folder of " + path + ": " + ec.message();
    return false;
  }
  return plat::fs::WriteHostFileAtomic(path, bytes, error);
}

std::string RunningProgramPath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

bool RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  // Errors from remove are ignored and only the path's absence decides, so a file that never
  // existed also gives true.
  return !std::filesystem::exists(path, ec);
}

std::string QuoteExecArgument(std::string_view argument) {
  // An empty argument is never plain and comes out as a pair of double quotes.
  const bool plain =
      !argument.empty() && argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") == std::string_view::npos;
  if (plain) return std::string(argument);
  std::string out = "\"";
  for (char c : argument) {
    // Only these four characters get a backslash inside the quotes: $HOME x becomes "\$HOME x".
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string EscapeValue(std::string_view value) {
  std::string out;
  // Each backslash is doubled as it is met, so a\b becomes a\\b, and a CR becomes \r.
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

}  // namespace plat::xdg

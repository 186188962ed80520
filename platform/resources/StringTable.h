// Language texts by numeric id: the program's language modules.
//
// A module ("Daymire.exe.0409.mui" and its siblings) is a UTF-8 text file:
//
//   # a comment line
//   18000<TAB>%s is not your default calendar. Make it the default?
//
// One "id<TAB>text" per line; the id is 0 to 65535 in decimal without sign or
// leading blanks; the text runs to the end of the line and may use the escapes
// \n (line feed), \r (carriage return), \t (tab) and \\ (backslash). Blank
// lines and lines whose first character is '#' are skipped. A UTF-8 byte-order
// mark at the start and CR LF line ends are accepted.
//
// Loading is strict: any malformed line, a repeated id, bytes that are not
// UTF-8 or a module without a single text make the whole module fail, with the
// reason (line number and what is wrong). A table, once built, is immutable
// and may be read from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat::resources {

class StringTable {
 public:
  // Parses module text; on failure returns nothing and, when error is given,
  // stores the reason there.
  static std::optional<StringTable> Parse(std::string_view utf8, std::string* error = nullptr);
  // Reads and parses a module from the device file system.
  static std::optional<StringTable> Load(std::u16string_view devicePath, std::string* error = nullptr);

  // The text of an id, or null when the module has none.
  const std::u16string* Find(std::uint32_t id) const;
  bool Contains(std::uint32_t id) const { return Find(id) != nullptr; }
  std::size_t Count() const { return texts_.size(); }
  // Every id of the module, ascending.
  std::vector<std::uint32_t> Ids() const;

 private:
  std::unordered_map<std::uint32_t, std::u16string> texts_;
};

// A file shipped with the program (a language module), read from the folder
// of shipped resources on the host.
struct ShippedFile {
  std::string name;   // "Daymire.exe.0409.mui"
  std::string bytes;
};

// The folder of shipped resources on the host (found as ShippedFolder.h
// says unless changed). Not thread-safe: set once at start-up.
const std::string& ShippedDir();
void SetShippedDir(const std::string& folder);

// Every language module ("*.mui") of <shipped>/lang, sorted by name. Empty
// when the folder is missing.
std::vector<ShippedFile> ShippedLanguageModules();

// The program's own icon set ("*.ico" of <shipped>/icons), sorted by name.
std::vector<ShippedFile> ShippedIcons();

// The themes shipped with the program: every file one folder below
// <shipped>/themes, named "<theme>/<file>", sorted by name.
std::vector<ShippedFile> ShippedThemes();

// Every file of <shipped>/<subfolder> whose name ends in extension (".mui").
std::vector<ShippedFile> ShippedFiles(const std::string& subfolder, const std::string& extension);

}  // namespace plat::resources

// The category registry: every known category with its colour, icon and time
// window, and the category information file "categoryinfo.dat".
//
// One registry per application. It is built at start-up from the store's
// category table ("CategoryMainDB") and the information file, grows when
// categories are created, and writes the file when the application saves.
//
// Threads: the registry is read by the views' threads and told about new
// categories by the store's notification thread (RegisterCategory), so every
// operation takes the registry's own lock; readers get copies of entries,
// never references into the registry. The icon loader is called under that
// lock and must not call back into the registry.
//
// The information file is UTF-16LE with a byte-order mark, one "key=value"
// line per entry ending in "\r\n": first "_NoCategories_" and "_Event_" with
// their colours, then every category's colour ("%s=%02x%02x%02x%02x": flag
// byte, red, green, blue; no colour is ffffffff) and, when it has a valid
// range, its time window ("%s.Time=..."). Names are escaped in keys so that no
// name can break a line or pose as another key: "=" is "|~e", "|" is "|~|", a
// leading blank "|~s", CR "|~r", LF "|~n", NUL "|~0", the dot of a name
// ending in ".Time" "|~d", and a name equal to a reserved key (or to one with
// the escape prefix) starts with "|~x".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pim/CategoryItems.h"
#include "pim/PimHost.h"

class CPimConnection;

inline constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;

struct TimeWindow {
  bool enabled = false;  // at least one range is valid
  bool weekdayValid = false;
  int weekdayFrom = 0;
  int weekdayTo = 0;  // exclusive
  bool weekendValid = false;
  int weekendFrom = 0;
  int weekendTo = 0;
  friend bool operator==(const TimeWindow&, const TimeWindow&) = default;
};

// A loaded icon: whatever the application's icon loader hands out.
using CategoryIcon = std::shared_ptr<const void>;

// Loads a category icon file at a size class (the image cache implements it).
class CCategoryIconLoader {
 public:
  virtual ~CCategoryIconLoader() = default;
  // Null when the file cannot be read as an icon.
  virtual CategoryIcon LoadIcon(const std::u16string& path, int sizeClass) = 0;
};

struct CategoryEntry {
  std::u16string name;
  std::uint32_t colour = kNoColour;  // colour reference in the low 24 bits, a flag byte on top
  TimeWindow window;
  std::map<int, CategoryIcon> icons;  // by size class
};

// Text of the time window as the file writes it ("480,1020", ",,600,900" ...);
// empty when no range is valid. ParseTimeWindow reads it back.
std::u16string FormatTimeWindow(const TimeWindow& window);
TimeWindow ParseTimeWindow(std::u16string_view text);
// Key escaping of the information file.
std::u16string EscapeCategoryKey(std::u16string_view name);
// False when the key holds an unknown escape.
bool UnescapeCategoryKey(std::u16string_view key, std::u16string& name);
// The icon size classes 7, 9, 12, 16, 22, 32, 44, 64: the largest not above
// size (7 below that).
int CategoryIconSizeClass(int size);

class CCategoryRegistry : public CPimCategorySink {
 public:
  static constexpr int kSpecialUncategorised = 0;  // "_NoCategories_", string 851
  static constexpr int kSpecialEvents = 1;         // "_Event_", string 852
  static constexpr int kGrowth = 50;
  static constexpr int kStoreNameMax = 127;

  CCategoryRegistry();
  ~CCategoryRegistry() override;
  CCategoryRegistry(const CCategoryRegistry&) = delete;
  CCategoryRegistry& operator=(const CCategoryRegistry&) = delete;

  // Builds the registry: the categories of the store (connection may be null:
  // none), sorted by name, then colours and time windows of the file at
  // infoPath (device path). The icon folder gets a trailing backslash and is
  // created when missing. Returns whether the store's table could be read.
  bool Load(CPimConnection* connection, std::u16string_view infoPath, std::u16string_view iconFolder);
  // Writes the information file whole (or not at all). A file that was
  // damaged when loaded is first kept aside as "<name>.bad" (".bad2" ...); one
  // that could not be read is left alone (false). When another process
  // changed the file since this registry read or wrote it, every line this
  // registry did not change takes the file's value first: a colour or time
  // window set elsewhere is never undone by this save.
  bool SaveInfo();
  // The file's bytes as SaveInfo writes them, and reading them back over the
  // registry (unknown names are ignored). Returns the number of lines taken.
  std::string InfoBytes() const;
  int ReadInfoBytes(std::string_view bytes);

  bool Find(std::u16string_view name, int* index) const;
  // Appends a category. -1 for an empty name, a name with a comma or a control
  // character, a reserved name ("_NoCategories_", "_Event_") or a known name.
  // A full registry grows. With writeToStore the name is also added to the
  // store's category table (a failed write is logged; the entry stays).
  int Register(std::u16string_view name, bool writeToStore);
  void RegisterCategory(std::u16string_view name) override { Register(name, false); }
  // Names of the categories outside their time window now; returns their number.
  int ExcludedNow(CCategoryItemsBase& out) const;
  bool SetColour(std::u16string_view name, std::uint32_t colour);
  void SetSpecialColour(int which, std::uint32_t colour);
  bool SetTimeWindow(std::u16string_view name, const TimeWindow& window);

  void SetIconLoader(CCategoryIconLoader* loader);
  CategoryIcon IconFor(int index, int size);
  CategoryIcon SpecialIconFor(int which, int size);
  // Copies sourceFile (device path) onto the category's icon path; an empty
  // source deletes the icon file. Cached icons are dropped.
  bool AssignIcon(std::u16string_view name, std::u16string_view sourceFile);
  bool RemoveIcon(std::u16string_view name);
  bool AssignSpecialIcon(int which, std::u16string_view sourceFile);
  bool RemoveSpecialIcon(int which);
  // The icon folder, the name with leading blanks, control characters,
  // \ / : * ? " < > | and ~ written as "~" and two hexadecimal digits (so no
  // two names share a file), and ".ico".
  std::u16string IconPath(std::u16string_view name) const;
  // The entry keeps its place with an empty name.
  void ForgetCategory(std::u16string_view name);
  // Row of a list of the named entries (with withSpecial the two special
  // entries first). False when there is no such row.
  bool EntryForRow(bool withSpecial, int row, CategoryEntry& out) const;

  int Count() const;
  int Capacity() const;
  // Whether any category has a time window (the time-based filter can be chosen).
  bool AnyTimeWindow() const;
  bool Entry(int index, CategoryEntry& out) const;
  bool Special(int which, CategoryEntry& out) const;
  const std::u16string& InfoPath() const { return infoPath_; }
  const std::u16string& IconFolder() const { return iconFolder_; }

 private:
  int FindLocked(std::u16string_view name) const;
  CategoryEntry* EntryByNameLocked(std::u16string_view name);
  std::u16string IconPathLocked(std::u16string_view name) const;
  CategoryIcon IconLocked(CategoryEntry& entry, std::u16string_view fileName, int size);
  bool AssignIconLocked(CategoryEntry& entry, std::u16string_view fileName, std::u16string_view source);
  // Reads the lines it can; `rejected` counts the others (not a line of an
  // unknown category, which is simply passed over).
  int ReadInfoLocked(std::string_view bytes, int* rejected = nullptr);
  std::string InfoBytesLocked() const;
  void TakeInOutsideInfoLocked();

  // The information file as last read or written (nullopt: there was none),
  // and the registry's own lines at that time.
  std::optional<std::string> infoBase_;
  std::map<std::u16string, std::u16string> infoBaseLines_;
  bool infoDamaged_ = false;     // the file had lines that did not read: kept aside before a save
  bool infoUnreadable_ = false;  // the file is there but cannot be read: never written over

  mutable std::mutex lock_;
  std::vector<CategoryEntry> entries_;
  int capacity_ = kGrowth;
  CategoryEntry special_[2];
  std::u16string iconFolder_;
  std::u16string infoPath_;
  CCategoryIconLoader* iconLoader_ = nullptr;
  CPimConnection* connection_ = nullptr;
};

/*
 * Keeps the application's category list. Names come from the store's category table at Load,
 * colours and time windows come from a key=value information file, and icons are files in an icon
 * folder that are loaded through a pluggable loader and cached per size class. Load reads the
 * store first, then fills and sorts the entries and reads the file; the setters change the
 * in-memory entries, and SaveInfo writes them back. On save, changes another program made to the
 * file are merged in, using infoBase_ and infoBaseLines_ as the common base. Public methods take
 * lock_ and call the matching ...Locked helpers, which expect the lock to be held.
 */
#include "pim/CategoryRegistry.h"

#include <algorithm>

#include "base/Language.h"
#include "base/Log.h"
#include "pim/DirectReader.h"
#include "pim/PimConnection.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/PropertyDatabase.h"
#include "platform/store/Tags.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace store = plat::store;

namespace {

// The two reserved keys of the file hold the colours of special_[0] and special_[1], and
// ValidNewName refuses them as category names.
constexpr std::u16string_view kKeyNoCategories = u"_NoCategories_";
constexpr std::u16string_view kKeyEvent = u"_Event_";
// Appended to a category's escaped key to form its time-window line; it is always matched without
// case.
constexpr std::u16string_view kTimeSuffix = u".Time";

// The comparison ignores case, so "_event_" is reserved as well.
bool IsReservedKey(std::u16string_view name) {
  return plat::EqualNoCase(name, kKeyNoCategories) || plat::EqualNoCase(name, kKeyEvent);
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() && plat::EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Parses a decimal number at pos; false when there is no digit.
bool ReadNumber(std::u16string_view text, std::size_t& pos, int& out) {
  // Reads digits only, with no sign, and moves pos only on success. A value above 100000 fails at
  // once, so long digit runs cannot overflow; "0480" reads as 480.
  std::size_t p = pos;
  long value = 0;
  while (p < text.size() && text[p] >= u'0' && text[p] <= u'9') {
    value = value * 10 + (text[p] - u'0');
    if (value > 100000) return false;
    ++p;
  }
  if (p == pos) return false;
  out = static_cast<int>(value);
  pos = p;
  return true;
}

// Minutes of the day: a range starts at 0..1439 and ends at 0..1440, and ExcludedNow treats the
// end as exclusive. from is not required to be below to.
bool RangeOk(int from, int to) { return from >= 0 && from <= 1439 && to >= 0 && to <= 1440; }

// The byte text of a UTF-16LE file (with or without the mark) or UTF-8.
std::u16string DecodeFile(std::string_view bytes) {
  // A leading FF FE selects UTF-16LE: each byte pair after it is one code unit, low byte first,
  // and an odd last byte is dropped. Anything else is UTF-8 after an optional EF BB BF mark is
  // removed.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return plat::FromUtf8(bytes);
}

// Example: the file value 0x00112233 (flag 00, red 11, green 22, blue 33) becomes 0x00332211.
std::uint32_t ColourFromFile(std::uint32_t n) {
  // flag, red, green, blue in the file; flag, blue, green, red in memory.
  return (n & 0xFF000000u) | ((n & 0xFF) << 16) | (n & 0xFF00) | ((n >> 16) & 0xFF);
}

// The "key=value" lines of an information file by key (the last of a key wins).
std::map<std::u16string, std::u16string> InfoLines(std::string_view bytes) {
  // Splits lines the way ReadInfoLocked does but keeps raw key and value text, with no unescaping
  // or checks, so TakeInOutsideInfoLocked can compare lines one to one.
  std::map<std::u16string, std::u16string> lines;
  const std::u16string text = DecodeFile(bytes);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(u'\n', pos);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    // Both CR LF and bare LF endings work; a line without '=' or with an empty key is skipped.
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    const std::size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos || eq == 0) continue;
    lines[std::u16string(line.substr(0, eq))] = std::u16string(line.substr(eq + 1));
  }
  return lines;
}

std::u16string ColourText(std::uint32_t c) {
  // The inverse of ColourFromFile. The flag byte comes first, then red from the low byte, then
  // green and blue, so 0x00332211 prints as "00112233" and kNoColour as "ffffffff".
  return plat::PrintToString(u"%02x%02x%02x%02x", (c >> 24) & 0xFF, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

bool ParseColour(std::u16string_view text, std::uint32_t& out) {
  // Needs exactly eight hexadecimal digits of either case, in file byte order; otherwise out is
  // left unchanged and the parse fails.
  if (text.size() != 8) return false;
  std::uint32_t n = 0;
  for (char16_t ch : text) {
    int d = -1;
    if (ch >= u'0' && ch <= u'9') d = ch - u'0';
    else if (ch >= u'a' && ch <= u'f') d = ch - u'a' + 10;
    else if (ch >= u'A' && ch <= u'F') d = ch - u'A' + 10;
    if (d < 0) return false;
    n = (n << 4) | static_cast<std::uint32_t>(d);
  }
  out = ColourFromFile(n);
  return true;
}

bool ValidNewName(std::u16string_view name) {
  // A name needs at least one character other than blanks and tabs, and commas, control characters
  // and DEL are refused: "  " and "a,b" fail, " a" passes.
  if (name.empty() || IsReservedKey(name)) return false;
  bool anyVisible = false;
  for (char16_t ch : name) {
    if (ch == u',' || ch < 0x20 || ch == 0x7F) return false;
    if (ch != u' ' && ch != u'\t') anyVisible = true;
  }
  return anyVisible;
}

void SortEntries(std::vector<CategoryEntry>& entries) {
  // A stable, case-insensitive order by the store's sort text. Names equal without case fall back
  // to code units, so "Work" sorts before "work".
  std::stable_sort(entries.begin(), entries.end(), [](const CategoryEntry& a, const CategoryEntry& b) {
    const int r = store::CompareSortText(a.name, b.name);
    if (r != 0) return r < 0;
    return a.name < b.name;  // the same without case: by code units
  });
}

}  // namespace

std::u16string FormatTimeWindow(const TimeWindow& w) {
  // The weekday range comes first. With only a weekend range the text starts with a lone comma,
  // and the weekend part adds its own, giving ",,600,900"; with both ranges the text is
  // "480,1020,600,900".
  if (!w.weekdayValid && !w.weekendValid) return {};
  std::u16string text = w.weekdayValid ? plat::PrintToString(u"%d,%d", w.weekdayFrom, w.weekdayTo) : u",";
  if (w.weekendValid) text += plat::PrintToString(u",%d,%d", w.weekendFrom, w.weekendTo);
  return text;
}

TimeWindow ParseTimeWindow(std::u16string_view text) {
  TimeWindow w;
  std::size_t pos = 0;
  // A leading comma means no weekday range. Any single character after the first number counts as
  // the separator, so "480-1020" reads like "480,1020". An out-of-range pair is dropped, and
  // parsing goes on with the weekend part.
  if (!text.empty() && text[0] != u',') {
    int from = 0, to = 0;
    if (ReadNumber(text, pos, from) && pos < text.size()) {
      ++pos;  // one separating character
      if (ReadNumber(text, pos, to) && RangeOk(from, to)) {
        w.weekdayValid = true;
        w.weekdayFrom = from;
        w.weekdayTo = to;
      }
    }
  }
  while (pos < text.size() && text[pos] == u',') ++pos;
  {
    int from = 0, to = 0;
    if (ReadNumber(text, pos, from) && pos < text.size()) {
      ++pos;
      if (ReadNumber(text, pos, to) && RangeOk(from, to)) {
        w.weekendValid = true;
        w.weekendFrom = from;
        w.weekendTo = to;
      }
    }
  }
  // When neither range is valid, the whole window returns to its defaults, so a bad line leaves no
  // stray numbers behind.
  w.enabled = w.weekdayValid || w.weekendValid;
  if (!w.enabled) w = TimeWindow{};
  return w;
}

std::u16string EscapeCategoryKey(std::u16string_view name) {
  std::u16string out;
  const bool reserved = IsReservedKey(name);
  // The "|~x" prefix marks a name equal to a reserved key or one that starts with "|~" itself.
  // UnescapeCategoryKey accepts it only at position 0, and ReadInfoLocked uses it to tell such a
  // category from the special entries.
  if (reserved || (name.size() >= 2 && name[0] == u'|' && name[1] == u'~')) out += u"|~x";
  std::size_t timeDot = std::u16string_view::npos;
  // Only the dot of a trailing ".Time" is escaped. The name "a.Time" becomes "a|~dTime", so its
  // colour line cannot pass for the time line of category "a".
  if (EndsWithNoCase(name, kTimeSuffix)) timeDot = name.size() - kTimeSuffix.size();
  bool leading = true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t ch = name[i];
    // Only blanks before the first other character are escaped, so " a b" becomes "|~sa b".
    if (leading && ch == u' ') {
      out += u"|~s";
      continue;
    }
    leading = false;
    if (i == timeDot) {
      out += u"|~d";
      continue;
    }
    switch (ch) {
      case u'=': out += u"|~e"; break;
      case u'|': out += u"|~|"; break;
      case u'\r': out += u"|~r"; break;
      case u'\n': out += u"|~n"; break;
      case u'\0': out += u"|~0"; break;
      default: out += ch; break;
    }
  }
  return out;
}

bool UnescapeCategoryKey(std::u16string_view key, std::u16string& name) {
  name.clear();
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char16_t ch = key[i];
    // Any character that does not start "|~" is copied as is, so keys without escapes come back
    // unchanged; for example, "|~x_Event_" gives "_Event_".
    if (ch != u'|' || i + 1 >= key.size() || key[i + 1] != u'~') {
      name += ch;  // a lone "|" of an older file stays as it is
      continue;
    }
    // A "|~" at the very end, an unknown letter after it, or "|~x" anywhere but the start makes
    // the key invalid, and its line is refused.
    if (i + 2 >= key.size()) return false;
    switch (key[i + 2]) {
      case u'e': name += u'='; break;
      case u'|': name += u'|'; break;
      case u's': name += u' '; break;
      case u'r': name += u'\r'; break;
      case u'n': name += u'\n'; break;
      case u'0': name += u'\0'; break;
      case u'd': name += u'.'; break;
      case u'x':
        if (i != 0) return false;
        break;
      default: return false;
    }
    // Moves to the escape letter, and the loop's increment then steps past it.
    i += 2;
  }
  return true;
}

int CategoryIconSizeClass(int size) {
  // Keeps the last class not above size from the ascending list: 20 gives 16, 100 gives 64, and 5
  // or a negative size gives 7.
  static const int kClasses[] = {7, 9, 12, 16, 22, 32, 44, 64};
  int best = 7;
  for (int c : kClasses) {
    if (c <= size) best = c;
  }
  return best;
}

CCategoryRegistry::CCategoryRegistry() {
  // Until Load runs, the special entries are named by their reserved keys; Load replaces these
  // with display texts.
  special_[0].name = std::u16string(kKeyNoCategories);
  special_[1].name = std::u16string(kKeyEvent);
}

CCategoryRegistry::~CCategoryRegistry() = default;

bool CCategoryRegistry::Load(CPimConnection* connection, std::u16string_view infoPath,
                             std::u16string_view iconFolder) {
  std::vector<CategoryRecord> records;
  bool fromStore = false;
  // The store table is read before lock_ is taken, so the store access never holds the registry
  // lock.
  if (connection && connection->EnsureLoggedOn(true) && connection->GetStore())
    fromStore = ReadCategoryTable(*connection->GetStore(), records, kStoreNameMax);

  std::lock_guard<std::mutex> lock(lock_);
  connection_ = connection;
  iconFolder_ = std::u16string(iconFolder);
  // IconPathLocked appends file names directly to the folder, so it must end in a backslash; an
  // empty folder becomes "\".
  if (iconFolder_.empty() || iconFolder_.back() != u'\\') iconFolder_ += u'\\';
  plat::fs::CreateDirectories(iconFolder_);
  infoPath_ = std::u16string(infoPath);

  entries_.clear();
  for (const auto& r : records) {
    // Records with an empty name, or a name already present regardless of case, are passed over,
    // so the first spelling wins.
    if (r.name.empty() || FindLocked(r.name) >= 0) continue;
    CategoryEntry e;
    e.name = r.name;
    entries_.push_back(std::move(e));
  }
  // Capacity is the store's record count plus one growth step, and the count includes skipped
  // records.
  capacity_ = static_cast<int>(records.size()) + kGrowth;
  // The specials are reset, which drops old colours and cached icons, and are then named from the
  // application's texts; their colours come only from the file read below.
  special_[0] = CategoryEntry{};
  special_[1] = CategoryEntry{};
  special_[0].name = std::u16string(LoadText(851, u"No categories").View());
  special_[1].name = std::u16string(LoadText(852, u"Birthdays and anniversaries").View());
  // Sorting happens before the file is read, and indices follow this order plus the entries
  // Register appends later.
  SortEntries(entries_);

  infoBase_.reset();
  infoDamaged_ = infoUnreadable_ = false;
  if (!infoPath_.empty()) {
    // The file's exact bytes are kept as the merge base for the next SaveInfo.
    infoBase_ = plat::fs::ReadFile(infoPath_);
    if (infoBase_) {
      int rejected = 0;
      ReadInfoLocked(*infoBase_, &rejected);
      // An empty file or a UTF-16 one cut in the middle of a character is damaged too.
      const bool utf16 = infoBase_->size() >= 2 && infoBase_->compare(0, 2, "\xFF\xFE") == 0;
      infoDamaged_ = rejected > 0 || infoBase_->empty() || (utf16 && infoBase_->size() % 2 != 0);
      if (infoDamaged_)
        LogFormat(u"%s is damaged (%d line(s) not read); what could be read is in use.", infoPath_.c_str(),
                  rejected);
    } else if (plat::fs::FileExists(infoPath_)) {
      // Marked so that SaveInfo does not write over a file that is present but unreadable.
      infoUnreadable_ = true;
      LogFormat(u"%s cannot be read; it is left as it is and the colours are the defaults.", infoPath_.c_str());
    }
  }
  // The base lines are the registry's own serialisation after reading, not the file's lines, so
  // later changes made by this registry show up as differences from them; with no file they
  // describe the defaults.
  infoBaseLines_ = InfoLines(InfoBytesLocked());
  return fromStore;
}

int CCategoryRegistry::ReadInfoBytes(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(lock_);
  return ReadInfoLocked(bytes);
}

// Lines are applied in order, so a later line for the same key overrides an earlier one.
int CCategoryRegistry::ReadInfoLocked(std::string_view bytes, int* rejected) {
  const std::u16string text = DecodeFile(bytes);
  int taken = 0;
  int refused = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(u'\n', pos);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    const std::size_t eq = line.find(u'=');
    // Blank lines are skipped without being counted; any other line lacking a usable '=' counts as
    // refused.
    if (eq == std::u16string_view::npos || eq == 0) {
      refused += !line.empty();
      continue;
    }
    std::u16string_view key = line.substr(0, eq);
    const std::u16string_view value = line.substr(eq + 1);
    bool isTime = false;
    // The ".Time" suffix is checked before unescaping. An escaped dot "|~d" does not match it,
    // which is what separates a name ending in ".Time" from a time line.
    if (EndsWithNoCase(key, kTimeSuffix)) {
      isTime = true;
      key.remove_suffix(kTimeSuffix.size());
    }
    const bool escapedPrefix = key.size() >= 3 && key.substr(0, 3) == u"|~x";
    std::u16string name;
    if (!UnescapeCategoryKey(key, name)) {
      ++refused;
      continue;
    }
    // Only an unescaped reserved key with a colour sets a special entry; "|~x_Event_" unescapes to
    // the same name but goes on as an ordinary category.
    if (!isTime && !escapedPrefix && IsReservedKey(name)) {
      std::uint32_t colour = 0;
      if (!ParseColour(value, colour)) {
        ++refused;
        continue;
      }
      special_[plat::EqualNoCase(name, kKeyNoCategories) ? 0 : 1].colour = colour;
      ++taken;
      continue;
    }
    CategoryEntry* entry = EntryByNameLocked(name);
    std::uint32_t colour = 0;
    // A colour line must parse even for an unknown category. A malformed line is refused, while a
    // well-formed line for a category not in the store is passed over and counted neither way.
    if (!isTime && !ParseColour(value, colour)) {
      ++refused;
      continue;
    }
    if (!entry) continue;  // a category no longer in the store
    if (isTime) {
      // Any time text is accepted here: an unparseable window clears the entry's window but still
      // counts as taken.
      entry->window = ParseTimeWindow(value);
      ++taken;
    } else {
      entry->colour = colour;
      ++taken;
    }
  }
  if (rejected) *rejected = refused;
  return taken;
}

std::string CCategoryRegistry::InfoBytes() const {
  std::lock_guard<std::mutex> lock(lock_);
  return InfoBytesLocked();
}

// The reserved keys come first with the special colours, then each named entry in vector order.
// Forgotten entries with empty names are left out, and a time line follows a colour line only when
// a range is valid.
std::string CCategoryRegistry::InfoBytesLocked() const {
  std::u16string text;
  {
    text += std::u16string(kKeyNoCategories) + u"=" + ColourText(special_[0].colour) + u"\r\n";
    text += std::u16string(kKeyEvent) + u"=" + ColourText(special_[1].colour) + u"\r\n";
    for (const auto& e : entries_) {
      if (e.name.empty()) continue;
      const std::u16string key = EscapeCategoryKey(e.name);
      text += key + u"=" + ColourText(e.colour) + u"\r\n";
      const std::u16string window = FormatTimeWindow(e.window);
      if (!window.empty()) text += key + std::u16string(kTimeSuffix) + u"=" + window + u"\r\n";
    }
  }
  // UTF-16LE with a mark, low byte first, which matches the branch DecodeFile takes for FF FE.
  std::string bytes("\xFF\xFE", 2);
  bytes.reserve(2 + text.size() * 2);
  for (char16_t ch : text) {
    bytes.push_back(static_cast<char>(ch & 0xFF));
    bytes.push_back(static_cast<char>(ch >> 8));
  }
  return bytes;
}

void CCategoryRegistry::TakeInOutsideInfoLocked() {
  std::optional<std::string> file = plat::fs::ReadFile(infoPath_);
  // There is nothing to merge when the file cannot be read or is byte for byte what this registry
  // last read or wrote.
  if (!file || file == infoBase_) return;
  const auto ours = InfoLines(InfoBytesLocked());
  auto merged = InfoLines(*file);  // their lines, with ours where this registry changed them
  // A three-way merge by raw key. Our line wins only where it is new or differs from
  // infoBaseLines_; every other key keeps the file's value, including keys written only by the
  // other program.
  for (const auto& [key, value] : ours) {
    auto base = infoBaseLines_.find(key);
    if (base == infoBaseLines_.end() || base->second != value) merged[key] = value;
  }
  std::u16string text;
  // The merged map becomes UTF-8 text only so that it can be read back through ReadInfoLocked.
  for (const auto& [key, value] : merged) text += key + u"=" + value + u"\r\n";
  // Colours and windows are cleared first, so a key missing from the merged text leaves the
  // default rather than the old value.
  for (auto& e : entries_) {
    e.colour = kNoColour;
    e.window = TimeWindow{};
  }
  special_[0].colour = special_[1].colour = kNoColour;
  ReadInfoLocked(plat::ToUtf8(text));
  LogFormat(u"%s was changed by another program; its changes were taken in.", infoPath_.c_str());
}

bool CCategoryRegistry::SaveInfo() {
  std::lock_guard<std::mutex> lock(lock_);
  if (infoPath_.empty()) return false;
  // A file marked unreadable at Load is refused while it stays unreadable. Once it can be read,
  // the save goes on to the merge below, and if it is gone the save simply writes.
  if (infoUnreadable_ && plat::fs::FileExists(infoPath_) && !plat::fs::ReadFile(infoPath_)) {
    LogFormat(u"%s cannot be read and is not written over.", infoPath_.c_str());
    return false;
  }
  // A damaged file is not merged: it is moved aside and replaced by the registry's full contents.
  if (infoDamaged_ && plat::fs::FileExists(infoPath_)) {
    const std::u16string aside = plat::fs::KeepAside(infoPath_);
    if (aside.empty()) {
      LogFormat(u"%s could not be read whole and could not be kept aside.", infoPath_.c_str());
      return false;  // never replace what could not be read
    }
    LogFormat(u"%s could not be read whole; kept as %s.", infoPath_.c_str(), aside.c_str());
  } else {
    TakeInOutsideInfoLocked();
  }
  std::string bytes = InfoBytesLocked();
  if (!plat::fs::WriteFileAtomic(infoPath_, bytes)) {
    LogFormat(u"Writing the category information file failed: %s", infoPath_.c_str());
    return false;
  }
  // After a successful write, the written bytes become the new merge base and both flags are
  // cleared; a failed write keeps the old base.
  infoBaseLines_ = InfoLines(bytes);
  infoBase_ = std::move(bytes);
  infoDamaged_ = infoUnreadable_ = false;
  return true;
}

// A linear, case-insensitive search in vector order that returns -1 for an empty name, so
// forgotten entries are never matched.
int CCategoryRegistry::FindLocked(std::u16string_view name) const {
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (plat::EqualNoCase(entries_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

CategoryEntry* CCategoryRegistry::EntryByNameLocked(std::u16string_view name) {
  const int i = FindLocked(name);
  return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)];
}

bool CCategoryRegistry::Find(std::u16string_view name, int* index) const {
  std::lock_guard<std::mutex> lock(lock_);
  const int i = FindLocked(name);
  // index may be null; when set, it receives -1 if the name is not found.
  if (index) *index = i;
  return i >= 0;
}

int CCategoryRegistry::Register(std::u16string_view name, bool writeToStore) {
  CPimConnection* connection = nullptr;
  int index = -1;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // The name is checked and appended under the lock, while the store write below runs after the
    // lock is released, using the connection captured here.
    if (!ValidNewName(name) || FindLocked(name) >= 0) return -1;
    // The check never refuses: it raises capacity_ by one step once the vector has reached it.
    if (static_cast<int>(entries_.size()) >= capacity_) capacity_ += kGrowth;  // grows, never refuses
    CategoryEntry e;
    e.name = std::u16string(name);
    // The entry is appended unsorted at the end, so the returned index stays valid for Entry and
    // IconFor.
    entries_.push_back(std::move(e));
    index = static_cast<int>(entries_.size()) - 1;
    connection = connection_;
  }
  // A failed store write is only logged; the entry and its index remain.
  if (writeToStore && connection && connection->EnsureLoggedOn(true) && connection->GetStore()) {
    store::PropertyDatabase db;
    store::Status status = db.Open(*connection->GetStore(), u"CategoryMainDB");
    if (status.ok()) {
      std::uint32_t record = 0;
      status = db.Write(record, {store::PropValue::Text(store::tag::kCategoryName, name),
                                 store::PropValue::I32(store::tag::kCategoryFlag, 1)});
    }
    if (!status.ok())
      LogFormat(u"Adding a category to the store failed: %hs %hs", store::ErrorName(status.error),
                status.message.c_str());
  }
  return index;
}

int CCategoryRegistry::ExcludedNow(CCategoryItemsBase& out) const {
  out.Clear();
  const plat::LocalTime now = plat::Clock::Now();
  // dayOfWeek 0 and 6 count as weekend. Example: 08:30 on a weekday is minute 510, which the
  // window 480,1020 includes and the window 540,1020 excludes.
  const bool weekend = now.dayOfWeek == 0 || now.dayOfWeek == 6;
  const int minute = now.hour * 60 + now.minute;
  int n = 0;
  std::lock_guard<std::mutex> lock(lock_);
  for (const auto& e : entries_) {
    if (e.name.empty() || !e.window.enabled) continue;
    const bool valid = weekend ? e.window.weekendValid : e.window.weekdayValid;
    const int from = weekend ? e.window.weekendFrom : e.window.weekdayFrom;
    const int to = weekend ? e.window.weekendTo : e.window.weekdayTo;
    // A category with a window but no valid range for today is excluded all day, and the end
    // minute itself lies outside the window.
    if (!valid || minute < from || minute >= to) {
      const int before = out.Count();
      out.Add(e.name);
      // Counts only additions that actually raised out's count.
      if (out.Count() > before) ++n;
    }
  }
  return n;
}

bool CCategoryRegistry::SetColour(std::u16string_view name, std::uint32_t colour) {
  std::lock_guard<std::mutex> lock(lock_);
  CategoryEntry* e = EntryByNameLocked(name);
  if (!e) return false;
  e->colour = colour;
  return true;
}

void CCategoryRegistry::SetSpecialColour(int which, std::uint32_t colour) {
  if (which != 0 && which != 1) return;
  std::lock_guard<std::mutex> lock(lock_);
  special_[which].colour = colour;
}

bool CCategoryRegistry::SetTimeWindow(std::u16string_view name, const TimeWindow& window) {
  std::lock_guard<std::mutex> lock(lock_);
  CategoryEntry* e = EntryByNameLocked(name);
  if (!e) return false;
  TimeWindow w = window;
  // Invalid ranges are dropped one at a time and enabled is recomputed from what is left; an empty
  // result is stored as the default window, as ParseTimeWindow does.
  if (w.weekdayValid && !RangeOk(w.weekdayFrom, w.weekdayTo)) w.weekdayValid = false;
  if (w.weekendValid && !RangeOk(w.weekendFrom, w.weekendTo)) w.weekendValid = false;
  w.enabled = w.weekdayValid || w.weekendValid;
  e->window = w.enabled ? w : TimeWindow{};
  return true;
}

void CCategoryRegistry::SetIconLoader(CCategoryIconLoader* loader) {
  std::lock_guard<std::mutex> lock(lock_);
  iconLoader_ = loader;
  // Cached icons came from the previous loader, so every cache is emptied.
  for (auto& e : entries_) e.icons.clear();
  special_[0].icons.clear();
  special_[1].icons.clear();
}

std::u16string CCategoryRegistry::IconPathLocked(std::u16string_view name) const {
  // Every character no file name may hold, a leading blank and the escape
  // character itself become "~" and two hexadecimal digits, so two names
  // never share a file ("a/b" is "a~2fb", "a:b" is "a~3ab"); a name without
  // such characters is its own file name.
  std::u16string file;
  file.reserve(name.size());
  bool leading = true;
  for (char16_t ch : name) {
    bool escape = false;
    // Example: " a~" becomes "~20a~7e.ico" in the icon folder.
    if (leading && ch == u' ') {
      escape = true;
    } else {
      leading = false;
      switch (ch) {
        case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
        case u'~':
          escape = true;
          break;
        default:
          escape = ch < 0x20;  // no device name holds control characters
          break;
      }
    }
    if (escape) {
      static constexpr char16_t kHex[] = u"0123456789abcdef";
      file += u'~';
      file += kHex[(ch >> 4) & 0xF];
      file += kHex[ch & 0xF];
    } else {
      file += ch;
    }
  }
  return plat::PrintToString(u"%s%s.%s", iconFolder_.c_str(), file.c_str(), u"ico");
}

std::u16string CCategoryRegistry::IconPath(std::u16string_view name) const {
  std::lock_guard<std::mutex> lock(lock_);
  return IconPathLocked(name);
}

CategoryIcon CCategoryRegistry::IconLocked(CategoryEntry& entry, std::u16string_view fileName, int size) {
  // Icons are cached per entry and size class. A missing file or a failed load is not cached, so a
  // later AssignIcon or loader shows up on the next call.
  if (fileName.empty()) return nullptr;
  const int sizeClass = CategoryIconSizeClass(size);
  auto it = entry.icons.find(sizeClass);
  if (it != entry.icons.end()) return it->second;
  const std::u16string path = IconPathLocked(fileName);
  if (!iconLoader_ || !plat::fs::FileExists(path)) return nullptr;
  CategoryIcon icon = iconLoader_->LoadIcon(path, sizeClass);
  if (icon) entry.icons[sizeClass] = icon;
  return icon;
}

CategoryIcon CCategoryRegistry::IconFor(int index, int size) {
  std::lock_guard<std::mutex> lock(lock_);
  if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
  CategoryEntry& e = entries_[static_cast<std::size_t>(index)];
  // Forgotten entries have empty names and so never get an icon.
  return IconLocked(e, e.name, size);
}

CategoryIcon CCategoryRegistry::SpecialIconFor(int which, int size) {
  if (which != 0 && which != 1) return nullptr;
  std::lock_guard<std::mutex> lock(lock_);
  // Special entries use their reserved keys as file names, so their icons do not depend on the
  // display text.
  return IconLocked(special_[which], which == 0 ? kKeyNoCategories : kKeyEvent, size);
}

bool CCategoryRegistry::AssignIconLocked(CategoryEntry& entry, std::u16string_view fileName,
                                         std::u16string_view source) {
  if (fileName.empty()) return false;
  // The cache is dropped before any file work, even when the copy or delete then fails.
  entry.icons.clear();
  const std::u16string path = IconPathLocked(fileName);
  // Removing succeeds whenever the file is gone afterwards, including when there was none to begin
  // with.
  if (source.empty()) return plat::fs::DeleteFile(path) || !plat::fs::FileExists(path);
  // The copy is written aside and renamed into place, so it never has the
  // source's read-only state and never half replaces the old icon.
  return plat::fs::CopyFile(source, path, false);
}

bool CCategoryRegistry::AssignIcon(std::u16string_view name, std::u16string_view sourceFile) {
  std::lock_guard<std::mutex> lock(lock_);
  CategoryEntry* e = EntryByNameLocked(name);
  if (!e) return false;
  return AssignIconLocked(*e, e->name, sourceFile);
}

bool CCategoryRegistry::RemoveIcon(std::u16string_view name) {
  std::lock_guard<std::mutex> lock(lock_);
  CategoryEntry* e = EntryByNameLocked(name);
  if (!e) return false;
  return AssignIconLocked(*e, e->name, u"");
}

bool CCategoryRegistry::AssignSpecialIcon(int which, std::u16string_view sourceFile) {
  if (which != 0 && which != 1) return false;
  std::lock_guard<std::mutex> lock(lock_);
  return AssignIconLocked(special_[which], which == 0 ? kKeyNoCategories : kKeyEvent, sourceFile);
}

bool CCategoryRegistry::RemoveSpecialIcon(int which) { return AssignSpecialIcon(which, u""); }

void CCategoryRegistry::ForgetCategory(std::u16string_view name) {
  std::lock_guard<std::mutex> lock(lock_);
  CategoryEntry* e = EntryByNameLocked(name);
  if (!e) return;
  // Only the name and the cached icons are cleared. The slot keeps its index, colour and window,
  // while the saved file, ExcludedNow and EntryForRow pass it over.
  e->name.clear();
  e->icons.clear();
}

bool CCategoryRegistry::EntryForRow(bool withSpecial, int row, CategoryEntry& out) const {
  std::lock_guard<std::mutex> lock(lock_);
  if (row < 0) return false;
  if (withSpecial) {
    // Rows 0 and 1 are the specials, and later rows count only named entries, so with specials row
    // 3 is the second named entry.
    if (row < 2) {
      out = special_[row];
      return true;
    }
    row -= 2;
  }
  for (const auto& e : entries_) {
    if (e.name.empty()) continue;
    if (row-- == 0) {
      out = e;
      return true;
    }
  }
  return false;
}

int CCategoryRegistry::Count() const {
  std::lock_guard<std::mutex> lock(lock_);
  // Forgotten slots are counted too, which matches the index range of Entry and IconFor.
  return static_cast<int>(entries_.size());
}

bool CCategoryRegistry::AnyTimeWindow() const {
  std::lock_guard<std::mutex> lock(lock_);
  // Forgotten entries keep their window, so they are counted here as well.
  return std::any_of(entries_.begin(), entries_.end(), [](const CategoryEntry& e) { return e.window.enabled; });
}

int CCategoryRegistry::Capacity() const {
  std::lock_guard<std::mutex> lock(lock_);
  return capacity_;
}

bool CCategoryRegistry::Entry(int index, CategoryEntry& out) const {
  std::lock_guard<std::mutex> lock(lock_);
  if (index < 0 || index >= static_cast<int>(entries_.size())) return false;
  // Returns a copy, and forgotten entries with empty names are returned too.
  out = entries_[static_cast<std::size_t>(index)];
  return true;
}

bool CCategoryRegistry::Special(int which, CategoryEntry& out) const {
  if (which != 0 && which != 1) return false;
  std::lock_guard<std::mutex> lock(lock_);
  out = special_[which];
  return true;
}

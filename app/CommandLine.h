// The program's command line: a verb and up to two arguments ("goto agenda",
// "open 1234 38000", "new task", "find \"two words\""), the view-key table that
// the views and shortcuts share (the ids are in views/ViewIds.h), the view
// shortcut files, and the messages a parsed line posts to the running
// instance's main window.
//
// A CCommandLine is filled on the user-interface thread at start-up and read
// there afterwards; it is not shared with other threads.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/CeString.h"
#include "base/WindowMessages.h"
#include "platform/time/Time.h"
#include "views/ViewIds.h"

// Verb codes.
enum CommandVerb : int {
  kVerbNone = 0,
  kVerbGoto = 1,
  kVerbNext = 2,
  kVerbPrev = 3,
  kVerbViewSel = 4,
  kVerbAbout = 5,
  kVerbVer = 6,
  kVerbOpen = 7,
  kVerbEdit = 8,
  kVerbNew = 9,
  kVerbConfig = 10,
  kVerbExit = 11,
  kVerbFind = 12,
  kVerbTDays = 14,
  kVerbRefresh = 16,
  kVerbSave = 17,
  kVerbLoad = 18,
};

// Kinds of "new".
enum NewItemKind : int {
  kNewNone = 0,
  kNewAppointment = 1,
  kNewContact = 2,
  kNewTask = 3,
  kNewNote = 4,
  kNewVoice = 5,
};

// Dates at or after this day are not taken as the day of a new item.
inline constexpr double kNewItemDateLimit = 401768.0;

class CCommandLine {
 public:
  static constexpr int kBufferSize = 260;
  static constexpr int kMaxTokens = 32;

  // Splits and interprets the text; false when it holds no token (verb 0).
  // Every field is cleared first.
  bool Parse(std::u16string_view text);
  void Clear();

  int Verb() const { return verb_; }
  ViewId View() const { return viewId_; }
  std::uint32_t ItemId() const { return itemId_; }
  double Date() const { return date_; }
  int NewKind() const { return newKind_; }
  // The "find" text; null when there is none.
  const char16_t* SearchText() const { return searchText_ ? searchText_->c_str() : nullptr; }

  int TokenCount() const { return tokenCount_; }
  std::u16string_view Token(int index) const;
  // The copied text (at most 259 characters).
  std::u16string_view Text() const { return std::u16string_view(raw_.data()); }

 private:
  std::array<char16_t, kBufferSize> raw_{};
  std::array<char16_t, kBufferSize> buffer_{};
  std::array<std::uint16_t, kMaxTokens> tokenStart_{};
  std::array<std::uint16_t, kMaxTokens> tokenLength_{};
  int tokenCount_ = 0;
  ViewId viewId_ = ViewId::kNone;
  int verb_ = kVerbNone;
  std::uint32_t itemId_ = 0;
  double date_ = 0;
  int newKind_ = kNewNone;
  std::optional<std::u16string> searchText_;
};

// The verbs the line understands, in the order of the verb table.
std::vector<std::u16string_view> VerbNames();

// Whether the verb only acts on a running instance ("exit", "save", "load",
// "refresh"): with none running, starting one for it would make no sense.
bool VerbNeedsRunningInstance(int verb);

// White space as the command line splits on it.
bool IsCommandSpace(char16_t c);
// A token read as a decimal number: optional blanks and sign, then digits up
// to the first other character; 0 when there are none. Saturates.
long ReadDecimal(std::u16string_view token);
std::uint32_t ReadUnsignedDecimal(std::u16string_view token);

// ---- View-key table ---------------------------------------------------------
struct ViewKeyEntry {
  const char16_t* key;
  ViewId viewId;
  std::uint32_t nameId;       // 0: none
  std::uint32_t shortNameId;  // 0: none
};
const std::vector<ViewKeyEntry>& ViewKeyTable();
// kNone when the key (compared without case) is not in the table.
ViewId ViewKeyToId(std::u16string_view key);
// Null when the id is not in the table.
const char16_t* ViewIdToKey(ViewId viewId);
// The name (short name) text of an id; "<>" for an id not in the table, the
// empty text for an entry without a name.
CeString ViewNameOf(ViewId viewId);
CeString ViewShortNameOf(ViewId viewId);
// 0 when the kind (compared without case) is unknown.
int NewKindByName(std::u16string_view name);

// ---- What a line does in a running instance ------------------------------------
struct AppPost {
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  friend bool operator==(const AppPost&, const AppPost&) = default;
};
// The messages ApplyCommandLine posts to the running instance's main window,
// in order. today: the current time's day number. With forward, a line
// without verb asks startView for "App.ViewStartup" as this process reads
// it from the settings file (the view manager treats kNone as its current view).
// applied (optional) is set as ApplyCommandLine returns.
std::vector<AppPost> CommandLinePosts(const CCommandLine& line, int today, bool forward,
                                      const std::function<ViewId()>& startView, bool* applied = nullptr);

// The start and end of a new item made by "new": on the day of date when
// 0 < date < 401768, else today; at the current hour + 2, at most 22:00; the
// end one hour later.
void NewItemTimes(double date, const plat::LocalTime& now, double& start, double& end);

// ---- View shortcuts --------------------------------------------------------------
// The keys, in the order the shortcuts are written.
const std::vector<const char16_t*>& ShortcutViewKeys();
// "<program file without extension>-<key>.lnk".
std::u16string ShortcutPath(std::u16string_view programFile, std::u16string_view key);
// The file's bytes: "#\"<program file>\" goto <key>" in the device's ANSI code
// page, cut at 520 bytes, no line end.
std::string ShortcutBytes(std::u16string_view programFile, std::u16string_view key);
// Writes one shortcut per view next to the program file (replacing old ones);
// a shortcut that cannot be written is skipped. Returns how many were written.
int WriteViewShortcuts(std::u16string_view programFile);

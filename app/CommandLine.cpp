/*
 * Parses the program's command line into a verb and its arguments, maps view keys and item kinds
 * to ids and names, turns a parsed line into the messages for the main window, and writes the
 * per-view shortcut files. Parse copies the text, splits it into tokens in a second buffer,
 * matches the first token against the verb table and then reads the verb's arguments through
 * ViewKeyToId, NewKindByName and the decimal readers. CommandLinePosts reads only the parsed
 * accessors, so Parse must run before it. Each shortcut file holds a goto line built from view
 * keys that the parser accepts.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <climits>

#include "base/Language.h"
#include "views/View.h"
#include "platform/fs/DeviceFs.h"
#include "platform/window/Messages.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf.h"

namespace {

// One verb: its lowercase name, its code, and the least number of tokens after it that Parse
// requires before it accepts the verb.
struct VerbEntry {
  const char16_t* name;
  int code;
  int arguments;
};

const VerbEntry kVerbs[] = {
    {u"goto", kVerbGoto, 1},     {u"next", kVerbNext, 0},       {u"prev", kVerbPrev, 0},
    {u"viewsel", kVerbViewSel, 0}, {u"about", kVerbAbout, 0},   {u"ver", kVerbVer, 0},
    {u"open", kVerbOpen, 1},     {u"edit", kVerbEdit, 1},       {u"new", kVerbNew, 1},
    {u"config", kVerbConfig, 0}, {u"exit", kVerbExit, 0},       {u"find", kVerbFind, 1},
    {u"tdays", kVerbTDays, 0},   {u"refresh", kVerbRefresh, 0}, {u"save", kVerbSave, 0},
    {u"load", kVerbLoad, 0},
};

struct KindEntry {
  const char16_t* name;
  int kind;
};
const KindEntry kKinds[] = {
    {u"appointment", kNewAppointment}, {u"contact", kNewContact}, {u"task", kNewTask},
    {u"note", kNewNote},               {u"voice", kNewVoice},
};

}  // namespace

std::vector<std::u16string_view> VerbNames() {
  std::vector<std::u16string_view> names;
  for (const VerbEntry& v : kVerbs) names.emplace_back(v.name);
  return names;
}

bool VerbNeedsRunningInstance(int verb) {
  return verb == kVerbExit || verb == kVerbSave || verb == kVerbLoad || verb == kVerbRefresh;
}

bool IsCommandSpace(char16_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The magnitude is capped at 2^31 inside the loop, so any number of digits cannot overflow long
// long. After the sign is applied, the clamp keeps "-2147483648" exact and turns "+2147483648"
// into INT32_MAX; "  -99999999999x" gives INT32_MIN.
long ReadDecimal(std::u16string_view token) {
  std::size_t i = 0;
  while (i < token.size() && IsCommandSpace(token[i])) ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) negative = token[i++] == u'-';
  long long value = 0;
  for (; i < token.size() && token[i] >= u'0' && token[i] <= u'9'; ++i) {
    value = value * 10 + (token[i] - u'0');
    if (value > static_cast<long long>(INT32_MAX) + 1) value = static_cast<long long>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<long>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// The magnitude is capped at 2^32 on each digit. Anything above 0xFFFFFFFF returns 0xFFFFFFFF even
// with a minus sign; otherwise a minus sign wraps modulo 2^32, so "-1" gives 0xFFFFFFFF and "-0"
// gives 0.
std::uint32_t ReadUnsignedDecimal(std::u16string_view token) {
  std::size_t i = 0;
  while (i < token.size() && IsCommandSpace(token[i])) ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) negative = token[i++] == u'-';
  unsigned long long value = 0;
  for (; i < token.size() && token[i] >= u'0' && token[i] <= u'9'; ++i) {
    value = std::min<unsigned long long>(value * 10 + (token[i] - u'0'), 0x100000000ull);
  }
  if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  const auto v = static_cast<std::uint32_t>(value);
  return negative ? static_cast<std::uint32_t>(0u - v) : v;
}

void CCommandLine::Clear() {
  raw_.fill(0);
  buffer_.fill(0);
  tokenCount_ = 0;
  viewId_ = ViewId::kNone;
  verb_ = kVerbNone;
  itemId_ = 0;
  date_ = 0;
  newKind_ = kNewNone;
  searchText_.reset();
}

// An out-of-range index gives an empty view, so Parse can ask for Token(1) or Token(2) without
// checking the count first.
std::u16string_view CCommandLine::Token(int index) const {
  if (index < 0 || index >= tokenCount_) return {};
  return std::u16string_view(buffer_.data() + tokenStart_[index], tokenLength_[index]);
}

bool CCommandLine::Parse(std::u16string_view text) {
  Clear();
  // The copy stops at 259 characters or at an embedded terminator.
  std::size_t length = std::min<std::size_t>(text.size(), kBufferSize - 1);
  // An embedded zero ends the copy, so Text(), which reads raw_ up to its first zero, matches what
  // is tokenized.
  const std::size_t nul = text.substr(0, length).find(u'\0');
  if (nul != std::u16string_view::npos) length = nul;
  // raw_ keeps the untouched text; buffer_ is split in place, with each token's end overwritten by
  // a zero.
  std::copy_n(text.data(), length, raw_.data());
  std::copy_n(text.data(), length, buffer_.data());

  std::size_t i = 0;
  // Tokens past kMaxTokens are dropped without notice.
  while (i < length && tokenCount_ < kMaxTokens) {
    while (i < length && IsCommandSpace(buffer_[i])) ++i;
    if (i >= length) break;
    std::size_t start, end;
    // A quote opens a token only as its first character and the token runs to the next quote, so
    // it may hold spaces: in `find "two words"` the second token starts at 6, ends at the quote at
    // 15 and has length 9. An unclosed quote runs to the end of the text.
    if (buffer_[i] == u'"') {
      start = i + 1;
      end = start;
      while (end < length && buffer_[end] != u'"') ++end;
      i = end < length ? end + 1 : end;  // past the closing quote
    } else {
      start = i;
      end = start;
      while (end < length && !IsCommandSpace(buffer_[end])) ++end;
      i = end < length ? end + 1 : end;
    }
    buffer_[end] = 0;  // terminated in place (end < kBufferSize always)
    tokenStart_[tokenCount_] = static_cast<std::uint16_t>(start);
    tokenLength_[tokenCount_] = static_cast<std::uint16_t>(end - start);
    ++tokenCount_;
  }
  // Empty or all-blank text is the only case that returns false.
  if (tokenCount_ == 0) return false;

  const std::u16string_view first = Token(0);
  for (const VerbEntry& v : kVerbs) {
    // The name is compared without case, and extra tokens beyond the argument count are ignored.
    // An unknown first token, or "goto" with no key, leaves kVerbNone yet Parse still returns
    // true.
    if (plat::EqualNoCase(first, v.name) && tokenCount_ - 1 >= v.arguments) {
      verb_ = v.code;
      break;
    }
  }
  // The date argument is read as a whole day number. "open 1234 38000" gives item 1234 and date
  // 38000; with no third token date_ stays 0.
  auto dateFrom = [&](int index) {
    if (tokenCount_ > index) date_ = static_cast<double>(ReadDecimal(Token(index)));
  };
  switch (verb_) {
    case kVerbGoto:
      viewId_ = ViewKeyToId(Token(1));
      // An unknown view key, like an unknown kind below, turns the line into one without a verb
      // instead of failing Parse.
      if (viewId_ == ViewId::kNone) {
        verb_ = kVerbNone;
        break;
      }
      dateFrom(2);
      break;
    case kVerbOpen:
    case kVerbEdit:
      // The id is not checked; a token that is not a number gives 0.
      itemId_ = ReadUnsignedDecimal(Token(1));
      dateFrom(2);
      break;
    case kVerbNew:
      newKind_ = NewKindByName(Token(1));
      if (newKind_ == kNewNone) {
        verb_ = kVerbNone;
        break;
      }
      dateFrom(2);
      break;
    case kVerbFind:
      // Token(1) is copied because buffer_ is overwritten by the next Parse. Only the first
      // argument is kept, so an unquoted search keeps just its first word.
      searchText_ = std::u16string(Token(1));
      break;
    default:
      break;
  }
  return true;
}

// Built once on first call. Each entry pairs a key with its view id and the text ids of its full
// and short names; year has neither.
const std::vector<ViewKeyEntry>& ViewKeyTable() {
  static const std::vector<ViewKeyEntry> table = {
      {u"agenda", ViewId::kAgenda, 1300, 1320},
      {u"today", ViewId::kToday, 1303, 1323},
      {u"week", ViewId::kWeek, 1301, 1321},
      {u"hrweek", ViewId::kHourWeek, 1304, 1324},
      {u"hrday", ViewId::kHourDay, 1305, 1325},
      {u"month", ViewId::kMonth, 1302, 1322},
      {u"year", ViewId::kYear, 0, 0},
      {u"tasks", ViewId::kTasks, 1306, 1326},
      {u"contacts", ViewId::kContacts, 1307, 1327},
      {u"notes", ViewId::kNotes, 1308, 1328},
      {u"search", ViewId::kSearch, 1310, 1330},
  };
  return table;
}

ViewId ViewKeyToId(std::u16string_view key) {
  for (const ViewKeyEntry& e : ViewKeyTable()) {
    if (plat::EqualNoCase(key, e.key)) return e.viewId;
  }
  return ViewId::kNone;
}

const char16_t* ViewIdToKey(ViewId viewId) {
  for (const ViewKeyEntry& e : ViewKeyTable()) {
    if (e.viewId == viewId) return e.key;
  }
  return nullptr;
}

namespace {
CeString NameText(ViewId viewId, bool shortName) {
  for (const ViewKeyEntry& e : ViewKeyTable()) {
    if (e.viewId != viewId) continue;
    const std::uint32_t id = shortName ? e.shortNameId : e.nameId;
    return id != 0 ? LoadText(id) : CeString();
  }
  return CeString(u"<>");
}
}  // namespace

CeString ViewNameOf(ViewId viewId) { return NameText(viewId, false); }
CeString ViewShortNameOf(ViewId viewId) { return NameText(viewId, true); }

int NewKindByName(std::u16string_view name) {
  for (const KindEntry& k : kKinds) {
    if (plat::EqualNoCase(name, k.name)) return k.kind;
  }
  return kNewNone;
}

// Builds the posts without sending them. forward says whether the line goes to an instance already
// running; applied is true for goto and about, for edit and new only when forwarded, and when
// forwarded for next, prev, viewsel, refresh, save, load and a line without a verb. Open, find,
// ver, config, exit and tdays post nothing and report false.
std::vector<AppPost> CommandLinePosts(const CCommandLine& line, int today, bool forward,
                                      const std::function<ViewId()>& startView, bool* applied) {
  std::vector<AppPost> posts;
  bool result = false;
  if (line.Verb() == kVerbGoto) {
    // The today view always gets the current day and ignores any date argument; other views get
    // the parsed date, 0 when none was given.
    const int day = line.View() == ViewId::kToday ? today : static_cast<int>(line.Date());
    posts.push_back({kMsgSwitchView, static_cast<std::uintptr_t>(ViewNumber(line.View())), day});
    result = true;
  } else if (line.Verb() == kVerbEdit || line.Verb() == kVerbNew) {
    // The running program opens the editor. A program that is only starting
    // still shows its first view behind it (not applied).
    const std::uintptr_t what = line.Verb() == kVerbEdit ? static_cast<std::uintptr_t>(line.ItemId())
                                                          : static_cast<std::uintptr_t>(line.NewKind());
    posts.push_back({line.Verb() == kVerbEdit ? kMsgEditItem : kMsgNewItem, what,
                     static_cast<std::intptr_t>(line.Date())});
    result = forward;
  } else if (line.Verb() == kVerbAbout) {
    // The About page opens over the running program's view; a program that is
    // only starting shows its first view first, so the page comes in front.
    if (!forward) {
      // startView is optional; without it kNone is posted.
      const ViewId view = startView ? startView() : ViewId::kNone;
      posts.push_back({kMsgSwitchView, static_cast<std::uintptr_t>(ViewNumber(view)), today});
    }
    posts.push_back({plat::ui::msg::Command, static_cast<std::uintptr_t>(plat::ui::MakeParam(kCmdAbout, 0)), 0});
    result = true;
  } else if (forward) {
    switch (line.Verb()) {
      case kVerbNext: posts.push_back({kMsgNextPrevView, 1, 0}); result = true; break;
      case kVerbPrev:
        // Prev sends -1 as the all-ones word parameter, the counterpart of next's 1.
        posts.push_back({kMsgNextPrevView, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(-1)), 0});
        result = true;
        break;
      case kVerbViewSel: posts.push_back({kMsgViewSelection, 0, 0}); result = true; break;
      case kVerbRefresh: posts.push_back({kMsgColoursReloaded, 1, 0}); result = true; break;
      case kVerbSave: posts.push_back({kMsgSaveSettings, 0, 0}); result = true; break;
      case kVerbLoad: posts.push_back({kMsgReloadSettings, 0, 0}); result = true; break;
      // A forwarded line without a verb switches the running instance to the startup view on
      // today.
      case kVerbNone: {
        const ViewId view = startView ? startView() : ViewId::kNone;
        posts.push_back({kMsgSwitchView, static_cast<std::uintptr_t>(ViewNumber(view)), today});
        result = true;
        break;
      }
      default: break;
    }
  }
  if (applied) *applied = result;
  return posts;
}

// date is truncated to a whole day when 0 < date < kNewItemDateLimit; otherwise today's day number
// is counted from the same origin as DaysFromCivil(1899, 12, 30). Minutes are dropped: date
// 38000.7 at 21:15 gives hour min(23, 22) = 22, start 38000 + 22/24 and end 38000 + 23/24.
void NewItemTimes(double date, const plat::LocalTime& now, double& start, double& end) {
  double day;
  if (date > 0 && date < kNewItemDateLimit) {
    day = static_cast<double>(static_cast<long long>(date));
  } else {
    day = static_cast<double>(plat::DaysFromCivil(now.year, now.month, now.day) -
                              plat::DaysFromCivil(1899, 12, 30));
  }
  const int hour = std::min(now.hour + 2, 22);
  start = day + hour / 24.0;
  end = day + (hour + 1) / 24.0;
}

const std::vector<const char16_t*>& ShortcutViewKeys() {
  static const std::vector<const char16_t*> keys = {u"agenda", u"today", u"week",  u"month",
                                                    u"tasks",  u"contacts", u"search"};
  return keys;
}

// The extension is cut only when the last dot follows the last backslash, so "\a.b\prog" gives
// "\a.b\prog-week.lnk" while "\x\prog.exe" gives "\x\prog-week.lnk".
std::u16string ShortcutPath(std::u16string_view programFile, std::u16string_view key) {
  std::u16string base(programFile);
  const std::size_t slash = base.find_last_of(u'\\');
  const std::size_t dot = base.find_last_of(u'.');
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) base.resize(dot);
  return base + u"-" + std::u16string(key) + u".lnk";
}

// Each pass drops one UTF-16 character from the end, a surrogate pair as a unit, and re-encodes
// the whole line until it fits in 520 bytes; with a long program path the goto key is what gets
// cut.
std::string ShortcutBytes(std::u16string_view programFile, std::u16string_view key) {
  std::u16string line = u"#\"" + std::u16string(programFile) + u"\" goto " + std::u16string(key);
  std::string bytes = plat::ToCodePage(line, plat::AnsiCodePage());
  // Cut whole characters only, so a double-byte code page never ends in half a character.
  while (bytes.size() > 520 && !line.empty()) {
    line.pop_back();
    if (!line.empty() && line.back() >= 0xD800 && line.back() <= 0xDBFF) line.pop_back();
    bytes = plat::ToCodePage(line, plat::AnsiCodePage());
  }
  return bytes;
}

// Each file is written on its own, so one failure does not stop the rest and the count is between
// 0 and the number of keys.
int WriteViewShortcuts(std::u16string_view programFile) {
  int written = 0;
  for (const char16_t* key : ShortcutViewKeys()) {
    if (plat::fs::WriteFileAtomic(ShortcutPath(programFile, key), ShortcutBytes(programFile, key))) ++written;
  }
  return written;
}

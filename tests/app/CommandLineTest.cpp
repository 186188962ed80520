/*
 * Checks how a command line is split into tokens and read as a verb with its arguments, and what
 * follows from that. ReadDecimal and ReadUnsignedDecimal read numbers with saturation, and the
 * view-key table maps keys to view ids and names. CommandLinePosts turns a parsed line into the
 * messages posted to the main window. NewItemTimes picks default start and end times for a new
 * item, and WriteViewShortcuts writes one shortcut file per view key under the device root that
 * plat::fs::SetRoot points at a temporary folder.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/CommandLine.h"
#include "app/Install.h"
#include "base/Language.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/CodePage.h"
#include "platform/window/Messages.h"
#include "views/View.h"
#include "support/TempDir.h"

namespace {

// One expected parse. A zero, or a null search, means the line left that result unset, so a single
// loop can compare every field for every verb.
struct ParseCase {
  const char16_t* text;
  int verb;
  int viewId;  // the stored number
  std::uint32_t itemId;
  double date;
  int newKind;
  const char16_t* search;  // null: none
};

TEST(CommandLineTest, ParsesVerbsAndArguments) {
  // Verbs and their words match in any case, tokens past those a verb uses are ignored, and tabs,
  // CR and LF separate tokens as spaces do. Numbers are read up to the first non-digit, so "12x"
  // gives 12 and "abc" gives 0. An item id is read as unsigned, so 3221225473 is 0xC0000001. A
  // verb whose argument is missing or unknown leaves kVerbNone.
  const ParseCase cases[] = {
      {u"goto agenda", kVerbGoto, 1, 0, 0, 0, nullptr},
      {u"GOTO MONTH", kVerbGoto, 6, 0, 0, 0, nullptr},
      {u"goto today 38000", kVerbGoto, 2, 0, 38000, 0, nullptr},
      {u"goto year", kVerbGoto, 7, 0, 0, 0, nullptr},  // accepted; no view has the id
      {u"goto nowhere", kVerbNone, 0, 0, 0, 0, nullptr},
      {u"goto", kVerbNone, 0, 0, 0, 0, nullptr},  // needs its argument
      {u"goto week 12x", kVerbGoto, 3, 0, 12, 0, nullptr},  // stops at the first non-digit
      {u"goto week abc", kVerbGoto, 3, 0, 0, 0, nullptr},
      {u"open 1234", kVerbOpen, 0, 1234, 0, 0, nullptr},
      {u"edit 3221225473 38001", kVerbEdit, 0, 0xC0000001u, 38001, 0, nullptr},
      {u"open", kVerbNone, 0, 0, 0, 0, nullptr},
      {u"new task", kVerbNew, 0, 0, 0, kNewTask, nullptr},
      {u"new Appointment 39000", kVerbNew, 0, 0, 39000, kNewAppointment, nullptr},
      {u"new note", kVerbNew, 0, 0, 0, kNewNote, nullptr},
      {u"new fax", kVerbNone, 0, 0, 0, 0, nullptr},
      {u"find \"two words\"", kVerbFind, 0, 0, 0, 0, u"two words"},
      {u"find \"runs to the end", kVerbFind, 0, 0, 0, 0, u"runs to the end"},
      {u"find", kVerbNone, 0, 0, 0, 0, nullptr},
      {u"next", kVerbNext, 0, 0, 0, 0, nullptr},
      {u"Prev extra", kVerbPrev, 0, 0, 0, 0, nullptr},
      {u"viewsel", kVerbViewSel, 0, 0, 0, 0, nullptr},
      {u"refresh", kVerbRefresh, 0, 0, 0, 0, nullptr},
      {u"save", kVerbSave, 0, 0, 0, 0, nullptr},
      {u"load", kVerbLoad, 0, 0, 0, 0, nullptr},
      {u"exit", kVerbExit, 0, 0, 0, 0, nullptr},
      {u"tdays", kVerbTDays, 0, 0, 0, 0, nullptr},
      {u"frobnicate", kVerbNone, 0, 0, 0, 0, nullptr},
      {u"\t goto\r\ncontacts  ", kVerbGoto, 9, 0, 0, 0, nullptr},
  };
  // Parse returns true for every line here, even "frobnicate". Its result says whether the line
  // had a token; an unknown verb shows only as kVerbNone.
  for (const ParseCase& c : cases) {
    // Narrows each UTF-16 unit to a char, which keeps these ASCII case texts readable in a failure
    // message.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).c_str());
    CCommandLine line;
    EXPECT_TRUE(line.Parse(c.text));
    EXPECT_EQ(line.Verb(), c.verb);
    // Compares the view by its stored number so the table can hold plain ints.
    EXPECT_EQ(ViewNumber(line.View()), c.viewId);
    EXPECT_EQ(line.ItemId(), c.itemId);
    EXPECT_EQ(line.Date(), c.date);
    EXPECT_EQ(line.NewKind(), c.newKind);
    // A case without search text requires a null pointer, not an empty string.
    if (c.search) {
      ASSERT_NE(line.SearchText(), nullptr);
      EXPECT_EQ(std::u16string(line.SearchText()), c.search);
    } else {
      EXPECT_EQ(line.SearchText(), nullptr);
    }
  }
}

TEST(CommandLineTest, SplitsTokensAndLimitsTheText) {
  CCommandLine line;
  // Empty and whitespace-only lines return false and leave no verb.
  EXPECT_FALSE(line.Parse(u""));
  EXPECT_FALSE(line.Parse(u"   \t "));
  EXPECT_EQ(line.Verb(), kVerbNone);

  // A quoted token ends at its closing quote; what follows starts a new token.
  ASSERT_TRUE(line.Parse(u"a \"b c\"d e"));
  // The closing quote ends the token "b c" and starts "d", giving the tokens a, b c, d and e. An
  // index past the count reads as empty rather than failing.
  ASSERT_EQ(line.TokenCount(), 4);
  EXPECT_EQ(line.Token(1), u"b c");
  EXPECT_EQ(line.Token(2), u"d");
  EXPECT_EQ(line.Token(3), u"e");
  EXPECT_EQ(line.Token(9), u"");

  // Tokens after the 32nd are ignored.
  std::u16string many;
  // Forty one-letter tokens, more than kMaxTokens, so the count stops at the limit while Parse
  // still succeeds.
  for (int i = 0; i < 40; ++i) many += u"t ";
  ASSERT_TRUE(line.Parse(many));
  EXPECT_EQ(line.TokenCount(), CCommandLine::kMaxTokens);

  // At most 259 characters are taken: a long find text is cut there.
  std::u16string longText = u"find " + std::u16string(400, u'x');
  ASSERT_TRUE(line.Parse(longText));
  // The cut keeps 259 characters; after the five of "find " that leaves 254 for the search text.
  EXPECT_EQ(line.Text().size(), 259u);
  ASSERT_NE(line.SearchText(), nullptr);
  EXPECT_EQ(std::u16string(line.SearchText()).size(), 254u);

  // A new Parse forgets the previous line.
  ASSERT_TRUE(line.Parse(u"goto week"));
  EXPECT_EQ(line.SearchText(), nullptr);
  EXPECT_EQ(line.View(), ViewId::kWeek);
}

TEST(CommandLineTest, ReadsNumbersAsThePlatformDoes) {
  // Overflow saturates rather than wrapping: fourteen digits give INT32_MAX and the unsigned
  // reader caps at 0xFFFFFFFF. Empty text and a leading non-digit give 0.
  EXPECT_EQ(ReadDecimal(u"38000"), 38000);
  EXPECT_EQ(ReadDecimal(u"-5"), -5);
  EXPECT_EQ(ReadDecimal(u"99999999999999"), INT32_MAX);
  EXPECT_EQ(ReadDecimal(u""), 0);
  EXPECT_EQ(ReadUnsignedDecimal(u"4294967295"), 0xFFFFFFFFu);
  EXPECT_EQ(ReadUnsignedDecimal(u"99999999999"), 0xFFFFFFFFu);
  EXPECT_EQ(ReadUnsignedDecimal(u"x12"), 0u);
}

TEST(CommandLineTest, ViewKeyTableLookups) {
  // Keys match in any case, and an unknown key maps to ViewId::kNone. Id 12 has no key, so
  // ViewIdToKey returns null and both name lookups give "<>". The year view has a key but an empty
  // name.
  EXPECT_EQ(ViewNumber(ViewKeyToId(u"Agenda")), 1);
  EXPECT_EQ(ViewNumber(ViewKeyToId(u"SEARCH")), 11);
  EXPECT_EQ(ViewKeyToId(u"calendar"), ViewId::kNone);
  EXPECT_EQ(std::u16string(ViewIdToKey(ViewIdOf(6))), u"month");
  EXPECT_EQ(ViewIdToKey(ViewIdOf(12)), nullptr);
  EXPECT_EQ(ViewNameOf(ViewIdOf(12)).View(), u"<>");
  EXPECT_EQ(ViewShortNameOf(ViewId::kNone).View(), u"<>");
  EXPECT_EQ(ViewNameOf(ViewId::kYear).View(), u"");  // "year" has no name
  EXPECT_EQ(NewKindByName(u"VOICE"), kNewVoice);
  EXPECT_EQ(NewKindByName(u"memo"), kNewNone);
}

// CommandLinePosts returns the messages for the parsed line and sets *applied. In every case here,
// applied is true exactly when something is posted. startView gives the view to show when the line
// names none.
TEST(CommandLineTest, PostsToTheRunningInstance) {
  const int today = 46000;
  const auto startView = [] { return ViewId::kMonth; };
  struct Case {
    const char16_t* text;
    bool forward;
    std::vector<AppPost> posts;
    bool applied;
  };
  // The previous-view step travels as -1 in the unsigned first parameter, so it is cast through
  // intptr_t to keep all bits set.
  const AppPost prev{kMsgNextPrevView, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(-1)), 0};
  // With forward set, an empty or unknown line still switches to startView's view (6) on today;
  // without it those lines and "next" post nothing and leave applied false. The Today view always
  // gets today's 46000, not the given 38000. "about" without forward is preceded by the switch to
  // the start view. find and exit post nothing either way.
  const Case cases[] = {
      {u"goto month 38000", true, {{kMsgSwitchView, 6, 38000}}, true},
      {u"goto month 38000", false, {{kMsgSwitchView, 6, 38000}}, true},
      {u"goto today 38000", true, {{kMsgSwitchView, 2, today}}, true},  // Today always shows now
      {u"goto week", false, {{kMsgSwitchView, 3, 0}}, true},
      {u"next", true, {{kMsgNextPrevView, 1, 0}}, true},
      {u"prev", true, {prev}, true},
      {u"next", false, {}, false},
      {u"viewsel", true, {{kMsgViewSelection, 0, 0}}, true},
      {u"refresh", true, {{kMsgColoursReloaded, 1, 0}}, true},
      {u"save", true, {{kMsgSaveSettings, 0, 0}}, true},
      {u"load", true, {{kMsgReloadSettings, 0, 0}}, true},
      {u"", true, {{kMsgSwitchView, 6, today}}, true},
      {u"bogus verb", true, {{kMsgSwitchView, 6, today}}, true},
      {u"", false, {}, false},
      {u"about", true, {{plat::ui::msg::Command, static_cast<std::uintptr_t>(plat::ui::MakeParam(kCmdAbout, 0)), 0}}, true},
      {u"about",
       false,
       {{kMsgSwitchView, 6, today}, {plat::ui::msg::Command, static_cast<std::uintptr_t>(plat::ui::MakeParam(kCmdAbout, 0)), 0}},
       true},
      {u"find x", true, {}, false},
      {u"exit", true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) +
                 (c.forward ? " forward" : ""));
    CCommandLine line;
    line.Parse(c.text);
    // Starts at the opposite of the expected value, so the check proves the call writes it.
    bool applied = !c.applied;
    EXPECT_EQ(CommandLinePosts(line, today, c.forward, startView, &applied), c.posts);
    EXPECT_EQ(applied, c.applied);
  }
}

TEST(CommandLineTest, NewItemTimes) {
  const double day = 46000;  // 2025-12-09
  struct Case {
    double date;
    int hour, minute;
    double startHour;
    double startDay;
  };
  // The start falls on a full hour: 8:10 gives 10:00, and later times are capped at 22:00, so
  // 21:30 and 23:59 both give 22. A date of 0, a negative one, or one beyond the accepted range
  // falls back to the day of now, 46000. The end is always one hour after the start.
  const Case cases[] = {
      {0, 21, 30, 22, day},          // capped at 22:00
      {0, 8, 10, 10, day},
      {0, 23, 59, 22, day},
      {39000, 8, 10, 10, 39000},     // the given day
      {401768, 8, 10, 10, day},      // beyond the limit: today
      {-3, 8, 10, 10, day},
  };
  for (const Case& c : cases) {
    plat::LocalTime now;
    now.year = 2025; now.month = 12; now.day = 9; now.hour = c.hour; now.minute = c.minute;
    double start = 0, end = 0;
    NewItemTimes(c.date, now, start, end);
    // Times are day numbers with the hour as a fraction, e.g. 10:00 on day 39000 is 39000 + 10/24.
    EXPECT_DOUBLE_EQ(start, c.startDay + c.startHour / 24.0) << c.date << " " << c.hour;
    EXPECT_DOUBLE_EQ(end, c.startDay + (c.startHour + 1) / 24.0);
  }
}

TEST(CommandLineTest, WritesViewShortcuts) {
  dmtest::TempDir dir;
  // Maps device paths into the temporary folder, so the shortcuts land there.
  plat::fs::SetRoot(dir.str());
  const std::u16string program = u"\\Program Files\\Daymire\\Daymire.exe";
  ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
  // An existing week shortcut with other text; the exact match below shows it is overwritten
  // whole.
  ASSERT_TRUE(plat::fs::WriteFileAtomic(u"\\Program Files\\Daymire\\Daymire-week.lnk", "old and longer text"));

  // Returns how many shortcut files were written, one per view key listed below.
  EXPECT_EQ(WriteViewShortcuts(program), 7);
  const char* keys[] = {"agenda", "today", "week", "month", "tasks", "contacts", "search"};
  for (const char* key : keys) {
    const std::u16string k(key, key + std::strlen(key));
    const auto bytes = plat::fs::ReadFile(u"\\Program Files\\Daymire\\Daymire-" + k + u".lnk");
    ASSERT_TRUE(bytes.has_value()) << key;
    // Each file holds '#', the program path in quotes, then the goto command for its key.
    EXPECT_EQ(*bytes, std::string("#\"\\Program Files\\Daymire\\Daymire.exe\" goto ") + key);
  }
  // A shortcut that cannot be written is skipped.
  EXPECT_EQ(WriteViewShortcuts(u"\\No Such Folder\\Daymire.exe"), 0);

  // Together with the files above: only the last component's extension is dropped. The dot in
  // "a.b" stays, "prog" has none, and the key follows a hyphen before ".lnk".
  EXPECT_EQ(ShortcutPath(u"\\a.b\\prog", u"week"), u"\\a.b\\prog-week.lnk");
  // Long paths are cut at 520 bytes, on a character boundary.
  const std::u16string longProgram = u"\\" + std::u16string(600, u'p') + u".exe";
  EXPECT_EQ(ShortcutBytes(longProgram, u"week").size(), 520u);
}

}  // namespace

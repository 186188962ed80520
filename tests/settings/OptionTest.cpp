// The option kinds: choices, cycling, conversion from file texts, value texts.
#include "settings/Option.h"

#include <gtest/gtest.h>

#include "platform/locale/Locale.h"
#include "platform/text/Print.h"
#include "settings/OptionStore.h"

namespace {

// A store whose texts are "#<id>" so that labels can be checked.
class OptionTest : public ::testing::Test {
 protected:
  // Each test starts from the en-US locale, which sets the time and date texts expected below
  // ("12:00 PM", "3/11/24"). The text source gives ids 1604, 508, 9000 and 9001 fixed texts and
  // every other id "#<id>", so a label shows which id it was read from.
  void SetUp() override {
    plat::locale::SetCurrentLocale("en-US");
    store.SetTextSource([](int id) -> std::u16string {
      if (id == 1604) return u"%d pt";
      // Id 508 is empty here, and durations show the number before the unit ("15 #500");
      // DurationUnitFirstWhenAskedByTheLanguage sets it to "0" and gets the unit first.
      if (id == 508) return u"";
      if (id == 9000) return u"group";
      if (id == 9001) return u"own";
      return plat::PrintToString(u"#%d", id);
    });
  }
  COptionStore store;
};

TEST_F(OptionTest, RangeChoicesAndWholeSpaceRange) {
  COptionDword splash;
  // The numbers after the key are taken here as minimum 0, maximum 5000 and default 1500: 5001
  // choices, and default 1500 sits at index 1500.
  splash.InitRange(&store, true, 9999, u"App.SplashDelay", 0, 0, 5000, 1500, true);
  EXPECT_EQ(splash.GetChoiceCount(), 5001);
  EXPECT_EQ(splash.GetCurrentIndex(), 1500);
  EXPECT_EQ(splash.ValueText(), u"1500");
  EXPECT_EQ(splash.SelectPrevious(), 1499);
  EXPECT_EQ(splash.GetValue(), 1499u);
  EXPECT_TRUE(splash.SelectIndex(5000));
  EXPECT_EQ(splash.SelectNext(), 0);  // after the last, the first
  // An index one past the last choice is refused and the value stays 0, where SelectNext left it.
  EXPECT_FALSE(splash.SelectIndex(5001));
  EXPECT_EQ(splash.GetValue(), 0u);

  COptionDword tips;
  // This range spans every 32-bit value, and the test expects it to report no choices, so cycling
  // and SelectIndex have nothing to move to.
  tips.InitRange(&store, true, 9999, u"App.UserTips", 0, 0, 0xFFFFFFFFu, 0, true);
  EXPECT_EQ(tips.GetChoiceCount(), 0);
  // Cycling an option without choices changes nothing and does not fault.
  EXPECT_EQ(tips.SelectNext(), 0);
  EXPECT_EQ(tips.SelectPrevious(), 0);
  EXPECT_FALSE(tips.SelectIndex(0));
  // "-1" is taken as 0xFFFFFFFF for this range, and the file text writes it back as "-1", so the
  // value survives a save and load unchanged.
  EXPECT_TRUE(tips.FromVariant(COptionValue::Text(u"-1")));
  EXPECT_EQ(tips.GetValue(), 0xFFFFFFFFu);
  EXPECT_EQ(COptionStore::FileValue(tips), u"-1");
}

TEST_F(OptionTest, ListKeepsValueOutsideItsChoicesAndCyclesFromChoiceZero) {
  COptionDword sort;
  // Each entry is {value, text id, text}; default 4 is the entry at index 1, so the label comes
  // from id 527. An entry with id 0 and a text shows the text.
  sort.InitList(&store, true, 3849, u"Tasks.Sort1", 718, {{0, 723, {}}, {4, 527, {}}, {1, 0, u"text"}, {2, 0, {}}}, 4,
                true);
  EXPECT_EQ(sort.GetCurrentIndex(), 1);
  EXPECT_EQ(sort.ValueText(), u"#527");
  EXPECT_EQ(sort.ChoiceText(2), u"text");
  EXPECT_EQ(sort.ChoiceText(3), u"2");  // neither string nor text: the value
  // Index 4 is past the four entries, so there is no text.
  EXPECT_FALSE(sort.ChoiceText(4).has_value());
  // 77 matches no entry but is kept as the value; the index falls to 0, so SelectNext moves from
  // choice 0 to choice 1 (value 4), not from 77.
  EXPECT_TRUE(sort.FromVariant(COptionValue::Text(u"77")));
  EXPECT_EQ(sort.GetValue(), 77u);
  EXPECT_EQ(sort.GetCurrentIndex(), 0);
  EXPECT_EQ(sort.SelectNext(), 1);
  EXPECT_EQ(sort.GetValue(), 4u);
  EXPECT_EQ(sort.SelectPrevious(), 0);
  // From index 0, SelectPrevious wraps to the last entry, index 3, whose value is 2.
  EXPECT_EQ(sort.SelectPrevious(), 3);
  EXPECT_EQ(sort.GetValue(), 2u);

  // A buffer of 3 holds two characters and the terminator, so "#527" comes back as "#5" with a
  // count of 2. An unknown index gives 0, while the length query still reports all 4 characters.
  char16_t buffer[3];
  EXPECT_EQ(sort.GetChoiceText(1, buffer, 3), 2);  // cut at the buffer size
  EXPECT_EQ(std::u16string(buffer), u"#5");
  EXPECT_EQ(sort.GetChoiceText(9, buffer, 3), 0);
  EXPECT_EQ(sort.GetChoiceTextLength(1), 4);
}

TEST_F(OptionTest, NumbersRefuseWrongTexts) {
  COptionDword days;
  days.InitRange(&store, true, 9999, u"Agenda.Days", 0, 1, 7, 5, true);
  // Each text is refused and the value stays 5: letters, empty, trailing letters, a sign, values
  // outside 1..7, too many digits, 2^32 and a doubled sign.
  for (const char16_t* bad : {u"abc", u"", u"12abc", u"-3", u"0", u"8", u"99999999999", u"4294967296", u"--1"}) {
    // Only the length is traced, which still tells the loop's cases apart.
    SCOPED_TRACE(plat::PrintToString(u"%s", bad).size());
    EXPECT_FALSE(days.FromVariant(COptionValue::Text(bad)));
    EXPECT_EQ(days.GetValue(), 5u);
  }
  // Spaces around the digits are accepted.
  EXPECT_TRUE(days.FromVariant(COptionValue::Text(u" 7 ")));
  EXPECT_EQ(days.GetValue(), 7u);

  COptionYesNo yes;
  // A yes/no option reads digits only, so "yes" is refused and the default yes stays.
  yes.InitYesNo(&store, true, 9999, u"Icon.Note", 3003, true, true);
  EXPECT_FALSE(yes.FromVariant(COptionValue::Text(u"yes")));
  EXPECT_TRUE(yes.IsYes());
  // "0" shows label 401. SelectNext then wraps to index 0, labelled 400, and kOtherLabels makes
  // that same index show 402.
  EXPECT_TRUE(yes.FromVariant(COptionValue::Text(u"0")));
  EXPECT_EQ(yes.ValueText(), u"#401");
  EXPECT_EQ(yes.SelectNext(), 0);
  EXPECT_EQ(yes.ValueText(), u"#400");
  yes.SetLabels(COptionYesNo::kOtherLabels);
  EXPECT_EQ(yes.ValueText(), u"#402");
  EXPECT_TRUE(yes.Compact());
}

TEST_F(OptionTest, ColourFileFormAndReference) {
  COptionColor c;
  // With a group text id, Name joins the group text and the option's own text with ": ", and
  // LongName is the own text alone; with group 0 (the second colour) Name is just the own text and
  // there is no LongName.
  c.InitColor(&store, true, 9999, u"Appt", 9001, 0x00814F25, 9000);
  EXPECT_EQ(c.Name(), u"group: own");
  EXPECT_EQ(c.LongName(), u"own");
  // The file form is eight lowercase hex digits with the value's bytes reversed: 0x00814F25 is
  // written "00254f81", and "00ff0000" reads back as 0x000000FF.
  EXPECT_EQ(COptionStore::FileValue(c), u"00254f81");
  EXPECT_TRUE(c.FromVariant(COptionValue::Text(u"00ff0000")));
  EXPECT_EQ(c.GetValue(), 0x000000FFu);  // red in the low byte
  EXPECT_EQ(COptionStore::FileValue(c), u"00ff0000");
  // Refused: non-hex digits, empty text, a nonzero top byte, nine digits and a "0x" prefix; the
  // colour keeps its value each time.
  for (const char16_t* bad : {u"00zzzzzz", u"", u"ff000000", u"123456789", u"0x12"}) {
    EXPECT_FALSE(c.FromVariant(COptionValue::Text(bad)));
    EXPECT_EQ(c.GetValue(), 0x000000FFu);
  }
  // A colour has a single choice: SelectNext stays at 0, and SelectIndex(5) is still accepted.
  EXPECT_EQ(c.GetChoiceCount(), 1);
  EXPECT_EQ(c.SelectNext(), 0);
  EXPECT_TRUE(c.SelectIndex(5));

  COptionColor plain;
  plain.InitColor(&store, true, 9999, u"Task.Normal", 9001, 0, 0);
  EXPECT_EQ(plain.Name(), u"own");
  EXPECT_FALSE(plain.LongName().has_value());
}

TEST_F(OptionTest, TimeAndDurationLimits) {
  COptionTime t;
  // Values are minutes. The test expects 1500 to be stored as 720 ("12:00 PM"), 570 to show as
  // "9:30 AM", and a negative text to be refused.
  t.InitTime(&store, true, 9999, u"Rmd.Task", 665, 480, u"none", true, 0);
  EXPECT_TRUE(t.FromVariant(COptionValue::Text(u"1500")));
  EXPECT_EQ(t.GetValue(), 720u);
  EXPECT_EQ(t.ValueText(), u"12:00 PM");
  EXPECT_TRUE(t.FromVariant(COptionValue::Text(u"570")));
  EXPECT_EQ(t.ValueText(), u"9:30 AM");
  EXPECT_FALSE(t.FromVariant(COptionValue::Text(u"-5")));
  // With none set, the text passed to InitTime is shown in place of a time.
  t.SetNone(true);
  EXPECT_EQ(t.ValueText(), u"none");

  COptionDuration d;
  // The last number bounds the duration: 50000 is accepted but stored as 44640.
  d.InitDuration(&store, true, 9999, u"Rmd.Appt", 668, 15, u"none", true, 0, 44640);
  EXPECT_TRUE(d.FromVariant(COptionValue::Text(u"50000")));
  EXPECT_EQ(d.GetValue(), 44640u);
  // Each value is shown in the largest unit that divides it exactly, with one id for the count 1
  // and another for other counts. For example, 90 is not a whole number of hours, so it stays "90"
  // minutes (#500), while 60 becomes "1" hour (#503) and 120 "2" hours (#502).
  struct { std::uint32_t minutes; const char16_t* text; } cases[] = {
      {0, u"0 #500"}, {1, u"1 #501"}, {90, u"90 #500"}, {60, u"1 #503"}, {120, u"2 #502"},
      {1440, u"1 #506"}, {2880, u"2 #507"}, {10080, u"1 #504"}, {20160, u"2 #505"}};
  for (auto& c : cases) {
    d.SetValue(c.minutes);
    EXPECT_EQ(d.ValueText(), c.text) << c.minutes;
  }
  d.SetNone(true);
  // With none set, the duration shows the text of id 723.
  EXPECT_EQ(d.ValueText(), u"#723");
  // Reading a value from text clears the none state.
  EXPECT_TRUE(d.FromVariant(COptionValue::Text(u"5")));
  EXPECT_FALSE(d.IsNone());
}

TEST_F(OptionTest, DurationUnitFirstWhenAskedByTheLanguage) {
  // Only ids 508 and 502 have texts here; "0" in id 508 puts the unit before the number.
  store.SetTextSource([](int id) -> std::u16string { return id == 508 ? u"0" : id == 502 ? u"hours" : u"?"; });
  COptionDuration d;
  d.InitDuration(&store, true, 9999, u"Rmd.Appt", 668, 120, u"", true, 0, 44640);
  EXPECT_EQ(d.ValueText(), u"hours 2");
}

TEST_F(OptionTest, DateRangeAndNoDate) {
  COptionDate d;
  // The default kNoDate shows the none text "None".
  d.InitDate(&store, true, 9999, u"X.Date", 0, kNoDate, u"None", true, u"MMM d", u"");
  EXPECT_EQ(d.ValueText(), u"None");
  // The fraction is kept in the value; ValueText uses the locale's short date, PictureText the
  // "MMM d" picture.
  EXPECT_TRUE(d.FromVariant(COptionValue::Text(u"45362.5")));
  EXPECT_EQ(d.GetValue(), 45362.5);
  EXPECT_EQ(d.ValueText(), u"3/11/24");
  EXPECT_EQ(d.PictureText(false), u"Mar 11");
  // The test expects a large number and a negative number to become kNoDate, while a non-number is
  // refused.
  EXPECT_TRUE(d.FromVariant(COptionValue::Text(u"401768")));
  EXPECT_EQ(d.GetValue(), kNoDate);
  EXPECT_TRUE(d.FromVariant(COptionValue::Text(u"-4")));
  EXPECT_EQ(d.GetValue(), kNoDate);
  EXPECT_FALSE(d.FromVariant(COptionValue::Text(u"soon")));
}

TEST_F(OptionTest, TextPickMatchesWithoutCaseAndDayChoices) {
  COptionTextPick pick;
  // Entries are {text id, text, data}. Values match entry texts without regard to case, and an
  // unmatched value selects the default's entry, "Courier" at index 1.
  pick.InitPick(&store, true, 9999, u"X.Pick", 0, {{0, u"Tahoma", 7}, {0, u"Courier", 8}, {42, u"Other", 9}},
                std::u16string(u"Courier"), true);
  pick.SetValue(u"tahoma");
  EXPECT_EQ(pick.GetCurrentIndex(), 0);
  EXPECT_EQ(pick.GetChoiceData(), 7u);
  pick.SetValue(u"unknown");
  EXPECT_EQ(pick.GetCurrentIndex(), 1);  // falls back to the default's choice
  EXPECT_TRUE(pick.SelectIndex(2));
  // Selecting entry 2 sets the value to its text "Other", while the label comes from its id 42.
  EXPECT_EQ(pick.GetValue(), u"Other");  // the entry's text, not its string
  EXPECT_EQ(pick.ValueText(), u"#42");
  // With no value, index 0 is chosen, and the option no longer counts as default.
  pick.SetValue(std::nullopt);
  EXPECT_EQ(pick.GetCurrentIndex(), 0);
  EXPECT_FALSE(pick.IsDefault());

  COptionDayOfWeek day;
  // Mask 0x43 has three bits set, giving three choices; their names come from the locale, not the
  // text source. Choice 1 holds value 1, so SelectNext from 0 sets it.
  day.InitDays(&store, true, 1100, u"Cal.1stDayOfWeek", 515, 0x43, 0, false, true);
  EXPECT_EQ(day.GetChoiceCount(), 3);
  EXPECT_EQ(day.ChoiceText(1), u"Monday");
  EXPECT_EQ(day.ChoiceText(2), u"Saturday");
  EXPECT_EQ(day.SelectNext(), 1);
  EXPECT_EQ(day.GetValue(), 1u);
}

TEST_F(OptionTest, TextsAndKeys) {
  COptionText text;
  text.InitText(&store, true, 9999, u"0123456789012345678901234567890123456789", 0, std::nullopt, true, false);
  // A 40-character key is kept as its first 31 characters.
  EXPECT_EQ(text.Key().size(), 31u);
  EXPECT_EQ(text.Kind(), kKindTextLocation);
  EXPECT_TRUE(text.IsDefault());
  // Each line break, CR LF or lone LF, shows as one '.', so "a\r\nb\nc" shows as "a.b.c", while
  // ToVariant keeps the raw text. The length query returns the raw text's 6 characters even for
  // index 5.
  text.SetValue(u"a\r\nb\nc");
  EXPECT_EQ(text.ValueText(), u"a.b.c");
  EXPECT_EQ(text.GetChoiceTextLength(5), 6);
  EXPECT_FALSE(text.IsDefault());
  EXPECT_EQ(text.ToVariant().text, u"a\r\nb\nc");
}

}  // namespace

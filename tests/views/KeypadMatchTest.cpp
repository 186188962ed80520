/*
 * Tests the keypad matching map. It reduces a display text to a form with one place per source
 * character, reduces typed keys the same way, and then looks in the reduced text for a word that
 * starts with the typed sequence. ForDevice builds a map from an optional table of key names and
 * letter codes; the default map compares letters, the table-less map is in digit mode, and the
 * test asserts each map's mode before relying on it. Later tests cover looking up a key's letters
 * and position, and the bounds applied when key tables are parsed or read from the registry under
 * a temporary root.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs/DeviceFs.h"
#include "platform/registry/Registry.h"
#include "support/TempDir.h"
#include "views/KeypadMatch.h"

namespace {

// A key table as a device of each language keeps it in its registry: the
// key's name, then the hexadecimal codes of the letters it stands for.
std::vector<KeypadValue> EnglishKeys() {
  // With this table the map is in digit mode, so a typed letter and a name's letter meet on the
  // key they share, as the "sm" against Smith case shows.
  return {{u"2", u"41,42,43"}, {u"3", u"44,45,46"},    {u"4", u"47,48,49"}, {u"5", u"4A,4B,4C"},
          {u"6", u"4D,4E,4F"}, {u"7", u"50,51,52,53"}, {u"8", u"54,55,56"}, {u"9", u"57,58,59,5A"}};
}
// Each key lists four more codes in front of the same codes the English table gives it. So a name
// in either script matches by digits, and Cyrillic letters typed match too.
std::vector<KeypadValue> RussianKeys() {
  return {{u"2", u"410,411,412,413,41,42,43"}, {u"3", u"414,415,416,417,44,45,46"},
          {u"4", u"418,419,41A,41B,47,48,49"}, {u"5", u"41C,41D,41E,41F,4A,4B,4C"},
          {u"6", u"420,421,422,423,4D,4E,4F"}, {u"7", u"424,425,426,427,50,51,52,53"},
          {u"8", u"428,429,42A,42B,54,55,56"}, {u"9", u"42C,42D,42E,42F,57,58,59,5A"}};
}
// A small keyboard that shares keys between letters and digits: two
// characters at most per key, so digit mode stays off.
std::vector<KeypadValue> SharedKeyboard() {
  // Each key carries a single code. The cases show key 1 found by the letter E and key 2 matching
  // R.
  return {{u"1", u"45"}, {u"2", u"52"}, {u"3", u"54"}, {u"w", u"2A"}};
}

// Only nonzero results are kept, so a key that the map reduces to 0 adds nothing to the search
// string.
std::u16string Typed(const CKeypadMap& map, std::u16string_view keys) {
  std::u16string out;
  for (char16_t k : keys) {
    if (const char16_t c = map.ReduceTyped(k)) out += c;
  }
  return out;
}

// Because reduction keeps one place per character, the expected index in the reduced text is also
// the index in the original text.
struct MatchCase {
  const char* name;
  const CKeypadMap* map;
  std::u16string text;
  bool nameMode;
  std::u16string keys;
  int expected;  // word start, -1 none
};

TEST(KeypadMatch, TypedKeysAgainstNames) {
  const CKeypadMap touch;                                          // letters, built-in rows
  const CKeypadMap keypad = CKeypadMap::ForDevice(true, nullptr);  // no table: digit mode
  const std::vector<KeypadValue> en = EnglishKeys(), ru = RussianKeys(), shared = SharedKeyboard();
  const CKeypadMap english = CKeypadMap::ForDevice(true, &en);
  const CKeypadMap russian = CKeypadMap::ForDevice(true, &ru);
  const CKeypadMap sharedKeys = CKeypadMap::ForDevice(true, &shared);
  // The mode decides whether keys compare as digits or as letters, and each expected index depends
  // on it.
  ASSERT_FALSE(touch.DigitMode());
  ASSERT_TRUE(keypad.DigitMode());
  ASSERT_TRUE(english.DigitMode());
  ASSERT_FALSE(sharedKeys.DigitMode());

  // Worked bound: in "Abcdefghij Klmnopqrst Late", "Late" starts at 22 and is found. Adding
  // "Uvwxyzabc " moves it to 32, past the first 30 characters, so the result is -1.
  const MatchCase cases[] = {
      {"word start in the name", &touch, u"Anna Smith", true, u"sm", 5},
      {"not inside a word", &touch, u"Cosmo", true, u"sm", -1},
      {"lower and upper case", &touch, u"anna SMITH", true, u"SmI", 5},
      {"accent folded", &touch, u"Zoë Müller", true, u"mul", 4},
      {"accent typed folds too", &touch, u"Jurgen", true, u"jür", 0},
      {"several words, the third", &touch, u"Ana de la Vega", true, u"la", 7},
      {"brackets separate in name mode", &touch, u"Lee (Work)", true, u"wo", 5},
      {"hyphen joins in name mode", &touch, u"Anne-Marie", true, u"marie", -1},
      {"hyphen separates otherwise", &touch, u"Anne-Marie", false, u"marie", 5},
      {"word shorter than the keys", &touch, u"Al Bo", true, u"alb", -1},
      {"text shorter than the keys", &touch, u"Al", true, u"alan", -1},
      {"only the first 30 characters", &touch, u"Abcdefghij Klmnopqrst Uvwxyzabc Late", true, u"late", -1},
      {"within the first 30", &touch, u"Abcdefghij Klmnopqrst Late", true, u"late", 22},
      {"digit mode 5-8-7 finds Jürgen", &keypad, u"Jürgen Weiß", true, u"587", 0},
      {"digit mode second word", &keypad, u"Jürgen Weiß", true, u"9347", 7},
      {"digit mode Łucja", &keypad, u"Łucja Nowak", true, u"582", 0},
      {"digit mode Ørsted", &keypad, u"Ørsted, Hans", true, u"677", 0},
      {"digit mode Ñúñez", &keypad, u"Ñúñez, Ana", true, u"686", 0},
      {"digit mode wrong key", &keypad, u"Jürgen", true, u"586", -1},
      {"english table, letters typed", &english, u"Smith", true, u"sm", 0},
      {"russian table, cyrillic name", &russian, u"Иван Петров", true, u"536", 5},
      {"russian table, cyrillic typed", &russian, u"Иван Петров", true, u"пет", 5},
      {"russian table, latin name", &russian, u"Ivan", true, u"48", 0},
      {"shared keys: letter on its key", &sharedKeys, u"Eta Ret", true, u"2", 4},
      {"shared keys: word by word", &sharedKeys, u"Tre", true, u"321", 0},
      {"shared keys: word too short", &sharedKeys, u"Te", true, u"312", -1},
  };
  // The text and the keys must go through the same map, or letters and digits would never compare
  // equal.
  for (const auto& c : cases) {
    const std::u16string reduced = c.map->ReduceText(c.text, c.nameMode);
    EXPECT_EQ(c.map->FindWordStart(reduced, Typed(*c.map, c.keys)), c.expected) << c.name;
  }
}

// "Weiß (Zoë)" has 10 characters and reduces to 10. Letters are upper-cased, ß becomes a single S
// and ë becomes E, and the space and both brackets each become \x02.
TEST(KeypadMatch, ReductionKeepsOnePlacePerCharacter) {
  const CKeypadMap touch;
  const std::u16string reduced = touch.ReduceText(u"Weiß (Zoë)", true);
  ASSERT_EQ(reduced.size(), 10u);
  EXPECT_EQ(reduced, std::u16string(u"WEIS\x02\x02ZOE\x02"));
  // A Turkish dotted i upper-cases by its locale and still takes one place.
  const CKeypadMap turkish = CKeypadMap::ForDevice(false, nullptr, "tr-TR");
  EXPECT_EQ(turkish.ReduceText(u"istanbul", true), u"ISTANBUL");

  std::u16string copy;
  int offset = -1;
  // Given the original text, its reduction and two reduced keys, this copies the original
  // characters of the match ("Mü", not "MU") and reports offset 4.
  ASSERT_TRUE(
      touch.FindAndCopyMatch(u"Zoë Müller", touch.ReduceText(u"Zoë Müller", true), u"MU", 2, copy, offset));
  EXPECT_EQ(copy, u"Mü");
  EXPECT_EQ(offset, 4);
  // The "SM" in Cosmo lies inside a word, so nothing is copied and the call returns false.
  EXPECT_FALSE(touch.FindAndCopyMatch(u"Cosmo", touch.ReduceText(u"Cosmo", true), u"SM", 2, copy, offset));
}

TEST(KeypadMatch, KeyLettersAndPositions) {
  const CKeypadMap touch;
  std::u16string letters;
  char16_t keyChar = 0;
  int position = 0;
  // On the default map, '0' is a key with the zero position, while '#' has no letters but still
  // matches itself.
  ASSERT_TRUE(touch.KeyLetters(u'0', letters, 16, &keyChar, &position));
  EXPECT_EQ(position, kKeyPositionZero);
  EXPECT_FALSE(touch.KeyLetters(u'#', letters, 16, &keyChar, &position));
  EXPECT_TRUE(touch.KeyMatches(u'#', u'#'));
  EXPECT_FALSE(touch.KeyMatches(u'2', u'A'));  // no device table: a key is only itself
  // DigitOfLetter puts accented and stroked letters on the key of the plain letter and returns 0
  // for punctuation.
  EXPECT_EQ(touch.DigitOfLetter(u'ü'), u'8');
  EXPECT_EQ(touch.DigitOfLetter(u'Ł'), u'5');
  EXPECT_EQ(touch.DigitOfLetter(u'!'), 0);

  const std::vector<KeypadValue> shared = SharedKeyboard();
  const CKeypadMap map = CKeypadMap::ForDevice(true, &shared);
  // Here letters holds the key character followed by its letter, and position gives the letter's
  // place on the key.
  ASSERT_TRUE(map.KeyLetters(u'E', letters, 16, &keyChar, &position));  // found by its letter
  EXPECT_EQ(letters, u"1E");
  EXPECT_EQ(keyChar, u'1');
  EXPECT_EQ(position, 1);
  ASSERT_TRUE(map.KeyLetters(u'w', letters, 16, &keyChar, &position));
  EXPECT_EQ(letters, u"w*");
  EXPECT_EQ(position, kKeyPositionStar);
  EXPECT_TRUE(map.KeyMatches(u'2', u'R'));
  EXPECT_TRUE(map.IsDigitKey(u'T', &keyChar));
  EXPECT_EQ(keyChar, u'3');
  // Of the two characters for key 2, only the key itself fits.
  ASSERT_TRUE(map.KeyLetters(u'2', letters, 2));  // capacity keeps room for the terminator
  EXPECT_EQ(letters, u"2");
}

TEST(KeypadMatch, DeviceTablesAreBounded) {
  // Values that are no character are dropped; digits are skipped; long data stops at the bound.
  EXPECT_EQ(CKeypadMap::ParseKeyLetters(u"41, 0x42,zz,,35,0,7,110000,D800,FFFF,"), u"AB\uFFFF");
  std::u16string many;
  for (int i = 0; i < 200; ++i) many += u"41,";
  // With 200 codes, parsing stops at kDeviceKeyChars.
  EXPECT_EQ(CKeypadMap::ParseKeyLetters(many).size(), kDeviceKeyChars);

  std::vector<KeypadValue> values;
  // Sixty one-letter keys plus one with an empty name exceed the entry bound. With one letter per
  // key, digit mode stays off.
  for (int i = 0; i < 60; ++i) values.push_back({std::u16string(1, static_cast<char16_t>(u'A' + i)), u"41"});
  values.push_back({u"", u"42"});
  const CKeypadMap map = CKeypadMap::ForDevice(true, &values);
  EXPECT_EQ(map.DeviceEntries().size(), kDeviceKeyEntries);
  EXPECT_FALSE(map.DigitMode());

  // From the registry: at most the bound of values, each text cut to its bytes.
  dmtest::TempDir dir;
  // Pointing the file root at an empty temporary directory and reloading means the key is absent
  // at first, so the read fails.
  plat::fs::SetRoot(dir.str());
  plat::registry::Reload();
  namespace reg = plat::registry;
  std::vector<KeypadValue> read;
  EXPECT_FALSE(CKeypadMap::ReadRegistryValues(read));
  ASSERT_TRUE(reg::CreateKey(reg::Hive::LocalMachine, kPhoneDigitsKey));
  {
    // Each name is "k", 40 letters and a character that differs for each i, so all 50 writes
    // create distinct values that are longer than the name limit.
    reg::Batch batch;
    for (int i = 0; i < 50; ++i)
      reg::SetText(reg::Hive::LocalMachine, kPhoneDigitsKey,
                   u"k" + std::u16string(40, static_cast<char16_t>(u'a' + i % 26)) +
                       std::u16string(1, static_cast<char16_t>(0x100 + i)),
                   many);
  }
  ASSERT_TRUE(CKeypadMap::ReadRegistryValues(read));
  ASSERT_EQ(read.size(), kDeviceKeyEntries);
  EXPECT_EQ(read[0].first.size(), kKeyValueNameMax);
  // The data is cut to the byte bound, which is half as many UTF-16 characters.
  EXPECT_EQ(read[0].second.size(), kKeyValueDataBytes / 2);
  // Registry keys carry many letters each, which turns digit mode on, but no key keeps more than
  // kDeviceKeyChars letters.
  const CKeypadMap fromRegistry = CKeypadMap::ForDevice(true, &read);
  EXPECT_TRUE(fromRegistry.DigitMode());
  EXPECT_LE(fromRegistry.DeviceEntries()[0].letters.size(), kDeviceKeyChars);
}

}  // namespace

/*
 * Builds and queries the keypad letter tables that typed keys are matched against. A map starts
 * from ten built-in rows made from the keypad letters and the folding table; ForDevice then adds
 * the device entries parsed from registry values and decides digit mode. Texts go through
 * ReduceText and typed characters through ReduceTyped so both reach the same form, and
 * FindWordStart compares them: first literally at word starts, then key by key on a keypad device
 * in letter mode. KeyLetters is the lookup behind KeyMatches, IsDigitKey and that second pass.
 */
#include "views/KeypadMatch.h"

#include <algorithm>

#include "platform/device/Device.h"
#include "platform/locale/CaseMap.h"
#include "platform/registry/Registry.h"

namespace {

// One row per letter A to Z: the letter, then the characters that fold to it.
constexpr const char16_t* kFolding[26] = {
    u"AAaÄäÁáÀàÃÅåÆæĂăÂâĄą",
    u"BBbБб",
    u"CCcČčÇçĆćЦц",
    u"DDdĎďДд",
    u"EEeЁёÉéÈèĚěÊêĘęЭэËë",
    u"FFfФф",
    u"GGgĞğГг",
    u"HHhХх",
    u"IIiÍíÌìÎîÏïİiИи",
    u"JJjЙй",
    u"KKkКк",
    u"LĹĺŁłĽľЛл",
    u"MMmМм",
    u"NNnÑñŇňНн",
    u"OOoÓóÔôÕõÖöØøОо",
    u"PPpПп",
    u"QQq",
    u"RRrŔŕŘřРр",
    u"SSsŠšŞşŚśßСс",
    u"TTtŤťŢţТт",
    u"UUuÜüÚúÙùŮůÛûУу",
    u"VVvВв",
    u"WWw",
    u"XXx",
    u"YYyÝýЫыŸÿ",
    u"ZZzŹźŻżŽžЗз",
};

// The letters of each key of a phone keypad.
constexpr const char* kKeyLetters[10] = {"", "", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The folding row's first character for an upper-case character above 127; the character itself otherwise.
char16_t Fold(char16_t c) {
  // ASCII comes back unchanged, so ASCII lower case is not folded here and callers upper-case
  // first; the search skips each row's first character, which is what a match returns.
  if (c <= 127) return c;
  for (const char16_t* row : kFolding) {
    if (std::u16string_view(row + 1).find(c) != std::u16string_view::npos) return row[0];
  }
  return c;
}

bool IsNameSeparator(char16_t c) {
  return c == u' ' || c == u'(' || c == u')' || c == u'<' || c == u'>' || c == u'[' || c == u']';
}

// Reads a hexadecimal piece (blanks around it allowed); false when malformed.
bool ParseHex(std::u16string_view piece, std::uint32_t& out) {
  while (!piece.empty() && piece.front() == u' ') piece.remove_prefix(1);
  while (!piece.empty() && piece.back() == u' ') piece.remove_suffix(1);
  // The prefix is only dropped when digits follow it, so a bare "0x" stays and then fails at the
  // "x".
  if (piece.size() > 2 && piece[0] == u'0' && (piece[1] == u'x' || piece[1] == u'X')) piece.remove_prefix(2);
  // More than eight digits is refused, so v cannot overflow 32 bits.
  if (piece.empty() || piece.size() > 8) return false;
  std::uint32_t v = 0;
  for (char16_t c : piece) {
    int d = -1;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    if (d < 0) return false;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  out = v;
  return true;
}

}  // namespace

CKeypadMap::CKeypadMap() { BuildRows(); }

void CKeypadMap::BuildRows() {
  for (int r = 0; r < 10; ++r) {
    // Each row is its digit, then for every key letter its upper case, its lower case and the rest
    // of its folding row; rows 0 and 1 have no letters, so they hold only their digit.
    std::u16string row(1, static_cast<char16_t>(u'0' + r));
    for (const char* k = kKeyLetters[r]; *k; ++k) {
      row += static_cast<char16_t>(*k);
      row += static_cast<char16_t>(*k - 'A' + 'a');
      row += std::u16string_view(kFolding[*k - 'A'] + 1);
    }
    // Overlong rows lose their last characters, which DigitOfLetter then cannot find.
    if (row.size() > kBuiltInRowMax) row.resize(kBuiltInRowMax);
    rows_[r] = std::move(row);
  }
}

CKeypadMap CKeypadMap::ForDevice(bool keypadDevice, const std::vector<KeypadValue>* values,
                                 const std::string& localeId) {
  CKeypadMap map;
  map.localeId_ = localeId;
  map.keypadDevice_ = keypadDevice;
  // A touch device keeps the built-in rows, with no entries and digit mode off.
  if (!keypadDevice) return map;
  // A keypad device without values falls back to the built-in rows in digit mode.
  if (!values || values->empty()) {
    map.digitMode_ = true;
    return map;
  }
  map.deviceLoaded_ = true;
  for (const auto& [name, data] : *values) {
    if (map.entries_.size() >= kDeviceKeyEntries) break;
    // Only the name's first character becomes the key; values without a name are skipped.
    if (name.empty()) continue;
    KeypadEntry e;
    e.key = name[0];
    e.letters = ParseKeyLetters(data);
    // A single entry with more than two letters turns digit mode on for the whole map.
    if (e.letters.size() > 2) map.digitMode_ = true;
    map.entries_.push_back(std::move(e));
  }
  return map;
}

bool CKeypadMap::ReadRegistryValues(std::vector<KeypadValue>& out) {
  namespace reg = plat::registry;
  out.clear();
  if (!reg::KeyExists(reg::Hive::LocalMachine, kPhoneDigitsKey)) return false;
  for (const std::u16string& name : reg::ValueNames(reg::Hive::LocalMachine, kPhoneDigitsKey)) {
    if (out.size() >= kDeviceKeyEntries) break;
    std::u16string text = reg::GetText(reg::Hive::LocalMachine, kPhoneDigitsKey, name).value_or(u"");
    // kKeyValueDataBytes counts bytes and each char16_t takes two, so at most 64 characters are
    // kept.
    if (text.size() > kKeyValueDataBytes / 2) text.resize(kKeyValueDataBytes / 2);
    out.emplace_back(name.substr(0, kKeyValueNameMax), std::move(text));
  }
  return true;
}

std::u16string CKeypadMap::ParseKeyLetters(std::u16string_view text) {
  std::u16string out;
  // For example "41, 42,x,0x30" gives "AB": blanks are trimmed, "x" is malformed, and 0x30 is the
  // digit "0", which is skipped.
  while (out.size() < kDeviceKeyChars) {
    const std::size_t comma = text.find(u',');
    const std::u16string_view piece = text.substr(0, comma);
    std::uint32_t v = 0;
    if (ParseHex(piece, v) && v >= 0x20 && v <= 0xFFFF && !(v >= 0xD800 && v <= 0xDFFF) &&
        !IsAsciiDigit(static_cast<char16_t>(v)))
      out += static_cast<char16_t>(v);
    if (comma == std::u16string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

int CKeypadMap::PositionOf(char16_t c) const {
  // "x" and "w" count as the "#" and "*" keys.
  if (c == u'#' || c == u'x') return kKeyPositionHash;
  if (c == u'*' || c == u'w') return kKeyPositionStar;
  if (c == u'0') return kKeyPositionZero;
  if (c >= u'1' && c <= u'9') return c - u'0';
  return 0;
}

bool CKeypadMap::KeyLetters(char16_t key, std::u16string& letters, std::size_t capacity, char16_t* keyChar,
                            int* position) const {
  letters.clear();
  if (position) *position = 0;
  if (keyChar) *keyChar = 0;
  // One slot of capacity is held back, so a capacity of 0 or 1 leaves room for no letter.
  const std::size_t room = capacity > 0 ? capacity - 1 : 0;
  const KeypadEntry* entry = nullptr;
  // The device table is consulted only for keys 1 to 255, and only once it is loaded.
  if (deviceLoaded_ && key >= 1 && key <= 255) {
    for (const KeypadEntry& e : entries_) {
      if (e.key == key) {
        entry = &e;
        break;
      }
    }
    // Without an entry for the key itself, the last entry whose letters hold it wins, as this loop
    // does not stop early.
    if (!entry) {
      for (const KeypadEntry& e : entries_) {
        if (e.letters.find(key) != std::u16string::npos) entry = &e;
      }
    }
  }
  if (entry) {
    letters.assign(1, entry->key);
    letters += entry->letters;
    if (letters.size() > room) letters.resize(room);
    if (keyChar) *keyChar = entry->key;
    int pos = 0;
    // The position comes from the first character of the letters that has one, normally the
    // entry's key.
    for (char16_t c : letters) {
      if ((pos = PositionOf(c)) != 0) break;
    }
    if (pos == 0 && (key == u'w' || key == u'x')) pos = PositionOf(key);
    if (position) *position = pos;
    return true;
  }
  // With no entry the key stands for itself; a non-digit key still returns false, but letters then
  // holds the key.
  if (room > 0) letters.assign(1, key);
  if (!IsAsciiDigit(key)) return false;
  if (keyChar) *keyChar = key;
  if (position) *position = PositionOf(key);
  return true;
}

bool CKeypadMap::KeyMatches(char16_t key, char16_t character) const {
  if (key == character) return true;
  std::u16string letters;
  char16_t keyChar = 0;
  // A capacity of 17 allows up to 16 letters; the key's own character also counts as a match.
  KeyLetters(key, letters, 17, &keyChar);
  return keyChar == character || letters.find(character) != std::u16string::npos;
}

bool CKeypadMap::IsDigitKey(char16_t key, char16_t* keyChar) const {
  std::u16string letters;
  char16_t k = 0;
  KeyLetters(key, letters, 16, &k);
  if (keyChar) *keyChar = k;
  return IsAsciiDigit(k);
}

char16_t CKeypadMap::DigitOfLetter(char16_t character) const {
  if (character == 0) return 0;
  // The device's own letters first (a key of another alphabet), then the built-in rows.
  for (const KeypadEntry& e : entries_) {
    // Digit keys of the device table come first, in table order, so a character also found in a
    // built-in row takes the device's digit.
    if (IsAsciiDigit(e.key) && e.letters.find(character) != std::u16string::npos) return e.key;
  }
  for (int r = 0; r < 10; ++r) {
    // Among the built-in rows, the lowest row that holds the character wins.
    if (rows_[r].find(character) != std::u16string::npos) return static_cast<char16_t>(u'0' + r);
  }
  return 0;
}

std::u16string CKeypadMap::ReduceText(std::u16string_view text, bool nameMode) const {
  std::u16string out = plat::locale::UpperCase(text.substr(0, std::min(text.size(), kReducedMax)), localeId_);
  for (char16_t& c : out) {
    // In digit mode each letter becomes its key's digit, so "ANN" reduces to "266"; a character
    // found in no row stays as it is.
    if (digitMode_) {
      if (const char16_t d = DigitOfLetter(c)) c = d;
    } else {
      c = Fold(c);
    }
    // The separator test runs after the mapping, so in digit mode a mapped letter counts as a
    // digit, not a separator.
    const bool separates = nameMode ? IsNameSeparator(c) : !plat::locale::IsLetterOrDigit(c);
    if (separates) c = kKeypadSeparator;
  }
  return out;
}

char16_t CKeypadMap::ReduceTyped(char16_t character) const {
  if (character < 0x20 || character == 0x7F) return 0;
  if (IsAsciiDigit(character)) return character;
  const char16_t upper = plat::locale::UpperCase(std::u16string_view(&character, 1), localeId_)[0];
  if (digitMode_) {
    const char16_t d = DigitOfLetter(upper);
    // The upper case is tried first, then the original, so a character whose upper case sits in no
    // row can still map.
    return d ? d : DigitOfLetter(character);
  }
  const char16_t folded = Fold(upper);
  return plat::locale::IsLetterOrDigit(folded) ? folded : 0;
}

int CKeypadMap::FindWordStart(std::u16string_view reduced, std::u16string_view typed) const {
  // An empty typed sequence, or one longer than the text, never matches.
  if (typed.empty() || typed.size() > reduced.size()) return -1;
  // The typed sequence at a word start: at the text's start or after a separator.
  const std::size_t last = reduced.size() - typed.size();
  for (std::size_t p = 0; p <= last; ++p) {
    // For reduced "JOHN" separator "SMITH" and typed "SM", the match is at 5.
    if ((p == 0 || reduced[p - 1] == kKeypadSeparator) && reduced[p] == typed[0] &&
        reduced.compare(p, typed.size(), typed) == 0)
      return static_cast<int>(p);
  }
  // The key-by-key pass runs only on a keypad device in letter mode, where typed keys are still
  // characters.
  if (!keypadDevice_ || digitMode_) return -1;
  // Word by word: each typed key must stand for the word's letter at its place.
  std::size_t start = 0;
  while (start < reduced.size()) {
    std::size_t end = reduced.find(kKeypadSeparator, start);
    if (end == std::u16string_view::npos) end = reduced.size();
    // Only words at least as long as the typed sequence can match.
    if (end - start >= typed.size()) {
      bool all = true;
      std::u16string letters;
      for (std::size_t i = 0; i < typed.size() && all; ++i) {
        // A typed character whose lookup fails still stands for itself, as KeyLetters then leaves
        // it in letters.
        KeyLetters(typed[i], letters, 15);
        all = letters.find(reduced[start + i]) != std::u16string::npos;
      }
      if (all) return static_cast<int>(start);
    }
    // Past the last word, end + 1 exceeds the size and ends the loop.
    start = end + 1;
  }
  return -1;
}

bool CKeypadMap::FindAndCopyMatch(std::u16string_view source, std::u16string_view reduced,
                                  std::u16string_view typed, std::size_t depth, std::u16string& copy,
                                  int& offset) const {
  copy.clear();
  offset = 0;
  const int at = FindWordStart(reduced, typed);
  if (at < 0) return false;
  // The offset is clamped to the source's size, so substr cannot throw and the copy may be shorter
  // than depth.
  const std::size_t from = std::min(static_cast<std::size_t>(at), source.size());
  copy.assign(source.substr(from, depth));
  offset = static_cast<int>(from);
  return true;
}

const CKeypadMap& KeypadMap() {
  // A function-local static is built once, even with concurrent first calls; the registry is read
  // only on a keypad device, and a key that does not open passes nullptr, which gives digit mode.
  static const CKeypadMap map = [] {
    const bool keypad = plat::device::Current().IsSmartphone();
    std::vector<KeypadValue> values;
    const bool opened = keypad && CKeypadMap::ReadRegistryValues(values);
    return CKeypadMap::ForDevice(keypad, opened ? &values : nullptr);
  }();
  return map;
}

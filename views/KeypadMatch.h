// Keypad letter matching: which letters a key stands for, how a text is
// reduced to a form typed keys compare with (upper case with accents folded,
// or every letter replaced by its key's digit), and whether a typed sequence
// begins a word of a text.
//
// CKeypadMap holds the tables: ten built-in key rows (each accented letter of
// the folding table sits on its base letter's key, so digit mode finds
// accented names too), the device's own key table when it has one (read from
// the registry, at most kDeviceKeyEntries entries of at most kDeviceKeyChars
// characters each), and the digit-mode flag. A map is immutable once built,
// so any thread may use it. KeypadMap() is the process-wide map, built once
// at its first use from the current device and registry and never freed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The separator that stands for every word-separating character in reduced texts.
inline constexpr char16_t kKeypadSeparator = 2;
// Characters of a text that take part in matching.
inline constexpr std::size_t kReducedMax = 30;
// Characters of a typed sequence.
inline constexpr std::size_t kTypedMax = 32;
// Bounds of the device key table.
inline constexpr std::size_t kDeviceKeyEntries = 48;
inline constexpr std::size_t kDeviceKeyChars = 64;
// Bounds of one registry value as read: name and data (in bytes).
inline constexpr std::size_t kKeyValueNameMax = 32;
inline constexpr std::size_t kKeyValueDataBytes = 128;
// Characters of a built-in row (the key's digit included).
inline constexpr std::size_t kBuiltInRowMax = 66;
// Key positions of the three keys that are not "1" to "9".
inline constexpr int kKeyPositionStar = 10;
inline constexpr int kKeyPositionZero = 11;
inline constexpr int kKeyPositionHash = 12;

// The registry key of the device's key letters (under the local-machine hive).
inline constexpr char16_t kPhoneDigitsKey[] = u"Software\\Microsoft\\Shell\\PhoneKeyMatch\\PhoneDigits";

// One entry of the device key table.
struct KeypadEntry {
  char16_t key = 0;
  std::u16string letters;  // at most kDeviceKeyChars
};

// A registry value of the device key table as read: its name and its text.
using KeypadValue = std::pair<std::u16string, std::u16string>;

class CKeypadMap {
 public:
  // The built-in rows only, digit mode off (a touch device).
  CKeypadMap();

  // The map of a device: a touch device gets the built-in rows only; a keypad
  // device gets the device table from the values (nullptr: the key does not
  // open) and digit mode as the values decide. localeId chooses the upper
  // case ("" the current locale).
  static CKeypadMap ForDevice(bool keypadDevice, const std::vector<KeypadValue>* values,
                              const std::string& localeId = "");
  // The values of kPhoneDigitsKey in their order (at most kDeviceKeyEntries,
  // names cut to kKeyValueNameMax, texts to kKeyValueDataBytes bytes);
  // false when the key does not exist.
  static bool ReadRegistryValues(std::vector<KeypadValue>& out);
  // Parses one value's text: pieces split at "," read as hexadecimal numbers;
  // decimal-digit characters, empty or malformed pieces and numbers that are
  // no character (0, control characters, above 0xFFFF, surrogates) are skipped;
  // at most kDeviceKeyChars characters.
  static std::u16string ParseKeyLetters(std::u16string_view text);

  bool KeypadDevice() const { return keypadDevice_; }
  bool DigitMode() const { return digitMode_; }
  bool DeviceTableLoaded() const { return deviceLoaded_; }
  const std::vector<KeypadEntry>& DeviceEntries() const { return entries_; }
  // The text of built-in row r (0 to 9): its digit, then its letters.
  const std::u16string& BuiltInRow(int r) const { return rows_[r]; }

  // The letters a key stands for (starting with the key's own character),
  // at most capacity - 1 of them; keyChar is the key's character, position its
  // place on the keypad (1-9, kKeyPositionStar, kKeyPositionZero,
  // kKeyPositionHash; 0 none). False when the key stands for nothing.
  bool KeyLetters(char16_t key, std::u16string& letters, std::size_t capacity, char16_t* keyChar = nullptr,
                  int* position = nullptr) const;
  // The key is the character, or stands for it.
  bool KeyMatches(char16_t key, char16_t character) const;
  // The key's character is a digit "0" to "9".
  bool IsDigitKey(char16_t key, char16_t* keyChar = nullptr) const;
  // The digit of the key that stands for the character: a digit key of the
  // device table that holds it, else the built-in row that does; 0 for none.
  char16_t DigitOfLetter(char16_t character) const;
  // A typed character as the typed sequence keeps it: a digit as it is; in
  // digit mode its key's digit; otherwise upper case with its accent folded.
  // 0 for a character that cannot be typed (control characters, and in
  // letter mode characters that are neither letters nor digits, which never
  // begin a word).
  char16_t ReduceTyped(char16_t character) const;
  // The text reduced for matching (at most kReducedMax characters, one for
  // each of the text's first characters). nameMode: only blank and the
  // brackets ()<>[] separate words; else every character that is neither a
  // letter nor a digit does.
  std::u16string ReduceText(std::u16string_view text, bool nameMode) const;
  // Where a word of the reduced text begins with the typed sequence; -1 for none.
  int FindWordStart(std::u16string_view reduced, std::u16string_view typed) const;
  // FindWordStart, and the part of the source text to highlight: depth
  // characters from the match (fewer at the text's end) and their offset.
  bool FindAndCopyMatch(std::u16string_view source, std::u16string_view reduced, std::u16string_view typed,
                        std::size_t depth, std::u16string& copy, int& offset) const;

 private:
  void BuildRows();
  int PositionOf(char16_t c) const;

  std::u16string rows_[10];
  std::vector<KeypadEntry> entries_;
  bool keypadDevice_ = false;
  bool deviceLoaded_ = false;
  bool digitMode_ = false;
  std::string localeId_;
};

// The process-wide map (built at the first call from the current device
// profile and the registry).
const CKeypadMap& KeypadMap();

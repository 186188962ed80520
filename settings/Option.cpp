/*
 * Gives each option kind its behaviour: parsing filed text, mapping a stored value to choice
 * indexes and texts, and checking values that arrive through FromVariant. Every Init* sets the
 * kind's own fields and then calls InitHead, which fills the shared head and registers the option
 * with the store when asked; colour, time and duration register only after their names are final.
 * List kinds turn a value into an index with GetCurrentIndex, store a choice with SelectIndex, and
 * cycle through SelectNext and SelectPrevious using Wrap. ChoiceText(-1) gives the current
 * choice's text, which the base ValueText shows. Most kinds keep their value when FromVariant
 * refuses, but both text kinds clear it first.
 */
#include "settings/Option.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/locale/Locale.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "platform/time/Time.h"
#include "settings/OptionStore.h"

namespace {

// Only space and tab count as blanks, so a number followed by a line break is refused by the
// parsers below.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimBlanks(std::u16string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

// Turns minutes since midnight into the locale's time text without seconds; hours wrap past a day,
// so 1439 gives 23:59 and 1500 gives hour 1, minute 0.
std::u16string TimeOfDayText(std::uint32_t minutes) {
  auto info = plat::locale::Current();
  plat::LocalTime t;
  t.hour = static_cast<int>((minutes / 60) % 24);
  t.minute = static_cast<int>(minutes % 60);
  return plat::locale::FormatTimePicture(t, info->timeNoSeconds, *info);
}

// Index arithmetic for cycling; a count of 0 (no choices) stays at 0.
int Wrap(int index, int count) {
  if (count <= 0) return 0;
  index %= count;
  // In C++ -1 % 3 is -1, so the sign is corrected here: index -1 with count 3 becomes 2.
  return index < 0 ? index + count : index;
}

}  // namespace

// Parses an optionally signed decimal after trimming blanks; the magnitude may reach 0xFFFFFFFF,
// and the check after each digit keeps the 64-bit sum from overflowing. " -1 " gives -1 and "+7"
// gives 7, while "", "-", "1 2" and "4294967296" give nullopt.
std::optional<std::int64_t> TextToSigned(std::u16string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == u'-' || text.front() == u'+') {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > 0xFFFFFFFFll) return std::nullopt;
  }
  return negative ? -value : value;
}

// Accepts -2^31 .. 2^32 - 1 and reduces it modulo 2^32, so "-1" becomes 0xFFFFFFFF and
// "-2147483648" becomes 0x80000000; "-2147483649" is refused.
std::optional<std::uint32_t> TextToNumber(std::u16string_view text) {
  auto v = TextToSigned(text);
  if (!v || *v < -2147483648ll) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

// Only ASCII digits, signs, points and exponent letters pass, which keeps forms such as "inf",
// "nan" and hexadecimal away from std::stod; 64 characters is the longest text tried.
std::optional<double> TextToDouble(std::u16string_view text) {
  text = TrimBlanks(text);
  if (text.empty() || text.size() > 64) return std::nullopt;
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7f) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  if (ascii.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  try {
    size_t used = 0;
    double d = std::stod(ascii, &used);
    // stod stops at the first character it cannot use, so "1.2.3" parses as 1.2 with 3 characters
    // used and is refused here; stod's exceptions for no number or an out-of-range number land in
    // the catch.
    if (used != ascii.size() || !std::isfinite(d)) return std::nullopt;
    return d;
  } catch (...) {
    return std::nullopt;
  }
}

// ---- COption ----

void COption::InitHead(COptionStore* store, bool add, int id, std::u16string_view key, int nameId) {
  // Subclass initialisers set their own fields before calling this, and AddOption runs last, so
  // the store receives an option whose head is already filled. Keys longer than kOptionKeyMax
  // characters are cut; a name id of 0 leaves the name empty.
  store_ = store;
  id_ = id;
  key_ = std::u16string(key.substr(0, kOptionKeyMax));
  name_ = nameId ? Text(nameId) : std::u16string();
  if (add && store) store->AddOption(this);
}

std::u16string COption::Text(int stringId) const {
  // Without a store every string id gives an empty text.
  return store_ ? store_->NameText(stringId) : std::u16string();
}

int COption::GetChoiceTextLength(int index) const {
  auto t = ChoiceText(index);
  return t ? static_cast<int>(t->size()) : 0;
}

// Copies at most size - 1 characters and terminates: a 10-character text into size 4 copies 3
// characters and returns 3. A missing choice leaves an empty string and returns 0.
int COption::GetChoiceText(int index, char16_t* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  auto t = ChoiceText(index);
  if (!t) {
    buffer[0] = 0;
    return 0;
  }
  int n = std::min<int>(static_cast<int>(t->size()), size - 1);
  std::copy_n(t->data(), n, buffer);
  buffer[n] = 0;
  return n;
}

// Index -1 asks ChoiceText for the current choice; a kind with no choice text shows an empty row.
std::u16string COption::ValueText() const { return ChoiceText(-1).value_or(u""); }

// ---- COptionDword ----

void COptionDword::InitRange(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                             std::uint32_t minimum, std::uint32_t maximum, std::uint32_t defaultValue,
                             bool inlineValue) {
  // A range keeps no choice list: choice index i stands for minimum + i, so bounds 5..9 give five
  // choices, indexes 0..4 for the values 5..9.
  isRange_ = true;
  minimum_ = minimum;
  maximum_ = maximum;
  // Over the whole 32-bit space the count comes out 0: no choices.
  std::uint32_t count = maximum - minimum + 1;
  // Counts above INT_MAX also become 0, since indexes are int; such a range then shows and files
  // its raw value.
  choiceCount_ = count > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ? 0 : static_cast<int>(count);
  value_ = default_ = defaultValue;
  inline_ = inlineValue;
  InitHead(store, add, id, key, nameId);
}

void COptionDword::InitList(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                            std::vector<Choice> choices, std::uint32_t defaultValue, bool inlineValue) {
  isRange_ = false;
  choices_ = std::move(choices);
  // The default need not be one of the choices; GetCurrentIndex then reports index 0.
  choiceCount_ = static_cast<int>(choices_.size());
  value_ = default_ = defaultValue;
  inline_ = inlineValue;
  InitHead(store, add, id, key, nameId);
}

std::optional<std::uint32_t> COptionDword::ChoiceValue(int index) const {
  if (index < 0 || index >= choiceCount_) return std::nullopt;
  if (isRange_) return minimum_ + static_cast<std::uint32_t>(index);
  return choices_[static_cast<size_t>(index)].value;
}

// Maps the stored value to a choice index; a value outside the range or absent from the list
// reports 0 without changing the value. Checking value_ >= minimum_ first keeps the unsigned
// subtraction from wrapping.
int COptionDword::GetCurrentIndex() const {
  if (isRange_) {
    if (choiceCount_ > 0 && value_ >= minimum_ && value_ - minimum_ < static_cast<std::uint32_t>(choiceCount_))
      return static_cast<int>(value_ - minimum_);
    return 0;
  }
  for (int i = 0; i < choiceCount_; ++i)
    if (choices_[static_cast<size_t>(i)].value == value_) return i;
  return 0;
}

bool COptionDword::SelectIndex(int index) {
  auto v = ChoiceValue(index);
  if (!v) return false;
  value_ = *v;
  return true;
}

// Moves to the following choice, wrapping from the last to the first (three choices at index 2 go
// to 0), stores its value and returns the new index; with no choices nothing changes.
int COptionDword::SelectNext() {
  if (choiceCount_ <= 0) return 0;
  int i = Wrap(GetCurrentIndex() + 1, choiceCount_);
  SelectIndex(i);
  return i;
}

int COptionDword::SelectPrevious() {
  if (choiceCount_ <= 0) return 0;
  int i = Wrap(GetCurrentIndex() - 1, choiceCount_);
  SelectIndex(i);
  return i;
}

// Every refusal returns before value_ is touched, so a bad filed value leaves the current one in
// place.
bool COptionDword::FromVariant(const COptionValue& v) {
  std::uint32_t n = 0;
  if (v.type == COptionValue::Type::Number) {
    n = v.number;
  } else if (v.type == COptionValue::Type::Text) {
    auto s = TextToSigned(v.text);
    if (!s || *s < -2147483648ll) return false;
    // A negative text is taken only where every 32-bit value is allowed (it is
    // how such values are filed: all bits set is written -1).
    // Elsewhere a number must stay within 0 .. 2^31 - 1, the values the file
    // writes without a sign, so that what is read is written back the same.
    if (!(isRange_ && choiceCount_ == 0) && (*s < 0 || *s > 0x7FFFFFFF)) return false;
    n = static_cast<std::uint32_t>(*s);
  } else if (v.type == COptionValue::Type::Date) {
    // The negated test refuses a NaN date as well; the fraction of an accepted date is dropped by
    // the conversion.
    if (!(v.date >= 0 && v.date <= 4294967295.0)) return false;
    n = static_cast<std::uint32_t>(v.date);
  } else {
    return false;
  }
  // A range keeps its values within its bounds; a list keeps any value.
  if (isRange_ && choiceCount_ > 0 && (n < minimum_ || n > maximum_)) return false;
  value_ = n;
  return true;
}

std::optional<std::u16string> COptionDword::ChoiceText(int index) const {
  // Index -1 means the current choice. The text comes from the first that applies: the choice
  // format filled with the value, the list entry's string id, the list entry's own text, then the
  // value in decimal.
  if (index == -1) index = GetCurrentIndex();
  auto v = ChoiceValue(index);
  if (!v) {
    // No choices at all (a range over every value): the value itself.
    if (choiceCount_ == 0 && index == 0) return plat::PrintToString(u"%u", value_);
    return std::nullopt;
  }
  if (choiceFormatId_) return plat::PrintToString(Text(choiceFormatId_).c_str(), *v);
  if (!isRange_) {
    const Choice& c = choices_[static_cast<size_t>(index)];
    if (c.stringId) return Text(c.stringId);
    if (!c.text.empty()) return c.text;
  }
  return plat::PrintToString(u"%u", *v);
}

// ---- COptionDayOfWeek ----

void COptionDayOfWeek::InitDays(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                                unsigned mask, std::uint32_t defaultValue, bool abbreviated, bool inlineValue) {
  // Bit d of the mask offers day d, in ascending order: mask 0x3E gives days 1..5 at indexes 0..4.
  std::vector<Choice> days;
  for (std::uint32_t d = 0; d < 7; ++d)
    if (mask & (1u << d)) days.push_back({d, 0, {}});
  abbreviated_ = abbreviated;
  InitList(store, add, id, key, nameId, std::move(days), defaultValue, inlineValue);
}

std::optional<std::u16string> COptionDayOfWeek::ChoiceText(int index) const {
  if (index == -1) index = GetCurrentIndex();
  auto v = ChoiceValue(index);
  // The choice value indexes the locale's seven day names, so anything above 6 has no text; names
  // are cut to 128 characters.
  if (!v || *v > 6) return std::nullopt;
  auto info = plat::locale::Current();
  std::u16string name = abbreviated_ ? info->dayAbbrev[*v] : info->dayNames[*v];
  if (name.size() > 128) name.resize(128);
  return name;
}

// ---- COptionYesNo ----

const COptionYesNo::Label COptionYesNo::kStandardLabels[2] = {{400, 1}, {401, 0}};
// Each table pairs a string id with the value stored when that label is chosen; in both, index 0
// stores 1 and index 1 stores 0.
const COptionYesNo::Label COptionYesNo::kOtherLabels[2] = {{402, 1}, {403, 0}};

void COptionYesNo::InitYesNo(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                             bool defaultValue, bool inlineValue) {
  // The default is stored as 1 or 0, and every yes/no option is marked compact.
  value_ = default_ = defaultValue ? 1 : 0;
  inline_ = inlineValue;
  compact_ = true;
  choiceCount_ = 2;
  InitHead(store, add, id, key, nameId);
}

// A value matching neither label, such as 5 read as a number, reports index 0 but stays stored,
// and IsYes still reports it as set.
int COptionYesNo::GetCurrentIndex() const {
  for (int i = 0; i < 2; ++i)
    if (labels_[i].value == value_) return i;
  return 0;
}

bool COptionYesNo::SelectIndex(int index) {
  if (index < 0 || index > 1) return false;
  value_ = labels_[index].value;
  return true;
}

// With two labels, both directions just flip between index 0 and 1.
int COptionYesNo::SelectNext() {
  int i = Wrap(GetCurrentIndex() + 1, 2);
  SelectIndex(i);
  return i;
}

int COptionYesNo::SelectPrevious() {
  int i = Wrap(GetCurrentIndex() - 1, 2);
  SelectIndex(i);
  return i;
}

bool COptionYesNo::FromVariant(const COptionValue& v) {
  if (v.type == COptionValue::Type::Number) {
    // Numbers are taken as they come, without checking them against the label values; text must
    // lie in 0 .. 2^31 - 1.
    value_ = v.number;
    return true;
  }
  if (v.type != COptionValue::Type::Text) return false;
  auto s = TextToSigned(v.text);
  if (!s || *s < 0 || *s > 0x7FFFFFFF) return false;
  value_ = static_cast<std::uint32_t>(*s);
  return true;
}

std::optional<std::u16string> COptionYesNo::ChoiceText(int index) const {
  if (index == -1) index = GetCurrentIndex();
  if (index < 0 || index > 1) return std::nullopt;
  return Text(labels_[index].stringId);
}

// ---- COptionColor ----

void COptionColor::InitColor(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                             std::uint32_t defaultColour, int groupId) {
  // The top byte is masked off so only three colour bytes remain. InitHead is told not to add, so
  // the store receives the option only after the name below is final.
  value_ = default_ = defaultColour & 0x00FFFFFFu;
  InitHead(store, false, id, key, nameId);
  if (groupId) {
    std::u16string own = name_;
    // With a group, the shown name becomes "group: own" while LongName keeps the option's own
    // name.
    name_ = plat::PrintToString(u"%s: %s", Text(groupId).c_str(), own.c_str());
    longName_ = own;
  }
  if (add && store) store->AddOption(this);
}

bool COptionColor::FromVariant(const COptionValue& v) {
  if (v.type == COptionValue::Type::Number) {
    value_ = v.number & 0x00FFFFFFu;
    return true;
  }
  if (v.type != COptionValue::Type::Text) return false;
  std::u16string_view t = TrimBlanks(v.text);
  // Up to 8 hex digits are read, so leading zeros as in "00FF8000" pass, but the total must fit in
  // 0x00FFFFFF. For example, "FF8000" gives rgb 0xFF8000, which the swap below turns into
  // 0x0080FF.
  if (t.empty() || t.size() > 8) return false;
  std::uint32_t rgb = 0;
  for (char16_t c : t) {
    int digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return false;
    rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
  }
  if (rgb > 0x00FFFFFFu) return false;
  // File form 0x00RRGGBB -> colour reference 0x00BBGGRR.
  value_ = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return true;
}

// ---- COptionText ----

void COptionText::InitText(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                           std::optional<std::u16string> defaultText, bool locationStyle, bool inlineValue) {
  // The location style changes only the kind code, and with it which editor opens; the value is
  // kept the same way.
  kind_ = locationStyle ? kKindTextLocation : kKindText;
  value_ = default_ = std::move(defaultText);
  inline_ = inlineValue;
  InitHead(store, add, id, key, nameId);
}

// Two absent texts count as default; otherwise both must be present and equal ignoring case.
bool COptionText::IsDefault() const {
  if (!value_ && !default_) return true;
  if (!value_ || !default_) return false;
  return plat::EqualNoCase(*value_, *default_);
}

int COptionText::GetChoiceTextLength(int) const { return value_ ? static_cast<int>(value_->size()) : 0; }

bool COptionText::FromVariant(const COptionValue& v) {
  // The value is cleared first, so an unsupported transfer type leaves the option with no text
  // rather than its old one.
  value_.reset();
  switch (v.type) {
    case COptionValue::Type::Text: value_ = v.text; return true;
    case COptionValue::Type::Number: value_ = plat::PrintToString(u"%u", v.number); return true;
    case COptionValue::Type::Date: value_ = plat::PrintToString(u"%g", v.date); return true;
    default: return false;
  }
}

// A CR LF pair counts as one break and gives a single full stop: "a\r\nb\nc" shows as "a.b.c".
std::u16string COptionText::ValueText() const {
  std::u16string t = value_.value_or(u"");
  std::u16string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'\r' || t[i] == u'\n') {
      out += u'.';
      if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

// ---- COptionTextPick ----

void COptionTextPick::InitPick(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                               std::vector<Choice> choices, std::optional<std::u16string> defaultText,
                               bool inlineValue) {
  // The value is a text, not an index; it is matched against the choice texts whenever an index is
  // needed.
  SetChoices(std::move(choices));
  value_ = default_ = std::move(defaultText);
  inline_ = inlineValue;
  InitHead(store, add, id, key, nameId);
}

void COptionTextPick::SetChoices(std::vector<Choice> choices) {
  choices_ = std::move(choices);
  choiceCount_ = static_cast<int>(choices_.size());
}

// Unlike COptionText, an absent value or default never counts as default here.
bool COptionTextPick::IsDefault() const {
  return value_ && default_ && plat::EqualNoCase(*value_, *default_);
}

// Matches ignore case; a value found in no choice falls back to the choice matching the default,
// then to 0.
int COptionTextPick::GetCurrentIndex() const {
  if (!value_) return 0;
  for (int i = 0; i < choiceCount_; ++i)
    if (plat::EqualNoCase(choices_[static_cast<size_t>(i)].text, *value_)) return i;
  if (default_)
    for (int i = 0; i < choiceCount_; ++i)
      if (plat::EqualNoCase(choices_[static_cast<size_t>(i)].text, *default_)) return i;
  return 0;
}

bool COptionTextPick::SelectIndex(int index) {
  if (index < 0 || index >= choiceCount_) return false;
  // Selecting stores the choice's own text, not the string-id text that may be shown for it.
  value_ = choices_[static_cast<size_t>(index)].text;
  return true;
}

int COptionTextPick::SelectNext() {
  if (choiceCount_ <= 0) return 0;
  int i = Wrap(GetCurrentIndex() + 1, choiceCount_);
  SelectIndex(i);
  return i;
}

int COptionTextPick::SelectPrevious() {
  if (choiceCount_ <= 0) return 0;
  int i = Wrap(GetCurrentIndex() - 1, choiceCount_);
  SelectIndex(i);
  return i;
}

bool COptionTextPick::FromVariant(const COptionValue& v) {
  value_.reset();
  switch (v.type) {
    case COptionValue::Type::Text: value_ = v.text; return true;
    case COptionValue::Type::Number: value_ = plat::PrintToString(u"%u", v.number); return true;
    default: return false;
  }
}

std::optional<std::u16string> COptionTextPick::ChoiceText(int index) const {
  if (index == -1) index = GetCurrentIndex();
  if (index < 0 || index >= choiceCount_) return std::nullopt;
  const Choice& c = choices_[static_cast<size_t>(index)];
  return c.stringId ? Text(c.stringId) : c.text;
}

// Returns the data of the choice GetCurrentIndex reports, so a value outside the list yields the
// data of the default's choice or of the first; 0 with no choices.
std::uint32_t COptionTextPick::GetChoiceData() const {
  if (choiceCount_ <= 0) return 0;
  return choices_[static_cast<size_t>(GetCurrentIndex())].data;
}

// ---- COptionFontPick ----

void COptionFontPick::InitFont(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                               bool inlineValue) {
  // Starts with no fonts and no default; SetFonts fills both later.
  InitPick(store, add, id, key, nameId, {}, std::nullopt, inlineValue);
}

void COptionFontPick::SetFonts(const std::vector<std::u16string>& fonts, const std::u16string& systemFace) {
  std::vector<Choice> choices;
  for (const auto& f : fonts) choices.push_back({0, f, 0});
  SetChoices(std::move(choices));
  // Decided before default_ is replaced: an option that was unset or followed the old default
  // moves to the new system face, while a picked font stays even if it is no longer listed.
  bool wasDefault = !value_ || (default_ && plat::EqualNoCase(*value_, *default_));
  default_ = systemFace;
  if (wasDefault) value_ = systemFace;
}

// ---- COptionDate ----

void COptionDate::InitDate(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                           double defaultDate, std::u16string noneText, bool noneAllowed, std::u16string datePicture,
                           std::u16string secondPicture) {
  value_ = default_ = defaultDate;
  noneText_ = std::move(noneText);
  noneAllowed_ = noneAllowed;
  datePicture_ = std::move(datePicture);
  secondPicture_ = std::move(secondPicture);
  InitHead(store, add, id, key, nameId);
}

bool COptionDate::FromVariant(const COptionValue& v) {
  double d;
  if (v.type == COptionValue::Type::Text) {
    auto parsed = TextToDouble(v.text);
    if (!parsed) return false;
    d = *parsed;
  } else if (v.type == COptionValue::Type::Date) {
    d = v.date;
  } else if (v.type == COptionValue::Type::Number) {
    d = v.number;
  } else {
    return false;
  }
  // Anything not strictly between 0 and 401768, NaN included, is stored as kNoDate instead of
  // being refused.
  if (!(d > 0 && d < 401768)) d = kNoDate;
  value_ = d;
  return true;
}

std::u16string COptionDate::ValueText() const {
  // The no-date value and dates FromOleDate cannot convert both show the none text.
  if (value_ == kNoDate) return noneText_;
  plat::LocalTime t;
  if (!plat::FromOleDate(value_, t)) return noneText_;
  auto info = plat::locale::Current();
  return plat::locale::FormatDatePicture(t, info->shortDate, *info);
}

std::u16string COptionDate::PictureText(bool withSecond) const {
  if (value_ == kNoDate) return noneText_;
  plat::LocalTime t;
  if (!plat::FromOleDate(value_, t)) return noneText_;
  auto info = plat::locale::Current();
  std::u16string out = plat::locale::FormatDatePicture(t, datePicture_, *info);
  // The second picture's text is appended straight after the first, with no separator added here.
  if (withSecond && !secondPicture_.empty()) out += plat::locale::FormatDatePicture(t, secondPicture_, *info);
  return out;
}

// ---- COptionTime ----

void COptionTime::InitTime(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                           std::uint32_t defaultMinutes, std::u16string noneText, bool noneAllowed, int longNameId) {
  value_ = default_ = defaultMinutes;
  noneText_ = std::move(noneText);
  noneAllowed_ = noneAllowed;
  // Registration waits until the long name is set, as with colours.
  InitHead(store, false, id, key, nameId);
  if (longNameId) longName_ = Text(longNameId);
  if (add && store) store->AddOption(this);
}

bool COptionTime::FromVariant(const COptionValue& v) {
  std::uint32_t n;
  if (v.type == COptionValue::Type::Text) {
    auto s = TextToSigned(v.text);
    if (!s || *s < 0) return false;
    // Text above 1439, the last minute of a day, becomes 720 rather than being refused; negative
    // text is refused.
    n = *s > 1439 ? 720 : static_cast<std::uint32_t>(*s);
  } else if (v.type == COptionValue::Type::Number) {
    n = v.number;
  } else {
    return false;
  }
  // The same limit applies to numbers, so 1440 becomes 720, which TimeOfDayText shows as hour 12,
  // minute 0.
  value_ = n > 1439 ? 720 : n;
  return true;
}

std::u16string COptionTime::ValueText() const {
  if (isNone_) return noneText_;
  return TimeOfDayText(value_);
}

// ---- COptionDuration ----

void COptionDuration::InitDuration(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                                   std::uint32_t defaultMinutes, std::u16string noneText, bool noneAllowed,
                                   int longNameId, std::uint32_t maximum) {
  value_ = default_ = defaultMinutes;
  noneText_ = std::move(noneText);
  noneAllowed_ = noneAllowed;
  maximum_ = maximum;
  InitHead(store, false, id, key, nameId);
  if (longNameId) longName_ = Text(longNameId);
  if (add && store) store->AddOption(this);
}

bool COptionDuration::FromVariant(const COptionValue& v) {
  std::uint32_t n;
  if (v.type == COptionValue::Type::Text) {
    auto s = TextToSigned(v.text);
    if (!s || *s < 0) return false;
    // Values above maximum_ are clamped to it rather than refused, for text and numbers alike; any
    // accepted value also clears the none state.
    n = *s > maximum_ ? maximum_ : static_cast<std::uint32_t>(*s);
  } else if (v.type == COptionValue::Type::Number) {
    n = v.number;
  } else {
    return false;
  }
  value_ = n > maximum_ ? maximum_ : n;
  isNone_ = false;
  return true;
}

std::u16string COptionDuration::ValueText() const {
  // Otherwise the largest exact unit wins: multiples of 10080 minutes, then of 1440, then of 60,
  // else plain minutes. For example, 2880 gives count 2 with id 507, 90 gives 90 with id 500, and
  // 60 gives 1 with id 503.
  if (isNone_) return Text(723);
  std::uint32_t m = value_;
  std::uint32_t count;
  int unit;
  // Zero would pass every divisibility test, so it is handled first and shows count 0 with id 500.
  if (m == 0) { count = 0; unit = 500; }
  else if (m % 10080 == 0) { count = m / 10080; unit = count == 1 ? 504 : 505; }
  else if (m % 1440 == 0) { count = m / 1440; unit = count == 1 ? 506 : 507; }
  else if (m % 60 != 0) { count = m; unit = count == 1 ? 501 : 500; }
  else { count = m / 60; unit = count == 1 ? 503 : 502; }
  std::u16string unitText = Text(unit);
  // String 508 sets the order: a text starting with '0' puts the unit before the count; anything
  // else, an empty text included, puts the count first.
  std::u16string order = Text(508);
  if (!order.empty() && order[0] == u'0')
    return plat::PrintToString(u"%s %d", unitText.c_str(), static_cast<int>(count));
  return plat::PrintToString(u"%d %s", static_cast<int>(count), unitText.c_str());
}

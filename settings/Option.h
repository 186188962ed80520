// Options: typed values with a key, a label, a default and an optional list of
// choices. A store (COptionStore, OptionStore.h) holds them in order and files
// them; the option list window draws and edits any option through the virtual
// operations below, so a settings page only lists which options it shows.
//
// What the option list window will call (the window side is not built here):
//   - the value text of the row: ValueText() (GetChoiceText(-1) for list kinds,
//     the value for texts, the time/duration/date texts for those kinds);
//   - a tap or the left/right keys on a list kind: SelectNext / SelectPrevious;
//   - the choice dialog: GetChoiceCount, GetChoiceText (index), GetCurrentIndex,
//     SelectIndex;
//   - the editors of kinds 4, 6/7, 8, 15, 16, 17 (colour, text, pick, date,
//     time, duration) read and write through ToVariant / FromVariant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class COptionStore;

// The value of an option in transfer: an unsigned 32-bit number, a text or a date.
struct COptionValue {
  enum class Type { Empty, Number, Text, Date };
  Type type = Type::Empty;
  std::uint32_t number = 0;
  std::u16string text;
  double date = 0;

  static COptionValue Number(std::uint32_t n) { COptionValue v; v.type = Type::Number; v.number = n; return v; }
  static COptionValue Text(std::u16string t) { COptionValue v; v.type = Type::Text; v.text = std::move(t); return v; }
  static COptionValue Date(double d) { COptionValue v; v.type = Type::Date; v.date = d; return v; }
};

// Conversions of the variant kind: text to a 32-bit number ("-1" is all bits
// set; blanks around the number allowed; anything else refused).
std::optional<std::uint32_t> TextToNumber(std::u16string_view text);
std::optional<std::int64_t> TextToSigned(std::u16string_view text);
std::optional<double> TextToDouble(std::u16string_view text);

// Kind codes: which editor opens and how the value text is drawn.
enum OptionKind : int {
  kKindNumber = 2,
  kKindYesNo = 3,
  kKindColor = 4,
  kKindText = 6,
  kKindTextLocation = 7,
  kKindPick = 8,
  kKindDate = 15,
  kKindTime = 16,
  kKindDuration = 17,
};

constexpr std::size_t kOptionKeyMax = 31;
constexpr double kNoDate = 949998.0;

class COption {
 public:
  virtual ~COption() = default;
  COption(const COption&) = delete;
  COption& operator=(const COption&) = delete;

  virtual int GetChoiceCount() const { return choiceCount_; }
  virtual bool IsDefault() const = 0;
  virtual void ResetToDefault() = 0;
  virtual int SelectNext() { return 0; }
  virtual int SelectPrevious() { return 0; }
  virtual int GetChoiceTextLength(int index) const;
  // Copies the choice text (index -1: the current one) cut to size - 1
  // characters and terminated; returns the length copied, 0 on failure.
  int GetChoiceText(int index, char16_t* buffer, int size) const;
  virtual int GetCurrentIndex() const { return 0; }
  virtual bool SelectIndex(int index) { return true; }
  virtual COptionValue ToVariant() const = 0;
  virtual bool FromVariant(const COptionValue& value) = 0;

  // The choice text as a string; nullopt when there is none (failure).
  virtual std::optional<std::u16string> ChoiceText(int index) const { return std::nullopt; }
  // The text the option list shows for the current value (empty for colours).
  virtual std::u16string ValueText() const;

  int Kind() const { return kind_; }
  COptionValue::Type TransferType() const { return transferType_; }
  int Id() const { return id_; }
  const std::u16string& Key() const { return key_; }
  const std::u16string& Name() const { return name_; }
  const std::optional<std::u16string>& LongName() const { return longName_; }
  COptionStore* Store() const { return store_; }
  bool Inline() const { return inline_; }
  bool Compact() const { return compact_; }
  bool OwnAction() const { return ownAction_; }
  bool ReadOnly() const { return readOnly_; }
  void SetOwnAction(bool on) { ownAction_ = on; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  void SetName(std::u16string name) { name_ = std::move(name); }
  void SetLongName(std::optional<std::u16string> name) { longName_ = std::move(name); }

 protected:
  COption(int kind, COptionValue::Type transfer) : kind_(kind), transferType_(transfer) {}
  // The shared head of every initialiser: fields, then AddOption when asked.
  void InitHead(COptionStore* store, bool add, int id, std::u16string_view key, int nameId);
  // A text by string id through the store's texts (empty when missing).
  std::u16string Text(int stringId) const;

  int kind_;
  COptionValue::Type transferType_;
  int id_ = 0;
  std::u16string key_;
  std::u16string name_;
  std::optional<std::u16string> longName_;
  int choiceCount_ = 1;
  COptionStore* store_ = nullptr;
  bool inline_ = false;
  bool compact_ = false;
  bool ownAction_ = false;
  bool readOnly_ = false;
};

// A 32-bit number with a list of choices or a range of values.
class COptionDword : public COption {
 public:
  struct Choice {
    std::uint32_t value = 0;
    int stringId = 0;
    std::u16string text;
  };
  COptionDword() : COption(kKindNumber, COptionValue::Type::Number) {}

  void InitRange(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                 std::uint32_t minimum, std::uint32_t maximum, std::uint32_t defaultValue, bool inlineValue);
  void InitList(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                std::vector<Choice> choices, std::uint32_t defaultValue, bool inlineValue);
  // A list whose choice texts are the given format (a string id) filled with the value.
  void SetChoiceFormat(int formatStringId) { choiceFormatId_ = formatStringId; }

  bool IsDefault() const override { return value_ == default_; }
  void ResetToDefault() override { value_ = default_; }
  int SelectNext() override;
  int SelectPrevious() override;
  int GetCurrentIndex() const override;
  bool SelectIndex(int index) override;
  COptionValue ToVariant() const override { return COptionValue::Number(value_); }
  bool FromVariant(const COptionValue& value) override;
  std::optional<std::u16string> ChoiceText(int index) const override;

  virtual std::uint32_t GetValue() const { return value_; }
  virtual std::uint32_t GetDefault() const { return default_; }
  void SetValue(std::uint32_t value) { value_ = value; }
  // The value of choice index (0 .. count - 1); nullopt outside.
  std::optional<std::uint32_t> ChoiceValue(int index) const;
  bool IsRange() const { return isRange_; }

 protected:
  std::uint32_t value_ = 0;
  std::uint32_t default_ = 0;
  bool isRange_ = false;
  std::uint32_t minimum_ = 0;
  std::uint32_t maximum_ = 0;
  std::vector<Choice> choices_;
  int choiceFormatId_ = 0;
};

// A weekday (0 Sunday .. 6 Saturday) among a mask of offered days.
class COptionDayOfWeek : public COptionDword {
 public:
  void InitDays(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                unsigned mask, std::uint32_t defaultValue, bool abbreviated, bool inlineValue);
  std::optional<std::u16string> ChoiceText(int index) const override;

 private:
  bool abbreviated_ = false;
};

class COptionYesNo : public COption {
 public:
  struct Label {
    int stringId;
    std::uint32_t value;
  };
  static const Label kStandardLabels[2];  // {400, 1}, {401, 0}
  static const Label kOtherLabels[2];     // {402, 1}, {403, 0}

  COptionYesNo() : COption(kKindYesNo, COptionValue::Type::Number) { choiceCount_ = 2; }
  void InitYesNo(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                 bool defaultValue, bool inlineValue);
  void SetLabels(const Label* labels) { labels_ = labels; }

  bool IsDefault() const override { return value_ == default_; }
  void ResetToDefault() override { value_ = default_; }
  int SelectNext() override;
  int SelectPrevious() override;
  int GetCurrentIndex() const override;
  bool SelectIndex(int index) override;
  COptionValue ToVariant() const override { return COptionValue::Number(value_); }
  bool FromVariant(const COptionValue& value) override;
  std::optional<std::u16string> ChoiceText(int index) const override;

  std::uint32_t GetValue() const { return value_; }
  bool IsYes() const { return value_ != 0; }
  void SetValue(std::uint32_t value) { value_ = value; }

 private:
  const Label* labels_ = kStandardLabels;
  std::uint32_t value_ = 0;
  std::uint32_t default_ = 0;
};

// A colour reference 0x00BBGGRR; filed as "00rrggbb".
class COptionColor : public COption {
 public:
  COptionColor() : COption(kKindColor, COptionValue::Type::Number) {}
  void InitColor(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                 std::uint32_t defaultColour, int groupId);

  bool IsDefault() const override { return value_ == default_; }
  void ResetToDefault() override { value_ = default_; }
  COptionValue ToVariant() const override { return COptionValue::Number(value_); }
  bool FromVariant(const COptionValue& value) override;
  std::u16string ValueText() const override { return {}; }

  std::uint32_t GetValue() const { return value_; }
  std::uint32_t GetDefault() const { return default_; }
  void SetValue(std::uint32_t colour) { value_ = colour & 0x00FFFFFFu; }

 private:
  std::uint32_t value_ = 0;
  std::uint32_t default_ = 0;
};

class COptionText : public COption {
 public:
  COptionText() : COption(kKindText, COptionValue::Type::Text) {}
  void InitText(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                std::optional<std::u16string> defaultText, bool locationStyle, bool inlineValue);

  bool IsDefault() const override;
  void ResetToDefault() override { value_ = default_; }
  int GetChoiceTextLength(int index) const override;
  COptionValue ToVariant() const override { return COptionValue::Text(value_.value_or(u"")); }
  bool FromVariant(const COptionValue& value) override;
  std::optional<std::u16string> ChoiceText(int index) const override { return value_.value_or(u""); }
  // The value with line breaks shown as full stops (one row of the list).
  std::u16string ValueText() const override;

  const std::optional<std::u16string>& Value() const { return value_; }
  const std::optional<std::u16string>& Default() const { return default_; }
  void SetValue(std::optional<std::u16string> text) { value_ = std::move(text); }

 private:
  std::optional<std::u16string> value_;
  std::optional<std::u16string> default_;
};

class COptionTextPick : public COption {
 public:
  struct Choice {
    int stringId = 0;
    std::u16string text;
    std::uint32_t data = 0;
  };
  COptionTextPick() : COption(kKindPick, COptionValue::Type::Text) {}
  void InitPick(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                std::vector<Choice> choices, std::optional<std::u16string> defaultText, bool inlineValue);

  bool IsDefault() const override;
  void ResetToDefault() override { value_ = default_; }
  int SelectNext() override;
  int SelectPrevious() override;
  int GetCurrentIndex() const override;
  bool SelectIndex(int index) override;
  COptionValue ToVariant() const override { return COptionValue::Text(value_.value_or(u"")); }
  bool FromVariant(const COptionValue& value) override;
  std::optional<std::u16string> ChoiceText(int index) const override;

  virtual std::optional<std::u16string> GetValue() const { return value_; }
  virtual std::optional<std::u16string> GetDefault() const { return default_; }
  virtual std::uint32_t GetChoiceData() const;
  void SetValue(std::optional<std::u16string> text) { value_ = std::move(text); }

 protected:
  void SetChoices(std::vector<Choice> choices);
  std::optional<std::u16string> default_;
  std::optional<std::u16string> value_;
  std::vector<Choice> choices_;
};

// The installed fonts; the default is the system font's face name.
class COptionFontPick : public COptionTextPick {
 public:
  void InitFont(COptionStore* store, bool add, int id, std::u16string_view key, int nameId, bool inlineValue);
  // The installed font names in the program's font list order, and the system face.
  void SetFonts(const std::vector<std::u16string>& fonts, const std::u16string& systemFace);
};

class COptionDate : public COption {
 public:
  COptionDate() : COption(kKindDate, COptionValue::Type::Date) {}
  void InitDate(COptionStore* store, bool add, int id, std::u16string_view key, int nameId, double defaultDate,
                std::u16string noneText, bool noneAllowed, std::u16string datePicture, std::u16string secondPicture);

  bool IsDefault() const override { return value_ == default_; }
  void ResetToDefault() override { value_ = default_; }
  COptionValue ToVariant() const override { return COptionValue::Date(value_); }
  bool FromVariant(const COptionValue& value) override;
  // The none text for the no-date value, else the locale's short date.
  std::u16string ValueText() const override;
  // The date through the option's pictures (datePicture, then secondPicture when asked).
  std::u16string PictureText(bool withSecond) const;

  double GetValue() const { return value_; }
  void SetValue(double date) { value_ = date; }
  bool NoneAllowed() const { return noneAllowed_; }

 private:
  double value_ = kNoDate;
  double default_ = kNoDate;
  bool noneAllowed_ = false;
  std::u16string datePicture_, secondPicture_, noneText_;
};

class COptionTime : public COption {
 public:
  COptionTime() : COption(kKindTime, COptionValue::Type::Number) {}
  void InitTime(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                std::uint32_t defaultMinutes, std::u16string noneText, bool noneAllowed, int longNameId);

  bool IsDefault() const override { return value_ == default_; }
  void ResetToDefault() override { value_ = default_; }
  COptionValue ToVariant() const override { return COptionValue::Number(value_); }
  bool FromVariant(const COptionValue& value) override;
  std::u16string ValueText() const override;

  std::uint32_t GetValue() const { return value_; }
  void SetValue(std::uint32_t minutes) { value_ = minutes > 1439 ? 720 : minutes; isNone_ = false; }
  bool IsNone() const { return isNone_; }
  void SetNone(bool none) { isNone_ = none && noneAllowed_; }
  bool NoneAllowed() const { return noneAllowed_; }

 private:
  std::uint32_t value_ = 0;
  std::uint32_t default_ = 0;
  bool noneAllowed_ = false;
  bool isNone_ = false;
  std::u16string noneText_;
};

class COptionDuration : public COption {
 public:
  COptionDuration() : COption(kKindDuration, COptionValue::Type::Number) {}
  void InitDuration(COptionStore* store, bool add, int id, std::u16string_view key, int nameId,
                    std::uint32_t defaultMinutes, std::u16string noneText, bool noneAllowed, int longNameId,
                    std::uint32_t maximum);

  bool IsDefault() const override { return value_ == default_; }
  void ResetToDefault() override { value_ = default_; }
  COptionValue ToVariant() const override { return COptionValue::Number(value_); }
  bool FromVariant(const COptionValue& value) override;
  std::u16string ValueText() const override;

  std::uint32_t GetValue() const { return value_; }
  std::uint32_t Maximum() const { return maximum_; }
  void SetValue(std::uint32_t minutes) { value_ = minutes > maximum_ ? maximum_ : minutes; isNone_ = false; }
  bool IsNone() const { return isNone_; }
  void SetNone(bool none) { isNone_ = none && noneAllowed_; }
  bool NoneAllowed() const { return noneAllowed_; }

 private:
  std::uint32_t value_ = 0;
  std::uint32_t default_ = 0;
  bool isNone_ = false;
  std::u16string noneText_;
  bool noneAllowed_ = false;
  std::uint32_t maximum_ = 0;
};

/*
 * Builds the chooser's choices by formatting one sample date with the picture of each type in a
 * table, and writes a picture back to the date option only when the user moved the choice. Init
 * must run before WriteBack. WriteBack rebuilds the picture from the chosen row's data, which
 * holds the type number, so the option receives a built picture rather than the text shown in the
 * row.
 */
#include "settings/pages/DatePictureChooser.h"

#include "platform/time/Time.h"
#include "views/DateTimeFormat.h"

namespace {

// A type that BuildDatePicture refuses yields an empty picture, and WriteBack then leaves the
// option alone.
std::u16string PictureOf(int type) {
  std::u16string picture;
  if (!BuildDatePicture(type, picture, false, false)) picture.clear();
  return picture;
}

}  // namespace

const std::vector<int>& CDatePictureChooser::Types(Table table) {
  static const std::vector<int> title = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  static const std::vector<int> day = {28, 20, 50, 26, 30, 23, 53, 31, 22, 52, 34, 38, 56, 36, 40, 58,
                                       29, 21, 51, 27, 32, 25, 55, 33, 24, 54, 35, 39, 57, 37, 41, 59};
  return table == Table::kTitleDates ? title : day;
}

double CDatePictureChooser::SampleDate(double today) {
  // Dropping the fraction keeps only the day. A day of the month from 1 to 12 moves on 12 days, so
  // the 5th becomes the 17th and cannot be read as a month.
  double day = static_cast<double>(static_cast<long long>(today));
  plat::LocalTime t;
  if (plat::FromOleDate(day, t) && t.day < 13) day += 12;
  return day;
}

bool CDatePictureChooser::Init(COptionText* dateOption, Table table, std::u16string name, double today) {
  target_ = dateOption;
  if (!target_) return false;
  sample_ = SampleDate(today);
  std::vector<COptionTextPick::Choice> choices;
  for (int type : Types(table)) {
    const std::u16string picture = PictureOf(type);
    choices.push_back({0, FormatDate(sample_, picture, false, false), static_cast<std::uint32_t>(type)});
  }
  // The option's own picture is formatted the same way, so a picture that no type produces still
  // appears as the opening value, and WriteBack compares against it.
  opened_ = FormatDate(sample_, target_->Value().value_or(u""), false, false);
  pick_.InitPick(nullptr, false, static_cast<int>(kRowDatePicture), u"", 0, std::move(choices), opened_,
                 true);
  pick_.SetName(std::move(name));
  return true;
}

bool CDatePictureChooser::WriteBack() {
  if (!target_) return false;
  const std::u16string now = pick_.GetValue().value_or(u"");
  if (now == opened_) return false;  // the user left the choice alone
  const std::u16string picture = PictureOf(static_cast<int>(pick_.GetChoiceData()));
  if (picture.empty()) return false;
  target_->SetValue(picture);
  return true;
}

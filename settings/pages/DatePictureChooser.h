// The date picture chooser of the Agenda, Week and Month pages: a page-local
// pick (row id 9999, no store) whose choices are a sample date formatted with
// the picture of each picture type of a table, so the user picks by how the
// date will look. The sample is today, with 12 added to its day when the day
// is below 13, so that day and month can be told apart.
//
// The date option keeps its own picture unless the user changed the choice:
// a picture that no type produces (one typed into the settings file, or by a
// tool) survives opening and closing the page in any way, Back included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/Option.h"

inline constexpr std::uint32_t kRowDatePicture = 9999;

class CDatePictureChooser {
 public:
  enum class Table { kTitleDates, kDayDates };
  // The picture types of a table, in the order shown.
  static const std::vector<int>& Types(Table table);
  // The sample date for a day (OLE date): day below 13 moves 12 days on.
  static double SampleDate(double today);

  // Makes the chooser for the date option (a text option holding a picture).
  // False when there is no such option.
  bool Init(COptionText* dateOption, Table table, std::u16string name, double today);
  COptionTextPick& Option() { return pick_; }
  COptionText* Target() const { return target_; }
  // After the page has ended: when the choice differs from the one the page
  // opened with, the chosen type's picture becomes the option's text. True
  // when it was written.
  bool WriteBack();

 private:
  COptionText* target_ = nullptr;
  COptionTextPick pick_;
  double sample_ = 0;
  std::u16string opened_;  // the chooser's value when the page opened
};

// The colour scheme: 54 named colours in a store of their own, backed by
// "daymirecolors.dat" in the program folder (no header lines; every colour
// written as "00rrggbb").
#pragma once

#include <array>
#include <functional>
#include <string>

#include "settings/OptionStore.h"

class CColorScheme : public COptionStore {
 public:
  static constexpr int kColorCount = 54;

  CColorScheme();
  // Path, writeAll and the 54 colours with their defaults and labels (no Load).
  void SetUp(const std::u16string& path);

  // The colour reference (0x00BBGGRR) of a key; black when the key is unknown.
  std::uint32_t Colour(std::u16string_view key) const;
  COptionColor& At(int index) { return colours_[static_cast<size_t>(index)]; }

  // Reads another scheme file (a theme) over the defaults, then points the
  // scheme back at its own file. False for an absent or empty path, and for a
  // file that is missing, unreadable or not a colour file: the colours then
  // stay as they were (and the log says why).
  bool LoadColourFile(const std::u16string& path);

  // Told the value of "Contact.Event" whenever the scheme was loaded from a
  // file (the category store keeps its own copy of that colour).
  void SetEventColourSink(std::function<void(std::uint32_t)> sink) { eventSink_ = std::move(sink); }
  // Loads the own file and passes the event colour on.
  bool LoadScheme();
  void PassEventColour() const;

 private:
  std::array<COptionColor, kColorCount> colours_;
  std::u16string ownPath_;
  std::function<void(std::uint32_t)> eventSink_;
};

/*
 * Builds the colour options from a fixed table, one COptionColor per row in table order. SetUp
 * must run before any lookup or load. Colour reads under a read lock because other threads read
 * while the window thread reloads. LoadScheme and a successful LoadColourFile both pass the
 * Contact.Event colour to eventSink_ afterwards. LoadColourFile reads a foreign file and restores
 * a byte snapshot of the scheme when that file is refused.
 */
#include "appearance/ColorScheme.h"

#include "base/Log.h"
#include "platform/locale/Locale.h"
#include "platform/text/Print.h"

namespace {

struct ColourRow {
  const char16_t* key;
  int id;
  int name;   // string id; 4205/4207 with a weekday below
  int group;
  std::uint32_t rgb;  // 0xRRGGBB
  int weekday;        // -1, or 6 Saturday / 0 Sunday: the name gets the day in parentheses
};

// The row count must equal kColorCount, and row i configures colours_[i].
constexpr ColourRow kColours[CColorScheme::kColorCount] = {
    {u"Appt", 9999, 668, 0, 0x254F81, -1},
    {u"Appt.Busy", 1000, 444, 1000, 0xFF6E6E, -1},
    {u"Appt.Free", 1001, 445, 1000, 0xFF9600, -1},
    {u"Appt.Tentative", 1002, 447, 1000, 0x5470FF, -1},
    {u"Appt.OutOfOffice", 1003, 446, 1000, 0xE466FF, -1},
    {u"Appt.TodayPast", 1004, 535, 1000, 0xBCBCBC, -1},
    {u"Task.Normal", 9999, 472, 0, 0x254F81, -1},
    {u"Task.Overdue", 9999, 469, 0, 0xFF6E6E, -1},
    {u"Task.Undated", 9999, 470, 0, 0xFF9600, -1},
    {u"Task.Future", 9999, 471, 0, 0xE466FF, -1},
    {u"Task.Complete", 9999, 476, 0, 0x64DC6F, -1},
    {u"Contact.Event", 9999, 852, 0, 0x254F81, -1},
    {u"Opt.TitleBar1", 9999, 464, 0, 0xFF9600, -1},
    {u"Opt.TitleBar2", 9999, 465, 0, 0xFFE4C6, -1},
    {u"Opt.TitleBarTxt", 9999, 466, 0, 0x814C00, -1},
    {u"TimeStat.Border", 9999, 2200, 2301, 0x000000, -1},
    {u"TimeStat.Bkgd", 9999, 453, 2301, 0xFFFFFF, -1},
    {u"TimeStat.WorkHours", 9999, 2202, 2301, 0xFFE8A3, -1},
    {u"TimeStat.Divisions", 9999, 2201, 2301, 0x254F81, -1},
    {u"Week.BkgdSel", 9999, 4200, 1301, 0xFFCCA3, -1},
    {u"Week.BkgdToday", 9999, 4201, 1301, 0xFFE8A3, -1},
    {u"Week.BkgdWkDay", 9999, 4202, 1301, 0xF0FDFF, -1},
    {u"Week.BkgdWkEnd", 9999, 4203, 1301, 0x8CCBF5, -1},
    {u"Week.Border", 9999, 2200, 1301, 0x254F81, -1},
    {u"Week.Date", 9999, 4205, 1301, 0xF0FDFF, -1},
    {u"List.Bkgd", 9999, 453, 750, 0xFFFCEA, -1},
    {u"List.HighlightBkgd", 9999, 4200, 750, 0xFFCCA3, -1},
    {u"List.HighlightBox", 9999, 4212, 750, 0xA48369, -1},
    {u"List.Header", 9999, 4219, 750, 0x254F81, -1},
    {u"List.HeaderHighlight", 9999, 4218, 750, 0xFFCCA3, -1},
    {u"List.HeaderBox", 9999, 4220, 750, 0x254F81, -1},
    {u"List.Date", 9999, 4207, 750, 0xF0FDFF, -1},
    {u"List.DateHighlight", 9999, 4221, 750, 0xA48369, -1},
    {u"List.Separators", 9999, 4213, 750, 0xD9D9D9, -1},
    {u"Month.HeaderBkgd", 9999, 4223, 1302, 0x254F81, -1},
    {u"Month.Border", 9999, 2200, 1302, 0x254F81, -1},
    {u"Month.Bkgd", 9999, 453, 1302, 0xF0FDFF, -1},
    {u"Month.BkgdAlt", 9999, 2204, 1302, 0x8CCBF5, -1},
    {u"Month.BkgdSel", 9999, 4200, 1302, 0xFFCCA3, -1},
    {u"Month.BkgdToday", 9999, 4201, 1302, 0xFFE8A3, -1},
    {u"Month.DateWeek", 9999, 4222, 1302, 0x254F81, -1},
    {u"Month.DateSat", 9999, 4205, 1302, 0x842D2D, 6},
    {u"Month.DateSun", 9999, 4205, 1302, 0x842D2D, 0},
    {u"Month.DateSel", 9999, 4215, 1302, 0x814C00, -1},
    {u"Month.HeaderWeek", 9999, 4224, 1302, 0xF0FDFF, -1},
    {u"Month.HeaderSat", 9999, 4207, 1302, 0xFFE27D, 6},
    {u"Month.HeaderSun", 9999, 4207, 1302, 0xFFE27D, 0},
    {u"Prv.Text", 9999, 4206, 4209, 0x254F81, -1},
    {u"Prv.Headers", 9999, 4207, 4209, 0x812525, -1},
    {u"Prv.Links", 9999, 4208, 4209, 0x812525, -1},
    {u"Prv.Bkgd", 9999, 453, 4209, 0xFFFCEA, -1},
    {u"Contacts.Name", 9999, 13100, 1307, 0x254F81, -1},
    {u"Contacts.Info", 9999, 13101, 1307, 0x254F81, -1},
    {u"Contacts.PicListBkgd", 9999, 13102, 1307, 0x254F81, -1},
};

// Swaps the red and blue bytes: 0x112233 becomes 0x332211.
constexpr std::uint32_t ToColourRef(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

}  // namespace

CColorScheme::CColorScheme() = default;

void CColorScheme::SetUp(const std::u16string& path) {
  ownPath_ = path;
  SetPath(path);
  SetIdentity(std::nullopt, std::nullopt);
  // Writing every colour makes SaveToBytes a complete snapshot, which LoadColourFile relies on.
  SetWriteAll(1);
  auto locale = plat::locale::Current();
  for (int i = 0; i < kColorCount; ++i) {
    const ColourRow& row = kColours[i];
    COptionColor& c = colours_[static_cast<size_t>(i)];
    c.InitColor(this, false, row.id, row.key, row.name, ToColourRef(row.rgb), row.group);
    if (row.weekday >= 0) {
      // Row weekdays 6 and 0 index dayNames directly. The day name is cut to 32 characters.
      std::u16string day = locale->dayNames[row.weekday].substr(0, 32);
      // Long name "Name (Day)"; the full name below becomes "Group: Name (Day)".
      std::u16string own = plat::PrintToString(u"%s (%s)", NameText(row.name).c_str(), day.c_str());
      c.SetLongName(own);
      c.SetName(plat::PrintToString(u"%s: %s", NameText(row.group).c_str(), own.c_str()));
    }
    AddOption(&c);
  }
}

std::uint32_t CColorScheme::Colour(std::u16string_view key) const {
  // The views' load and paint threads read colours while the window thread
  // may load the scheme again (a reload, a theme).
  const auto lock = ReadLock();
  COption* o = FindByKey(key);
  // A missing key and black both return 0, so callers cannot tell them apart.
  if (!o || o->Kind() != kKindColor) return 0;
  return static_cast<COptionColor*>(o)->GetValue();
}

void CColorScheme::PassEventColour() const {
  if (eventSink_) eventSink_(Colour(u"Contact.Event"));
}

bool CColorScheme::LoadScheme() {
  bool loaded = Load();
  // The sink is told even when the load fails, with whatever colour is current.
  PassEventColour();
  return loaded;
}

bool CColorScheme::LoadColourFile(const std::u16string& path) {
  if (path.empty()) return false;
  // Every colour is written (writeAll), so these bytes bring the scheme back
  // whole when the file turns out not to be a colour file.
  const std::string before = SaveToBytes();
  SetPath(path);
  // A line that does not convert is skipped like in the own file; a file that
  // is missing, cut short or holds no colour at all is refused.
  const bool loaded = Load() && !(Damaged() && RejectedLines() == 0);
  // The path returns to the own file whether or not the foreign load succeeded, so later saves
  // never go to the foreign file.
  SetPath(ownPath_);
  if (!loaded) {
    ResetById(0);
    // Puts back the snapshot taken before the foreign file was read.
    LoadFromText(before);
    LogFormat(u"%s could not be read as a colour file; the colours are unchanged.", path.c_str());
    return false;
  }
  PassEventColour();
  return true;
}

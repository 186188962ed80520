// A small calendar for the list tests: resources with their own settings,
// colours, image cache and categories, and days built by hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "appearance/ColorScheme.h"
#include "appearance/ImageCache.h"
#include "pim/CategoryRegistry.h"
#include "pim/DayItems.h"
#include "pim/PimConnection.h"
#include "platform/gdi/Gdi.h"
#include "platform/store/Tags.h"
#include "settings/SettingsStore.h"
#include "views/ItemListPainter.h"
#include "views/ViewResources.h"

namespace listtest {

// Monday 9 March 2026 (OLE day number).
inline constexpr double kMonday = 46090.0;
// The painter test expects this colour in the indicator bar of an appointment filed under Work.
inline constexpr plat::gdi::ColorRef kWorkColour = 0x3060C0;

// Resources owns the stores and a CViewResources that holds their addresses. A Resources must
// therefore outlive any painter given &res, and a copy would still point at the original's
// members.
struct Resources {
  Resources() {
    settings.SetUp(u"", u"1.0", CSettingsEnvironment{});
    colours.SetUp(u"");
    categories.Register(u"Work", false);
    categories.SetColour(u"Work", kWorkColour);
    res.settings = &settings;
    res.colours = &colours;
    res.images = &images;
    res.categories = &categories;
    // The string id is ignored, so each view shows its fallback wording, or an empty string for a
    // null fallback.
    res.text = [](std::uint32_t, const char16_t* fallback) {
      return std::u16string(fallback ? fallback : u"");
    };
  }
  CSettingsStore settings;
  CColorScheme colours;
  CImageCache images;
  CCategoryRegistry categories;
  CViewResources res;
};

// Location and categories default to empty; categories takes names as registered, such as "Work".
inline AppointmentPtr MakeAppointment(std::uint32_t id, const char16_t* subject, double start, double end,
                                      const char16_t* location = u"", const char16_t* categories = u"") {
  auto a = std::make_shared<COutlookMobileAppointment>();
  a->id = id;
  a->SetSubject(subject);
  a->SetLocation(location);
  a->start = start;
  a->end = end;
  a->SetCategoryText(categories);
  return a;
}

// Unlike MakeAppointment, this sets the subject field directly, and complete sets the
// kItemComplete flag.
inline TaskPtr MakeTask(std::uint32_t id, const char16_t* subject, double due, bool complete = false) {
  auto t = std::make_shared<COutlookMobileTask>();
  t->id = id;
  t->subject = subject;
  t->dueDate = due;
  t->SetFlag(kItemComplete, complete);
  return t;
}

// The header font is the bold twin of the 12-unit text font. maxLines of 6 is the cap the
// row-height test relies on, and these colours are the ones the paint test reads back pixel by
// pixel.
inline ListDisplayOptions Options(const CViewResources& res) {
  ListDisplayOptions o;
  plat::gdi::FontDesc text;
  text.height = -12;
  plat::gdi::FontDesc header = text;
  header.weight = plat::gdi::kFontWeightBold;
  o.textFont = plat::gdi::Font::Create(text);
  o.plainTextFont = o.textFont;
  o.headerFont = plat::gdi::Font::Create(header);
  o.datePicture = u"dddd, MMMM d";
  o.maxLines = 6;
  o.backgroundColor = 0xFFFFFF;
  o.headerBoxColor = 0x202020;
  o.headerColor = 0xE0E0E0;
  o.headerHighlightColor = 0xC0FFC0;
  o.highlightBoxColor = 0x800000;
  o.highlightBackgroundColor = 0xFFE0E0;
  o.separatorColor = 0x808080;
  o.timeline = false;
  return o;
}

// The stored items of a folder with a subject.
inline std::vector<plat::store::Item> StoredItems(CPimConnection& conn, std::uint32_t folder,
                                                  std::u16string_view subject) {
  std::vector<plat::store::Item> out;
  plat::store::ItemCollection items;
  EXPECT_TRUE(conn.GetFolderItems(folder, nullptr, false, items));
  plat::store::Item item;
  // Indices run from 1 through Count. An item whose fetch fails, or whose subject differs in any
  // way, is left out.
  for (std::size_t i = 1; i <= items.Count(); ++i) {
    if (items.GetItem(i, item).ok() && item.Text(plat::store::tag::kSubject) == subject) out.push_back(item);
  }
  return out;
}

}  // namespace listtest

// The shared font sets: sizes, styles, the East Asian mapping, staleness and
// the title font.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "base/FontSet.h"
#include "platform/device/Device.h"
#include "platform/text/Utf.h"

namespace {

// Builds device facts with equal horizontal and vertical resolution; the defaults describe a 96
// dpi device that is neither East Asian nor a smartphone.
CFontSet::DeviceFacts Facts(int dpi = 96, bool eastAsian = false, bool smartphone = false) {
  CFontSet::DeviceFacts f;
  f.dpiX = dpi;
  f.dpiY = dpi;
  f.eastAsian = eastAsian;
  f.smartphone = smartphone;
  return f;
}

TEST(FontSet, HeightsFollowPointsAtTheDeviceResolution) {
  CFontSet set;
  set.SetDeviceFacts(Facts(96));
  struct Case {
    int size;
    int height;
  } cases[] = {{9, -12}, {8, -10}, {4, -5}, {12, -16}};
  for (const Case& c : cases) {
    auto font = set.GetFont(c.size, 0);
    ASSERT_TRUE(font) << c.size;
    EXPECT_EQ(font->Desc().height, c.height) << c.size;
  }
  CFontSet hi;
  hi.SetDeviceFacts(Facts(192));
  // Doubling the resolution doubles the height: 9 points at 192 dpi is 24.
  EXPECT_EQ(hi.GetFont(9, 0)->Desc().height, -24);
}

TEST(FontSet, SizesOutsideFourToTwelveAndUnknownStylesGiveNone) {
  CFontSet set;
  set.SetDeviceFacts(Facts());
  int line = -1, height = -1;
  // A refused size still writes zero into the line pitch that was passed in.
  EXPECT_FALSE(set.GetFont(3, 0, &line, &height));
  EXPECT_EQ(line, 0);
  EXPECT_FALSE(set.GetFont(13, 0));
  EXPECT_FALSE(set.GetFont(9, 10));
  EXPECT_FALSE(set.GetFont(9, -1));
  // Sizes 4 and 12 are the inclusive bounds, and style 9 is accepted while 10 is refused.
  EXPECT_TRUE(set.GetFont(4, 9));
  EXPECT_TRUE(set.GetFont(12, 0));
}

TEST(FontSet, StylesSetWeightAndDecorations) {
  CFontSet set;
  set.SetDeviceFacts(Facts());
  struct Case {
    int style, weight;
    bool italic, strike, underline;
  } cases[] = {{0, 400, false, false, false}, {1, 700, false, false, false}, {2, 400, true, false, false},
               {3, 400, false, true, false},  {4, 400, true, true, false},   {5, 700, true, false, false},
               {6, 700, false, true, false},  {7, 700, true, true, false},   {8, 400, false, false, true},
               {9, 700, false, false, true},  {20, 700, false, false, false}};
  // Styles 0 to 7 combine bold (weight 700), italic and strike-out; 8 and 9 add underline to
  // normal and bold; 20 is plain bold.
  for (const Case& c : cases) {
    auto f = set.GetFont(9, c.style);
    ASSERT_TRUE(f) << c.style;
    EXPECT_EQ(f->Desc().weight, c.weight) << c.style;
    EXPECT_EQ(f->Desc().italic, c.italic) << c.style;
    EXPECT_EQ(f->Desc().strikeOut, c.strike) << c.style;
    EXPECT_EQ(f->Desc().underline, c.underline) << c.style;
  }
  int line = 0, height = 0;
  auto f = set.GetFont(9, 0, &line, &height);
  const auto& m = f->Metrics();
  EXPECT_EQ(height, m.height);
  // The line pitch is the metric height plus both internal and external leading.
  EXPECT_EQ(line, m.height + m.internalLeading + m.externalLeading);
}

TEST(FontSet, EastAsianInterfaceDropsBoldButStyle20StaysBold) {
  CFontSet set;
  set.SetDeviceFacts(Facts(96, true));
  EXPECT_EQ(set.GetFont(9, 1)->Desc().weight, 400);
  // An East Asian interface maps each bold style to its plain twin, so both lookups return one
  // cached font object, not two equal ones.
  EXPECT_EQ(set.GetFont(9, 1), set.GetFont(9, 0)) << "the same entry";
  EXPECT_EQ(set.GetFont(8, 20)->Desc().weight, 700);
  EXPECT_EQ(set.GetFont(9, 5), set.GetFont(9, 2));
  EXPECT_EQ(set.GetFont(9, 6), set.GetFont(9, 3));
  EXPECT_EQ(set.GetFont(9, 7), set.GetFont(9, 4));
  EXPECT_EQ(set.GetFont(9, 9)->Desc().weight, 700) << "bold underline is not mapped";
  EXPECT_EQ(CFontSet::MapStyle(1, false), 1);
  // MapStyle returns the style used for lookup: 20 gives 1 when the flag is set, and numbers
  // outside the table give -1.
  EXPECT_EQ(CFontSet::MapStyle(20, true), 1);
  EXPECT_EQ(CFontSet::MapStyle(11, false), -1);
}

TEST(FontSet, FactsComeFromTheDeviceProfile) {
  struct Case {
    std::uint16_t lang;
    bool eastAsian;
  } cases[] = {{0x0411, true}, {0x0804, true}, {0x0404, true}, {0x0412, true}, {0x0409, false}, {0x0407, false}};
  for (const Case& c : cases) {
    plat::device::SetLanguage(c.lang);
    // A set made without SetDeviceFacts reads its facts from the device profile when it is
    // constructed, so the language must be set before.
    CFontSet set;
    EXPECT_EQ(set.Facts().eastAsian, c.eastAsian) << std::hex << c.lang;
    EXPECT_EQ(set.GetFont(9, 1)->Desc().weight, c.eastAsian ? 400 : 700) << std::hex << c.lang;
  }
  // Language zero restores the default profile for the tests that follow.
  plat::device::SetLanguage(0);
  CFontSet set;
  EXPECT_EQ(set.Facts().dpiY, plat::device::Current().dpiY);
}

TEST(FontSet, SameFaceWithoutCaseKeepsCachedFontsOtherChangesReplaceThem) {
  CFontSet set;
  set.SetDeviceFacts(Facts());
  set.SetFace(u"Tahoma");
  auto first = set.GetFont(9, 0);
  ASSERT_TRUE(first);
  // The face comparison ignores case and keeps the first spelling, so the cached font survives.
  set.SetFace(u"tahoma");
  EXPECT_EQ(set.GetFont(9, 0), first) << "same face: nothing stale";
  EXPECT_EQ(set.Face(), CeString(u"Tahoma"));

  set.SetFace(u"Courier New");
  auto courier = set.GetFont(9, 0);
  EXPECT_NE(courier, first);
  EXPECT_EQ(courier->Desc().face, u"Courier New");
  EXPECT_EQ(courier->Family(), "DejaVu Sans Mono");
  // Fonts are handed out as shared handles, so a font already returned outlives the cache entry
  // that replaced it.
  EXPECT_EQ(first->Desc().face, u"Tahoma") << "an old handle stays valid";

  set.SetClearType(true);
  auto clear = set.GetFont(9, 0);
  EXPECT_NE(clear, courier);
  EXPECT_EQ(clear->Desc().quality, plat::gdi::kFontQualityClearType);
  set.SetClearType(true);
  // Setting the same ClearType value again leaves the cache untouched.
  EXPECT_EQ(set.GetFont(9, 0), clear) << "no change, no stale fonts";

  // A null face falls back to the system face.
  set.SetFace(nullptr);
  EXPECT_EQ(set.Face(), set.SystemFace());
  EXPECT_EQ(set.GetFont(9, 0)->Desc().face, std::u16string(set.SystemFace().View()));
  // A face longer than the field is cut to 31 characters.
  set.SetFace(u"An Extremely Long Font Face Name That Goes On");
  EXPECT_EQ(set.Face().Length(), 31u);
}

TEST(FontSet, TitleFontByDevice) {
  struct Case {
    CFontSet::DeviceFacts facts;
    int height;
    int weight;
  } cases[] = {
      {Facts(96, false, true), -13, 700},   // Smartphone: 10 points
      {Facts(96), -11, 700},                // 8.5 points below 192 dpi
      {Facts(192), -21, 700},               // 8 points at 192 dpi
      {Facts(96, true), -12, 400},          // East Asian: a rounded 9 points, normal weight
      {Facts(131, true), -16, 400},
  };
  // Each title size follows the note beside its case: 10 points at 96 dpi is 13.33, so -13, and 9
  // points at 131 dpi is 16.375, so -16.
  for (const Case& c : cases) {
    CFontSet set;
    set.SetDeviceFacts(c.facts);
    int height = 0, line = 0;
    auto title = set.TitleFont(&height, &line);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Desc().height, c.height) << c.facts.dpiY;
    EXPECT_EQ(title->Desc().weight, c.weight) << c.facts.dpiY;
    EXPECT_EQ(height, title->Metrics().height);
    EXPECT_GE(line, height);
    set.SetFace(u"Courier New");
    set.SetClearType(true);
    // The title font is built on the first call and kept through later face and ClearType changes.
    EXPECT_EQ(set.TitleFont(), title) << "made once, never stale";
  }
}

// Three painting threads ask for fonts while the main thread keeps changing the face and
// ClearType, so a font can turn stale between its lookup and its use.
TEST(FontSet, PaintThreadsAndFaceChangesTogether) {
  CFontSet set;
  set.SetDeviceFacts(Facts());
  std::vector<std::thread> painters;
  for (int t = 0; t < 3; ++t) {
    painters.emplace_back([&set, t] {
      for (int i = 0; i < 200; ++i) {
        // 4 plus a remainder below 9 spans sizes 4 to 12, the whole valid range, and i % 10 covers
        // styles 0 to 9.
        auto f = set.GetFont(4 + (i + t) % 9, i % 10);
        ASSERT_TRUE(f);
        EXPECT_GT(f->Metrics().height, 0);  // the font stays alive while used
      }
    });
  }
  for (int i = 0; i < 50; ++i) {
    set.SetFace(i % 2 ? u"Tahoma" : u"Courier New");
    set.SetClearType(i % 3 == 0);
  }
  for (auto& p : painters) p.join();
}

TEST(FontList, ListsInstalledFamilies) {
  CFontList* list = InstalledFontList();
  ASSERT_GT(list->Count(), 0);
  // Indexes outside 0 to Count-1 give null.
  EXPECT_EQ(list->FontName(-1), nullptr);
  EXPECT_EQ(list->FontName(list->Count()), nullptr);
  bool dejavu = false;
  for (int i = 0; i < list->Count(); ++i) dejavu |= std::u16string_view(list->FontName(i)) == u"DejaVu Sans";
  EXPECT_TRUE(dejavu);
  // ItemFontSet returns the same object on each call, and it is a different object from the
  // interface set.
  EXPECT_EQ(ItemFontSet(), ItemFontSet());
  EXPECT_NE(ItemFontSet(), InterfaceFontSet());
}

}  // namespace

// The Contacts view's typing and first frame: re-filtering the rows on a
// typed key (letters on a touch device, digits on a keypad device) with 5,000
// and 50,000 contacts, making the rows (names reduced once), and laying out
// and painting the first frame after the list is loaded (the picture strip
// draws pictures decoded before, never decoding at a paint).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "appearance/ColorScheme.h"
#include "pim/ContactList.h"
#include "platform/gdi/Gdi.h"
#include "platform/store/Tags.h"
#include "platform/storegen/Generator.h"
#include "views/ContactListPainter.h"
#include "views/ContactPictureStrip.h"
#include "views/ContactRows.h"
#include "views/KeypadMatch.h"
#include "views/ViewResources.h"

namespace tag = plat::store::tag;

namespace {

std::vector<COutlookMobilePIMItemList::ItemPtr> MakeContacts(int count) {
  static const char16_t* const kFirst[] = {u"Anna", u"Jürgen", u"Zoë",   u"Łucja",
                                           u"Hans", u"Inés",   u"Marta", u"Sven"};
  static const char16_t* const kLast[] = {u"Adler", u"Weiß",  u"Ørsted", u"Ñúñez",
                                          u"Smith", u"Nowak", u"Berg",   u"Dahl"};
  std::vector<COutlookMobilePIMItemList::ItemPtr> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto c = std::make_shared<COutlookMobileContact>();
    c->id = 0x80000000u + static_cast<std::uint32_t>(i);
    const std::u16string name = std::u16string(kLast[i % 8]) + u"-" + std::u16string(kLast[(i / 8) % 8]) +
                                u", " + kFirst[(i / 64) % 8] + u" " + kFirst[(i / 3) % 8];
    c->SetText(tag::kFileAs, name.c_str());
    const std::u16string phone =
        u"+49 170 " + std::u16string(std::to_string(1000000 + i).begin(), std::to_string(1000000 + i).end());
    c->SetText(tag::kMobilePhone, phone.c_str());
    c->defaultCommunication = tag::kMobilePhone;
    out.push_back(std::move(c));
  }
  return out;
}

const CKeypadMap& Letters() {
  static const CKeypadMap map;
  return map;
}
const CKeypadMap& Digits() {
  static const CKeypadMap map = CKeypadMap::ForDevice(true, nullptr);
  return map;
}

void Build(CContactRows& rows, int count) {
  rows.Rebuild(MakeContacts(count), ContactRowOptions{}, [](const COutlookMobilePIMItem&) { return true; });
}

// One typed key over every contact (the widest re-filter), then Backspace.
void BM_TypeFirstKey(benchmark::State& state, const CKeypadMap& map, char16_t key) {
  CContactRows rows(&map);
  Build(rows, static_cast<int>(state.range(0)));
  const char16_t reduced = map.ReduceTyped(key);
  for (auto _ : state) {
    rows.Type(reduced);
    benchmark::DoNotOptimize(rows.ShownCount());
    rows.RemoveLast();
  }
}
BENCHMARK_CAPTURE(BM_TypeFirstKey, letters, Letters(), u'w')
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TypeFirstKey, digits, Digits(), u'9')
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond);

// The third key of "5-8-7" after two typed keys.
void BM_TypeThirdKey(benchmark::State& state) {
  CContactRows rows(&Digits());
  Build(rows, static_cast<int>(state.range(0)));
  rows.Type(u'5');
  rows.Type(u'8');
  for (auto _ : state) {
    rows.Type(u'7');
    benchmark::DoNotOptimize(rows.ShownCount());
    rows.RemoveLast();
  }
}
BENCHMARK(BM_TypeThirdKey)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Making the rows on the load thread: every name and second line reduced once.
void BM_MakeRows(benchmark::State& state) {
  const auto contacts = MakeContacts(static_cast<int>(state.range(0)));
  CContactRows rows(&Letters());
  for (auto _ : state) {
    rows.Rebuild(contacts, ContactRowOptions{}, [](const COutlookMobilePIMItem&) { return true; });
    benchmark::DoNotOptimize(rows.TotalCount());
  }
}
BENCHMARK(BM_MakeRows)->Arg(5000)->Unit(benchmark::kMillisecond);

// The first frame after the list is loaded: layout and paint (240 x 320 and
// 480 x 640), pictures decoded before (the strip only draws them).
void BM_FirstFrame(benchmark::State& state) {
  CColorScheme colours;
  colours.SetUp(u"");
  CViewResources res;
  res.colours = &colours;
  res.dpiX = res.dpiY = static_cast<int>(state.range(1));
  res.text = [](std::uint32_t, const char16_t* fallback) {
    return std::u16string(fallback ? fallback : u"");
  };
  CContactRows rows(&Letters());
  Build(rows, static_cast<int>(state.range(0)));
  const int width = res.dpiX > 96 ? 480 : 240, height = res.dpiX > 96 ? 640 : 320;
  // Twenty pictures, decoded once here as the load does.
  CContactPictureStrip strip;
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 20; ++i) {
    ids.push_back(rows.Shown(i).id);
    strip.SetPicture(ids.back(),
                     plat::store::DemoPortrait(0x50A0F0u + static_cast<std::uint32_t>(i), 0x203040),
                     CContactPictureStrip::CellSize(res.dpiX));
  }
  strip.Order(ids);
  CContactListPainter painter(&res);
  painter.SetStyle(ContactListStyleFrom(res));
  plat::gdi::Bitmap frame(width, height);
  for (auto _ : state) {
    painter.Layout({0, 0, width, height}, rows.ShownCount(), strip.Count());
    strip.Layout(painter.Geometry().strip, painter.Geometry().stripVertical, res);
    plat::gdi::Dc dc(frame);
    painter.Paint(dc, rows, &strip, false);
    benchmark::DoNotOptimize(frame.GetPixel(1, 1));
  }
}
BENCHMARK(BM_FirstFrame)->Args({5000, 96})->Args({5000, 192})->Unit(benchmark::kMillisecond);

}  // namespace

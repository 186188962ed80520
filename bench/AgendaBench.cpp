// One Agenda frame of the list painter at 480x640 (192 dots per inch): five
// days of appointments (with locations, categories, reminders, links) and
// tasks merged into rows, laid out with wrapping and painted into the
// off-screen bitmap that is copied to the window surface.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "appearance/ColorScheme.h"
#include "appearance/ImageCache.h"
#include "pim/CategoryRegistry.h"
#include "pim/DayItems.h"
#include "platform/gdi/Gdi.h"
#include "settings/SettingsStore.h"
#include "views/ItemListPainter.h"
#include "views/RowList.h"
#include "views/ViewResources.h"

namespace {

// A whole day number, so each day starts at midnight; the fractions added below place times within
// the day.
constexpr double kFirstDay = 46090.0;  // a Monday
constexpr int kWidth = 480, kHeight = 640, kDpi = 192;

// res holds pointers to settings, colours, images and categories; as members of the same object
// they live exactly as long as res.
struct AgendaFrame {
  CSettingsStore settings;
  CColorScheme colours;
  CImageCache images;
  CCategoryRegistry categories;
  CViewResources res;
  std::vector<std::unique_ptr<CDayItems>> days;
  RowList rows;
  ListDisplayOptions options;
  // Built with the address of res before the constructor body fills res in.
  CItemListPainter painter{&res};

  AgendaFrame() {
    CSettingsEnvironment env;
    env.verticalDpi = kDpi;
    settings.SetUp(u"", u"1.0", env);
    settings.SetFromText(u"App.IndicatorColors", u"2");
    colours.SetUp(u"");
    categories.Register(u"Work", false);
    categories.SetColour(u"Work", 0x3060C0);
    categories.Register(u"Home", false);
    categories.SetColour(u"Home", 0x30A030);
    res.settings = &settings;
    res.colours = &colours;
    res.images = &images;
    res.categories = &categories;
    res.dpiX = res.dpiY = kDpi;
    // Ignores the id and returns the fallback text, so no language module is needed; a null
    // fallback gives an empty text.
    res.text = [](std::uint32_t, const char16_t* f) { return std::u16string(f ? f : u""); };

    const char16_t* subjects[] = {u"Project meeting about the quarterly figures and the next release",
                                  u"Lunch", u"Call 030 1234567 about the offer", u"Dentist",
                                  u"Review www.example.org/plan with the team", u"Gym"};
    std::uint32_t id = 1;
    for (int d = 0; d < 5; ++d) {
      auto day = std::make_unique<CDayItems>();
      const double date = kFirstDay + d;
      day->Reset(date);
      for (int i = 0; i < 6; ++i) {
        auto a = std::make_shared<COutlookMobileAppointment>();
        a->id = id++;
        a->SetSubject(subjects[i]);
        if (i % 2 == 0) a->SetLocation(u"Room 4");
        // Starts are 1.5 hours apart from 8:00 and each lasts one hour, so the six never overlap.
        // For example, i = 1 gives (8 + 1.5) / 24 ≈ 0.396, which is 9:30.
        a->start = date + (8 + 1.5 * i) / 24;
        a->end = a->start + 1.0 / 24;
        // Cycles 0, 1, 2, 3, 0, 1 over the six appointments.
        a->busyStatus = static_cast<std::uint32_t>(i % 4);
        // Appointments 0 and 3 get Work, the others Home, so both category colours are painted.
        a->SetCategoryText(i % 3 == 0 ? u"Work" : u"Home");
        if (i == 1) a->SetFlag(kItemReminder, true);
        day->AddAppointment(a, false);
        day->EnterBusy(*a);
      }
      for (int i = 0; i < 3; ++i) {
        auto t = std::make_shared<COutlookMobileTask>();
        t->id = id++;
        // Only the first task carries an address; the importances 0, 1 and 2 cover three levels.
        t->subject = i == 0 ? u"Send the report to anna@example.com" : u"Buy milk";
        t->dueDate = date;
        t->importance = static_cast<std::uint32_t>(i);
        day->AddTask(t);
      }
      days.push_back(std::move(day));
    }
    for (auto& day : days) rows.MergeDay(*day, true, true);

    plat::gdi::FontDesc text;
    // 192 * 8 / 72 = 21 pixels after integer division, negated.
    text.height = -(kDpi * 8 / 72);
    plat::gdi::FontDesc header = text;
    header.weight = plat::gdi::kFontWeightBold;
    options.textFont = plat::gdi::Font::Create(text);
    // Both fields share the one font object.
    options.plainTextFont = options.textFont;
    options.headerFont = plat::gdi::Font::Create(header);
    options.datePicture = u"dddd, MMMM d";
    options.indicatorColors = 2;
    options.timeline = true;
    LoadListColours(res, options);
    painter.SetRows(&rows, &options);
  }
};

// A function-local static is built once on first use, so the setup runs outside the timed loops
// and both benchmarks share one painter and its state.
AgendaFrame& Frame() {
  static AgendaFrame frame;
  return frame;
}

// Layout (wrapping every subject) and paint, as after a load.
void BM_AgendaLayoutAndPaint(benchmark::State& state) {
  AgendaFrame& f = Frame();
  plat::gdi::Bitmap surface(kWidth, kHeight);
  plat::gdi::Dc dc(surface);
  const plat::gdi::Rect area{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    // The layout is redone on each pass so that wrapping is part of what is timed; reading a pixel
    // keeps the paint from being optimized away.
    f.painter.Layout(kLayoutRemembered, 0, 0, &area);
    f.painter.Paint(dc, &area);
    benchmark::DoNotOptimize(surface.GetPixel(10, 10));
  }
  state.counters["rows"] = f.rows.Count();
}
BENCHMARK(BM_AgendaLayoutAndPaint)->Unit(benchmark::kMillisecond);

// A repaint of the laid-out list (scrolling, selection moves).
void BM_AgendaPaint(benchmark::State& state) {
  AgendaFrame& f = Frame();
  plat::gdi::Bitmap surface(kWidth, kHeight);
  plat::gdi::Dc dc(surface);
  const plat::gdi::Rect area{0, 0, kWidth, kHeight};
  // Laid out once before timing, so the loop measures only Paint.
  f.painter.Layout(kLayoutRow, 3, 0, &area);
  for (auto _ : state) {
    f.painter.Paint(dc, &area);
    benchmark::DoNotOptimize(surface.GetPixel(10, 10));
  }
}
BENCHMARK(BM_AgendaPaint)->Unit(benchmark::kMillisecond);

}  // namespace

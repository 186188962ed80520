// Every text the Agenda, Week and Month views draw (the Agenda's list is the
// one the Today, Tasks, Contacts and Search views draw too), in the default colours and in
// each theme we ship, measured on the rendered pixels: the text's strongest
// pixel against its background (the commonest colour under the text) reaches
// 4.5:1 in the shipped themes. The default scheme's figures are printed
// beside them (its colours are the program's defaults and stay).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DayViewFixture.h"
#include "appearance/ColorScheme.h"
#include "platform/gdi/Bitmap.h"
#include "platform/text/Utf.h"
#include "views/AgendaView.h"
#include "views/FittedText.h"
#include "views/MonthView.h"
#include "views/ViewManager.h"
#include "views/WeekView.h"

using namespace daytest;
namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

constexpr int kMon = static_cast<int>(kMonday);

double Channel(int v) {
  const double c = v / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(gdi::ColorRef c) {
  return 0.2126 * Channel(gdi::RedOf(c)) + 0.7152 * Channel(gdi::GreenOf(c)) + 0.0722 * Channel(gdi::BlueOf(c));
}

double Contrast(gdi::ColorRef a, gdi::ColorRef b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a drawn text on the picture: its background is the
// commonest colour under it, its colour the pixel that differs most.
double TextContrast(gdi::Bitmap& b, const gdi::Rect& extent) {
  std::map<gdi::ColorRef, int> counts;
  std::vector<gdi::ColorRef> pixels;
  for (int y = std::max(0, extent.top); y < std::min(b.Height(), extent.bottom); ++y)
    for (int x = std::max(0, extent.left); x < std::min(b.Width(), extent.right); ++x) {
      const gdi::ColorRef c = gdi::FromPixel(b.Pixels()[y * b.Width() + x]);
      ++counts[c];
      pixels.push_back(c);
    }
  if (pixels.empty()) return 0;
  gdi::ColorRef background = counts.begin()->first;
  for (const auto& [c, n] : counts)
    if (n > counts[background]) background = c;
  double best = 1;
  for (gdi::ColorRef c : pixels) best = std::max(best, Contrast(c, background));
  return best;
}

struct Scheme {
  const char* name;
  const char16_t* file;  // under the resources' themes folder; null: the defaults
};
const Scheme kSchemes[] = {{"default", nullptr}, {"Ocean", u"Ocean"}, {"Sunset", u"Sunset"}};

class ThemeContrastTest : public DayViewFixture {
 protected:
  void SetUp() override {
    DayViewFixture::SetUp();
    for (int i = 0; i < 8; ++i)
      Add(u"Quarterly planning session", At(kMonday, 8 + i, 0), At(kMonday, 8 + i, 30), u"Work");
    ASSERT_TRUE(r.settings.SetFromText(u"Week.TodayAtTop", u"0"));
    ASSERT_TRUE(r.settings.SetFromText(u"Cal.1stDayOfWeek", u"1"));
    ASSERT_TRUE(r.settings.SetFromText(u"Week.BoxDate", u"ddd M'/'d"));
  }

  bool UseScheme(const Scheme& s) {
    scheme = std::make_unique<CColorScheme>();
    scheme->SetUp(u"");
    if (s.file) {
      // The shipped file, put on the device as a theme's colour file is.
      const std::string name = plat::ToUtf8(s.file);
      std::filesystem::copy_file(std::string(DM_RESOURCE_DIR) + "/themes/" + name + "/colors.dat",
                                 dir.str() + "/" + name + ".dat", std::filesystem::copy_options::overwrite_existing);
      if (!scheme->LoadColourFile(u"\\" + std::u16string(s.file) + u".dat")) return false;
    }
    ViewResources().colours = scheme.get();
    return true;
  }

  void Screen(int width, int height, int dpi) {
    plat::ui::ResetForTests();
    plat::ui::SetInputThread();
    ViewResources().dpiX = ViewResources().dpiY = dpi;
    MakeMain(width, height);
  }

  // The lowest contrast of each kind of text.
  using Table = std::map<std::string, double>;
  void Note(Table& t, const std::string& kind, double ratio) {
    auto it = t.find(kind);
    if (it == t.end() || ratio < it->second) t[kind] = ratio;
  }

  Table Week() {
    Table t;
    CView_Week::SetServices(services);
    CViewManager manager;
    manager.SetParent(main);
    auto view = std::make_unique<CView_Week>();
    manager.AddView(view.get());
    manager.SetOrderFromText(ViewId::kWeek, u"3");
    manager.SetDate(kMonday + 1, false);  // today (Monday) and the selected day differ
    LoadRange(kMon, kMon + 6);
    EXPECT_TRUE(manager.SwitchTo(ViewId::kWeek, false));
    view->Stop();
    view->LoadData();
    const ui::Rect client = ui::ClientRect(view->Handle());
    gdi::Bitmap b(client.Width(), client.Height());
    gdi::Dc dc(b);
    EXPECT_TRUE(view->Paint(dc));
    const WeekLayout layout = view->Layout();
    for (const DrawnText& d : view->DrawnTexts()) {
      const WeekBox& box = layout.boxes[d.tag];
      const int day = view->BoxDay(d.tag);
      const std::string where = day == kMon + 1 ? "selected" : day == kMon ? "today" : "other";
      const bool date = d.extent.top < box.items.top;  // the date line is above the items
      const std::string kind = date ? "week date on Week.Border"
                               : d.text[0] == u'+' ? "week +N on " + where + " box"
                                                   : "week item on " + where + " box";
      Note(t, kind, TextContrast(b, d.extent));
    }
    manager.StopAll();
    view.reset();
    CView_Week::SetServices(AgendaServices{});
    return t;
  }

  Table Month() {
    Table t;
    CView_Month::SetServices({lists.get(), &r.categories, nullptr});
    CViewManager manager;
    manager.SetParent(main);
    auto view = std::make_unique<CView_Month>();
    manager.AddView(view.get());
    manager.SetDate(kMonday + 1, false);
    EXPECT_TRUE(view->Activate(main));
    view->Stop();
    lists->Appointments().RequestRange(view->GetFirstDay(), view->GetLastDay(), nullptr, 0, 0);
    EXPECT_TRUE(lists->Appointments().WaitIdle(20000));
    view->LoadData();
    const ui::Rect client = ui::ClientRect(view->Handle());
    gdi::Bitmap b(client.Width(), client.Height());
    gdi::Dc dc(b);
    EXPECT_TRUE(view->Paint(dc));
    const MonthLayout& layout = view->Painter().Geometry();
    const int first = view->GetFirstDay();
    for (const DrawnText& d : view->Painter().DrawnTexts()) {
      std::string kind;
      if (d.tag >= 0) {
        const int day = first + d.tag;
        const std::string where = day == kMon + 1 ? "selected"
                                  : day == kMon   ? "today"
                                  : (day >= kMon - 8 && day < kMon + 23) ? "month"
                                                                           : "other month";
        kind = (layout.cells[d.tag].dayNumber.Contains(d.extent.left, d.extent.top) ? "month day number in "
                                                                                      : "month count in ") +
               where + " cell";
      } else if (layout.header.Contains(d.extent.left, d.extent.top)) {
        kind = "month weekday on Month.HeaderBkgd";
      } else if (layout.previewCaption.Contains(d.extent.left, d.extent.top)) {
        kind = "month preview caption";
      } else {
        kind = "month preview date on Month.HeaderBkgd";
      }
      Note(t, kind, TextContrast(b, d.extent));
    }
    manager.StopAll();
    view.reset();
    CView_Month::SetServices(MonthServices{});
    return t;
  }

  Table Agenda() {
    Table t;
    CView_Agenda::SetServices(services);
    EXPECT_TRUE(r.settings.SetFromText(u"Agenda.Date", u"dddd, MMMM d"));  // the day headers' text
    CViewManager manager;
    manager.SetParent(main);
    auto view = std::make_unique<CView_Agenda>();
    manager.AddView(view.get());
    manager.SetOrderFromText(ViewId::kAgenda, u"1");
    manager.SetDate(kMonday, false);
    EXPECT_TRUE(manager.SwitchTo(ViewId::kAgenda, false));
    // The view's own load may be waiting for this thread (its scroll bar).
    while (!view->Stop(10)) ui::PumpPending();
    lists->Appointments().RequestRange(view->GetFirstDay(), view->GetLastDay(), nullptr, 0, 0);
    EXPECT_TRUE(lists->Appointments().WaitIdle(20000));
    view->LoadData();
    // The list as its window paints it.
    CItemListPainter& painter = view->Painter();
    if (!painter.LaidOut()) painter.Layout(kLayoutRemembered, 0, 0);
    // The first day's header selected, then an item row.
    for (const int selected : {0, 2}) {
      painter.Select(selected);
      const ui::Rect list{0, 0, painter.Area().Width(), painter.Area().Height()};
      gdi::Bitmap b(list.Width(), list.Height());
      gdi::Dc dc(b);
      painter.Paint(dc, &list);
      for (const DrawnText& d : painter.DrawnTexts()) {
        const ListRow* row = painter.RowAt(d.tag);
        // Only what is on screen: a text in a row cut off at the bottom covers nothing.
        if (!row || d.text.empty() || d.extent.Intersect(list).IsEmpty()) continue;
        const std::string where = d.tag == painter.SelectedIndex() ? "selected row" : "row";
        const std::string kind =
            row->rowType == kRowHeader ? "list day header on " + where : "list item on " + where;
        Note(t, kind, TextContrast(b, d.extent));
      }
    }
    manager.StopAll();
    view.reset();
    CView_Agenda::SetServices(AgendaServices{});
    return t;
  }

  std::unique_ptr<CColorScheme> scheme;
};

TEST_F(ThemeContrastTest, ShippedThemesKeepEveryTextReadable) {
  std::map<std::string, std::map<std::string, double>> table;  // kind -> scheme -> ratio
  for (const Scheme& s : kSchemes) {
    ASSERT_TRUE(UseScheme(s)) << s.name;
    Screen(480, 640, 192);
    for (const auto& [kind, ratio] : Week()) table[kind][s.name] = ratio;
    Screen(480, 640, 192);
    for (const auto& [kind, ratio] : Month()) table[kind][s.name] = ratio;
    Screen(480, 640, 192);
    for (const auto& [kind, ratio] : Agenda()) table[kind][s.name] = ratio;
  }
  ViewResources().colours = &r.colours;
  std::printf("%-44s %8s %8s %8s\n", "text", "default", "Ocean", "Sunset");
  for (const auto& [kind, ratios] : table) {
    std::printf("%-44s", kind.c_str());
    for (const Scheme& s : kSchemes) {
      auto it = ratios.find(s.name);
      std::printf(" %8.2f", it == ratios.end() ? 0.0 : it->second);
    }
    std::printf("\n");
    for (const Scheme& s : kSchemes)
      if (s.file && ratios.count(s.name)) {
        EXPECT_GE(ratios.at(s.name), 4.5) << kind << " in " << s.name;
      }
  }
  EXPECT_GT(table.size(), 8u);
}

}  // namespace

// Week and Month at every device size, with a day that holds more than its
// box or cell can show: every text the views draw stays inside the box or
// cell it belongs to (as the views' own layouts have them), a text that had
// to be cut ends in "...", and what does not fit is counted as hidden.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DayViewFixture.h"
#include "platform/gdi/Bitmap.h"
#include "platform/text/Print.h"
#include "platform/threads/CriticalSection.h"
#include "views/FittedText.h"
#include "views/MonthView.h"
#include "views/ViewManager.h"
#include "views/WeekView.h"

using namespace daytest;
namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

constexpr int kMon = static_cast<int>(kMonday);

struct DeviceSize {
  int width, height, dpi;
};
// The touch device, the keypad device, the smallest keypad screen, a landscape one.
const DeviceSize kSizes[] = {{480, 640, 192}, {240, 320, 131}, {176, 220, 131}, {320, 240, 131}};

bool Inside(const gdi::Rect& inner, const gdi::Rect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

bool EndsInDots(const std::u16string& text) {
  return text.size() >= 3 && text.compare(text.size() - 3, 3, u"...") == 0;
}

std::string Describe(const DeviceSize& size, const DrawnText& t) {
  return std::to_string(size.width) + "x" + std::to_string(size.height) + " text '" +
         std::string(t.text.begin(), t.text.end()) + "' tag " + std::to_string(t.tag);
}

class OverviewFitTest : public DayViewFixture {
 protected:
  void SetUp() override {
    DayViewFixture::SetUp();
    // Monday gets far more than a box or a cell holds, with long subjects.
    for (int i = 0; i < 12; ++i)
      Add(u"Quarterly planning session with the regional sales teams", At(kMonday, 8 + i / 2, 30 * (i % 2)),
          At(kMonday, 8 + i / 2, 30 * (i % 2) + 25), u"Work");
    ASSERT_TRUE(r.settings.SetFromText(u"Week.TodayAtTop", u"0"));
    ASSERT_TRUE(r.settings.SetFromText(u"Cal.1stDayOfWeek", u"1"));
    ASSERT_TRUE(r.settings.SetFromText(u"Month.1stDayOfWeek", u"1"));
  }

  void StartScreen(const DeviceSize& size) {
    plat::ui::ResetForTests();
    plat::ui::SetInputThread();
    ViewResources().dpiX = ViewResources().dpiY = size.dpi;
    MakeMain(size.width, size.height);
  }

  std::unique_ptr<gdi::Bitmap> Paint(CView& view) {
    const ui::Rect client = ui::ClientRect(view.Handle());
    auto bitmap = std::make_unique<gdi::Bitmap>(client.Width(), client.Height());
    gdi::Dc dc(*bitmap);
    EXPECT_TRUE(view.Paint(dc));
    return bitmap;
  }

  // Every text inside its owner; every cut one ends in "...".
  void CheckTexts(const DeviceSize& size, const std::vector<DrawnText>& texts,
                  const std::function<gdi::Rect(int tag)>& owner) {
    ASSERT_FALSE(texts.empty());
    for (const DrawnText& t : texts) {
      EXPECT_TRUE(Inside(t.extent, t.area)) << Describe(size, t);
      if (t.tag >= 0) {
        const gdi::Rect o = owner(t.tag);
        EXPECT_TRUE(Inside(t.extent, o)) << Describe(size, t);
      }
      if (t.cut) {
        EXPECT_TRUE(EndsInDots(t.text)) << Describe(size, t);
      }
      EXPECT_FALSE(t.text.empty()) << Describe(size, t);
    }
  }
};

TEST_F(OverviewFitTest, WeekBoxesKeepTheirTextsAndCountWhatTheyHide) {
  ASSERT_TRUE(r.settings.SetFromText(u"Week.Tasks", u"0"));
  for (const DeviceSize& size : kSizes) {
    StartScreen(size);
    CView_Week::SetServices(services);
    CViewManager manager;
    manager.SetParent(main);
    auto view = std::make_unique<CView_Week>();
    manager.AddView(view.get());
    manager.SetOrderFromText(ViewId::kWeek, u"3");
    manager.SetDate(kMonday, false);
    LoadRange(kMon, kMon + 6);
    ASSERT_TRUE(manager.SwitchTo(ViewId::kWeek, false));
    view->Stop();
    view->LoadData();
    Paint(*view);
    const WeekLayout layout = view->Layout();
    ASSERT_TRUE(layout.valid);
    const std::vector<DrawnText> texts = view->DrawnTexts();
    CheckTexts(size, texts, [&](int tag) { return layout.boxes[tag].box; });

    // Monday's box: whole lines, the rest counted, "+N" saying so.
    const WeekBoxRows rows = view->BoxRows(0);
    int monday = 0;
    {
      plat::CriticalSectionGuard guard(view->DataLock());
      const CDayItems& d = view->BoxItems(0);
      monday = d.EventCount() + d.AppointmentCount() + d.TaskCount();
    }
    EXPECT_EQ(rows.Shown() + rows.hidden, monday) << size.width;
    EXPECT_GT(rows.hidden, 0) << size.width;
    for (const gdi::Rect& line : rows.lines) EXPECT_TRUE(Inside(line, layout.boxes[0].items)) << size.width;
    bool saysMore = false;
    for (const DrawnText& t : texts)
      if (t.tag == 0 && t.text == plat::PrintToString(u"+%d", rows.hidden)) saysMore = true;
    EXPECT_EQ(saysMore, rows.Shown() > 0) << size.width;
    // The subjects are cut with "...".
    bool cutSubject = false;
    for (const DrawnText& t : texts) cutSubject = cutSubject || (t.cut && t.tag == 0);
    EXPECT_TRUE(cutSubject) << size.width;

    // Paging the selected box (Monday) shows the next items, then the top again.
    if (rows.Shown() > 0) {
      EXPECT_TRUE(view->PageSelectedBox());
      Paint(*view);
      EXPECT_EQ(view->BoxRows(0).first, rows.Shown() < rows.hidden ? rows.Shown() : rows.hidden);
      while (view->BoxRows(0).first != 0) {
        ASSERT_TRUE(view->PageSelectedBox());
        Paint(*view);
      }
      EXPECT_TRUE(view->ScrollSelectedBox(1));
      Paint(*view);
      EXPECT_EQ(view->BoxRows(0).first, 1);
      EXPECT_TRUE(view->ScrollSelectedBox(-5));
      Paint(*view);
      EXPECT_EQ(view->BoxRows(0).first, 0);
      EXPECT_FALSE(view->ScrollSelectedBox(-1));
    }
    manager.StopAll();
    view.reset();
    CView_Week::SetServices(AgendaServices{});
  }
}

TEST_F(OverviewFitTest, MonthCellsKeepTheirTextsAndCountWhatTheyHide) {
  int previewsPaged = 0;
  for (const char16_t* display : {u"2", u"6"}) {
    ASSERT_TRUE(r.settings.SetFromText(u"Month.Display", display));
    for (const DeviceSize& size : kSizes) {
      StartScreen(size);
      CView_Month::SetServices({lists.get(), &r.categories, nullptr});
      CViewManager manager;
      manager.SetParent(main);
      auto view = std::make_unique<CView_Month>();
      manager.AddView(view.get());
      manager.SetDate(kMonday, false);
      ASSERT_TRUE(view->Activate(main));
      view->Stop();
      lists->Appointments().RequestRange(view->GetFirstDay(), view->GetLastDay(), nullptr, 0, 0);
      ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
      view->LoadData();
      Paint(*view);
      const CMonthPainter& painter = view->Painter();
      const MonthLayout& layout = painter.Geometry();
      ASSERT_TRUE(layout.valid);
      CheckTexts(size, painter.DrawnTexts(), [&](int tag) { return layout.cells[tag].cell; });
      const int mondayCell = kMon - view->GetFirstDay();
      const CMonthPainter::CellFill fill = painter.Fill(mondayCell);
      // Monday: 12 + the standup + the daily yoga.
      EXPECT_EQ(fill.shown + fill.hidden, 14) << size.width << " display " << (display[0] == u'6' ? 6 : 2);
      if (display[0] == u'6') {
        EXPECT_GT(fill.hidden, 0) << size.width;
      }
      // Where the preview has room for its list, it shows the whole day page
      // by page, then the top again.
      const bool list = layout.preview.bottom > layout.previewTitle.bottom + 4;
      EXPECT_EQ(view->PagePreview(), list) << size.width;
      if (list) {
        ++previewsPaged;
        Paint(*view);
        EXPECT_GT(view->Painter().Preview().ScrollPos(), 0);
        for (int pages = 0; view->Painter().Preview().ScrollPos() != 0 && pages < 20; ++pages)
          ASSERT_TRUE(view->PagePreview());
        EXPECT_EQ(view->Painter().Preview().ScrollPos(), 0);
        EXPECT_TRUE(view->ScrollPreview(1));
        EXPECT_TRUE(view->ScrollPreview(-1));
        EXPECT_FALSE(view->ScrollPreview(-1));
      }
      manager.StopAll();
      view.reset();
      CView_Month::SetServices(MonthServices{});
    }
  }
  // All but the smallest screen have room for the preview's list.
  EXPECT_EQ(previewsPaged, 6);
}

}  // namespace

#include <gtest/gtest.h>

#include "ListFixture.h"
#include "views/ItemLine.h"
#include "views/RowList.h"
#include "views/DateTimeFormat.h"
#include "platform/text/Utf.h"

using namespace listtest;
using plat::gdi::Bitmap;
using plat::gdi::Dc;
using plat::gdi::Rect;

namespace {

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options = Options(r.res);
    monday.Reset(kMonday);
    tuesday.Reset(kMonday + 1);
    // Monday: a meeting in the Work category with a location, and a task.
    monday.AddAppointment(MakeAppointment(11, u"Planning", kMonday + 9.0 / 24, kMonday + 10.0 / 24, u"Room 4", u"Work"),
                          false);
    monday.AddTask(MakeTask(21, u"Send report", kMonday));
    // Tuesday: an appointment without location.
    tuesday.AddAppointment(MakeAppointment(12, u"Dentist", kMonday + 1 + 14.0 / 24, kMonday + 1 + 15.0 / 24), false);
    rows.MergeDay(monday, true, true);
    rows.MergeDay(tuesday, true, true);
    painter.SetRows(&rows, &options);
  }

  void LayOut(int width = 240, int height = 320, int mode = 0, std::uint32_t value = 0) {
    const Rect area{0, 0, width, height};
    painter.Layout(mode, value, 0, &area);
  }

  Bitmap PaintAll(int width = 240, int height = 320) {
    Bitmap bitmap(width, height);
    bitmap.Fill(0x123456);
    Dc dc(bitmap);
    const Rect area{0, 0, width, height};
    painter.Paint(dc, &area);
    return bitmap;
  }

  Resources r;
  ListDisplayOptions options;
  CDayItems monday, tuesday;
  RowList rows;
  CItemListPainter painter{&r.res};
};

}  // namespace

TEST_F(ListTest, MergeDayBuildsHeadersAndItemRowsInOrder) {
  ASSERT_EQ(rows.Count(), 5);
  const int types[] = {kRowHeader, kRowAppointment, kRowTask, kRowHeader, kRowAppointment};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rows.RowAt(i)->rowType, types[i]) << i;
  EXPECT_EQ(rows.RowAt(0)->headerKind, kHeaderDay);
  ASSERT_TRUE(rows.RowAt(0)->dayHeader);
  EXPECT_EQ(rows.RowAt(0)->dayHeader->appointmentCount, 1);
  EXPECT_EQ(rows.RowAt(0)->dayHeader->taskCount, 1);
  EXPECT_EQ(rows.RowAt(0)->dayHeader->dayItems, &monday);
  EXPECT_EQ(rows.DateAt(2), kMonday);
  EXPECT_EQ(rows.DateAt(4), kMonday + 1);
  EXPECT_EQ(rows.DateAt(5), NoDate);
  EXPECT_EQ(rows.RowAt(-1), nullptr);
  EXPECT_EQ(rows.HeightAt(9), 0);
  EXPECT_EQ(rows.BottomOf(-1), 0);
}

TEST_F(ListTest, FindRowAndRemoveItemRow) {
  // The same appointment shown on two days (a multi-day item).
  CDayItems wednesday;
  wednesday.Reset(kMonday + 2);
  wednesday.AddAppointment(MakeAppointment(12, u"Dentist", kMonday + 1.5, kMonday + 2.5), false);
  rows.MergeDay(wednesday, true, false);
  struct Case {
    std::uint32_t id;
    double date;
    int type;
    int expected;
  } cases[] = {
      {0, kMonday + 1, kRowHeader, 3},      // header of Tuesday
      {0, kMonday + 1.7, kRowHeader, 3},    // the time of day does not matter
      {0, kMonday + 9, kRowHeader, 0},      // no such header
      {0, kMonday, kRowAppointment, 0},     // item id 0
      {12, NoDate, kRowAppointment, 4},     // the first row of the item
      {12, 0, kRowAppointment, 4},
      {12, kMonday + 2, kRowAppointment, 6},
      {12, kMonday + 5, kRowAppointment, 6},  // no row on that date: the last one with the id
      {99, kMonday, kRowAppointment, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(rows.FindRow(c.id, c.date, c.type), c.expected) << c.id << " " << c.date;
  EXPECT_TRUE(rows.RemoveItemRow(12));
  EXPECT_EQ(rows.Count(), 6);
  EXPECT_EQ(rows.FindRow(12, NoDate, kRowAppointment), 5);
  EXPECT_FALSE(rows.RemoveItemRow(99));
}

TEST_F(ListTest, RowHeightsFollowLinesAndOptions) {
  LayOut();
  const int L = painter.TextLineHeight(), H = painter.HeaderLineHeight(), P = 3;
  EXPECT_EQ(rows.HeightAt(0), 1 + H + 1 + 2 * P);
  EXPECT_EQ(rows.HeightAt(1), 3 * L + 2 * P);  // subject, location, time
  EXPECT_EQ(rows.HeightAt(2), 2 * L + 2 * P);  // subject, due line
  EXPECT_EQ(rows.HeightAt(4), 2 * L + 2 * P);  // subject, time
  EXPECT_EQ(painter.TotalHeight(), rows.BottomOf(4));

  // Ten lines of subject with at most six, and a completed task never wraps.
  rows.Clear();
  CDayItems day;
  day.Reset(kMonday);
  day.AddAppointment(MakeAppointment(1, u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", kMonday + 0.4, kMonday + 0.45), false);
  day.AddTask(MakeTask(2, u"a\nb\nc", kMonday, true));
  day.AddTask(MakeTask(3, u"a\nb\nc", kMonday, false));
  rows.MergeDay(day, false, false);
  painter.SetRows(&rows, nullptr);
  LayOut();
  EXPECT_EQ(rows.HeightAt(0), 7 * L + 2 * P);
  EXPECT_EQ(rows.HeightAt(1), 2 * L + 2 * P);
  EXPECT_EQ(rows.HeightAt(2), 4 * L + 2 * P);

  // Compressed: one line each and one pixel of space.
  options.compressed = true;
  painter.SetRows(&rows, &options);
  LayOut();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows.HeightAt(i), L + 2) << i;
}

TEST_F(ListTest, PaintsHeadersCategoryBarAndSelection) {
  ASSERT_TRUE(r.settings.SetFromText(u"App.IndicatorColors", u"2"));
  options.indicatorColors = 2;
  painter.SetRows(&rows, &options);
  LayOut(240, 320, kLayoutRow, 2);  // the task selected
  ASSERT_EQ(painter.SelectedIndex(), 2);
  Bitmap b = PaintAll();
  const int P = 3, margin = 3;
  // Header: the box colour at its edge, the header colour inside, left of the date.
  const int headerTop = painter.RowTop(0);
  EXPECT_EQ(b.GetPixel(0, headerTop + 5), 0xFFFFFF);               // outside the box (half margin)
  EXPECT_EQ(b.GetPixel(1, headerTop + 1), 0x202020);               // box
  EXPECT_EQ(b.GetPixel(2, headerTop + 5), 0xE0E0E0);               // inside
  // The appointment's indicator bar in the Work colour, framed in black.
  const int apptTop = painter.RowTop(1);
  EXPECT_EQ(b.GetPixel(margin, apptTop + P + 5), 0x000000);
  EXPECT_EQ(b.GetPixel(margin + 1, apptTop + P + 5), kWorkColour);
  EXPECT_EQ(b.GetPixel(margin + 2, apptTop + P + 5), kWorkColour);
  EXPECT_EQ(b.GetPixel(margin + 3, apptTop + P + 5), 0x000000);
  // Tuesday's appointment has no category: the bar takes the busy colour.
  const int dentistTop = painter.RowTop(4);
  EXPECT_EQ(b.GetPixel(margin + 1, dentistTop + P + 5), r.res.Colour(u"Appt.Busy"));
  // The selected task: box and background of the highlight.
  const int taskTop = painter.RowTop(2);
  EXPECT_EQ(b.GetPixel(1, taskTop + 3), 0x800000);
  EXPECT_EQ(b.GetPixel(239 - 2, taskTop + 8), 0xFFE0E0);
  // Row rectangles of the layout.
  EXPECT_EQ(painter.Geometry(2).row, (Rect{0, taskTop, 240, taskTop + rows.HeightAt(2)}));
  // Below the last row only the background.
  EXPECT_EQ(b.GetPixel(120, painter.TotalHeight() + 5), 0xFFFFFF);
}

TEST_F(ListTest, CheckboxHitOnlyOnTheSelectedTask) {
  LayOut();
  Bitmap b = PaintAll();
  const RowGeometry task = painter.Geometry(2);
  ASSERT_FALSE(task.checkbox.IsEmpty());
  const int cx = (task.checkbox.left + task.checkbox.right) / 2;
  const int cy = (task.checkbox.top + task.checkbox.bottom) / 2;
  bool onBox = true;
  // First press selects the row; it is not yet a checkbox hit.
  EXPECT_EQ(painter.HitAndSelect(cx, cy, &onBox), 2);
  EXPECT_FALSE(onBox);
  EXPECT_EQ(painter.SelectedIndex(), 2);
  EXPECT_EQ(painter.HitTest(cx, cy, &onBox), 2);
  EXPECT_TRUE(onBox);
  EXPECT_EQ(painter.HitTest(task.textLeft + 30, cy, &onBox), 2);
  EXPECT_FALSE(onBox);
  EXPECT_EQ(painter.HitTest(cx, painter.RowTop(1) + 5, &onBox), 1);
  EXPECT_FALSE(onBox);
  EXPECT_EQ(painter.HitRow(cx, painter.TotalHeight() + 3), -1);
  EXPECT_EQ(painter.HitRow(-1, cy), -1);
  // The checkbox icon ("task0") is painted in its cell: something not white there.
  bool inked = false;
  for (int y = task.checkbox.top; y < task.checkbox.bottom; ++y)
    for (int x = task.checkbox.left; x < task.checkbox.right; ++x) inked |= b.GetPixel(x, y) != 0xFFFFFF;
  EXPECT_TRUE(inked);
}

TEST_F(ListTest, HitTestsReadTheLayoutWithoutAPaint) {
  // Room for about one row, the task selected: the list scrolls to it. Nothing
  // is painted in this test.
  LayOut(240, 60, kLayoutRow, 2);
  ASSERT_EQ(painter.SelectedIndex(), 2);
  ASSERT_GT(painter.ScrollPos(), 0);
  const RowGeometry task = painter.Geometry(2);
  EXPECT_EQ(task.row.top, painter.RowTop(2));
  EXPECT_EQ(task.row.Height(), rows.HeightAt(2));
  ASSERT_FALSE(task.checkbox.IsEmpty());
  EXPECT_TRUE(task.row.Contains(task.checkbox.left, task.checkbox.top));
  EXPECT_GE(task.textLeft, task.priority.right);  // the text follows the check box and priority cells
  bool onBox = false;
  const int cx = (task.checkbox.left + task.checkbox.right) / 2;
  const int cy = (task.checkbox.top + task.checkbox.bottom) / 2;
  EXPECT_EQ(painter.HitTest(cx, cy, &onBox), 2);
  EXPECT_TRUE(onBox);
  EXPECT_EQ(painter.HitTest(task.checkbox.right + 1, cy, &onBox), 2);
  EXPECT_FALSE(onBox);
  // Only task rows have a check box; no row, no geometry.
  EXPECT_TRUE(painter.Geometry(0).checkbox.IsEmpty());
  EXPECT_TRUE(painter.Geometry(1).checkbox.IsEmpty());
  EXPECT_EQ(painter.Geometry(rows.Count()), RowGeometry{});

  // Scrolling moves the geometry with the rows; painting leaves it as it is.
  const int scrolled = painter.ScrollPos();
  ASSERT_TRUE(painter.Scroll(plat::ui::scroll::Top, 0));
  const RowGeometry top = painter.Geometry(2);
  EXPECT_EQ(top, task.Offset(0, scrolled));
  PaintAll(240, 60);
  EXPECT_EQ(painter.Geometry(2), top);

  // Compressed: the check box is the single line's icon, as wide as the line less two.
  options.compressed = true;
  painter.SetRows(&rows, &options);
  LayOut(240, 320, kLayoutRow, 2);
  const RowGeometry small = painter.Geometry(2);
  EXPECT_EQ(small.checkbox.Width(), std::max(1, painter.TextLineHeight() - 2));
  EXPECT_EQ(painter.HitTest(small.checkbox.left, small.checkbox.top, &onBox), 2);
  EXPECT_TRUE(onBox);
}

TEST_F(ListTest, SelectionStopsAtTheEndsAndScrollsIntoView) {
  LayOut(240, 60);  // room for about one row
  painter.SelectFirst();
  EXPECT_EQ(painter.ScrollPos(), 0);
  painter.SelectPrevious();
  EXPECT_EQ(painter.SelectedIndex(), 0);
  for (int i = 0; i < 10; ++i) painter.SelectNext();
  EXPECT_EQ(painter.SelectedIndex(), 4);
  EXPECT_EQ(painter.ScrollPos(), painter.TotalHeight() - 60);  // the last row's bottom shows
  painter.Select(1);
  EXPECT_EQ(painter.ScrollPos(), rows.BottomOf(0));  // scrolled up to its top
  painter.Select(99);
  EXPECT_EQ(painter.SelectedIndex(), 4);

  // Scroll codes.
  painter.Select(1);
  const int before = painter.ScrollPos();
  EXPECT_TRUE(painter.Scroll(plat::ui::scroll::LineDown, 0));
  EXPECT_EQ(painter.ScrollPos(), before + rows.HeightAt(1));
  EXPECT_TRUE(painter.Scroll(plat::ui::scroll::Top, 0));
  EXPECT_EQ(painter.ScrollPos(), 0);
  EXPECT_FALSE(painter.Scroll(plat::ui::scroll::LineUp, 0));
  EXPECT_TRUE(painter.Scroll(plat::ui::scroll::ThumbTrack, 100000));
  EXPECT_EQ(painter.ScrollPos(), painter.TotalHeight() - 60);
  EXPECT_FALSE(painter.Scroll(plat::ui::scroll::EndScroll, 0));
  EXPECT_FALSE(painter.Scroll(plat::ui::scroll::ThumbPosition, 0));
}

TEST_F(ListTest, RememberedSelectionSurvivesARebuild) {
  LayOut();
  painter.Select(4);  // Tuesday's appointment
  painter.RememberSelection(false);
  // Rebuild with one more row in front.
  rows.Clear();
  CDayItems sunday;
  sunday.Reset(kMonday - 1);
  rows.MergeDay(sunday, true, true);
  rows.MergeDay(monday, true, true);
  rows.MergeDay(tuesday, true, true);
  painter.SetRows(&rows, nullptr);
  LayOut(240, 320, kLayoutRemembered);
  EXPECT_EQ(painter.SelectedIndex(), 5);
  EXPECT_EQ(painter.Selected()->ItemId(), 12u);

  // Index only: the same index again.
  painter.Select(2);
  painter.RememberSelection(true);
  LayOut(240, 320, kLayoutRemembered);
  EXPECT_EQ(painter.SelectedIndex(), 2);
  // An index past the end selects the last row.
  painter.Select(5);
  painter.RememberSelection(true);
  rows.RemoveItemRow(12);
  LayOut(240, 320, kLayoutRemembered);
  EXPECT_EQ(painter.SelectedIndex(), 4);
  // Mode 2: the last row of a task id.
  LayOut(240, 320, kLayoutTaskId, 21);
  EXPECT_EQ(painter.SelectedIndex(), 3);
}

TEST_F(ListTest, EmptyListShowsTheEmptyTextWithAHalo) {
  rows.Clear();
  painter.SetRows(&rows, &options);
  painter.SetEmptyText(u"Nothing here");
  LayOut(200, 100);
  Bitmap b = PaintAll(200, 100);
  int dark = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const auto c = b.GetPixel(x, y);
      if (plat::gdi::RedOf(c) < 60 && plat::gdi::GreenOf(c) < 60 && plat::gdi::BlueOf(c) < 60) {
        ++dark;
        EXPECT_GT(y, 30);  // centred vertically
        EXPECT_LT(y, 70);
      }
    }
  EXPECT_GT(dark, 10);
  EXPECT_EQ(painter.HitRow(100, 50), -1);
  EXPECT_EQ(painter.Selected(), nullptr);
}

TEST_F(ListTest, NothingIsPaintedBeforeTheFirstLayout) {
  Bitmap b = PaintAll();
  EXPECT_EQ(b.GetPixel(10, 10), 0x123456u);
}

TEST(ItemLine, LinkIconIsThePhoneBeforeOthers) {
  Resources r;
  auto a = MakeAppointment(1, u"Call 0301 234567", kMonday + 0.5, kMonday + 0.6, u"www.example.org");
  ItemLineContext ctx;
  ctx.linkKinds = RowLinkKinds(*a);
  std::vector<std::u16string> leading, trailing;
  AppointmentIconNames(r.res, *a, ctx, leading, trailing);
  EXPECT_EQ(trailing, std::vector<std::u16string>{u"phone"});
  // Only the location has a link: it counts.
  auto b = MakeAppointment(2, u"Lunch", kMonday + 0.5, kMonday + 0.6, u"www.example.org");
  EXPECT_EQ(RowLinkKinds(*b), kLinkWeb);
  EXPECT_EQ(LinkIconName(kLinkWeb | kLinkMail), u"mail");
  // Icon options switch icons off; noIndicatorIcons leaves none.
  a->SetFlag(kItemReminder, true);
  a->sensitivity = 2;
  ctx.now = kMonday;
  AppointmentIconNames(r.res, *a, ctx, leading, trailing);
  EXPECT_EQ(leading, std::vector<std::u16string>{u"reminder"});
  EXPECT_EQ(trailing, (std::vector<std::u16string>{u"private", u"phone"}));
  ASSERT_TRUE(r.settings.SetFromText(u"Icon.Sensitivity", u"0"));
  AppointmentIconNames(r.res, *a, ctx, leading, trailing);
  EXPECT_EQ(trailing, std::vector<std::u16string>{u"phone"});
  ctx.noIndicatorIcons = true;
  AppointmentIconNames(r.res, *a, ctx, leading, trailing);
  EXPECT_TRUE(leading.empty());
  EXPECT_TRUE(trailing.empty());
}

TEST(ItemLine, MultiDayAppointmentMarksEachDay) {
  Resources r;
  // Monday 10:00 to Wednesday 12:00.
  auto a = MakeAppointment(1, u"Trip", kMonday + 10.0 / 24, kMonday + 2 + 12.0 / 24);
  plat::gdi::FontDesc desc;
  desc.height = -12;
  auto font = plat::gdi::Font::Create(desc);
  const int L = 16;
  const int icon = L - 2;
  // Each day: where the mark icon must be, drawn alone for comparison.
  struct Case {
    double day;
    const char16_t* mark;
    bool timeFirst;
    double time;
  } cases[] = {{kMonday, u"mday1", true, a->start}, {kMonday + 1, u"mday2", false, 0}, {kMonday + 2, u"mday3", false, a->end}};
  for (const Case& c : cases) {
    Bitmap line(300, L), expected(300, L);
    line.Fill(0xFFFFFF);
    expected.Fill(0xFFFFFF);
    Dc dc(line), ec(expected);
    dc.SelectFont(font);
    ec.SelectFont(font);
    DrawAppointmentLine(r.res, dc, Rect{0, 0, 300, L}, *a, c.day, ItemLineContext{kMonday});
    const int x = c.timeFirst ? dc.TextExtent(CompactTime(c.time)).cx : 0;
    auto mark = NamedIcon(r.res, c.mark, icon, true);
    ASSERT_TRUE(mark);
    ec.DrawIcon(*mark, x, (L - icon) / 2);
    int differing = 0;
    for (int y = 0; y < L; ++y)
      for (int px = x; px < x + icon; ++px) differing += line.GetPixel(px, y) != expected.GetPixel(px, y);
    EXPECT_EQ(differing, 0) << plat::ToUtf8(c.mark);
  }
}

// The second line of a task row; a missing date reads "None", never a bare label.
TEST(ItemLine, TaskDateLineNamesAMissingDate) {
  Resources r;
  struct Case {
    double due;
    bool complete;
    double completed;
    std::u16string want;
  };
  const Case cases[] = {
      {kMonday, false, NoDate, u"Due: " + ShortDate(kMonday)},
      {NoDate, false, NoDate, u"Due: None"},
      {949998.0 + 400, false, NoDate, u"Due: None"},  // a year after 4500 is no date either
      {kMonday, true, kMonday + 1, u"Completed: " + ShortDate(kMonday + 1)},
      {NoDate, true, NoDate, u"Completed: None"},
  };
  for (const Case& k : cases) {
    auto t = MakeTask(1, u"Report", k.due, k.complete);
    t->SetDateCompleted(k.completed);
    EXPECT_EQ(TaskDateLine(r.res, *t), k.want);
  }
}

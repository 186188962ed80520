/*
 * Builds the preview fixture: a temporary device root holding the shipped language modules with
 * English (0x0409) loaded, the clock fixed, and plain date formatters installed through
 * SetPreviewDates, so expected texts do not follow the host locale. Link requests and the parent
 * window's kMsgOpenContact messages are collected under mu, because they are produced by code on
 * the UI thread while the test thread reads them. TearDown stops the UI thread first and then
 * clears each global hook SetUp installed, so none of them outlives the test.
 */
#include "PreviewFixture.h"

#include "base/Language.h"
#include "editing/HtmlViewer.h"
#include "editing/PreviewContent.h"
#include "platform/fs/DeviceFs.h"
#include "platform/resources/StringTable.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace previewtest {

namespace {

// Pads a number to two digits: 5 gives "05", 12 gives "12".
std::u16string Two(int n) { return plat::FromUtf8((n < 10 ? "0" : "") + std::to_string(n)); }

}  // namespace

void PreviewTest::SetUp() {
  plat::fs::SetRoot(dir.str());
  plat::LocalTime now{};
  now.year = 2026;
  now.month = 3;
  now.day = 10;
  now.hour = 9;
  plat::Clock::Fix(now);
  // The modules are written into the same directory that LoadLanguageModule is then given; any
  // failed write aborts SetUp.
  ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
  for (const auto& module : plat::resources::ShippedLanguageModules())
    ASSERT_TRUE(
        plat::fs::WriteFileAtomic(u"\\Program Files\\Daymire\\" + plat::FromUtf8(module.name), module.bytes));
  ASSERT_TRUE(LoadLanguageModule(u"\\Program Files\\Daymire\\", 0x0409));

  PreviewDates dates;
  dates.mediumDate = [](double d) {
    plat::LocalTime t{};
    plat::FromOleDate(d, t);
    return plat::FromUtf8(std::to_string(t.year)) + u"-" + Two(t.month) + u"-" + Two(t.day);
  };
  dates.timeText = [](double d) {
    plat::LocalTime t{};
    plat::FromOleDate(d, t);
    return Two(t.hour) + u":" + Two(t.minute);
  };
  // Static so the capture-free lambdas below can index them; dayName takes 0 for Sunday and
  // monthName takes 1 for January.
  static const char16_t* kDays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                    u"Thursday", u"Friday", u"Saturday"};
  static const char16_t* kMonths[] = {u"January",   u"February", u"March",    u"April",
                                      u"May",       u"June",     u"July",     u"August",
                                      u"September", u"October",  u"November", u"December"};
  dates.dayName = [](int d) { return std::u16string(kDays[d]); };
  dates.monthName = [](int m) { return std::u16string(kMonths[m - 1]); };
  // today returns the same day the clock is fixed to.
  dates.today = [] { return Date(2026, 3, 10); };
  SetPreviewDates(dates);

  // The opener may be called from the UI thread, so the push is guarded by mu; TakeRequests reads
  // under the same lock.
  SetLinkOpener([this](const LinkRequest& r) {
    std::lock_guard lock(mu);
    requests.push_back(r);
  });

  // Window state is reset before the UI thread starts and again in TearDown after it is gone.
  plat::ui::ResetForTests();
  ui = std::make_unique<plat::testkit::UiThread>();
  ui->Call([this] {
    plat::ui::MakeScreen(240, 320);
    plat::ui::DefineClass(plat::ui::WindowClass{
        u"previewparent",
        [this](plat::ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
          // Only kMsgOpenContact is recorded, by its lParam; every message, recorded or not, still
          // goes to the default procedure.
          if (m == kMsgOpenContact) {
            std::lock_guard lock(mu);
            parentMessages.push_back(static_cast<std::uintptr_t>(lp));
          }
          return plat::ui::DefaultProc(w, m, wp, lp);
        },
        0xFFFFFF});
    plat::ui::WindowParams p;
    p.className = u"previewparent";
    p.style = plat::ui::style::Visible;
    p.rect = plat::ui::Rect{0, 0, 240, 300};
    parent = plat::ui::MakeWindow(p);
  });
}

// The UI thread is destroyed first so no window procedure or opener runs while the hooks below are
// cleared.
void PreviewTest::TearDown() {
  ui.reset();
  plat::ui::ResetForTests();
  SetLinkOpener(nullptr);
  SetContactFinder(nullptr);
  SetPreviewDates({});
  FreeLanguageModule();
  plat::Clock::UseRealTime();
}

// Converts a local date and time to an OLE date number; the conversion's result is not checked.
double PreviewTest::Date(int y, int m, int d, int hh, int mm) {
  plat::LocalTime t{};
  t.year = y;
  t.month = m;
  t.day = d;
  t.hour = hh;
  t.minute = mm;
  double out = 0;
  plat::ToOleDate(t, out);
  return out;
}

// Hands back the requests received so far and leaves the list empty, so each call sees only the
// ones since the last call.
std::vector<LinkRequest> PreviewTest::TakeRequests() {
  std::lock_guard lock(mu);
  return std::exchange(requests, {});
}

}  // namespace previewtest

/*
 * Shared steps of the dmtool day views: Parse reads --date, --size and --png, with the device
 * profile's screen as the default size; Open logs on, loads the tasks, reads the settings and
 * categories, makes them the process-wide view resources and builds the main window for the view
 * manager. LoadRange loads the appointments of a day span and waits for them, and WritePng writes
 * the painted bitmap when a file was asked for. Open uses the width, height and date that Parse
 * leaves. The destructor stops the manager and, once Open has installed the resources, puts back
 * the saved ones and clears the current settings.
 */
#include "tools/dmtool/DayViewRun.h"

#include <cmath>
#include <cstdio>

#include "app/SettingsEnvironment.h"
#include "base/Version.h"
#include "integration/DeviceInfo.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/time/Time.h"

// Keeps the YYYY-MM-DD part of the local ISO text, or "-" for the no-date marker or a value that
// cannot become a local time.
std::string DayViewDayText(double date) {
  plat::LocalTime t{};
  if (IsNoDate(date) || !plat::FromOleDate(date, t)) return "-";
  return plat::FormatIsoLocal(t).substr(0, 10);
}

// The manager is stopped first; the resources are restored only when Open got far enough to
// replace them.
DayViewRun::~DayViewRun() {
  manager.StopAll();
  if (resourcesSet_) {
    ViewResources() = saved_;
    SetCurrentSettings(nullptr);
  }
}

int DayViewRun::Fail(const std::string& message) const {
  std::fprintf(stderr, "dmtool: view %s: %s\n", name_, message.c_str());
  return 1;
}

int DayViewRun::Parse(const dmtool::Args& args, const char* usage) {
  const plat::device::Profile& profile = plat::device::Current();
  // A profile size of 0 or less leaves the width and height already set.
  if (profile.screenWidth > 0) width = profile.screenWidth;
  if (profile.screenHeight > 0) height = profile.screenHeight;
  bool haveDate = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    if (a == "--date" && dmtool::TakeValue(args, i, v)) {
      if (!dmtool::ParseDateArg(v, date)) return dmtool::UsageError("bad date '" + v + "'");
      haveDate = true;
    } else if (a == "--size" && dmtool::TakeValue(args, i, v)) {
      if (std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2) return dmtool::UsageError(usage);
    } else if (a == "--png" && dmtool::TakeValue(args, i, v)) {
      png = v;
    } else {
      return dmtool::UsageError(usage);
    }
  }
  if (!haveDate) return dmtool::UsageError(usage);
  if (width < 16 || height < 16 || width > 4096 || height > 4096) return dmtool::UsageError("sizes 16-4096");
  // The date is floored to its midnight: 45000.5 becomes 45000.
  date = std::floor(date);
  return 0;
}

int DayViewRun::Open() {
  if (!connection.Logon(nullptr, false, nullptr, 0, nullptr))
    return Fail("cannot open the store: " + connection.LogonStatus().message);
  lists = std::make_unique<CPimLists>(&connection);
  lists->Appointments().SetPropertyFlags(211);
  lists->Tasks().SetPauses(false);
  if (lists->Tasks().Load(false, nullptr, 0) < 0) return Fail("the tasks could not be loaded");

  // The device's settings and categories, read as the program reads them.
  folders_.BuildPaths(plat::fs::ProgramFilePath().c_str());
  settings.SetUp(std::u16string(folders_.DataFile(CDataFolders::kSettingsFile).View()),
                 std::u16string(VersionText().View()), MakeSettingsEnvironment(CDeviceInfo(), folders_));
  settings.Load();
  categories.Load(&connection, folders_.DataFile(CDataFolders::kCategoryFile).View(),
                  folders_.FolderPath(CDataFolders::kAssigned).View());
  colours.SetUp(u"");
  const plat::device::Profile& profile = plat::device::Current();
  CViewResources res;
  res.settings = &settings;
  res.categories = &categories;
  res.colours = &colours;
  res.images = &images;
  res.dpiX = profile.dpiX > 0 ? profile.dpiX : 96;
  res.dpiY = profile.dpiY > 0 ? profile.dpiY : 96;
  res.text = [](std::uint32_t, const char16_t* fallback) {
    return std::u16string(fallback ? fallback : u"");
  };
  // The previous resources are saved before they are replaced, and the flag is set afterwards, so
  // the destructor restores only what was really swapped.
  saved_ = ViewResources();
  ViewResources() = res;
  SetCurrentSettings(&settings);
  resourcesSet_ = true;

  services.lists = lists.get();
  services.connection = &connection;
  services.categories = &categories;

  // The input thread, screen, window class and window are set up in this order before the manager
  // gets the window as its parent.
  plat::ui::SetInputThread();
  plat::ui::MakeScreen(width, height);
  plat::ui::DefineClass(plat::ui::WindowClass{u"dmtool.dayview", plat::ui::DefaultProc, 0xFFFFFF});
  plat::ui::WindowParams p;
  p.className = u"dmtool.dayview";
  p.style = plat::ui::style::Visible;
  p.rect = plat::ui::Rect{0, 0, width, height};
  main = plat::ui::MakeWindow(p);
  if (!main) return Fail("cannot make the window");
  CView::SetMainWindow(main);
  manager.SetParent(main);
  manager.SetDate(date, false);
  return 0;
}

// Blocks until the appointments are idle or the wait limit passes; false means the span did not
// finish loading.
bool DayViewRun::LoadRange(int first, int last) {
  lists->Appointments().RequestRange(first, last, nullptr, 0, 0);
  return lists->Appointments().WaitIdle(600000);
}

int DayViewRun::WritePng(plat::gdi::Bitmap& bitmap) const {
  // Without --png nothing is written or printed, and the result is 0.
  if (png.empty()) return 0;
  if (!bitmap.WritePng(png)) return Fail("cannot write " + png);
  std::printf("png\t%s\n", png.c_str());
  return 0;
}

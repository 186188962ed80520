// dmtool preview: the HTML preview of one appointment or task of the store,
// written as the program writes it and painted as the viewer shows it.
//
//   preview ITEM-ID [--html FILE] [--png FILE] [--size WxH] [--start YYYY-MM-DDTHH:MM]
//
// ITEM-ID is the item's id (decimal or 0x hexadecimal); --start names the
// occurrence of a recurring appointment. Without --html the page (with its
// style sheet in the head) goes to standard output and nothing else does.
// With --html it goes to the file and the facts are printed, one a line,
// tab-separated:
//   item <id 0x%08x>, kind <appointment|task>, height <laid-out page height>,
//   link <target> (one per link, in page order), html <file>, png <file>.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Install.h"
#include "app/SettingsEnvironment.h"
#include "appearance/ColorScheme.h"
#include "base/DataFolders.h"
#include "base/FontSet.h"
#include "base/Language.h"
#include "base/Version.h"
#include "editing/HtmlItemPreview.h"
#include "editing/LinkFinder.h"
#include "editing/PreviewContent.h"
#include "integration/DeviceInfo.h"
#include "pim/PimConnection.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/html/HtmlView.h"
#include "platform/store/Item.h"
#include "platform/text/Utf.h"
#include "platform/window/Window.h"
#include "settings/SettingsStore.h"
#include "tools/dmtool/Subcommand.h"
#include "views/DateTimeFormat.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "dmtool: preview: %s\n", message.c_str());
  return 1;
}

// The page with its style sheet in the head, as one document for a browser.
std::u16string StandalonePage(const std::u16string& page, const std::u16string& css) {
  const std::u16string title = u"<title></title>";
  const std::size_t at = page.find(title);
  if (at == std::u16string::npos) return page;
  const std::size_t after = at + title.size();
  // A page without a background picture closes the style element itself.
  const bool closes = page.compare(after, 8, u"</style>") == 0;
  std::u16string sheet = css;
  for (char16_t& c : sheet) {
    if (c == u'<') c = u' ';
  }
  std::u16string out = page.substr(0, after) + u"<style>" + sheet + (closes ? u"" : u"</style>");
  out += page.substr(after);
  return out;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int RunPreview(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  const char* usage = "preview ITEM-ID [--html FILE] [--png FILE] [--size WxH] [--start YYYY-MM-DDTHH:MM]";
  const auto& profile = plat::device::Current();
  int width = profile.screenWidth > 0 ? profile.screenWidth : 240;
  int height = profile.screenHeight > 0 ? profile.screenHeight : 320;
  std::string html, png, idText;
  double start = NoDate;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    if (a == "--html" && dmtool::TakeValue(args, i, v)) {
      html = v;
    } else if (a == "--png" && dmtool::TakeValue(args, i, v)) {
      png = v;
    } else if (a == "--size" && dmtool::TakeValue(args, i, v)) {
      if (std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2) return dmtool::UsageError(usage);
    } else if (a == "--start" && dmtool::TakeValue(args, i, v)) {
      if (!dmtool::ParseDateArg(v, start)) return dmtool::UsageError("bad date '" + v + "'");
    } else if (idText.empty() && !a.empty() && a[0] != '-') {
      idText = a;
    } else {
      return dmtool::UsageError(usage);
    }
  }
  if (idText.empty()) return dmtool::UsageError(usage);
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(idText.c_str(), &end, 0);
  if (!end || *end != 0 || parsed == 0 || parsed > 0xFFFFFFFFull)
    return dmtool::UsageError("bad item id '" + idText + "'");
  const auto id = static_cast<std::uint32_t>(parsed);
  if (width < 64 || height < 64 || width > 4096 || height > 4096) return dmtool::UsageError("sizes 64-4096");

  // The program's texts, settings and colours, read as the program reads them.
  CDataFolders folders;
  const std::u16string programFile = plat::fs::ProgramFilePath();
  folders.BuildPaths(programFile.c_str());
  plat::fs::CreateDirectories(folders.FolderPath(CDataFolders::kProgram).View());
  InstallProgramFiles(CeString(programFile.c_str()));
  if (!LoadDeviceLanguageModule(folders.FolderPath(CDataFolders::kProgram)))
    std::fprintf(stderr, "dmtool: preview: no language module; labels are empty\n");
  CDeviceInfo device;
  SetPhoneLinksAvailable(device.HasPhone());
  CSettingsStore settings;
  settings.SetUp(std::u16string(folders.DataFile(CDataFolders::kSettingsFile).View()),
                 std::u16string(VersionText().View()), MakeSettingsEnvironment(device, folders));
  settings.Load();
  SetCurrentSettings(&settings);
  CColorScheme colours;
  colours.SetUp(std::u16string(folders.DataFile(CDataFolders::kColoursFile).View()));
  colours.LoadScheme();
  SetPreviewDates(PreviewDates{[](double d) { return MediumDate(d); },
                               [](double d) { return TimeText(d, false); }, DayName, MonthName,
                               [] { return Today(); }});

  CPimConnection c;
  if (!c.Logon(nullptr, false, nullptr, 0, nullptr))
    return Fail("cannot open the store: " + c.LogonStatus().message);
  plat::store::ItemKind kind{};
  {
    // Only its kind: the item (megabytes of notes, perhaps) is not held meanwhile.
    plat::store::Item item;
    if (!c.GetStoreItem(id, item).ok()) return Fail("no item " + idText);
    kind = item.Kind();
  }
  const bool appointment = kind == plat::store::ItemKind::kAppointment;
  if (!appointment && kind != plat::store::ItemKind::kTask) return Fail("item " + idText + " is no appointment or task");

  // A screen of the size and a window for the viewer.
  plat::ui::MakeScreen(width, height);
  plat::ui::DefineClass(plat::ui::WindowClass{u"dmtool.preview", plat::ui::DefaultProc, 0xFFFFFF});
  plat::ui::WindowParams p;
  p.className = u"dmtool.preview";
  p.style = plat::ui::style::Visible;
  p.rect = plat::ui::Rect{0, 0, width, height};
  const plat::ui::WindowId parent = plat::ui::MakeWindow(p);

  std::u16string face = u"Tahoma";
  if (CFontSet* fonts = ItemFontSet(); fonts && !fonts->Face().IsEmpty())
    face = std::u16string(fonts->Face().View());
  const PreviewAppearance look =
      PreviewAppearanceFrom(&settings, &colours, face, device.IsEastAsian(), appointment);
  CHtmlApptPreview apptPreview;
  CHtmlTaskPreview taskPreview;
  CHtmlPreviewDialog& preview = appointment ? static_cast<CHtmlPreviewDialog&>(apptPreview) : taskPreview;
  if (!preview.CreateViewer(parent)) return Fail("cannot make the viewer");
  const bool shown = appointment ? BuildApptPreview(apptPreview, &c, id, start, start, look, &settings)
                                 : BuildTaskPreview(taskPreview, &c, id, look);
  if (!shown) return Fail("item " + idText + " cannot be read");
  plat::ui::PumpPending();
  plat::ui::UpdateNow(preview.Viewer());

  const std::string page = plat::ToUtf8(StandalonePage(preview.Page(), preview.Styles()));
  if (html.empty()) {
    std::fwrite(page.data(), 1, page.size(), stdout);
    std::fputc('\n', stdout);
  } else {
    if (!WriteText(html, page)) return Fail("cannot write " + html);
    std::printf("item\t0x%08x\nkind\t%s\nheight\t%d\n", id, appointment ? "appointment" : "task",
                plat::html::PageHeight(preview.Viewer()));
    for (const auto& link : plat::html::Links(preview.Viewer()))
      std::printf("link\t%s\n", plat::ToUtf8(link.target).c_str());
    std::printf("html\t%s\n", html.c_str());
  }
  if (!png.empty()) {
    if (!plat::ui::Screen() || !plat::ui::Screen()->WritePng(png)) return Fail("cannot write " + png);
    if (!html.empty()) std::printf("png\t%s\n", png.c_str());
  }
  SetCurrentSettings(nullptr);
  return 0;
}

DMTOOL_SUBJECT("preview",
               "ITEM-ID [--html FILE] [--png FILE] [--size WxH] [--start YYYY-MM-DDTHH:MM]: the HTML preview "
               "of an appointment or a task",
               RunPreview);

// windemo: a device-sized window with a soft-key bar, popup menus and message
// boxes, usable with the mouse and keys (F9/F10 soft keys, Esc or Alt+Left = Back,
// a held click = tap-and-hold). With --headless --script FILE it runs a driver
// script (see platform/testkit/Driver.h) and exits.
//
//   windemo [--headless] [--script FILE] [--device NAME] [--size WxH] [--dpi N]
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "platform/controls/Controls.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/controls/TapAndHold.h"
#include "platform/device/Device.h"
#include "platform/display/Display.h"
#include "platform/gdi/Dc.h"
#include "platform/testkit/Driver.h"
#include "platform/window/Window.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// Command ids. Red, Green and Blue must stay consecutive because CheckRadio takes the range from
// kCmdRed to kCmdBlue. kCmdGrey is used for both greyed items and has no case in OnCommand.
enum : std::uint32_t {
  kCmdHello = 100,
  kCmdAsk = 101,
  kCmdInfo = 102,
  kCmdCheck = 103,
  kCmdRed = 110,
  kCmdGreen = 111,
  kCmdBlue = 112,
  kCmdGrey = 120,
  kCmdExit = 130,
  kCmdCopy = 140,
  kCmdDelete = 141,
};

// Window state shared by Paint, OnCommand and MainProc: Paint reads status and accent, and the
// commands change them before they invalidate the window.
struct Demo {
  ui::WindowId main;
  ui::MenuPtr menu;
  ui::MenuPtr colours;
  std::u16string status = u"Tap, hold, or press F9/F10.";
  gdi::ColorRef accent = gdi::Rgb(200, 40, 40);
} g;

// Paints the whole client area: a heading strip shaded from the accent colour, the status text
// wrapped below it, and four sample rows each with an accent mark and a dashed rule. All sizes go
// through Scaled, so the drawing follows the dpi that main set.
void Paint(ui::WindowId w) {
  ui::PaintScope ps(w);
  gdi::Dc& dc = ps.dc();
  ui::Rect r = ui::ClientRect(w);
  dc.FillRect(r, gdi::kWhite);
  int strip = ui::Scaled(22);
  dc.FillGradient(ui::Rect{0, 0, r.right, strip}, g.accent, gdi::Rgb(250, 250, 250), gdi::GradientDirection::Horizontal);
  dc.SelectFont(ui::ControlsFont(9, true));
  dc.SetBkMode(gdi::BkMode::Transparent);
  dc.SetTextColor(gdi::kWhite);
  dc.DrawText(u"Window demo", ui::Rect{ui::Scaled(5), 0, r.right, strip}, gdi::TextFlags::SingleLine | gdi::TextFlags::VCenter);
  dc.SelectFont(ui::ControlsFont(9, false));
  dc.SetTextColor(gdi::kBlack);
  dc.DrawText(g.status, ui::Rect{ui::Scaled(5), strip + ui::Scaled(6), r.right - ui::Scaled(5), r.bottom},
              gdi::TextFlags::WordBreak);
  int y = strip + ui::Scaled(60);
  const char16_t* rows[] = {u"09:00  Team meeting", u"11:30  Dentist", u"13:00  Lunch with Ana", u"17:45  Gym"};
  for (const char16_t* row : rows) {
    dc.SetPen(gdi::Pen{gdi::Rgb(160, 160, 160), 1, gdi::PenStyle::Dash});
    dc.Line(ui::Scaled(3), y + ui::Scaled(20), r.right - ui::Scaled(3), y + ui::Scaled(20));
    dc.FillRect(ui::Rect{ui::Scaled(3), y + 2, ui::Scaled(7), y + ui::Scaled(18)}, g.accent);
    dc.TextOut(ui::Scaled(12), y + 2, row);
    y += ui::Scaled(22);
  }
}

// Invalidating makes the next paint show the new text.
void SetStatus(const std::u16string& s) {
  g.status = s;
  ui::Invalidate(g.main);
}

void OnCommand(std::uint32_t id) {
  switch (id) {
    case kCmdHello:
      ui::ShowMessageBox(g.main, u"Hello from the soft key.", u"Window demo", ui::mbstyle::Ok | ui::mbstyle::IconInformation);
      SetStatus(u"Said hello.");
      break;
    case kCmdAsk: {
      int a = ui::ShowMessageBox(g.main, u"Save the changes to this appointment before leaving?", u"Window demo",
                                 ui::mbstyle::YesNoCancel | ui::mbstyle::IconQuestion);
      SetStatus(a == ui::answer::Yes ? u"Answered yes." : a == ui::answer::No ? u"Answered no." : u"Cancelled.");
      break;
    }
    case kCmdInfo:
      ui::ShowMessageBox(g.main, u"Something went wrong while reading the file.", u"Window demo",
                         ui::mbstyle::Ok | ui::mbstyle::IconWarning);
      break;
    case kCmdCheck: {
      ui::MenuItem* it = g.menu->FindById(kCmdCheck);
      // The new state is the opposite of the item's current Checked flag.
      bool on = !(it->flags & ui::menuflag::Checked);
      g.menu->Check(kCmdCheck, on);
      SetStatus(on ? u"Option on." : u"Option off.");
      break;
    }
    case kCmdRed:
    case kCmdGreen:
    case kCmdBlue:
      // The radio check moves to the chosen colour, and the accent follows it, so the strip and
      // row marks repaint in that colour.
      g.colours->CheckRadio(kCmdRed, kCmdBlue, id);
      g.accent = id == kCmdRed ? gdi::Rgb(200, 40, 40) : id == kCmdGreen ? gdi::Rgb(40, 160, 40) : gdi::Rgb(40, 80, 200);
      ui::Invalidate(g.main);
      break;
    case kCmdCopy:
      SetStatus(u"Copied.");
      break;
    case kCmdDelete:
      SetStatus(u"Deleted.");
      break;
    case kCmdExit:
      ui::Destroy(g.main);
      break;
    default:
      break;
  }
}

std::intptr_t MainProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  switch (m) {
    case ui::msg::Paint:
      Paint(w);
      return 0;
    case ui::msg::EraseBackground:
      // Returning 1 skips the default erase, because Paint fills the whole client area itself.
      return 1;
    case ui::msg::Command:
      // The command id arrives in the low word of wp.
      OnCommand(ui::LowWord(wp));
      return 0;
    case ui::msg::LButtonDown:
      // Only a zero result from RecognizeTapAndHold counts as a plain tap and changes the status.
      if (ui::RecognizeTapAndHold(w, ui::Point{ui::SignedLow(lp), ui::SignedHigh(lp)}, ui::kHoldNotify) == 0)
        SetStatus(u"Tapped.");
      return 0;
    case ui::msg::ContextMenu: {
      // The popup is built anew each time. Copy and Delete have cases in OnCommand; Paste reuses
      // kCmdGrey, which has none.
      auto ctx = ui::Menu::Make();
      ctx->Append(kCmdCopy, u"Copy");
      ctx->Append(kCmdDelete, u"Delete");
      ctx->AppendSeparator();
      ctx->Append(kCmdGrey, u"Paste", ui::menuflag::Grayed);
      ui::TrackPopup(ctx, 0, ui::SignedLow(lp), ui::SignedHigh(lp), w);
      return 0;
    }
    case ui::msg::HotKey:
      // Acts only on the Back key's key-up, so one press asks once. main overrides Back for this
      // window.
      if (ui::HighWord(static_cast<std::uintptr_t>(lp)) == ui::key::Back &&
          (ui::LowWord(static_cast<std::uintptr_t>(lp)) & ui::kHotKeyUp)) {
        if (ui::ShowMessageBox(w, u"Leave the demo?", u"Window demo", ui::mbstyle::YesNo | ui::mbstyle::IconQuestion) ==
            ui::answer::Yes)
          ui::Destroy(w);
      }
      return 0;
    case ui::msg::Destroy:
      // Posting quit makes RunMessageLoop return in main.
      ui::PostQuit(0);
      return 0;
    default:
      return ui::DefaultProc(w, m, wp, lp);
  }
}

}  // namespace

int main(int argc, char** argv) {
  plat::display::DisplayOptions opt;
  opt.title = "Window demo";
  std::string script;
  // The device profile gives the screen, its dpi and whether there is a stylus.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--device" && !plat::device::Select(argv[i + 1])) {
      std::cerr << "windemo: unknown device " << argv[i + 1] << '\n';
      return 2;
    }
  const plat::device::Profile& profile = plat::device::Current();
  // 240 × 320 is used when the profile gives no screen size.
  opt.width = profile.screenWidth > 0 ? profile.screenWidth : 240;
  opt.height = profile.screenHeight > 0 ? profile.screenHeight : 320;
  int dpi = profile.dpiY;
  ui::SetTouchScreen(profile.hasStylus);
  opt.stylus = profile.hasStylus;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") opt.headless = true;
    else if (a == "--device" && i + 1 < argc) ++i;
    else if (a == "--script" && i + 1 < argc) script = argv[++i];
    else if (a == "--size" && i + 1 < argc) {
      // A size is accepted only as WxH with both sides from 100 to 2000.
      if (std::sscanf(argv[++i], "%dx%d", &opt.width, &opt.height) != 2 || opt.width < 100 || opt.height < 100 ||
          opt.width > 2000 || opt.height > 2000) {
        std::cerr << "windemo: bad --size\n";
        return 2;
      }
    } else if (a == "--dpi" && i + 1 < argc) {
      dpi = std::atoi(argv[++i]);
      if (dpi < 48 || dpi > 400) {
        std::cerr << "windemo: bad --dpi\n";
        return 2;
      }
    } else {
      std::cerr << "usage: windemo [--headless] [--script FILE] [--device NAME] [--size WxH] [--dpi N]\n";
      return 2;
    }
  }
  // The dpi is set before any window, font or menu is made.
  ui::SetControlsDpi(dpi);
  auto display = plat::display::OpenDisplay(opt);
  std::cerr << "windemo: " << (display->Headless() ? "headless" : "window") << ' ' << opt.width << 'x'
            << opt.height << '\n';

  ui::DefineClass(ui::WindowClass{u"windemo.Main", MainProc, gdi::kWhite});
  ui::WindowParams params;
  params.className = u"windemo.Main";
  params.text = u"Window demo";
  params.style = ui::style::Visible;
  // The window's height leaves room for the soft-key bar below it.
  params.rect = ui::Rect{0, 0, opt.width, opt.height - ui::SoftKeyBarHeight()};
  g.main = ui::MakeWindow(params);

  g.colours = ui::Menu::Make();
  // Red starts checked, which matches the starting accent.
  g.colours->Append(kCmdRed, u"Red", ui::menuflag::Checked | ui::menuflag::Radio);
  g.colours->Append(kCmdGreen, u"Green");
  g.colours->Append(kCmdBlue, u"Blue");
  g.menu = ui::Menu::Make();
  g.menu->Append(kCmdAsk, u"Ask a question...");
  g.menu->Append(kCmdInfo, u"Show a warning");
  g.menu->Append(kCmdCheck, u"Option", ui::menuflag::Checked);
  g.menu->AppendSubmenu(u"Colour", g.colours);
  g.menu->Append(kCmdGrey, u"Not available", ui::menuflag::Grayed);
  g.menu->AppendSeparator();
  g.menu->Append(kCmdExit, u"Exit");
  // The left soft key sends kCmdHello; the right one carries no command and opens g.menu.
  ui::MakeSoftKeyBar(g.main, ui::SoftKey{u"Hello", kCmdHello, nullptr, true}, ui::SoftKey{u"Menu", 0, g.menu, true});
  ui::OverrideKey(g.main, ui::key::Back);

  int status = 0;
  std::thread driver;
  if (!script.empty()) {
    ui::WindowId mainWindow = g.main;
    // The script runs on its own thread while the main thread runs the message loop. status is
    // written only by the thread and read after the join.
    driver = std::thread([script, mainWindow, &status] {
      plat::testkit::Driver d;
      std::string error;
      if (!d.RunFile(script, std::cout, error)) {
        std::cerr << "windemo: " << error << '\n';
        status = 1;
      }
      // Close whatever is open (boxes, menus) and then the demo.
      for (int i = 0; i < 8 && ui::OpenMessageBox(); ++i) d.Answer(ui::answer::Cancel);
      ui::Post(mainWindow, ui::msg::Command, kCmdExit, 0);
    });
  }
  ui::RunMessageLoop();
  // The thread is joined only after the loop has returned.
  if (driver.joinable()) driver.join();
  return status;
}

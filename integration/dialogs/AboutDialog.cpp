/*
 * The About page paints a logo, a header and a status into an off-screen bitmap and copies the
 * whole frame to the window at once. A timer flips counter_ between 0 and 1 and invalidates the
 * page, so StatusText adds or drops a trailing ellipsis while a download runs. StartTick and
 * StopTick alone set timerRunning_, and the focus, menu-loop and destroy handlers call them so the
 * timer runs only while the page itself is in front. The popup's update item is rebuilt on each
 * opening, offering a check or a cancel.
 */
#include "integration/dialogs/AboutDialog.h"

#include "base/DataFolders.h"
#include "base/Language.h"
#include "base/StringIds.h"
#include "base/Version.h"
#include "integration/SupportReport.h"
#include "integration/UpdateCheck.h"
#include "integration/UpdateDownload.h"
#include "platform/controls/Controls.h"
#include "platform/device/Device.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Dpi.h"
#include "platform/gdi/Text.h"
#include "platform/text/Print.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

std::u16string T(std::uint32_t id) { return LoadText(id).c_str(); }

MessageOwner OwnerOf(ui::WindowId w) { return reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(w.value)); }

constexpr gdi::ColorRef kPageTop = 0x00F4E8DC;     // light blue-grey
constexpr gdi::ColorRef kPageBottom = 0x00FFFFFF;
constexpr gdi::ColorRef kLogo = 0x00A05A1E;        // the program's blue
constexpr int kLogoSize = 32;                      // design pixels

}  // namespace

CAboutDialog::CAboutDialog(AboutServices services) : services_(std::move(services)) {}

int CAboutDialog::Show(ui::WindowId parent) {
  // The caption is the "About" text followed by three dots.
  return DoModal(parent, kDialogTemplateCaptioned, plat::PrintToString(u"%s...", T(kStrAbout).c_str()), true,
                 kAboutIconId);
}

std::intptr_t CAboutDialog::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam, unsigned) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, 0);
  auto bar = ui::Menu::Make();
  bar->Append(kCmdDialogDone, T(kStrMenuDone));
  auto popup = ui::Menu::Make();
  popup->Append(kCmdAboutWebPage, T(kStrAboutWebPage));
  popup->Append(kCmdAboutSupportMail, T(kStrAboutSupportMail));
  popup->Append(kCmdAboutPreparedMail, T(kStrAboutTellAFriend));
  popup->Append(kCmdAboutCheckUpdates, T(kStrAboutCheckUpdates));
  bar->AppendSubmenu(T(kStrMenu), popup);
  // Done sits directly on the bar and the other commands in a popup, whose update item
  // OnInitMenuPopup swaps later.
  CreateMenuBar(w, bar);
  OverrideBackKey();
  // Ticking starts here, before any focus message arrives.
  StartTick();
  return 1;
}

void CAboutDialog::StartTick() {
  if (!window_) return;
  ui::StartTimer(window_, kAboutStatusTimer, kAboutStatusPeriodMs);
  timerRunning_ = true;
}

void CAboutDialog::StopTick() {
  if (window_) ui::StopTimer(window_, kAboutStatusTimer);
  timerRunning_ = false;
}

void CAboutDialog::OnKillFocus(ui::WindowId gaining) {
  // The page's own children (the title strip, the soft-key bar) keep it ticking.
  if (gaining && window_ && ui::IsAncestor(window_, gaining)) return;
  StopTick();
}

void CAboutDialog::OnSetFocus(ui::WindowId) {
  // The check keeps a running timer from being started twice when the focus returns from one of
  // the page's own children.
  if (!timerRunning_) StartTick();
}

void CAboutDialog::OnTimer(ui::WindowId w, std::uintptr_t id) {
  if (id != kAboutStatusTimer) return;
  // Only StatusText reads counter_, so the toggle shows only through the repaint.
  counter_ = counter_ == 0 ? 1 : 0;
  ui::Invalidate(w);
}

void CAboutDialog::OnDestroy(ui::WindowId) { StopTick(); }

std::intptr_t CAboutDialog::OnOtherMessage(ui::WindowId, std::uint32_t message, std::uintptr_t, std::intptr_t) {
  // The timer stops while a menu is open and resumes when it closes.
  if (message == ui::msg::EnterMenuLoop) StopTick();
  else if (message == ui::msg::ExitMenuLoop) StartTick();
  return 0;
}

void CAboutDialog::OnInitMenuPopup(ui::WindowId, std::uintptr_t menu, int, bool) {
  auto* m = reinterpret_cast<ui::Menu*>(menu);
  // Only the About popup holds the web page item, so other popups pass unchanged.
  if (!m || !m->FindById(kCmdAboutWebPage)) return;
  // Walking from the end keeps the remaining indexes valid while items are removed. Both update
  // items go, so exactly one is appended below, whatever the popup held before.
  for (std::size_t i = m->Count(); i-- > 0;) {
    const std::uint32_t id = m->At(i).id;
    if (id == kCmdAboutCheckUpdates || id == kCmdAboutCancelDownload) m->Remove(i);
  }
  if (UpdateDownloads().IsRunning())
    m->Append(kCmdAboutCancelDownload, T(kStrUpdateCancel));
  else
    m->Append(kCmdAboutCheckUpdates, T(kStrAboutCheckUpdates));
}

void CAboutDialog::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId, std::uint32_t) {
  switch (id) {
    // Ids 1 and 2 end the page like Done and Cancel, with end codes 1 and 0.
    case 1:
    case kCmdDialogDone:
      EndDialogWith(1);
      return;
    case 2:
    case kCmdDialogCancel:
      EndDialogWith(0);
      return;
    case kCmdAboutWebPage:
      OpenWebPage(kVendorWebPage);
      return;
    case kCmdAboutSupportMail: {
      SupportFacts facts;
      if (services_.device) facts = DeviceFacts(*services_.device);
      facts.programFolder = DataFolders().FolderPath(CDataFolders::kProgram);
      facts.version = VersionText();
      facts.policyAllows = PackagePolicyAllows();
      if (services_.itemCounts) services_.itemCounts(facts.appointments, facts.tasks, facts.contacts);
      // Settings are written first because the settings file is passed to SendSupportMail below.
      if (services_.saveSettings) services_.saveSettings();
      SendSupportMail(facts, DataFolders().FolderPath(CDataFolders::kProgram).c_str(),
                      DataFolders().DataFile(CDataFolders::kSettingsFile).c_str());
      return;
    }
    case kCmdAboutPreparedMail:
      SendPreparedMail();
      return;
    case kCmdAboutCheckUpdates:
      // The repaint lets the status show a download the check may have started.
      CheckForUpdates(OwnerOf(w), services_.notifyWindow);
      ui::Invalidate(w);
      return;
    case kCmdAboutCancelDownload:
      UpdateDownloads().Cancel();
      ui::Invalidate(w);
      return;
    default:
      return;
  }
}

std::u16string CAboutDialog::HeaderText() {
  return plat::PrintToString(u"%s %d.%d", kProgramTitle, kVersionMajor, kVersionMinor) + u"\n" + kVendorNotice +
         u"\n" + kVendorWebPage;
}

std::u16string CAboutDialog::StatusText() const {
  std::u16string status;
  const CUpdateDownload& d = UpdateDownloads();
  // While running, the bytes received are cast to int for the %d in the progress text. Otherwise
  // the line holds the complete text only when the state is complete, and stays empty in every
  // other case.
  if (d.IsRunning()) {
    // The progress, with a blank beat every other tick so the line is seen to live.
    status = plat::PrintToString(T(kStrUpdateProgress).c_str(), static_cast<int>(d.BytesReceived()));
    if (counter_ == 1) status += u" \u2026";
  } else {
    const UpdateDownloadState s = d.State();
    if (s.complete) status = T(kStrUpdateComplete);
  }
  return plat::PrintToString(u"%s: %s", T(kStrVersion).c_str(), VersionText().c_str()) + u"\n" + status;
}

std::intptr_t CAboutDialog::OnPaint() {
  if (!window_) return 1;
  ui::PaintScope scope(window_);
  const ui::Rect client = ui::ClientRect(window_);
  // An empty client area, or a bitmap that could not be made, ends the paint with nothing drawn.
  if (client.Width() <= 0 || client.Height() <= 0) return 1;
  const int dpi = plat::device::Current().dpiY;
  gdi::Bitmap frame(client.Width(), client.Height());
  if (!frame.Valid()) return 1;
  gdi::Dc off(frame);
  off.FillGradient(gdi::Rect{0, 0, client.Width(), client.Height()}, kPageTop, kPageBottom,
                   gdi::GradientDirection::Vertical);
  // Drawing starts below the title strip when there is one. With a client 240 wide and a logo side
  // of 64, the logo spans x 88 to 152.
  int top = strip_ ? CurrentTitleStripMetrics().height : 0;
  // The logo: a rounded square in the program's colour with its initial.
  const int logo = gdi::ScaleForDpi(kLogoSize, dpi);
  const gdi::Rect logoRect{(client.Width() - logo) / 2, top + gdi::ScaleForDpi(2, dpi),
                           (client.Width() + logo) / 2, top + gdi::ScaleForDpi(2, dpi) + logo};
  off.SetBrush(kLogo);
  off.SetPen(gdi::Pen{kLogo, 1});
  off.RoundRect(logoRect, logo / 3, logo / 3);
  off.SetBkMode(gdi::BkMode::Transparent);
  off.SelectFont(ui::ControlsFont(14, true));
  off.SetTextColor(gdi::kWhite);
  off.DrawText(u"D", logoRect, gdi::TextFlags::Center | gdi::TextFlags::VCenter | gdi::TextFlags::SingleLine);

  // Header and status, white halo first, then black.
  off.SelectFont(ui::ControlsFont(9, true));
  const int inset = gdi::ScaleForDpi(4, dpi);
  gdi::Rect header{inset, logoRect.bottom + gdi::ScaleForDpi(2, dpi), client.Width() - inset, client.Height()};
  const unsigned flags = gdi::TextFlags::Center | gdi::TextFlags::WordBreak;
  const std::u16string head = HeaderText();
  off.SetTextColor(gdi::kWhite);
  // The white halo is the header drawn four times, each shifted one pixel diagonally, before the
  // black text goes on top.
  for (const auto& [dx, dy] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{-1, 1}, std::pair{1, 1}})
    off.DrawText(head, gdi::Rect{header.left + dx, header.top + dy, header.right + dx, header.bottom + dy}, flags);
  off.SetTextColor(gdi::kBlack);
  // The height DrawText returns places the status below the header, however many lines it wrapped
  // to.
  const int headHeight = off.DrawText(head, header, flags);
  gdi::Rect status{inset, header.top + headHeight + gdi::ScaleForDpi(2, dpi), client.Width() - inset,
                   client.Height()};
  const std::u16string text = StatusText();
  off.SetTextColor(gdi::kWhite);
  // The status halo uses only the one up-left shift.
  off.DrawText(text, gdi::Rect{status.left - 1, status.top - 1, status.right - 1, status.bottom - 1}, flags);
  off.SetTextColor(gdi::kBlack);
  off.DrawText(text, status, flags);
  // The single blit means the page is never seen half drawn.
  scope.dc().Blit(gdi::Rect{0, 0, client.Width(), client.Height()}, frame, 0, 0);
  return 1;
}

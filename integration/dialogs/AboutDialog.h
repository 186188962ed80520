// The About page: the product's title, the vendor's notice and web address,
// the version and, while an update downloads, its progress; its menu opens the
// vendor's web page, composes the support e-mail and the prepared e-mail, and
// starts the update check or cancels the running download.
//
// The status line is repainted on timer 1100 (every 1,500 ms) while the page
// has the focus and no menu is open.
//
// Threads: the window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editing/DialogWnd.h"
#include "integration/DeviceInfo.h"
#include "platform/controls/Menu.h"

inline constexpr std::uint32_t kCmdAboutWebPage = 10005;
inline constexpr std::uint32_t kCmdAboutSupportMail = 10007;
inline constexpr std::uint32_t kCmdAboutPreparedMail = 10008;
inline constexpr std::uint32_t kCmdAboutCheckUpdates = 10009;
inline constexpr std::uint32_t kCmdAboutCancelDownload = 10010;
inline constexpr std::uintptr_t kAboutStatusTimer = 1100;
inline constexpr std::uint32_t kAboutStatusPeriodMs = 1500;
inline constexpr int kAboutIconId = 100;

// What the page needs of the frame.
struct AboutServices {
  const CDeviceInfo* device = nullptr;
  // The numbers of appointments, tasks and contacts in the store.
  std::function<void(int& appointments, int& tasks, int& contacts)> itemCounts;
  // Writes the settings file (it is attached to the support e-mail).
  std::function<void()> saveSettings;
  // Receives the end of the update download.
  plat::ui::WindowId notifyWindow;
};

class CAboutDialog : public CDialogWnd {
 public:
  explicit CAboutDialog(AboutServices services);

  // Runs the page modally over parent; returns its end code.
  int Show(plat::ui::WindowId parent);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId, const plat::ui::Rect&) override {}
  void OnKillFocus(plat::ui::WindowId gaining) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnTimer(plat::ui::WindowId w, std::uintptr_t id) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control, std::uint32_t code) override;
  void OnDestroy(plat::ui::WindowId w) override;
  void OnInitMenuPopup(plat::ui::WindowId w, std::uintptr_t menu, int index, bool systemMenu) override;
  std::intptr_t OnPaint() override;
  std::intptr_t OnOtherMessage(plat::ui::WindowId w, std::uint32_t message, std::uintptr_t wparam,
                               std::intptr_t lparam) override;

  // The three header lines: title with version, notice, web address.
  static std::u16string HeaderText();
  // "Version: <version>", a line feed and the status line.
  std::u16string StatusText() const;
  int StatusCounter() const { return counter_; }
  bool TimerRunning() const { return timerRunning_; }

 private:
  void StartTick();
  void StopTick();

  AboutServices services_;
  int counter_ = 0;
  bool timerRunning_ = false;
};

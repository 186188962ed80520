/*
 * Registers the dialog window class and the title strip class, routes each dialog message through
 * DialogProc to CDialogWnd's virtual handlers, and paints a gradient title strip with an optional
 * left icon, a title and icons at the right. DoModal stores the caption settings and passes the
 * object itself as the create parameter; DialogProc binds it to the window on InitDialog, makes
 * the strip if asked, and unbinds it on Destroy. The strip keeps its own state in its window's
 * user data, allocated on Create and freed on Destroy. The colour store and icon loader are shared
 * under a mutex, while the metrics and resolution are set once at start-up and read when painting
 * and sizing.
 */
#include "editing/DialogWnd.h"

#include <algorithm>
#include <mutex>

#include "base/Language.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Shell.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/controls/TapAndHold.h"
#include "platform/device/Device.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Dpi.h"
#include "settings/OptionStore.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// The colours of the strip when no colour scheme is set.
constexpr gdi::ColorRef kStripLeft = 0xFF9600, kStripRight = 0xFFE4C6, kStripText = 0x814C00;
// SetTitleIcons cuts a longer list to this many, dropping icons from the end.
constexpr int kMaxTitleIcons = 10;

std::mutex gServicesMutex;  // guards the services below (set at start-up, read on the window thread)
const COptionStore* gColours = nullptr;
DialogIconLoader gIcons;
// gMetrics and gDpi are outside the mutex: SetTitleStripMetrics writes them and painting and
// layout read them without a lock.
TitleStripMetrics gMetrics;
int gDpi = 96;

// The loaded text is copied into an owned string, so the menu item keeps its label on its own.
std::u16string Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

gdi::ColorRef Colour(std::u16string_view key, gdi::ColorRef fallback) {
  std::lock_guard lock(gServicesMutex);
  // The stored number is masked to its low 24 bits, so only the three colour channels survive;
  // without a store the built-in fallback is used.
  return gColours ? gColours->Number(key, fallback) & 0xFFFFFF : fallback;
}

// The title strip's own state, freed with the strip.
struct StripState {
  gdi::IconPtr icon;
  std::u16string title;
  // The horizontal step each right-hand icon takes, not counting the gap between icons.
  int spacing = 0;
  // Drawn from the last element leftwards, so the first element ends up leftmost.
  std::vector<gdi::IconPtr> rightIcons;
};

// Null before Create has stored the state or after Destroy has cleared it.
StripState* StripOf(ui::WindowId w) { return reinterpret_cast<StripState*>(ui::UserData(w)); }

void PaintStrip(ui::WindowId w, StripState& s) {
  ui::PaintScope scope(w);
  gdi::Dc& dc = scope.dc();
  const TitleStripMetrics& m = CurrentTitleStripMetrics();
  const int width = ui::ScreenSize().cx;
  dc.FillGradient(gdi::Rect{0, 0, width, m.height - 1}, Colour(u"Opt.TitleBar1", kStripLeft),
                  Colour(u"Opt.TitleBar2", kStripRight), gdi::GradientDirection::Horizontal);
  // Each pass blackens one row upwards from the bottom, over the gradient: height 22 with rule 2
  // gives black rows 21 and 20.
  for (int i = 0; i < m.rule; ++i)
    dc.FillRect(gdi::Rect{0, m.height - 1 - i, width, m.height - i}, gdi::kBlack);
  const int iconX = gdi::ScaleForDpi(4, gDpi);
  // Centres the icon in the strip above the rule: height 22, rule 1, icon 16 gives (22 - 1 - 16) /
  // 2 = 2.
  const int iconY = (m.height - m.rule - m.iconSize) / 2;
  gdi::Rect text{0, 0, ui::ClientRect(w).Width(), m.height - m.rule};
  text.left += gdi::ScaleForDpi(5, gDpi);
  text.right -= gdi::ScaleForDpi(5, gDpi);
  if (s.icon) {
    dc.DrawIcon(*s.icon, iconX, iconY, m.iconSize, m.iconSize);
    // With an icon the title starts after it plus a scaled margin instead of at the plain margin.
    text.left = iconX + m.iconSize + gdi::ScaleForDpi(5, gDpi);
  }
  // The right-hand icons, from the last: the title ends before the first.
  const int gap = gdi::ScaleForDpi(3, gDpi);
  // Trace: text.right 235, spacing 20, gap 3 puts the last icon at x 213 and the title's end at
  // 210; the next icon goes to 190 and the end to 187. A null entry draws nothing but still takes
  // its room.
  int x = text.right - s.spacing - gap + 1;
  for (auto it = s.rightIcons.rbegin(); it != s.rightIcons.rend(); ++it) {
    if (*it) dc.DrawIcon(**it, x, iconY, m.iconSize, m.iconSize);
    text.right = x - gap;
    x -= s.spacing + gap;
  }
  dc.SelectFont(ui::ControlsFont(9, true));
  dc.SetBkMode(gdi::BkMode::Transparent);
  dc.SetTextColor(Colour(u"Opt.TitleBarTxt", kStripText));
  // The title stays on one line between the icons and is cut with an ellipsis when it is too long.
  dc.DrawText(s.title, text,
              gdi::TextFlags::Left | gdi::TextFlags::VCenter | gdi::TextFlags::SingleLine |
                  gdi::TextFlags::EndEllipsis);
}

// Without state (before Create or after Destroy) Paint falls through to the default handling.
std::intptr_t StripProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  switch (m) {
    case ui::msg::Create:
      ui::SetUserData(w, reinterpret_cast<std::intptr_t>(new StripState));
      return 0;
    case ui::msg::Destroy:
      delete StripOf(w);
      ui::SetUserData(w, 0);
      return 0;
    case ui::msg::Paint:
      if (StripState* s = StripOf(w)) {
        PaintStrip(w, *s);
        return 0;
      }
      break;
    case ui::msg::Size:
      // The whole strip is repainted because the right-hand icons are placed from its right edge.
      ui::Invalidate(w);
      return 0;
    default:
      break;
  }
  return ui::DefaultProc(w, m, wp, lp);
}

bool RegisterClasses();

}  // namespace

std::intptr_t DialogProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp);

namespace {

// Only the dialog class is required: if it cannot be defined DoModal returns -1, while a failed
// strip class only means MakeTitleStrip makes no strip.
bool RegisterClasses() {
  if (!ui::IsClassDefined(kDialogClass) &&
      !ui::DefineClass(ui::WindowClass{kDialogClass, DialogProc, gdi::kWhite}))
    return false;
  if (!ui::IsClassDefined(kTitleStripClass))
    ui::DefineClass(ui::WindowClass{kTitleStripClass, StripProc, gdi::kWhite});
  return true;
}

}  // namespace

// Any other kind gives an empty menu, for which CreateMenuBar makes no bar.
ui::MenuPtr StandardSoftKeyMenu(int kind) {
  auto menu = ui::Menu::Make();
  switch (kind) {
    case 1:
      menu->Append(kCmdDialogDone, Label(407));
      break;
    case 2:
      menu->Append(kCmdDialogDone, Label(407));
      menu->Append(kCmdDialogCancel, Label(409));
      break;
    case 4:
      menu->Append(kCmdDialogOk, Label(442));
      menu->Append(kCmdDialogCancel2, Label(443));
      break;
    // The right soft key of kind 6 opens a popup instead of running a command.
    case 6: {
      menu->Append(kCmdDialogDone, Label(407));
      auto popup = ui::Menu::Make();
      popup->Append(kCmdDialogCancel, Label(409));
      popup->Append(kCmdResetItem, Label(460));
      menu->AppendSubmenu(Label(462), popup);
      break;
    }
    default:
      break;
  }
  return menu;
}

// At 96 dots per inch: rule 1 and icon 16; at exactly 131: rule 1 and icon 22; at 192: rule 2 and
// icon 32.
TitleStripMetrics TitleStripMetricsFor(int dpiY) {
  TitleStripMetrics m;
  m.height = gdi::ScaleForDpi(22, dpiY);
  m.rule = dpiY > 131 ? 2 : 1;
  m.iconSize = dpiY < 131 ? 16 : dpiY == 131 ? 22 : 32;
  return m;
}

void SetTitleStripMetrics(int dpiY) {
  // A zero or negative resolution is treated as 96.
  gDpi = dpiY > 0 ? dpiY : 96;
  gMetrics = TitleStripMetricsFor(gDpi);
}

const TitleStripMetrics& CurrentTitleStripMetrics() { return gMetrics; }

void SetDialogServices(const COptionStore* colours, DialogIconLoader icons) {
  // The loader is replaced under the same lock MakeTitleStrip takes to copy it, so a strip never
  // sees a half-written pair.
  std::lock_guard lock(gServicesMutex);
  gColours = colours;
  gIcons = std::move(icons);
}

// ---------------------------------------------------------------- the procedure

std::intptr_t DialogProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  // Null until InitDialog stores the object and again after Destroy clears it.
  auto* self = reinterpret_cast<CDialogWnd*>(ui::UserData(w));
  if (m == ui::msg::InitDialog) {
    // Without an object in lp the dialog stays unbound and every later message returns 1.
    if (lp == 0) return 0;
    self = reinterpret_cast<CDialogWnd*>(lp);
    ui::SetUserData(w, lp);
    self->window_ = w;
    // window_ is set first because the strip is made as its child, and the strip exists before
    // OnInitDialog so overrides see TitleStrip().
    if (self->showTitleStrip_) self->MakeTitleStrip();
    return self->OnInitDialog(w, wp, lp, 0);
  }
  if (!self) return 1;
  using namespace ui::msg;
  switch (m) {
    case Destroy:
      // OnDestroy runs while the ids are still valid; clearing them afterwards keeps EndDialogWith
      // and the destructor off a destroyed window.
      self->OnDestroy(w);
      ui::SetUserData(w, 0);
      self->window_ = ui::WindowId{};
      self->strip_ = ui::WindowId{};
      self->menuBar_ = ui::WindowId{};
      return 1;
    case Size:
      self->OnSize(w, static_cast<int>(wp), ui::SignedLow(lp), ui::SignedHigh(lp));
      return 1;
    case Activate:
      self->OnActivate(w, static_cast<int>(ui::LowWord(wp)), ui::WindowId{static_cast<std::uint32_t>(lp)},
                       ui::HighWord(wp) != 0);
      // An activated dialog takes the keys unless one of its children has them.
      if (ui::LowWord(wp) != 0 && ui::Exists(w) && !ui::IsAncestor(w, ui::FocusedWindow())) ui::SetFocusTo(w);
      return 1;
    case SetFocus:
      self->OnSetFocus(ui::WindowId{static_cast<std::uint32_t>(wp)});
      return 1;
    case KillFocus:
      self->OnKillFocus(ui::WindowId{static_cast<std::uint32_t>(wp)});
      return 1;
    case Paint:
      // Reported as not handled: the default painting follows.
      self->OnPaint();
      ui::DialogDefaultProc(w, m, wp, lp);
      return 0;
    case Close:
      self->OnClose(w);
      return 1;
    case SettingChange:
      self->OnSettingChange(w, wp, lp);
      return 1;
    case DrawItem:
      self->OnDrawItem(w, static_cast<int>(wp), lp);
      return 1;
    case Notify:
      return self->OnNotify(w, lp, ui::WindowId{}, static_cast<int>(wp), 0);
    case GetDialogCode:
      return self->OnGetDlgCode(w, lp);
    case KeyDown:
      return self->OnKeyDown(static_cast<std::uint32_t>(wp), lp);
    case Command:
      self->OnCommand(w, ui::LowWord(wp), ui::WindowId{static_cast<std::uint32_t>(lp)}, ui::HighWord(wp));
      return 1;
    case Timer:
      self->OnTimer(w, wp);
      return 1;
    case InitMenuPopup:
      self->OnInitMenuPopup(w, wp, ui::SignedLow(lp), ui::HighWord(lp) != 0);
      return 1;
    case CtlColorMsgBox:
    case CtlColorEdit:
    case CtlColorListBox:
    case CtlColorButton:
    case CtlColorDialog:
    case CtlColorScrollBar:
    case CtlColorStatic:
      return self->OnCtlColor(w, static_cast<std::intptr_t>(wp), ui::WindowId{static_cast<std::uint32_t>(lp)},
                              static_cast<int>(m - CtlColorMsgBox));
    case HotKey:
      self->OnHotKey(w, static_cast<int>(wp), ui::LowWord(static_cast<std::uintptr_t>(lp)),
                     ui::HighWord(static_cast<std::uintptr_t>(lp)));
      return 1;
    default:
      break;
  }
  // A nonzero result from OnOtherMessage counts as handled and is returned as it is.
  const std::intptr_t result = self->OnOtherMessage(w, m, wp, lp);
  if (result != 0) return result;
  // Messages no operation took go to the window system's own handling, less
  // what the dialog base decides itself (hot keys and commands above).
  return ui::DefaultProc(w, m, wp, lp);
}

// ---------------------------------------------------------------- CDialogWnd

CDialogWnd::CDialogWnd() = default;

CDialogWnd::~CDialogWnd() {
  // Unbinding the window makes later messages to it return 1 without reaching a destroyed object.
  if (window_ && ui::Exists(window_)) ui::SetUserData(window_, 0);
}

int CDialogWnd::DoModal(ui::WindowId parent, int templateId, const std::u16string& title, bool showTitleStrip,
                        int titleIconId) {
  // Clears ids a previous run of the same object may have left behind.
  menuBar_ = strip_ = ui::WindowId{};
  templateId_ = templateId;
  title_ = title;
  showTitleStrip_ = showTitleStrip;
  titleIconId_ = titleIconId;
  if (!RegisterClasses()) return -1;
  ui::WindowParams p;
  p.className = kDialogClass;
  p.text = templateId == kDialogTemplatePlain ? std::u16string() : std::u16string(u"Daymire");
  // The plain template gets no caption text and a border instead of a caption.
  p.style = ui::style::Popup | (templateId == kDialogTemplatePlain ? ui::style::Border : ui::style::Caption);
  const ui::Size screen = ui::ScreenSize();
  p.rect = ui::Rect{0, 0, screen.cx, screen.cy};
  // Arrives as lp of InitDialog, where DialogProc binds the object.
  p.createParam = reinterpret_cast<std::intptr_t>(this);
  return ui::RunDialog(p, parent);
}

std::intptr_t CDialogWnd::OnInitDialog(ui::WindowId w, std::uintptr_t, std::intptr_t, unsigned initFlags) {
  unsigned flags = initFlags;
  // DialogProc always passes 0, so the edition decides: keypad gets full screen only, touch also
  // gets the Done button and the panel put down.
  if (flags == 0) {
    flags = plat::device::Current().IsSmartphone()
                ? ui::dialoginit::FullScreen
                : ui::dialoginit::DoneButton | ui::dialoginit::FullScreen | ui::dialoginit::PanelDown;
  }
  ui::InitDialog(w, flags);
  // Every dialog takes the Back key over.
  OverrideBackKey();
  return 1;
}

void CDialogWnd::OnSize(ui::WindowId w, int, int, int) {
  ui::Rect client = ui::ClientRect(w);
  const int height = CurrentTitleStripMetrics().height;
  if (showTitleStrip_) {
    // The client area below the strip goes to LayoutControls; the strip's room is reserved even
    // when it could not be made.
    if (strip_) ui::Place(strip_, ui::Rect{0, 0, client.Width() + 1, height});
    client.top += height;
  }
  LayoutControls(w, client);
}

// Does nothing by default.
void CDialogWnd::LayoutControls(ui::WindowId, const ui::Rect&) {}

void CDialogWnd::OnHotKey(ui::WindowId, int, std::uint32_t modifiers, std::uint32_t key) {
  // Only the release (the up flag) of Back accepts; the press is ignored.
  if ((modifiers & ui::kHotKeyUp) && key == ui::key::Back) Accept();
}

void CDialogWnd::OnSettingChange(ui::WindowId w, std::uintptr_t wparam, std::intptr_t) {
  if (wparam != ui::kSettingInputPanel) return;
  // The dialog gives the input panel its room above the soft-key bar.
  const ui::Size screen = ui::ScreenSize();
  int bottom = screen.cy - ui::SoftKeyBarHeight();
  if (ui::InputPanelShown()) {
    const ui::WindowId panel = ui::FindTopLevel(ui::kInputPanelClass);
    // The lower of the two bounds wins: a 320 high screen with a 26 high bar gives 294, and a
    // panel whose top is at 214 brings it to 214.
    if (panel && ui::IsVisible(panel)) bottom = std::min(bottom, ui::WindowRect(panel).top);
  }
  const ui::Rect r = ui::WindowRect(w);
  // The height never drops below one pixel.
  ui::Place(w, ui::Rect{r.left, r.top, r.right, std::max(r.top + 1, bottom)});
}

void CDialogWnd::EndDialogWith(int code) {
  if (window_) ui::EndModal(window_, code);
}

ui::WindowId CDialogWnd::CreateMenuBar(ui::WindowId parent, const ui::MenuPtr& menu, bool) {
  if (menuBar_ && ui::Exists(menuBar_)) ui::Destroy(menuBar_);
  menuBar_ = ui::WindowId{};
  // The old bar is destroyed first, so an empty menu or a parent that is gone leaves no bar.
  if (!menu || menu->Count() == 0 || !ui::Exists(parent)) return menuBar_;
  auto keyOf = [&](std::size_t i) {
    ui::SoftKey key;
    // An index past the menu gives a blank key, so a one-item menu has an empty right key.
    if (i >= menu->Count()) return key;
    const ui::MenuItem& item = menu->At(i);
    key.label = item.text;
    key.command = item.id;
    key.menu = item.submenu;
    key.enabled = (item.flags & ui::menuflag::Grayed) == 0;
    return key;
  };
  menuBar_ = ui::MakeSoftKeyBar(parent, keyOf(0), keyOf(1));
  return menuBar_;
}

void CDialogWnd::OverrideBackKey() { OverrideKeys({ui::key::Back}); }

void CDialogWnd::OverrideKeys(const std::vector<std::uint32_t>& keys) {
  if (!window_) return;
  // Keys past the fifth are ignored, and before InitDialog nothing is overridden.
  const std::size_t count = std::min<std::size_t>(keys.size(), 5);
  for (std::size_t i = 0; i < count; ++i) ui::OverrideKey(window_, keys[i]);
}

void CDialogWnd::SetTitleIcons(int spacing, std::vector<gdi::IconPtr> icons) {
  if (icons.size() > kMaxTitleIcons) icons.resize(kMaxTitleIcons);
  // Without a strip the icons are dropped and TitleIconCount stays 0.
  if (StripState* s = strip_ ? StripOf(strip_) : nullptr) {
    s->spacing = spacing;
    s->rightIcons = std::move(icons);
    ui::Invalidate(strip_);
  }
}

int CDialogWnd::TitleIconCount() const {
  const StripState* s = strip_ ? StripOf(strip_) : nullptr;
  return s ? static_cast<int>(s->rightIcons.size()) : 0;
}

void CDialogWnd::SetTitle(const std::u16string& title) {
  // title_ is kept so a strip made later starts with this title.
  title_ = title;
  if (StripState* s = strip_ ? StripOf(strip_) : nullptr) {
    s->title = title;
    ui::Invalidate(strip_);
  }
}

void CDialogWnd::MakeTitleStrip() {
  // Without the strip class no strip is made and strip_ stays empty.
  if (!ui::IsClassDefined(kTitleStripClass)) return;
  ui::WindowParams p;
  p.className = kTitleStripClass;
  p.style = ui::style::Child | ui::style::Visible;
  p.parent = window_;
  p.rect = ui::Rect{0, 0, ui::ClientRect(window_).Width() + 1, CurrentTitleStripMetrics().height};
  strip_ = ui::MakeWindow(p);
  if (StripState* s = strip_ ? StripOf(strip_) : nullptr) {
    s->title = title_;
    // The loader is copied under the lock and called outside it, so loading does not hold the
    // mutex.
    DialogIconLoader icons;
    {
      std::lock_guard lock(gServicesMutex);
      icons = gIcons;
    }
    // A negative id, or no loader, leaves the strip without a left icon.
    if (titleIconId_ >= 0 && icons) s->icon = icons(titleIconId_, CurrentTitleStripMetrics().iconSize);
  }
}

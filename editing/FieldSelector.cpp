/*
 * Base of controls built of several editable fields drawn as boxes side by side, each with
 * optional text after it, whose window classes are registered together with a factory.
 * SelectorProc makes the object through its class's factory on Create, keeps it in the window's
 * user data, deletes it on Destroy, and hands every other message to Proc, which offers it to
 * OnMessage first and then handles painting, focus, keys, characters and taps. Relayout measures
 * the fields into boxes_ and after_, which painting and taps read back. Keys, characters and taps
 * change the value through the field operations (Step, Digit, EnterStep, OtherKey, OtherChar),
 * each followed by Changed, which repaints.
 */
#include "editing/FieldSelector.h"

#include <algorithm>
#include <map>

#include "platform/controls/Controls.h"
#include "platform/device/Device.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Text.h"
#include "editing/SelectorMessages.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// With registered false the class stays known to Of, but new windows of it fail to be created.
struct ClassEntry {
  CFieldSelector::Factory make;
  bool registered = false;
};

// Built on first use and shared by every selector class.
std::map<std::u16string, ClassEntry>& Classes() {
  static std::map<std::u16string, ClassEntry> classes;  // window thread only
  return classes;
}

constexpr int kTopMargin = 10;  // design pixels above (and below) the boxes
// Design pixels between one field's trailing text and the next box.
constexpr int kBoxGap = 4;

bool KeypadEdition() { return plat::device::Current().IsSmartphone(); }

std::intptr_t SelectorProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp);

}  // namespace

struct FieldSelectorAccess {
  static std::intptr_t Call(CFieldSelector* s, ui::WindowId w, std::uint32_t m, std::uintptr_t wp,
                            std::intptr_t lp) {
    return s->Proc(w, m, wp, lp);
  }
  static void Attach(CFieldSelector* s, ui::WindowId w) { s->window_ = w; }
};

namespace {

std::intptr_t SelectorProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  // lp carries the creation parameters; a class that is unknown, unregistered or without a factory
  // makes creation fail with -1.
  if (m == ui::msg::Create) {
    const auto* params = reinterpret_cast<const ui::WindowParams*>(lp);
    const auto it = params ? Classes().find(params->className) : Classes().end();
    if (it == Classes().end() || !it->second.registered || !it->second.make) return -1;
    std::unique_ptr<CFieldSelector> s = it->second.make();
    if (!s) return -1;
    // window_ is set before the Create message is handled, so OnCreated and Relayout can use it.
    FieldSelectorAccess::Attach(s.get(), w);
    ui::SetUserData(w, reinterpret_cast<std::intptr_t>(s.release()));
    // Goes through Of, which finds the object just stored in the user data.
    return FieldSelectorAccess::Call(CFieldSelector::Of(w), w, m, wp, lp);
  }
  CFieldSelector* s = CFieldSelector::Of(w);
  if (!s) return ui::DefaultProc(w, m, wp, lp);
  if (m == ui::msg::Destroy) {
    // The user data is cleared before the delete, so nothing can reach the freed object.
    ui::SetUserData(w, 0);
    delete s;
    return 0;
  }
  return FieldSelectorAccess::Call(s, w, m, wp, lp);
}

}  // namespace

void CFieldSelector::RegisterSelectorClass(const char16_t* className, Factory make, bool registered) {
  // The entry is made on first use; a null factory keeps the earlier one, so a call with null only
  // switches registration, and switching it off leaves the window class defined.
  ClassEntry& e = Classes()[className];
  if (make) e.make = std::move(make);
  e.registered = registered;
  if (registered && !ui::IsClassDefined(className))
    ui::DefineClass(ui::WindowClass{className, SelectorProc, gdi::kWhite});
}

bool CFieldSelector::IsSelectorClassRegistered(const char16_t* className) {
  const auto it = Classes().find(className);
  // The class must be in the map, switched on and defined as a window class.
  return it != Classes().end() && it->second.registered && ui::IsClassDefined(className);
}

CFieldSelector* CFieldSelector::Of(ui::WindowId w) {
  // Only windows of classes in the map have their user data read as a selector.
  if (!w || !Classes().count(ui::ClassName(w))) return nullptr;
  return reinterpret_cast<CFieldSelector*>(ui::UserData(w));
}

void CFieldSelector::SetFont(gdi::FontPtr font) {
  font_ = font ? std::move(font) : ui::ControlsFont(10, false);
  Relayout();
  Redraw();
}

void CFieldSelector::Relayout() {
  if (!font_) font_ = ui::ControlsFont(10, false);
  int tallest = font_->Metrics().height;
  for (int f = 0; f < FieldCount(); ++f) tallest = std::max(tallest, gdi::MeasureText(*font_, FieldText(f)).cy);
  // Boxes are half again as tall as the tallest text: tallest 16 gives 24.
  const int boxHeight = tallest * 3 / 2;
  const int top = ui::Scaled(kTopMargin);
  const int gap = ui::Scaled(kBoxGap);
  boxes_.clear();
  after_.clear();
  int x = 0;
  for (int f = 0; f < FieldCount(); ++f) {
    // Fields 30 and 40 wide, text after the first 6 wide and none after the second, gap 4: boxes
    // at 0..30 and 40..80, trailing text at 30..36, preferred width 80.
    if (f > 0) x += gap;
    const int width = BoxWidth(f, *font_);
    boxes_.push_back(ui::Rect::FromSize(x, top, width, boxHeight));
    x += width;
    const std::u16string after = TextAfter(f);
    const int afterWidth = after.empty() ? 0 : gdi::MeasureText(*font_, after).cx;
    after_.push_back(ui::Rect::FromSize(x, top, afterWidth, boxHeight));
    x += afterWidth;
  }
  // The height adds the top margin once above and once below the boxes.
  preferred_ = ui::Size{x, boxHeight + 2 * top};
}

// Width and height packed into one message value.
std::intptr_t CFieldSelector::PackedPreferredSize() const { return ui::MakeParam(preferred_.cx, preferred_.cy); }

bool CFieldSelector::HasFocus() const { return window_ && ui::FocusedWindow() == window_; }

void CFieldSelector::Redraw() {
  if (window_) ui::Invalidate(window_);
}

void CFieldSelector::Changed() { Redraw(); }

void CFieldSelector::SetFocusedField(int field) {
  if (field < 0 || field >= FieldCount()) return;
  // Moving to another field drops a half-typed digit.
  if (field != field_) digitPending_ = false;
  field_ = field;
  Redraw();
}

// Collects this control and the visible, enabled tab-stop siblings in child order, then steps one
// way with wrap-around; fewer than two gives no neighbour.
ui::WindowId CFieldSelector::NeighbourControl(bool next) const {
  const ui::WindowId parent = ui::Parent(window_);
  if (!parent) return {};
  std::vector<ui::WindowId> stops;
  int self = -1;
  for (ui::WindowId c : ui::Children(parent)) {
    if (c == window_) self = static_cast<int>(stops.size());
    const bool stop = (ui::Style(c) & ui::style::TabStop) && ui::IsVisible(c) && ui::IsEnabled(c);
    if (c == window_ || stop) stops.push_back(c);
  }
  if (self < 0 || stops.size() < 2) return {};
  const int n = static_cast<int>(stops.size());
  // With four stops and self at 0, previous gives (0 + 3) % 4 = 3, the last one.
  return stops[static_cast<std::size_t>((self + (next ? 1 : n - 1)) % n)];
}

void CFieldSelector::MoveRight() {
  if (field_ + 1 < FieldCount()) {
    SetFocusedField(field_ + 1);
    return;
  }
  if (const ui::WindowId next = NeighbourControl(true)) {
    ui::SetFocusTo(next);
    return;
  }
  // With no neighbour, Right on the last field wraps to the first.
  SetFocusedField(0);
}

void CFieldSelector::MoveLeft() {
  if (field_ > 0) {
    SetFocusedField(field_ - 1);
    return;
  }
  // Unless LeftLeavesControl allows it, Left on the first field wraps to the last instead of
  // leaving.
  if (LeftLeavesControl()) {
    if (const ui::WindowId previous = NeighbourControl(false)) {
      ui::SetFocusTo(previous);
      return;
    }
  }
  SetFocusedField(FieldCount() - 1);
}

bool CFieldSelector::OnKey(std::uint32_t key) {
  // The action key only arms a flag that the next Return uses.
  if (key == kActionKey) {
    actionKey_ = true;
    return true;
  }
  switch (key) {
    case ui::key::Up:
      Step(field_, 1);
      Changed();
      return true;
    case ui::key::Down:
      Step(field_, -1);
      Changed();
      return true;
    case ui::key::Left:
      MoveLeft();
      return true;
    case ui::key::Right:
      MoveRight();
      return true;
    case ui::key::Return:
      // Return steps the field on the keypad edition or after the action key; otherwise it posts
      // the parent an OK command.
      if (KeypadEdition() || actionKey_) {
        actionKey_ = false;
        EnterStep(field_);
        Changed();
      } else if (const ui::WindowId parent = ui::Parent(window_)) {
        ui::Post(parent, ui::msg::Command, ui::kCommandOk, 0);
      }
      return true;
    default:
      break;
  }
  // Only the keypad edition gets digits as keys; touch digits arrive as characters.
  if (KeypadEdition() && key >= ui::key::Digit0 && key <= ui::key::Digit0 + 9) {
    Digit(field_, static_cast<int>(key - ui::key::Digit0));
    Changed();
    return true;
  }
  // A key no one takes returns false, so Proc passes it to the default handling.
  if (OtherKey(field_, key)) {
    Changed();
    return true;
  }
  return false;
}

void CFieldSelector::OnChar(char16_t c) {
  // The keypad's digits arrive as keys; on the touch edition they are typed.
  if (KeypadEdition() || c == u'\r' || c == u'\n' || c < 0x20) return;
  if (c >= u'0' && c <= u'9') {
    Digit(field_, c - u'0');
    Changed();
  } else if (OtherChar(field_, c)) {
    Changed();
  }
}

void CFieldSelector::OnTap(int x, int y) {
  if (!HasFocus()) ui::SetFocusTo(window_);
  for (int f = 0; f < static_cast<int>(boxes_.size()); ++f) {
    const ui::Rect& box = boxes_[static_cast<std::size_t>(f)];
    if (!box.Contains(ui::Point{x, y})) continue;
    // A tap on the focused box steps it up when TapOnBoxSteps allows; a tap on another box only
    // moves the focus there.
    if (f == field_ && TapOnBoxSteps(f)) {
      Step(f, 1);
      Changed();
    } else {
      SetFocusedField(f);
    }
    return;
  }
  // A tap outside every box but within the focused box's column steps it: above the box +1, below
  // it -1, as the marks show.
  if (field_ < 0 || field_ >= static_cast<int>(boxes_.size())) return;
  const ui::Rect& box = boxes_[static_cast<std::size_t>(field_)];
  if (x < box.left || x >= box.right) return;
  if (y < box.top) {
    Step(field_, 1);
    Changed();
  } else if (y >= box.bottom) {
    Step(field_, -1);
    Changed();
  }
}

void CFieldSelector::Paint(gdi::Dc& dc) {
  const ui::Rect client = ui::ClientRect(window_);
  dc.FillRect(client, gdi::kWhite);
  // The saved state is restored at the end, undoing the font, pen and brush set here.
  const int depth = dc.Save();
  dc.SelectFont(font_);
  dc.SetBkMode(gdi::BkMode::Transparent);
  const bool focused = HasFocus();
  const unsigned centred = gdi::TextFlags::Center | gdi::TextFlags::VCenter | gdi::TextFlags::SingleLine;
  for (int f = 0; f < static_cast<int>(boxes_.size()); ++f) {
    const ui::Rect& box = boxes_[static_cast<std::size_t>(f)];
    const bool lit = focused && f == field_;
    if (lit) {
      dc.FillRect(box, ui::kHighlightColor);
      // The +1 and -1 marks above and below the text.
      const int half = std::max(2, ui::Scaled(3));
      const int height = std::max(2, ui::Scaled(3));
      const int mid = (box.left + box.right) / 2;
      const int upTop = box.top + 1;
      const int downBottom = box.bottom - 2;
      dc.SetPen(gdi::Pen{gdi::kWhite, 1, gdi::PenStyle::Solid});
      dc.SetBrush(gdi::kWhite);
      dc.Polygon({{mid - half, upTop + height}, {mid + half, upTop + height}, {mid, upTop}});
      dc.Polygon({{mid - half, downBottom - height}, {mid + half, downBottom - height}, {mid, downBottom}});
      dc.SetTextColor(gdi::kWhite);
    } else {
      dc.FrameRect(box, ui::kGreyTextColor);
      dc.SetTextColor(gdi::kBlack);
    }
    dc.DrawText(FieldText(f), box, centred);
    const ui::Rect& after = after_[static_cast<std::size_t>(f)];
    if (after.Width() > 0) {
      dc.SetTextColor(gdi::kBlack);
      dc.DrawText(TextAfter(f), after, centred);
    }
  }
  dc.Restore(depth);
}

std::intptr_t CFieldSelector::Proc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  bool handled = false;
  // OnMessage sees each message first and takes it by setting handled.
  const std::intptr_t result = OnMessage(m, wp, lp, &handled);
  if (handled) return result;
  switch (m) {
    case ui::msg::Create:
      font_ = ui::ControlsFont(10, false);
      OnCreated();
      Relayout();
      return 0;
    case ui::msg::Paint: {
      ui::PaintScope scope(w);
      Paint(scope.dc());
      return 0;
    }
    case ui::msg::EraseBackground:
      // Reported as done: Paint fills the whole client area itself.
      return 1;
    case ui::msg::SetFont:
      // wp points to a font handle; 0 picks the default font.
      SetFont(wp ? *reinterpret_cast<const gdi::FontPtr*>(wp) : nullptr);
      return 0;
    case ui::msg::GetDialogCode:
      // Arrows, Return and characters come to the control instead of moving through the dialog.
      return ui::dlgcode::WantArrows | ui::dlgcode::WantAllKeys | ui::dlgcode::WantChars;
    case ui::msg::SetFocus:
      // Focus always starts at the first field, even when it arrives from the right-hand
      // neighbour.
      field_ = 0;
      digitPending_ = false;
      Redraw();
      return 0;
    case ui::msg::KillFocus:
      digitPending_ = false;
      actionKey_ = false;
      Redraw();
      return 0;
    case ui::msg::KeyDown:
      if (OnKey(static_cast<std::uint32_t>(wp))) return 0;
      break;
    case ui::msg::Char:
      OnChar(static_cast<char16_t>(wp));
      return 0;
    case ui::msg::LButtonDown:
      OnTap(ui::SignedLow(lp), ui::SignedHigh(lp));
      return 0;
    // The release is taken so it goes no further; taps act on the press.
    case ui::msg::LButtonUp:
      return 0;
    default:
      break;
  }
  return ui::DefaultProc(w, m, wp, lp);
}

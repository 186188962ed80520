// Message numbers, styles, key codes and flags of the window system.
// The numbers are the ones the program's windows are written against; the
// names are ours.
#pragma once

#include <cstdint>

namespace plat::ui {

namespace msg {
inline constexpr std::uint32_t Null = 0x0000;
inline constexpr std::uint32_t Create = 0x0001;
inline constexpr std::uint32_t Destroy = 0x0002;
inline constexpr std::uint32_t Move = 0x0003;
inline constexpr std::uint32_t Size = 0x0005;
inline constexpr std::uint32_t Activate = 0x0006;
inline constexpr std::uint32_t SetFocus = 0x0007;
inline constexpr std::uint32_t KillFocus = 0x0008;
inline constexpr std::uint32_t Enable = 0x000A;
inline constexpr std::uint32_t SetText = 0x000C;
inline constexpr std::uint32_t GetText = 0x000D;
inline constexpr std::uint32_t GetTextLength = 0x000E;
inline constexpr std::uint32_t Paint = 0x000F;
inline constexpr std::uint32_t Close = 0x0010;
inline constexpr std::uint32_t Quit = 0x0012;
inline constexpr std::uint32_t EraseBackground = 0x0014;
inline constexpr std::uint32_t ShowWindow = 0x0018;
inline constexpr std::uint32_t SettingChange = 0x001A;
inline constexpr std::uint32_t CancelMode = 0x001F;
inline constexpr std::uint32_t DrawItem = 0x002B;
inline constexpr std::uint32_t MeasureItem = 0x002C;
inline constexpr std::uint32_t SetFont = 0x0030;
inline constexpr std::uint32_t GetFont = 0x0031;
inline constexpr std::uint32_t WindowPosChanged = 0x0047;
inline constexpr std::uint32_t Notify = 0x004E;
inline constexpr std::uint32_t Help = 0x0053;
inline constexpr std::uint32_t ContextMenu = 0x007B;
inline constexpr std::uint32_t GetDialogCode = 0x0087;
inline constexpr std::uint32_t KeyDown = 0x0100;
inline constexpr std::uint32_t KeyUp = 0x0101;
inline constexpr std::uint32_t Char = 0x0102;
inline constexpr std::uint32_t InitDialog = 0x0110;
inline constexpr std::uint32_t Command = 0x0111;
inline constexpr std::uint32_t Timer = 0x0113;
inline constexpr std::uint32_t HScroll = 0x0114;
inline constexpr std::uint32_t VScroll = 0x0115;
inline constexpr std::uint32_t InitMenuPopup = 0x0117;
inline constexpr std::uint32_t CtlColorMsgBox = 0x0132;
inline constexpr std::uint32_t CtlColorEdit = 0x0133;
inline constexpr std::uint32_t CtlColorListBox = 0x0134;
inline constexpr std::uint32_t CtlColorButton = 0x0135;
inline constexpr std::uint32_t CtlColorDialog = 0x0136;
inline constexpr std::uint32_t CtlColorScrollBar = 0x0137;
inline constexpr std::uint32_t CtlColorStatic = 0x0138;
inline constexpr std::uint32_t MouseMove = 0x0200;
inline constexpr std::uint32_t LButtonDown = 0x0201;
inline constexpr std::uint32_t LButtonUp = 0x0202;
// The wheel or a touchpad's scroll: high word of the first parameter the
// distance (kWheelNotch a notch, positive away from the user: up), the second
// the pointer's screen position. A window that does not take it passes it to
// its parent; one with a shown vertical scroll bar scrolls three lines a notch.
inline constexpr std::uint32_t MouseWheel = 0x020A;
inline constexpr std::uint32_t EnterMenuLoop = 0x0211;
inline constexpr std::uint32_t ExitMenuLoop = 0x0212;
inline constexpr std::uint32_t CaptureChanged = 0x0215;
inline constexpr std::uint32_t HotKey = 0x0312;
inline constexpr std::uint32_t Hibernate = 0x03FF;
inline constexpr std::uint32_t User = 0x0400;
inline constexpr std::uint32_t App = 0x8000;
}  // namespace msg

// Window styles.
namespace style {
inline constexpr std::uint32_t Popup = 0x80000000u;
inline constexpr std::uint32_t Child = 0x40000000u;
inline constexpr std::uint32_t Visible = 0x10000000u;
inline constexpr std::uint32_t Disabled = 0x08000000u;
inline constexpr std::uint32_t Caption = 0x00C00000u;
inline constexpr std::uint32_t Border = 0x00800000u;
inline constexpr std::uint32_t VScroll = 0x00200000u;
inline constexpr std::uint32_t HScroll = 0x00100000u;
inline constexpr std::uint32_t TabStop = 0x00010000u;
}  // namespace style

// Device keys (virtual key codes).
namespace key {
inline constexpr std::uint32_t Backspace = 0x08;
inline constexpr std::uint32_t Tab = 0x09;
inline constexpr std::uint32_t Return = 0x0D;  // the action key
inline constexpr std::uint32_t Shift = 0x10;   // held with the arrows: selects text
inline constexpr std::uint32_t Control = 0x11; // held with A, C, X, V: select all, copy, cut, paste
inline constexpr std::uint32_t Back = 0x1B;    // the device's Back key: accepts a dialog, leaves a view
inline constexpr std::uint32_t Space = 0x20;
inline constexpr std::uint32_t PageUp = 0x21;
inline constexpr std::uint32_t PageDown = 0x22;
inline constexpr std::uint32_t End = 0x23;
inline constexpr std::uint32_t Home = 0x24;
inline constexpr std::uint32_t Left = 0x25;
inline constexpr std::uint32_t Up = 0x26;
inline constexpr std::uint32_t Right = 0x27;
inline constexpr std::uint32_t Down = 0x28;
inline constexpr std::uint32_t Delete = 0x2E;
inline constexpr std::uint32_t Help = 0x2F;    // the desktop's help key (F1)
inline constexpr std::uint32_t Digit0 = 0x30;  // '0'..'9' are 0x30..0x39
inline constexpr std::uint32_t SoftLeft = 0x70;
inline constexpr std::uint32_t SoftRight = 0x71;
inline constexpr std::uint32_t Talk = 0x72;
inline constexpr std::uint32_t HangUp = 0x73;
inline constexpr std::uint32_t Star = 0x77;
inline constexpr std::uint32_t Hash = 0x78;
// The desktop keyboard's Esc (no device key): cancels the modal dialog or
// message box it reaches; where no window takes it, it acts as Back.
inline constexpr std::uint32_t Escape = 0x0100;
inline constexpr std::uint32_t Comma = 0xBC;   // held with Control: the options
}  // namespace key

// The wheel distance of one notch (msg::MouseWheel).
inline constexpr int kWheelNotch = 120;

// Modifiers carried by a hot key in the low word of its second parameter.
inline constexpr std::uint32_t kHotKeyUp = 4096;

// Key override flags (OverrideKey).
inline constexpr std::uint32_t kOverrideNoDefault = 1;  // the key's own action is suppressed
inline constexpr std::uint32_t kOverrideNotify = 2;     // the window receives it as a hot key

// Stylus state in the first parameter of the pointer messages.
inline constexpr std::uintptr_t kStylusDown = 0x0001;

// Scroll bar codes (low word of the first parameter of HScroll/VScroll).
namespace scroll {
inline constexpr std::uint32_t LineUp = 0;
inline constexpr std::uint32_t LineDown = 1;
inline constexpr std::uint32_t PageUp = 2;
inline constexpr std::uint32_t PageDown = 3;
inline constexpr std::uint32_t ThumbPosition = 4;
inline constexpr std::uint32_t ThumbTrack = 5;
inline constexpr std::uint32_t Top = 6;
inline constexpr std::uint32_t Bottom = 7;
inline constexpr std::uint32_t EndScroll = 8;
}  // namespace scroll

// Answers to the dialog-code query.
namespace dlgcode {
inline constexpr std::intptr_t WantArrows = 0x0001;
inline constexpr std::intptr_t WantAllKeys = 0x0004;
inline constexpr std::intptr_t WantChars = 0x0080;
}  // namespace dlgcode

// Command notification codes and standard command ids.
inline constexpr std::uint32_t kCommandOk = 1;
inline constexpr std::uint32_t kCommandCancel = 2;

// Packing of two 16-bit halves into a parameter.
constexpr std::intptr_t MakeParam(int low, int high) {
  return static_cast<std::intptr_t>(static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(high & 0xFFFF) << 16) | static_cast<std::uint32_t>(low & 0xFFFF)));
}
constexpr std::uint32_t LowWord(std::uintptr_t v) { return static_cast<std::uint32_t>(v & 0xFFFF); }
constexpr std::uint32_t HighWord(std::uintptr_t v) { return static_cast<std::uint32_t>((v >> 16) & 0xFFFF); }
constexpr int SignedLow(std::intptr_t v) { return static_cast<std::int16_t>(v & 0xFFFF); }
constexpr int SignedHigh(std::intptr_t v) { return static_cast<std::int16_t>((v >> 16) & 0xFFFF); }
// The notches of a msg::MouseWheel (positive up; a part of a notch counts as one).
constexpr int WheelNotches(std::uintptr_t wparam) {
  const int distance = SignedHigh(static_cast<std::intptr_t>(wparam));
  const int notches = distance / kWheelNotch;
  return notches != 0 ? notches : (distance > 0 ? 1 : distance < 0 ? -1 : 0);
}

}  // namespace plat::ui

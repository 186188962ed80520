// CFieldSelector: what the reminder, time and month selectors share. A
// selector is a row of boxed fields (a number and a unit; an hour, a minute
// and an AM/PM mark; a month and a year) that the user changes field by
// field: Up and Down step the focused field, Left and Right move between the
// fields and on to the dialog's other controls, digits are typed into the
// field, and stylus taps focus a field or, above and below the focused one,
// step it by +1 and -1.
//
// Each window of a selector class owns its own selector object (made when
// the window is made, freed when it is destroyed), so two windows of one
// class never share a value. A class is defined once per process; while it
// is not registered (Register... false) it refuses to make windows.
//
// Threads: the window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/window/Window.h"

class CFieldSelector {
 public:
  using Factory = std::function<std::unique_ptr<CFieldSelector>()>;

  virtual ~CFieldSelector() = default;

  // Defines the class on first use and lets (or stops letting) it make windows.
  static void RegisterSelectorClass(const char16_t* className, Factory make, bool registered);
  static bool IsSelectorClassRegistered(const char16_t* className);
  // The selector of a window of one of these classes, or null.
  static CFieldSelector* Of(plat::ui::WindowId w);

  plat::ui::WindowId Window() const { return window_; }
  int FocusedField() const { return field_; }
  bool DigitPending() const { return digitPending_; }
  // The boxes of the fields in client coordinates (laid out for the font).
  const std::vector<plat::ui::Rect>& FieldBoxes() const { return boxes_; }
  plat::ui::Size PreferredSize() const { return preferred_; }
  void SetFont(plat::gdi::FontPtr font);
  // Draws the whole control (its window's paint, also for benchmarks).
  void Paint(plat::gdi::Dc& dc);

 protected:
  CFieldSelector() = default;

  virtual int FieldCount() const = 0;
  virtual std::u16string FieldText(int field) const = 0;
  // The width of each field's box for the font, and the text drawn after a
  // field (the time separator) with the width it takes.
  virtual int BoxWidth(int field, const plat::gdi::Font& font) const = 0;
  virtual std::u16string TextAfter(int field) const { return {}; }
  virtual void Step(int field, int delta) = 0;
  // Enter as a stepping key (keypad, or after the action key).
  virtual void EnterStep(int field) = 0;
  virtual void Digit(int field, int digit) = 0;
  // A typed character that is no digit (touch edition), and a keypad key
  // that no other rule takes; false when not taken.
  virtual bool OtherChar(int field, char16_t c) { return false; }
  virtual bool OtherKey(int field, std::uint32_t key) { return false; }
  // Left on the first field leaves for the previous control (else it wraps).
  virtual bool LeftLeavesControl() const { return false; }
  // A tap on the focused field's box steps it (the AM/PM mark).
  virtual bool TapOnBoxSteps(int field) const { return false; }
  // The owner's messages; *handled set when taken.
  virtual std::intptr_t OnMessage(std::uint32_t m, std::uintptr_t wp, std::intptr_t lp, bool* handled) {
    return 0;
  }
  virtual void OnCreated() {}
  // After a change of the value.
  virtual void Changed();

  void SetFocusedField(int field);
  void SetDigitPending(bool on) { digitPending_ = on; }
  void Redraw();
  void Relayout();
  bool HasFocus() const;
  // The dialog's next (or previous) tab-stop control after this one, or none.
  plat::ui::WindowId NeighbourControl(bool next) const;
  std::intptr_t PackedPreferredSize() const;

 private:
  std::intptr_t Proc(plat::ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp);
  bool OnKey(std::uint32_t key);
  void OnChar(char16_t c);
  void OnTap(int x, int y);
  void MoveRight();
  void MoveLeft();

  friend struct FieldSelectorAccess;

  plat::ui::WindowId window_;
  plat::gdi::FontPtr font_;
  std::vector<plat::ui::Rect> boxes_;
  std::vector<plat::ui::Rect> after_;  // the text after each field
  plat::ui::Size preferred_;
  int field_ = 0;
  bool digitPending_ = false;
  bool actionKey_ = false;
};

// The contact chooser: a dialog listing the store's contacts, each with the
// property asked for (an e-mail address for attendees, a phone number, or
// the name alone), one row per contact and value, in file-as order. Typing
// into its text box narrows the list to the rows whose name or value holds
// the typed letters (without case); Up and Down move through the rows; Enter,
// a tap on a row or the left soft key chooses. When no row is left, a typed
// text is taken as it stands (an address that belongs to no contact can be
// typed in). Cancel, or Back with an empty text box, chooses nothing.
//
// Threads: the window thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/DialogWnd.h"

class CPimConnection;

enum class ContactProperty { kNone, kEmail, kPhone };

// The property ids the pickers ask for.
inline constexpr std::uint32_t kChooserPropEmail = 0x1801001F;
inline constexpr std::uint32_t kChooserPropPhone = 0x1804001F;
ContactProperty ContactPropertyOf(std::uint32_t requiredProperty);

struct ContactChoice {
  std::u16string name;
  std::u16string value;  // the property asked for (empty with kNone)
};

// One row of the chooser.
struct ChooserRow {
  std::u16string name;
  std::u16string value;
};
// The rows of the store's contacts for a property: contacts without the
// property are left out (except with kNone); a contact with several values
// (three e-mail addresses, several phones) has a row for each.
std::vector<ChooserRow> ContactRows(CPimConnection* connection, ContactProperty property);
// The rows that hold `filter` (without case) in their name or value.
std::vector<ChooserRow> FilterRows(const std::vector<ChooserRow>& rows, std::u16string_view filter);

class CContactChooserDlg : public CDialogWnd {
 public:
  CContactChooserDlg(CPimConnection* connection, ContactProperty property);

  // Shows the chooser; true with the choice, false when nothing was chosen.
  bool Run(plat::ui::WindowId parent, ContactChoice& out);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnHotKey(plat::ui::WindowId w, int id, std::uint32_t modifiers, std::uint32_t key) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void Accept() override { Choose(); }

 private:
  void Refill();
  void Choose();

  CPimConnection* connection_;
  ContactProperty property_;
  std::vector<ChooserRow> all_;
  std::vector<ChooserRow> shown_;
  plat::ui::WindowId box_;
  plat::ui::WindowId list_;
  bool backToBox_ = false;
  ContactChoice choice_;
};

// The platform's contact chooser as the pickers call it: the connection of
// the text picker services, the property by id (0: none). True with a choice.
bool ChooseContact(plat::ui::WindowId parent, std::uint32_t requiredProperty, ContactChoice& out);

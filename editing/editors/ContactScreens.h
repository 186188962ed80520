// The contact screens: a contact's card and the contact editor.
//
// CPIMDlg_ContactCard shows one contact read-only: its picture, names and
// company in a head above a list of its fields (phones, e-mails, web page,
// addresses, birthday, anniversary, notes). Opening a phone, text message,
// e-mail or web line (Enter, a tap) hands it to the desktop (a call, a
// message, a mail, the browser); opening any other line shows it whole.
// Edit (left soft key) opens the editor and shows the card again as saved;
// the menu deletes (with the usual confirmation) or beams the contact.
//
// CPIMDlg_ContactEditor edits a contact's main fields as rows of an option
// list: text rows open the text editor of the option list, the birthday the
// date editor. Done (and Back) saves the contact to the store in one write,
// whole or not at all; a save the store refuses is reported and the editor
// stays open with every edit kept. Cancel leaves the store as it was. A new
// contact with every field empty is not created.
//
// Threads: the window thread only; the dialogs run modally on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editing/editors/PimPreviewDialog.h"
#include "platform/gdi/Bitmap.h"
#include "platform/store/Item.h"
#include "settings/Option.h"
#include "settings/pages/SettingsDlgBase.h"

// Commands of the card (the preview's ids where they mean the same).
inline constexpr std::uint32_t kCmdContactEdit = kCmdPreviewEdit;
inline constexpr std::uint32_t kCmdContactDelete = kCmdPreviewDelete;
inline constexpr std::uint32_t kCmdContactBeam = kCmdPreviewBeam;

// Results of EditContact.
inline constexpr int kContactNotSaved = 0;  // cancelled, or nothing to save
inline constexpr int kContactSaved = 1;
inline constexpr int kContactNotFound = -1;  // no such contact in the store

// Shows the contact's card; false when the contact cannot be read.
bool ShowContactCard(plat::ui::WindowId parent, const PreviewServices& services, std::uint32_t id);
// The card on screen (the innermost one), or none. Input thread.
plat::ui::WindowId ShownContactCard();
// Edits the contact (id 0: a new one). newId gets the id of the contact
// saved. kContactSaved, kContactNotSaved or kContactNotFound.
int EditContact(plat::ui::WindowId parent, const PreviewServices& services, std::uint32_t id,
                std::uint32_t* newId = nullptr);

// One line of a card: the field's tag (a made-up tag for composed lines),
// its label and its text.
struct ContactCardLine {
  std::uint32_t tag = 0;
  std::u16string label;
  std::u16string text;
};
// Composed lines of the card (addresses, the name) carry these tags.
inline constexpr std::uint32_t kCardLineName = 1;
inline constexpr std::uint32_t kCardLineWorkAddress = 2;
inline constexpr std::uint32_t kCardLineHomeAddress = 3;
inline constexpr std::uint32_t kCardLineOtherAddress = 4;
// The lines a contact shows, in order; empty fields give none.
std::vector<ContactCardLine> ContactCardLines(const plat::store::Item& contact);
// The name a contact is shown under: "File as", else the names, the company
// or the first e-mail address.
std::u16string ContactDisplayName(const plat::store::Item& contact);

class CPIMDlg_ContactCard : public CSettingsDlg_Base {
 public:
  CPIMDlg_ContactCard(PreviewServices services, std::uint32_t id);
  ~CPIMDlg_ContactCard() override;

  // Reads the contact and runs the card; false when it cannot be read.
  bool Show(plat::ui::WindowId parent);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void PopulateOptions(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  int OnOptionAction(int rowIndex, std::uint32_t rowId, char16_t key) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnDestroy(plat::ui::WindowId w) override;

  const std::vector<ContactCardLine>& Lines() const { return lines_; }
  plat::ui::WindowId Head() const { return head_; }
  // The head's picture rectangle (empty without a picture) and the card's
  // action menu (tools and tests).
  const plat::ui::Rect& PictureRect() const { return pictureRect_; }
  const plat::ui::MenuPtr& ActionMenu() const { return actions_; }

 private:
  bool Read();
  void FillRows();
  void PaintHead(plat::ui::WindowId w);

  PreviewServices services_;
  std::uint32_t id_;
  plat::store::Item contact_;
  std::vector<ContactCardLine> lines_;
  std::u16string name_, company_;
  std::shared_ptr<plat::gdi::Bitmap> picture_;
  plat::ui::WindowId head_;
  plat::ui::Rect pictureRect_{};
  plat::ui::MenuPtr actions_;
  plat::ui::WindowId shownBefore_;  // the card that was on screen when this one opened
};

class CPIMDlg_ContactEditor : public CSettingsDlg_Base {
 public:
  CPIMDlg_ContactEditor(PreviewServices services, std::uint32_t id);
  ~CPIMDlg_ContactEditor() override;

  // Runs the editor: kContactSaved, kContactNotSaved or kContactNotFound.
  int Show(plat::ui::WindowId parent);
  // The id of the contact saved (0 before a save).
  std::uint32_t SavedId() const { return saved_ ? id_ : 0; }

  void PopulateOptions(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void Accept() override;

  // The field options (tests and tools read and set them).
  struct Field {
    std::uint32_t tag = 0;
    std::unique_ptr<COption> option;
  };
  std::vector<Field>& Fields() { return fields_; }

  // Writes the fields to the store: true when saved (or nothing changed on
  // an existing contact); false when the store refused (nothing written) or
  // a new contact has nothing in it (nothing to create).
  bool Save();

 private:
  bool Changed() const;

  PreviewServices services_;
  std::uint32_t id_;
  bool saved_ = false;
  bool empty_ = false;  // the last Save found a new contact without any field
  std::vector<Field> fields_;
  std::vector<COptionValue> original_;
};

// CSubjectLocationEditorDlg: one line of text (an appointment's subject or
// location, a task's subject) over a list of remembered entries. An entry
// chosen from the list is put in place of the text box's selection; the menu
// adds the text to the list (at most kRememberedMax entries), moves and
// removes entries, inserts a contact's name (and phone number) and offers the
// clipboard commands. The list is kept in a text option per mode
// ("App.ApptSubj", "App.ApptLocn", "App.TaskSubj") and written back whenever
// the dialog closes.
//
// Keys: Down in the text box goes to the list, Up on the first entry back;
// Enter in the list takes the entry; Enter in the text box accepts (on a
// keypad it inserts a contact's name). Back in a box that holds text removes
// a character (held: empties it); otherwise it accepts like Done.
//
// Threads: the window thread.
#pragma once

#include <string>
#include <vector>

#include "editing/DialogWnd.h"

class COptionStore;

class CSubjectLocationEditorDlg : public CDialogWnd {
 public:
  enum Mode { kApptSubject = 0, kLocation = 1, kTaskSubject = 2 };
  static constexpr std::size_t kRememberedMax = 20;
  static constexpr std::size_t kEntryMax = 255;

  // 1 when OK was chosen and the text (one trailing blank removed) differs
  // from `text`, which then holds it; 0 otherwise.
  static int Run(plat::ui::WindowId parent, std::u16string& text, const std::u16string& title, int mode);
  int RunDialog(plat::ui::WindowId parent, std::u16string& text, const std::u16string& title, int mode);

  // The option key of a mode's remembered list.
  static const char16_t* ListKey(int mode);
  // The remembered entries kept in an option text, and the text for entries.
  static std::vector<std::u16string> ParseEntries(std::u16string_view optionText);
  static std::u16string JoinEntries(const std::vector<std::u16string>& entries);
  // What the add command makes of a text: "," becomes ";", "=" becomes "-",
  // trailing blanks and tabs go, and it is cut at kEntryMax.
  static std::u16string EntryFromText(std::u16string_view text);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnActivate(plat::ui::WindowId w, int state, plat::ui::WindowId other, bool minimised) override;
  void OnHotKey(plat::ui::WindowId w, int id, std::uint32_t modifiers, std::uint32_t key) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnInitMenuPopup(plat::ui::WindowId w, std::uintptr_t menu, int index, bool systemMenu) override;
  void OnDestroy(plat::ui::WindowId w) override;
  void Accept() override { Ok(); }

  plat::ui::WindowId Box() const { return box_; }
  plat::ui::WindowId List() const { return list_; }

 private:
  void Ok();
  void SaveList();
  void TakeEntry(int index);
  void AddToList();
  void MoveEntry(int by);
  void RemoveEntry();
  void FillList(const std::vector<std::u16string>& entries, int select);
  std::vector<std::u16string> Entries() const;

  std::u16string given_;
  std::u16string result_;
  int mode_ = kApptSubject;
  COptionStore* settings_ = nullptr;
  plat::ui::WindowId box_;
  plat::ui::WindowId list_;
  plat::ui::WindowId rule_;
  plat::ui::WindowId focusAtMenu_;
  bool backToBox_ = false;
  bool panelRaised_ = false;
};

/*
 * Runs a modal editor for one line of text with a list of remembered entries below it. RunDialog
 * stores the given text, the mode and the settings store. OnInitDialog builds the menu bar, the
 * box, the list and a thin rule window, fills the list from the mode's option, and subclasses box
 * and list so the focus can move between them. While the dialog is open, the list control is the
 * only copy of the entries: OnCommand edits it through Entries and FillList, and SaveList writes
 * it back on both OK and Cancel.
 */
#include "editing/SubjectLocationEditorDlg.h"

#include <algorithm>
#include <optional>

#include "base/FontSet.h"
#include "editing/InputMode.h"
#include "editing/TextBoxCommands.h"
#include "editing/TextPickerServices.h"
#include "pim/CategoryItems.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ListView.h"
#include "platform/controls/Shell.h"
#include "platform/controls/TapAndHold.h"
#include "platform/device/Device.h"
#include "platform/registry/Registry.h"
#include "settings/Option.h"
#include "settings/OptionStore.h"

namespace ui = plat::ui;

namespace {

constexpr char16_t kRuleClass[] = u"DM:PickerRule";

bool Keypad() { return plat::device::Current().IsSmartphone(); }

// A touch device without a keyboard raises its input panel for the editor
// (the shell's "HasKeyboard" value, read once).
bool HasKeyboard() {
  // Evaluated on the first call only. A missing or zero value counts as no keyboard, so such touch
  // devices raise the input panel.
  static const bool has = [] {
    auto v = plat::registry::GetNumber(plat::registry::Hive::CurrentUser, u"Software\\Microsoft\\Shell",
                                       u"HasKeyboard");
    return v && *v != 0;
  }();
  return has;
}

// At most `max` code units, never half a surrogate pair.
std::u16string CutAt(std::u16string_view s, std::size_t max) {
  if (s.size() <= max) return std::u16string(s);
  std::size_t n = max;
  // If the last kept unit is a high surrogate, keeping it would split its pair, so one fewer unit
  // is kept: with max 255 and a high surrogate at index 254, 254 units are returned.
  if (s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  return std::u16string(s.substr(0, n));
}

}  // namespace

// Any other mode, including unknown values, uses the appointment-subject list.
const char16_t* CSubjectLocationEditorDlg::ListKey(int mode) {
  switch (mode) {
    case kLocation:
      return u"App.ApptLocn";
    case kTaskSubject:
      return u"App.TaskSubj";
    default:
      return u"App.ApptSubj";
  }
}

std::vector<std::u16string> CSubjectLocationEditorDlg::ParseEntries(std::u16string_view optionText) {
  CCategoryItemsVariable parsed;
  parsed.Parse(optionText);
  std::vector<std::u16string> out;
  // Stops after kRememberedMax entries and skips items without a name, so a longer stored list
  // loses its tail; each name is cut to kEntryMax.
  for (int i = 0; i < parsed.Count() && out.size() < kRememberedMax; ++i)
    if (const char16_t* name = parsed.Name(i)) out.push_back(CutAt(name, kEntryMax));
  return out;
}

// Entries are joined with bare commas; entries made by EntryFromText carry no comma of their own.
std::u16string CSubjectLocationEditorDlg::JoinEntries(const std::vector<std::u16string>& entries) {
  std::u16string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i) out += u',';
    out += CutAt(entries[i], kEntryMax);
  }
  return out;
}

std::u16string CSubjectLocationEditorDlg::EntryFromText(std::u16string_view text) {
  std::u16string s(text);
  for (char16_t& c : s) {
    if (c == u',')
      c = u';';
    else if (c == u'=')
      c = u'-';
  }
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.pop_back();
  return CutAt(s, kEntryMax);
}

int CSubjectLocationEditorDlg::Run(ui::WindowId parent, std::u16string& text, const std::u16string& title,
                                   int mode) {
  CSubjectLocationEditorDlg dlg;
  return dlg.RunDialog(parent, text, title, mode);
}

int CSubjectLocationEditorDlg::RunDialog(ui::WindowId parent, std::u16string& text,
                                         const std::u16string& title, int mode) {
  // The settings store comes from the current services, so it must be set before the dialog runs;
  // with none, the list starts empty and nothing is saved.
  given_ = text;
  mode_ = mode;
  settings_ = CurrentTextPickerServices().settings;
  // Only end code 1, which Ok gives when the text changed, copies result_ into the caller's text.
  if (DoModal(parent, kDialogTemplateCaptioned, title, true, -1) != 1) return 0;
  text = result_;
  return 1;
}

std::intptr_t CSubjectLocationEditorDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam,
                                                      std::intptr_t lparam, unsigned flags) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, flags);
  auto edit = ui::Menu::Make();
  edit->Append(kCmdCopy, PickerLabel(420));
  edit->Append(kCmdPaste, PickerLabel(421));
  edit->Append(kCmdSelectAllClear, PickerLabel(477));
  auto popup = ui::Menu::Make();
  popup->AppendSubmenu(PickerLabel(11002), InsertContactMenu());
  popup->Append(kCmdAddToList, PickerLabel(mode_ == kLocation ? 670 : 669));
  popup->AppendSubmenu(PickerLabel(423), edit);
  popup->Append(kCmdMoveUp, PickerLabel(650));
  popup->Append(kCmdMoveDown, PickerLabel(651));
  popup->Append(kCmdRemove, PickerLabel(10102));
  popup->AppendSeparator();
  popup->Append(kCmdDialogCancel, PickerLabel(409));
  auto menu = ui::Menu::Make();
  menu->Append(kCmdDialogDone, PickerLabel(407));
  menu->AppendSubmenu(PickerLabel(462), popup);
  CreateMenuBar(w, menu, true);

  box_ = ui::MakeEdit(w, ui::Rect{0, 0, 10, 10}, kPickerBoxId,
                      ui::style::Border | ui::style::TabStop | ui::editstyle::AutoHScroll, {},
                      ui::editstyle::ExClearOnBackHold);
  list_ = ui::MakeListView(w, ui::Rect{0, 0, 10, 10}, kPickerListId);
  if (!ui::IsClassDefined(kRuleClass))
    ui::DefineClass(ui::WindowClass{kRuleClass, ui::DefaultProc, 0x000000});
  ui::WindowParams rp;
  rp.className = kRuleClass;
  rp.style = ui::style::Child | ui::style::Visible;
  rp.parent = w;
  rp.rect = ui::Rect{0, 0, 1, 1};
  rule_ = ui::MakeWindow(rp);
  if (CFontSet* fonts = InterfaceFontSet()) {
    if (auto f = fonts->GetFont(10, 0)) ui::SetEditFont(box_, f);
    if (auto f = fonts->GetFont(9, 0)) ui::SetListFont(list_, f);
  }
  ui::Send(box_, ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(given_.c_str()));
  // Clearing the modified flag keeps the given text from counting as an edit.
  ui::Send(box_, ui::editmsg::SetModify, 0);
  ApplyInputMode(box_, settings_);

  std::vector<std::u16string> entries;
  if (settings_) entries = ParseEntries(settings_->TextValue(ListKey(mode_)));
  FillList(entries, -1);

  ui::WindowProc boxProc = ui::GetProc(box_);
  // The lambda captures this, so the subclassed box must not outlive the dialog. Down selects row
  // 0 and moves to the list when there is a row; with an empty list it is swallowed.
  ui::SetProc(box_, [this, boxProc](ui::WindowId b, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
    if (m == ui::msg::KillFocus) RememberInputMode(b, settings_);
    if (m == ui::msg::KeyDown && wp == ui::key::Down) {
      if (ui::ListRowCount(list_) > 0) {
        ui::ListSelect(list_, 0);
        ui::SetFocusTo(list_);
      }
      return std::intptr_t{0};
    }
    if (m == ui::msg::KeyDown && wp == ui::key::Return) {
      // Posted so the command runs after this key message finishes; on a keypad, Enter opens the
      // contact chooser instead of accepting.
      ui::Post(window_, ui::msg::Command, Keypad() ? kCmdInsertContactName : kCmdDialogDone, 0);
      return std::intptr_t{0};
    }
    // The Enter character that follows the handled KeyDown is dropped so the box never receives
    // it.
    if (m == ui::msg::Char && wp == u'\r') return std::intptr_t{0};
    return ui::CallProc(boxProc, b, m, wp, lp);
  });
  ui::WindowProc listProc = ui::GetProc(list_);
  ui::SetProc(list_, [this, listProc](ui::WindowId l, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
    // Up with row 0 selected, or with nothing selected (-1), returns to the box.
    if (m == ui::msg::KeyDown && wp == ui::key::Up && ui::ListSelected(l) <= 0) {
      ui::SetFocusTo(box_);
      return std::intptr_t{0};
    }
    return ui::CallProc(listProc, l, m, wp, lp);
  });

  // panelRaised_ records the raise so OnDestroy lowers only a panel this dialog raised.
  if (!Keypad() && !HasKeyboard()) {
    ui::ShowInputPanel(true);
    panelRaised_ = true;
  }
  OnSize(w, 0, 0, 0);
  ui::SetFocusTo(box_);
  return 1;
}

void CSubjectLocationEditorDlg::LayoutControls(ui::WindowId, const ui::Rect& client) {
  if (!box_) return;
  // Example where Scaled returns its argument and a line is 18 high: in 2, boxH 22, gap 3, rule 1;
  // with client.top 0 the box spans 2 to 24, the rule 26 to 27, and the list starts at 27.
  int in = ui::Scaled(2), boxH = std::max(ui::Scaled(22), ui::EditOneLineHeight(box_)), gap = ui::Scaled(3);
  int rule = ui::Scaled(1) > 1 ? 2 : 1;
  int boxBottom = client.top + in + boxH;
  ui::Place(box_, ui::Rect{client.left + in, client.top + in, client.right - in, boxBottom});
  int listTop = boxBottom + gap;
  ui::Place(rule_, ui::Rect{client.left, listTop - rule, client.right, listTop});
  // The list's bottom never goes above its top, so a short client area gives it zero height.
  ui::Place(list_, ui::Rect{client.left, listTop, client.right, std::max(listTop, client.bottom)});
}

void CSubjectLocationEditorDlg::OnSetFocus(ui::WindowId) {
  if (box_) ui::SetFocusTo(box_);
}

void CSubjectLocationEditorDlg::OnActivate(ui::WindowId, int state, ui::WindowId, bool) {
  if (state && box_) ui::SetFocusTo(box_);
}

void CSubjectLocationEditorDlg::OnDestroy(ui::WindowId) {
  if (panelRaised_) ui::ShowInputPanel(false);
  panelRaised_ = false;
}

void CSubjectLocationEditorDlg::OnHotKey(ui::WindowId, int, std::uint32_t modifiers, std::uint32_t key) {
  if (key != ui::key::Back) return;
  if (!(modifiers & ui::kHotKeyUp)) {
    // The press decides where Back belongs: to the box only when the box has the focus and holds
    // text. The flag carries that choice to the release, so press and release go to the same
    // place.
    backToBox_ = ui::FocusedWindow() == box_ && !ui::Text(box_).empty();
    if (backToBox_) ui::SendBackToFocusWindow(modifiers);
    return;
  }
  // The flag is cleared before acting; a release with no matching box press accepts the dialog.
  bool forwarded = backToBox_;
  backToBox_ = false;
  if (forwarded)
    ui::SendBackToFocusWindow(modifiers);
  else
    Accept();
}

std::vector<std::u16string> CSubjectLocationEditorDlg::Entries() const {
  std::vector<std::u16string> out;
  int n = ui::ListRowCount(list_);
  for (int i = 0; i < n; ++i) out.push_back(ui::ListRowText(list_, i));
  return out;
}

void CSubjectLocationEditorDlg::FillList(const std::vector<std::u16string>& entries, int select) {
  ui::ListClear(list_);
  for (const auto& e : entries) ui::ListInsertRow(list_, -1, e);
  ui::ListSelect(list_, select);
}

void CSubjectLocationEditorDlg::SaveList() {
  if (!settings_) return;
  COption* o = settings_->FindByKey(ListKey(mode_));
  if (!o) return;
  // The option is emptied first, so an empty list is stored as empty text.
  o->FromVariant(COptionValue::Text(u""));
  std::vector<std::u16string> entries = Entries();
  if (!entries.empty()) o->FromVariant(COptionValue::Text(JoinEntries(entries)));
}

void CSubjectLocationEditorDlg::Ok() {
  SaveList();
  std::u16string typed = ui::Text(box_);
  // Only one trailing blank is removed, the one TakeEntry appends. Example: given "Lunch", the box
  // "Lunch " gives "Lunch", equal to the given text, so the dialog ends with 0 even though the
  // list was saved.
  if (!typed.empty() && typed.back() == u' ') typed.pop_back();
  if (typed == given_) {
    EndDialogWith(0);
    return;
  }
  result_ = typed;
  EndDialogWith(1);
}

void CSubjectLocationEditorDlg::TakeEntry(int index) {
  if (index < 0 || index >= ui::ListRowCount(list_)) return;
  std::u16string entry = CutAt(ui::ListRowText(list_, index), kEntryMax);
  // A blank is appended so typing continues as a new word, unless the entry already ends in one or
  // has kEntryMax units: "Room 4" is inserted as "Room 4 ".
  if (entry.size() < kEntryMax && (entry.empty() || entry.back() != u' ')) entry += u' ';
  ui::SetFocusTo(box_);
  ui::EditReplaceSelection(box_, entry);
}

void CSubjectLocationEditorDlg::AddToList() {
  std::u16string entry = EntryFromText(ui::Text(box_));
  if (entry.empty()) return;
  std::vector<std::u16string> entries = Entries();
  // The same entry again moves to the top rather than being listed twice.
  auto same = std::find(entries.begin(), entries.end(), entry);
  // Example: entries A, B, C and box text "B" give B, A, C with B selected. A new entry while the
  // list holds kRememberedMax is dropped.
  if (same != entries.end())
    entries.erase(same);
  else if (entries.size() >= kRememberedMax)
    return;
  entries.insert(entries.begin(), entry);
  FillList(entries, 0);
}

void CSubjectLocationEditorDlg::MoveEntry(int by) {
  int sel = ui::ListSelected(list_), to = sel + by;
  // Moving the first entry up or the last down does nothing: with 3 rows, row 2 moved by +1 gives
  // 3, which is out of range.
  if (sel < 0 || to < 0 || to >= ui::ListRowCount(list_)) return;
  std::vector<std::u16string> entries = Entries();
  std::swap(entries[static_cast<std::size_t>(sel)], entries[static_cast<std::size_t>(to)]);
  FillList(entries, to);
}

void CSubjectLocationEditorDlg::RemoveEntry() {
  int sel = ui::ListSelected(list_);
  if (sel < 0) return;
  ui::ListDeleteRow(list_, sel);
  int n = ui::ListRowCount(list_);
  if (n == 0) {
    ui::SetFocusTo(box_);
    return;
  }
  // The row above the removed one is selected, or row 0 when the first was removed; an emptied
  // list hands the focus back to the box.
  ui::ListSelect(list_, sel > 0 ? sel - 1 : 0);
}

void CSubjectLocationEditorDlg::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId,
                                          std::uint32_t code) {
  // Add acts only while the box has the focus, and the list commands only while the list has it.
  bool boxFocused = ui::FocusedWindow() == box_;
  bool listFocused = ui::FocusedWindow() == list_;
  if (id == static_cast<std::uint32_t>(kPickerListId)) {
    if (code == ui::kListActivated) TakeEntry(ui::ListSelected(list_));
    return;
  }
  if (id == static_cast<std::uint32_t>(kPickerBoxId)) return;
  switch (id) {
    case ui::kCommandOk:
    case kCmdDialogDone:
      Ok();
      break;
    case ui::kCommandCancel:
    case kCmdDialogCancel:
      // Cancel keeps list edits too: the list is saved before ending with 0.
      SaveList();
      EndDialogWith(0);
      break;
    case kCmdAddToList:
      if (boxFocused) AddToList();
      break;
    case kCmdMoveUp:
      if (listFocused) MoveEntry(-1);
      break;
    case kCmdMoveDown:
      if (listFocused) MoveEntry(1);
      break;
    case kCmdRemove:
      if (listFocused) RemoveEntry();
      break;
    default:
      // Other ids go to the shared text-box commands, which ignore ids they do not know.
      RunTextBoxCommand(w, box_, id);
      break;
  }
}

void CSubjectLocationEditorDlg::OnInitMenuPopup(ui::WindowId, std::uintptr_t menuPtr, int index, bool) {
  if (!menuPtr) return;
  // The first level opens before the menu takes the focus: remember where it was.
  if (index == 0) focusAtMenu_ = ui::FocusedWindow();
  ui::Menu& menu = *reinterpret_cast<ui::Menu*>(menuPtr);
  bool boxFocused = focusAtMenu_ == box_;
  bool listFocused = focusAtMenu_ == list_;
  UpdateTextBoxMenu(menu, box_, boxFocused);
  // Add is disabled while the box is empty or the list holds kRememberedMax entries, even for text
  // already in the list.
  menu.Enable(kCmdAddToList, boxFocused && !ui::Text(box_).empty() &&
                                 ui::ListRowCount(list_) < static_cast<int>(kRememberedMax));
  menu.Enable(kCmdRemove, listFocused);
  menu.Enable(kCmdMoveUp, listFocused);
  menu.Enable(kCmdMoveDown, listFocused);
}

/*
 * Builds the contact chooser's rows from the store and runs the dialog over them. ContactRows
 * reads the contacts folder once, in file-as order, into all_ before the dialog opens. Each edit
 * change filters all_ into shown_ and refills the list, whose row data is the index into shown_.
 * Choose takes the selected row of shown_, or the typed text when no row is selected, and stores
 * it in choice_. Run copies choice_ out only when the dialog ends with 1, and the text box keeps
 * the focus, its procedure wrapped so arrow keys and Enter reach the list and Choose.
 */
#include "editing/ContactChooserDlg.h"

#include <algorithm>

#include "base/FontSet.h"
#include "editing/TextBoxCommands.h"
#include "editing/TextPickerServices.h"
#include "pim/PimConnection.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ListView.h"
#include "platform/controls/Shell.h"
#include "platform/locale/CaseMap.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"

namespace ui = plat::ui;
namespace tag = plat::store::tag;

namespace {

constexpr std::uint32_t kCmdChoose = 11000;
constexpr std::uint32_t kCmdNoChoice = 11003;

const plat::store::PropTag kEmailTags[] = {tag::kEmail1, tag::kEmail2, tag::kEmail3};
const plat::store::PropTag kPhoneTags[] = {
    tag::kMobilePhone, tag::kWorkPhone,  tag::kWorkPhone2,   tag::kHomePhone,      tag::kHomePhone2,
    tag::kCarPhone,    tag::kRadioPhone, tag::kCompanyPhone, tag::kAssistantPhone, tag::kPager};

// Name and value are joined by two spaces; an empty side is left out together with the separator.
std::u16string RowText(const ChooserRow& r) {
  if (r.value.empty()) return r.name;
  if (r.name.empty()) return r.value;
  return r.name + u"  " + r.value;
}

}  // namespace

ContactProperty ContactPropertyOf(std::uint32_t requiredProperty) {
  // Any other id, 0 included, means the name alone.
  if (requiredProperty == kChooserPropEmail) return ContactProperty::kEmail;
  if (requiredProperty == kChooserPropPhone) return ContactProperty::kPhone;
  return ContactProperty::kNone;
}

std::vector<ChooserRow> ContactRows(CPimConnection* connection, ContactProperty property) {
  std::vector<ChooserRow> rows;
  if (!connection) return rows;
  plat::store::ItemCollection items;
  // The items are asked for sorted on [FileAs]; a failed query yields no rows.
  if (!connection->GetFolderItems(plat::store::kFolderContacts, u"[FileAs]", false, items)) return rows;
  std::size_t n = items.Count();
  // The collection is indexed from 1 up to Count().
  for (std::size_t i = 1; i <= n; ++i) {
    const plat::store::Item* item = items.At(i);
    if (!item) continue;
    std::u16string name = item->Text(tag::kFileAs);
    if (property == ContactProperty::kNone) {
      // With kNone a contact without a file-as name gets no row.
      if (!name.empty()) rows.push_back({name, {}});
      continue;
    }
    auto add = [&](plat::store::PropTag t) {
      std::u16string v = item->Text(t);
      // A contact with its first and third e-mail fields filled gets two rows with the same name;
      // an empty file-as name still gives rows here.
      if (!v.empty()) rows.push_back({name, v});
    };
    if (property == ContactProperty::kEmail)
      for (auto t : kEmailTags) add(t);
    else
      for (auto t : kPhoneTags) add(t);
  }
  return rows;
}

std::vector<ChooserRow> FilterRows(const std::vector<ChooserRow>& rows, std::u16string_view filter) {
  if (filter.empty()) return rows;
  // Both sides are upper-cased before the substring search: the filter "ro" becomes "RO" and keeps
  // a row named "Group", upper-cased "GROUP".
  std::u16string f = plat::locale::UpperCase(filter);
  std::vector<ChooserRow> out;
  for (const ChooserRow& r : rows)
    if (plat::locale::UpperCase(r.name).find(f) != std::u16string::npos ||
        plat::locale::UpperCase(r.value).find(f) != std::u16string::npos)
      out.push_back(r);
  return out;
}

CContactChooserDlg::CContactChooserDlg(CPimConnection* connection, ContactProperty property)
    : connection_(connection), property_(property) {}

bool CContactChooserDlg::Run(ui::WindowId parent, ContactChoice& out) {
  // The rows are read before DoModal, so the Refill in OnInitDialog already has them.
  all_ = ContactRows(connection_, property_);
  // Every property other than kEmail, kNone included, gets the second title.
  int title = property_ == ContactProperty::kEmail ? 10103 : 10104;
  // out is written only when the dialog ended with 1.
  if (DoModal(parent, kDialogTemplateCaptioned, PickerLabel(title), true, -1) != 1) return false;
  out = choice_;
  return true;
}

std::intptr_t CContactChooserDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                               unsigned flags) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, flags);
  auto menu = ui::Menu::Make();
  menu->Append(kCmdChoose, PickerLabel(442));
  menu->Append(kCmdNoChoice, PickerLabel(443));
  CreateMenuBar(w, menu, true);
  box_ = ui::MakeEdit(w, ui::Rect{0, 0, 10, 10}, kPickerBoxId,
                      ui::style::Border | ui::style::TabStop | ui::editstyle::AutoHScroll);
  list_ = ui::MakeListView(w, ui::Rect{0, 0, 10, 10}, kPickerListId);
  if (CFontSet* fonts = InterfaceFontSet()) {
    if (auto f = fonts->GetFont(10, 0)) ui::SetEditFont(box_, f);
    if (auto f = fonts->GetFont(9, 0)) ui::SetListFont(list_, f);
  }
  // Up and Down in the text box move through the rows; Enter chooses.
  ui::WindowProc boxProc = ui::GetProc(box_);
  ui::SetProc(box_, [this, boxProc](ui::WindowId b, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
    if (m == ui::msg::KeyDown && (wp == ui::key::Up || wp == ui::key::Down))
      return ui::Send(list_, m, wp, lp);
    if (m == ui::msg::KeyDown && wp == ui::key::Return) {
      Choose();
      return std::intptr_t{0};
    }
    // The Enter character that follows the key press is swallowed, so the box never receives it.
    if (m == ui::msg::Char && wp == u'\r') return std::intptr_t{0};
    return ui::CallProc(boxProc, b, m, wp, lp);
  });
  OnSize(w, 0, 0, 0);
  Refill();
  ui::SetFocusTo(box_);
  return 1;
}

void CContactChooserDlg::LayoutControls(ui::WindowId, const ui::Rect& client) {
  // The box is at least 22 scaled pixels high; the list takes the full width below it, two gaps
  // down, to the bottom.
  int boxH = std::max(ui::Scaled(22), ui::EditOneLineHeight(box_)), gap = ui::Scaled(2);
  if (box_)
    ui::Place(box_,
              ui::Rect{client.left + gap, client.top + gap, client.right - gap, client.top + gap + boxH});
  if (list_)
    ui::Place(list_, ui::Rect{client.left, client.top + boxH + 2 * gap, client.right, client.bottom});
}

void CContactChooserDlg::Refill() {
  shown_ = FilterRows(all_, ui::Text(box_));
  ui::ListClear(list_);
  for (std::size_t i = 0; i < shown_.size(); ++i)
    ui::ListInsertRow(list_, -1, RowText(shown_[i]), static_cast<std::intptr_t>(i));
  // With no row left nothing is selected, which sends Choose to the typed text.
  if (!shown_.empty()) ui::ListSelect(list_, 0);
}

void CContactChooserDlg::Choose() {
  int sel = ui::ListSelected(list_);
  // The selected row indexes shown_ directly, because Refill inserted the rows in shown_'s order.
  if (sel >= 0 && sel < static_cast<int>(shown_.size())) {
    const ChooserRow& r = shown_[static_cast<std::size_t>(sel)];
    choice_ = ContactChoice{r.name, r.value};
    EndDialogWith(1);
    return;
  }
  // No contact matches: what was typed is taken as it stands.
  std::u16string typed = ui::Text(box_);
  while (!typed.empty() && (typed.back() == u' ' || typed.back() == u'\t')) typed.pop_back();
  if (typed.empty()) return;  // nothing to choose: stay open
  // With kEmail the typed text fills both fields, with kPhone only the value, with kNone only the
  // name.
  if (property_ == ContactProperty::kEmail)
    choice_ = ContactChoice{typed, typed};
  else if (property_ == ContactProperty::kPhone)
    choice_ = ContactChoice{{}, typed};
  else
    choice_ = ContactChoice{typed, {}};
  EndDialogWith(1);
}

void CContactChooserDlg::OnCommand(ui::WindowId, std::uint32_t id, ui::WindowId, std::uint32_t code) {
  if (id == static_cast<std::uint32_t>(kPickerBoxId) && code == ui::kEditChanged) {
    Refill();
  } else if (id == static_cast<std::uint32_t>(kPickerListId) && code == ui::kListActivated) {
    Choose();
  } else if (id == kCmdChoose || id == ui::kCommandOk || id == kCmdDialogDone) {
    Choose();
  } else if (id == kCmdNoChoice || id == ui::kCommandCancel || id == kCmdDialogCancel) {
    EndDialogWith(0);
  }
}

void CContactChooserDlg::OnHotKey(ui::WindowId, int, std::uint32_t modifiers, std::uint32_t key) {
  if (key != ui::key::Back) return;
  bool up = (modifiers & ui::kHotKeyUp) != 0;
  // Back removes what was typed; with nothing typed it leaves without a choice.
  if (!up) {
    // On the press, text in the box sends the Back to the box, and the release then follows it
    // there. With an empty box the press does nothing and the release ends the dialog with 0.
    backToBox_ = !ui::Text(box_).empty();
    if (backToBox_) {
      ui::SetFocusTo(box_);
      ui::SendBackToFocusWindow(modifiers);
    }
    return;
  }
  if (backToBox_)
    ui::SendBackToFocusWindow(modifiers);
  else
    EndDialogWith(0);
  // Cleared after each release, so the next press decides again.
  backToBox_ = false;
}

void CContactChooserDlg::OnSetFocus(ui::WindowId) {
  if (box_) ui::SetFocusTo(box_);
}

bool ChooseContact(ui::WindowId parent, std::uint32_t requiredProperty, ContactChoice& out) {
  // The connection comes from the current text picker services; the id picks the property as
  // ContactPropertyOf maps it.
  CContactChooserDlg dlg(CurrentTextPickerServices().connection, ContactPropertyOf(requiredProperty));
  return dlg.Run(parent, out);
}

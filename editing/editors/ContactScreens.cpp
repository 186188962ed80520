/*
 * Shows a contact in two modal dialogs built on CSettingsDlg_Base. The card lists the contact's
 * non-empty lines under a painted head with the picture, name and company. It hands phone,
 * message, mail and web lines to the platform and offers edit, delete and beam commands. Edit
 * opens the editor, which builds one option per kEditorFields entry and keeps a snapshot of each
 * value. It saves only what changed, into the contact as stored now. g_shownCard tracks the card
 * on top, and each card keeps the one it covered.
 */
#include "editing/editors/ContactScreens.h"

#include <algorithm>
#include <utility>

#include "appearance/ImageCache.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/Message.h"
#include "editing/editors/PimPreviewDialog.h"
#include "pim/PimConnection.h"
#include "pim/PimItem.h"
#include "platform/controls/Menu.h"
#include "platform/device/Device.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Dpi.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Text.h"
#include "platform/handoff/Handoff.h"
#include "platform/locale/Locale.h"
#include "platform/store/Store.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"
#include "platform/time/Time.h"
#include "views/ContactDetail.h"
#include "views/ItemDelete.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;
namespace tag = plat::store::tag;
using plat::store::ItemKind;

namespace {

// These are text ids for Label. Most call sites also pass an English fallback text.
constexpr std::uint32_t kLabelDone = 407;
constexpr std::uint32_t kLabelCancel = 409;
constexpr std::uint32_t kLabelDelete = 419;
constexpr std::uint32_t kLabelEdit = 423;
constexpr std::uint32_t kLabelMenu = 462;
constexpr std::uint32_t kLabelBirthday = 4600;
constexpr std::uint32_t kLabelAnniversary = 4601;
constexpr std::uint32_t kLabelBeamContact = 4708;
constexpr std::uint32_t kTextNotSaved = 5002;
constexpr std::uint32_t kLabelName = 14800;
constexpr std::uint32_t kLabelJobTitle = 14801;
constexpr std::uint32_t kLabelWorkAddress = 14802;
constexpr std::uint32_t kLabelHomeAddress = 14803;
constexpr std::uint32_t kLabelOtherAddress = 14804;
constexpr std::uint32_t kLabelNotes = 14805;
constexpr std::uint32_t kTitleContact = 14806;
constexpr std::uint32_t kTitleNewContact = 14807;
constexpr std::uint32_t kTextNotBeamed = 14830;

// This window class is defined once, by the first card that reaches PopulateOptions.
constexpr char16_t kHeadClass[] = u"DM:ContactHead";

// The loaded text view is copied into an owned string.
std::u16string Label(std::uint32_t id, const char16_t* fallback = nullptr) {
  return std::u16string(LoadText(id, fallback).View());
}

// The window id's numeric value is reinterpreted as the owner handle that the message box calls
// take.
MessageOwner OwnerOf(ui::WindowId w) {
  return reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(w.value));
}

std::u16string Trimmed(std::u16string_view s) {
  // Only spaces, tabs, CR and LF are trimmed, from both ends. For example, "  Ann\n" gives "Ann",
  // and a string of only whitespace gives an empty string.
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\t' || s[a] == u'\r' || s[a] == u'\n')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t' || s[b - 1] == u'\r' || s[b - 1] == u'\n')) --b;
  return std::u16string(s.substr(a, b - a));
}

// Joins the non-empty parts with the separator.
std::u16string Join(const std::vector<std::u16string>& parts, std::u16string_view separator) {
  // Empty parts add no separator. For example, {"", "A", "", "B"} with ", " gives "A, B".
  std::u16string out;
  for (const std::u16string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

std::u16string DateText(double date) {
  plat::LocalTime t{};
  // The result is empty when there is no date or when the conversion fails. Otherwise the date is
  // formatted with the current locale's short date picture.
  if (IsNoDate(date) || !plat::FromOleDate(date, t)) return {};
  const auto info = plat::locale::Current();
  return plat::locale::FormatDatePicture(t, info->shortDate, *info);
}

std::u16string FullName(const plat::store::Item& c) {
  // Each name part is taken as stored and the empty ones are skipped. For example, first "Ann" and
  // last "Lee" give "Ann Lee".
  return Join({c.Text(tag::kTitle), c.Text(tag::kFirstName), c.Text(tag::kMiddleName), c.Text(tag::kLastName),
               c.Text(tag::kSuffix)},
              u" ");
}

std::u16string AddressOf(const plat::store::Item& c, std::uint32_t whole, std::uint32_t street,
                         std::uint32_t city, std::uint32_t state, std::uint32_t zip, std::uint32_t country) {
  // The address is built as the street, then "zip city, state", then the country, one per line.
  // For example, zip "12345", city "Springfield" and no state give "12345 Springfield" on the
  // middle line.
  const std::u16string parts =
      Join({c.Text(street), Join({Join({c.Text(zip), c.Text(city)}, u" "), c.Text(state)}, u", "),
            c.Text(country)},
           u"\n");
  // The whole-address field is used only when every part is empty.
  return parts.empty() ? c.Text(whole) : parts;
}

// The head above the card's list: picture, name, company.
struct HeadMetrics {
  int height = 0;
  int picture = 0;
  int margin = 0;
};
// When the device reports no vertical dpi, 96 is used. In unscaled units the height is max(48, 34)
// + 2 × 4 = 56 with a picture and 34 + 8 = 42 without one.
HeadMetrics HeadMetricsFor(bool withPicture) {
  const auto& profile = plat::device::Current();
  const int dpi = profile.dpiY > 0 ? profile.dpiY : 96;
  HeadMetrics m;
  m.margin = gdi::ScaleForDpi(4, dpi);
  m.picture = withPicture ? gdi::ScaleForDpi(48, dpi) : 0;
  m.height = std::max(m.picture, gdi::ScaleForDpi(34, dpi)) + 2 * m.margin;
  return m;
}

// The contact editor's fields, in order.
struct EditorField {
  std::uint32_t tag;
  std::uint32_t labelId;
  const char16_t* fallback;
};
// This order is the editor's row order, and the option ids run from 1 in it. Birthday is the only
// entry that gets a date option, because Show tests its tag.
const EditorField kEditorFields[] = {
    {tag::kFirstName, 14808, u"First Name"},
    {tag::kLastName, 14809, u"Last Name"},
    {tag::kCompany, 14025, u"Company"},
    {tag::kJobTitle, kLabelJobTitle, u"Job Title"},
    {tag::kMobilePhone, 14000, u"Mobile"},
    {tag::kWorkPhone, 14001, u"Work"},
    {tag::kHomePhone, 14003, u"Home"},
    {tag::kEmail1, 14011, u"E-mail"},
    {tag::kEmail2, 14012, u"E-mail 2"},
    {tag::kWebPage, 14017, u"Web"},
    {tag::kWorkStreet, 14810, u"Work Street"},
    {tag::kWorkCity, 14101, u"Work City"},
    {tag::kWorkPostalCode, 14103, u"Work ZIP Code"},
    {tag::kWorkCountry, 14811, u"Work Country"},
    {tag::kHomeStreet, 14812, u"Home Street"},
    {tag::kHomeCity, 14100, u"Home City"},
    {tag::kHomePostalCode, 14102, u"Home ZIP Code"},
    {tag::kHomeCountry, 14813, u"Home Country"},
    {tag::kBirthday, kLabelBirthday, u"Birthday"},
    {tag::kBody, kLabelNotes, u"Notes"},
};

// "Last, First" as contacts are filed.
std::u16string FileAsOf(std::u16string_view first, std::u16string_view last) {
  // Both names give "Lee, Ann". Only one name gives that name. Neither gives an empty string.
  if (!last.empty() && !first.empty()) return std::u16string(last) + u", " + std::u16string(first);
  return std::u16string(last.empty() ? first : last);
}

}  // namespace

// ---- Shared -------------------------------------------------------------------------

std::u16string ContactDisplayName(const plat::store::Item& c) {
  // The first non-empty value wins: file-as, then the last and first names, then the company, then
  // the first e-mail. All empty gives an empty string.
  std::u16string name = c.Text(tag::kFileAs);
  if (name.empty()) name = FileAsOf(c.Text(tag::kFirstName), c.Text(tag::kLastName));
  if (name.empty()) name = c.Text(tag::kCompany);
  if (name.empty()) name = c.Text(tag::kEmail1);
  return name;
}

std::vector<ContactCardLine> ContactCardLines(const plat::store::Item& c) {
  std::vector<ContactCardLine> lines;
  // Each line is trimmed and dropped when empty. Its tag becomes the card row's id, which
  // OnOptionAction uses to find the line and its field kind again.
  auto add = [&](std::uint32_t t, std::u16string label, std::u16string text) {
    text = Trimmed(text);
    if (!text.empty()) lines.push_back({t, std::move(label), std::move(text)});
  };
  add(kCardLineName, Label(kLabelName, u"Name"), FullName(c));
  add(tag::kCompany, Label(14025, u"Company"),
      Join({c.Text(tag::kCompany), c.Text(tag::kDepartment)}, u", "));
  add(tag::kJobTitle, Label(kLabelJobTitle, u"Job Title"), c.Text(tag::kJobTitle));
  int count = 0;
  const ContactField* fields = ContactFields(&count);
  for (int i = 0; i < count; ++i)
    add(fields[i].tag, Label(fields[i].labelId, fields[i].fallback), c.Text(fields[i].tag));
  add(kCardLineWorkAddress, Label(kLabelWorkAddress, u"Work Address"),
      AddressOf(c, tag::kWorkAddress, tag::kWorkStreet, tag::kWorkCity, tag::kWorkState, tag::kWorkPostalCode,
                tag::kWorkCountry));
  add(kCardLineHomeAddress, Label(kLabelHomeAddress, u"Home Address"),
      AddressOf(c, tag::kHomeAddress, tag::kHomeStreet, tag::kHomeCity, tag::kHomeState, tag::kHomePostalCode,
                tag::kHomeCountry));
  add(kCardLineOtherAddress, Label(kLabelOtherAddress, u"Other Address"),
      AddressOf(c, tag::kOtherAddress, tag::kOtherStreet, tag::kOtherCity, tag::kOtherState,
                tag::kOtherPostalCode, tag::kOtherCountry));
  add(tag::kBirthday, Label(kLabelBirthday, u"Birthday"), DateText(c.Date(tag::kBirthday)));
  add(tag::kAnniversary, Label(kLabelAnniversary, u"Anniversary"), DateText(c.Date(tag::kAnniversary)));
  add(tag::kBody, Label(kLabelNotes, u"Notes"), c.Text(tag::kBody));
  return lines;
}

namespace {
// This holds the card now on top. Each card saves the one it covered in shownBefore_ and puts it
// back in OnDestroy.
ui::WindowId g_shownCard;  // input thread
}  // namespace

ui::WindowId ShownContactCard() { return g_shownCard; }

bool ShowContactCard(ui::WindowId parent, const PreviewServices& services, std::uint32_t id) {
  // The card lives on the stack: Show returns only after the modal dialog ends.
  CPIMDlg_ContactCard card(services, id);
  return card.Show(parent);
}

int EditContact(ui::WindowId parent, const PreviewServices& services, std::uint32_t id,
                std::uint32_t* newId) {
  CPIMDlg_ContactEditor editor(services, id);
  const int result = editor.Show(parent);
  // *newId is written whatever the editor's result.
  if (newId) *newId = editor.SavedId();
  return result;
}

// ---- The card -------------------------------------------------------------------------

CPIMDlg_ContactCard::CPIMDlg_ContactCard(PreviewServices services, std::uint32_t id)
    : services_(std::move(services)), id_(id) {}

CPIMDlg_ContactCard::~CPIMDlg_ContactCard() = default;

bool CPIMDlg_ContactCard::Read() {
  plat::store::Item item;
  // A failed read leaves the card's previous contact, lines and picture as they were. Only a
  // contact item is accepted.
  if (id_ == 0 || !services_.connection || !services_.connection->GetStoreItem(id_, item).ok() ||
      item.Kind() != ItemKind::kContact)
    return false;
  contact_ = std::move(item);
  lines_ = ContactCardLines(contact_);
  name_ = ContactDisplayName(contact_);
  company_ = Join({contact_.Text(tag::kJobTitle), contact_.Text(tag::kCompany)}, u", ");
  // The picture is reset first, so a contact whose picture was removed or cannot be decoded shows
  // no picture. The decode asks for the head's picture size.
  picture_.reset();
  if (const plat::store::PropValue* p = contact_.Find(tag::kPicture); p && !p->bytes.empty()) {
    const int size = HeadMetricsFor(true).picture;
    CPicture decoded;
    if (DecodePicture(p->bytes, size, size, decoded) && decoded.bitmap && decoded.bitmap->Valid())
      picture_ = decoded.bitmap;
  }
  return true;
}

bool CPIMDlg_ContactCard::Show(ui::WindowId parent) {
  // A card that cannot be read is logged and never opened. true means the dialog ran, whatever
  // closed it.
  if (!Read()) {
    LogFormat(u"Contact %u cannot be read.", id_);
    return false;
  }
  DoModal(parent, kDialogTemplateCaptioned, Label(kTitleContact, u"Contact"), true, -1);
  return true;
}

std::intptr_t CPIMDlg_ContactCard::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                                unsigned initFlags) {
  CSettingsDlg_Base::OnInitDialog(w, wparam, lparam, initFlags);
  // This card becomes the one on top, and the one it covers is kept for OnDestroy.
  shownBefore_ = std::exchange(g_shownCard, w);
  ui::Rect client = ui::ClientRect(w);
  // The title strip, when there is one, takes the top of the client area before the layout.
  if (strip_) client.top += CurrentTitleStripMetrics().height;
  LayoutControls(w, client);
  return 1;
}

void CPIMDlg_ContactCard::FillRows() {
  rows_.FreeRows();
  for (const ContactCardLine& line : lines_) {
    std::u16string value = line.text;
    // Line breaks become spaces so each row stays on one line. lines_ keeps the full text for the
    // message box in OnOptionAction.
    std::replace(value.begin(), value.end(), u'\n', u' ');
    std::replace(value.begin(), value.end(), u'\r', u' ');
    rows_.AddRow(kRowText, nullptr, line.tag, line.label, &value, false, false);
  }
}

void CPIMDlg_ContactCard::PopulateOptions(ui::WindowId w, std::uintptr_t, std::intptr_t) {
  auto bar = ui::Menu::Make();
  bar->Append(kCmdContactEdit, Label(kLabelEdit));
  actions_ = ui::Menu::Make();
  actions_->Append(kCmdContactEdit, Label(kLabelEdit));
  actions_->Append(kCmdContactDelete, Label(kLabelDelete));
  actions_->Append(kCmdContactBeam, Label(kLabelBeamContact));
  actions_->Append(kCmdDialogDone, Label(kLabelDone));
  bar->AppendSubmenu(Label(kLabelMenu), actions_);
  CreateMenuBar(w, bar);
  // The Back key is taken over by the dialog. The cancel command it produces is handled in
  // OnCommand.
  OverrideBackKey();
  SetTitle(name_);

  if (!ui::IsClassDefined(kHeadClass)) {
    ui::DefineClass(ui::WindowClass{
        kHeadClass,
        [](ui::WindowId hw, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
          if (m == ui::msg::Paint) {
            // The card pointer comes from the window's user data. Until SetUserData runs, and
            // after OnDestroy clears it, paint goes to the default procedure.
            if (auto* card = reinterpret_cast<CPIMDlg_ContactCard*>(ui::UserData(hw))) {
              card->PaintHead(hw);
              return 0;
            }
          }
          return ui::DefaultProc(hw, m, wp, lp);
        },
        gdi::kWhite});
  }
  ui::WindowParams p;
  p.className = kHeadClass;
  p.parent = w;
  p.style = ui::style::Child | ui::style::Visible;
  head_ = ui::MakeWindow(p);
  if (head_) ui::SetUserData(head_, reinterpret_cast<std::intptr_t>(this));
  FillRows();
}

void CPIMDlg_ContactCard::LayoutControls(ui::WindowId, const ui::Rect& client) {
  const HeadMetrics m = HeadMetricsFor(picture_ != nullptr);
  ui::Rect head = client;
  // The head is never taller than the client area, and the list takes what is left below it.
  head.bottom = std::min(client.bottom, client.top + m.height);
  if (head_) ui::Place(head_, head);
  // pictureRect_ is in the head window's own coordinates.
  pictureRect_ =
      picture_ ? ui::Rect{m.margin, m.margin, m.margin + m.picture, m.margin + m.picture} : ui::Rect{};
  ui::Rect rest = client;
  rest.top = head.bottom;
  if (list_.Window()) list_.Resize(&rest);
}

void CPIMDlg_ContactCard::PaintHead(ui::WindowId w) {
  ui::PaintScope scope(w);
  gdi::Dc& dc = scope.dc();
  const ui::Rect r = ui::ClientRect(w);
  const HeadMetrics m = HeadMetricsFor(picture_ != nullptr);
  const auto& profile = plat::device::Current();
  const int dpi = profile.dpiY > 0 ? profile.dpiY : 96;
  dc.FillRect(r, gdi::kWhite);
  int x = m.margin;
  if (picture_) {
    // A bitmap larger than the picture box is cut off, not scaled.
    const int pw = std::min(picture_->Width(), m.picture);
    const int ph = std::min(picture_->Height(), m.picture);
    dc.Blit({m.margin, m.margin, m.margin + pw, m.margin + ph}, *picture_, 0, 0);
    // The texts start after the picture and a margin, or at the margin when there is no picture.
    x += m.picture + m.margin;
  }
  dc.SetBkMode(gdi::BkMode::Transparent);
  dc.SetTextColor(0x000000);
  gdi::FontDesc bold;
  bold.height = -gdi::ScaleForDpi(13, dpi);
  bold.weight = gdi::kFontWeightBold;
  dc.SelectFont(gdi::Font::Create(bold));
  // The company line starts one bold line height below the top margin.
  const int line = dc.GetTextMetrics().height;
  const ui::Rect nameRect{x, m.margin, r.right - m.margin, m.margin + line};
  dc.DrawText(name_, nameRect, gdi::TextFlags::SingleLine | gdi::TextFlags::EndEllipsis);
  gdi::FontDesc plain;
  plain.height = -gdi::ScaleForDpi(11, dpi);
  dc.SelectFont(gdi::Font::Create(plain));
  dc.SetTextColor(0x606060);
  const ui::Rect companyRect{x, m.margin + line, r.right - m.margin, r.bottom - m.margin};
  dc.DrawText(company_, companyRect, gdi::TextFlags::SingleLine | gdi::TextFlags::EndEllipsis);
  // A one-pixel grey line along the bottom separates the head from the list.
  dc.FillRect({0, r.bottom - 1, r.right, r.bottom}, 0xC0C0C0);
}

int CPIMDlg_ContactCard::OnOptionAction(int rowIndex, std::uint32_t rowId, char16_t key) {
  // Only an action with no key reaches the line. Typed keys are ignored.
  if (key != 0) return 1;
  const auto it =
      std::find_if(lines_.begin(), lines_.end(), [&](const ContactCardLine& l) { return l.tag == rowId; });
  if (it == lines_.end()) return 1;
  namespace ho = plat::handoff;
  // Lines whose tag has a contact field kind go to the platform hand-off. The name, address, date
  // and notes lines fall through to the message box.
  if (const ContactField* field = ContactFieldOf(rowId)) {
    // A failed start is not shown: the hand-off's trace has it.
    switch (field->kind) {
      case ContactFieldKind::kPhone:
        ho::Dial(it->text);
        break;
      case ContactFieldKind::kTextMessage:
        ho::Message(it->text);
        break;
      case ContactFieldKind::kMail:
        ho::Mail(it->text);
        break;
      case ContactFieldKind::kWeb:
        ho::OpenWeb(it->text);
        break;
    }
    return 1;
  }
  // Any other line is shown whole (addresses and notes do not fit a row).
  ShowMessageText(OwnerOf(window_), it->text, it->label, ui::mbstyle::Ok | ui::mbstyle::IconInformation);
  return 1;
}

void CPIMDlg_ContactCard::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId control,
                                    std::uint32_t code) {
  switch (id) {
    case kCmdContactEdit:
      if (EditContact(w, services_, id_) == kContactSaved) {
        if (!Read()) {
          // A contact that can no longer be read after editing closes the card.
          EndDialogWith(1);  // gone meanwhile
          return;
        }
        FillRows();
        list_.SetRows(&rows_);
        list_.SelectAndFocus(0);
        SetTitle(name_);
        ui::Rect client = ui::ClientRect(w);
        if (strip_) client.top += CurrentTitleStripMetrics().height;
        // The layout is redone because the picture may have appeared or gone, which changes the
        // head height.
        LayoutControls(w, client);
        if (head_) ui::Invalidate(head_);
        list_.RedrawAll();
      }
      break;
    case kCmdContactDelete: {
      ItemDeleteRequest request;
      request.id = id_;
      request.owner = w;
      const CViewResources& res = services_.resources ? *services_.resources : ViewResources();
      // The card closes when anything was deleted. When nothing was deleted it stays open.
      if (DeleteItemAsked(res, services_.connection, request) != ItemDeleteResult::kNothingDeleted)
        EndDialogWith(1);
      break;
    }
    case kCmdContactBeam:
      // A missing connection or a nonzero result from BeamItem counts as a failure.
      if (!services_.connection || services_.connection->BeamItem(id_) != 0) {
        LogFormat(u"Contact %u could not be beamed.", id_);
        ShowMessage(OwnerOf(w), kTextNotBeamed, 0, ui::mbstyle::Ok | ui::mbstyle::IconError);
      }
      break;
    case kCmdDialogCancel:
      // Cancel, including the Back key, ends the card with 1, like every other way out.
      EndDialogWith(1);
      break;
    default:
      CSettingsDlg_Base::OnCommand(w, id, control, code);
      break;
  }
}

void CPIMDlg_ContactCard::OnDestroy(ui::WindowId w) {
  // The previous card is put back only if this card is still the one on top.
  if (g_shownCard == w) g_shownCard = shownBefore_;
  // The user data is cleared so that a paint arriving after this point does not reach the card
  // being destroyed.
  if (head_ && ui::Exists(head_)) ui::SetUserData(head_, 0);
  head_ = ui::WindowId{};
  CSettingsDlg_Base::OnDestroy(w);
}

// ---- The editor -------------------------------------------------------------------------

CPIMDlg_ContactEditor::CPIMDlg_ContactEditor(PreviewServices services, std::uint32_t id)
    : services_(std::move(services)), id_(id) {}

CPIMDlg_ContactEditor::~CPIMDlg_ContactEditor() = default;

int CPIMDlg_ContactEditor::Show(ui::WindowId parent) {
  plat::store::Item item;
  // id 0 is a new contact: item stays empty and every field starts blank.
  if (id_ != 0) {
    if (!services_.connection || !services_.connection->GetStoreItem(id_, item).ok() ||
        item.Kind() != ItemKind::kContact) {
      LogFormat(u"Contact %u cannot be read for editing.", id_);
      return kContactNotFound;
    }
  }
  fields_.clear();
  original_.clear();
  int optionId = 1;
  // fields_ and original_ are filled side by side, so index i of each refers to the same field.
  // Changed and Save rely on this.
  for (const EditorField& f : kEditorFields) {
    Field field;
    field.tag = f.tag;
    if (f.tag == tag::kBirthday) {
      auto date = std::make_unique<COptionDate>();
      date->InitDate(nullptr, false, optionId, u"Contact.Birthday", 0, kNoDate, Label(7000, u"(none)"), true,
                     std::u16string(), std::u16string());
      date->SetValue(item.Date(tag::kBirthday));
      field.option = std::move(date);
    } else {
      auto text = std::make_unique<COptionText>();
      text->InitText(nullptr, false, optionId, u"Contact.Field", 0, std::nullopt, false, false);
      const std::u16string value = item.Text(f.tag);
      // An empty stored text leaves the option unset, not set to an empty string.
      if (!value.empty()) text->SetValue(value);
      field.option = std::move(text);
    }
    field.option->SetName(Label(f.labelId, f.fallback));
    original_.push_back(field.option->ToVariant());
    fields_.push_back(std::move(field));
    ++optionId;
  }
  const std::u16string title = id_ != 0 ? ContactDisplayName(item) : Label(kTitleNewContact, u"New Contact");
  saved_ = false;
  // Only a dialog ended with 1 after a successful Save counts as saved.
  const int result = DoModal(parent, kDialogTemplateCaptioned, title, true, -1);
  // The rows point into the options in fields_, so they are freed before the options can go away.
  rows_.FreeRows();
  return result == 1 && saved_ ? kContactSaved : kContactNotSaved;
}

void CPIMDlg_ContactEditor::PopulateOptions(ui::WindowId w, std::uintptr_t, std::intptr_t) {
  auto bar = ui::Menu::Make();
  bar->Append(kCmdDialogDone, Label(kLabelDone));
  auto popup = ui::Menu::Make();
  popup->Append(kCmdDialogCancel, Label(kLabelCancel));
  bar->AppendSubmenu(Label(kLabelMenu), popup);
  CreateMenuBar(w, bar);
  OverrideBackKey();
  SetTitle(title_);
  // Each row's id is its field's store tag.
  for (Field& f : fields_) rows_.AddOptionRow(f.option.get(), f.tag);
}

void CPIMDlg_ContactEditor::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId control,
                                      std::uint32_t code) {
  // All three cancel commands close the editor with 0, so edits are dropped.
  if (id == kCmdDialogCancel || id == kCmdDialogCancel2 || id == ui::kCommandCancel) {
    EndDialogWith(0);
    return;
  }
  CSettingsDlg_Base::OnCommand(w, id, control, code);
}

void CPIMDlg_ContactEditor::Accept() {
  // Save sets empty_ itself, so the value read here belongs to this call.
  if (Save()) {
    EndDialogWith(1);
  } else if (empty_) {
    EndDialogWith(0);  // a new contact with nothing in it: nothing to keep
  }
  // Otherwise the store refused: the editor stays open with the edits.
}

bool CPIMDlg_ContactEditor::Changed() const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // Values are compared field by field on type, text, date and number. Any difference counts as
    // a change.
    const COptionValue now = fields_[i].option->ToVariant();
    const COptionValue& was = original_[i];
    if (now.type != was.type || now.text != was.text || now.date != was.date || now.number != was.number)
      return true;
  }
  return false;
}

bool CPIMDlg_ContactEditor::Save() {
  empty_ = false;
  // An existing contact with no changes counts as saved without any write.
  if (id_ != 0 && !Changed()) {
    saved_ = true;
    return true;
  }
  CPimConnection* connection = services_.connection;
  plat::store::Store* store = connection ? connection->GetStore() : nullptr;
  plat::store::Item item;
  plat::store::Status status;
  if (id_ != 0) {
    // The stored contact as it is now: the fields the editor does not show stay.
    if (!store || !(status = connection->GetStoreItem(id_, item)).ok() || item.Kind() != ItemKind::kContact) {
      LogFormat(u"Contact %u could not be read for saving.", id_);
      ShowMessage(OwnerOf(window_), kTextNotSaved, 0, ui::mbstyle::Ok | ui::mbstyle::IconError);
      return false;
    }
  } else {
    bool any = false;
    for (const Field& f : fields_) {
      const COptionValue v = f.option->ToVariant();
      // A new contact needs at least one non-blank text or one set date. Whitespace alone does not
      // count.
      any = any || (v.type == COptionValue::Type::Text && !Trimmed(v.text).empty()) ||
            (v.type == COptionValue::Type::Date && !IsNoDate(v.date));
    }
    if (!any) {
      // An empty new contact returns false without a message. Accept then closes the editor with
      // 0.
      empty_ = true;
      return false;
    }
    if (!store || !(status = connection->CreateStoreItem(ItemKind::kContact, item)).ok()) {
      LogText(u"A new contact could not be made in the store.");
      ShowMessage(OwnerOf(window_), kTextNotSaved, 0, ui::mbstyle::Ok | ui::mbstyle::IconError);
      return false;
    }
  }
  // The old file-as and the name it would be computed from are taken before the fields are
  // overwritten.
  const std::u16string oldFileAs = item.Text(tag::kFileAs);
  const std::u16string oldComputed = FileAsOf(item.Text(tag::kFirstName), item.Text(tag::kLastName));
  plat::store::Status put;
  for (const Field& f : fields_) {
    const COptionValue v = f.option->ToVariant();
    // Notes keep their text as typed, while every other text is trimmed. A date shown as none is
    // stored as the store's no-date value.
    plat::store::Status s = v.type == COptionValue::Type::Date
                                ? item.SetDate(f.tag, IsNoDate(v.date) ? plat::store::kNoDate : v.date)
                                : item.SetText(f.tag, f.tag == tag::kBody ? v.text : Trimmed(v.text));
    // Every field is still written, but only the first failure is kept for the message.
    if (put.ok() && !s.ok()) put = s;
  }
  // "File as" follows the names unless the user filed the contact otherwise.
  if (oldFileAs.empty() || oldFileAs == oldComputed) {
    std::u16string fileAs = FileAsOf(item.Text(tag::kFirstName), item.Text(tag::kLastName));
    if (fileAs.empty()) fileAs = item.Text(tag::kCompany);
    if (fileAs.empty()) fileAs = item.Text(tag::kEmail1);
    if (put.ok()) put = item.SetText(tag::kFileAs, fileAs);
  }
  // Nothing is saved to the store unless every field write succeeded.
  if (put.ok()) put = store->SaveItem(item);
  if (!put.ok()) {
    LogFormat(u"Contact %u could not be saved: %s", id_, plat::FromUtf8(put.message).c_str());
    ShowMessage(OwnerOf(window_), kTextNotSaved, 0, ui::mbstyle::Ok | ui::mbstyle::IconError);
    return false;
  }
  // A new contact takes its id from the saved item, which is what SavedId can then report.
  id_ = item.Id();
  // The snapshot is reset so that a later Save on the same editor sees no change.
  for (std::size_t i = 0; i < fields_.size(); ++i) original_[i] = fields_[i].option->ToVariant();
  saved_ = true;
  return true;
}

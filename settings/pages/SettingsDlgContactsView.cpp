/*
 * Takes a text snapshot of the four search settings before the page runs and compares it
 * afterwards, so the user can be told when they changed.
 */
#include "settings/pages/SettingsDlgContactsView.h"

#include "base/Message.h"
#include "platform/controls/MessageBoxStyle.h"
#include "settings/OptionStore.h"
#include "settings/pages/SettingsPageServices.h"

namespace {
constexpr const char16_t* kSearchKeys[] = {u"Contacts.SmartSearch", u"Contacts.ExSrch1", u"Contacts.ExSrch2",
                                           u"Contacts.ExSrch3"};
constexpr std::uint32_t kTextSearchFieldsChanged = 2413;
}  // namespace

CSettingsDlg_ContactsView::CSettingsDlg_ContactsView() : CSettingsDlg_Page(*FindPageTable("contacts")) {}

std::u16string CSettingsDlg_ContactsView::Snapshot() const {
  std::u16string s;
  for (const char16_t* key : kSearchKeys) {
    // A missing option still adds its newline, so each key keeps its place in the snapshot.
    if (const COption* o = SettingsOption(key)) s += COptionStore::FileValue(*o);
    s += u'\n';
  }
  return s;
}

bool CSettingsDlg_ContactsView::Prepare() {
  before_ = Snapshot();
  return CSettingsDlg_Page::Prepare();
}

void CSettingsDlg_ContactsView::OnEnded(int) {
  const SettingsPageServices& s = PageServices();
  // The settings are saved before the check. The notice appears only when smart search is on and
  // some search value changed.
  if (s.saveSettings) s.saveSettings();
  if (s.settings->YesNo(u"Contacts.SmartSearch") && Snapshot() != before_) {
    const auto owner = reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(s.mainWindow.value));
    ShowMessage(owner, kTextSearchFieldsChanged, 0,
                plat::ui::mbstyle::Ok | plat::ui::mbstyle::IconInformation);
  }
}

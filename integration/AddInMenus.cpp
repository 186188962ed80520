/*
 * Reads the add-ins registered for each PIM kind once, keeping those with a menu text and a
 * library that loads, then builds item menus from them and runs the chosen one. SetUp fills the
 * three sets on the first AppendAddInItems. Each AppendAddInItems records the item and set it was
 * built for and renumbers the commands, which InvokeAddInCommand then matches, so only commands of
 * the menu built last can run.
 */
#include "integration/AddInMenus.h"

#include "base/Log.h"
#include "platform/fs/DeviceFs.h"
#include "platform/library/Library.h"
#include "platform/registry/Registry.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"

namespace reg = plat::registry;

namespace {

using PimCommand = int (*)(std::uint32_t window, int pimKind, int count, const std::uint32_t* itemIds,
                           void* reserved);
constexpr char kExport[] = "CePimCommand";

plat::library::Library LoadAddIn(const std::u16string& devicePath) {
  return plat::library::Library::Load(plat::fs::ToLinuxPath(devicePath));
}

}  // namespace

// Kept add-ins stop at kMaxLegacyAddIns. A library that fails to load is logged and left out.
void CAddInMenus::ReadLegacy(CAddInMenuSet& set, const char16_t* kindName) {
  set.legacy.clear();
  set.legacyLoaded = true;
  const std::u16string key = plat::PrintToString(kAddInsKeyFormat, kindName);
  for (const std::u16string& name : reg::SubKeys(reg::Hive::LocalMachine, key)) {
    if (static_cast<int>(set.legacy.size()) >= kMaxLegacyAddIns) break;
    const std::u16string sub = key + u"\\" + name;
    // Read whole: no buffer cuts the path.
    const auto path = reg::GetText(reg::Hive::LocalMachine, sub, u"DLL");
    const auto menu = reg::GetText(reg::Hive::LocalMachine, sub, u"Menu");
    if (!path || !menu || path->empty()) continue;
    const plat::library::Library lib = LoadAddIn(*path);
    if (!lib) {
      LogFormat(u"Add-in %s left out: %S", name.c_str(), lib.Error().c_str());
      continue;
    }
    set.legacy.push_back({0, *menu, *path});
  }
}

void CAddInMenus::SetUp() {
  if (initialised_) return;
  const struct {
    int kind;
    const char16_t* name;
  } kinds[] = {{2, u"Contacts"}, {1, u"Tasks"}, {0, u"Calendar"}};
  for (int i = 0; i < 3; ++i) {
    sets_[i].pimKind = kinds[i].kind;
    ReadLegacy(sets_[i], kinds[i].name);
  }
  initialised_ = true;
}

CAddInMenuSet* CAddInMenus::SetFor(int set) {
  switch (set) {
    case kAddInSetAppointments:
      return &sets_[2];
    case kAddInSetContacts:
      return &sets_[0];
    case kAddInSetTasks:
      return &sets_[1];
    default:
      return nullptr;
  }
}

int CAddInMenus::AppendAddInItems(plat::ui::Menu* menu, std::uint32_t itemId, int firstCommand, int set) {
  SetUp();
  if (!menu) return 0;
  // An item id of 0 takes the set from the caller but leaves no current item, so
  // InvokeAddInCommand then refuses every command.
  if (itemId == 0) {
    currentItem_ = 0;
    currentSet_ = set;
    if (set == kAddInSetNone) return 0;
  } else {
    currentItem_ = itemId;
    // The top two bits choose the set: both give tasks, only the highest gives contacts, only the
    // next gives appointments; e.g. 0x80000012 gives contacts.
    if ((itemId & 0xC0000000u) == 0xC0000000u)
      currentSet_ = kAddInSetTasks;
    else if (itemId & 0x80000000u)
      currentSet_ = kAddInSetContacts;
    else if (itemId & 0x40000000u)
      currentSet_ = kAddInSetAppointments;
    else
      currentSet_ = kAddInSetNone;
  }
  CAddInMenuSet* s = SetFor(currentSet_);
  if (!s) {
    currentSet_ = kAddInSetNone;
    return 0;
  }
  // Commands are numbered in list order, skipping empty texts, and lastCommand ends one past the
  // last; e.g. two add-ins from 30000 get 30000 and 30001, and lastCommand is 30002.
  s->firstCommand = s->lastCommand = 0;
  int next = firstCommand;
  auto popup = plat::ui::Menu::Make();
  for (LegacyAddIn& a : s->legacy) {
    a.commandId = 0;
    if (a.menuText.empty()) continue;
    a.commandId = next;
    popup->Append(static_cast<std::uint32_t>(next), a.menuText);
    if (s->firstCommand == 0) s->firstCommand = next;
    ++next;
  }
  s->lastCommand = next;
  if (popup->Count() == 0) return 0;
  if (menu->Count() > 0) menu->AppendSeparator();
  int appended = 0;
  for (std::size_t i = 0; i < popup->Count() && i < 256; ++i) {
    const plat::ui::MenuItem& item = popup->At(i);
    menu->Append(item.id, item.text, item.flags);
    ++appended;
  }
  return appended;
}

bool CAddInMenus::InvokeAddInCommand(std::uint32_t window, int command) {
  if (command == 0 || currentItem_ == 0) return false;
  CAddInMenuSet* s = SetFor(currentSet_);
  // The range is a quick filter; the commandId match decides, and the library is loaded again for
  // each call.
  if (!s || command > s->lastCommand || command < s->firstCommand) return false;
  for (const LegacyAddIn& a : s->legacy) {
    if (a.commandId != command) continue;
    const plat::library::Library lib = LoadAddIn(a.libraryPath);
    if (!lib) return false;
    const auto run = reinterpret_cast<PimCommand>(lib.Find(kExport));
    if (!run) return false;
    const std::uint32_t item = currentItem_;
    run(window, s->pimKind, 1, &item, nullptr);
    return true;
  }
  return false;
}

// The PIM add-ins other software registers for the device's PIM programs,
// offered in Daymire's item menus: each add-in is a library with a menu text,
// listed in the device registry under HKLM
// "SOFTWARE\Microsoft\PimApps\PimExtensions\<Calendar|Tasks|Contacts>\AddIns"
// (one subkey per add-in, text values "DLL" and "Menu"; at most six per kind).
// Choosing its entry loads the library and calls its export
//
//   extern "C" int CePimCommand(std::uint32_t window, int pimKind, int count,
//                               const std::uint32_t* itemIds, void* reserved);
//
// with the item the menu was built for (pimKind 0 calendar, 1 tasks, 2 contacts).
//
// A library path is read whole, however long: a path is never cut to a
// buffer's size, so a cut path can never load a different library. A path the
// platform cannot load leaves the add-in out of the list.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls/Menu.h"

inline constexpr char16_t kAddInsKeyFormat[] = u"SOFTWARE\\Microsoft\\PimApps\\PimExtensions\\%s\\AddIns";
inline constexpr int kMaxLegacyAddIns = 6;
// First command ids of the item menus: appointments, tasks, contacts.
inline constexpr int kAddInFirstAppointment = 20000, kAddInFirstTask = 25000, kAddInFirstContact = 30000;
inline constexpr int kAddInLastCommand = 34999;
// The sets of AppendAddInItems.
inline constexpr int kAddInSetNone = 0, kAddInSetAppointments = 1, kAddInSetContacts = 2, kAddInSetTasks = 3;

struct LegacyAddIn {
  int commandId = 0;
  std::u16string menuText;
  std::u16string libraryPath;  // a device path
};

struct CAddInMenuSet {
  int pimKind = 255;
  int firstCommand = 0;
  int lastCommand = 0;
  bool legacyLoaded = false;
  std::vector<LegacyAddIn> legacy;
};

class CAddInMenus {
 public:
  // Appends the add-in entries of the item's kind to the menu (after a
  // separator when the menu has items); the number of entries appended.
  int AppendAddInItems(plat::ui::Menu* menu, std::uint32_t itemId, int firstCommand, int set);
  // Runs the add-in of a command of the menu built last; true when its
  // export was found and called.
  bool InvokeAddInCommand(std::uint32_t window, int command);

  // The sets in their order: contacts, tasks, calendar.
  const CAddInMenuSet& Set(int index) const { return sets_[index]; }
  bool Initialised() const { return initialised_; }
  std::uint32_t CurrentItem() const { return currentItem_; }
  int CurrentSet() const { return currentSet_; }

 private:
  void SetUp();
  static void ReadLegacy(CAddInMenuSet& set, const char16_t* kindName);
  CAddInMenuSet* SetFor(int set);

  CAddInMenuSet sets_[3];
  bool initialised_ = false;
  std::uint32_t currentItem_ = 0;
  int currentSet_ = 0;
};

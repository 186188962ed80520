// CView_Contacts: the device's contacts, two lines each (name; the first
// phone number, e-mail or other address with its short label), with a strip
// of contact pictures. Typed keys (letters, or keypad digits on a keypad
// device) narrow the list to contacts with a word that begins with the typed
// sequence; the Talk key (and a tap on a contact's second line) calls the
// number, or writes a mail or a text message, or opens the web page, through
// the desktop hand-off.
//
// Threads: LoadData (load thread) copies the contact list into the view's own
// rows and decodes the pictures under DataLock() (decoding outside it); Paint
// (paint thread) draws only when the data is ready and the lock is free; the
// window thread types, selects and hit-tests only when it gets the lock
// without waiting. The typed sequence itself belongs to the window thread
// (typedLock_ guards it for the load thread): a character typed while the
// lock is busy is kept and matched by the load that holds the lock when it
// ends, or by the window thread once the lock is free, never left unmatched.
// The own category set, the time-filter flag and the recent categories are
// guarded by filterLock_ (held briefly, never while waiting for DataLock()).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/controls/Menu.h"
#include "platform/store/StoreTypes.h"
#include "views/ContactListPainter.h"
#include "views/ContactPictureStrip.h"
#include "views/ContactRows.h"
#include "views/RecentCategories.h"
#include "views/View.h"

class CCategoryRegistry;
class CKeypadMap;
class CPimConnection;
class CPimLists;

// What the Contacts view reaches (set by the application before the view
// starts; absent members turn the matching features off).
struct ContactsServices {
  CPimLists* lists = nullptr;
  CPimConnection* connection = nullptr;
  // The category registry (the time-based filter's windows).
  CCategoryRegistry* categories = nullptr;
  // The key tables typed keys are matched with (null: the device's, KeypadMap()).
  const CKeypadMap* keypad = nullptr;
  // Opens an item (here: a contact) for the user.
  std::function<void(plat::store::ItemKind kind, std::uint32_t id, double start, double end)> openItem;
  // Opens the contact editor on a new contact (the new-contact command).
  std::function<void()> newContact;
};

class CView_Contacts : public CView {
 public:
  CView_Contacts();
  ~CView_Contacts() override;

  static void SetServices(const ContactsServices& services);

  void InitIdentity() override;
  bool Activate(WindowId parent) override;
  void GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories) override;
  void SetCategoryFilter(const CCategoryItemsBase& set, bool noCategories) override;
  void OnItemChanged(int kindCode, std::uint32_t itemId, std::uint32_t change) override;
  void OnOptionsChanged(int flag) override;
  void OnEventsChanged() override;
  void Reload() override;
  void OnFilterChanged() override;
  // "Choose Categories...": the chosen names become the filter.
  void ChooseCategories();
  // A contact's own categories, chosen in the category manager and saved.
  void EditContactCategories();
  void Redraw() override;
  void UpdateTitle() override;
  void ResetMenu(bool force) override;
  bool Paint(plat::gdi::Dc& dc) override;
  void LoadData() override;

  std::u16string Title();
  // The typed sequence (window thread's copy).
  std::u16string Typed();
  // Window thread: adds a typed character (as a key gives it), removes the
  // last one, clears the sequence.
  void TypeCharacter(char16_t character);
  void RemoveLastTyped();
  void ClearTyped();
  // Window thread: the Talk key's action on the selected contact.
  void CallSelected();
  plat::ui::MenuPtr BuildFullMenu() override;
  // The menu of the selected contact (duplicate, beam, delete, categories);
  // empty without one.
  plat::ui::MenuPtr BuildContactMenu();
  // Window thread: reads the selected contact from the store again and
  // redraws its row (its match stays). False when the data was busy.
  bool RereadSelected();

  // For tests and tools (use under DataLock()).
  CContactRows& Rows() { return rows_; }
  CContactListPainter& Painter() { return painter_; }
  CContactPictureStrip& Strip() { return strip_; }

 protected:
  std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void OnCommand(int commandId, WindowId control, int code) override;
  void OnKeyDown(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnKeyUp(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnChar(char16_t character, std::intptr_t keyData) override;
  void OnHotKey(int id, std::uint32_t modifiers, std::uint32_t virtualKey) override;
  void OnLButtonDown(std::uintptr_t flags, int x, int y, int screenX, int screenY) override;
  void OnSize(int sizeType, int width, int height) override;
  void OnContextMenu(WindowId window, int x, int y, int clientX, int clientY, bool fromKeyboard) override;
  void OnVScroll(WindowId bar, int code, int position, const plat::ui::ScrollState& info) override;

 private:
  // What a contact's action needs, copied out of the rows.
  struct Target {
    std::uint32_t id = 0;
    const ContactField* field = nullptr;
    std::u16string detail;
  };
  void RequestLoadWhenVisible();
  // Matches the rows against the typed sequence when the lock is free;
  // otherwise leaves it to the running load (or tries again soon).
  void ApplyTyped();
  // Under DataLock(): lays the painter and the strip out for the shown rows.
  void LayoutLocked();
  // Under DataLock(): the scroll bar shows the visible rows among the shown ones.
  void UpdateScrollBar();
  bool SelectedTarget(Target& out, bool fromStrip);
  void OpenContact(std::uint32_t id);
  // Hands the field on (dial, mail, message, web); false when there is nothing to hand on.
  bool HandOn(const Target& target);
  void RunAction(const Target& target, bool explicitField);
  void FilterCommand(int commandId);
  void WriteFilter();
  // A keypad device with a landscape screen: the "w" and "x" keys stand for
  // "*" and "#" (or the other character their key letters give); 0 when the
  // character is typed as it is.
  char16_t LandscapeKeyCharacter(char16_t character) const;

  CContactRows rows_;             // guarded by DataLock()
  CContactListPainter painter_;   // guarded by DataLock()
  CContactPictureStrip strip_;    // guarded by DataLock()
  std::uint32_t selectedId_ = 0;  // guarded by DataLock(): the selected contact, kept over loads
  std::uint64_t appliedGen_ = 0;  // guarded by DataLock(): the typed generation the rows match
  std::atomic<bool> picturesLoaded_{false};
  std::atomic<bool> picturesWanted_{false};
  std::atomic<int> totalRows_{0};
  bool stripFocus_ = false;  // window thread

  std::mutex typedLock_;  // guards typed_ and typedGen_ (held briefly, never with DataLock() waited for)
  std::u16string typed_;
  std::uint64_t typedGen_ = 0;

  std::mutex changedLock_;  // guards changedIds_: contacts whose pictures are fetched again
  std::vector<std::uint32_t> changedIds_;

  std::mutex filterLock_;                       // guards categoryFilter_, timeFilterActive_ and recent_
  CRecentCategories recent_;                    // guarded by filterLock_
  CCategoryItemsVariable filterCopy_;           // load thread
  CCategoryItemsVariable excluded_;             // load thread: the categories outside their time window
  std::vector<std::u16string> inUse_;           // guarded by DataLock(): categories of the loaded contacts
  std::vector<std::u16string> menuCategories_;  // window thread: the filter menu's categories
  plat::ui::MenuPtr holdMenu_;  // window thread: the pressed contact's menu while a hold may come
};

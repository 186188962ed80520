// The program's own window messages: the one home of their numbers. The
// store's change messages (0x8100 ...) are the store's: platform/store/StoreTypes.h.
#pragma once

#include <cstdint>

// To the main window.
inline constexpr std::uint32_t kMsgStoreChangesQueued = 0x8001;  // store changes wait in the queue
inline constexpr std::uint32_t kMsgAppointmentsLoaded = 0x8003;  // wParam first day, lParam last day
inline constexpr std::uint32_t kMsgContactsLoaded = 0x8004;      // wParam 0 or kListLoadFailed, lParam count
inline constexpr std::uint32_t kMsgTasksLoaded = 0x8005;         // wParam 0 or kListLoadFailed, lParam count
inline constexpr std::uint32_t kMsgClockOrSync = 0x8014;
inline constexpr std::uint32_t kMsgSwitchView = 0x801E;
inline constexpr std::uint32_t kMsgNextPrevView = 0x801F;
inline constexpr std::uint32_t kMsgViewSelection = 0x8020;
inline constexpr std::uint32_t kMsgInstallUpdate = 0x8064;
inline constexpr std::uint32_t kMsgSaveSettings = 0x80C9;
inline constexpr std::uint32_t kMsgReloadSettings = 0x80CA;
inline constexpr std::uint32_t kMsgBringToFront = 0x81F0;  // from the instance listener
// The "edit" and "new" command-line verbs, carried out by the running
// program: wParam the item id (edit) or the new-item kind (new), lParam the
// day number of the date argument (0: none).
inline constexpr std::uint32_t kMsgEditItem = 0x81F1;
inline constexpr std::uint32_t kMsgNewItem = 0x81F2;
// Files wait in the device root's import queue (a second instance may post it).
inline constexpr std::uint32_t kMsgImportQueued = 0x81F3;
// Posted at the end of the splash, behind the first view: ask about the
// default programs (first start, or while one of them is on).
inline constexpr std::uint32_t kMsgOfferDefaultPrograms = 0x8240;
// From the sync thread: the sync with the server ended (its report waits).
inline constexpr std::uint32_t kMsgSyncEnded = 0x8030;
// From the sync thread: its progress changed (CSyncRunner::Progress).
inline constexpr std::uint32_t kMsgSyncProgress = 0x8031;

// To the main window and passed on to the current view: options or colours
// were reloaded (the view reloads).
inline constexpr std::uint32_t kMsgColoursReloaded = 0x80C8;

// From the main window to the current view.
inline constexpr std::uint32_t kMsgViewAppointmentsReady = 0x800A;
inline constexpr std::uint32_t kMsgViewTasksReady = 0x800B;
inline constexpr std::uint32_t kMsgViewContactsReady = 0x800C;
inline constexpr std::uint32_t kMsgViewPageForward = 0x8028;
inline constexpr std::uint32_t kMsgViewPageBack = 0x8029;
inline constexpr std::uint32_t kMsgViewShowToday = 0x802A;
inline constexpr std::uint32_t kMsgViewPickDate = 0x802B;

// To a view's window: a task's checkbox was tapped. wParam the task's item
// id, lParam the new state (1 complete, 0 not complete).
inline constexpr std::uint32_t kMsgTaskCompletion = 0x13A0;

// From an option list to its dialog. wParam the row's id; lParam the row's
// index (kMsgOptionKey: the index in the low 16 bits, the typed character in
// the high 16 bits).
inline constexpr std::uint32_t kMsgOptionEdit = 2524;     // open the row's editor (or run its action)
inline constexpr std::uint32_t kMsgOptionCycled = 2526;   // the row's value was cycled in place
inline constexpr std::uint32_t kMsgOptionKey = 2527;      // a character typed on an own-action row
// The choice dialog to itself: select the row of the current choice (wParam).
inline constexpr std::uint32_t kMsgChoiceSelect = 3024;
// From the preview's viewer to its parent: open a contact (lParam its item id).
inline constexpr std::uint32_t kMsgPreviewOpenContact = 7024;
inline constexpr std::uint32_t kMsgContactsRefilter = 0x13A1;  // the Contacts view matches its typed keys again
// From a view's load thread to the view's window: a load ended (the view
// decides its filter status icon).
inline constexpr std::uint32_t kMsgViewLoadEnded = 0x13A2;
// A view picker to itself: confirm the selected cell (posted after a digit).
inline constexpr std::uint32_t kMsgPickerConfirm = 4024;
// To the view selection dialog: build the cells again.
inline constexpr std::uint32_t kMsgPickerRebuild = 2024;

// The Search view to itself.
inline constexpr std::uint32_t kMsgSearchFocusBox = 2024;      // focus the search box
inline constexpr std::uint32_t kMsgSearchFocusResults = 2025;  // focus the results on the first one
inline constexpr std::uint32_t kMsgSearchEnter = 2026;         // Enter in the search box
inline constexpr std::uint32_t kMsgSearchWaitCursor = 5027;    // from the load thread: wParam 1 on, 0 off
inline constexpr std::uint32_t kMsgSearchLayout = 5028;        // lay the results out again (with their scroll bar)
inline constexpr std::uint32_t kMsgSearchTyped = 0x8241;      // a key reached the search box: look at its text

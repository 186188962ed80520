// CView_Search: finds appointments, tasks and contacts by text. On top a band
// with the search box (an edit control); below it the results in a
// CCalendarListWnd in search mode (each row with its date and an item-type
// icon), by date: today's and later items soonest first, then the past ones
// newest first, then those without a date in the order found; the note under
// the box gives their count. Typing searches as soon as the box holds three
// characters; Enter (or the Search command) searches too, and tells when the
// text is shorter; Enter on a result opens it.
//
// Threads and locks:
//  - the search runs on the view's load thread (LoadData), which walks the
//    appointments while a helper thread of the search walks the tasks and
//    contacts; both collect their hits under a lock of the search's own. The
//    load thread hands the rows to the list in batches (the first at once,
//    then every 30 ms), each under DataLock() for the moment it takes to
//    rebuild the rows and lay them out, so the first rows show while the walk
//    goes on; it joins the helper before the search ends. The search never
//    waits for the window thread: it lays the list out without its scroll
//    bar and posts the window thread to lay it out with it. Paint (paint
//    thread) draws only the band and takes no data lock;
//  - the window thread never waits for DataLock(): it selects, opens and
//    removes rows only when it gets the lock at once;
//  - the query (text, type, generation) and the status text live under
//    queryLock_, held briefly and never while waiting for anything else;
//  - a search is cancelled by a newer request (RequestLoad), by Enter while it
//    runs, or by leaving the view (a newer generation); the walk asks before
//    every item. Leaving the view waits (bounded) until the running search
//    has ended (running_ under runLock_) before the results are freed; should
//    it not end in time, the search frees its own rows when it ends;
//  - band geometry is laid out on the window thread and read by the paint
//    thread under bandLock_.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/controls/Menu.h"
#include "platform/store/StoreTypes.h"
#include "views/CalendarListWnd.h"
#include "views/ItemListPainter.h"
#include "views/RowList.h"
#include "views/SearchWalk.h"
#include "views/View.h"

class CPimConnection;

// What the Search view reaches (set by the application before the view starts).
struct SearchServices {
  CPimConnection* connection = nullptr;
  // Opens an item: an appointment (with the occurrence), a task or a contact.
  std::function<void(plat::store::ItemKind kind, std::uint32_t id, double start, double end)> openItem;
  // The most items one folder contributes.
  std::uint32_t folderCap = kSearchFolderCap;
};

class CView_Search : public CView {
 public:
  static constexpr int kListId = 1000;
  static constexpr int kBoxId = 1010;
  static constexpr int kCmdSearch = 14045;
  static constexpr int kCmdClear = 14046;
  static constexpr int kCmdTypeContains = 14100;
  static constexpr int kCmdTypeBegins = 14101;
  // The most characters read from the box.
  static constexpr std::size_t kMaxText = 64;
  // The fewest characters searched for.
  static constexpr std::size_t kMinText = 3;

  CView_Search();
  ~CView_Search() override;

  static void SetServices(const SearchServices& services);

  void InitIdentity() override;
  // No calendar navigation bar: its previous, next and today mean nothing here.
  bool WantsNavBar() const override { return false; }
  bool Activate(WindowId parent) override;
  void Deactivate() override;
  void OnItemChanged(int kindCode, std::uint32_t itemId, std::uint32_t change) override;
  void OnOptionsChanged(int flag) override;
  void Reload() override;
  void Redraw() override;
  void UpdateTitle() override;
  void ResetMenu(bool force) override;
  bool Paint(plat::gdi::Dc& dc) override;
  void LoadData() override;

  // Window thread: the Search command (reads, trims and checks the box's
  // text, then requests the search) and the Clear command.
  void StartSearch();
  void ClearSearch();
  // Window thread: the box's text changed by typing; from three characters
  // on it is searched for at once, shorter texts clear the results.
  void OnBoxTyped();
  // Window thread: cancels a running search (its rows found so far stay).
  void CancelSearch();
  // Waits up to timeoutMs (real time) for a running search to end; true when none runs.
  bool WaitForSearch(std::uint32_t timeoutMs);

  // The text searched for (upper-cased, trimmed; empty after a clear).
  std::u16string SearchText();
  bool SearchActive() const { return searchActive_; }
  bool Searching() const;
  bool WaitCursorShown() const { return waitCursor_; }
  // The note under the box (empty, or that the results were cut).
  std::u16string StatusText();
  // The text shown when there are no rows.
  std::u16string EmptyText();
  WindowId Box() const { return box_; }
  CCalendarListWnd& List() { return list_; }
  plat::ui::MenuPtr BuildFullMenu();
  // Geometry in the view's client coordinates.
  plat::gdi::Rect BandRect();
  plat::gdi::Rect SeparatorRect();
  plat::gdi::Rect StatusRect();
  // For tests and tools (use under DataLock()).
  RowList& Rows() { return rows_; }

 protected:
  std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void OnCommand(int commandId, WindowId control, int code) override;
  void OnInitMenuPopup(std::uintptr_t menu, int level, bool systemMenu) override;
  void OnHotKey(int id, std::uint32_t modifiers, std::uint32_t virtualKey) override;
  void OnKeyDown(std::uint32_t virtualKey, std::intptr_t keyData) override;
  // A character typed while the view itself has the focus goes into the box.
  void OnChar(char16_t character, std::intptr_t keyData) override;
  void OnSize(int sizeType, int width, int height) override;
  void OnSetFocus(WindowId losing) override;
  void OnDestroy() override;

 private:
  struct Query {
    std::u16string text;
    bool beginsWith = false;
    std::uint64_t generation = 0;
  };
  // The search box's procedure (its keys) and putting the edit's own back.
  std::intptr_t BoxProc(WindowId w, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  void RestoreBoxProc();
  // Reads the box (at most kMaxText characters), trims trailing blanks and
  // writes the trimmed text back with the caret at its end.
  std::u16string TrimmedBoxText();
  static std::u16string TrimmedText(const std::u16string& text);
  // Starts a search for the (trimmed) text.
  void RequestQuery(const std::u16string& text);
  // Empties the results and forgets the query; the box keeps its text.
  void ClearResults();
  void SetEmptyTextLocked(std::u16string text);
  void SetStatus(std::u16string text);
  void LayOut(int width, int height);
  void OpenSelected();
  void OpenRow(const ListRow& row);
  // Load thread, under DataLock(): lays the list out (see the .cpp).
  void LayOutLocked(int mode);
  // Load thread: the rows of the hits so far (appointments first), laid out again.
  void Publish(const std::vector<SearchHit>& appointments, const std::vector<SearchHit>& others);
  void MarkRunning(bool running);

  CCalendarListWnd list_;
  WindowId box_;
  plat::ui::WindowProc previousBoxProc_;  // the edit control's own procedure
  RowList rows_;                          // guarded by DataLock()
  std::u16string emptyText_;              // guarded by DataLock(): what the list shows without rows
  bool searchActive_ = false;             // window thread
  bool typedSearch_ = false;              // window thread: the last search was started by typing
  std::u16string typedText_;              // window thread: the box's text as typing last left it
  std::atomic<bool> waitCursor_{false};

  std::mutex queryLock_;
  Query query_;                                 // guarded by queryLock_
  std::u16string status_;                       // guarded by queryLock_
  std::atomic<std::uint64_t> generation_{0};    // the newest query's; a search of an older one stops
  std::atomic<std::uint64_t> discardBelow_{0};  // searches of older generations free their rows

  mutable std::mutex runLock_;
  std::condition_variable runEnded_;  // with runLock_
  bool running_ = false;              // guarded by runLock_

  std::mutex bandLock_;
  plat::gdi::Rect band_, separator_, statusRect_;  // guarded by bandLock_
};

// CSearchWalk: walks the calendar, task and contact folders of the store item
// by item in folder order and reports every item whose text fields match, as
// the Search view shows them: appointments (each series followed by its
// matching exceptions, as occurrences of their own), then tasks, then contacts.
//
// Fields tried, in order: appointments subject, location, organizer, notes,
// categories (at most 1023 characters), then each attendee's name and
// address; tasks subject, notes, categories; contacts their text fields (the
// notes and the categories among them). The first matching field makes the
// item a hit. An item that cannot be read is skipped. Each folder gives at
// most `cap` items; a folder with more is reported as cut.
//
// Threads: a walk runs on one thread (the view's load thread, a tool, a
// benchmark). keepGoing is asked before every item, so a cancelled walk ends
// after the item at hand; onHit is called on the walking thread with no lock
// of the walk's own held.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "pim/PimItem.h"
#include "platform/store/Store.h"
#include "views/SearchMatcher.h"

// The most items one folder contributes to a search.
inline constexpr std::uint32_t kSearchFolderCap = 10000;

struct SearchHit {
  int rowType = 0;  // kRowAppointment, kRowTask or kRowEvent (RowList.h)
  std::shared_ptr<COutlookMobilePIMItem> item;
  double date = NoDate;  // an appointment's (occurrence's) start, a task's start date
  bool exception = false;
};

struct SearchOutcome {
  bool cancelled = false;
  // View kind bits (kKindAppointments, kKindTasks, kKindContacts) of the
  // folders that held more items than the cap.
  unsigned cutKinds = 0;
  int walked = 0;  // items tested (exceptions not counted)
  int hits = 0;
};

// The hits of both lists in the order the results show them: the items of
// today (the day of now) and later, soonest first; then the earlier ones,
// newest first; then those without a date, in the order given (a first,
// then b). Equal dates keep the order given.
std::vector<const SearchHit*> SortedByDate(const std::vector<SearchHit>& a, const std::vector<SearchHit>& b,
                                           double now);

class CSearchWalk {
 public:
  CSearchWalk(plat::store::Store& store, CSearchMatcher& matcher, std::uint32_t cap = kSearchFolderCap);

  SearchOutcome Run(const std::function<bool()>& keepGoing, const std::function<void(SearchHit&&)>& onHit);
  // Walks only the folders of these kinds, in this order.
  SearchOutcome RunKinds(std::initializer_list<plat::store::ItemKind> kinds,
                         const std::function<bool()>& keepGoing,
                         const std::function<void(SearchHit&&)>& onHit);

  // The field tests on one stored item (an appointment, occurrence, task or contact).
  bool AppointmentMatches(const plat::store::Item& item);
  bool TaskMatches(const plat::store::Item& item);
  bool ContactMatches(const plat::store::Item& item);

 private:
  // Walks one folder; false when cancelled.
  bool WalkFolder(plat::store::ItemKind kind, const std::function<bool()>& keepGoing,
                  const std::function<void(SearchHit&&)>& onHit, SearchOutcome& outcome);
  void TestAppointment(const plat::store::Item& item, const std::function<void(SearchHit&&)>& onHit,
                       SearchOutcome& outcome);

  plat::store::Store& store_;
  CSearchMatcher& matcher_;
  std::uint32_t cap_;
};

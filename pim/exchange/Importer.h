// Import of iCalendar (.ics) and vCard (.vcf) files into the PIM store through
// its object-model face: events become appointments, to-dos tasks, cards
// contacts. Each item is saved whole or not at all; the saves go into store
// write batches of kBatchItems items (one sync per batch), so an interrupted
// import loses at most the open batch, and a batch that cannot be committed
// turns each of its items into a skipped one with the reason. The report of a
// file lists what was imported, what was skipped and why (line and property),
// and which series keep their own rule.
//
// Re-importing matches on the item's UID, which is kept with the item
// (kTagExchangeUid): a known UID updates the stored item in place, so importing
// a file twice does not duplicate anything. Items without a UID get one made
// from their content.
//
// A series with a UTC or zoned start keeps its zone (the file's VTIMEZONE, or
// the zone database's name), so the store expands it on that zone's clock and
// it follows the zone's daylight-saving changes; floating and all-day series
// run on local time.
//
// Recurrence: rules the store's patterns express exactly become those patterns;
// any other rule (BYHOUR, several BYMONTHDAY values, BYWEEKNO, day 29-31 of a
// month, yearly intervals, ...) is kept as the series' raw rule, so the store
// expands it exactly, with the nearest pattern in the fields for display.
// EXDATEs become deleted exceptions and RECURRENCE-ID overrides moved or
// changed ones. An RDATE the pattern does not give becomes a single appointment
// of its own (UID "<uid>/RDATE/<local time>"), so no occurrence is lost; an
// override whose series is not in the file changes the stored series of that
// UID, or stands alone ("<uid>/RECURRENCE-ID/<local time>"). A re-import of a
// series replaces its whole set: its exceptions, and the single appointments an
// earlier import made for its extra dates and lone moved occurrences.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ical/Ical.h"
#include "platform/store/Recurrence.h"
#include "platform/store/Store.h"

// The UID of an imported item (text).
inline constexpr plat::store::PropTag kTagExchangeUid = 0x8101001F;
// The SEQUENCE of an imported event or to-do (its revision), written back on
// export.
inline constexpr plat::store::PropTag kTagExchangeSequence = 0x81020013;

struct ImportSkip {
  int line = 0;
  std::string property;
  std::string reason;
  std::string uid;
};

struct ImportFileReport {
  std::string file;
  bool readable = true;  // false: the file could not be read at all
  std::string error;     // why, when not readable
  int appointments = 0;  // saved (new or updated), by kind
  int tasks = 0;
  int contacts = 0;
  int created = 0;  // of those: new items
  int updated = 0;  // of those: matched an earlier import by UID
  std::vector<ImportSkip> skipped;  // items the file made unusable
  // Items the store could not write (busy past its time-out, read-only, I/O):
  // not stored although the file was fine. Any of these fails the run.
  std::vector<ImportSkip> failed;
  // Properties left out of items that were kept (over a size limit).
  std::vector<ImportSkip> dropped;
  std::vector<std::string> rulesKept;  // "line 12: <uid>: FREQ=..." for series with a raw rule
  std::vector<std::string> notes;      // values without a field, dropped exceptions ...

  int Imported() const { return appointments + tasks + contacts; }
  // The file held items and none could be imported: each was skipped.
  bool NothingImported() const { return readable && Imported() == 0 && !skipped.empty(); }
};

// Maps a parsed rule onto the store's pattern for a series starting at `start`
// (on the series' clock: local time, or the wall time of the zone it keeps).
// `raw` tells whether the rule had to be kept as text. False with a reason when
// the store cannot hold the rule at all (e.g. a count above 9999). For an
// all-day series the rule's BYHOUR, BYMINUTE and BYSECOND are ignored.
bool RuleToPattern(const plat::ical::Rule& rule, const plat::LocalTime& start, bool allDay,
                   plat::store::RecurrencePattern& pattern, bool& raw, std::string& reason);

// Line breaks as the device keeps them in notes and addresses (CR LF).
std::u16string DeviceLines(std::u16string_view text);

class CExchangeImporter {
 public:
  static constexpr std::size_t kBatchItems = 500;

  explicit CExchangeImporter(plat::store::Store& store, std::size_t batchItems = kBatchItems)
      : store_(store), batchItems_(batchItems == 0 ? 1 : batchItems) {}
  ~CExchangeImporter();

  // Reads a file by its Linux path.
  ImportFileReport ImportFile(const std::string& path);
  // Imports bytes; iCalendar or vCard is told from the content.
  ImportFileReport ImportBytes(std::string_view bytes, const std::string& name);
  // The stored item this importer knows by UID (imported, or found in the
  // store), 0 when none.
  plat::store::ItemId IdOf(plat::store::ItemKind kind, const std::string& uid);
  // Tells the importer that an item it may know is gone or has another UID.
  void Forget(plat::store::ItemKind kind, const std::string& uid) { Index(kind).erase(uid); }

 private:
  void ImportCalendar(std::string_view bytes, ImportFileReport& report);
  void ImportCards(std::string_view bytes, ImportFileReport& report);
  bool SaveEvent(const plat::ical::Item& event, ImportFileReport& report);
  bool SaveTodo(const plat::ical::Item& todo, ImportFileReport& report);
  bool SaveLoneOverride(const plat::ical::Item& override, ImportFileReport& report);
  void SaveRdates(const plat::ical::Item& event, const std::string& uid, double start, double finish,
                  const plat::store::RecurrencePattern* pattern, ImportFileReport& report);
  static bool IsRdate(const plat::ical::Item& event, const plat::ical::DateTime& time);
  void RemoveSingles(const std::string& uid, const std::string& kind, const std::vector<std::string>& keep,
                     int line, const std::string& what, const std::string& why, ImportFileReport& report);
  // The stored item with this UID (loaded into item), or a new one of the kind.
  bool Prepare(plat::store::ItemKind kind, const std::string& uid, plat::store::Item& item, bool& existing,
               plat::store::Status& failure);
  // A store call for an item failed: reported as failed (the store refused the
  // write) or, when the store found the item itself invalid, as skipped.
  // Returns false.
  static bool StoreFailed(int line, const std::string& property, const plat::store::Status& status,
                          const std::string& uid, ImportFileReport& report);
  void Remember(plat::store::ItemKind kind, const std::string& uid, plat::store::ItemId id);
  std::map<std::string, plat::store::ItemId>& Index(plat::store::ItemKind kind);

  // A saved item of the open batch: reported as skipped when the batch cannot
  // be committed.
  struct Pending {
    plat::store::ItemKind kind;
    std::string uid;       // the index key
    std::string fileUid;   // the UID as in the file, for the report
    int line = 0;
    std::string property;  // "VEVENT", "VTODO", "VCARD", "RECURRENCE-ID"
    bool existing = false;
    std::string ruleKept;  // its "rule kept" line, if any
  };
  // Counts a saved item in the report and commits the batch when it is full.
  void Saved(Pending pending, ImportFileReport& report);
  void BeginBatch();
  // Commits the open batch; on failure its items become skipped ones.
  void EndBatch(ImportFileReport& report);

  plat::store::Store& store_;
  std::size_t batchItems_;
  std::unique_ptr<plat::store::Store::WriteBatch> batch_;
  std::vector<Pending> pending_;
  std::map<plat::store::ItemKind, std::map<std::string, plat::store::ItemId>> index_;
  std::map<plat::store::ItemKind, bool> indexed_;
};

// Item wrappers: in-memory copies of single store items.
//
// COutlookMobilePIMItem holds what every kind shares (id, categories, flags,
// notes, recurrence); COutlookMobileAppointment, COutlookMobileTask and
// COutlookMobileContact add their fields. Wrappers are filled from the store by
// tag lists (LoadFromStore, LoadById, LoadFull, Open) and written back field by
// field (Save). A load that fails leaves the wrapper as it was.
//
// Categories: `categories` keeps at most six names; `categoryText` keeps the
// item's whole category text as read. A save writes the whole text back unless
// the six names were changed, so categories beyond the sixth survive an edit.
//
// Wrappers are plain values for one thread at a time; their owner (a list, an
// editor) guards them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/CeString.h"
#include "pim/CategoryItems.h"
#include "pim/PimConnection.h"
#include "platform/store/Item.h"
#include "platform/time/Time.h"

class CPimConnection;

// Item flag bits.
inline constexpr std::uint32_t kItemReminder = 1;
inline constexpr std::uint32_t kItemAllDay = 2;    // appointment: all-day event
inline constexpr std::uint32_t kItemTeamTask = 2;  // task: team task
inline constexpr std::uint32_t kItemRecurring = 4;
inline constexpr std::uint32_t kItemTaskFlag8 = 8;  // task, read only
inline constexpr std::uint32_t kItemComplete = 16;  // task

// LoadFromStore flags.
inline constexpr unsigned kLoadPicture = 1;    // contacts: the picture
inline constexpr unsigned kLoadRichNotes = 2;  // the rich notes stream

// Results of Save and CreateCounterpart-style writes.
enum class PimSaveResult {
  kSaved = 0,
  kCancelled,           // the user cancelled at a question: nothing was written
  kFailed,              // the store refused or failed (see the log)
  kNotFound,            // the item is no longer in the store
  kOccurrenceNotFound,  // the occurrence being edited no longer exists: nothing was written
  kNotSupported,        // contacts are not saved through their wrapper
};

struct RecurrenceInfo {
  bool recurring = false;
  int type = 0;  // 0 daily, 1 weekly, 2 monthly, 3 month-nth, 5 yearly, 6 year-nth
  int interval = 1;
  std::uint32_t dayOfWeekMask = 0;  // bit 0 Sunday .. bit 6 Saturday
  int dayOfMonth = 0;
  int instance = 0;  // 1..5, 5 = last
  int monthOfYear = 0;
  plat::LocalTime patternStart{};
  plat::LocalTime patternEnd{};
  bool noEndDate = true;
  int occurrences = 0;
};

struct Attendee {
  CeString name;
  CeString address;
};

class COutlookMobilePIMItem {
 public:
  COutlookMobilePIMItem() = default;
  COutlookMobilePIMItem(const COutlookMobilePIMItem&) = default;
  COutlookMobilePIMItem& operator=(const COutlookMobilePIMItem&) = default;
  virtual ~COutlookMobilePIMItem() = default;

  // Fills fields from tagged values (values not found are skipped).
  virtual bool SetFromProps(const plat::store::PropValue* values, int count) = 0;
  // Fetches the tags of one item by id and fills the wrapper.
  virtual bool LoadById(CPimConnection* connection, const std::uint32_t* tags, int count, std::uint32_t id);
  // Fills the wrapper from a store item (values of the asked tags); probeNotes
  // sets hasNotes; flags kLoadRichNotes / kLoadPicture.
  virtual bool LoadFromStore(const plat::store::Item& item, const std::uint32_t* tags, int count,
                             bool probeNotes, unsigned flags);
  // Opens an item by id for editing or preview: 1 opened, 0 not.
  virtual int Open(CPimConnection* connection, PimWindow window, std::uint32_t id, int reserved,
                   unsigned flags, double occurrenceDate);
  virtual bool LoadFull(const plat::store::Item& item, bool reload, bool withRecurrence, unsigned flags) = 0;
  virtual PimSaveResult Save(CPimConnection* connection, PimWindow window, bool asNew) = 0;
  virtual plat::store::ItemKind GetItemType() const = 0;
  virtual CeString GetTitle() const = 0;
  virtual int GetKindTag() const = 0;
  // The counterpart item (task of an appointment, appointment of a task): its id, or 0.
  virtual std::uint32_t CreateCounterpart(CPimConnection* connection, PimWindow window) { return 0; }
  // Back to the defaults of an empty wrapper (links kept).
  virtual void Reset();

  void SetNotes(const char16_t* text);
  void SetFlag(std::uint32_t bit, bool on);
  bool HasFlag(std::uint32_t bit) const { return (flags & bit) != 0; }
  // The category text a save writes: the whole text as read when the names were
  // not changed, else the names joined within limit characters.
  std::u16string CategoryTextForSave(int limit = CCategoryItemsBase::kSaveLimit) const;
  // Replaces the categories with a text (as read from the store).
  void SetCategoryText(std::u16string_view text);

  // Static helpers on stored items.
  static PimSaveResult SetItemCategories(CPimConnection* connection, std::uint32_t id, const char16_t* text);

  CCategoryItems categories;
  CeString categoryText;
  std::uint32_t id = 0;
  bool deleted = false;
  bool hasNotes = false;
  std::uint32_t flags = 0;
  COutlookMobilePIMItem* prev = nullptr;
  COutlookMobilePIMItem* next = nullptr;
  CeString notes;
  bool notesLoaded = false;
  std::string notesBinary;
  RecurrenceInfo recurrence;
  // Why the last Save of this item failed (the store's status; ok when it did not).
  plat::store::Status saveFailure;

 protected:
  // The shared tags: categories, body, recurring, reminder set.
  bool SetCommonProp(const plat::store::PropValue& value);
  void ResetCommon();
  // The end of a full load of an appointment or a task: the values, the notes
  // marked loaded, the rich notes when flags ask for them (kLoadRichNotes),
  // the pattern when withRecurrence and the item recurs.
  void FinishFullLoad(const plat::store::Item& item, const std::vector<plat::store::PropValue>& values,
                      bool withRecurrence, unsigned flags);
};

class COutlookMobileAppointment : public COutlookMobilePIMItem {
 public:
  COutlookMobileAppointment() = default;

  bool SetFromProps(const plat::store::PropValue* values, int count) override;
  int Open(CPimConnection* connection, PimWindow window, std::uint32_t id, int reserved, unsigned flags,
           double occurrenceDate) override;
  bool LoadFull(const plat::store::Item& item, bool reload, bool withRecurrence, unsigned flags) override;
  PimSaveResult Save(CPimConnection* connection, PimWindow window, bool asNew) override;
  plat::store::ItemKind GetItemType() const override { return plat::store::ItemKind::kAppointment; }
  CeString GetTitle() const override { return subject; }
  int GetKindTag() const override { return 0x41; }
  std::uint32_t CreateCounterpart(CPimConnection* connection, PimWindow window) override;
  void Reset() override;

  void SetSubject(const char16_t* text);
  void SetLocation(const char16_t* text);
  // The search test of the search view (text upper-cased by the caller or not).
  bool MatchesText(const char16_t* text, bool whole) const;

  // The 15 tags of a full appointment load.
  static const std::vector<std::uint32_t>& FullTags();

  CeString subject;
  CeString location;
  double start = NoDate;
  double end = NoDate;
  double reminderTime = NoDate;
  std::uint32_t meetingStatus = 0;
  std::uint32_t reminderMinutes = 15;
  CeString reminderSoundFile;
  std::uint32_t reminderOptions = 0;
  std::uint32_t busyStatus = 2;
  std::uint32_t sensitivity = 0;
  std::uint32_t duration = 60;
  CeString organizer;
  std::vector<Attendee> attendees;
  bool isOccurrence = false;
  double occurrenceStart = 0;
  double occurrenceEnd = 0;
  unsigned openFlags = 1;
  bool occurrenceChosen = false;
  bool conflict = false;
};

class COutlookMobileTask : public COutlookMobilePIMItem {
 public:
  COutlookMobileTask() = default;

  bool SetFromProps(const plat::store::PropValue* values, int count) override;
  bool LoadFull(const plat::store::Item& item, bool reload, bool withRecurrence, unsigned flags) override;
  PimSaveResult Save(CPimConnection* connection, PimWindow window, bool asNew) override;
  plat::store::ItemKind GetItemType() const override { return plat::store::ItemKind::kTask; }
  CeString GetTitle() const override { return subject; }
  int GetKindTag() const override { return 0x43; }
  std::uint32_t CreateCounterpart(CPimConnection* connection, PimWindow window) override;
  void Reset() override;

  bool MatchesText(const char16_t* text, bool whole) const;
  void SetStartDate(double date);
  void SetDueDate(double date);
  void SetReminderTime(double date);
  void SetDateCompleted(double date);
  bool IsComplete() const { return HasFlag(kItemComplete); }

  // The editor's setters, each keeping the date and its broken-down copy in
  // step. The start and due dates are whole days (NoDate: none); a due date
  // of none takes the start date and the reminder with it.
  void SetStartDay(double day);
  void SetDueDay(double day);
  // The reminder at a date and time (flag set); NoDate switches it off.
  void SetReminder(double when);
  // Replaces the reminder's day, keeping its time of day (flag set); NoDate
  // switches it off.
  void SetReminderDate(double day);
  // Replaces the reminder's time of day, keeping its day (flag set).
  void SetReminderTimeOfDay(int minutes);

  // Compares two tasks by one key: 1 subject, 2 due date, 3 start date,
  // 4 complete state, 5 importance; any other key compares equal.
  static int CompareTasks(const COutlookMobileTask& a, const COutlookMobileTask& b, int key);
  static int CompareTasks3(const COutlookMobileTask& a, const COutlookMobileTask& b, int key1, bool desc1,
                           int key2, bool desc2, int key3, bool desc3);
  // mode 0 clears, 1 sets, other values toggle the stored complete state.
  static PimSaveResult SetTaskComplete(CPimConnection* connection, std::uint32_t id, int mode);
  static PimSaveResult SetTaskImportance(CPimConnection* connection, std::uint32_t id,
                                         std::uint32_t importance);
  // Skips the current occurrence of a recurring task: its due date (with its
  // start date and reminder) moves to the next day of its pattern after the
  // current one; after the last occurrence the task is completed instead.
  // kNotFound for a task that does not recur or has no due date.
  static PimSaveResult SkipOccurrence(CPimConnection* connection, std::uint32_t id);

  static const std::vector<std::uint32_t>& FullTags();

  CeString subject;
  double startDate = NoDate;
  plat::LocalTime startDateTime{};
  double dueDate = NoDate;
  plat::LocalTime dueDateTime{};
  double reminderTime = NoDate;
  plat::LocalTime reminderDateTime{};
  double dateCompleted = NoDate;
  plat::LocalTime dateCompletedTime{};
  std::uint32_t importance = 1;
  std::uint32_t sensitivity = 0;
  std::uint32_t reminderOptions = 0;
  std::uint32_t recordId = 0;
};

class COutlookMobileContact : public COutlookMobilePIMItem {
 public:
  COutlookMobileContact() = default;

  bool SetFromProps(const plat::store::PropValue* values, int count) override;
  bool LoadFromStore(const plat::store::Item& item, const std::uint32_t* tags, int count, bool probeNotes,
                     unsigned flags) override;
  bool LoadFull(const plat::store::Item& item, bool reload, bool withRecurrence, unsigned flags) override;
  PimSaveResult Save(CPimConnection* connection, PimWindow window, bool asNew) override {
    return PimSaveResult::kNotSupported;
  }
  plat::store::ItemKind GetItemType() const override { return plat::store::ItemKind::kContact; }
  CeString GetTitle() const override { return Text(0x0080001F); }
  int GetKindTag() const override { return 0x42; }
  void Reset() override;

  // The text kept for a text tag (reading variants share the plain fields).
  CeString Text(std::uint32_t tag) const;
  void SetText(std::uint32_t tag, const char16_t* text);
  // The field text for a tag: a text field, the birthday or anniversary as a
  // short date, or (0x00F80013) the default communication field's text.
  CeString GetContactField(std::uint32_t tag) const;
  // Moves the default communication to the next (or previous) non-empty field
  // and writes it to the store when it changed. True when it changed.
  bool NextDefaultCommunication(CPimConnection* connection, bool forward);

  struct AnniversaryHit {
    bool birthday = false;
    bool anniversary = false;
    int birthdayAge = 0;
    int anniversaryAge = 0;
  };
  // Whether the birthday or the anniversary falls on the date (29 February counts
  // as 28 February in other years); ages are never negative.
  static bool AnniversariesOn(const COutlookMobileContact& contact, const plat::LocalTime& date,
                              AnniversaryHit* hit = nullptr);

  // The 69 tags of the full load, in order.
  static const std::vector<std::uint32_t>& FullTags();
  // The 18 fields the default communication cycles through, in order.
  static const std::vector<std::uint32_t>& CommunicationTags();

  plat::LocalTime birthdayTime{};
  double birthday = NoDate;
  plat::LocalTime anniversaryTime{};
  double anniversary = NoDate;
  std::uint32_t defaultCommunication = 0;
  bool yesNo = false;
  std::uint32_t recordId = 0;
  std::string picture;  // the picture stream as stored (decoded by the views)
  CeString pictureFile;
  std::uint32_t displayBits = 0;

 private:
  std::vector<CeString> texts_;  // one per text tag of FullTags, in order
};

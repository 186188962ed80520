// The string ids the program loads from its language module, by name. Every
// id listed here must exist in the English module (a test checks it); add new
// ids here as the program starts to use them.
#pragma once

#include <cstdint>

// Each entry X(name, id) is expanded twice below: once into an enumerator of StringId and once
// into a row of kProgramStringIds. A new id added here therefore appears in both without further
// edits. Every line but the last ends in a backslash, so an entry appended after the last one
// needs a backslash added to the line before it. The entries need not be in numeric order, and
// each name must be unique because it becomes an enumerator.
#define DM_STRING_IDS(X)                          \
  X(kStrLanguageName, 390)                        \
  X(kStrResourceMarker, 391)                      \
  X(kStrDefaultProgramsCaption, 437)              \
  X(kStrMenuDone, 407)                            \
  X(kStrMenuCancel, 409)                          \
  X(kStrMenu, 462)                                \
  X(kStrMenuExit, 479)                            \
  X(kStrViewAgenda, 1300)                         \
  X(kStrViewWeek, 1301)                           \
  X(kStrViewMonth, 1302)                          \
  X(kStrViewToday, 1303)                          \
  X(kStrViewTasks, 1306)                          \
  X(kStrViewContacts, 1307)                       \
  X(kStrViewSearch, 1310)                         \
  X(kStrDefaultProgramsQuestion, 18000)           \
  X(kStrDefaultProgramsDone, 18001)               \
  X(kStrDefaultProgramsDoneCaption, 18002)        \
  X(kStrImportReport, 18010)                      \
  X(kStrImportUnreadable, 18011)                  \
  X(kStrImportCaption, 18012)                     \
  X(kStrSupportDevice, 16500)                     \
  X(kStrSupportProgramFolder, 16501)              \
  X(kStrSupportMemory, 17004)                     \
  X(kStrSupportStorage, 17005)                    \
  X(kStrSupportStorageCard, 17003)                \
  X(kStrSupportSize, 17002)                       \
  X(kStrSupportFree, 17000)                       \
  X(kStrMenuSync, 19500)                          \
  X(kStrSyncFailed, 19501)                        \
  X(kStrSyncAccountTitle, 19510)                  \
  X(kStrSyncAddress, 19511)                       \
  X(kStrSyncUser, 19512)                          \
  X(kStrSyncPassword, 19513)                      \
  X(kStrSyncFieldsMissing, 19514)                 \
  X(kStrSyncAskAccount, 19515)                    \
  X(kStrSyncAskPassword, 19516)                   \
  X(kStrSyncRefused, 19517)                       \
  X(kStrSyncProgress, 19518)                      \
  X(kStrSyncEnded, 19519)                         \
  X(kStrSyncNotKept, 19520)                       \
  X(kStrSyncStarting, 19521)                      \
  X(kStrSupportItems, 16003)                      \
  X(kStrSupportContacts, 16000)                   \
  X(kStrSupportAppointments, 16001)               \
  X(kStrSupportTasks, 16002)                      \
  X(kStrSupportVersion, 16004)                    \
  X(kStrSupportComments, 16005)                   \
  X(kStrSupportCommentsHint, 16006)               \
  X(kStrSupportRequest, 16502)                    \
  X(kStrSupportProblem, 16503)                    \
  X(kStrSupportPolicy, 17006)                     \
  X(kStrSupportLanguage, 29003)                   \
  X(kStrAbout, 432)                               \
  X(kStrVersion, 707)                             \
  X(kStrAboutWebPage, 17502)                      \
  X(kStrAboutSupportMail, 17503)                  \
  X(kStrAboutTellAFriend, 17504)                  \
  X(kStrAboutCheckUpdates, 17505)                 \
  X(kStrTellAFriendSubject, 28500)                \
  X(kStrTellAFriendBody, 28501)                   \
  X(kStrTellAFriendWhere, 28502)                  \
  X(kStrUpdateAsk, 19000)                         \
  X(kStrUpdateNoneNow, 19001)                     \
  X(kStrUpdateInstalled, 19002)                   \
  X(kStrUpdateAvailable, 19003)                   \
  X(kStrUpdateNotes, 19004)                       \
  X(kStrUpdateNewVersion, 19005)                  \
  X(kStrUpdateMajor, 19006)                       \
  X(kStrUpdateConfirm, 19007)                     \
  X(kStrUpdateLatest, 19008)                      \
  X(kStrUpdateNoInformation, 19009)               \
  X(kStrUpdateProgress, 19010)                    \
  X(kStrUpdateComplete, 19011)                    \
  X(kStrUpdateInstallAsk, 19012)                  \
  X(kStrUpdateFailed, 19013)                      \
  X(kStrUpdateCancel, 19014)                      \
  X(kStrUpdateInvalid, 19015)                     \
  X(kStrUpdateNoPackage, 19016)                   \
  X(kStrUpdateBusy, 19017)                        \
  X(kStrNoSubject, 2300)                          \
  X(kStrReminderMissed, 23000)                    \
  X(kStrReminderTaskDue, 23001)                   \
  X(kStrReminderTask, 23002)                      \
  X(kStrKeysTitle, 24600)                         \
  X(kStrKeysSoftKeys, 24601)                      \
  X(kStrKeysNoSoftKey, 24602)                     \
  X(kStrKeysEveryView, 24603)                     \
  X(kStrUndoNothing, 24604)                       \
  X(kStrUndoFailed, 24605)                        \
  X(kStrKeysToday, 24610)                         \
  X(kStrKeysAgenda, 24611)                        \
  X(kStrKeysWeek, 24612)                          \
  X(kStrKeysMonth, 24613)                         \
  X(kStrKeysTasks, 24614)                         \
  X(kStrKeysContacts, 24615)                      \
  X(kStrKeysSearch, 24616)                        \
  X(kStrReminderAt, 23003)                        \
  X(kStrReminderAllDay, 23004)                    \
  X(kStrReminderMissedDue, 23005)                 \
  X(kStrReminderOpen, 23006)                      \
  X(kStrReminderSnooze, 23007)                    \
  X(kStrReminderMissedTitle, 23008)               \
  X(kStrReminderMissedCount, 23009)               \
  X(kStrMenuImport, 24800)                        \
  X(kStrMenuExport, 24801)                        \
  X(kStrImportChooseTitle, 24802)                 \
  X(kStrExportChooseTitle, 24803)                 \
  X(kStrExchangeFilter, 24804)                    \
  X(kStrSaveHere, 24805)                          \
  X(kStrImportSkippedLine, 24806)                 \
  X(kStrImportMore, 24807)                        \
  X(kStrExportCaption, 24808)                     \
  X(kStrExportDone, 24809)                        \
  X(kStrExportFailed, 24810)                      \
  X(kStrImportNotStoredLine, 24811)               \
  X(kStrSearchFoundMany, 24812)                   \
  X(kStrSearchFoundOne, 24813)                    \
  X(kStrExportSaveTitle, 24814)                   \
  X(kStrPreviewNotesCut, 25000)

// Turns one entry into an enumerator such as "kStrMenuExit = 479,"; the trailing comma is allowed
// after the last enumerator.
#define DM_STRING_ID_ENUM(name, id) name = id,
// Turns one entry into a brace initializer such as {"kStrMenuExit", 479}; #name spells the
// identifier as a string, so the table's text always matches the enumerator's name.
#define DM_STRING_ID_ENTRY(name, id) {#name, id},

// The underlying type is std::uint32_t, the same type ShowMessage takes for its ids. Because the
// enum is unscoped, an enumerator such as kStrMenu passes to such a parameter without a cast.
enum StringId : std::uint32_t { DM_STRING_IDS(DM_STRING_ID_ENUM) };

// Pairs an id with the spelling of its name, so the table can be walked and any id reported by
// name rather than by number alone.
struct StringIdEntry {
  // Points to a string literal produced by stringizing, which has static storage; nothing owns or
  // frees it.
  const char* name;
  // The same number as the enumerator of that name.
  std::uint32_t id;
};

// Declaring it inline constexpr in a header gives one definition shared by every translation unit,
// usable at compile time. The array's size is deduced from the entry count, so it always equals
// the number of enumerators, and rows keep list order: the first is {"kStrLanguageName", 390}.
inline constexpr StringIdEntry kProgramStringIds[] = {DM_STRING_IDS(DM_STRING_ID_ENTRY)};

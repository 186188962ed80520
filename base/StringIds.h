// The string ids the program loads from its language module, by name. Every
// id listed here must exist in the English module (a test checks it); add new
// ids here as the program starts to use them.
#pragma once

#include <cstdint>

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
  X(kStrSyncFailed, 19501)

#define DM_STRING_ID_ENUM(name, id) name = id,
#define DM_STRING_ID_ENTRY(name, id) {#name, id},

enum StringId : std::uint32_t { DM_STRING_IDS(DM_STRING_ID_ENUM) };

struct StringIdEntry {
  const char* name;
  std::uint32_t id;
};

inline constexpr StringIdEntry kProgramStringIds[] = {DM_STRING_IDS(DM_STRING_ID_ENTRY)};

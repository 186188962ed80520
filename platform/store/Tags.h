// Property tags of the PIM store's items, folders and category tables (the
// system's own numbers; both faces use them).
#pragma once

#include "platform/store/StoreTypes.h"

namespace plat::store::tag {

// Every record (read only): its plain automatic id.
constexpr PropTag kRecordId = 0x10000066;

// Shared by appointments and tasks (and contacts where noted).
constexpr PropTag kSubject = 0x0020001F;
constexpr PropTag kSensitivity = 0x00210013;
constexpr PropTag kIsRecurring = 0x0022000B;    // derived from the stored pattern (read only)
constexpr PropTag kReminderSet = 0x0028000B;
constexpr PropTag kReminderSoundFile = 0x0029001F;
constexpr PropTag kReminderOptions = 0x002A0013;
constexpr PropTag kCategories = 0x101D001F;     // all kinds: ", "-joined names, kept as association records
constexpr PropTag kBody = 0x101F001F;           // all kinds: the notes (plain text)
constexpr PropTag kRichNotes = 0x001E0064;      // derived stream of the body; writing it sets the body

// Appointments.
constexpr PropTag kLocation = 0x0041001F;
constexpr PropTag kStart = 0x10420040;
constexpr PropTag kEnd = 0x10430040;
constexpr PropTag kDuration = 0x10400013;       // minutes; derived from Start and End when both are set
constexpr PropTag kAllDay = 0x0044000B;
constexpr PropTag kBusyStatus = 0x00450013;
constexpr PropTag kReminderMinutes = 0x00460013;
constexpr PropTag kMeetingStatus = 0x00500013;
constexpr PropTag kOrganizer = 0x0051001F;

// Tasks.
constexpr PropTag kImportance = 0x00600013;
constexpr PropTag kTeamTask = 0x0061000B;
constexpr PropTag kStartDate = 0x00620040;
constexpr PropTag kDueDate = 0x00630040;
constexpr PropTag kDateCompleted = 0x00640040;
constexpr PropTag kComplete = 0x1065000B;
constexpr PropTag kReminderTime = 0x10660040;
constexpr PropTag kTaskFlag8 = 0x1067000B;

// Contacts (the texts are all kTypeText; a selection of names).
constexpr PropTag kFileAs = 0x0080001F;
constexpr PropTag kTitle = 0x0081001F;
constexpr PropTag kFirstName = 0x0082001F;
constexpr PropTag kMiddleName = 0x0083001F;
constexpr PropTag kLastName = 0x0084001F;
constexpr PropTag kSuffix = 0x0085001F;
constexpr PropTag kNickname = 0x0086001F;
constexpr PropTag kCompany = 0x008A001F;
constexpr PropTag kDepartment = 0x008B001F;
constexpr PropTag kJobTitle = 0x008C001F;
constexpr PropTag kEmail1 = 0x0090001F;
constexpr PropTag kEmail2 = 0x0091001F;
constexpr PropTag kEmail3 = 0x0092001F;
constexpr PropTag kMobilePhone = 0x0096001F;
constexpr PropTag kWorkPhone = 0x0097001F;
constexpr PropTag kHomePhone = 0x0099001F;
constexpr PropTag kWebPage = 0x00A7001F;
constexpr PropTag kBirthday = 0x00F00040;
constexpr PropTag kAnniversary = 0x00F10040;
constexpr PropTag kDefaultCommunication = 0x00F80013;
constexpr PropTag kPicture = 0x00FF0064;

// Folders (Store::GetFolderProp / SetFolderProp).
constexpr PropTag kFolderNotifications = 0x10010013;
constexpr PropTag kFolderCategories = 0x101A001F;  // ", "-joined names used by the folder's items (read only)

// "CategoryMainDB" records.
constexpr PropTag kCategoryId = 0x00010066;     // = the record's automatic id
constexpr PropTag kCategoryName = 0x0002001F;
constexpr PropTag kCategoryFlag = 0x00030003;   // 1 for categories the program adds
// "CategoryAssocDB" records.
constexpr PropTag kAssocItemId = 0x00010013;    // the item's id (with the kind bits)
constexpr PropTag kAssocCategoryId = 0x00020003;

}  // namespace plat::store::tag

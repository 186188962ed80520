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

// The properties numbered 0x8100xxxx to 0x81FFxxxx hold an item's identity
// outside this device: its UID in other programs and what a server knows of
// it. A copy of an item is a new item and takes none of them.
constexpr bool IsOutsideIdentity(PropTag t) { return (t >> 24) == 0x81; }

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

// Contacts (the texts are all kTypeText).
constexpr PropTag kFileAs = 0x0080001F;
constexpr PropTag kTitle = 0x0081001F;
constexpr PropTag kFirstName = 0x0082001F;
constexpr PropTag kMiddleName = 0x0083001F;
constexpr PropTag kLastName = 0x0084001F;
constexpr PropTag kSuffix = 0x0085001F;
constexpr PropTag kNickname = 0x0086001F;
constexpr PropTag kFirstNameReading = 0x0087001F;  // phonetic readings (Japanese interface)
constexpr PropTag kLastNameReading = 0x0088001F;
constexpr PropTag kCompanyReading = 0x0089001F;
constexpr PropTag kFileAsReading = 0x0101001F;
constexpr PropTag kCompany = 0x008A001F;
constexpr PropTag kDepartment = 0x008B001F;
constexpr PropTag kJobTitle = 0x008C001F;
constexpr PropTag kManager = 0x008D001F;
constexpr PropTag kOfficeLocation = 0x008E001F;
constexpr PropTag kAssistant = 0x008F001F;
constexpr PropTag kEmail1 = 0x0090001F;  // e-mail 2 and 3 follow (step kTagIndexStep)
constexpr PropTag kEmail2 = 0x0091001F;
constexpr PropTag kEmail3 = 0x0092001F;
constexpr PropTag kMessaging1 = 0x0093001F;  // messaging 2 and 3 follow
constexpr PropTag kMessaging2 = 0x0094001F;
constexpr PropTag kMessaging3 = 0x0095001F;
constexpr PropTag kMobilePhone = 0x0096001F;
constexpr PropTag kWorkPhone = 0x0097001F;
constexpr PropTag kWorkPhone2 = 0x0098001F;
constexpr PropTag kHomePhone = 0x0099001F;
constexpr PropTag kHomePhone2 = 0x009A001F;
constexpr PropTag kWorkFax = 0x009B001F;
constexpr PropTag kHomeFax = 0x009C001F;
constexpr PropTag kPager = 0x009D001F;
constexpr PropTag kCarPhone = 0x009E001F;
constexpr PropTag kRadioPhone = 0x009F001F;
constexpr PropTag kCompanyPhone = 0x00A0001F;
constexpr PropTag kAssistantPhone = 0x00A1001F;
constexpr PropTag kWebPage = 0x00A7001F;
constexpr PropTag kCustomerId = 0x00A9001F;
constexpr PropTag kAccount = 0x00AB001F;
constexpr PropTag kTextMessage = 0x10A2001F;
constexpr PropTag kMultimediaMessage = 0x10A3001F;
// Text fields the program keeps and shows no meaning for.
constexpr PropTag kContactText0003 = 0x0003001F;
constexpr PropTag kContactText00A5 = 0x00A5001F;
constexpr PropTag kContactText00A6 = 0x00A6001F;
constexpr PropTag kContactText00A8 = 0x00A8001F;
constexpr PropTag kContactText00AA = 0x00AA001F;
constexpr PropTag kContactText10A4 = 0x10A4001F;
constexpr PropTag kContactYesNo = 0x101C000B;  // kept, meaning unknown
// Three postal addresses: the whole address, then street, city, state,
// postal code and country.
constexpr PropTag kWorkAddress = 0x10C0001F;
constexpr PropTag kWorkStreet = 0x00C1001F;
constexpr PropTag kWorkCity = 0x00C2001F;
constexpr PropTag kWorkState = 0x00C3001F;
constexpr PropTag kWorkPostalCode = 0x00C4001F;
constexpr PropTag kWorkCountry = 0x00C5001F;
constexpr PropTag kHomeAddress = 0x10D0001F;
constexpr PropTag kHomeStreet = 0x00D1001F;
constexpr PropTag kHomeCity = 0x00D2001F;
constexpr PropTag kHomeState = 0x00D3001F;
constexpr PropTag kHomePostalCode = 0x00D4001F;
constexpr PropTag kHomeCountry = 0x00D5001F;
constexpr PropTag kOtherAddress = 0x10E0001F;
constexpr PropTag kOtherStreet = 0x00E1001F;
constexpr PropTag kOtherCity = 0x00E2001F;
constexpr PropTag kOtherState = 0x00E3001F;
constexpr PropTag kOtherPostalCode = 0x00E4001F;
constexpr PropTag kOtherCountry = 0x00E5001F;
constexpr PropTag kBirthday = 0x00F00040;
constexpr PropTag kAnniversary = 0x00F10040;
constexpr PropTag kDefaultCommunication = 0x00F80013;
// The numbered tags (e-mail 1 to 3, messaging 1 to 3) step by this.
constexpr PropTag kTagIndexStep = 0x00010000;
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

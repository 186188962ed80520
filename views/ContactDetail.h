// The communication fields of a contact (telephones, text message, e-mail,
// messaging, web page, faxes) with their short labels and what a call on them
// does, the field the Contacts view shows as a contact's second line, and the
// extra fields smart search may look in.
#pragma once

#include <cstdint>
#include <string>

#include "pim/PimItem.h"

enum class ContactFieldKind { kPhone, kTextMessage, kMail, kWeb };

struct ContactField {
  std::uint32_t tag = 0;
  std::uint32_t labelId = 0;       // string id of the short label
  const char16_t* fallback = u"";  // the label when the string is missing
  ContactFieldKind kind = ContactFieldKind::kPhone;
};

// The 21 fields in the order the second line looks through (the first 18).
const ContactField* ContactFields(int* count);
// The field of a tag; null when the tag is not a communication field.
const ContactField* ContactFieldOf(std::uint32_t tag);

// The second line: the contact's default field when it is one of the first 18
// and not empty, else the first of those that is not empty; null when all are.
const ContactField* SecondLineField(const COutlookMobileContact& contact);

// Smart search choices 1 to 9 ("Contacts.ExSrch1..3"): the field's tag and the
// string id of its label; false for 0 (none) and unknown choices.
bool ExtraSearchField(int choice, std::uint32_t& tag, std::uint32_t& labelId);

/*
 * Two static tables: the 21 communication fields, each with its tag, label string id, fallback
 * short label and kind, and the 9 extra smart search fields. Each lookup scans a table in order.
 * The table's order matters: the second-line search walks only its first 18 entries.
 */
#include "views/ContactDetail.h"

#include "platform/store/Tags.h"

namespace tag = plat::store::tag;

namespace {

// The first 18 entries of kFields, which leave out the multimedia message, work fax and home fax.
constexpr int kSecondLineFields = 18;

const ContactField kFields[] = {
    {tag::kMobilePhone, 14000, u"m", ContactFieldKind::kPhone},
    {tag::kWorkPhone, 14001, u"w", ContactFieldKind::kPhone},
    {tag::kWorkPhone2, 14002, u"w2", ContactFieldKind::kPhone},
    {tag::kHomePhone, 14003, u"h", ContactFieldKind::kPhone},
    {tag::kHomePhone2, 14004, u"h2", ContactFieldKind::kPhone},
    {tag::kCompanyPhone, 14005, u"co", ContactFieldKind::kPhone},
    {tag::kPager, 14006, u"pgr", ContactFieldKind::kPhone},
    {tag::kCarPhone, 14007, u"car", ContactFieldKind::kPhone},
    {tag::kRadioPhone, 14008, u"rdo", ContactFieldKind::kPhone},
    {tag::kAssistantPhone, 14009, u"ast", ContactFieldKind::kPhone},
    {tag::kTextMessage, 14010, u"txt", ContactFieldKind::kTextMessage},
    {tag::kEmail1, 14011, u"e", ContactFieldKind::kMail},
    {tag::kEmail2, 14012, u"e2", ContactFieldKind::kMail},
    {tag::kEmail3, 14013, u"e3", ContactFieldKind::kMail},
    {tag::kMessaging1, 14014, u"im", ContactFieldKind::kMail},
    {tag::kMessaging2, 14015, u"im2", ContactFieldKind::kMail},
    {tag::kMessaging3, 14016, u"im3", ContactFieldKind::kMail},
    {tag::kWebPage, 14017, u"web", ContactFieldKind::kWeb},
    {tag::kMultimediaMessage, 14018, u"mms", ContactFieldKind::kMail},
    {tag::kWorkFax, 14019, u"fax", ContactFieldKind::kPhone},
    {tag::kHomeFax, 14020, u"hfx", ContactFieldKind::kPhone},
};

struct ExtraField {
  std::uint32_t tag;
  std::uint32_t labelId;
};
// Home and work entries share a label id for city, postal code and state, so both show the same
// label.
const ExtraField kExtra[9] = {
    {tag::kCompany, 14025},        {tag::kHomeCity, 14022},       {tag::kWorkCity, 14022},
    {tag::kHomePostalCode, 14021}, {tag::kWorkPostalCode, 14021}, {tag::kHomeState, 14023},
    {tag::kWorkState, 14023},      {tag::kAccount, 14024},        {tag::kCustomerId, 14026},
};

}  // namespace

const ContactField* ContactFields(int* count) {
  // count is optional; passing null returns only the table.
  if (count) *count = static_cast<int>(std::size(kFields));
  return kFields;
}

const ContactField* ContactFieldOf(std::uint32_t t) {
  for (const ContactField& f : kFields) {
    if (f.tag == t) return &f;
  }
  return nullptr;
}

const ContactField* SecondLineField(const COutlookMobileContact& contact) {
  for (int i = 0; i < kSecondLineFields; ++i) {
    // The first pass takes the default field only when it is not empty. If the default is an empty
    // work phone and the mobile phone is filled, the second pass returns the mobile phone.
    if (kFields[i].tag == contact.defaultCommunication && !contact.Text(kFields[i].tag).View().empty())
      return &kFields[i];
  }
  for (int i = 0; i < kSecondLineFields; ++i) {
    if (!contact.Text(kFields[i].tag).View().empty()) return &kFields[i];
  }
  return nullptr;
}

bool ExtraSearchField(int choice, std::uint32_t& t, std::uint32_t& labelId) {
  // Choices are 1-based: choice 3 gives kExtra[2], the work city tag. On false, t and labelId are
  // left untouched.
  if (choice < 1 || choice > 9) return false;
  t = kExtra[choice - 1].tag;
  labelId = kExtra[choice - 1].labelId;
  return true;
}

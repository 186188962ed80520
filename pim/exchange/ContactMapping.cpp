/*
 * Converts the vCard reader's contact record to a store item and back, using the same tag tables
 * in both directions so the two mappings stay symmetric. Plain text fields go through a table of
 * member pointers. The three e-mail and three messaging slots are found by stepping from a base
 * tag. Each of the three postal addresses is written both as separate parts and as one composed
 * text, but only the parts are read back. Birthday and anniversary are stored as OLE dates that
 * keep the day only. Categories are copied as they are. The picture is stored as a stream
 * property, and its image type is recognised from its first bytes when it is read.
 */
#include "pim/exchange/ContactMapping.h"

#include <cmath>

#include "pim/exchange/Importer.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"

namespace store = plat::store;
namespace tag = plat::store::tag;

namespace {

// Drops milliseconds before converting; a time that cannot be converted becomes kNoDate, which the
// store treats as "no date".
double Ole(const plat::LocalTime& t) {
  plat::OleDate d = 0;
  plat::LocalTime c = t;
  c.millisecond = 0;
  return plat::ToOleDate(c, d) ? d : store::kNoDate;
}

// kNoDate or anything above it means the property is unset. The OLE value is floored and the time
// fields are zeroed, so a birthday stored at 45000.75 comes back as day 45000 at midnight.
std::optional<plat::LocalTime> DateOf(const store::Item& item, store::PropTag t) {
  const double d = item.Date(t);
  if (d >= store::kNoDate) return std::nullopt;
  plat::LocalTime lt;
  if (!plat::FromOleDate(std::floor(d), lt)) return std::nullopt;
  lt.hour = lt.minute = lt.second = lt.millisecond = 0;
  return lt;
}

}  // namespace

namespace {

// The six tags of one postal address: the composed text and its five parts.
struct AddressTags {
  store::PropTag whole, street, city, region, postal, country;
};
// Work, home and other postal addresses.
constexpr AddressTags kWorkAddress{tag::kWorkAddress, tag::kWorkStreet,     tag::kWorkCity,
                                   tag::kWorkState,   tag::kWorkPostalCode, tag::kWorkCountry};
constexpr AddressTags kHomeAddress{tag::kHomeAddress, tag::kHomeStreet,     tag::kHomeCity,
                                   tag::kHomeState,   tag::kHomePostalCode, tag::kHomeCountry};
constexpr AddressTags kOtherAddress{tag::kOtherAddress, tag::kOtherStreet,     tag::kOtherCity,
                                    tag::kOtherState,   tag::kOtherPostalCode, tag::kOtherCountry};

// Builds the street on the first line, "city, region postal" on the second and the country on the
// third, with a separator only between parts that are present. Example: street "1 Main St", city
// "Springfield", region "IL", postal "62701" and no country give "1 Main St\r\nSpringfield, IL
// 62701". An address with every part empty gives "".
std::u16string WholeAddress(const VCardAddress& a) {
  std::u16string s = a.street;
  std::u16string line2 = a.city;
  if (!a.region.empty()) line2 += (line2.empty() ? u"" : u", ") + a.region;
  if (!a.postalCode.empty()) line2 += (line2.empty() ? u"" : u" ") + a.postalCode;
  // The cast gives both elements the type const std::u16string*, which the braced list needs in
  // order to deduce a single element type.
  for (const std::u16string* part : {static_cast<const std::u16string*>(&line2), &a.country}) {
    if (part->empty()) continue;
    if (!s.empty()) s += u"\r\n";
    s += *part;
  }
  return s;
}

}  // namespace

// The single table both directions walk: adding a pair here makes ContactToItem write the field
// and ItemToContact read it back.
std::vector<std::pair<store::PropTag, std::u16string VCardContact::*>> ContactTextFields() {
  return {
      {tag::kFileAs, &VCardContact::fileAs},
      {tag::kTitle, &VCardContact::title},
      {tag::kFirstName, &VCardContact::firstName},
      {tag::kMiddleName, &VCardContact::middleName},
      {tag::kLastName, &VCardContact::lastName},
      {tag::kSuffix, &VCardContact::suffix},
      {tag::kNickname, &VCardContact::nickname},
      {tag::kCompany, &VCardContact::company},
      {tag::kDepartment, &VCardContact::department},
      {tag::kJobTitle, &VCardContact::jobTitle},
      {tag::kManager, &VCardContact::manager},
      {tag::kOfficeLocation, &VCardContact::officeLocation},
      {tag::kAssistant, &VCardContact::assistant},
      {tag::kWebPage, &VCardContact::webPage},
      {tag::kTextMessage, &VCardContact::textMessage},
      {tag::kMultimediaMessage, &VCardContact::multimediaMessage},
      {tag::kMobilePhone, &VCardContact::mobile},
      {tag::kWorkPhone, &VCardContact::work},
      {tag::kWorkPhone2, &VCardContact::work2},
      {tag::kHomePhone, &VCardContact::home},
      {tag::kHomePhone2, &VCardContact::home2},
      {tag::kWorkFax, &VCardContact::workFax},
      {tag::kHomeFax, &VCardContact::homeFax},
      {tag::kPager, &VCardContact::pager},
      {tag::kCarPhone, &VCardContact::car},
      {tag::kRadioPhone, &VCardContact::radio},
      {tag::kCompanyPhone, &VCardContact::companyMain},
      {tag::kAssistantPhone, &VCardContact::assistantPhone},
      {tag::kBody, &VCardContact::notes},
  };
}

namespace {
std::vector<std::pair<const AddressTags*, VCardAddress VCardContact::*>> ContactAddresses() {
  return {{&kWorkAddress, &VCardContact::workAddress},
          {&kHomeAddress, &VCardContact::homeAddress},
          {&kOtherAddress, &VCardContact::otherAddress}};
}

}  // namespace

bool ContactToItem(const VCardContact& c, store::Item& item) {
  // Text fields are converted to CR LF line breaks before they are written; the e-mail, messaging
  // and address-part texts below other than street are written unchanged.
  for (const auto& [t, field] : ContactTextFields()) item.SetText(t, DeviceLines(c.*field));
  for (int i = 0; i < 3; ++i) {
    // Slot i sits i steps of kTagIndexStep above the first tag, so i = 2 is the third e-mail or
    // messaging tag.
    item.SetText(tag::kEmail1 + static_cast<store::PropTag>(i) * tag::kTagIndexStep, c.email[i]);
    item.SetText(tag::kMessaging1 + static_cast<store::PropTag>(i) * tag::kTagIndexStep, c.im[i]);
  }
  for (const auto& [tags, field] : ContactAddresses()) {
    const VCardAddress& a = c.*field;
    // The composed text is write-only here: ItemToContact rebuilds the address from its parts and
    // never reads `whole`.
    item.SetText(tags->whole, WholeAddress(a));
    item.SetText(tags->street, DeviceLines(a.street));
    item.SetText(tags->city, a.city);
    item.SetText(tags->region, a.region);
    item.SetText(tags->postal, a.postalCode);
    item.SetText(tags->country, a.country);
  }
  // A missing date, or one that Ole cannot convert, is stored as kNoDate.
  item.SetDate(tag::kBirthday, c.birthday ? Ole(*c.birthday) : store::kNoDate);
  item.SetDate(tag::kAnniversary, c.anniversary ? Ole(*c.anniversary) : store::kNoDate);
  item.SetCategories(c.categories);
  // An empty photo removes any picture left on a reused item, instead of keeping the old one.
  if (c.photo.empty())
    item.RemoveProp(tag::kPicture);
  else
    item.SetProp(store::PropValue::Stream(tag::kPicture, c.photo));
  // No step above reports a failure, so the result is true for every input.
  return true;
}

VCardContact ItemToContact(const store::Item& item) {
  VCardContact c;
  // Every field in the table is overwritten from the item, and an absent property becomes whatever
  // Item::Text returns for it.
  for (const auto& [t, field] : ContactTextFields()) c.*field = item.Text(t);
  for (int i = 0; i < 3; ++i) {
    c.email[i] = item.Text(tag::kEmail1 + static_cast<store::PropTag>(i) * tag::kTagIndexStep);
    c.im[i] = item.Text(tag::kMessaging1 + static_cast<store::PropTag>(i) * tag::kTagIndexStep);
  }
  for (const auto& [tags, field] : ContactAddresses()) {
    VCardAddress& a = c.*field;
    a.street = item.Text(tags->street);
    a.city = item.Text(tags->city);
    a.region = item.Text(tags->region);
    a.postalCode = item.Text(tags->postal);
    a.country = item.Text(tags->country);
  }
  c.birthday = DateOf(item, tag::kBirthday);
  c.anniversary = DateOf(item, tag::kAnniversary);
  c.categories = item.Categories();
  // The image type is chosen from the picture's leading signature bytes. Data matching none of the
  // four leaves photoType at the value of a freshly constructed contact, and data too short for a
  // check skips that check.
  if (const store::PropValue* v = item.Find(tag::kPicture)) {
    c.photo = v->bytes;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(c.photo.data());
    const std::size_t n = c.photo.size();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xD8)
      c.photoType = "JPEG";
    else if (n >= 4 && b[0] == 0x89 && b[1] == 'P')
      c.photoType = "PNG";
    else if (n >= 3 && b[0] == 'G' && b[1] == 'I')
      c.photoType = "GIF";
    else if (n >= 2 && b[0] == 'B' && b[1] == 'M')
      c.photoType = "BMP";
  }
  return c;
}

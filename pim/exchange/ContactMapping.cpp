#include "pim/exchange/ContactMapping.h"

#include <cmath>

#include "pim/exchange/Importer.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"

namespace store = plat::store;
namespace tag = plat::store::tag;

namespace {

double Ole(const plat::LocalTime& t) {
  plat::OleDate d = 0;
  plat::LocalTime c = t;
  c.millisecond = 0;
  return plat::ToOleDate(c, d) ? d : store::kNoDate;
}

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

struct AddressTags {
  store::PropTag whole, street, city, region, postal, country;
};
// Work, home and other postal addresses.
constexpr AddressTags kWorkAddress{0x10C0001F, 0x00C1001F, 0x00C2001F, 0x00C3001F, 0x00C4001F, 0x00C5001F};
constexpr AddressTags kHomeAddress{0x10D0001F, 0x00D1001F, 0x00D2001F, 0x00D3001F, 0x00D4001F, 0x00D5001F};
constexpr AddressTags kOtherAddress{0x10E0001F, 0x00E1001F, 0x00E2001F, 0x00E3001F, 0x00E4001F, 0x00E5001F};

std::u16string WholeAddress(const VCardAddress& a) {
  std::u16string s = a.street;
  std::u16string line2 = a.city;
  if (!a.region.empty()) line2 += (line2.empty() ? u"" : u", ") + a.region;
  if (!a.postalCode.empty()) line2 += (line2.empty() ? u"" : u" ") + a.postalCode;
  for (const std::u16string* part : {static_cast<const std::u16string*>(&line2), &a.country}) {
    if (part->empty()) continue;
    if (!s.empty()) s += u"\r\n";
    s += *part;
  }
  return s;
}

}  // namespace

std::vector<std::pair<store::PropTag, std::u16string VCardContact::*>> ContactTextFields() {
  return {
      {0x0080001F, &VCardContact::fileAs},      {0x0081001F, &VCardContact::title},
      {0x0082001F, &VCardContact::firstName},   {0x0083001F, &VCardContact::middleName},
      {0x0084001F, &VCardContact::lastName},    {0x0085001F, &VCardContact::suffix},
      {0x0086001F, &VCardContact::nickname},    {0x008A001F, &VCardContact::company},
      {0x008B001F, &VCardContact::department},  {0x008C001F, &VCardContact::jobTitle},
      {0x008D001F, &VCardContact::manager},     {0x008E001F, &VCardContact::officeLocation},
      {0x008F001F, &VCardContact::assistant},   {0x00A7001F, &VCardContact::webPage},
      {0x10A2001F, &VCardContact::textMessage}, {0x10A3001F, &VCardContact::multimediaMessage},
      {0x0096001F, &VCardContact::mobile},      {0x0097001F, &VCardContact::work},
      {0x0098001F, &VCardContact::work2},       {0x0099001F, &VCardContact::home},
      {0x009A001F, &VCardContact::home2},       {0x009B001F, &VCardContact::workFax},
      {0x009C001F, &VCardContact::homeFax},     {0x009D001F, &VCardContact::pager},
      {0x009E001F, &VCardContact::car},         {0x009F001F, &VCardContact::radio},
      {0x00A0001F, &VCardContact::companyMain}, {0x00A1001F, &VCardContact::assistantPhone},
      {0x101F001F, &VCardContact::notes},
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
  for (const auto& [t, field] : ContactTextFields()) item.SetText(t, DeviceLines(c.*field));
  for (int i = 0; i < 3; ++i) {
    item.SetText(0x0090001F + (static_cast<store::PropTag>(i) << 16), c.email[i]);
    item.SetText(0x0093001F + (static_cast<store::PropTag>(i) << 16), c.im[i]);
  }
  for (const auto& [tags, field] : ContactAddresses()) {
    const VCardAddress& a = c.*field;
    item.SetText(tags->whole, WholeAddress(a));
    item.SetText(tags->street, DeviceLines(a.street));
    item.SetText(tags->city, a.city);
    item.SetText(tags->region, a.region);
    item.SetText(tags->postal, a.postalCode);
    item.SetText(tags->country, a.country);
  }
  item.SetDate(tag::kBirthday, c.birthday ? Ole(*c.birthday) : store::kNoDate);
  item.SetDate(tag::kAnniversary, c.anniversary ? Ole(*c.anniversary) : store::kNoDate);
  item.SetCategories(c.categories);
  if (c.photo.empty())
    item.RemoveProp(tag::kPicture);
  else
    item.SetProp(store::PropValue::Stream(tag::kPicture, c.photo));
  return true;
}

VCardContact ItemToContact(const store::Item& item) {
  VCardContact c;
  for (const auto& [t, field] : ContactTextFields()) c.*field = item.Text(t);
  for (int i = 0; i < 3; ++i) {
    c.email[i] = item.Text(0x0090001F + (static_cast<store::PropTag>(i) << 16));
    c.im[i] = item.Text(0x0093001F + (static_cast<store::PropTag>(i) << 16));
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

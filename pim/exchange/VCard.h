// vCard 2.1, 3.0 and 4.0: reading into and writing from a plain contact record
// with one field per contact field of the store.
//
// Reading: line unfolding (also quoted-printable soft line breaks and 2.1
// base64 blocks), group prefixes ("item1.TEL"), parameters in every version's
// form (2.1 bare "TEL;HOME;FAX", "TYPE=home,fax", "TYPE=\"home,fax\""),
// escaping, quoted-printable, CHARSET (UTF-8, ISO-8859-x, windows-125x; a 2.1
// card without CHARSET that is not valid UTF-8 is read as windows-1252), base64
// and data: URI photos. Each card is read all-or-nothing: a card with a broken
// line (bad bytes, a missing END, a line over the limit, a bad date) is left out
// and listed with the line and property. Values that have no field of their own
// (a fourth e-mail address, a third work number ...) are listed in `unplaced`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/Time.h"

constexpr std::size_t kVCardMaxLineBytes = 4u << 20;  // one unfolded line (photos)
constexpr std::size_t kVCardMaxProps = 10000;          // properties of one card; the rest are left out

struct VCardAddress {
  std::u16string street, city, region, postalCode, country;
  bool Empty() const {
    return street.empty() && city.empty() && region.empty() && postalCode.empty() && country.empty();
  }
  friend bool operator==(const VCardAddress&, const VCardAddress&) = default;
};

struct VCardContact {
  int line = 0;  // line of BEGIN:VCARD
  std::string uid;
  // Names.
  std::u16string fileAs, title, firstName, middleName, lastName, suffix, nickname;
  // Work.
  std::u16string company, department, jobTitle, officeLocation, manager, assistant;
  // Addresses of communication.
  std::u16string email[3];
  std::u16string im[3];
  std::u16string webPage, textMessage, multimediaMessage;
  // Telephones.
  std::u16string mobile, work, work2, home, home2, workFax, homeFax, pager, car, radio, companyMain,
      assistantPhone;
  VCardAddress homeAddress, workAddress, otherAddress;
  std::optional<plat::LocalTime> birthday, anniversary;  // dates (year 1604 when the card gave none)
  std::vector<std::u16string> categories;
  std::u16string notes;
  std::string photo;                     // the picture's bytes
  std::string photoType;                 // "JPEG", "PNG", "GIF", "BMP" or as the card said
  std::vector<std::u16string> unplaced;  // "TEL;WORK: 555 1234" for values without a field

  friend bool operator==(const VCardContact&, const VCardContact&) = default;
};

struct VCardSkip {
  int line = 0;
  std::string property;
  std::string reason;
};

struct VCardReadResult {
  std::vector<VCardContact> contacts;
  std::vector<VCardSkip> skipped;
  // Properties left out of cards that were read: a line longer than
  // kVCardMaxLineBytes (a photo), a value that cannot be read (bad base64, a
  // NUL byte, an unknown charset, a bad date) or one beyond kVCardMaxProps
  // drops only itself, not its card.
  std::vector<VCardSkip> dropped;
  int lines = 0;
};

enum class VCardVersion { k21, k30, k40 };

VCardReadResult ReadVCards(std::string_view bytes);
std::string WriteVCards(const std::vector<VCardContact>& contacts, VCardVersion version = VCardVersion::k30);
std::string DescribeVCardSkip(const VCardSkip& skip);

// Helpers (exposed for tests).
std::string DecodeBase64(std::string_view text, bool* ok = nullptr);
std::string EncodeBase64(std::string_view bytes);
std::string DecodeQuotedPrintable(std::string_view text);

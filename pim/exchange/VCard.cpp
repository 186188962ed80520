/*
 * Reads vCard text in versions 2.1, 3.0 and 4.0 into VCardContact records, and writes such records
 * back out. ReadVCards takes unfolded lines from a content-line reader and rejoins 2.1
 * quoted-printable and unindented base64 continuations. It splits each line into a Prop with
 * ParseLine and gathers the properties between BEGIN:VCARD and END:VCARD. CardReader then maps
 * those properties to contact fields; a property it cannot decode throws a CardError that drops
 * only that property. A structural fault skips the whole card, and stray text between cards is
 * reported once per run. WriteVCards runs a CardWriter over the contacts, using names and types
 * that the reader maps back to the same fields.
 */
#include "pim/exchange/VCard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/text/Ascii.h"
#include "platform/text/CodePage.h"
#include "platform/text/ContentLine.h"
#include "platform/text/Utf.h"

namespace {

// Trims only spaces and tabs from both ends, not line breaks; an all-blank input gives an empty
// string.
std::u16string TrimU(std::u16string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\t')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t')) --b;
  return std::u16string(s.substr(a, b - a));
}

// One parsed content line: the property name, the parameters a card uses, and the raw value still
// in its transfer encoding and charset. ReadVCards fills in line for error reports.
struct Prop {
  std::string name;                // upper case, group removed
  std::vector<std::string> types;  // lower case: TYPE values and bare 2.1 parameters
  std::string encoding;            // upper case
  std::string charset;             // upper case
  std::string valueType;           // VALUE=, upper case
  std::string mediaType;           // MEDIATYPE= (4.0), lower case
  bool pref = false;
  std::string value;
  int line = 0;

  // An exact match against the lower-cased types, so callers pass lower-case names such as "fax".
  bool Has(std::string_view type) const { return std::find(types.begin(), types.end(), type) != types.end(); }
};

// Thrown by CardReader when one property cannot be decoded. Read catches it per property;
// ReadVCards turns one that escapes Read into a skipped card.
struct CardError {
  int line;
  std::string property;
  std::string reason;
};

// Each value is trimmed and lower-cased. After 64 entries further values are ignored, so a line
// with many TYPE values keeps at most 64.
void AddTypes(Prop& out, const std::vector<std::string>& values) {
  for (const std::string& v : values)
    if (out.types.size() < 64) out.types.push_back(plat::AsciiLower(plat::AsciiTrim(v)));
}

// Only the first value of a multi-valued parameter is used; a parameter with no values yields an
// empty string.
std::string FirstValue(const plat::ContentParam& param) {
  return param.values.empty() ? std::string() : plat::AsciiTrim(param.values[0]);
}

// Splits a line ("item1.TEL;TYPE=\"home,voice\";PREF:...") and keeps the
// parameters a card reads.
bool ParseLine(std::string_view text, Prop& out) {
  // Built once and shared by every call; it allows a group prefix and up to 1000 parameters per
  // line.
  static const plat::ContentLineRules kRules{.groups = true, .splitQuoted = true, .maxParams = 1000};
  plat::ContentLine line;
  std::string reason;
  // When the splitter rejects the line, ParseLine returns false and its reason is dropped;
  // ReadVCards reports a generic malformed line instead.
  if (!plat::SplitContentLine(text, kRules, line, reason)) return false;
  out.name = std::move(line.name);
  for (const plat::ContentParam& param : line.params) {
    const std::string& pname = param.name;
    if (param.bare) {
      // A bare 2.1 parameter: an encoding, else a type.
      if (pname == "QUOTED-PRINTABLE" || pname == "BASE64" || pname == "8BIT" || pname == "7BIT")
        out.encoding = pname;
      else
        AddTypes(out, param.values);
    } else if (pname == "TYPE") {
      AddTypes(out, param.values);
    } else if (pname == "ENCODING") {
      // A repeated ENCODING, CHARSET, VALUE or MEDIATYPE parameter overwrites the earlier one, so
      // the last one wins.
      out.encoding = plat::AsciiUpper(FirstValue(param));
    } else if (pname == "CHARSET") {
      out.charset = plat::AsciiUpper(FirstValue(param));
    } else if (pname == "VALUE") {
      out.valueType = plat::AsciiUpper(FirstValue(param));
    } else if (pname == "MEDIATYPE") {
      out.mediaType = plat::AsciiLower(FirstValue(param));
    } else if (pname == "PREF") {
      // Any PREF parameter only sets the flag; its number is not kept.
      out.pref = true;
    }
  }
  out.value = std::move(line.value);
  // TYPE=pref also marks the property preferred. The "pref" entry stays in types, which is why
  // Photo skips it when it picks an image type.
  if (std::find(out.types.begin(), out.types.end(), "pref") != out.types.end()) out.pref = true;
  return true;
}

// Returns -1 for a non-hex character, so callers can test both digits before decoding either one.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// known is set to false only when no name matches. An empty charset counts as UTF-8, and several
// ISO and ASCII names share the Windows page of their group.
unsigned CodePageOf(const std::string& charset, bool& known) {
  known = true;
  if (charset.empty() || charset == "UTF-8" || charset == "UTF8") return plat::kCodePageUtf8;
  if (charset == "ISO-8859-1" || charset == "LATIN1" || charset == "ISO-8859-15" || charset == "US-ASCII" ||
      charset == "ASCII" || charset == "WINDOWS-1252" || charset == "CP1252")
    return 1252;
  if (charset == "ISO-8859-2" || charset == "WINDOWS-1250") return 1250;
  if (charset == "ISO-8859-5" || charset == "WINDOWS-1251") return 1251;
  if (charset == "ISO-8859-7" || charset == "WINDOWS-1253") return 1253;
  if (charset == "ISO-8859-9" || charset == "WINDOWS-1254") return 1254;
  if (charset == "SHIFT_JIS" || charset == "SHIFT-JIS" || charset == "SJIS") return 932;
  if (charset == "GB2312" || charset == "GBK") return 936;
  if (charset == "EUC-KR" || charset == "KS_C_5601-1987") return 949;
  if (charset == "BIG5") return 950;
  // "WINDOWS-874", for example, reads the number after the 8-character prefix and returns 874 if
  // the platform supports that page; otherwise the name is unknown.
  if (charset.rfind("WINDOWS-", 0) == 0) {
    const int page = std::atoi(charset.c_str() + 8);
    if (plat::IsCodePageSupported(static_cast<unsigned>(page))) return static_cast<unsigned>(page);
  }
  known = false;
  return 0;
}

// Turns one card's Props into a VCardContact. Every decoding step reports a failure by throwing
// CardError rather than returning an error.
class CardReader {
 public:
  explicit CardReader(bool v21) : v21_(v21) {}

  // The value's bytes after its transfer encoding.
  std::string Bytes(const Prop& p) const {
    // Only quoted-printable is undone here. Base64 is decoded by Photo, and any other encoding
    // passes through unchanged.
    if (p.encoding == "QUOTED-PRINTABLE") return DecodeQuotedPrintable(p.value);
    return p.value;
  }

  std::u16string Text(const Prop& p, std::string_view bytes) const {
    // A NUL byte is rejected before decoding, so no embedded NUL reaches a contact field.
    if (bytes.find('\0') != std::string_view::npos) throw CardError{p.line, p.name, "NUL byte in value"};
    bool known = false;
    const unsigned page = CodePageOf(p.charset, known);
    if (!known) throw CardError{p.line, p.name, "unknown charset " + p.charset.substr(0, 30)};
    // Without a CHARSET the bytes are read as UTF-8. In a 2.1 card, undeclared bytes that are not
    // valid UTF-8 fall back to code page 1252; a declared UTF-8 charset with bad bytes still
    // throws.
    if (page == plat::kCodePageUtf8) {
      if (plat::IsValidUtf8(bytes)) return plat::FromUtf8(bytes);
      if (v21_ && p.charset.empty()) return plat::FromCodePage(bytes, 1252);
      throw CardError{p.line, p.name, "invalid UTF-8"};
    }
    return plat::FromCodePage(bytes, page);
  }

  // The steps run in a fixed order: transfer decoding, then charset decoding, then UnescapeText,
  // then trimming.
  std::u16string Value(const Prop& p) const { return TrimU(plat::UnescapeText(Text(p, Bytes(p)))); }

  // Splits the transfer-decoded bytes before any charset decoding, then decodes, unescapes and
  // trims each part on its own. An escaped separator is therefore restored only after the split.
  std::vector<std::u16string> Parts(const Prop& p, char sep) const {
    std::vector<std::u16string> out;
    for (const std::string& part : plat::SplitEscaped(Bytes(p), sep))
      out.push_back(TrimU(plat::UnescapeText(Text(p, part))));
    return out;
  }

  // Takes only the date part and drops anything from 'T' onward. "YYYY-MM-DD" and "YYYYMMDD" both
  // reduce to eight digits, since dashes are skipped. A leading "--" means no year: "--0412" or
  // "--04-12" give month 4, day 12, with year 1604 as the marker that DateText recognises. Any
  // other character or digit count throws.
  static plat::LocalTime Date(const Prop& p, const std::string& v0) {
    std::string v = plat::AsciiTrim(v0);
    const std::size_t t = v.find_first_of("Tt");
    if (t != std::string::npos) v = v.substr(0, t);
    std::string digits;
    bool noYear = false;
    if (v.rfind("--", 0) == 0) {
      noYear = true;
      v = v.substr(2);
    }
    for (char c : v) {
      if (c == '-') continue;
      if (c < '0' || c > '9') throw CardError{p.line, p.name, "invalid date"};
      digits += c;
    }
    plat::LocalTime d;
    if (noYear && digits.size() == 4) {
      d.year = 1604;
      d.month = std::stoi(digits.substr(0, 2));
      d.day = std::stoi(digits.substr(2, 2));
    } else if (!noYear && digits.size() == 8) {
      d.year = std::stoi(digits.substr(0, 4));
      d.month = std::stoi(digits.substr(4, 2));
      d.day = std::stoi(digits.substr(6, 2));
    } else {
      throw CardError{p.line, p.name, "invalid date"};
    }
    d.hour = d.minute = d.second = 0;
    // The time of day is always zero. Years below 1601 and dates that IsValidTime rejects throw.
    if (d.year < 1601 || !plat::IsValidTime(d)) throw CardError{p.line, p.name, "invalid date"};
    d.dayOfWeek = plat::DayOfWeek(d.year, d.month, d.day);
    return d;
  }

  // Fills the first empty slot in the given order. When every slot is taken, the value is kept in
  // unplaced as "NAME: value".
  static void Place(VCardContact& c, const Prop& p, std::u16string* const* slots, int count,
                    const std::u16string& value) {
    for (int i = 0; i < count; ++i)
      if (slots[i]->empty()) {
        *slots[i] = value;
        return;
      }
    c.unplaced.push_back(plat::FromUtf8(p.name) + u": " + value);
  }

  void Phone(VCardContact& c, const Prop& p) const {
    std::u16string v = Value(p);
    // The "tel:" prefix is removed only when something follows it; an empty result adds nothing.
    if (v.size() > 4 && (v.rfind(u"tel:", 0) == 0 || v.rfind(u"TEL:", 0) == 0)) v = v.substr(4);
    if (v.empty()) return;
    const bool fax = p.Has("fax"), home = p.Has("home"), workT = p.Has("work");
    // The first matching type wins, in this order, so "cell,fax" lands in mobile and "work,pager"
    // in pager. A fax typed home and not work tries home fax first; every other fax tries work fax
    // first.
    if (p.Has("cell") || p.Has("mobile") || p.Has("iphone")) {
      std::u16string* s[] = {&c.mobile};
      Place(c, p, s, 1, v);
    } else if (fax) {
      std::u16string* homeFirst[] = {&c.homeFax, &c.workFax};
      std::u16string* workFirst[] = {&c.workFax, &c.homeFax};
      Place(c, p, home && !workT ? homeFirst : workFirst, 2, v);
    } else if (p.Has("pager")) {
      std::u16string* s[] = {&c.pager};
      Place(c, p, s, 1, v);
    } else if (p.Has("car")) {
      std::u16string* s[] = {&c.car};
      Place(c, p, s, 1, v);
    } else if (p.Has("x-radio") || p.Has("radio")) {
      std::u16string* s[] = {&c.radio};
      Place(c, p, s, 1, v);
    } else if (p.Has("x-assistant") || p.Has("assistant")) {
      std::u16string* s[] = {&c.assistantPhone};
      Place(c, p, s, 1, v);
    } else if (p.Has("x-company") || p.Has("main") || p.Has("company")) {
      std::u16string* s[] = {&c.companyMain};
      Place(c, p, s, 1, v);
    } else if (workT) {
      std::u16string* s[] = {&c.work, &c.work2};
      Place(c, p, s, 2, v);
    } else if (home) {
      std::u16string* s[] = {&c.home, &c.home2};
      Place(c, p, s, 2, v);
    } else {
      // An untyped or voice-only number takes the first free slot among home, work, second home,
      // second work and mobile.
      std::u16string* s[] = {&c.home, &c.work, &c.home2, &c.work2, &c.mobile};
      Place(c, p, s, 5, v);
    }
  }

  // The image type comes from the last non-pref TYPE value, then MEDIATYPE, then a data: URI
  // header, each one overriding the one before. A known byte signature overrides all three. Only
  // inline images are stored; a link is kept only as text.
  void Photo(VCardContact& c, const Prop& p) const {
    std::string v = plat::AsciiTrim(p.value);
    std::string type;
    for (const std::string& t : p.types)
      if (t != "pref") type = t;
    if (!p.mediaType.empty()) type = p.mediaType;
    bool ok = true;
    if (v.rfind("data:", 0) == 0 || v.rfind("DATA:", 0) == 0) {
      const std::size_t comma = v.find(',');
      if (comma == std::string::npos) throw CardError{p.line, p.name, "malformed data: URI"};
      // For "data:image/png;base64,AAAA" the head is "image/png;base64", so the type becomes
      // "image/png" and v keeps "AAAA". A head without ";base64" throws.
      const std::string head = plat::AsciiLower(v.substr(5, comma - 5));
      if (head.find(";base64") == std::string::npos)
        throw CardError{p.line, p.name, "data: URI not in base64"};
      type = head.substr(0, head.find(';'));
      v = v.substr(comma + 1);
    } else if (p.encoding == "B" || p.encoding == "BASE64") {
    } else {
      // A link: not fetched.
      c.unplaced.push_back(u"PHOTO: " +
                           plat::FromUtf8(plat::IsValidUtf8(v) ? v.substr(0, 200) : std::string("(link)")));
      return;
    }
    // Reached for data: URIs and for ENCODING=B or BASE64. A decoding failure throws before
    // c.photo is touched, so an earlier photo survives.
    std::string photo = DecodeBase64(v, &ok);
    if (!ok) throw CardError{p.line, p.name, "invalid base64"};
    c.photo = std::move(photo);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(c.photo.data());
    const std::size_t n = c.photo.size();
    // Signatures in the decoded bytes set the type whenever they match, whatever the card
    // declared.
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8)
      c.photoType = "JPEG";
    else if (n >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
      c.photoType = "PNG";
    else if (n >= 3 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F')
      c.photoType = "GIF";
    else if (n >= 2 && b[0] == 'B' && b[1] == 'M')
      c.photoType = "BMP";
    else {
      // Otherwise "image/png" becomes "PNG". A name that is empty, longer than 16 characters, or
      // holds other characters leaves photoType empty, and the writer then uses JPEG.
      type = plat::AsciiUpper(type);
      if (type.rfind("IMAGE/", 0) == 0) type = type.substr(6);
      // The type goes back into a parameter when written: keep only a plain name.
      const bool plainName = !type.empty() && type.size() <= 16 &&
          type.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") == std::string::npos;
      c.photoType = plainName ? type : "";
    }
  }

  // Reads a card's properties. A property that cannot be read is left out
  // (in `dropped`) and the card kept.
  VCardContact Read(const std::vector<Prop>& props, int line, std::vector<VCardSkip>& dropped) const {
    VCardContact c;
    c.line = line;
    std::u16string fn;
    int emails = 0, ims = 0;
    bool prefEmailSeen = false;
    // Each property gets its own try block, so a CardError drops only that property and reading
    // goes on. Properties that no branch names are ignored.
    for (const Prop& p : props) try {
      const std::string& n = p.name;
      if (n == "UID") {
        const std::u16string v = Value(p);
        c.uid = plat::ToUtf8(v);
      } else if (n == "N") {
        std::vector<std::u16string> parts = Parts(p, ';');
        // N is padded to five parts, so a short value such as "Doe;John" leaves the middle name,
        // title and suffix empty instead of reading past the end.
        parts.resize(std::max<std::size_t>(parts.size(), 5));
        c.lastName = parts[0];
        c.firstName = parts[1];
        c.middleName = parts[2];
        c.title = parts[3];
        c.suffix = parts[4];
      } else if (n == "FN") {
        fn = Value(p);
      } else if (n == "NICKNAME") {
        std::vector<std::u16string> parts = Parts(p, ',');
        // Only the first nickname of the first NICKNAME line is kept; later ones are discarded and
        // do not go to unplaced.
        if (c.nickname.empty() && !parts.empty()) c.nickname = parts[0];
      } else if (n == "ORG") {
        // The first part is the company, and the remaining non-empty parts are joined with ", ":
        // "Co;Sales;;East" gives the department "Sales, East".
        std::vector<std::u16string> parts = Parts(p, ';');
        c.company = parts[0];
        std::u16string dept;
        for (std::size_t i = 1; i < parts.size(); ++i) {
          if (parts[i].empty()) continue;
          if (!dept.empty()) dept += u", ";
          dept += parts[i];
        }
        c.department = dept;
      } else if (n == "TITLE") {
        c.jobTitle = Value(p);
      } else if (n == "ROLE") {
        // ROLE fills the job title only when it is still empty; a later TITLE overwrites it.
        if (c.jobTitle.empty())
          c.jobTitle = Value(p);
        else
          c.unplaced.push_back(u"ROLE: " + Value(p));
      } else if (n == "TEL") {
        Phone(c, p);
      } else if (n == "EMAIL") {
        const std::u16string v = Value(p);
        if (v.empty()) continue;
        // At most three addresses are kept, in order. The first preferred address that arrives
        // while one or two are stored moves to the front: with [a] stored, a preferred b gives [b,
        // a]. Later preferred addresses are appended like any other, and a fourth address goes to
        // unplaced.
        if (p.pref && !prefEmailSeen && emails > 0 && emails < 3) {
          // The preferred address goes first.
          for (int i = emails; i > 0; --i) c.email[i] = c.email[i - 1];
          c.email[0] = v;
          ++emails;
        } else if (emails < 3) {
          c.email[emails++] = v;
        } else {
          c.unplaced.push_back(u"EMAIL: " + v);
        }
        if (p.pref) prefEmailSeen = true;
      } else if (n == "IMPP" || n == "X-AIM" || n == "X-JABBER" || n == "X-ICQ" || n == "X-MSN" ||
                 n == "X-YAHOO" || n == "X-SKYPE" || n == "X-GADUGADU" || n == "X-QQ" ||
                 n == "X-GOOGLE-TALK") {
        // Every instant-messaging name fills the next of three im slots; the property name
        // survives only in the overflow text.
        const std::u16string v = Value(p);
        if (v.empty()) continue;
        if (ims < 3)
          c.im[ims++] = v;
        else
          c.unplaced.push_back(plat::FromUtf8(n) + u": " + v);
      } else if (n == "URL") {
        const std::u16string v = Value(p);
        if (c.webPage.empty())
          c.webPage = v;
        else
          c.unplaced.push_back(u"URL: " + v);
      } else if (n == "ADR") {
        std::vector<std::u16string> parts = Parts(p, ';');
        // ADR has seven parts. The first three are joined with line breaks into street, and the
        // rest map one to one. An address that Empty reports as empty is skipped.
        parts.resize(std::max<std::size_t>(parts.size(), 7));
        VCardAddress a;
        for (int i = 0; i < 3; ++i) {
          if (parts[i].empty()) continue;
          if (!a.street.empty()) a.street += u"\n";
          a.street += parts[i];
        }
        a.city = parts[3];
        a.region = parts[4];
        a.postalCode = parts[5];
        a.country = parts[6];
        if (a.Empty()) continue;
        // Home wins over work when both types are given, and an address with neither goes to
        // other. If the chosen slot is taken, the address moves to other when that is free;
        // otherwise only street, postal code and city are kept as text.
        VCardAddress* slot = p.Has("home")   ? &c.homeAddress
                             : p.Has("work") ? &c.workAddress
                                             : &c.otherAddress;
        if (!slot->Empty()) {
          // A second address of one kind goes to "other" when that is free.
          slot = c.otherAddress.Empty() ? &c.otherAddress : nullptr;
        }
        if (slot)
          *slot = a;
        else
          c.unplaced.push_back(u"ADR: " + a.street + u", " + a.postalCode + u" " + a.city);
      } else if (n == "BDAY") {
        // A birthday given as VALUE=TEXT is kept as text. Any other value must parse as a date, or
        // the property is dropped.
        if (p.valueType == "TEXT")
          c.unplaced.push_back(u"BDAY: " + Value(p));
        else
          c.birthday = Date(p, plat::ToUtf8(Value(p)));
      } else if (n == "ANNIVERSARY" || (n.size() > 11 && n.rfind("X-", 0) == 0 &&
                                        n.compare(n.size() - 11, 11, "ANNIVERSARY") == 0)) {
        // Also matches any X- name ending in ANNIVERSARY, such as the X-ANNIVERSARY that the
        // writer emits for 2.1 and 3.0.
        if (p.valueType == "TEXT")
          c.unplaced.push_back(u"ANNIVERSARY: " + Value(p));
        else
          c.anniversary = Date(p, plat::ToUtf8(Value(p)));
      } else if (n == "CATEGORIES") {
        // Duplicates are found case-insensitively and the first spelling is kept; empty entries
        // are skipped.
        for (std::u16string& cat : Parts(p, ',')) {
          if (cat.empty()) continue;
          if (std::none_of(c.categories.begin(), c.categories.end(),
                           [&](const std::u16string& x) { return plat::EqualNoCase(x, cat); }))
            c.categories.push_back(std::move(cat));
        }
      } else if (n == "NOTE") {
        const std::u16string v = Value(p);
        // Several NOTE lines are joined with line breaks, in card order.
        if (c.notes.empty())
          c.notes = v;
        else
          c.notes += u"\n" + v;
      } else if (n == "PHOTO") {
        Photo(c, p);
      } else if (n.rfind("X-", 0) == 0) {
        // X- names are matched by their endings, whatever prefix they carry, and ends requires a
        // name longer than the suffix. FILE-AS is checked first. X- names that match none of these
        // are ignored.
        auto ends = [&](std::string_view suffix) {
          return n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        if (ends("FILE-AS"))
          c.fileAs = Value(p);
        else if (ends("MANAGER"))
          c.manager = Value(p);
        else if (ends("ASSISTANT"))
          c.assistant = Value(p);
        else if (ends("OFFICE"))
          c.officeLocation = Value(p);
        else if (ends("-SMS"))
          c.textMessage = Value(p);
        else if (ends("-MMS"))
          c.multimediaMessage = Value(p);
      }
    } catch (const CardError& e) {
      dropped.push_back({e.line, e.property, e.reason + ": left out, the card kept"});
    }
    // With no file-as name read, one is built. The first choice is "Last, First" when both parts
    // exist. Otherwise it falls back to FN, then whichever name part exists, then the company,
    // then the first email, which may itself be empty.
    if (c.fileAs.empty()) {
      if (!c.lastName.empty() && !c.firstName.empty())
        c.fileAs = c.lastName + u", " + c.firstName;
      else if (!fn.empty())
        c.fileAs = fn;
      else if (!c.lastName.empty() || !c.firstName.empty())
        c.fileAs = c.lastName + c.firstName;
      else if (!c.company.empty())
        c.fileAs = c.company;
      else
        c.fileAs = c.email[0];
    }
    if (c.firstName.empty() && c.lastName.empty() && !fn.empty()) {
      // A card with FN only (allowed in 4.0): split it at the last space.
      const std::size_t sp = fn.rfind(u' ');
      if (sp == std::u16string::npos) {
        c.firstName = fn;
      } else {
        // "A B C" gives the first name "A B" and the last name "C". This runs after the file-as
        // step, so such a card files under its FN.
        c.firstName = fn.substr(0, sp);
        c.lastName = fn.substr(sp + 1);
      }
    }
    return c;
  }

 private:
  // Set from the card's VERSION line; it only changes how undeclared bytes that are not valid
  // UTF-8 are read in Text.
  bool v21_;
};

// Accepts a non-empty line of letters, digits, '+', '/', '=' and blanks. An empty line fails, and
// that ends an unindented base64 block.
bool LooksBase64(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=' || c == ' ' ||
          c == '\t'))
      return false;
  return true;
}

// Looks only at the upper-cased text before the first colon, so the marker is found as a bare
// parameter or inside ENCODING=. A value that contains the word does not count.
bool IsQuotedPrintableLine(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::string head = plat::AsciiUpper(text.substr(0, colon == std::string_view::npos ? text.size() : colon));
  return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// "ENCODING=B" also matches any ENCODING value that starts with B, such as BASE64.
bool IsBase64Line(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::string head = plat::AsciiUpper(text.substr(0, colon == std::string_view::npos ? text.size() : colon));
  return head.find("BASE64") != std::string::npos || head.find("ENCODING=B") != std::string::npos;
}

}  // namespace

// Accepts both the standard and the URL-safe alphabet and skips blanks and line breaks. Each
// character adds six bits to acc, and a byte is emitted whenever eight are ready. Only bits below
// the count in bits are read, so bits shifted out of the 32-bit value do not matter. On failure it
// returns an empty string and sets *ok to false when ok is given.
std::string DecodeBase64(std::string_view text, bool* ok) {
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  bool good = true, padding = false;
  for (char ch : text) {
    int v;
    if (ch >= 'A' && ch <= 'Z')
      v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z')
      v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9')
      v = ch - '0' + 52;
    else if (ch == '+' || ch == '-')
      v = 62;
    else if (ch == '/' || ch == '_')
      v = 63;
    else if (ch == '=') {
      padding = true;
      continue;
    } else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
      continue;
    } else {
      good = false;
      break;
    }
    // Data after any '=' is an error, so "QQ==QQ" fails while a trailing "=" or "==" is accepted.
    if (padding) {
      good = false;
      break;
    }
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // Four characters leave 0 bits, three leave 2 and two leave 4, all of which are fine. A count of
  // one more than a multiple of four, such as five, leaves 6.
  if (bits >= 6) good = false;  // a lone sextet is not a byte
  if (ok) *ok = good;
  return good ? out : std::string();
}

// Uses the standard alphabet with padding and no line breaks; every three bytes become four
// characters.
std::string EncodeBase64(std::string_view bytes) {
  static const char* kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                            (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                            static_cast<unsigned char>(bytes[i + 2]);
    out += kChars[v >> 18];
    out += kChars[(v >> 12) & 63];
    out += kChars[(v >> 6) & 63];
    out += kChars[v & 63];
  }
  // A one-byte tail gives two characters plus "==", and a two-byte tail gives three plus "=", so 5
  // bytes encode to 8 characters.
  if (i < bytes.size()) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kChars[v >> 18];
    out += kChars[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kChars[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Decodes "=XX" in either case and removes soft breaks. An '=' not followed by two hex digits, as
// in "a=zb", is copied as is, and an '=' at the very end is dropped.
std::string DecodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    // Soft line break (kept in the text by the line reader as "=\n").
    if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
      ++i;
      // CRLF, a lone CR or a lone LF after '=' are all removed.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    // "=C3=A9" yields the two bytes 0xC3 and 0xA9.
    if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (i + 1 == text.size()) {
      // A trailing soft break.
    } else {
      out += '=';
    }
  }
  return out;
}

// Produces "line N: NAME: reason", leaving out the name part when the property is empty.
std::string DescribeVCardSkip(const VCardSkip& skip) {
  std::string s = "line " + std::to_string(skip.line) + ": ";
  if (!skip.property.empty()) s += skip.property + ": ";
  return s + skip.reason;
}

// Runs a line-by-line state machine. inCard marks an open card, and cardBroken with cardFault
// keeps that card's first structural fault. strayRun limits reports of text between cards, and
// agentDepth hides nested AGENT cards. Over-long lines arrive flagged tooLong instead of ending
// the read.
VCardReadResult ReadVCards(std::string_view in) {
  VCardReadResult result;
  plat::ContentLineReader reader(in, kVCardMaxLineBytes);

  bool inCard = false, v21 = false, cardBroken = false, strayRun = false, cardFull = false;
  int cardLine = 0, agentDepth = 0;
  VCardSkip cardFault;
  std::vector<Prop> props;

  // Inside a card, only the first fault is kept and the whole card is marked to be skipped.
  // Outside a card, only the first line of a run of stray lines is reported, until the next BEGIN
  // clears strayRun.
  auto fail = [&](int line, const std::string& property, const std::string& reason) {
    if (inCard) {
      if (!cardBroken) cardFault = {line, property, reason};
      cardBroken = true;
    } else if (!strayRun) {
      strayRun = true;
      result.skipped.push_back({line, property, reason});
    }
  };
  // A broken card is reported once with its first fault; otherwise its properties are read, and a
  // CardError that escapes Read skips the card. inCard and props are cleared here, while
  // cardBroken is reset by the next BEGIN.
  auto finishCard = [&]() {
    if (cardBroken) {
      result.skipped.push_back(cardFault);
    } else {
      try {
        CardReader cardReader(v21);
        result.contacts.push_back(cardReader.Read(props, cardLine, result.dropped));
      } catch (const CardError& e) {
        result.skipped.push_back({e.line, e.property, e.reason});
      }
    }
    inCard = false;
    props.clear();
  };

  plat::UnfoldedLine line;
  std::string_view next;
  while (reader.Next(line)) {
    const int number = line.number;
    // Quoted-printable soft line breaks: "=" at the end joins the next line.
    if (IsQuotedPrintableLine(line.text)) {
      // A quoted-printable line ending in '=' takes in the next physical line. The '=' is removed
      // and the next line's leading blanks are dropped, repeating while lines still end in '='. A
      // too-long line is never extended.
      while (!line.tooLong && !line.text.empty() && line.text.back() == '=' && reader.PeekPhysical(next)) {
        line.text.pop_back();
        while (!next.empty() && (next[0] == ' ' || next[0] == '\t')) next.remove_prefix(1);
        reader.Append(line, next);
        reader.SkipPhysical();
      }
    }
    // 2.1 base64 blocks whose lines are not indented; they end at a blank line.
    if (IsBase64Line(line.text)) {
      // Lines are joined while they have no colon and pass LooksBase64, so a blank line or the
      // next property stops the join.
      while (reader.PeekPhysical(next) && next.find(':') == std::string_view::npos && LooksBase64(next)) {
        reader.Append(line, next);
        reader.SkipPhysical();
      }
    }
    const bool tooLong = line.tooLong;
    const std::string& text = line.text;
    // Only a name of up to 40 leading letters, digits and hyphens is recovered. Inside a card, a
    // named property is dropped and the card kept. A too-long BEGIN, END, nameless line or text
    // outside a card goes through fail, which breaks an open card.
    if (tooLong) {
      std::string name;
      for (char c : text.substr(0, 40)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') break;
        name += c;
      }
      name = plat::AsciiUpper(name);
      if (inCard && !name.empty() && name != "BEGIN" && name != "END") {
        result.dropped.push_back({number, name, "longer than 4 MB: left out, the card kept"});
      } else {
        fail(number, name, "line longer than 4 MB");
      }
      continue;
    }
    // Blank lines, including the one after a 2.1 base64 block, are ignored.
    if (plat::AsciiTrim(text).empty()) continue;
    Prop p;
    if (!ParseLine(text, p)) {
      // The leading letters, digits and hyphens, up to 30, serve as the property name in the
      // report.
      std::string lead;
      for (char c : text.substr(0, 30))
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-')
          lead += c;
        else
          break;
      fail(number, plat::AsciiUpper(lead), "malformed line");
      continue;
    }
    p.line = number;
    // The value is compared trimmed and upper-cased, so "BEGIN: vcard" also opens a card.
    const std::string value = plat::AsciiUpper(plat::AsciiTrim(p.value));
    if (p.name == "BEGIN" && value == "VCARD") {
      // A BEGIN inside an open card closes that card as broken. The missing END is reported at the
      // card's first line unless an earlier fault was recorded.
      if (inCard) {
        if (!cardBroken) cardFault = {cardLine, "VCARD", "missing END:VCARD"};
        cardBroken = true;
        finishCard();
      }
      inCard = true;
      strayRun = false;
      cardBroken = false;
      cardFull = false;
      cardLine = number;
      v21 = false;
      agentDepth = 0;
      continue;
    }
    // The nested card's BEGIN sits in AGENT's value. Each one raises agentDepth and each END:VCARD
    // lowers it first, so the outer card is not closed early.
    if (p.name == "AGENT" && value == "BEGIN:VCARD") {
      ++agentDepth;  // an embedded card (2.1): skipped with its lines
      continue;
    }
    if (p.name == "END" && value == "VCARD") {
      if (agentDepth > 0) {
        --agentDepth;
        continue;
      }
      if (!inCard) {
        fail(number, "END", "END:VCARD without BEGIN");
        continue;
      }
      finishCard();
      continue;
    }
    // This check comes before the agent check, so text between cards is reported even while
    // agentDepth is raised.
    if (!inCard) {
      fail(number, p.name, "text outside a card");
      continue;
    }
    if (agentDepth > 0) continue;
    if (p.name == "VERSION") {
      // Only an exact "2.1" sets v21; VERSION is consumed here and never reaches props.
      v21 = plat::AsciiTrim(p.value) == "2.1";
      continue;
    }
    // Past kVCardMaxProps, the first extra property is reported once in dropped and the rest are
    // discarded; the card itself is still read.
    if (props.size() >= kVCardMaxProps) {
      if (!cardFull) result.dropped.push_back({number, p.name, "more than 10000 properties: this one and the rest left out, the card kept"});
      cardFull = true;
      continue;
    }
    props.push_back(std::move(p));
  }
  // Input that ends inside a card skips it with a missing END fault, unless an earlier fault was
  // already recorded.
  if (inCard) {
    if (!cardBroken) cardFault = {cardLine, "VCARD", "missing END:VCARD"};
    cardBroken = true;
    finishCard();
  }
  // Counts physical lines, so folded and joined lines count separately.
  result.lines = reader.PhysicalLines();
  return result;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// Appends one card per Write call to the public out buffer, which WriteVCards moves away at the
// end. version_ selects the version line, the TYPE syntax, the date layout, the anniversary name,
// the photo syntax and whether values go through Prop21.
class CardWriter {
 public:
  explicit CardWriter(VCardVersion version) : version_(version) {}

  std::string out;

  void Line(const std::string& text) { plat::AppendFoldedLine(out, text); }

  // Converts to UTF-8 and escapes each component before Structured joins the components with
  // separators.
  static std::string Escape(const std::u16string& value) { return plat::EscapeText(plat::ToUtf8(value)); }

  // 2.1: values with line breaks or non-ASCII text go quoted-printable.
  void Prop21(const std::string& head, const std::string& utf8) {
    // Printable values, tab included, are written as is. Any byte from 0x80 up, CR, LF or '='
    // switches the whole value to quoted-printable.
    bool plain = true;
    for (char c : utf8)
      if (static_cast<unsigned char>(c) >= 0x80 || c == '\n' || c == '\r' || c == '=') plain = false;
    if (plain) {
      Line(head + ":" + utf8);
      return;
    }
    std::string qp;
    // Starts past the head's length to leave room for the CHARSET and ENCODING parameters written
    // before the first segment.
    std::size_t lineLen = head.size() + 50;
    // A blank next to a soft break is written as "=20": readers drop trailing
    // blanks, and a line that starts with one reads as a folded continuation.
    auto put = [&](std::string piece) {
      // A piece that would pass 73 characters first gets a soft break, so an escape like "=C3" is
      // never split: at lineLen 71 it moves to the next line.
      if (lineLen + piece.size() > 73) {
        if (!qp.empty() && qp.back() == ' ') {
          qp.pop_back();
          qp += "=20";
        }
        qp += "=\r\n";
        lineLen = 0;
        if (piece == " ") piece = "=20";
      }
      qp += piece;
      lineLen += piece.size();
    };
    for (char c : utf8) {
      const unsigned char u = static_cast<unsigned char>(c);
      // Control bytes below 0x20, bytes from 0x80 up and '=' become "=XX", so UTF-8 "é" is written
      // as "=C3=A9".
      if (u >= 0x80 || u < 0x20 || c == '=') {
        char buf[4];
        std::snprintf(buf, sizeof buf, "=%02X", u);
        put(buf);
      } else {
        put(std::string(1, c));
      }
    }
    // Appended directly to out and not through Line, since the soft breaks already divide the
    // value into lines.
    out += head + ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + qp + "\r\n";
  }

  // Empty values are skipped; any other value is written as a one-part structured value.
  void Text(const std::string& head, const std::u16string& value) {
    if (value.empty()) return;
    Structured(head, {value});
  }

  // Parts are escaped and joined with sep, which is ';' by default and ',' for CATEGORIES. Empty
  // parts are still written, so N always has five.
  void Structured(const std::string& head, const std::vector<std::u16string>& parts, char sep = ';') {
    std::string v;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i) v += sep;
      v += Escape(parts[i]);
    }
    if (version_ == VCardVersion::k21)
      Prop21(head, v);
    else
      Line(head + ":" + v);
  }

  // For {"cell", "voice"}, 2.1 writes ";CELL;VOICE", 3.0 writes ";TYPE=CELL,VOICE" and 4.0 writes
  // ";TYPE=cell,voice".
  std::string Type(std::initializer_list<const char*> types) const {
    std::string s;
    for (const char* t : types) {
      if (version_ == VCardVersion::k21) {
        s += ";";
        s += plat::AsciiUpper(t);
      } else {
        s += s.empty() ? ";TYPE=" : ",";
        s += version_ == VCardVersion::k40 ? plat::AsciiLower(t) : plat::AsciiUpper(t);
      }
    }
    return s;
  }

  // Year 1604, the reader's no-year marker, becomes "--MMDD" only in 4.0. 3.0 uses YYYY-MM-DD and
  // the others YYYYMMDD, and Date reads each form back.
  static std::string DateText(const plat::LocalTime& d, VCardVersion version) {
    char buf[16];
    if (d.year == 1604 && version == VCardVersion::k40)
      std::snprintf(buf, sizeof buf, "--%02d%02d", d.month, d.day);
    else if (version == VCardVersion::k30)
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    else
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
    return buf;
  }

  void Write(const VCardContact& c) {
    Line("BEGIN:VCARD");
    Line(version_ == VCardVersion::k21   ? "VERSION:2.1"
         : version_ == VCardVersion::k30 ? "VERSION:3.0"
                                         : "VERSION:4.0");
    // N is written even when all five parts are empty. FN joins title, first, middle and last name
    // and suffix with spaces, falls back to file-as and then company, and is written even if still
    // empty.
    Structured("N", {c.lastName, c.firstName, c.middleName, c.title, c.suffix});
    std::u16string fn;
    for (const std::u16string* part : {&c.title, &c.firstName, &c.middleName, &c.lastName, &c.suffix}) {
      if (part->empty()) continue;
      if (!fn.empty()) fn += u' ';
      fn += *part;
    }
    if (fn.empty()) fn = c.fileAs.empty() ? c.company : c.fileAs;
    Structured("FN", {fn});
    Text("X-DAYMIRE-FILE-AS", c.fileAs);
    Text("NICKNAME", c.nickname);
    if (!c.company.empty() || !c.department.empty()) Structured("ORG", {c.company, c.department});
    Text("TITLE", c.jobTitle);
    Text("X-DAYMIRE-OFFICE", c.officeLocation);
    Text("X-DAYMIRE-MANAGER", c.manager);
    Text("X-DAYMIRE-ASSISTANT", c.assistant);
    // Each slot's types lead Phone back to the same slot. For example, work plus fax returns to
    // work fax, home plus fax to home fax, and x-radio, x-company and x-assistant to their own
    // fields.
    struct Tel {
      const std::u16string* value;
      std::string type;
    } tels[] = {
        {&c.mobile, Type({"cell", "voice"})},  {&c.work, Type({"work", "voice"})},
        {&c.work2, Type({"work", "voice"})},   {&c.home, Type({"home", "voice"})},
        {&c.home2, Type({"home", "voice"})},   {&c.workFax, Type({"work", "fax"})},
        {&c.homeFax, Type({"home", "fax"})},   {&c.pager, Type({"pager"})},
        {&c.car, Type({"car", "voice"})},      {&c.radio, Type({"x-radio"})},
        {&c.companyMain, Type({"x-company"})}, {&c.assistantPhone, Type({"x-assistant"})},
    };
    for (const Tel& t : tels)
      if (!t.value->empty()) Structured("TEL" + t.type, {*t.value});
    for (const std::u16string& e : c.email)
      if (!e.empty()) Structured("EMAIL" + Type({"internet"}), {e});
    for (const std::u16string& m : c.im)
      if (!m.empty()) Structured("IMPP", {m});
    Text("X-DAYMIRE-SMS", c.textMessage);
    Text("X-DAYMIRE-MMS", c.multimediaMessage);
    Text("URL", c.webPage);
    // Post box and extended parts are written empty, so the reader's join of the first three parts
    // gives back street alone. Other carries no type and returns to the other slot.
    struct Adr {
      const VCardAddress* a;
      std::string type;
    } adrs[] = {{&c.homeAddress, Type({"home"})}, {&c.workAddress, Type({"work"})}, {&c.otherAddress, ""}};
    for (const Adr& a : adrs)
      if (!a.a->Empty())
        Structured("ADR" + a.type,
                   {u"", u"", a.a->street, a.a->city, a.a->region, a.a->postalCode, a.a->country});
    if (c.birthday) Line("BDAY:" + DateText(*c.birthday, version_));
    // 2.1 and 3.0 get X-ANNIVERSARY, which the reader's X- ANNIVERSARY rule reads back.
    if (c.anniversary)
      Line(std::string(version_ == VCardVersion::k40 ? "ANNIVERSARY:" : "X-ANNIVERSARY:") +
           DateText(*c.anniversary, version_));
    if (!c.categories.empty()) Structured("CATEGORIES", c.categories, ',');
    Text("NOTE", c.notes);
    // UID goes through Line in every version and is never quoted-printable.
    if (!c.uid.empty()) Line("UID:" + Escape(plat::FromUtf8(c.uid)));
    if (!c.photo.empty()) {
      // An unknown photo type is written as JPEG. After a 2.1 block the blank line stops the
      // reader's join of unindented base64 lines.
      const std::string type = c.photoType.empty() ? "JPEG" : c.photoType;
      const std::string data = EncodeBase64(c.photo);
      if (version_ == VCardVersion::k40) {
        Line("PHOTO:data:image/" + plat::AsciiLower(type) + ";base64," + data);
      } else if (version_ == VCardVersion::k30) {
        Line("PHOTO;ENCODING=b;TYPE=" + type + ":" + data);
      } else {
        Line("PHOTO;ENCODING=BASE64;TYPE=" + type + ":" + data);
        out += "\r\n";  // a 2.1 base64 block ends with a blank line
      }
    }
    Line("END:VCARD");
  }

 private:
  VCardVersion version_;
};

}  // namespace

// Contacts are written in order into one buffer; an empty list gives an empty string.
std::string WriteVCards(const std::vector<VCardContact>& contacts, VCardVersion version) {
  CardWriter writer(version);
  for (const VCardContact& c : contacts) writer.Write(c);
  return std::move(writer.out);
}

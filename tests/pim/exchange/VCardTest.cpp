#include <gtest/gtest.h>

#include "pim/exchange/VCard.h"
#include "platform/text/Utf.h"

namespace {

const VCardContact& Only(const VCardReadResult& r) {
  EXPECT_EQ(r.contacts.size(), 1u);
  for (const VCardSkip& s : r.skipped) ADD_FAILURE() << DescribeVCardSkip(s);
  static VCardContact empty;
  return r.contacts.empty() ? empty : r.contacts[0];
}

// One small picture (a 1x1 GIF) in base64.
const char* kGifBase64 = "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";

TEST(VCardTest, Version21QuotedPrintableAndBareTypes) {
  const std::string text =
      "BEGIN:VCARD\r\nVERSION:2.1\r\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;Dr.;\r\n"
      "FN:Juergen Mueller\r\n"
      "ORG:Acme;Research\r\nTITLE:Chemist\r\n"
      "TEL;WORK;VOICE:+49 30 1\r\nTEL;WORK:+49 30 2\r\nTEL;WORK:+49 30 3\r\n"
      "TEL;HOME;FAX:+49 30 4\r\nTEL;CELL:+49 170 5\r\nTEL;PAGER:6\r\nTEL;CAR:7\r\nTEL:8\r\n"
      "EMAIL;INTERNET:a@x.de\r\nEMAIL;INTERNET;PREF:b@x.de\r\n"
      "ADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 1=0D=0A=\r\n"
      "Hinterhaus;Berlin;;10115;Germany\r\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE:first line=0D=0Asecond =\r\n"
      "line\r\n"
      "NOTE;CHARSET=ISO-8859-1:caf\xE9\r\n"
      "BDAY:19700412\r\n"
      "PHOTO;ENCODING=BASE64;TYPE=GIF:\r\n"
      "    R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAA\r\n"
      "    AAABAAEAAAICRAEAOw==\r\n"
      "\r\n"
      "END:VCARD\r\n";
  VCardReadResult r = ReadVCards(text);
  const VCardContact& c = Only(r);
  EXPECT_EQ(c.lastName, u"Müller");
  EXPECT_EQ(c.firstName, u"Jürgen");
  EXPECT_EQ(c.title, u"Dr.");
  EXPECT_EQ(c.fileAs, u"Müller, Jürgen");
  EXPECT_EQ(c.company, u"Acme");
  EXPECT_EQ(c.department, u"Research");
  EXPECT_EQ(c.jobTitle, u"Chemist");
  EXPECT_EQ(c.work, u"+49 30 1");
  EXPECT_EQ(c.work2, u"+49 30 2");
  EXPECT_EQ(c.homeFax, u"+49 30 4");
  EXPECT_EQ(c.mobile, u"+49 170 5");
  EXPECT_EQ(c.pager, u"6");
  EXPECT_EQ(c.car, u"7");
  EXPECT_EQ(c.home, u"8");           // a plain number takes the first free voice field
  ASSERT_EQ(c.unplaced.size(), 1u);  // the third work number has no field
  EXPECT_EQ(c.unplaced[0], u"TEL: +49 30 3");
  EXPECT_EQ(c.email[0], u"b@x.de");  // the preferred address first
  EXPECT_EQ(c.email[1], u"a@x.de");
  EXPECT_EQ(c.homeAddress.street, u"Hauptstraße 1\r\nHinterhaus");
  EXPECT_EQ(c.homeAddress.city, u"Berlin");
  EXPECT_EQ(c.homeAddress.postalCode, u"10115");
  EXPECT_EQ(c.homeAddress.country, u"Germany");
  EXPECT_EQ(c.notes, u"first line\r\nsecond line\ncafé");
  ASSERT_TRUE(c.birthday);
  EXPECT_EQ(c.birthday->year, 1970);
  EXPECT_EQ(c.birthday->month, 4);
  EXPECT_EQ(c.birthday->day, 12);
  EXPECT_EQ(c.photo, DecodeBase64(kGifBase64));
  EXPECT_EQ(c.photoType, "GIF");
}

TEST(VCardTest, Version30EscapesFoldingAndGroups) {
  const std::string text = std::string(
                               "BEGIN:VCARD\nVERSION:3.0\nN:O\\;Neil;Ann\\, Marie;;;Jr.\nFN:Ann O'Neil\n"
                               "NICKNAME:Annie,AM\nitem1.TEL;TYPE=WORK,FAX:111\nitem1.X-ABLabel:fax\n"
                               "TEL;TYPE=\"home,voice\":222\nTEL;type=CELL;type=pref:333\n"
                               "EMAIL;TYPE=INTERNET:ann@example.com\nX-JABBER:ann@chat.example.com\n"
                               "URL:http://example.com/~ann\n"
                               "ADR;TYPE=WORK:;Suite 5;1 Main St;Springfield;IL;62701;USA\n"
                               "ADR;TYPE=POSTAL:;;PO 9;Shelbyville;;;\n"
                               "NOTE:Line one\\nLine two\\, with comma\\; and semicolon\\\\ back\n"
                               "  slash folded\n"
                               "CATEGORIES:Friends,Work\\,Old,friends\n"
                               "BDAY:1980-02-29\nX-ANNIVERSARY:2005-06-18\nX-OTHER-FILE-AS:O'Neil Ann\n"
                               "PHOTO;ENCODING=b;TYPE=JPEG:") +
                           kGifBase64 + "\nUID:card-1\nEND:VCARD\n";
  VCardReadResult r = ReadVCards(text);
  const VCardContact& c = Only(r);
  EXPECT_EQ(c.lastName, u"O;Neil");
  EXPECT_EQ(c.firstName, u"Ann, Marie");
  EXPECT_EQ(c.suffix, u"Jr.");
  EXPECT_EQ(c.fileAs, u"O'Neil Ann");
  EXPECT_EQ(c.nickname, u"Annie");
  EXPECT_EQ(c.workFax, u"111");
  EXPECT_EQ(c.home, u"222");
  EXPECT_EQ(c.mobile, u"333");
  EXPECT_EQ(c.email[0], u"ann@example.com");
  EXPECT_EQ(c.im[0], u"ann@chat.example.com");
  EXPECT_EQ(c.webPage, u"http://example.com/~ann");
  EXPECT_EQ(c.workAddress.street, u"Suite 5\n1 Main St");
  EXPECT_EQ(c.workAddress.region, u"IL");
  EXPECT_EQ(c.otherAddress.street, u"PO 9");
  EXPECT_EQ(c.otherAddress.city, u"Shelbyville");
  EXPECT_EQ(c.notes, u"Line one\nLine two, with comma; and semicolon\\ back slash folded");
  EXPECT_EQ(c.categories, (std::vector<std::u16string>{u"Friends", u"Work,Old"}));
  EXPECT_EQ(c.birthday->month, 2);
  EXPECT_EQ(c.birthday->day, 29);
  EXPECT_EQ(c.anniversary->year, 2005);
  EXPECT_EQ(c.uid, "card-1");
  // The magic bytes win over a wrong TYPE.
  EXPECT_EQ(c.photoType, "GIF");
  EXPECT_FALSE(c.photo.empty());
}

TEST(VCardTest, Version40DataUriAndYearlessDates) {
  const std::string text =
      std::string(
          "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bo Lee\r\nTEL;VALUE=uri;TYPE=\"voice,cell\":tel:+1-555\r\n"
          "EMAIL;PREF=1:bo@example.org\r\nIMPP:xmpp:bo@example.org\r\n"
          "BDAY:--0415\r\nANNIVERSARY:20100101T000000Z\r\n"
          "PHOTO:data:image/gif;base64,") +
      kGifBase64 + "\r\nEND:VCARD\r\n";
  const VCardReadResult r = ReadVCards(text);
  const VCardContact& c = Only(r);
  EXPECT_EQ(c.firstName, u"Bo");
  EXPECT_EQ(c.lastName, u"Lee");
  EXPECT_EQ(c.fileAs, u"Bo Lee");
  EXPECT_EQ(c.mobile, u"+1-555");
  EXPECT_EQ(c.im[0], u"xmpp:bo@example.org");
  EXPECT_EQ(c.birthday->year, 1604);
  EXPECT_EQ(c.birthday->month, 4);
  EXPECT_EQ(c.anniversary->year, 2010);
  EXPECT_EQ(c.photo, DecodeBase64(kGifBase64));
}

TEST(VCardTest, AHugeLineDropsOnlyItsProperty) {
  const std::string good = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Good\r\nEND:VCARD\r\n";
  const std::string huge =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kept\r\nNOTE:" + std::string(5 << 20, 'n') + "\r\nEND:VCARD\r\n";
  const VCardReadResult r = ReadVCards(good + huge + good);
  ASSERT_EQ(r.contacts.size(), 3u);
  EXPECT_TRUE(r.skipped.empty());
  EXPECT_EQ(r.contacts[1].fileAs, u"Kept");
  EXPECT_TRUE(r.contacts[1].notes.empty());
  ASSERT_EQ(r.dropped.size(), 1u);
  EXPECT_EQ(r.dropped[0].line, 8);
  EXPECT_EQ(r.dropped[0].property, "NOTE");
  EXPECT_NE(r.dropped[0].reason.find("longer than 4 MB"), std::string::npos) << r.dropped[0].reason;
}

TEST(VCardTest, BrokenCardsAreSkippedWithReasons) {
  const std::string good = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Good\r\nEND:VCARD\r\n";
  struct Case {
    const char* name;
    std::string bad;
    int line;  // counted from the start of the bad card at line 5
    const char* property;
    const char* reasonPart;
  } cases[] = {
      {"missing END", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bad\r\n", 5, "VCARD", "missing END"},
      {"malformed", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN Bad\r\nEND:VCARD\r\n", 7, "FN", "malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VCardReadResult r = ReadVCards(good + c.bad + good);
    EXPECT_EQ(r.contacts.size(), 2u);
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(r.skipped[0].line, c.line) << DescribeVCardSkip(r.skipped[0]);
    EXPECT_EQ(r.skipped[0].property, c.property) << DescribeVCardSkip(r.skipped[0]);
    EXPECT_NE(r.skipped[0].reason.find(c.reasonPart), std::string::npos) << DescribeVCardSkip(r.skipped[0]);
  }
  // A 2.1 card without CHARSET in another code page reads as windows-1252.
  const VCardReadResult latinRead = ReadVCards("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Jos\xE9\r\nEND:VCARD\r\n");
  const VCardContact& latin = Only(latinRead);
  EXPECT_EQ(latin.fileAs, u"José");
  // Every prefix of a card reads without harm.
  const std::string card = good;
  for (std::size_t n = 0; n <= card.size(); ++n) ReadVCards(std::string_view(card).substr(0, n));
}

// A property that cannot be read is left out; the card keeps the rest.
TEST(VCardTest, ABadPropertyDropsOnlyItself) {
  std::string many;
  for (int i = 0; i < 10005; ++i) many += "X-FILL:" + std::to_string(i) + "\r\n";
  struct Case {
    const char* name;
    std::string version;
    std::string bad;  // at line 4
    int line;
    const char* property;
    const char* reasonPart;
  } cases[] = {
      {"bad base64", "3.0", "PHOTO;ENCODING=b;TYPE=JPEG:!!!!not base64 $$$\r\n", 4, "PHOTO", "base64"},
      {"bad data URI", "4.0", "PHOTO:data:image/png;base64,@@@\r\n", 4, "PHOTO", "base64"},
      {"NUL in NOTE", "3.0", std::string("NOTE:A\0B\r\n", 10), 4, "NOTE", "NUL"},
      {"NUL in FN", "3.0", std::string("FN:A\0B\r\n", 8), 4, "FN", "NUL"},
      {"invalid UTF-8", "3.0", "NOTE:caf\xC3\r\n", 4, "NOTE", "UTF-8"},
      {"unknown charset", "2.1", "NOTE;CHARSET=KLINGON:x\r\n", 4, "NOTE", "charset"},
      {"bad date", "3.0", "BDAY:1999-02-30\r\n", 4, "BDAY", "invalid date"},
      // N and 9,999 fillers make the 10,000 kept: filler 9,999 (from 0) is the first left out.
      {"too many properties", "3.0", many, 4 + 9999, "X-FILL", "more than 10000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string card = "BEGIN:VCARD\r\nVERSION:" + c.version + "\r\nN:Photo;Bad\r\n" + c.bad +
                             "EMAIL:bad@example.org\r\nEND:VCARD\r\n";
    const VCardReadResult r = ReadVCards(card);
    EXPECT_TRUE(r.skipped.empty());
    const VCardContact& kept = Only(r);
    EXPECT_EQ(kept.lastName, u"Photo");
    EXPECT_TRUE(kept.photo.empty());
    EXPECT_TRUE(kept.notes.empty());
    ASSERT_EQ(r.dropped.size(), 1u);
    EXPECT_EQ(r.dropped[0].line, c.line) << DescribeVCardSkip(r.dropped[0]);
    EXPECT_EQ(r.dropped[0].property, c.property) << DescribeVCardSkip(r.dropped[0]);
    EXPECT_NE(r.dropped[0].reason.find(c.reasonPart), std::string::npos) << DescribeVCardSkip(r.dropped[0]);
  }
}

TEST(VCardTest, Base64AndQuotedPrintableHelpers) {
  for (std::string bytes : {std::string(""), std::string("a"), std::string("ab"), std::string("abc"),
                            std::string("\0\xFF\x10 x", 5)}) {
    bool ok = false;
    EXPECT_EQ(DecodeBase64(EncodeBase64(bytes), &ok), bytes);
    EXPECT_TRUE(ok);
  }
  bool ok = true;
  DecodeBase64("QQ=Q", &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(DecodeQuotedPrintable("a=3Db=C3=A9=ZZ="), "a=b\xC3\xA9=ZZ");
}

VCardContact FullContact() {
  VCardContact c;
  c.uid = "uid-42";
  c.fileAs = u"Ström, Åsa";
  c.title = u"Dr.";
  c.firstName = u"Åsa";
  c.middleName = u"K";
  c.lastName = u"Ström";
  c.suffix = u"PhD";
  c.nickname = u"Ace";
  c.company = u"Widgets; Inc";
  c.department = u"R&D, Lab 2";
  c.jobTitle = u"Lead";
  c.officeLocation = u"B-12";
  c.manager = u"Kim";
  c.assistant = u"Lou";
  c.email[0] = u"a@x.se";
  c.email[1] = u"b@x.se";
  c.email[2] = u"c@x.se";
  c.im[0] = u"xmpp:asa@x.se";
  c.webPage = u"https://x.se/asa";
  c.textMessage = u"+46 70 1";
  c.multimediaMessage = u"+46 70 2";
  c.mobile = u"1";
  c.work = u"2";
  c.work2 = u"3";
  c.home = u"4";
  c.home2 = u"5";
  c.workFax = u"6";
  c.homeFax = u"7";
  c.pager = u"8";
  c.car = u"9";
  c.radio = u"10";
  c.companyMain = u"11";
  c.assistantPhone = u"12";
  c.homeAddress = {u"Storgatan 1\nLgh 3", u"Göteborg", u"VG", u"411 01", u"Sverige"};
  c.workAddress = {u"Industriv. 2", u"Mölndal", u"", u"431 30", u"Sverige"};
  c.otherAddress = {u"Stuga", u"Åre", u"", u"", u""};
  plat::LocalTime b;
  b.year = 1980;
  b.month = 2;
  b.day = 29;
  b.dayOfWeek = plat::DayOfWeek(1980, 2, 29);
  c.birthday = b;
  plat::LocalTime a;
  a.year = 2004;
  a.month = 7;
  a.day = 3;
  a.dayOfWeek = plat::DayOfWeek(2004, 7, 3);
  c.anniversary = a;
  c.categories = {u"Family", u"A,B"};
  c.notes = u"Line 1\nLine 2; with = and \\ and a long tail " + std::u16string(100, u'x');
  c.photo = DecodeBase64(kGifBase64);
  c.photoType = "GIF";
  return c;
}

TEST(VCardTest, RoundTripInEveryVersion) {
  std::vector<VCardContact> contacts = {FullContact(), VCardContact{}};
  contacts[1].fileAs = u"Only Name";
  contacts[1].firstName = u"Only";
  contacts[1].lastName = u"Name";
  for (VCardVersion v : {VCardVersion::k21, VCardVersion::k30, VCardVersion::k40}) {
    SCOPED_TRACE(static_cast<int>(v));
    const std::string text = WriteVCards(contacts, v);
    VCardReadResult r = ReadVCards(text);
    ASSERT_EQ(r.contacts.size(), 2u);
    for (const VCardSkip& s : r.skipped) ADD_FAILURE() << DescribeVCardSkip(s);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
      VCardContact back = r.contacts[i];
      back.line = 0;
      EXPECT_EQ(back, contacts[i]) << text;
    }
    // Written again, the text is the same.
    std::vector<VCardContact> again = r.contacts;
    EXPECT_EQ(WriteVCards(again, v), text);
  }
}

}  // namespace

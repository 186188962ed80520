/*
 * Reads the update server's "key=value" text into the three sections of CVersionInfo, then turns
 * each section's stored strings into checked values. LoadFromText only stores trimmed strings.
 * Derive must run afterwards, because DecideUpdate reads only the derived fields and the problems
 * list. DecideUpdate picks the "Usn" or the "Rel" section and walks a fixed order of checks to a
 * single verdict.
 */
#include "integration/VersionInfo.h"

#include <limits>

#include "base/Version.h"
#include "platform/digest/Sha256.h"
#include "platform/text/Utf.h"
#include "platform/time/Time.h"

namespace {

// Only A to Z are folded, so any other character must match exactly.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// The carriage return is stripped only at the end, which removes the "\r" that "\r\n" line ends
// leave after the text is split on "\n".
std::u16string Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r')) s.remove_suffix(1);
  return std::u16string(s);
}

// A whole decimal number of at most max; false for anything else.
bool ReadNumber(std::u16string_view text, std::uint64_t max, std::uint64_t& out) {
  // With at most nineteen digits, v stays below 10^19, which fits in 64 bits, so the loop cannot
  // overflow before the max check. A sign, a blank or an empty text fails.
  if (text.empty() || text.size() > 19) return false;
  std::uint64_t v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - u'0');
  }
  if (v > max) return false;
  out = v;
  return true;
}

constexpr std::uint64_t kMaxSize = 999999999;
constexpr std::uint64_t kMaxEna = 999;

// Every derived field is reset first, so running Derive again gives the same result and does not
// add each problem twice.
void DeriveSection(CVersionInfo::Section& s, double today) {
  s.problems.clear();
  s.version = {};
  s.enabled = 0;
  s.enaSound = true;
  s.sizeBytes = 0;
  s.releaseDate = 0;

  std::uint64_t n = 0;
  if (!s.ena.empty()) {
    // A bad "Ena" leaves enabled at 0 but clears enaSound, and DecideUpdate checks enaSound before
    // it checks enabled.
    if (ReadNumber(s.ena, kMaxEna, n)) s.enabled = static_cast<int>(n);
    else {
      s.enaSound = false;
      s.problems.push_back("Ena is not a number from 0 to 999");
    }
  }

  // Version: exactly three decimal numbers.
  {
    int parts[3] = {0, 0, 0};
    std::size_t count = 0, start = 0;
    bool ok = !s.ver.empty();
    while (ok) {
      const std::size_t dot = s.ver.find(u'.', start);
      const std::u16string_view part =
          std::u16string_view(s.ver).substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start);
      ok = count < 3 && ReadNumber(part, static_cast<std::uint64_t>(std::numeric_limits<int>::max()), n);
      if (ok) parts[count++] = static_cast<int>(n);
      if (dot == std::u16string::npos) break;
      start = dot + 1;
    }
    // An empty "Ver" is a problem only when the section is enabled, so an absent, disabled section
    // stays sound.
    if (ok && count == 3) s.version = {parts[0], parts[1], parts[2]};
    else if (!s.ver.empty() || s.enabled) s.problems.push_back("Ver is not major.minor.build");
  }

  // Date: MMDDYYYY naming a real day; a shorter text gives today.
  if (s.date.size() >= 8) {
    std::uint64_t month = 0, day = 0, year = 0;
    const std::u16string_view d(s.date);
    plat::LocalTime t;
    double ole = 0;
    // The text splits into two digits, two digits and the rest, which may be up to seven
    // characters but must read as at most 9999. For example, "02292024" gives month 2, day 29,
    // year 2024. Whether that day exists is left to plat::ToOleDate, and years before 1980 are
    // refused here.
    bool ok = d.size() <= 11 && ReadNumber(d.substr(0, 2), 99, month) && ReadNumber(d.substr(2, 2), 99, day) &&
              ReadNumber(d.substr(4), 9999, year);
    if (ok) {
      t.year = static_cast<int>(year);
      t.month = static_cast<int>(month);
      t.day = static_cast<int>(day);
      ok = year >= 1980 && plat::ToOleDate(t, ole);
    }
    if (ok) s.releaseDate = ole;
    else s.problems.push_back("Date is not a day (MMDDYYYY)");
  } else {
    // A date shorter than eight characters, including an absent one, is not a problem and takes
    // today.
    s.releaseDate = today;
  }

  if (!s.size.empty()) {
    // Zero is refused, so sizeBytes stays 0 only when the size is absent or bad.
    if (ReadNumber(s.size, kMaxSize, n) && n > 0) s.sizeBytes = n;
    else s.problems.push_back("Size is not a number from 1 to 999999999");
  }
  if (!s.hash.empty() && !plat::digest::IsSha256Hex(plat::ToUtf8(s.hash)))
    s.problems.push_back("Hash is not a SHA-256 digest");
}

}  // namespace

ProgramVersion CurrentProgramVersion() { return {kVersionMajor, kVersionMinor, kVersionBuild}; }

CVersionInfo::CVersionInfo() {
  sections_[0].prefix = u"Rel";
  sections_[1].prefix = u"Dev";
  sections_[2].prefix = u"Usn";
}

const CVersionInfo::Section* CVersionInfo::Find(std::u16string_view prefix) const {
  for (const Section& s : sections_) {
    if (EqualNoCase(s.prefix, prefix)) return &s;
  }
  return nullptr;
}

bool CVersionInfo::LoadFromText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const std::u16string text = plat::FromUtf8(bytes);
  bool sawKey = false;
  std::size_t start = 0;
  // The <= test lets a last line without a newline be read. A text that ends in "\n" then yields
  // one empty line, which has no "=" and is skipped.
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view line = std::u16string_view(text).substr(start, end - start);
    start = end + 1;
    const std::size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    const std::u16string key = Trim(line.substr(0, eq));
    std::u16string value = Trim(line.substr(eq + 1));
    const std::size_t dot = key.find(u'.');
    if (dot == std::u16string::npos) continue;
    // Find points into this object's own sections_, so dropping const is allowed in this non-const
    // method. "REL.ver" and "rel.Ver" fill the same field, and a repeated key overwrites the
    // earlier value.
    Section* s = const_cast<Section*>(Find(std::u16string_view(key).substr(0, dot)));
    if (!s) continue;
    const std::u16string_view name = std::u16string_view(key).substr(dot + 1);
    if (EqualNoCase(name, u"Ver")) s->ver = value;
    else if (EqualNoCase(name, u"File")) s->file = value;
    else if (EqualNoCase(name, u"Date")) s->date = value;
    else if (EqualNoCase(name, u"NoteURL")) s->noteUrl = value;
    else if (EqualNoCase(name, u"Note")) {
      // The search resumes after the inserted line feed, so "a||||b" becomes "a\n\nb".
      for (std::size_t at = value.find(u"||"); at != std::u16string::npos; at = value.find(u"||", at + 1))
        value.replace(at, 2, u"\n");
      s->note = value;
    } else if (EqualNoCase(name, u"Ena")) s->ena = value;
    else if (EqualNoCase(name, u"Size")) s->size = value;
    else if (EqualNoCase(name, u"Hash")) s->hash = value;
    else continue;
    // Only a known section with a known key name counts, so a text made only of other "a.b=c"
    // lines still returns false.
    sawKey = true;
  }
  return sawKey;
}

void CVersionInfo::Derive(double today) {
  for (Section& s : sections_) DeriveSection(s, today);
}

UpdateDecision DecideUpdate(const CVersionInfo& info, bool policyAllows, ProgramVersion current) {
  UpdateDecision d;
  // "Usn" needs "Ena" of exactly 1; a sound "Usn" with "Ena" 2 still yields "Rel". Because
  // enaSound is checked first, "Ena=x" gives kInvalid, while "Ena=0" with a broken "Ver" gives
  // kNotEnabled.
  const bool usn = policyAllows && info.Usn().enabled == 1 && info.Usn().Sound();
  d.section = usn ? &info.Usn() : &info.Rel();
  const CVersionInfo::Section& s = *d.section;
  // "Ena" 0 offers nothing, whatever the rest of the section says.
  if (!s.enaSound) d.verdict = UpdateVerdict::kInvalid;
  else if (s.enabled == 0) d.verdict = UpdateVerdict::kNotEnabled;
  else if (!s.Sound()) d.verdict = UpdateVerdict::kInvalid;
  else if (s.version <= current) d.verdict = UpdateVerdict::kUpToDate;
  else if (!s.HasPackage()) d.verdict = UpdateVerdict::kNoPackage;
  else d.verdict = UpdateVerdict::kOffer;
  // Against current 2.9.0, an offered 3.0.0 sets this flag, but 2.10.0 does not.
  d.majorUpgrade = d.verdict == UpdateVerdict::kOffer && s.version.major > current.major;
  return d;
}

const char* UpdateVerdictName(UpdateVerdict verdict) {
  switch (verdict) {
    case UpdateVerdict::kNotEnabled: return "not-enabled";
    case UpdateVerdict::kInvalid: return "invalid";
    case UpdateVerdict::kUpToDate: return "up-to-date";
    case UpdateVerdict::kNoPackage: return "no-package";
    case UpdateVerdict::kOffer: return "offer";
  }
  return "?";
}

/*
 * Keeps an ordered list of option objects and moves their values to and from one "key=value" file,
 * guarding the values with a reader-writer lock. Load resets every option and decodes the bytes
 * (DecodeFile). It splits them into trimmed pairs (ForEachLine), finds each key case-insensitively
 * and hands the unescaped text to the option, counting failures in rejected_. After every load or
 * save, RememberBase records the bytes and each option's file value. Save uses that record to take
 * in outside edits, moves an unreadable file aside, then writes SaveToBytes output atomically.
 * SetPath must come first; damaged_ is raised by loading and cleared by SetPath and by a
 * successful Save.
 */
#include "settings/OptionStore.h"

#include <algorithm>
#include <mutex>

#include "base/Language.h"
#include "base/Log.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"

namespace {

// Only space and tab count as blanks; CR and LF are line breaks handled by ForEachLine.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

// Two bytes per unit, low byte first: 0x41 0x00 gives u'A'. An odd final byte is dropped by the
// size/2, which DecodeFile reports through `whole`.
std::u16string FromUtf16Le(std::string_view bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return out;
}

// As FromUtf16Le with the high byte first: 0x00 0x41 gives u'A'.
std::u16string FromUtf16Be(std::string_view bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                   static_cast<unsigned char>(bytes[2 * i + 1]));
  return out;
}

// Decodes file bytes: UTF-16LE with or without the mark (the file's own form),
// UTF-16BE with its mark, UTF-8 with or without its mark. `whole` is cleared
// when bytes had to be dropped (an odd byte at the end of a UTF-16 text).
std::u16string DecodeFile(std::string_view bytes, bool& whole) {
  whole = true;
  auto u = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && u(0) == 0xFF && u(1) == 0xFE) {
    // The two-byte mark keeps the parity, so an odd total means an odd count after the mark too.
    whole = bytes.size() % 2 == 0;
    return FromUtf16Le(bytes.substr(2));
  }
  if (bytes.size() >= 2 && u(0) == 0xFE && u(1) == 0xFF) {
    whole = bytes.size() % 2 == 0;
    return FromUtf16Be(bytes.substr(2));
  }
  if (bytes.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) return plat::FromUtf8(bytes.substr(3));
  // No mark: UTF-16LE when most odd bytes are zero (ASCII keys), else UTF-8.
  size_t pairs = bytes.size() / 2, zeroHigh = 0;
  // Counts pairs whose second byte is zero and first is not. Example: "a=1\r\n" in UTF-16LE is 10
  // bytes and 5 counted pairs, and 10 > 5 picks UTF-16LE. The same text in UTF-8 is 5 bytes with 2
  // pairs, and the second byte '=' is not zero, so none count and UTF-8 is chosen.
  for (size_t i = 0; i < pairs; ++i)
    if (u(2 * i + 1) == 0 && u(2 * i) != 0) ++zeroHigh;
  // A strict majority is needed; input of zero or one byte has no pairs and goes to UTF-8.
  if (pairs > 0 && zeroHigh * 2 > pairs) {
    whole = bytes.size() % 2 == 0;
    return FromUtf16Le(bytes);
  }
  return plat::FromUtf8(bytes);
}

// Low byte first, matching the mark SaveToBytes puts at the start.
void AppendUtf16Le(std::string& out, std::u16string_view text) {
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
}

}  // namespace

// ---- value escaping ----

std::u16string EscapeValue(std::u16string_view t) {
  // Leading and trailing blanks are escaped, since reading trims them.
  size_t lead = 0;
  while (lead < t.size() && IsBlank(t[lead])) ++lead;
  // trail stops at lead, so in an all-blank text every blank is escaped. Example: "  a b " gives
  // lead 2, trail 5: both leading blanks and the last one become "|~s", while the inner one stays
  // literal.
  size_t trail = t.size();
  while (trail > lead && IsBlank(t[trail - 1])) --trail;
  // One chunk per character (or CR+LF pair), so the next loop can see what follows a literal "|".
  std::vector<std::u16string> chunks;
  for (size_t i = 0; i < t.size(); ++i) {
    char16_t c = t[i];
    if (c == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') {
      chunks.push_back(u"||");
      ++i;
    } else if (c == u'\r') {
      chunks.push_back(u"|~r");
    } else if (c == u'\n') {
      chunks.push_back(u"|~n");
    } else if (c == 0) {
      chunks.push_back(u"|~0");
    } else if (IsBlank(c) && (i < lead || i >= trail)) {
      // Only blanks outside [lead, trail) are escaped; inner ones survive the reader's trimming as
      // they are.
      chunks.push_back(c == u' ' ? u"|~s" : u"|~t");
    } else {
      chunks.push_back(std::u16string(1, c));
    }
  }
  std::u16string out;
  // Escape chunks also begin with "|", so a literal "|" before an escape is escaped as well.
  // Example: "||" gives chunks "|","|" and is written "|~||"; the first reads back as "|", and the
  // last has nothing after it and stays literal.
  for (size_t i = 0; i < chunks.size(); ++i) {
    // A literal "|" followed by "|" or "~" would be read as an escape.
    if (chunks[i] == u"|" && i + 1 < chunks.size() && (chunks[i + 1][0] == u'|' || chunks[i + 1][0] == u'~'))
      out += u"|~|";
    else
      out += chunks[i];
  }
  return out;
}

std::u16string UnescapeValue(std::u16string_view t) {
  std::u16string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'|' && i + 1 < t.size()) {
      if (t[i + 1] == u'|') {
        out += u"\r\n";
        ++i;
        continue;
      }
      // Needs a third character; "|~" as the last two characters stays literal.
      if (t[i + 1] == u'~' && i + 2 < t.size()) {
        char16_t e = t[i + 2];
        const char16_t* rep = e == u'r' ? u"\r" : e == u'n' ? u"\n" : e == u'|' ? u"|" : e == u's' ? u" "
                            : e == u't' ? u"\t" : nullptr;
        if (rep) { out += rep; i += 2; continue; }
        // A NUL cannot go through rep, since appending a char16_t pointer stops at the first NUL.
        if (e == u'0') { out += char16_t(0); i += 2; continue; }
      }
    }
    // Any other character, including a "|" that starts no known escape, is copied as it is.
    out += t[i];
  }
  return out;
}

// ---- COptionStore ----

COptionStore::COptionStore() {
  // The default text source calls the program's LoadText; SetTextSource replaces it.
  texts_ = [](int id) { return std::u16string(LoadText(static_cast<std::uint32_t>(id)).View()); };
}

void COptionStore::SetIdentity(std::optional<std::u16string> applicationName, std::optional<std::u16string> version) {
  applicationName_ = std::move(applicationName);
  version_ = std::move(version);
}

void COptionStore::SetPath(std::u16string_view path) {
  // Keeps at most 259 code units of the path.
  path_ = std::u16string(path.substr(0, 259));
  // Load and Save proceed only when pathState_ is 2 or 3.
  pathState_ = 2;
  damaged_ = false;  // the damage found belongs to the file read before
}

bool COptionStore::AddOption(COption* option) {
  if (!option) return false;
  // Grows capacity in steps of 64. A duplicate key is accepted, and FindByKey then returns the
  // option added first.
  if (options_.size() == options_.capacity()) options_.reserve(options_.capacity() + 64);
  options_.push_back(option);
  return true;
}

COption* COptionStore::FindByKey(std::u16string_view key) const {
  if (key.empty()) return nullptr;
  // Case-insensitive match of equal length; the first option in added order wins.
  for (COption* o : options_)
    if (o->Key().size() == key.size() && plat::EqualNoCase(o->Key(), key)) return o;
  return nullptr;
}

COption* COptionStore::FindById(int id) const {
  for (COption* o : options_)
    if (o->Id() == id) return o;
  return nullptr;
}

COption* COptionStore::OptionAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return options_[static_cast<size_t>(index)];
}

void COptionStore::ResetById(int id) {
  std::unique_lock lock(valuesLock_);
  ResetLocked(id);
}

void COptionStore::ResetLocked(int id) {
  // Id 0 means every option; any other id resets only the first option carrying it.
  if (id == 0) {
    for (COption* o : options_) o->ResetToDefault();
    return;
  }
  if (COption* o = FindById(id)) o->ResetToDefault();
}

std::u16string COptionStore::NameText(int stringId) const { return texts_ ? texts_(stringId) : std::u16string(); }

namespace {

// Calls fn(key, value) for every line with "=", keys and values trimmed, in
// file order.
template <class Fn>
void ForEachLine(std::u16string_view text, Fn fn) {
  // Splits on CR, LF or CR+LF alike; the last line needs no line end here.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(u"\r\n", pos);
    size_t next;
    if (end == std::u16string_view::npos) {
      end = text.size();
      next = end;
    } else {
      next = end + 1;
      if (text[end] == u'\r' && next < text.size() && text[next] == u'\n') ++next;
    }
    std::u16string_view line = text.substr(pos, end - pos);
    pos = next;
    // Splits at the first "=", so the value may contain "=": "a = b=c" gives key "a" and value
    // "b=c".
    size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    fn(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
}

// These name no option, so ParseLines skips them, but ReadsWhole counts them as recognised.
bool IsHeaderKey(std::u16string_view key) {
  return plat::EqualNoCase(key, u"Application") || plat::EqualNoCase(key, u"Version") ||
         plat::EqualNoCase(key, u"Device");
}

}  // namespace

int COptionStore::ParseLines(std::u16string_view text, const std::vector<COption*>* only) {
  int taken = 0;
  // Later lines for a key overwrite earlier ones; unknown keys are skipped without counting.
  ForEachLine(text, [&](std::u16string_view key, std::u16string_view rawValue) {
    COption* option = FindByKey(key);
    if (!option) return;
    // With `only`, options outside the list keep their values; TakeInOutsideChanges uses this to
    // spare options changed here.
    if (only && std::find(only->begin(), only->end(), option) == only->end()) return;
    std::u16string value = UnescapeValue(rawValue);
    if (option->FromVariant(COptionValue::Text(std::move(value)))) {
      ++taken;
    } else {
      ++rejected_;  // the option keeps the value it had (its default on Load)
    }
  });
  return taken;
}

bool COptionStore::ReadsWhole(std::u16string_view text) const {
  size_t content = text.find_first_not_of(u" \t\r\n");
  if (content == std::u16string_view::npos) return true;  // nothing but blanks
  // Every line SaveToBytes writes ends in CR+LF, so any other last character means the file was
  // cut.
  if (text.back() != u'\n' && text.back() != u'\r') return false;  // cut short
  bool recognised = false;
  // At least one header or known key must appear, or the bytes are treated as foreign.
  ForEachLine(text, [&](std::u16string_view key, std::u16string_view) {
    if (IsHeaderKey(key) || FindByKey(key)) recognised = true;
  });
  return recognised;
}

void COptionStore::RememberBase(std::optional<std::string> bytes) {
  basePath_ = path_;
  baseBytes_ = std::move(bytes);
  baseValues_.clear();
  for (const COption* o : options_) baseValues_[o->Key()] = FileValue(*o);
}

void COptionStore::TakeInOutsideChanges() {
  // A load or save of another path made the snapshot, so there is nothing to compare against.
  if (basePath_ != path_) return;  // the values came from another file
  std::optional<std::string> bytes = plat::fs::ReadFile(path_);
  if (!bytes || bytes == baseBytes_) return;
  std::unique_lock lock(valuesLock_);
  bool whole = true;
  const std::u16string text = DecodeFile(*bytes, whole);
  // An empty or unreadable file is only marked damaged so Save moves it aside; the options keep
  // their values.
  if (!whole || bytes->empty() || !ReadsWhole(text)) {
    damaged_ = true;  // kept aside by Save, not taken in
    return;
  }
  std::vector<COption*> untouched;
  // An option is untouched when its file value still equals the one recorded at the last load or
  // save.
  for (COption* o : options_) {
    auto it = baseValues_.find(o->Key());
    if (it != baseValues_.end() && it->second == FileValue(*o)) untouched.push_back(o);
  }
  // Untouched options go back to default first, so a line the other program removed reads as the
  // default, as Load would.
  for (COption* o : untouched) o->ResetToDefault();
  const int rejectedBefore = rejected_;
  ParseLines(text, &untouched);
  // Rejections in the outside file are dropped, so rejected_ still describes the last Load.
  rejected_ = rejectedBefore;
  LogFormat(u"%s was changed by another program; its changes were taken in.", path_.c_str());
}

int COptionStore::LoadFromText(std::string_view bytes) {
  std::unique_lock lock(valuesLock_);
  return LoadBytesLocked(bytes);
}

int COptionStore::LoadBytesLocked(std::string_view bytes) {
  bool whole = true;
  std::u16string text = DecodeFile(bytes, whole);
  if (!whole) damaged_ = true;
  return ParseLines(text);
}

int COptionStore::LoadFromText16(std::u16string_view text) {
  std::unique_lock lock(valuesLock_);
  return ParseLines(text);
}

bool COptionStore::Load() {
  std::unique_lock lock(valuesLock_);
  ResetLocked(0);
  loaded_ = false;
  damaged_ = false;
  rejected_ = 0;
  if (pathState_ != 2 && pathState_ != 3) return false;
  std::optional<std::string> bytes = plat::fs::ReadFile(path_);
  // A missing file is not damage; one that exists but cannot be read is. The snapshot records "no
  // file".
  if (!bytes) {
    if (plat::fs::FileExists(path_)) {
      damaged_ = true;
      LogFormat(u"Could not read %s; defaults are in use.", path_.c_str());
    }
    RememberBase(std::nullopt);
    return false;
  }
  if (bytes->size() < 4) {
    // Too short for a line: read as empty. Anything but the bare mark (what
    // a store without identity writes when every option is at its default)
    // is a cut file, kept aside on the next save.
    if (*bytes != "\xFF\xFE") {
      damaged_ = true;
      LogFormat(u"%s is empty or cut short; defaults are in use.", path_.c_str());
    }
    // Kept as the base, so an unchanged short file is not mistaken for an outside change.
    RememberBase(std::move(bytes));
    loaded_ = true;
    return true;
  }
  bool whole = true;
  const std::u16string text = DecodeFile(*bytes, whole);
  // Damage does not stop the parse: whatever lines convert are used.
  if (!whole || !ReadsWhole(text)) damaged_ = true;
  ParseLines(text);
  // A known key whose value did not convert also marks the file damaged, so its text is kept aside
  // rather than lost on the next save.
  if (rejected_ > 0) damaged_ = true;
  if (damaged_)
    LogFormat(u"%s is damaged or cut short (%d line(s) not read); what could be read is in use.", path_.c_str(),
              rejected_);
  RememberBase(std::move(bytes));
  loaded_ = true;
  return true;
}

std::u16string COptionStore::FileValue(const COption& option) {
  COptionValue v = option.ToVariant();
  // Low byte first: 0x00336699 is written "00996633".
  if (option.Kind() == kKindColor) {
    std::uint32_t c = v.number;
    return plat::PrintToString(u"00%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  switch (v.type) {
    // Written signed: 0xFFFFFFFF becomes "-1".
    case COptionValue::Type::Number: return plat::PrintToString(u"%d", static_cast<int>(v.number));
    case COptionValue::Type::Text: return EscapeValue(v.text);
    case COptionValue::Type::Date: return plat::PrintToString(u"%.10g", v.date);
    // Any other type gives "", still written as "key=".
    default: return {};
  }
}

std::string COptionStore::SaveToBytes() const {
  std::shared_lock lock(valuesLock_);
  // With no identity, writeAll_ bit 0 clear and every option at default, the output is only these
  // two bytes, which Load accepts without damage.
  std::string out = "\xFF\xFE";
  if (applicationName_) AppendUtf16Le(out, u"Application=" + *applicationName_ + u"\r\n");
  if (version_) AppendUtf16Le(out, u"Version=" + *version_ + u"\r\n");
  // Unlike the name and version, the device text is escaped.
  if (applicationName_ || version_) AppendUtf16Le(out, u"Device=" + EscapeValue(device_) + u"\r\n");
  for (const COption* o : options_) {
    // Bit 0 of writeAll_ writes options at their defaults too.
    if (!(writeAll_ & 1) && o->IsDefault()) continue;
    AppendUtf16Le(out, o->Key() + u"=" + FileValue(*o) + u"\r\n");
  }
  return out;
}

bool COptionStore::KeepAside() {
  // Tries ".bad", ".bad2" up to ".bad99", taking the first free name.
  for (int n = 1; n < 100; ++n) {
    std::u16string aside = path_ + (n == 1 ? std::u16string(u".bad") : plat::PrintToString(u".bad%d", n));
    if (plat::fs::FileExists(aside)) continue;
    // A failed move ends the search instead of trying the next name.
    if (plat::fs::MoveFile(path_, aside)) {
      LogFormat(u"%s could not be read whole; kept as %s.", path_.c_str(), aside.c_str());
      return true;
    }
    break;
  }
  LogFormat(u"%s could not be read whole and could not be kept aside.", path_.c_str());
  return false;
}

bool COptionStore::Save() {
  if (pathState_ != 2 && pathState_ != 3) return false;
  // Outside changes are merged only into a file read whole; this call may itself set damaged_.
  if (!damaged_) TakeInOutsideChanges();
  if (damaged_ && plat::fs::FileExists(path_)) {
    if (!KeepAside()) return false;  // never replace what could not be read
  }
  std::string bytes = SaveToBytes();
  // On failure damaged_ and the snapshot stay as they were.
  if (!plat::fs::WriteFileAtomic(path_, bytes)) {
    LogFormat(u"Could not write %s.", path_.c_str());
    return false;
  }
  damaged_ = false;
  // The written bytes become the base, so the next Save sees no outside change unless the file
  // changes again.
  RememberBase(std::move(bytes));
  return true;
}

std::uint32_t COptionStore::Number(std::u16string_view key, std::uint32_t fallback) const {
  std::shared_lock lock(valuesLock_);
  COption* o = FindByKey(key);
  // An unknown key or an option not transferring as a number gives the fallback.
  if (!o || o->TransferType() != COptionValue::Type::Number) return fallback;
  return o->ToVariant().number;
}

bool COptionStore::YesNo(std::u16string_view key, bool fallback) const {
  std::shared_lock lock(valuesLock_);
  COption* o = FindByKey(key);
  if (!o || o->TransferType() != COptionValue::Type::Number) return fallback;
  return o->ToVariant().number != 0;
}

std::u16string COptionStore::TextValue(std::u16string_view key) const {
  std::shared_lock lock(valuesLock_);
  COption* o = FindByKey(key);
  if (!o || o->TransferType() != COptionValue::Type::Text) return {};
  return o->ToVariant().text;
}

bool COptionStore::SetFromText(std::u16string_view key, std::u16string_view value) {
  std::unique_lock lock(valuesLock_);
  COption* o = FindByKey(key);
  if (!o) return false;
  // Take the value only when it converts; keep the old one otherwise.
  COptionValue before = o->ToVariant();
  if (o->FromVariant(COptionValue::Text(UnescapeValue(value)))) return true;
  // A failed conversion may have changed the option, so its earlier value is put back.
  o->FromVariant(before);
  return false;
}

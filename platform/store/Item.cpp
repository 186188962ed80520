/*
 * Holds an item's tagged properties in a map and answers a few derived tags on top of it, storing
 * values so that only the member matching a tag's type carries data. Find is the single read path:
 * GetProps, AllProps and the typed getters all go through it. Derived answers land in the mutable
 * derived_ buffer, so a pointer for a derived tag is only good until the next Find. SetProp is the
 * single write path for the typed setters and SetProps. The free functions convert category text,
 * the rich-notes stream and the byte form of value lists.
 */
#include "platform/store/Item.h"

#include <cstring>

#include "platform/store/ItemAccess.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"

namespace plat::store {

namespace {
// A value is accepted only if IsKnownType recognises the type in its tag's low bits; SetProp
// rejects the rest with kInvalid.
bool TypeMatches(const PropValue& v) {
  return IsKnownType(TypeOf(v.tag));
}
}  // namespace

const PropValue* Item::Find(PropTag t) const {
  switch (t) {
    // An unsaved item (id 0) has no record id; this returns null rather than looking in props_.
    case tag::kRecordId:
      if (id_ == 0) return nullptr;
      derived_ = PropValue::U32(t, RecordIdOf(id_));
      return &derived_;
    // Always answered, true or false, from whether a pattern is set, so a stored kIsRecurring is
    // never reached.
    case tag::kIsRecurring:
      derived_ = PropValue::Bool(t, pattern_.has_value());
      return &derived_;
    // Built afresh from the stored body on each call; no body means no rich notes.
    case tag::kRichNotes: {
      auto it = props_.find(tag::kBody);
      if (it == props_.end()) return nullptr;
      derived_ = PropValue::Stream(t, RichNotesFromBody(it->second.text));
      return &derived_;
    }
    case tag::kDuration: {
      auto s = props_.find(tag::kStart), e = props_.find(tag::kEnd);
      // Only when both exist and End is not before Start; otherwise control breaks out and a
      // stored kDuration, if any, is returned.
      if (s != props_.end() && e != props_.end() && e->second.fileTime >= s->second.fileTime) {
        // Whole minutes, truncated: an End 90.5 minutes after Start gives 90.
        derived_ = PropValue::U32(t, static_cast<std::uint32_t>((e->second.fileTime - s->second.fileTime) /
                                                                (60 * kFileTimePerSecond)));
        return &derived_;
      }
      break;
    }
    default:
      break;
  }
  // Plain tags, and kDuration without a usable Start/End pair, come straight from the map; that
  // pointer stays valid until the property is changed or removed.
  auto it = props_.find(t);
  return it == props_.end() ? nullptr : &it->second;
}

std::vector<PropValue> Item::GetProps(const std::vector<PropTag>& tags) const {
  std::vector<PropValue> out;
  out.reserve(tags.size());
  for (PropTag t : tags) {
    const PropValue* v = Find(t);
    if (v) {
      out.push_back(*v);
    } else {
      // A default PropValue with only the tag set stands for a missing value, keeping one output
      // entry per asked tag.
      PropValue missing;
      missing.tag = t;
      out.push_back(missing);
    }
  }
  return out;
}

std::vector<PropValue> Item::AllProps() const {
  // Starts from a copy of the stored map so derived values overwrite any stored value of the same
  // tag and the output stays ordered by tag.
  std::map<PropTag, PropValue> all = props_;
  for (PropTag t : {tag::kRecordId, tag::kIsRecurring, tag::kRichNotes, tag::kDuration}) {
    // Contacts get only kRecordId and kRichNotes; kIsRecurring and kDuration are left out for
    // them, and PropertyDatabase::ReadItem follows the same rule.
    if (kind_ == ItemKind::kContact && t != tag::kRecordId && t != tag::kRichNotes) continue;
    if (const PropValue* v = Find(t)) all[t] = *v;
  }
  std::vector<PropValue> out;
  out.reserve(all.size());
  for (auto& [t, v] : all) out.push_back(v);
  return out;
}

Status Item::SetProp(const PropValue& value) {
  if (!TypeMatches(value))
    return Status::Fail(StoreError::kInvalid, "unknown property type in tag " + std::to_string(value.tag));
  std::uint16_t type = TypeOf(value.tag);
  // Checked after the type test, so a tag with an unknown type reports kInvalid rather than
  // kReadOnly.
  if (type == kTypeAutoId || value.tag == tag::kIsRecurring)
    return Status::Fail(StoreError::kReadOnly, "property " + std::to_string(value.tag) + " cannot be written");
  // found = false means removal, which goes through RemoveProp so that kRichNotes removes the
  // body.
  if (!value.found) { RemoveProp(value.tag); return Status::Ok(); }
  // kRichNotes is never stored itself: the stream is decoded into kBody, and a stream that decodes
  // to empty text removes the body.
  if (value.tag == tag::kRichNotes) {
    std::u16string body = BodyFromRichNotes(value.bytes);
    if (body.empty()) props_.erase(tag::kBody);
    else props_[tag::kBody] = PropValue::Text(tag::kBody, body);
    return Status::Ok();
  }
  if (value.tag == tag::kDuration) {
    // Duration moves the end when there is a start.
    auto s = props_.find(tag::kStart);
    // End moves only for durations below 60*24*366*10 minutes (5,270,400); larger values are still
    // stored but leave End as it was. Example: a duration of 30 sets End 30 minutes after Start.
    if (s != props_.end() && value.u32 < 60u * 24 * 366 * 10)
      props_[tag::kEnd] = PropValue::Time(tag::kEnd, s->second.fileTime + FileTime(value.u32) * 60 * kFileTimePerSecond);
    // The written duration is kept too, though Find prefers the value computed from Start and End
    // whenever both exist and End is not before Start.
    props_[tag::kDuration] = value;
    return Status::Ok();
  }
  PropValue v = value;
  if (type == kTypeText) {
    // Categories are stored normalised: "a, A ,b" becomes "a, b".
    if (value.tag == tag::kCategories) v.text = JoinCategories(SplitCategories(value.text));
    // Empty text, including a categories text that normalises to empty, removes the property
    // instead of storing it.
    if (v.text.empty()) { props_.erase(value.tag); return Status::Ok(); }
    // Clearing the other members leaves only the type's own member carrying data.
    v.u32 = 0; v.fileTime = 0; v.bytes.clear();
  } else if (type == kTypeStream) {
    v.text.clear(); v.u32 = 0; v.fileTime = 0;
  } else if (type == kTypeFileTime) {
    v.text.clear(); v.bytes.clear(); v.u32 = 0;
  } else {
    // Any non-zero boolean is stored as 1.
    if (type == kTypeBool) v.u32 = v.u32 ? 1 : 0;
    v.text.clear(); v.bytes.clear(); v.fileTime = 0;
  }
  props_[value.tag] = std::move(v);
  return Status::Ok();
}

Status Item::SetProps(const std::vector<PropValue>& values) {
  // Applied in order and stopped at the first failure; values before it stay set.
  for (const PropValue& v : values) {
    Status s = SetProp(v);
    if (!s) return s;
  }
  return Status::Ok();
}

void Item::RemoveProp(PropTag t) {
  // kRichNotes only exists as a view of the body, so removing it removes kBody.
  if (t == tag::kRichNotes) t = tag::kBody;
  props_.erase(t);
}

std::u16string Item::Text(PropTag t) const {
  const PropValue* v = Find(t);
  return v ? v->text : std::u16string();
}
std::uint32_t Item::U32(PropTag t, std::uint32_t missing) const {
  const PropValue* v = Find(t);
  return v ? v->u32 : missing;
}
bool Item::BoolProp(PropTag t) const {
  const PropValue* v = Find(t);
  return v && v->u32 != 0;
}
OleDate Item::Date(PropTag t) const {
  const PropValue* v = Find(t);
  OleDate d = kNoDate;
  // A time that StoreTimeToOle cannot convert reads as kNoDate, like a missing one.
  if (!v || !StoreTimeToOle(v->fileTime, d)) return kNoDate;
  return d;
}
Status Item::SetText(PropTag t, std::u16string_view value) { return SetProp(PropValue::Text(t, value)); }
Status Item::SetU32(PropTag t, std::uint32_t value) { return SetProp(PropValue::U32(t, value)); }
Status Item::SetBool(PropTag t, bool value) { return SetProp(PropValue::Bool(t, value)); }
Status Item::SetDate(PropTag t, OleDate value) {
  // kNoDate and any larger value remove the property; a PropValue::Date result with found = false
  // is rejected as out of range.
  if (value >= kNoDate) { RemoveProp(t); return Status::Ok(); }
  PropValue v = PropValue::Date(t, value);
  if (!v.found) return Status::Fail(StoreError::kInvalid, "date out of range");
  return SetProp(v);
}

std::vector<std::u16string> Item::Categories() const { return SplitCategories(Text(tag::kCategories)); }
void Item::SetCategories(const std::vector<std::u16string>& names) {
  // Joining, splitting and joining again trims names and drops case-insensitive duplicates, the
  // same normalisation SetProp applies to kCategories.
  std::u16string text = JoinCategories(names);
  if (text.empty()) props_.erase(tag::kCategories);
  else props_[tag::kCategories] = PropValue::Text(tag::kCategories, JoinCategories(SplitCategories(text)));
}

std::vector<std::u16string> SplitCategories(std::u16string_view text) {
  std::vector<std::u16string> out;
  std::size_t pos = 0;
  // Using <= lets the text after the last comma be handled; an empty text yields one empty name,
  // which is dropped, so the result is empty.
  while (pos <= text.size()) {
    std::size_t comma = text.find(u',', pos);
    if (comma == std::u16string_view::npos) comma = text.size();
    std::u16string_view name = text.substr(pos, comma - pos);
    while (!name.empty() && (name.front() == u' ' || name.front() == u'\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.remove_suffix(1);
    if (!name.empty()) {
      bool dup = false;
      // Case-insensitive duplicates keep the first spelling: " Work, home ,work,," gives {"Work",
      // "home"}.
      for (const auto& n : out) dup = dup || EqualNoCase(n, name);
      if (!dup) out.emplace_back(name);
    }
    pos = comma + 1;
  }
  return out;
}

std::u16string JoinCategories(const std::vector<std::u16string>& names) {
  std::u16string out;
  for (const auto& n : names) {
    // Empty names are skipped so no stray separators appear.
    if (n.empty()) continue;
    if (!out.empty()) out += u", ";
    out += n;
  }
  return out;
}

// The rich-notes stream: "DMRN" magic, 4-byte little-endian length in code
// units, then the body as UTF-16LE.
static constexpr char kRichMagic[4] = {'D', 'M', 'R', 'N'};

std::string RichNotesFromBody(std::u16string_view body) {
  std::string out(kRichMagic, 4);
  std::uint32_t n = static_cast<std::uint32_t>(body.size());
  // Length in code units, least significant byte first, then each code unit low byte first.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  for (char16_t c : body) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::u16string BodyFromRichNotes(std::string_view s) {
  if (s.size() >= 8 && std::memcmp(s.data(), kRichMagic, 4) == 0) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[4 + i])) << (8 * i);
    // Decoded only when the size is exactly 8 bytes plus two per announced code unit; any other
    // stream, even one with the magic, falls through to UTF-8.
    if (s.size() == 8 + std::size_t(n) * 2) {
      std::u16string out(n, u'\0');
      for (std::uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(s[8 + 2 * i]) |
                                       (static_cast<unsigned char>(s[9 + 2 * i]) << 8));
      return out;
    }
  }
  return FromUtf8(s);
}

namespace {
// Little-endian writers and readers; a reader fails without consuming anything when fewer bytes
// remain than it needs, otherwise it advances the view past what it read.
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
bool Get32(std::string_view& in, std::uint32_t& v) {
  if (in.size() < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}
bool Get64(std::string_view& in, std::uint64_t& v) {
  if (in.size() < 8) return false;
  v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(8);
  return true;
}
}  // namespace

std::string EncodeProps(const std::vector<PropValue>& values) {
  std::string out;
  for (const PropValue& v : values) {
    // Missing values are not encoded at all, so decoding never produces found = false.
    if (!v.found) continue;
    Put32(out, v.tag);
    switch (TypeOf(v.tag)) {
      case kTypeText:
        Put32(out, static_cast<std::uint32_t>(v.text.size()));
        for (char16_t c : v.text) { out += static_cast<char>(c & 0xFF); out += static_cast<char>(c >> 8); }
        break;
      case kTypeStream:
        Put32(out, static_cast<std::uint32_t>(v.bytes.size()));
        out += v.bytes;
        break;
      case kTypeFileTime:
        Put64(out, v.fileTime);
        break;
      // Every other type is written as the four bytes of u32.
      default:
        Put32(out, v.u32);
        break;
    }
  }
  return out;
}

bool DecodeProps(std::string_view in, std::vector<PropValue>& out) {
  // On a false return, out keeps the values decoded before the bad one.
  out.clear();
  while (!in.empty()) {
    PropValue v;
    v.found = true;
    if (!Get32(in, v.tag)) return false;
    std::uint32_t n = 0;
    switch (TypeOf(v.tag)) {
      case kTypeText:
        // Comparing against half the remaining size avoids multiplying n by 2, so a huge length
        // cannot overflow and is simply rejected.
        if (!Get32(in, n) || in.size() / 2 < n) return false;
        v.text.resize(n);
        for (std::uint32_t i = 0; i < n; ++i)
          v.text[i] = static_cast<char16_t>(static_cast<unsigned char>(in[2 * i]) |
                                            (static_cast<unsigned char>(in[2 * i + 1]) << 8));
        in.remove_prefix(std::size_t(n) * 2);
        break;
      case kTypeStream:
        if (!Get32(in, n) || in.size() < n) return false;
        v.bytes.assign(in.substr(0, n));
        in.remove_prefix(n);
        break;
      case kTypeFileTime: {
        std::uint64_t t = 0;
        if (!Get64(in, t)) return false;
        v.fileTime = t;
        break;
      }
      default:
        // Decoding rejects a tag whose type IsKnownType does not recognise, since the size of its
        // value is unknown.
        if (!IsKnownType(TypeOf(v.tag))) return false;
        if (!Get32(in, v.u32)) return false;
        break;
    }
    out.push_back(std::move(v));
  }
  return true;
}

}  // namespace plat::store

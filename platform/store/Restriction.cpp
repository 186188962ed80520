/*
 * Parses restriction texts into a tree of AND, OR, NOT and comparison nodes, evaluates that tree
 * against an item's properties, and reads a Start/End window off it. Parser is a recursive-descent
 * reader over one UTF-16 view that keeps a cursor and the first error reason. ParseRestriction
 * replaces the caller's restriction only after a parse succeeds. Eval walks the tree and hands
 * each comparison to EvalCompare, which fetches the property through the caller's lookup and
 * compares by the tag's type. Bound walks only the top-level AND chain to collect the tightest End
 * lower bound and Start upper bound.
 */
#include "platform/store/Restriction.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/store/CivilTime.h"
#include "platform/store/Item.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"

namespace plat::store {

namespace {

struct FieldName {
  const char16_t* name;
  PropTag tag;
};

// Names may share a tag: both Oid and RecordId give the record id.
constexpr FieldName kFields[] = {
    {u"Start", tag::kStart}, {u"End", tag::kEnd}, {u"Subject", tag::kSubject},
    {u"Location", tag::kLocation}, {u"Categories", tag::kCategories}, {u"Body", tag::kBody},
    {u"AllDayEvent", tag::kAllDay}, {u"BusyStatus", tag::kBusyStatus}, {u"Duration", tag::kDuration},
    {u"IsRecurring", tag::kIsRecurring}, {u"ReminderSet", tag::kReminderSet},
    {u"ReminderMinutesBeforeStart", tag::kReminderMinutes}, {u"MeetingStatus", tag::kMeetingStatus},
    {u"Sensitivity", tag::kSensitivity}, {u"Organizer", tag::kOrganizer}, {u"Importance", tag::kImportance},
    {u"TeamTask", tag::kTeamTask}, {u"StartDate", tag::kStartDate}, {u"DueDate", tag::kDueDate},
    {u"DateCompleted", tag::kDateCompleted}, {u"Complete", tag::kComplete}, {u"ReminderTime", tag::kReminderTime},
    {u"FileAs", tag::kFileAs}, {u"FirstName", tag::kFirstName}, {u"LastName", tag::kLastName},
    {u"MiddleName", tag::kMiddleName}, {u"Title", tag::kTitle}, {u"Suffix", tag::kSuffix},
    {u"NickName", tag::kNickname}, {u"CompanyName", tag::kCompany}, {u"Department", tag::kDepartment},
    {u"JobTitle", tag::kJobTitle}, {u"Email1Address", tag::kEmail1}, {u"Email2Address", tag::kEmail2},
    {u"Email3Address", tag::kEmail3}, {u"MobileTelephoneNumber", tag::kMobilePhone},
    {u"BusinessTelephoneNumber", tag::kWorkPhone}, {u"HomeTelephoneNumber", tag::kHomePhone},
    {u"WebPage", tag::kWebPage}, {u"Birthday", tag::kBirthday}, {u"Anniversary", tag::kAnniversary},
    {u"Oid", tag::kRecordId}, {u"RecordId", tag::kRecordId},
};

// Longest accepted text in UTF-16 code units; Parse refuses longer text before reading any of it.
constexpr std::size_t kMaxText = 16384;
// Limit on the depth passed down the recursion. Each parenthesis level costs three (ParseOr,
// ParseAnd, ParseUnary) and each NOT one, so twenty nested parentheses around a comparison parse
// and twenty-one fail.
constexpr int kMaxDepth = 64;

class Parser {
 public:
  explicit Parser(std::u16string_view t) : t_(t) {}

  // Blank or empty text yields a null root, which matches every item. After a full expression only
  // blanks may remain, so a stray ")" fails with "unexpected text".
  Status Parse(Restriction& out) {
    if (t_.size() > kMaxText) return Fail("restriction text too long");
    SkipBlanks();
    if (pos_ == t_.size()) { out.root.reset(); return Status::Ok(); }
    auto node = ParseOr(0);
    if (!node) return Fail(error_);
    SkipBlanks();
    if (pos_ != t_.size()) return Fail("unexpected text");
    out.root = std::move(node);
    return Status::Ok();
  }

 private:
  // Reports the first reason recorded by Error when there is one, else why, with the cursor
  // position at the time of failure.
  Status Fail(const std::string& why) {
    return Status::Fail(StoreError::kInvalid,
                        "restriction: " + (error_.empty() ? why : error_) + " at position " + std::to_string(pos_));
  }
  // Keeps only the first reason, so failures passed up through outer levels do not overwrite the
  // precise one.
  std::unique_ptr<RestrictionNode> Error(const char* why) {
    if (error_.empty()) error_ = why;
    return nullptr;
  }
  void SkipBlanks() {
    while (pos_ < t_.size() && (t_[pos_] == u' ' || t_[pos_] == u'\t' || t_[pos_] == u'\r' || t_[pos_] == u'\n')) ++pos_;
  }
  // Matches kw (written in upper case) at the cursor without case by upper-casing ASCII letters of
  // the text. The cursor moves past leading blanks even on a miss, and past the word only on a
  // match. "ORDER" is not OR, because no letter, digit or underscore may follow.
  bool Keyword(const char* kw) {
    SkipBlanks();
    std::size_t n = std::strlen(kw);
    if (pos_ + n > t_.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
      char16_t c = t_[pos_ + i];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      if (c != static_cast<char16_t>(kw[i])) return false;
    }
    // A keyword ends at a non-letter.
    if (pos_ + n < t_.size()) {
      char16_t c = t_[pos_ + n];
      if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') return false;
    }
    pos_ += n;
    return true;
  }

  // OR binds looser than AND: "a AND b OR c" groups as (a AND b) OR c.
  std::unique_ptr<RestrictionNode> ParseOr(int depth) {
    if (depth > kMaxDepth) return Error("nested too deeply");
    auto left = ParseAnd(depth + 1);
    if (!left) return nullptr;
    while (Keyword("OR")) {
      auto right = ParseAnd(depth + 1);
      if (!right) return nullptr;
      left = Combine(RestrictionNode::Kind::kOr, std::move(left), std::move(right));
    }
    return left;
  }
  std::unique_ptr<RestrictionNode> ParseAnd(int depth) {
    if (depth > kMaxDepth) return Error("nested too deeply");
    auto left = ParseUnary(depth + 1);
    if (!left) return nullptr;
    while (Keyword("AND")) {
      auto right = ParseUnary(depth + 1);
      if (!right) return nullptr;
      left = Combine(RestrictionNode::Kind::kAnd, std::move(left), std::move(right));
    }
    return left;
  }
  // Flattens chains: a left operand already of this kind takes the new operand as another child,
  // so "a OR b OR c" is one OR node with three children.
  static std::unique_ptr<RestrictionNode> Combine(RestrictionNode::Kind kind, std::unique_ptr<RestrictionNode> a,
                                                  std::unique_ptr<RestrictionNode> b) {
    if (a->kind == kind) { a->children.push_back(std::move(b)); return a; }
    auto n = std::make_unique<RestrictionNode>();
    n->kind = kind;
    n->children.push_back(std::move(a));
    n->children.push_back(std::move(b));
    return n;
  }
  // NOT applies to the next unary only: "NOT a AND b" is (NOT a) AND b. A parenthesised expression
  // is returned as is, with no node of its own.
  std::unique_ptr<RestrictionNode> ParseUnary(int depth) {
    if (depth > kMaxDepth) return Error("nested too deeply");
    if (Keyword("NOT")) {
      auto inner = ParseUnary(depth + 1);
      if (!inner) return nullptr;
      auto n = std::make_unique<RestrictionNode>();
      n->kind = RestrictionNode::Kind::kNot;
      n->children.push_back(std::move(inner));
      return n;
    }
    SkipBlanks();
    if (pos_ < t_.size() && t_[pos_] == u'(') {
      ++pos_;
      auto inner = ParseOr(depth + 1);
      if (!inner) return nullptr;
      SkipBlanks();
      if (pos_ >= t_.size() || t_[pos_] != u')') return Error("missing )");
      ++pos_;
      return inner;
    }
    return ParseCompare();
  }

  // The field name ends at the first ] and is trimmed of spaces. The cursor moves past ] only once
  // FieldTag accepts the name.
  std::unique_ptr<RestrictionNode> ParseCompare() {
    SkipBlanks();
    if (pos_ >= t_.size() || t_[pos_] != u'[') return Error("expected [field]");
    std::size_t close = t_.find(u']', pos_ + 1);
    if (close == std::u16string_view::npos) return Error("missing ]");
    std::u16string_view name = t_.substr(pos_ + 1, close - pos_ - 1);
    while (!name.empty() && name.front() == u' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
    PropTag tag = FieldTag(name);
    if (tag == 0) return Error("unknown field");
    pos_ = close + 1;
    auto n = std::make_unique<RestrictionNode>();
    n->kind = RestrictionNode::Kind::kCompare;
    n->tag = tag;
    SkipBlanks();
    if (!ParseOp(n->op)) return Error("expected a comparison");
    SkipBlanks();
    if (!ParseValue(*n)) return Error("expected a value");
    return n;
  }

  // Two-character operators are tried first, so that "<=" and "<>" are not read as "<" followed by
  // a bad value.
  bool ParseOp(RestrictionNode::Op& op) {
    auto at = [&](std::size_t i) -> char16_t { return pos_ + i < t_.size() ? t_[pos_ + i] : 0; };
    char16_t a = at(0), b = at(1);
    using Op = RestrictionNode::Op;
    if (a == u'<' && b == u'>') { op = Op::kNe; pos_ += 2; return true; }
    if (a == u'!' && b == u'=') { op = Op::kNe; pos_ += 2; return true; }
    if (a == u'<' && b == u'=') { op = Op::kLe; pos_ += 2; return true; }
    if (a == u'>' && b == u'=') { op = Op::kGe; pos_ += 2; return true; }
    if (a == u'=') { op = Op::kEq; pos_ += 1; return true; }
    if (a == u'<') { op = Op::kLt; pos_ += 1; return true; }
    if (a == u'>') { op = Op::kGt; pos_ += 1; return true; }
    return false;
  }

  // Reads an optional sign, then either 0x with up to 16 hex digits, or up to 40 digits and dots
  // that strtod must consume entirely. For example, "-12.5" gives -12.5, while "1.2.3" or a lone
  // "." fails. On failure the cursor returns to where the sign began.
  bool ParseNumber(double& out) {
    std::size_t start = pos_;
    std::string digits;
    if (pos_ < t_.size() && (t_[pos_] == u'-' || t_[pos_] == u'+')) digits += static_cast<char>(t_[pos_++]);
    bool any = false;
    if (pos_ + 1 < t_.size() && t_[pos_] == u'0' && (t_[pos_ + 1] == u'x' || t_[pos_ + 1] == u'X')) {
      pos_ += 2;
      std::string hex;
      while (pos_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[pos_] < 128 ? t_[pos_] : 0)) && hex.size() < 16)
        hex += static_cast<char>(t_[pos_++]);
      if (hex.empty()) { pos_ = start; return false; }
      out = static_cast<double>(std::strtoull(hex.c_str(), nullptr, 16));
      if (digits == "-") out = -out;
      return true;
    }
    while (pos_ < t_.size() && ((t_[pos_] >= u'0' && t_[pos_] <= u'9') || t_[pos_] == u'.') && digits.size() < 40) {
      any = any || t_[pos_] != u'.';
      digits += static_cast<char>(t_[pos_++]);
    }
    if (!any) { pos_ = start; return false; }
    char* end = nullptr;
    out = std::strtod(digits.c_str(), &end);
    if (!end || *end != 0 || !std::isfinite(out)) { pos_ = start; return false; }
    return true;
  }

  // A quoted value keeps its text and also gets a number when ParseDateOrNumber reads one, so it
  // serves text fields and date or number fields alike. A doubled quote stands for one quote:
  // 'O''Brien' is O'Brien. An unterminated quote fails.
  bool ParseValue(RestrictionNode& n) {
    if (pos_ >= t_.size()) return false;
    char16_t c = t_[pos_];
    if (c == u'"' || c == u'\'') {
      char16_t quote = c;
      ++pos_;
      std::u16string text;
      while (true) {
        if (pos_ >= t_.size()) return false;
        if (t_[pos_] == quote) {
          if (pos_ + 1 < t_.size() && t_[pos_ + 1] == quote) { text += quote; pos_ += 2; continue; }
          ++pos_;
          break;
        }
        text += t_[pos_++];
      }
      n.text = text;
      double number = 0;
      if (ParseDateOrNumber(text, number)) { n.isNumber = true; n.number = number; }
      return true;
    }
    if (c == u'<') {  // a date number in angle brackets: <39000.0 or <39000.0>
      ++pos_;
      SkipBlanks();
      if (!ParseNumber(n.number)) return false;
      n.isNumber = true;
      SkipBlanks();
      if (pos_ < t_.size() && t_[pos_] == u'>') ++pos_;
      return true;
    }
    // TRUE and FALSE are the numbers 1 and 0. A bare word that is neither of these and no number
    // fails as "expected a value".
    if (Keyword("TRUE")) { n.isNumber = true; n.number = 1; return true; }
    if (Keyword("FALSE")) { n.isNumber = true; n.number = 0; return true; }
    if (ParseNumber(n.number)) { n.isNumber = true; return true; }
    return false;
  }

  // Accepts YYYY-MM-DD with an optional time after T or a space, checks it against real month
  // lengths (29 February only in leap years) and converts it to an OLE date through civil seconds.
  // Anything else must read wholly as a number, such as "39000.5". A separator with no hour after
  // it, as in "2024-03-01T", is refused.
  static bool ParseDateOrNumber(const std::u16string& text, double& out) {
    std::string s = ToUtf8(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    if (s.empty() || s.size() > 40) return false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    char sep = 0;
    int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &mo, &d, &sep, &h, &mi, &se);
    // The dash positions require a four-digit year, so "24-3-1" is not taken as a date.
    if (n >= 3 && s.size() >= 10 && s[4] == '-' && s[7] == '-') {
      if (n > 3 && sep != 'T' && sep != ' ') return false;
      if (n == 4) return false;
      if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59 || y < 100 || y > 9999) return false;
      static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
      if (d > kDays[mo - 1] + (mo == 2 && leap ? 1 : 0)) return false;
      detail::Civil c{y, mo, d, h, mi, se};
      out = detail::SecondsToOle(detail::SecondsOfCivil(c));
      return true;
    }
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end && *end == 0 && std::isfinite(v)) { out = v; return true; }
    return false;
  }

  // The text is viewed, not copied, so it must outlive the Parser.
  std::u16string_view t_;
  std::size_t pos_ = 0;
  std::string error_;
};

// Derives every operator from == and < alone.
template <typename T>
bool Apply(RestrictionNode::Op op, const T& a, const T& b) {
  using Op = RestrictionNode::Op;
  switch (op) {
    case Op::kEq: return a == b;
    case Op::kNe: return !(a == b);
    case Op::kLt: return a < b;
    case Op::kLe: return !(b < a);
    case Op::kGt: return b < a;
    case Op::kGe: return !(a < b);
  }
  return false;
}

// Treats c as a three-way result and compares it with zero, so "<" holds when c is negative.
bool ApplyCompare(RestrictionNode::Op op, int c) {
  return Apply(op, c, 0);
}

// A property that is absent or not found satisfies only <>, so "[Location] <> 'x'" matches items
// without a location. Against a date or number field, a value that is not a number makes the
// comparison false.
bool EvalCompare(const RestrictionNode& n, PropLookup get, const void* ctx) {
  const PropValue* v = get(ctx, n.tag);
  if (!v || !v->found) return n.op == RestrictionNode::Op::kNe;
  switch (TypeOf(n.tag)) {
    case kTypeText: {
      // For Categories, = and <> test membership in the split category list without case. The
      // other operators compare the whole text.
      if (n.tag == tag::kCategories && (n.op == RestrictionNode::Op::kEq || n.op == RestrictionNode::Op::kNe)) {
        bool has = false;
        for (const auto& name : SplitCategories(v->text)) has = has || EqualNoCase(name, n.text);
        return n.op == RestrictionNode::Op::kEq ? has : !has;
      }
      return ApplyCompare(n.op, CompareNoCase(v->text, n.text));
    }
    // Both sides go through OleToSeconds before comparing. A stored time that does not convert
    // makes the comparison false.
    case kTypeFileTime: {
      if (!n.isNumber) return false;
      OleDate d = 0;
      if (!StoreTimeToOle(v->fileTime, d)) return false;
      return Apply(n.op, detail::OleToSeconds(d), detail::OleToSeconds(n.number));
    }
    case kTypeI32:
      if (!n.isNumber) return false;
      return Apply(n.op, static_cast<double>(v->AsI32()), n.number);
    case kTypeBool:
      if (!n.isNumber) return false;
      // Both sides are reduced to 0 or 1, so "[ReminderSet] = 5" matches a set reminder.
      return Apply(n.op, v->u32 != 0 ? 1.0 : 0.0, n.number != 0 ? 1.0 : 0.0);
    case kTypeU32:
    case kTypeAutoId:
      if (!n.isNumber) return false;
      return Apply(n.op, static_cast<double>(v->u32), n.number);
    default:
      return false;
  }
}

// AND and OR stop at the first child that decides the result. A NOT node has exactly one child, as
// ParseUnary builds it.
bool Eval(const RestrictionNode& n, PropLookup get, const void* ctx) {
  switch (n.kind) {
    case RestrictionNode::Kind::kAnd:
      for (const auto& c : n.children) if (!Eval(*c, get, ctx)) return false;
      return true;
    case RestrictionNode::Kind::kOr:
      for (const auto& c : n.children) if (Eval(*c, get, ctx)) return true;
      return false;
    case RestrictionNode::Kind::kNot:
      return !Eval(*n.children.front(), get, ctx);
    case RestrictionNode::Kind::kCompare:
      return EvalCompare(n, get, ctx);
  }
  return false;
}

// Only comparisons reached through AND nodes from the root count, so OR and NOT subtrees add
// nothing. Repeated bounds keep the tightest: the largest End lower bound and the smallest Start
// upper bound. lo or hi is written as soon as its side is found, even if the other side stays
// open.
void Bound(const RestrictionNode& n, bool& haveLo, OleDate& lo, bool& haveHi, OleDate& hi) {
  if (n.kind == RestrictionNode::Kind::kAnd) {
    for (const auto& c : n.children) Bound(*c, haveLo, lo, haveHi, hi);
    return;
  }
  if (n.kind != RestrictionNode::Kind::kCompare || !n.isNumber) return;
  using Op = RestrictionNode::Op;
  if (n.tag == tag::kEnd && (n.op == Op::kGt || n.op == Op::kGe)) {
    if (!haveLo || n.number > lo) lo = n.number;
    haveLo = true;
  } else if (n.tag == tag::kStart && (n.op == Op::kLt || n.op == Op::kLe)) {
    // [Start] <= hi admits an occurrence starting at hi: widen by a second.
    double h = n.op == Op::kLe ? n.number + 1.0 / 86400.0 : n.number;
    if (!haveHi || h < hi) hi = h;
    haveHi = true;
  }
}

}  // namespace

// Known names match first, without case. Otherwise strtoull with base 0 reads the name, so 0x
// means hex and a leading 0 octal. The number must be nonzero, fit in 32 bits and carry a type
// that IsKnownType accepts.
PropTag FieldTag(std::u16string_view name) {
  for (const FieldName& f : kFields)
    if (EqualNoCase(name, f.name)) return f.tag;
  // A tag written as a number: 0x0020001F or decimal.
  std::string s = ToUtf8(name);
  if (s.empty() || s.size() > 12) return 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  if (!end || *end != 0 || v == 0 || v > 0xFFFFFFFFull) return 0;
  if (!IsKnownType(TypeOf(static_cast<PropTag>(v)))) return 0;
  return static_cast<PropTag>(v);
}

// Parses into a fresh restriction, so out is left as it was when parsing fails.
Status ParseRestriction(std::u16string_view text, Restriction& out) {
  Restriction r;
  Parser p(text);
  Status s = p.Parse(r);
  if (s) out = std::move(r);
  return s;
}

bool EvaluateRestriction(const Restriction& restriction, PropLookup get, const void* context) {
  if (!restriction.root) return true;
  return Eval(*restriction.root, get, context);
}

// True only when both sides are bounded. lo and hi may already have been changed when it returns
// false.
bool RestrictionWindow(const Restriction& restriction, OleDate& lo, OleDate& hi) {
  if (!restriction.root) return false;
  bool haveLo = false, haveHi = false;
  Bound(*restriction.root, haveLo, lo, haveHi, hi);
  return haveLo && haveHi;
}

}  // namespace plat::store

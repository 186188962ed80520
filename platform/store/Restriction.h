// Restriction texts of item collections, e.g.
//   [End] > "2024-03-01" AND [Start] < "2024-04-01"
//   [End] > <39000.0 AND [Start] < <39001.0
//   [Subject] = "Lunch" OR NOT ([Importance] <> 2)
//
// Grammar (keywords without case):
//   expr    := orExpr
//   orExpr  := andExpr { OR andExpr }
//   andExpr := unary { AND unary }
//   unary   := NOT unary | '(' expr ')' | compare
//   compare := '[' field ']' op value
//   op      := '=' | '<>' | '!=' | '<' | '<=' | '>' | '>='
//   value   := '"' text '"' | number | '<' number ['>'] | TRUE | FALSE
// A field is a property name (Start, End, Subject, DueDate, Categories, FileAs ...,
// see FieldTag) or a tag written as a number ([0x0020001F]). A quoted value that
// reads as a date ("2024-03-01", "2024-03-01T09:30", "2024-03-01 09:30") or a
// number compares as a date/number with date and number fields; a number (also
// "<39000.0", a date number in angle brackets) against a date field is an OLE
// date. Texts compare without case; "Categories" with '=' tests whether the item
// has that category.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/StoreTypes.h"

namespace plat::store {

// The tag a field name stands for ("Start" -> 0x10420040), 0 when unknown.
PropTag FieldTag(std::u16string_view name);

struct RestrictionNode {
  enum class Kind { kAnd, kOr, kNot, kCompare } kind = Kind::kCompare;
  enum class Op { kEq, kNe, kLt, kLe, kGt, kGe } op = Op::kEq;
  PropTag tag = 0;
  // The value: number (OLE date for dates) and/or text.
  bool isNumber = false;
  double number = 0;
  std::u16string text;
  std::vector<std::unique_ptr<RestrictionNode>> children;
};

struct Restriction {
  std::unique_ptr<RestrictionNode> root;  // null: everything matches
};

// Parses a restriction text. On error: kInvalid with the position and the reason.
// Depth and length are bounded (no stack exhaustion on hostile input).
Status ParseRestriction(std::u16string_view text, Restriction& out);

// Evaluates against a property lookup. `get` returns the value of a tag or null
// when the item has none (a missing property fails every comparison but <>).
// Dates are compared as OLE dates.
using PropLookup = const PropValue* (*)(const void* context, PropTag tag);
bool EvaluateRestriction(const Restriction& restriction, PropLookup get, const void* context);

// The window [lo, hi) a restriction asks for on Start/End when it has the form of
// a range query (top-level AND of [End] > lo / [End] >= lo and [Start] < hi /
// [Start] <= hi); false when it does not bound both sides. Used to expand
// recurring series only inside the window.
bool RestrictionWindow(const Restriction& restriction, OleDate& lo, OleDate& hi);

}  // namespace plat::store

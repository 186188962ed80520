// Restriction texts of item collections: the parser and evaluator must refuse or
// accept any input without crashing, and a parsed text must evaluate.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/store/Restriction.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"

using namespace plat::store;

namespace {
const PropValue* Lookup(const void*, PropTag t) {
  static const PropValue start = PropValue::Date(tag::kStart, 45000.5);
  static const PropValue subject = PropValue::Text(tag::kSubject, u"Lunch");
  static const PropValue cats = PropValue::Text(tag::kCategories, u"Work, Home");
  static const PropValue busy = PropValue::U32(tag::kBusyStatus, 2);
  switch (t) {
    case tag::kStart: return &start;
    case tag::kSubject: return &subject;
    case tag::kCategories: return &cats;
    case tag::kBusyStatus: return &busy;
    default: return nullptr;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string text = plat::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  Restriction r;
  Status s = ParseRestriction(text, r);
  if (s.ok()) {
    EvaluateRestriction(r, Lookup, nullptr);
    double lo = 0, hi = 0;
    RestrictionWindow(r, lo, hi);
  }
  return 0;
}

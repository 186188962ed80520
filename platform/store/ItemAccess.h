// Internal: the store's own access to Item, and the byte form of tagged values.
#pragma once

#include <string>
#include <vector>

#include "platform/store/Item.h"

namespace plat::store {

struct Item::Access {
  static void Reset(Item& item, ItemId id, ItemKind kind) {
    item = Item();
    item.id_ = id;
    item.kind_ = kind;
  }
  static void SetId(Item& item, ItemId id) { item.id_ = id; }
  static std::map<PropTag, PropValue>& Props(Item& item) { return item.props_; }
  static const std::map<PropTag, PropValue>& Props(const Item& item) { return item.props_; }
  static std::optional<RecurrencePattern>& Pattern(Item& item) { return item.pattern_; }
  static void SetLastStart(Item& item, bool known, std::int64_t seconds) {
    item.lastStartKnown_ = known;
    item.lastStartSec_ = seconds;
  }
  static bool LastStart(const Item& item, std::int64_t& seconds) {
    seconds = item.lastStartSec_;
    return item.lastStartKnown_;
  }
  static std::vector<RecurrenceException>& Exceptions(Item& item) { return item.exceptions_; }
  static std::vector<Recipient>& Recipients(Item& item) { return item.recipients_; }
  static void SetOccurrence(Item& item, bool occurrence, OleDate originalStart) {
    item.isOccurrence_ = occurrence;
    item.originalStart_ = originalStart;
  }
};

// Values as bytes (exception properties): tag, then the value by type.
std::string EncodeProps(const std::vector<PropValue>& values);
bool DecodeProps(std::string_view bytes, std::vector<PropValue>& out);

}  // namespace plat::store

/*
 * Maps each KEY of the add and edit commands to the `store show` fields it sets, per item kind,
 * and compares those fields between the edited item and the stored one. TableOf builds one table
 * per kind on first use, FieldsOfKey looks a key up in it, and UnstoredKey walks the KEY=VALUE
 * arguments, gathering each field's value from both lists through ValueOf and stopping at the
 * first difference. Contact text keys name a field built from the property tag ContactTextTag
 * gives.
 */
#include "tools/dmtool/StoredKeys.h"

#include <cstdio>
#include <map>

#include "platform/store/Tags.h"

namespace dmtool {
namespace {

namespace store = plat::store;
namespace tag = plat::store::tag;

using FieldTable = std::map<std::string, std::vector<std::string>>;

// The recurrence keys of appointments and tasks.
void AddRecurrenceKeys(FieldTable& t) {
  t["recur"] = {"recurring", "recurrence.type"};
  t["interval"] = {"recurrence.interval"};
  t["mask"] = {"recurrence.mask"};
  t["day"] = {"recurrence.dayOfMonth"};
  t["instance"] = {"recurrence.instance"};
  t["month"] = {"recurrence.monthOfYear"};
  // Both "count" and "until" also check recurrence.noEnd, so an end that was not kept shows up
  // through the flag as well.
  t["count"] = {"recurrence.noEnd", "recurrence.occurrences"};
  t["until"] = {"recurrence.noEnd", "recurrence.end"};
}

// Each table is a function-local static built once; any kind without a table gets the empty one,
// so every key yields no fields.
const FieldTable& TableOf(store::ItemKind kind) {
  static const FieldTable appointments = [] {
    FieldTable t = {{"subject", {"subject"}},     {"location", {"location"}},
                    {"start", {"start"}},         {"end", {"end"}},
                    {"allday", {"allDay"}},       {"busy", {"busyStatus"}},
                    {"sensitivity", {"sensitivity"}}, {"reminder", {"reminder", "reminderMinutes"}},
                    {"attendee", {"attendee."}},  {"categories", {"categories"}},
                    {"notes", {"notes"}}};
    // Added after the literal; an assignment here replaces an entry of the same key.
    AddRecurrenceKeys(t);
    return t;
  }();
  static const FieldTable tasks = [] {
    FieldTable t = {{"subject", {"subject"}},         {"start", {"startDate"}},
                    {"due", {"dueDate"}},             {"importance", {"importance"}},
                    {"complete", {"complete"}},       {"sensitivity", {"sensitivity"}},
                    {"reminder", {"reminder", "reminderTime"}}, {"categories", {"categories"}},
                    {"notes", {"notes"}}};
    AddRecurrenceKeys(t);
    return t;
  }();
  static const FieldTable contacts = [] {
    FieldTable t = {{"birthday", {"birthday"}}, {"anniversary", {"anniversary"}},
                    {"categories", {"categories"}}, {"notes", {"notes"}}};
    // These nine keys are exactly those ContactTextTag maps, so none gets tag 0.
    for (const char* key : {"fileas", "first", "last", "company", "email", "mobile", "work", "home", "web"}) {
      char field[24];
      // "field.0x" plus eight hex digits is 16 characters and the terminator, inside the 24-byte
      // buffer.
      std::snprintf(field, sizeof field, "field.0x%08X", ContactTextTag(key));
      t[key] = {field};
    }
    return t;
  }();
  static const FieldTable none;
  switch (kind) {
    case store::ItemKind::kAppointment: return appointments;
    case store::ItemKind::kTask: return tasks;
    case store::ItemKind::kContact: return contacts;
    default: return none;
  }
}

// A field's value in a list; a name ending in "." gathers every field it starts.
std::string ValueOf(const PimFieldList& fields, const std::string& name) {
  // With a prefix such as "attendee.", fields "attendee.1" = "a" and "attendee.2" = "b" give "a;
  // b"; a field in neither list gives "" on both sides and counts as equal.
  const bool prefix = !name.empty() && name.back() == '.';
  std::string value;
  for (const auto& [k, v] : fields) {
    if (prefix ? k.rfind(name, 0) == 0 : k == name) value += (value.empty() ? "" : "; ") + v;
  }
  return value;
}

}  // namespace

store::PropTag ContactTextTag(const std::string& key) {
  static const std::map<std::string, store::PropTag> tags = {
      {"fileas", tag::kFileAs},   {"first", tag::kFirstName}, {"last", tag::kLastName},
      {"company", tag::kCompany}, {"email", tag::kEmail1},    {"mobile", tag::kMobilePhone},
      {"work", tag::kWorkPhone},  {"home", tag::kHomePhone},  {"web", tag::kWebPage}};
  const auto it = tags.find(key);
  return it == tags.end() ? 0 : it->second;
}

std::vector<std::string> FieldsOfKey(store::ItemKind kind, const std::string& key) {
  const FieldTable& t = TableOf(kind);
  const auto it = t.find(key);
  return it == t.end() ? std::vector<std::string>{} : it->second;
}

std::string UnstoredKey(store::ItemKind kind, const std::vector<std::string>& args, std::size_t first,
                        const PimFieldList& wanted, const PimFieldList& stored) {
  for (std::size_t i = first; i < args.size(); ++i) {
    // The key is the text before '='; an argument without '=' is taken whole, and a key this kind
    // lacks has no fields and is skipped.
    const std::string key = args[i].substr(0, args[i].find('='));
    for (const std::string& field : FieldsOfKey(kind, key)) {
      const std::string want = ValueOf(wanted, field), got = ValueOf(stored, field);
      // For example "subject (subject: 'A' meant, 'B' stored)".
      if (want != got) return key + " (" + field + ": '" + want + "' meant, '" + got + "' stored)";
    }
  }
  return "";
}

}  // namespace dmtool

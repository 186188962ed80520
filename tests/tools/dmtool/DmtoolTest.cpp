// dmtool run as scripts run it: store add and store edit store every key
// they take as given or fail naming it; commands that write need --root;
// view contacts shows what the Contacts view shows (its category filter and
// smart search included).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/TempDir.h"

namespace {

// Result of one dmtool run: code is -1 if the program could not be started or did not exit
// normally.
struct Outcome {
  int code = -1;
  std::string out;  // standard output and standard error
};

// Wraps s in single quotes, inside which the shell takes every character literally; an embedded
// quote becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs DMTOOL_PROGRAM through popen with every argument quoted, merging standard error into the
// pipe so that messages land in out, and reads to end of file before pclose collects the status.
Outcome Dmtool(const std::vector<std::string>& args) {
  std::string command = Quote(DMTOOL_PROGRAM);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " 2>&1";
  Outcome r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  // A run ended by a signal reports -1, which no check here accepts as success.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// "name<TAB>value" lines of store show.
std::map<std::string, std::string> Show(const std::string& root, const std::string& id) {
  // Lines without a tab are skipped, and a repeated name keeps its last value. A failed show
  // yields an empty map, so every expected field then reads as missing.
  const Outcome r = Dmtool({"--root", root, "store", "show", id});
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  while (at < r.out.size()) {
    const std::size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end - at);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) fields[line.substr(0, tab)] = line.substr(tab + 1);
    // A last line without a newline still gets parsed: substr with npos takes the rest, and the
    // loop then ends.
    at = end == std::string::npos ? r.out.size() : end + 1;
  }
  return fields;
}

// Takes the ten characters after the first "id\t" in the output of store add, or an empty id if
// that text is absent.
std::string IdOf(const Outcome& r) {
  const std::size_t tab = r.out.find("id\t");
  return tab == std::string::npos ? "" : r.out.substr(tab + 3, 10);
}

// One key, or a group of keys that only work together, and the fields store show must then print;
// fields not listed are not checked.
struct KeyCase {
  const char* kind;
  std::vector<std::string> keys;  // KEY=VALUE, the first one the key under test
  std::map<std::string, std::string> shown;  // what store show prints afterwards
};

// Built once on first use and shared by the add and edit tests, so both check the same table. For
// example, reminder=20 must show reminder 1 together with reminderMinutes 20. The literal
// backslash-n typed in the first subject must come back as backslash-r-backslash-n.
const std::vector<KeyCase>& Cases() {
  static const std::vector<KeyCase> cases = {
      {"appointment", {"subject=Line one\\nline two"}, {{"subject", "Line one\\r\\nline two"}}},
      {"appointment", {"location=Room 4"}, {{"location", "Room 4"}}},
      {"appointment", {"start=2026-12-20T10:00", "end=2026-12-20T11:30"},
       {{"start", "2026-12-20T10:00:00"}, {"end", "2026-12-20T11:30:00"}}},
      {"appointment", {"allday=1"}, {{"allDay", "1"}}},
      {"appointment", {"busy=1"}, {{"busyStatus", "1"}}},
      {"appointment", {"sensitivity=2"}, {{"sensitivity", "2"}}},
      {"appointment", {"reminder=20"}, {{"reminder", "1"}, {"reminderMinutes", "20"}}},
      {"appointment", {"reminder=none"}, {{"reminder", "0"}}},
      {"appointment", {"attendee=Ann Lee <ann@example.org>", "attendee=bob@example.org"},
       {{"attendee.1", "Ann Lee <ann@example.org>"}, {"attendee.2", "bob@example.org <bob@example.org>"}}},
      {"appointment", {"categories=Work, Gym"}, {{"categories", "Work, Gym"}}},
      {"appointment", {"notes=Bring the slides"}, {{"notes", "Bring the slides"}}},
      {"appointment", {"recur=weekly", "interval=2", "mask=10", "count=6"},
       {{"recurring", "1"}, {"recurrence.type", "1"}, {"recurrence.interval", "2"}, {"recurrence.mask", "10"},
        {"recurrence.occurrences", "6"}, {"recurrence.noEnd", "0"}}},
      {"appointment", {"recur=monthly", "day=15", "until=2027-06-30"},
       {{"recurrence.type", "2"}, {"recurrence.dayOfMonth", "15"}, {"recurrence.end", "2027-06-30"}}},
      {"appointment", {"recur=yearnth", "instance=2", "month=3", "mask=2"},
       {{"recurrence.type", "6"}, {"recurrence.instance", "2"}, {"recurrence.monthOfYear", "3"}}},
      {"task", {"subject=Pay rent"}, {{"subject", "Pay rent"}}},
      {"task", {"start=2026-12-20", "due=2026-12-22"},
       {{"startDate", "2026-12-20T00:00:00"}, {"dueDate", "2026-12-22T00:00:00"}}},
      {"task", {"importance=2"}, {{"importance", "2"}}},
      {"task", {"complete=1"}, {{"complete", "1"}}},
      {"task", {"sensitivity=1"}, {{"sensitivity", "1"}}},
      {"task", {"reminder=2026-12-21T09:00"}, {{"reminder", "1"}, {"reminderTime", "2026-12-21T09:00:00"}}},
      {"task", {"categories=Home"}, {{"categories", "Home"}}},
      {"task", {"notes=Check the meter"}, {{"notes", "Check the meter"}}},
      {"task", {"recur=daily", "interval=3"}, {{"recurring", "1"}, {"recurrence.interval", "3"}}},
      {"contact", {"fileas=Lee, Ann"}, {{"field.0x0080001F", "Lee, Ann"}}},
      {"contact", {"first=Ann"}, {{"field.0x0082001F", "Ann"}}},
      {"contact", {"last=Lee"}, {{"field.0x0084001F", "Lee"}}},
      {"contact", {"company=Acme"}, {{"field.0x008A001F", "Acme"}}},
      {"contact", {"email=ann@example.org"}, {{"field.0x0090001F", "ann@example.org"}}},
      {"contact", {"mobile=+49 170 1"}, {{"field.0x0096001F", "+49 170 1"}}},
      {"contact", {"work=030 1"}, {{"field.0x0097001F", "030 1"}}},
      {"contact", {"home=030 2"}, {{"field.0x0099001F", "030 2"}}},
      {"contact", {"web=https://example.org"}, {{"field.0x00A7001F", "https://example.org"}}},
      {"contact", {"birthday=1990-05-17"}, {{"birthday", "1990-05-17T00:00:00"}}},
      {"contact", {"anniversary=2015-08-01"}, {{"anniversary", "2015-08-01T00:00:00"}}},
      {"contact", {"categories=Friends"}, {{"categories", "Friends"}}},
  };
  return cases;
}

// gtest makes a new fixture for each test, so each test works on an empty store in a root folder
// of its own.
class DmtoolStoreKeys : public ::testing::Test {
 protected:
  std::string Root() const { return dir_.str(); }
  dmtest::TempDir dir_;
};

TEST_F(DmtoolStoreKeys, AddStoresEveryKeyOfEveryKind) {
  for (const KeyCase& c : Cases()) {
    std::vector<std::string> args = {"--root", Root(), "store", "add", c.kind};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    const Outcome r = Dmtool(args);
    // ASSERT ends the whole test at the first refused add, since the show after it would have no
    // id to ask for.
    ASSERT_EQ(r.code, 0) << c.kind << " " << c.keys[0] << ": " << r.out;
    const auto fields = Show(Root(), IdOf(r));
    for (const auto& [name, value] : c.shown) {
      // An absent field compares as (missing), so the failure message names it instead of showing
      // an empty value.
      EXPECT_EQ(fields.count(name) ? fields.at(name) : "(missing)", value) << c.kind << " " << c.keys[0];
    }
  }
}

TEST_F(DmtoolStoreKeys, EditStoresEveryKeyOfEveryKind) {
  // One item of each kind, added with a key that kind accepts (a contact refuses subject, as the
  // next test shows). Every edit below lands on one of these items, so edits pile up and each case
  // checks only its own fields.
  std::map<std::string, std::string> items;  // kind -> id
  for (const char* kind : {"appointment", "task", "contact"}) {
    // Converting to std::string compares the text rather than the pointer of the literal.
    const Outcome r = Dmtool({"--root", Root(), "store", "add", kind, kind == std::string("contact") ? "first=X" : "subject=X"});
    ASSERT_EQ(r.code, 0) << r.out;
    items[kind] = IdOf(r);
  }
  for (const KeyCase& c : Cases()) {
    std::vector<std::string> args = {"--root", Root(), "store", "edit", "--confirm", items[c.kind]};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    const Outcome r = Dmtool(args);
    ASSERT_EQ(r.code, 0) << c.kind << " " << c.keys[0] << ": " << r.out;
    const auto fields = Show(Root(), items[c.kind]);
    for (const auto& [name, value] : c.shown) {
      EXPECT_EQ(fields.count(name) ? fields.at(name) : "(missing)", value) << c.kind << " " << c.keys[0];
    }
  }
}

TEST_F(DmtoolStoreKeys, AKeyThatCannotTakeEffectFailsNamingIt) {
  struct Refused {
    std::vector<std::string> args;
    const char* named;
  };
  // The six commands must each be refused: a repeat interval or count with no recur, an end before
  // the start, an unknown key, a key the kind does not have, and an importance beyond the accepted
  // values.
  const Refused refused[] = {
      {{"appointment", "interval=2"}, "interval"},
      {{"task", "count=4"}, "count"},
      {{"appointment", "start=2026-12-20T10:00", "end=2026-12-20T09:00"}, "end"},
      {{"appointment", "colour=red"}, "colour"},
      {{"contact", "subject=X"}, "subject"},
      {{"task", "importance=7"}, "importance"},
  };
  // EXPECT lets every command be tried even after one fails; the empty store list afterwards shows
  // that none of them wrote an item.
  for (const Refused& f : refused) {
    std::vector<std::string> args = {"--root", Root(), "store", "add"};
    args.insert(args.end(), f.args.begin(), f.args.end());
    const Outcome r = Dmtool(args);
    EXPECT_NE(r.code, 0) << f.named;
    EXPECT_NE(r.out.find(f.named), std::string::npos) << r.out;
  }
  // Nothing was added by the refused commands.
  EXPECT_EQ(Dmtool({"--root", Root(), "store", "list"}).out, "");
}

// Each listed command, run without --root, must exit with code 2 and mention --root in its output.
TEST_F(DmtoolStoreKeys, CommandsThatWriteNeedARoot) {
  const std::vector<std::vector<std::string>> writers = {
      {"store", "gen", "--tasks", "1"}, {"store", "add", "task", "subject=X"}, {"store", "delete", "1"},
      {"settings", "set", "Agenda.Days", "3"}, {"colours", "set", "Back", "00FFFFFF"}, {"import", "x.ics"},
      {"log", "hello"}, {"paths"}, {"sync"}};
  for (const auto& args : writers) {
    const Outcome r = Dmtool(args);
    EXPECT_EQ(r.code, 2) << args[0];
    EXPECT_NE(r.out.find("--root"), std::string::npos) << r.out;
  }
}

TEST_F(DmtoolStoreKeys, ViewContactsFollowsTheCategoryFilterAndSmartSearch) {
  // Two contacts: only the first is in Friends, and only the first has a company.
  for (const std::vector<std::string>& keys :
       {std::vector<std::string>{"fileas=Ann", "email=ann@example.org", "company=Zebra Works", "categories=Friends"},
        std::vector<std::string>{"fileas=Bob", "email=bob@example.org", "categories=Work"}}) {
    std::vector<std::string> args = {"--root", Root(), "store", "add", "contact"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_EQ(Dmtool(args).code, 0);
  }
  // Prints the Contacts view for the given typed keys, always with the same device profile.
  auto view = [&](const std::string& keys) {
    return Dmtool({"--root", Root(), "--device", "ppc-480x640", "view", "contacts", "--keys", keys}).out;
  };
  // A fatal ASSERT inside the lambda only leaves the lambda, so the checks after it still run.
  auto set = [&](const std::string& key, const std::string& value) {
    ASSERT_EQ(Dmtool({"--root", Root(), "settings", "set", key, value}).code, 0);
  };
  // With no filter and no keys, the rows line must read 2 and 2.
  EXPECT_NE(view("").find("rows\t2\t2"), std::string::npos) << view("");
  set("Contacts.Categories", "Friends");
  const std::string filtered = view("");
  // The Friends filter leaves one row, and that row is the first contact's.
  EXPECT_NE(filtered.find("rows\t1\t"), std::string::npos) << filtered;
  EXPECT_NE(filtered.find("\tAnn\t"), std::string::npos) << filtered;
  set("Contacts.Categories", "");
  // "zeb" is in Ann's company only: found with smart search on the company field.
  EXPECT_NE(view("zeb").find("rows\t0\t"), std::string::npos) << view("zeb");
  set("Contacts.SmartSearch", "1");
  set("Contacts.ExSrch1", "1");
  // With SmartSearch and ExSrch1 on, the same keys find one row, and the output carries an extra
  // line starting with "extra 0 Zeb".
  const std::string smart = view("zeb");
  EXPECT_NE(smart.find("rows\t1\t"), std::string::npos) << smart;
  EXPECT_NE(smart.find("extra 0 Zeb"), std::string::npos) << smart;
}

}  // namespace

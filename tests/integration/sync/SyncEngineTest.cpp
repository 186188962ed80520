/*
 * Runs CSyncEngine against real CalDAV and CardDAV servers, and against a canned loopback server
 * for broken answers. The SyncTest fixture gives each test a new server user and two simulated
 * devices, a_ and b_, each with its own store file and sync state file under a temporary device
 * root. Helpers index a device's items by exchange UID. Tests alternate Sync runs between devices,
 * then compare SyncReport counts and item titles; some also read the server directly through
 * CDavClient, its storage folder or the command-line tool. SyncServersTest repeats its tests on
 * Radicale and Xandikos, while SyncBadServerTest needs neither.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "integration/sync/SyncEngine.h"
#include "integration/sync/SyncTags.h"
#include "pim/exchange/Importer.h"
#include "platform/fs/DeviceFs.h"
#include "platform/ical/Ical.h"
#include "platform/net/WebClient.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"
#include "platform/storegen/Generator.h"
#include "platform/text/ContentLine.h"
#include "platform/text/Utf.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "tools/support/RadicaleServer.h"
#include "tools/support/SampleCalendar.h"
#include "tools/support/XandikosServer.h"

namespace {

namespace store = plat::store;
namespace tag = plat::store::tag;

// A 1 x 1 PNG picture.
const std::string kPng = std::string(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9c"
    "c\xf8"
    "\xcf"
    "\xc0\xf0\x1f\0\x05\0\x01\xff\x89\x99=\x1d\0\0\0\0IEND\xae"
    "B`\x82",
    70);

// Two events and one task with the UIDs dentist, lunch and report. The times carry no zone, so
// they are read in the zone SetUp sets.
const char kCalendar[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
    "BEGIN:VEVENT\r\nUID:dentist\r\nDTSTART:20261214T090000\r\nDTEND:20261214T100000\r\n"
    "SUMMARY:Dentist\r\nLOCATION:Main Street\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:lunch\r\nDTSTART:20261215T120000\r\nDTEND:20261215T130000\r\nSUMMARY:Lunch\r\nEND:"
    "VEVENT\r\n"
    "BEGIN:VTODO\r\nUID:report\r\nDUE;VALUE=DATE:20261218\r\nSUMMARY:Write report\r\nEND:VTODO\r\n"
    "END:VCALENDAR\r\n";

// One contact whose TYPE=CELL number is expected in the mobile phone field after a round trip.
const char kCards[] =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:anna\r\nFN:Anna Berg\r\nN:Berg;Anna;;;\r\nTEL;TYPE=CELL:+49 170 "
    "1234\r\n"
    "END:VCARD\r\n";

class SyncTest : public ::testing::Test {
 protected:
  // A simulated device: its open store and the device-file-system path of its sync state file.
  struct Device {
    std::shared_ptr<store::Store> store;
    std::u16string state;
  };

  // Runs once per suite. If Radicale is not installed, server_ stays null and SetUp skips. If it
  // fails to start, server_ is null but startError_ holds the reason, which SetUp reports as a
  // failure.
  static void SetUpTestSuite() {
    if (!dmtools::RadicaleServer::Installed()) return;
    server_ = new dmtools::RadicaleServer;
    if (!server_->Start(startError_)) {
      delete server_;
      server_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // The zone and file-system root must be set before NewAccount and Make, because Make opens
  // stores under root_ and state paths resolve against that root.
  void SetUp() override {
    if (OnXandikos()) {
      if (!dmtools::XandikosServer::Installed()) GTEST_SKIP() << "xandikos is not installed";
    } else {
      if (!dmtools::RadicaleServer::Installed()) GTEST_SKIP() << "radicale is not installed";
      ASSERT_NE(server_, nullptr) << startError_;
    }
    // Floating times in imported calendars are read in this zone, and the series test expects it
    // back as the zone of a received pattern.
    plat::SetTimeZone("Europe/Berlin");
    plat::fs::SetRoot(root_.str());
    NewAccount();
    a_ = Make("a");
    b_ = Make("b");
  }

  // Radicale serves every test from one server (a user each); Xandikos has
  // one principal, so each account is a server of its own.
  virtual bool OnXandikos() const { return false; }
  // On Radicale this relies on SetUp having asserted that server_ is not null.
  std::string Url() const { return xandikos_ ? xandikos_->Url() : server_->Url(); }
  // nextUser_ is static and never reset, so every test, and every case of
  // ADeleteHereIsGoneEverywhere, gets a user no earlier run touched. The assert keeps the count
  // within RadicaleServer::kUsers, even when running on Xandikos.
  void NewAccount() {
    ++nextUser_;
    ASSERT_LE(nextUser_, dmtools::RadicaleServer::kUsers);
    user_ = "user" + std::to_string(nextUser_);
    if (!OnXandikos()) return;
    // The previous Xandikos instance is destroyed before the new one is made, so each account gets
    // a server of its own.
    xandikos_.reset();
    xandikos_ = std::make_unique<dmtools::XandikosServer>();
    std::string error;
    ASSERT_TRUE(xandikos_->Start(error)) << error;
  }
  void TearDown() override { plat::SetTimeZone(""); }

  // Each device gets its own store file, <name>.vol, under root_, with no watcher. Its state path
  // is "\\<name>-sync.dat". If Open fails, d.store stays null after a recorded failure.
  Device Make(const std::string& name) {
    store::Status st;
    store::StoreOptions o;
    o.startWatcher = false;
    Device d;
    d.store = store::Store::Open((root_.path() / (name + ".vol")).string(), &st, o);
    EXPECT_TRUE(d.store) << st.message;
    d.state = u"\\" + plat::FromUtf8(name) + u"-sync.dat";
    return d;
  }

  // A new engine is built for every run, so only the store and the state file carry over between
  // runs. The progress callback receives one text line per request, starting with its method, such
  // as "PUT " or "REPORT ".
  SyncReport Sync(Device& d, const std::string& password = "secret",
                  std::function<void(const std::string&)> progress = {},
                  std::shared_ptr<plat::net::CancelToken> cancel = {}) {
    CSyncEngine engine(*d.store, {Url(), user_, password}, d.state);
    if (progress) engine.SetProgress(progress);
    if (cancel) engine.SetCancel(cancel);
    SyncReport r;
    engine.Run(r);
    return r;
  }

  // Fails the test unless at least one item is imported.
  static void Import(Device& d, const std::string& bytes) {
    CExchangeImporter importer(*d.store);
    EXPECT_GT(importer.ImportBytes(bytes, "in").Imported(), 0);
  }

  // ItemCollection is indexed from 1 to Count(). Map keys are UIDs, so two items sharing a UID
  // collapse into one entry, with the later one winning.
  static std::map<std::string, store::Item> Items(Device& d, store::ItemKind kind) {
    std::map<std::string, store::Item> out;
    store::ItemCollection all(*d.store, store::FolderOfKind(kind));
    for (std::size_t i = 1; i <= all.Count(); ++i) {
      store::Item item;
      EXPECT_TRUE(all.GetItem(i, item));
      std::string key = plat::ToUtf8(item.Text(kTagExchangeUid));
      // Items flagged as conflict copies are keyed by "conflict:" plus their subject, so tests can
      // find them next to the original.
      if (item.BoolProp(kTagSyncConflict)) key = "conflict:" + plat::ToUtf8(item.Text(tag::kSubject));
      out[key] = item;
    }
    return out;
  }

  // uid -> subject (file-as name for contacts) of every kind.
  static std::map<std::string, std::u16string> Titles(Device& d) {
    std::map<std::string, std::u16string> out;
    for (store::ItemKind k :
         {store::ItemKind::kAppointment, store::ItemKind::kTask, store::ItemKind::kContact})
      for (const auto& [uid, item] : Items(d, k))
        out[uid] = item.Text(k == store::ItemKind::kContact ? tag::kFileAs : tag::kSubject);
    return out;
  }

  // map::at throws if the UID is missing, which gtest reports as a failed test.
  static void SetSubject(Device& d, store::ItemKind kind, const std::string& uid,
                         const std::u16string& subject) {
    store::Item item = Items(d, kind).at(uid);
    ASSERT_TRUE(item.SetText(tag::kSubject, subject));
    ASSERT_TRUE(d.store->SaveItem(item));
  }

  static bool Has(Device& d, const std::u16string& subject) {
    for (const auto& [uid, title] : Titles(d))
      if (title == subject) return true;
    return false;
  }

  // Each line must end in '\n'. Trailing text without one is dropped, so "a\nb" gives {"a"}.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
      out.push_back(text.substr(at, nl - at));
    return out;
  }

  static void Delete(Device& d, store::ItemKind kind, const std::string& uid) {
    ASSERT_TRUE(d.store->DeleteItem(Items(d, kind).at(uid).Id()));
  }

  // Shared by every test of a suite, and started and deleted once per suite.
  static dmtools::RadicaleServer* server_;
  static std::string startError_;
  // Counts users across all suites of the process, never reset.
  static int nextUser_;
  dmtest::TempDir root_;
  std::unique_ptr<dmtools::XandikosServer> xandikos_;
  std::string user_;
  Device a_, b_;
};

dmtools::RadicaleServer* SyncTest::server_ = nullptr;
std::string SyncTest::startError_;
int SyncTest::nextUser_ = 0;

// The tests each server runs.
class SyncServersTest : public SyncTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // The test parameter picks the server; the fixture's hooks then branch on it.
  bool OnXandikos() const override { return GetParam() == "xandikos"; }
};
// The parameter doubles as the test-name suffix, giving names such as .../radicale.
INSTANTIATE_TEST_SUITE_P(Servers, SyncServersTest, ::testing::Values("radicale", "xandikos"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

TEST_P(SyncServersTest, ChangesGoBothWaysAndSettle) {
  Import(a_, kCalendar);
  Import(a_, kCards);
  store::Item mine;
  ASSERT_TRUE(a_.store->CreateItem(store::ItemKind::kAppointment, mine));
  mine.SetText(tag::kSubject, u"Made here");
  // OleDate counts days, so .5 is noon and 1.0 / 24 makes the item last one hour.
  mine.SetDate(tag::kStart, 46370.5);
  mine.SetDate(tag::kEnd, 46370.5 + 1.0 / 24);
  ASSERT_TRUE(a_.store->SaveItem(mine));

  SyncReport r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  // Three calendar items, one contact and the item made here make 5 sent.
  EXPECT_EQ(r.sent, 5);
  EXPECT_EQ(r.received, 0);
  // The item made here got a UID of its own, kept with it.
  store::Item stored;
  ASSERT_TRUE(a_.store->GetItem(mine.Id(), stored));
  EXPECT_FALSE(stored.Text(kTagExchangeUid).empty());
  EXPECT_FALSE(stored.Text(kTagSyncEtag).empty());

  r = Sync(b_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.received, 5);
  EXPECT_EQ(r.sent, 0);
  EXPECT_EQ(Titles(a_), Titles(b_));
  EXPECT_EQ(Items(b_, store::ItemKind::kAppointment).at("dentist").Text(tag::kLocation), u"Main Street");
  EXPECT_EQ(Items(b_, store::ItemKind::kContact).at("anna").Text(tag::kMobilePhone), u"+49 170 1234");

  // Nothing changed: nothing moves, and the run only asks what changed.
  std::vector<std::string> requests;
  // Collects each request's line to check which methods the run used.
  r = Sync(a_, "secret", [&](const std::string& line) { requests.push_back(line); });
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.sent + r.received + r.deletedHere + r.deletedThere, 0);
  // (Xandikos offers no sync tokens in its listing: there it is one PROPFIND
  // of the ETags per collection.)
  ASSERT_FALSE(requests.empty());
  // rfind(prefix, 0) == 0 is a starts-with test; every request must be a change query, and there
  // must be no PUT or DELETE.
  for (const std::string& line : requests)
    EXPECT_EQ(line.rfind(OnXandikos() ? "PROPFIND " : "REPORT ", 0), 0u) << line;

  // An edit and a delete on each side.
  SetSubject(a_, store::ItemKind::kAppointment, "dentist", u"Dentist (moved)");
  // Each side edits and deletes a different item, so nothing conflicts.
  Delete(a_, store::ItemKind::kAppointment, "lunch");
  SetSubject(b_, store::ItemKind::kTask, "report", u"Write the report");
  Delete(b_, store::ItemKind::kContact, "anna");

  // a sends its edit of dentist and deletes lunch on the server.
  r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.sent, 1);
  EXPECT_EQ(r.deletedThere, 1);
  // b receives the dentist edit and the lunch delete, then sends its task edit and deletes the
  // contact on the server.
  r = Sync(b_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.received, 1);
  EXPECT_EQ(r.deletedHere, 1);
  EXPECT_EQ(r.sent, 1);
  EXPECT_EQ(r.deletedThere, 1);
  // a now picks up b's task edit and contact delete.
  r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.received, 1);
  EXPECT_EQ(r.deletedHere, 1);
  EXPECT_TRUE(r.conflicts.empty());

  const auto titles = Titles(a_);
  EXPECT_EQ(titles, Titles(b_));
  EXPECT_EQ(titles.at("dentist"), u"Dentist (moved)");
  EXPECT_EQ(titles.at("report"), u"Write the report");
  EXPECT_EQ(titles.count("lunch"), 0u);
  EXPECT_EQ(titles.count("anna"), 0u);
  // A sent edit carries the next revision.
  EXPECT_EQ(Items(b_, store::ItemKind::kAppointment).at("dentist").U32(kTagExchangeSequence), 1u);
}

TEST_P(SyncServersTest, AConflictKeepsTheServersVersionAndACopyOfOurs) {
  Import(a_, kCalendar);
  ASSERT_TRUE(Sync(a_).ok);
  ASSERT_TRUE(Sync(b_).ok);
  // Both devices edit the same event differently. a syncs first, so the server holds a's version
  // when b runs.
  SetSubject(a_, store::ItemKind::kAppointment, "dentist", u"Dentist at 9");
  SetSubject(b_, store::ItemKind::kAppointment, "dentist", u"Dentist at 10");
  // Both made the same change to the task: no conflict for it.
  SetSubject(a_, store::ItemKind::kTask, "report", u"Report");
  // Identical edits on both sides produce no conflict.
  SetSubject(b_, store::ItemKind::kTask, "report", u"Report");
  ASSERT_TRUE(Sync(a_).ok);

  SyncReport r = Sync(b_);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.conflicts.size(), 1u);
  // A conflict entry starts with the UID, followed by a tab.
  EXPECT_EQ(r.conflicts[0].substr(0, r.conflicts[0].find('\t')), "dentist");
  // b's losing version is kept as a new item and sent.
  EXPECT_EQ(r.sent, 1);  // the copy, as a new item
  auto appts = Items(b_, store::ItemKind::kAppointment);
  // The original now carries the server's version, the one a sent.
  EXPECT_EQ(appts.at("dentist").Text(tag::kSubject), u"Dentist at 9");
  ASSERT_EQ(appts.count("conflict:Dentist at 10"), 1u);
  const store::Item& copy = appts.at("conflict:Dentist at 10");
  EXPECT_EQ(copy.Categories(), std::vector<std::u16string>{u"Conflict"});
  // The copy keeps the event's time, with its subject and a Conflict category.
  EXPECT_EQ(copy.Date(tag::kStart), appts.at("dentist").Date(tag::kStart));
  // A single task means no copy was made for the identical edit.
  EXPECT_EQ(Items(b_, store::ItemKind::kTask).size(), 1u);

  // The copy reaches the other device as an item of its own; both sides
  // agree on everything.
  r = Sync(b_);
  // A second run on b has nothing left to do.
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.sent + r.received, 0);
  r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.received, 1);
  EXPECT_TRUE(r.conflicts.empty());
  // Three appointments on each side: dentist, lunch and the conflict copy.
  EXPECT_EQ(Items(a_, store::ItemKind::kAppointment).size(), 3u);
  EXPECT_EQ(Items(b_, store::ItemKind::kAppointment).size(), 3u);
  std::vector<std::u16string> onA, onB;
  for (const auto& [uid, item] : Items(a_, store::ItemKind::kAppointment))
    onA.push_back(item.Text(tag::kSubject));
  for (const auto& [uid, item] : Items(b_, store::ItemKind::kAppointment))
    onB.push_back(item.Text(tag::kSubject));
  // Subjects are compared as sorted lists, so the result does not depend on how each device keys
  // the copy.
  std::sort(onA.begin(), onA.end());
  std::sort(onB.begin(), onB.end());
  EXPECT_EQ(onA, onB);
  for (const auto& [uid, item] : Items(a_, store::ItemKind::kAppointment)) {
    if (item.Text(tag::kSubject) == u"Dentist at 10") {
      EXPECT_EQ(item.Categories(), std::vector<std::u16string>{u"Conflict"});
    }
  }
}

TEST_P(SyncServersTest, ASeriesKeepsItsRuleAndExceptions) {
  // A weekly series on Mondays and Wednesdays with ten occurrences, one excluded date, and one
  // occurrence moved to 11:00 with its own subject.
  Import(
      a_,
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
      "BEGIN:VEVENT\r\nUID:standup\r\nDTSTART:20261214T091500\r\nDTEND:20261214T093000\r\n"
      "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=10\r\nEXDATE:20261216T091500\r\nSUMMARY:Stand-up\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:standup\r\nRECURRENCE-ID:20261221T091500\r\nDTSTART:20261221T110000\r\n"
      "DTEND:20261221T111500\r\nSUMMARY:Stand-up (late)\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n");
  ASSERT_TRUE(Sync(a_).ok);
  SyncReport r = Sync(b_);
  ASSERT_TRUE(r.ok) << r.error;
  const store::Item mine = Items(a_, store::ItemKind::kAppointment).at("standup");
  const store::Item theirs = Items(b_, store::ItemKind::kAppointment).at("standup");
  ASSERT_TRUE(theirs.Pattern());
  // The series travels in the device's zone, which it then keeps; otherwise
  // it is the same series.
  store::RecurrencePattern pattern = *theirs.Pattern();
  // The received pattern names the zone SetUp set. Once that zone is cleared, the rest must equal
  // the sender's pattern.
  EXPECT_EQ(plat::ical::SeriesZone(plat::ToUtf8(pattern.zone)).Tzid(), "Europe/Berlin");
  pattern.zone.clear();
  EXPECT_EQ(pattern, *mine.Pattern());
  EXPECT_EQ(theirs.Exceptions(), mine.Exceptions());
  // Two exceptions: the excluded date and the moved occurrence.
  ASSERT_EQ(theirs.Exceptions().size(), 2u);
  store::Item late;
  // 46377.0 is one week after the series' first day, and 11.0 / 24 is 11:00, the moved
  // occurrence's new start.
  ASSERT_TRUE(b_.store->GetOccurrence(theirs.Id(), 46377.0 + 11.0 / 24, late));
  EXPECT_EQ(late.Text(tag::kSubject), u"Stand-up (late)");

  // A moved occurrence on the other side comes back as a change of the series.
  store::Item occurrence;
  // 9.25 / 24 is 09:15 on the first day, which is the first occurrence.
  ASSERT_TRUE(b_.store->GetOccurrence(theirs.Id(), 46370.0 + 9.25 / 24, occurrence));
  occurrence.SetText(tag::kSubject, u"Stand-up (first)");
  ASSERT_TRUE(b_.store->SaveItem(occurrence));
  r = Sync(b_);
  ASSERT_TRUE(r.ok) << r.error;
  // Changing one occurrence sends the series' single resource again.
  EXPECT_EQ(r.sent, 1);
  r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.received, 1);
  // The edited occurrence is a third exception on a.
  EXPECT_EQ(Items(a_, store::ItemKind::kAppointment).at("standup").Exceptions().size(), 3u);
}

// The properties of an iCalendar text by component ("VCALENDAR/VEVENT
// 20261215T100000/VALARM 2") and name, each line read into its name,
// parameters and value.
std::map<std::string, std::multiset<std::string>> Properties(const std::string& text) {
  // The key of a component is its parent's key, a slash, its name and a counter per name under
  // that parent. For example, the second alarm of the first event is "VCALENDAR 1/VEVENT 1/VALARM
  // 2". A property is stored as ";NAME=v1,v2,...:value" under "<component key> <property name>".
  std::map<std::string, std::multiset<std::string>> out;
  std::vector<std::string> path;
  std::map<std::string, int> seen;
  plat::ContentLineReader reader(text, 1 << 20);
  plat::UnfoldedLine line;
  while (reader.Next(line)) {
    plat::ContentLine p;
    std::string why;
    EXPECT_TRUE(plat::SplitContentLine(line.text, {}, p, why)) << line.text;
    // seen is keyed by parent path plus name, so counters restart in each parent.
    if (p.name == "BEGIN") {
      const std::string parent = path.empty() ? "" : path.back() + "/";
      path.push_back(parent + p.value + " " + std::to_string(++seen[parent + p.value]));
    } else if (p.name == "END") {
      // END pops without checking which component it names.
      path.pop_back();
    } else if (!path.empty()) {
      std::string params;
      for (const plat::ContentParam& q : p.params) {
        params += ";" + q.name + "=";
        // Every parameter value is followed by a comma, including the last one.
        for (const std::string& v : q.values) params += v + ",";
      }
      out[path.back() + " " + p.name].insert(params + ":" + p.value);
    }
  }
  // An exception's component is known by its RECURRENCE-ID.
  std::map<std::string, std::multiset<std::string>> keyed;
  // A component with a RECURRENCE-ID is renamed from its counter to its first RECURRENCE-ID entry.
  // Exceptions then match by the occurrence they replace, not by the order a server writes them.
  std::map<std::string, std::string> rename;
  // 14 is the length of " RECURRENCE-ID", counting its leading space.
  for (const auto& [key, values] : out)
    if (key.size() > 14 && key.compare(key.size() - 14, 14, " RECURRENCE-ID") == 0)
      rename[key.substr(0, key.size() - 14)] = *values.begin();
  for (auto& [key, values] : out) {
    std::string k = key;
    for (const auto& [component, id] : rename)
      if (k.rfind(component + " ", 0) == 0 || k.rfind(component + "/", 0) == 0)
        k = component.substr(0, component.rfind(' ')) + " " + id + k.substr(component.size());
    keyed[k] = values;
  }
  return keyed;
}

// Items another client wrote, a file each with properties this program does
// not hold (its zone, more reminders, X- and other properties, parameters),
// come in and go back with only what the user changed.
TEST_P(SyncServersTest, ItemsOfAnotherClientKeepWhatWeDoNotHold) {
  ASSERT_TRUE(Sync(a_).ok);  // makes the calendar
  // This run's collections lines read "kind\thref"; the 7-character prefix "events\t" is cut off
  // to leave the calendar's href.
  SyncReport r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  std::string calendar;
  for (const std::string& c : r.collections)
    if (c.rfind("events\t", 0) == 0) calendar = c.substr(7);
  ASSERT_FALSE(calendar.empty());
  // A separate client with the same account writes files as another program would, without going
  // through the store.
  CDavClient client({Url(), user_, "secret"});
  std::map<std::string, std::string> before;
  for (const char* name : {"other-client-series.ics", "other-client-single.ics"}) {
    std::ifstream in(std::string(DM_FIXTURES_DIR) + "/sync/" + name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << name;
    DavResult put = client.Send("PUT", calendar + name, text, {{"Content-Type", "text/calendar"}});
    ASSERT_TRUE(put.ok) << put.error << put.body;
    // The text as the server returns it after the PUT is the baseline for later comparisons.
    DavResult got = client.Send("GET", calendar + name);
    ASSERT_TRUE(got.ok) << got.error;
    before[name] = got.body;
  }

  r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  // Both files come in as new items.
  EXPECT_EQ(r.received, 2);
  auto items = Items(a_, store::ItemKind::kAppointment);
  const std::string series = "5f0c2a4e-other-client-planning@example.org";
  ASSERT_EQ(items.count(series), 1u);
  const store::Item& planning = items.at(series);
  EXPECT_EQ(planning.Text(tag::kSubject), u"Planning");
  EXPECT_EQ(planning.Text(tag::kLocation), u"Room 4, second floor");
  EXPECT_EQ(planning.U32(tag::kReminderMinutes), 15u);
  ASSERT_TRUE(planning.Pattern());
  EXPECT_EQ(plat::ical::SeriesZone(plat::ToUtf8(planning.Pattern()->zone)).Tzid(), "America/New_York");
  EXPECT_EQ(planning.Exceptions().size(), 2u);
  // Nothing changed here: nothing goes back.
  r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.sent + r.received, 0);

  SetSubject(a_, store::ItemKind::kAppointment, series, u"Planning (new room)");
  r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  // Only the edited series goes back.
  EXPECT_EQ(r.sent, 1);
  // The message reads notes[0] only on failure, when notes is not empty.
  EXPECT_TRUE(r.notes.empty()) << r.notes[0];

  for (const auto& [name, was] : before) {
    SCOPED_TRACE(name);
    DavResult got = client.Send("GET", calendar + name);
    ASSERT_TRUE(got.ok) << got.error;
    if (name == "other-client-single.ics") {
      // The untouched item's text is byte for byte what the server stored.
      EXPECT_EQ(got.body, was);  // never sent again
      continue;
    }
    auto now = Properties(got.body), then = Properties(was);
    // The new subject, a new revision and time stamp; everything else as it was.
    const std::string master = "VCALENDAR 1/VEVENT 1 ";
    EXPECT_EQ(now[master + "SUMMARY"], std::multiset<std::string>{":Planning (new room)"});
    EXPECT_EQ(now[master + "SEQUENCE"], std::multiset<std::string>{":3"});
    // Removes the new summary and every DTSTAMP and SEQUENCE entry, in any component, from both
    // sides. Everything else must then match exactly.
    for (auto* side : {&now, &then})
      for (auto it = side->begin(); it != side->end();)
        it = it->first == master + "SUMMARY" || it->first.ends_with(" DTSTAMP") ||
                     it->first.ends_with(" SEQUENCE")
                 ? side->erase(it)
                 : std::next(it);
    EXPECT_EQ(now, then) << got.body;
  }
  // The other device reads it as this one holds it.
  r = Sync(b_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(Items(b_, store::ItemKind::kAppointment).at(series).Text(tag::kSubject), u"Planning (new room)");
  EXPECT_EQ(Items(b_, store::ItemKind::kAppointment).at(series).Exceptions(),
            Items(a_, store::ItemKind::kAppointment).at(series).Exceptions());

  // A later change on either device keeps them too.
  store::Item moved = Items(b_, store::ItemKind::kAppointment).at(series);
  // Another edit, made this time from the device that received the item.
  moved.SetText(tag::kLocation, u"Room 9");
  ASSERT_TRUE(b_.store->SaveItem(moved));
  r = Sync(b_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.sent, 1);
  DavResult got = client.Send("GET", calendar + "other-client-series.ics");
  ASSERT_TRUE(got.ok) << got.error;
  auto now = Properties(got.body), then = Properties(before["other-client-series.ics"]);
  EXPECT_EQ(now["VCALENDAR 1/VEVENT 1 LOCATION"], std::multiset<std::string>{":Room 9"});
  for (const char* name : {" CONFERENCE", " X-OTHER-CLIENT-FLAGS", " ORGANIZER", " ATTENDEE", " RRULE",
                           " DTSTART", "/VALARM 2 ATTACH"}) {
    const std::string key = "VCALENDAR 1/VEVENT 1" + std::string(name);
    // The entry must exist in the fixture, or comparing two empty sets would pass for nothing.
    EXPECT_FALSE(then[key].empty()) << key;
    EXPECT_EQ(now[key], then[key]) << key;
  }
}

TEST_P(SyncServersTest, AContactKeepsItsPicture) {
  std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:pic\r\nFN:Piet Mondo\r\nN:Mondo;Piet;;;\r\n"
      "PHOTO;ENCODING=b;TYPE=PNG:";
  // A hand-written base64 encoder. Each 3 input bytes become 4 characters, with '=' for bytes past
  // the end. For example, 70 bytes are 23 full groups plus 1 byte, so the last group ends in "==".
  static const char k64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  for (std::size_t i = 0; i < kPng.size(); i += 3) {
    // The first byte of the group fills bits 16 to 23 of a 24-bit value; the next two fill the
    // lower bits when present.
    unsigned v = static_cast<unsigned char>(kPng[i]) << 16;
    if (i + 1 < kPng.size()) v |= static_cast<unsigned char>(kPng[i + 1]) << 8;
    if (i + 2 < kPng.size()) v |= static_cast<unsigned char>(kPng[i + 2]);
    b64 += k64[(v >> 18) & 63];
    b64 += k64[(v >> 12) & 63];
    // The third and fourth characters become '=' when the group has no second or third byte.
    b64 += i + 1 < kPng.size() ? k64[(v >> 6) & 63] : '=';
    b64 += i + 2 < kPng.size() ? k64[v & 63] : '=';
  }
  Import(a_, card + b64 + "\r\nEND:VCARD\r\n");
  ASSERT_TRUE(Sync(a_).ok);
  SyncReport r = Sync(b_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.received, 1);
  const store::Item c = Items(b_, store::ItemKind::kContact).at("pic");
  const store::PropValue* picture = c.Find(tag::kPicture);
  ASSERT_NE(picture, nullptr);
  // The picture's bytes survive the round trip unchanged.
  EXPECT_EQ(picture->bytes, kPng);
  EXPECT_EQ(c.Text(tag::kFileAs), Items(a_, store::ItemKind::kContact).at("pic").Text(tag::kFileAs));
}

TEST_F(SyncTest, AnInterruptedSyncCarriesOnWithoutDuplicates) {
  std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  // 30 events e0 to e29, spread over days 10 to 27 by i % 18 and over hours 10 to 19 by i % 10.
  for (int i = 0; i < 30; ++i)
    ics += "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) + "\r\nDTSTART:202612" + std::to_string(10 + i % 18) +
           "T1" + std::to_string(i % 10) + "0000\r\nSUMMARY:Event " + std::to_string(i) +
           "\r\nEND:VEVENT\r\n";
  ics += "END:VCALENDAR\r\n";
  Import(a_, ics);
  // The same token goes to the engine, and the progress callback trips it.
  auto cancel = std::make_shared<plat::net::CancelToken>();
  int puts = 0;
  SyncReport first = Sync(
      a_, "secret",
      [&](const std::string& step) {
        // Cancels when the tenth PUT is reported. That request does not complete, so 9 are counted
        // as sent.
        if (step.rfind("PUT ", 0) == 0 && ++puts == 10) cancel->Cancel();
      },
      cancel);
  EXPECT_FALSE(first.ok);
  EXPECT_EQ(first.error, "cancelled");
  // Items sent before the cancel stay counted, and their results are kept.
  EXPECT_EQ(first.sent, 9);

  // What the other device sees now is consistent too.
  SyncReport seen = Sync(b_);
  ASSERT_TRUE(seen.ok) << seen.error;
  // b sees exactly the 9 items that reached the server.
  EXPECT_EQ(seen.received, 9);

  SyncReport again = Sync(a_);
  ASSERT_TRUE(again.ok) << again.error;
  // Only the remaining 30 - 9 = 21 items are sent.
  EXPECT_EQ(again.sent, 21);
  EXPECT_EQ(again.received, 0);
  ASSERT_TRUE(Sync(b_).ok);
  EXPECT_EQ(Items(a_, store::ItemKind::kAppointment).size(), 30u);
  EXPECT_EQ(Titles(a_), Titles(b_));

  // A run killed before it wrote any state (here: the state is lost) finds
  // its items on the server by UID: nothing doubles, nothing conflicts.
  ASSERT_TRUE(plat::fs::DeleteFile(a_.state));
  // With no state file, items are matched with the server by UID.
  SyncReport lost = Sync(a_);
  ASSERT_TRUE(lost.ok) << lost.error;
  EXPECT_TRUE(lost.conflicts.empty());
  EXPECT_EQ(lost.deletedHere + lost.deletedThere, 0);
  EXPECT_EQ(Items(a_, store::ItemKind::kAppointment).size(), 30u);
  ASSERT_TRUE(Sync(b_).ok);
  EXPECT_EQ(Titles(a_), Titles(b_));
}

TEST_F(SyncTest, AWrongPasswordFailsClearlyAndChangesNothing) {
  Import(a_, kCalendar);
  // A fingerprint of the item before the run, to prove the failed run left it unchanged.
  const std::string before = SyncFingerprint(Items(a_, store::ItemKind::kAppointment).at("dentist"));
  SyncReport r = Sync(a_, "not-the-password");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.loginRefused);
  // The error names the HTTP status but never the password.
  EXPECT_NE(r.error.find("401"), std::string::npos) << r.error;
  EXPECT_EQ(r.error.find("not-the-password"), std::string::npos);
  const store::Item after = Items(a_, store::ItemKind::kAppointment).at("dentist");
  EXPECT_EQ(SyncFingerprint(after), before);
  // No server location was recorded on the item.
  EXPECT_TRUE(after.Text(kTagSyncHref).empty());
  // A refused login writes no sync state file.
  EXPECT_FALSE(plat::fs::FileExists(a_.state));
}

// Progress: items received and sent of a total that only grows, ending with
// every item done.
TEST_F(SyncTest, ProgressCountsTheItemsOfTheRun) {
  Import(a_, kCalendar);
  Import(a_, kCards);
  // Runs one sync and checks every progress step against the one before: the total never shrinks,
  // items done never shrink, and done never exceeds the total. It returns the last step, or {-1,
  // -1, -1} if none came.
  auto run = [&](Device& d, SyncReport& r) {
    std::vector<SyncProgress> seen;
    CSyncEngine engine(*d.store, {Url(), user_, "secret"}, d.state);
    engine.SetItemProgress([&](const SyncProgress& p) { seen.push_back(p); });
    engine.Run(r);
    for (std::size_t i = 1; i < seen.size(); ++i) {
      EXPECT_GE(seen[i].total, seen[i - 1].total);
      EXPECT_GE(seen[i].received + seen[i].sent, seen[i - 1].received + seen[i - 1].sent);
      EXPECT_LE(seen[i].received + seen[i].sent, seen[i].total);
    }
    return seen.empty() ? SyncProgress{-1, -1, -1} : seen.back();
  };
  SyncReport r;
  SyncProgress last = run(a_, r);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(r.loginRefused);
  // Three calendar items and one contact make 4 sent.
  EXPECT_EQ(last.sent, 4);
  EXPECT_EQ(last.received, 0);
  EXPECT_EQ(last.total, 4);
  last = run(b_, r);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(last.received, 4);
  EXPECT_EQ(last.sent, 0);
  EXPECT_EQ(last.total, 4);
  Delete(b_, store::ItemKind::kAppointment, "lunch");
  last = run(b_, r);
  ASSERT_TRUE(r.ok) << r.error;
  // Deleting the one item makes a run of one, counted as sent.
  EXPECT_EQ(last.sent, 1) << "a delete sent counts";
  EXPECT_EQ(last.total, 1);
}

TEST_F(SyncTest, AnOversizedEventOnTheServerChangesNothingHere) {
  Import(a_, kCalendar);
  ASSERT_TRUE(Sync(a_).ok);
  SyncReport first = Sync(a_);
  ASSERT_TRUE(first.ok);
  // Another client's 10 MB event, put into the server's storage as an upload
  // would leave it (uploading it makes the server check it for a long while).
  const std::string folder = server_->dir() + "/collections/collection-root/" + user_ + "/daymire-calendar";
  // Writes straight into Radicale's storage for this user's calendar, so this test needs server_
  // and runs only on Radicale.
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  {
    std::ofstream huge(folder + "/huge.ics", std::ios::binary);
    huge << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VEVENT\r\nUID:huge\r\n"
            "DTSTAMP:20261201T000000Z\r\nDTSTART:20261220T100000Z\r\nSUMMARY:Huge\r\nDESCRIPTION:"
         << std::string(10u << 20, 'x') << "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    ASSERT_TRUE(huge.good());
  }
  // A local edit made before the failing run, which must neither be lost nor sent.
  SetSubject(a_, store::ItemKind::kAppointment, "lunch", u"Lunch with Ben");
  const auto before = Titles(a_);
  SyncReport r = Sync(a_);
  // The run fails as a whole rather than skipping the oversized resource.
  EXPECT_FALSE(r.ok);
  // Refused by our limit on items, or by the XML reader's on text.
  EXPECT_TRUE(r.error.find("larger than") != std::string::npos ||
              r.error.find("huge text") != std::string::npos)
      << r.error;
  EXPECT_EQ(Titles(a_), before);
  // Nothing was sent, not even the local edit.
  EXPECT_EQ(r.sent, 0);
}

// Two device roots synchronised through one server by the tool end with the
// same agenda after edits on both.
TEST_F(SyncTest, TwoDevicesEndWithTheSameAgenda) {
  const std::string dirA = root_.str() + "/devA", dirB = root_.str() + "/devB";
  // The password file sits in root_, and run changes into root_ so the relative name resolves.
  root_.Write("password", "secret\n");
  // Run from the scratch folder, where the password file lies.
  auto run = [&](const std::string& dir, const std::string& args, std::string* out = nullptr) {
    // Runs the tool on one device root with stderr merged into stdout. It returns the exit code,
    // or -1 when popen fails or the process does not exit normally.
    const std::string cmd =
        "cd '" + root_.str() + "' && " + std::string(DM_DMTOOL) + " --root '" + dir + "' " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string text;
    char buf[4096];
    while (p && std::fgets(buf, sizeof buf, p)) text += buf;
    const int status = p ? ::pclose(p) : -1;
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // Account arguments for a device's first sync; later runs need only "sync".
  const std::string sync = "sync --url " + server_->Url() + " --user " + user_ + " --password-file password";
  std::string out;
  ASSERT_EQ(
      run(dirA, "store gen --appointments 80 --tasks 10 --contacts 10 --seed 5 --centre 2026-12-13", &out), 0)
      << out;
  // A sends the generated items first, and B then receives them.
  ASSERT_EQ(run(dirA, sync, &out), 0) << out;
  // The password never appears in the tool's output.
  EXPECT_EQ(out.find("secret"), std::string::npos);
  ASSERT_EQ(run(dirB, sync, &out), 0) << out;
  // The second run of a device needs no address: the account is remembered
  // (its password file too, as an absolute path, never the password), also
  // from another folder.
  {
    // Started from /, where the relative password file name would not resolve; this passes only if
    // an absolute path was stored.
    const std::string cmd = "cd / && " + std::string(DM_DMTOOL) + " --root '" + dirB + "' sync 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    out.clear();
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ASSERT_EQ(::pclose(p), 0) << out;
  }
  // Nothing new on the server since B's first run.
  EXPECT_NE(out.find("received\t0"), std::string::npos) << out;

  // An edit on each side, a new item on one, a delete on the other.
  auto firstId = [&](const std::string& dir, int nth) {
    // Skips nth newlines, counting from 0, and returns the text before the first tab: the item's
    // id on that device.
    std::string list;
    run(dir, "store list --kind appointments", &list);
    std::size_t at = 0;
    for (int i = 0; i < nth; ++i) at = list.find('\n', at) + 1;
    return list.substr(at, list.find('\t', at) - at);
  };
  // The lists' orders differ by device: B edits an item that A neither edits nor deletes.
  const auto rest = [](const std::string& list, int nth) {
    std::size_t at = 0;
    for (int i = 0; i < nth; ++i) at = list.find('\n', at) + 1;
    const std::string line = list.substr(at, list.find('\n', at) - at);
    // The text from the first tab on, used to compare items across devices whose ids differ.
    return line.substr(line.find('\t'));  // kind, times and subject
  };
  std::string listBeforeA, listBeforeB;
  run(dirA, "store list --kind appointments", &listBeforeA);
  run(dirB, "store list --kind appointments", &listBeforeB);
  int nthB = 3;
  while (rest(listBeforeB, nthB) == rest(listBeforeA, 0) || rest(listBeforeB, nthB) == rest(listBeforeA, 5))
    ++nthB;
  ASSERT_EQ(run(dirA, "store edit " + firstId(dirA, 0) + " subject=Edited_on_A", &out), 0) << out;
  ASSERT_EQ(run(dirB, "store edit " + firstId(dirB, nthB) + " subject=Edited_on_B", &out), 0) << out;
  ASSERT_EQ(
      run(dirB, "store add appointment subject=Added_on_B start=2026-12-15T10:00 end=2026-12-15T11:00", &out),
      0)
      << out;
  // The deleted item's line without its id, taken before the delete, so the listings can be
  // searched for it afterwards.
  std::string deletedLine;
  {
    std::string list;
    run(dirA, "store list --kind appointments", &list);
    std::size_t at = 0;
    for (int i = 0; i < 5; ++i) at = list.find('\n', at) + 1;
    deletedLine = list.substr(at, list.find('\n', at) - at);
    deletedLine =
        deletedLine.substr(deletedLine.find('\t'));  // kind, times and subject: ids differ by device
  }
  ASSERT_EQ(run(dirA, "store delete " + firstId(dirA, 5), &out), 0) << out;
  // A sends its edit and delete, B takes them and sends its own changes, then A takes B's. out
  // keeps the output of the last run.
  for (const std::string& dir : {dirA, dirB, dirA}) ASSERT_EQ(run(dir, "sync", &out), 0) << out;
  EXPECT_NE(out.find("conflicts\t0"), std::string::npos) << out;
  // The deleted item is gone on both devices and on the server (a fresh device).
  const std::string dirC = root_.str() + "/devC";
  // A device with no items receives exactly what the server holds.
  ASSERT_EQ(run(dirC, sync, &out), 0) << out;
  std::string listA, listB, listC;
  run(dirA, "store list --kind appointments", &listA);
  run(dirB, "store list --kind appointments", &listB);
  run(dirC, "store list --kind appointments", &listC);
  const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  // 80 generated items, minus one deleted on A, plus one added on B.
  EXPECT_EQ(lines(listA), 80);  // 80 generated, one deleted, one added on B
  EXPECT_EQ(lines(listB), 80);
  EXPECT_EQ(lines(listC), 80);
  for (const std::string* list : {&listA, &listB, &listC})
    EXPECT_EQ(list->find(deletedLine + "\n"), std::string::npos) << deletedLine;

  // The generated items spread over two years around the centre.
  std::string agendaA, agendaB;
  // Two 366-day windows cover the items spread over two years around the centre.
  for (const char* from : {"2025-12-01", "2026-12-01"}) {
    std::string a, b;
    ASSERT_EQ(run(dirA, std::string("agenda --days 366 --from ") + from, &a), 0) << a;
    ASSERT_EQ(run(dirB, std::string("agenda --days 366 --from ") + from, &b), 0) << b;
    agendaA += a;
    agendaB += b;
  }
  // Both devices show the same agenda, line for line.
  EXPECT_EQ(agendaA, agendaB);
  EXPECT_NE(agendaA.find("Edited_on_A"), std::string::npos);
  EXPECT_NE(agendaA.find("Edited_on_B"), std::string::npos);
  EXPECT_NE(agendaA.find("Added_on_B"), std::string::npos);
  EXPECT_GT(std::count(agendaA.begin(), agendaA.end(), '\n'), 100);
}

// A delete made here reaches the server and the other device, whatever the
// item's story before it: each case ends with what the server (a fresh
// device), the other device and this one hold.
TEST_P(SyncServersTest, ADeleteHereIsGoneEverywhere) {
  // Each case has a setup that brings the event to a_ and, where it can, to b_ and the server.
  struct Case {
    const char* name;
    // Brings the devices to where the item "Team lunch" is on a_ and (as far
    // as the case allows) on b_ and the server, beside the items of kCalendar.
    std::function<void()> before;
  };
  // Imports the event with UID victim and subject "Team lunch", the one each case deletes.
  auto makeVictim = [](Device& d) {
    Import(d,
           "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:victim\r\nDTSTART:20261216T120000\r\n"
           "DTEND:20261216T130000\r\nSUMMARY:Team lunch\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  };
  const std::vector<Case> cases = {
      {"sent in the first sync",
       [&] {
         Import(a_, kCalendar);
         makeVictim(a_);
         ASSERT_TRUE(Sync(a_).ok);
         ASSERT_TRUE(Sync(b_).ok);
       }},
      {"made here without a UID",
       [&] {
         // A UID is added only when this item is first sent.
         Import(a_, kCalendar);
         ASSERT_TRUE(Sync(a_).ok);
         store::Item mine;
         ASSERT_TRUE(a_.store->CreateItem(store::ItemKind::kAppointment, mine));
         mine.SetText(tag::kSubject, u"Team lunch");
         mine.SetDate(tag::kStart, 46370.5);
         mine.SetDate(tag::kEnd, 46370.5 + 1.0 / 24);
         ASSERT_TRUE(a_.store->SaveItem(mine));
         ASSERT_TRUE(Sync(a_).ok);
         ASSERT_TRUE(Sync(b_).ok);
       }},
      {"received from the other device",
       [&] {
         // The event comes from b, so a knows it only from the server.
         Import(b_, kCalendar);
         makeVictim(b_);
         ASSERT_TRUE(Sync(b_).ok);
         ASSERT_TRUE(Sync(a_).ok);
       }},
      {"sent by a killed run",
       [&] {
         // Four items are sent, the three of kCalendar and the event, so the fourth PUT is the
         // last one.
         Import(a_, kCalendar);
         makeVictim(a_);
         auto cancel = std::make_shared<plat::net::CancelToken>();
         int puts = 0;
         // Cancelled as the last PUT starts: every other item is on the server.
         SyncReport r = Sync(
             a_, "secret",
             [&](const std::string& step) {
               if (step.rfind("PUT ", 0) == 0 && ++puts == 4) cancel->Cancel();
             },
             cancel);
         ASSERT_FALSE(r.ok);
         ASSERT_TRUE(Sync(b_).ok);
         // The event may or may not have reached the server, so it is required only on one device
         // or the other.
         ASSERT_TRUE(Has(b_, u"Team lunch") || Has(a_, u"Team lunch"));
       }},
      {"kept by an older release's state",
       [&] {
         Import(a_, kCalendar);
         makeVictim(a_);
         ASSERT_TRUE(Sync(a_).ok);
         ASSERT_TRUE(Sync(b_).ok);
         // The first release's file: no change numbers, no tags with the known resources.
         std::string old;
         // The state is rewritten as an older release wrote it: "collection" lines cut to 4
         // fields, "known" lines to 3, and "principal" lines dropped. resize also pads lines that
         // have fewer fields with empty ones.
         for (const std::string& line : Lines(*plat::fs::ReadFile(a_.state))) {
           std::vector<std::string> f;
           std::size_t at = 0;
           // Each tab ends a field; the text after the last tab becomes the final field.
           for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
             f.push_back(line.substr(at, tab - at));
           f.push_back(line.substr(at));
           if (f[0] == "collection") f.resize(4);
           if (f[0] == "known") f.resize(3);
           if (f[0] == "principal") continue;
           std::string joined;
           for (const std::string& x : f) joined += (joined.empty() ? "" : "\t") + x;
           old += joined + "\n";
         }
         // The rewritten state replaces the file in one step.
         ASSERT_TRUE(plat::fs::WriteFileAtomic(a_.state, old));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server user and new store files for each case, so no case sees another's items or
    // state.
    NewAccount();
    a_ = Make("a-" + user_);
    b_ = Make("b-" + user_);
    c.before();
    // An ASSERT inside the case's lambda only leaves the lambda, so a fatal failure ends the test
    // here.
    if (HasFatalFailure()) return;
    for (const auto& [uid, item] : Items(a_, store::ItemKind::kAppointment))
      if (item.Text(tag::kSubject) == u"Team lunch") {
        ASSERT_TRUE(a_.store->DeleteItem(item.Id()));
      }
    // Two runs in a row must each receive nothing; the deleted event must not come back from the
    // server.
    SyncReport r = Sync(a_);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.received, 0);
    EXPECT_FALSE(Has(a_, u"Team lunch"));
    r = Sync(a_);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.received, 0);
    EXPECT_FALSE(Has(a_, u"Team lunch"));
    ASSERT_TRUE(Sync(b_).ok);
    EXPECT_FALSE(Has(b_, u"Team lunch"));
    // A fresh device shows what the server holds.
    Device fresh = Make("fresh-" + user_);
    ASSERT_TRUE(Sync(fresh).ok);
    EXPECT_FALSE(Has(fresh, u"Team lunch"));
    // The other items are untouched; only the deleted event is gone.
    EXPECT_EQ(Items(fresh, store::ItemKind::kAppointment).count("dentist"), 1u);
    EXPECT_EQ(Titles(fresh), Titles(a_));
    EXPECT_EQ(Titles(fresh), Titles(b_));
  }
}

// The server's delete reaches this device after a killed run and with an
// older release's state too.
TEST_P(SyncServersTest, ADeleteOnTheServerIsGoneHere) {
  // Both devices start with the same three items.
  Import(a_, kCalendar);
  ASSERT_TRUE(Sync(a_).ok);
  ASSERT_TRUE(Sync(b_).ok);
  Delete(b_, store::ItemKind::kAppointment, "lunch");
  ASSERT_TRUE(Sync(b_).ok);
  ASSERT_TRUE(plat::fs::DeleteFile(a_.state));  // lost state: matched by UID, the token read anew
  // After the lost state the server's delete is not seen, but nothing conflicts either.
  SyncReport r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.conflicts.empty());
  // Without a state nothing tells a delete there from an item new here: it is sent again.
  Delete(b_, store::ItemKind::kAppointment, "dentist");
  // The state has now been rebuilt, so this second delete on the server reaches a.
  ASSERT_TRUE(Sync(b_).ok);
  r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.deletedHere, 1);
  EXPECT_EQ(Items(a_, store::ItemKind::kAppointment).count("dentist"), 0u);
  // The server agrees with a.
  Device fresh = Make("fresh");
  ASSERT_TRUE(Sync(fresh).ok);
  EXPECT_EQ(Items(fresh, store::ItemKind::kAppointment).count("dentist"), 0u);
  EXPECT_EQ(Titles(fresh), Titles(a_));
}

// The same account, its address spelled another way or its state lost: the
// items on both sides are matched by UID and content, not doubled and not
// taken for conflicts.
TEST_F(SyncTest, AnAccountSpelledAnotherWayOrForgottenIsInStep) {
  // 60 appointments with 30% of them recurring, 10 tasks and 10 contacts, plus the sample
  // calendar, enough for matching by UID and content to matter.
  plat::store::GenerateOptions g;
  g.appointments = 60;
  g.tasks = 10;
  g.contacts = 10;
  g.recurringShare = 0.3;
  ASSERT_TRUE(plat::store::GenerateStore(*a_.store, g));
  Import(a_, MakeSampleCalendar(30, 3));
  SyncReport r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  const auto before = Titles(a_);
  const std::string url = server_->Url();
  const std::string port = std::to_string(server_->port());
  // Three variants: the same server by host name, by an upper-case scheme with the user's path and
  // a trailing slash, and the original address after the state file is deleted.
  for (const std::string& other :
       {"http://localhost:" + port, "HTTP://127.0.0.1:" + port + "/" + user_ + "/", std::string("lost")}) {
    SCOPED_TRACE(other);
    std::string address = other;
    if (other == "lost") {
      ASSERT_TRUE(plat::fs::DeleteFile(a_.state));
      address = url;
    }
    // The state file is shared across the variants; each run must move and conflict nothing.
    CSyncEngine engine(*a_.store, {address, user_, "secret"}, a_.state);
    ASSERT_TRUE(engine.Run(r)) << r.error;
    EXPECT_TRUE(r.conflicts.empty());
    EXPECT_EQ(r.sent, 0);
    EXPECT_EQ(r.received, 0);
    EXPECT_EQ(Titles(a_), before);
  }
  // The server holds each item once, with the same titles.
  Device fresh = Make("fresh");
  ASSERT_TRUE(Sync(fresh).ok);
  EXPECT_EQ(Titles(fresh), before);
}

// A run killed between a PUT and the store's record of it (the item knows
// its UID and place, not the server's version) meets its own resource next
// time: no second resource, no conflict copy.
TEST_P(SyncServersTest, AnItemSentJustBeforeAKillIsNotDoubled) {
  Import(a_, kCalendar);
  ASSERT_TRUE(Sync(a_).ok);
  // Removing the ETag and fingerprint leaves only the UID and place, as if the run was killed
  // right after each PUT.
  for (auto& [uid, item] : Items(a_, store::ItemKind::kAppointment)) {
    item.RemoveProp(kTagSyncEtag);
    item.RemoveProp(kTagSyncFingerprint);
    ASSERT_TRUE(a_.store->SaveItem(item));
  }
  // A local edit that has to be matched against the server's resource without a known version.
  SetSubject(a_, store::ItemKind::kAppointment, "lunch", u"Lunch (moved)");
  SyncReport r = Sync(a_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.conflicts.empty());
  // Still only dentist and lunch; no second copy and no conflict copy.
  EXPECT_EQ(Items(a_, store::ItemKind::kAppointment).size(), 2u);
  ASSERT_TRUE(Sync(b_).ok);
  EXPECT_EQ(Titles(b_), Titles(a_));
  EXPECT_EQ(Titles(b_).at("lunch"), u"Lunch (moved)");
}

// An item larger than the server takes is named in the report and left
// here; the rest of the run goes on.
TEST_F(SyncTest, AnItemTheServerRefusesForItsSizeIsSkipped) {
  dmtools::RadicaleServer small;
  std::string error;
  // A separate server started with a limit of 40000, below the event's 60000-character
  // description.
  ASSERT_TRUE(small.Start(error, 40000)) << error;
  Import(a_, kCalendar);
  Import(a_,
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:long\r\nDTSTART:20261217T100000\r\n"
         "SUMMARY:Long notes\r\nDESCRIPTION:" +
             std::string(60000, 'x') + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  CSyncEngine engine(*a_.store, {small.Url(), user_, "secret"}, a_.state);
  SyncReport r;
  ASSERT_TRUE(engine.Run(r)) << r.error;
  // The three items of kCalendar are sent; the long event is not.
  EXPECT_EQ(r.sent, 3);
  ASSERT_EQ(r.notes.size(), 1u);
  // The note names the refused item by its subject, in quotes.
  EXPECT_EQ(r.notes[0], "not sent (larger than the server takes): \"Long notes\"");
  CSyncEngine fresh(*b_.store, {small.Url(), user_, "secret"}, b_.state);
  ASSERT_TRUE(fresh.Run(r)) << r.error;
  EXPECT_EQ(r.received, 3);
  // The long event never reached the server.
  EXPECT_EQ(Items(b_, store::ItemKind::kAppointment).count("long"), 0u);
}

// An empty store in a scratch device root, for tests without a real server.
std::shared_ptr<store::Store> ScratchStore(const dmtest::TempDir& root) {
  // Sets the device root for the whole process; "\\sync.dat" then resolves inside this scratch
  // folder.
  plat::fs::SetRoot(root.str());
  store::StoreOptions o;
  o.startWatcher = false;
  return store::Store::Open(root.str() + "/pim.vol", nullptr, o);
}

// Answers that are no CalDAV server's: a clear error, nothing changed here.
TEST(SyncBadServerTest, BrokenAnswersFailClearly) {
  // A canned server setup and a fragment the error text must contain.
  struct Case {
    const char* name;
    std::function<void(dmtest::LoopbackServer&)> serve;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {"garbage",
       [](dmtest::LoopbackServer& s) {
         // A 207 answer whose XML is cut off.
         s.Serve("/dav/", dmtest::CannedReply::Body("<d:multistatus xmlns:d=\"DAV:\"><d:response>")
                              .Status(207, "Multi-Status"));
       },
       "does not read"},
      {"error",
       [](dmtest::LoopbackServer& s) {
         s.Serve("/dav/", dmtest::CannedReply::Body("no").Status(500, "Oops"));
       },
       "500"},
      {"redirect loop",
       [](dmtest::LoopbackServer& s) {
         // /dav/ and /again/ redirect to each other. The well-known and root paths also lead into
         // the loop, so no fallback escapes it.
         s.Redirect("/dav/", "/again/");
         s.Redirect("/again/", "/dav/");
         for (const char* p : {"/.well-known/caldav", "/.well-known/carddav", "/"}) s.Redirect(p, "/dav/");
       },
       "redirect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dmtest::TempDir root;
    auto s = ScratchStore(root);
    ASSERT_TRUE(s);
    // The two events land in the calendar folder, which the check below expects to find unchanged
    // with 2 items.
    CExchangeImporter(*s).ImportBytes(kCalendar, "in");
    dmtest::LoopbackServer server;
    c.serve(server);
    CSyncEngine engine(*s, {server.Url("/dav/"), "anna", "pw"}, u"\\sync.dat");
    SyncReport r;
    EXPECT_FALSE(engine.Run(r));
    EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
    // The password never appears, for example as user information in a URL inside the error.
    EXPECT_EQ(r.error.find("pw@"), std::string::npos);
    std::uint32_t count = 0;
    ASSERT_TRUE(s->GetFolderItemCount(store::kFolderCalendar, count));
    EXPECT_EQ(count, 2u);
    // A failed run writes no state file.
    EXPECT_FALSE(plat::fs::FileExists(u"\\sync.dat"));
  }
}

// The password goes only to the account's origin: a principal on another
// server is refused before anything is sent there, and a redirect there
// carries no credentials.
TEST(SyncBadServerTest, ThePasswordStaysWithTheAccountsServer) {
  // A PROPFIND answer that points the user's principal at a URL put in later for {OTHER}.
  const std::string principalElsewhere =
      "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/dav/</d:href><d:propstat><d:prop>"
      "<d:current-user-principal><d:href>{OTHER}p/</d:href></d:current-user-principal></d:prop>"
      "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>";
  for (bool redirect : {false, true}) {
    SCOPED_TRACE(redirect ? "redirect" : "principal");
    dmtest::TempDir root;
    auto s = ScratchStore(root);
    ASSERT_TRUE(s);
    dmtest::LoopbackServer mine, other;
    // The other server answers 401 with a Basic challenge, so any credentials a client would send
    // in response show up in its requests.
    for (const char* p : {"/dav/", "/p/"})
      other.Serve(p, dmtest::CannedReply::Body("no")
                         .Status(401, "Unauthorized")
                         .Header("WWW-Authenticate", "Basic realm=\"x\""));
    if (redirect) {
      // 307 keeps the method and body, so only the credentials' origin check stands between the
      // password and the other server.
      mine.Redirect("/dav/", other.Url("/dav/"), 307);
    } else {
      std::string body = principalElsewhere;
      // 7 is the length of "{OTHER}", which is replaced by the other server's absolute root URL.
      body.replace(body.find("{OTHER}"), 7, other.Url("/"));
      mine.Serve("/dav/", dmtest::CannedReply::Body(body).Status(207, "Multi-Status"));
    }
    CSyncEngine engine(*s, {mine.Url("/dav/"), "anna", "pw"}, u"\\sync.dat");
    SyncReport r;
    EXPECT_FALSE(engine.Run(r));
    // Whatever reached the other server carried no Authorization header.
    for (const dmtest::ReceivedRequest& q : other.Requests())
      EXPECT_EQ(q.Header("Authorization"), "") << q.method << " " << q.target;
    if (!redirect) {
      // In the principal case the other origin is refused before any request goes out.
      EXPECT_EQ(other.RequestCount(), 0u);
      EXPECT_NE(r.error.find("another server"), std::string::npos) << r.error;
    }
  }
}

// A server that trickles its answer ends the run within the limits: one
// request's, and the whole run's.
TEST(SyncBadServerTest, ATricklingServerEndsInBoundedTime) {
  struct Case {
    long requestMs, runMs;
    const char* expect;
  };
  // The first case hits the 800 ms limit for one request. The second hits the 1500 ms limit for
  // the whole run, which the message gives as 1 s.
  for (const Case& c : {Case{800, 60000, "the answer took longer than"},
                        Case{60000, 1500, "the sync took longer than 1 s"}}) {
    SCOPED_TRACE(c.expect);
    dmtest::TempDir root;
    auto s = ScratchStore(root);
    ASSERT_TRUE(s);
    dmtest::LoopbackServer server;
    // 4000 spaces before a valid empty multistatus, sent in slow pieces, so only the limits end
    // the wait.
    server.Serve("/dav/",
                 dmtest::CannedReply::Body(std::string(4000, ' ') + "<d:multistatus xmlns:d=\"DAV:\"/>")
                     .Status(207, "Multi-Status")
                     .InPieces(2, 100));
    CSyncEngine engine(*s, {server.Url("/dav/"), "anna", "pw"}, u"\\sync.dat");
    engine.SetTimeLimits(c.requestMs, c.runMs);
    SyncReport r;
    EXPECT_FALSE(engine.Run(r));
    EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
  }
}

TEST(SyncBadServerTest, AnAddressOfAnotherKindIsNamed) {
  dmtest::TempDir root;
  auto s = ScratchStore(root);
  ASSERT_TRUE(s);
  CSyncEngine engine(*s, {"ftp://example.org/dav/", "anna", "pw"}, u"\\sync.dat");
  SyncReport r;
  EXPECT_FALSE(engine.Run(r));
  // The error quotes the given address in full.
  EXPECT_EQ(r.error, "\"ftp://example.org/dav/\" is not an http or https address");
}

}  // namespace

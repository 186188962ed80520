/*
 * Checks the registry store, which keeps hives of keys and typed values in "registry.dat" under
 * the file-system root. The tests cover round trips through the file and names matched without
 * case. They cover creation and deletion, the size and depth limits, and watches on single values.
 * They also cover recovery from a damaged file, rollback of a failed write, batched writes, one
 * registry per root, and concurrent writers. Each test sets a fresh temporary root and calls
 * Reload, so no state carries over. Later Reload calls force a read back from the file.
 */
#include "platform/registry/Registry.h"

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fs/DeviceFs.h"
#include "support/TempDir.h"

namespace reg = plat::registry;
using reg::Hive;

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  // The root must be set before Reload so the store loads from the new, empty folder.
  void SetUp() override {
    plat::fs::SetRoot(dir.str());
    reg::Reload();
  }
  dmtest::TempDir dir;
};

TEST_F(RegistryTest, ValuesSurviveTheFileRoundTrip) {
  ASSERT_TRUE(reg::CreateKey(Hive::CurrentUser, u"\\Software\\Microsoft\\Shell"));
  ASSERT_TRUE(reg::CreateKey(Hive::LocalMachine, u"SOFTWARE\\Empty\\Key"));
  // Quotes, backslashes, a newline, a tab, a control character, characters outside the BMP and a
  // lone surrogate must all come back unchanged from the file.
  const std::u16string tricky = u"\"\\Program Files\\Daymire\\Daymire.exe\" goto today\n\t\x01 \u00e4\u65e5 \U0001F600 \xD800x";
  // The explicit length keeps the embedded NUL.
  std::string bytes("\x00\xff\x10\n", 4);
  EXPECT_TRUE(reg::SetNumber(Hive::CurrentUser, u"Software\\Microsoft\\Shell", u"HasKeyboard", 0xFFFFFFFFu));
  EXPECT_TRUE(reg::SetText(Hive::CurrentUser, u"Software\\Microsoft\\Shell", u"Open \"x\"=y", tricky));
  // An empty value name is a valid name.
  EXPECT_TRUE(reg::SetBinary(Hive::CurrentUser, u"Software\\Microsoft\\Shell", u"", bytes));
  // An empty path addresses the hive itself.
  EXPECT_TRUE(reg::SetText(Hive::ClassesRoot, u"", u"AtHive", u""));

  reg::Reload();  // everything below comes from "registry.dat"
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "registry.dat"));
  EXPECT_EQ(reg::GetNumber(Hive::CurrentUser, u"Software\\Microsoft\\Shell", u"HasKeyboard"), 0xFFFFFFFFu);
  EXPECT_EQ(reg::GetText(Hive::CurrentUser, u"Software\\Microsoft\\Shell", u"Open \"x\"=y"), tricky);
  EXPECT_EQ(reg::GetBinary(Hive::CurrentUser, u"Software\\Microsoft\\Shell", u""), bytes);
  EXPECT_EQ(reg::GetText(Hive::ClassesRoot, u"", u"AtHive"), u"");
  EXPECT_TRUE(reg::KeyExists(Hive::LocalMachine, u"SOFTWARE\\Empty\\Key"));
  EXPECT_FALSE(reg::KeyExists(Hive::CurrentUser, u"SOFTWARE\\Empty"));  // hives are separate
  // Value names come back in the order they were first set.
  EXPECT_EQ(reg::ValueNames(Hive::CurrentUser, u"Software\\Microsoft\\Shell"),
            (std::vector<std::u16string>{u"HasKeyboard", u"Open \"x\"=y", u""}));
  // A value read with the wrong type is absent.
  EXPECT_FALSE(reg::GetText(Hive::CurrentUser, u"Software\\Microsoft\\Shell", u"HasKeyboard"));
}

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirCase) {
  ASSERT_TRUE(reg::CreateKey(Hive::LocalMachine, u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSCALENDAR"));
  // CreateKey on an existing key, in any case, returns true.
  EXPECT_TRUE(reg::CreateKey(Hive::LocalMachine, u"software\\MICROSOFT"));  // exists already
  EXPECT_TRUE(reg::SetText(Hive::LocalMachine, u"software\\microsoft\\shell\\rai\\:mscalendar", u"1", u"cmd"));
  EXPECT_TRUE(reg::SetText(Hive::LocalMachine, u"SOFTWARE\\MICROSOFT\\SHELL\\RAI\\:MSCalendar", u"Name", u"a"));
  EXPECT_TRUE(reg::SetText(Hive::LocalMachine, u"SOFTWARE\\MICROSOFT\\SHELL\\RAI\\:MSCalendar", u"NAME", u"b"));
  EXPECT_EQ(reg::GetText(Hive::LocalMachine, u"\\Software\\Microsoft\\Shell\\Rai\\:MSCALENDAR", u"name"), u"b");
  EXPECT_EQ(reg::ValueNames(Hive::LocalMachine, u"Software\\Microsoft\\Shell\\Rai\\:MSCALENDAR"),
            (std::vector<std::u16string>{u"1", u"Name"}));
  // The listed case is the one from the first creation, "Microsoft", not the later "MICROSOFT".
  EXPECT_EQ(reg::SubKeys(Hive::LocalMachine, u"software"), (std::vector<std::u16string>{u"Microsoft"}));
  EXPECT_EQ(reg::SubKeys(Hive::LocalMachine, u"SOFTWARE\\MICROSOFT\\SHELL\\RAI"),
            (std::vector<std::u16string>{u":MSCALENDAR"}));
  // Non-ASCII names fold as well.
  ASSERT_TRUE(reg::CreateKey(Hive::CurrentUser, u"Größe"));
  // The "ö" matches "Ö" here, while the listing still shows the created spelling.
  EXPECT_TRUE(reg::KeyExists(Hive::CurrentUser, u"GRÖßE"));
  EXPECT_EQ(reg::SubKeys(Hive::CurrentUser, u""), (std::vector<std::u16string>{u"Größe"}));
}

TEST_F(RegistryTest, KeysAndValuesAreCreatedAndDeleted) {
  // SetNumber does not create a missing key.
  EXPECT_FALSE(reg::SetNumber(Hive::CurrentUser, u"Missing", u"v", 1));  // key must exist
  ASSERT_TRUE(reg::CreateKey(Hive::CurrentUser, u"A\\B\\C"));
  ASSERT_TRUE(reg::CreateKey(Hive::CurrentUser, u"A\\D"));
  EXPECT_TRUE(reg::SetNumber(Hive::CurrentUser, u"A\\B\\C", u"v", 1));
  // "A" exists because CreateKey made every part of "A\\B\\C".
  EXPECT_EQ(reg::SubKeys(Hive::CurrentUser, u"A"), (std::vector<std::u16string>{u"B", u"D"}));
  EXPECT_TRUE(reg::DeleteValue(Hive::CurrentUser, u"a\\b\\c", u"V"));
  // Deleting a value that is already gone returns false.
  EXPECT_FALSE(reg::DeleteValue(Hive::CurrentUser, u"a\\b\\c", u"V"));
  EXPECT_FALSE(reg::GetValue(Hive::CurrentUser, u"A\\B\\C", u"v"));
  EXPECT_TRUE(reg::DeleteKey(Hive::CurrentUser, u"a\\B"));  // with its subkeys
  EXPECT_FALSE(reg::KeyExists(Hive::CurrentUser, u"A\\B\\C"));
  EXPECT_FALSE(reg::DeleteKey(Hive::CurrentUser, u"a\\B"));
  // An empty path is the hive, which cannot be deleted.
  EXPECT_FALSE(reg::DeleteKey(Hive::CurrentUser, u""));  // not the hive
  EXPECT_EQ(reg::SubKeys(Hive::CurrentUser, u"A"), (std::vector<std::u16string>{u"D"}));
  // The deletions were written to the file.
  reg::Reload();
  EXPECT_EQ(reg::SubKeys(Hive::CurrentUser, u"A"), (std::vector<std::u16string>{u"D"}));
  // Bad names and oversized data are refused.
  EXPECT_FALSE(reg::CreateKey(Hive::CurrentUser, u"A\\bad\nname"));
  // A single key name of 256 characters is refused.
  EXPECT_FALSE(reg::CreateKey(Hive::CurrentUser, std::u16string(256, u'k')));
  std::u16string deep;
  for (std::size_t i = 0; i < reg::kMaxKeyDepth; ++i) deep += u"\\d";
  EXPECT_TRUE(reg::CreateKey(Hive::CurrentUser, deep));
  EXPECT_FALSE(reg::CreateKey(Hive::CurrentUser, deep + u"\\d"));
  reg::Reload();  // the deepest key reads back from the file
  EXPECT_TRUE(reg::KeyExists(Hive::CurrentUser, deep));
  // A value name of 256 characters, and text one longer than kMaxTextLength, are both refused.
  EXPECT_FALSE(reg::SetText(Hive::CurrentUser, u"A", std::u16string(256, u'n'), u"x"));
  EXPECT_FALSE(reg::SetText(Hive::CurrentUser, u"A", u"t", std::u16string(reg::kMaxTextLength + 1, u'x')));
  // Hive names parse without case in short and long forms. HKEY_USERS is not a known hive.
  EXPECT_EQ(reg::ParseHive(u"hkcu"), Hive::CurrentUser);
  EXPECT_EQ(reg::ParseHive(u"Hkey_Local_Machine"), Hive::LocalMachine);
  EXPECT_FALSE(reg::ParseHive(u"HKEY_USERS"));
}

TEST_F(RegistryTest, WatchFiresOncePerChangeUntilUnwatched) {
  ASSERT_TRUE(reg::CreateKey(Hive::LocalMachine, u"System\\State\\DateTime"));
  int fired = 0;
  // The key path and value name of a watch match without case. The returned id is nonzero.
  const auto id = reg::Watch(Hive::LocalMachine, u"SYSTEM\\State\\DateTime", u"time", [&] { ++fired; });
  ASSERT_NE(id, 0u);
  // The watch counts a change only when the value's state differs: creation (1), same data (still
  // 1), new data (2). A different value or hive leaves it at 2. Deletion (3), re-creation as a
  // number (4), and deleting an ancestor key that takes the value (5) each count. After Unwatch
  // nothing counts.
  EXPECT_TRUE(reg::SetBinary(Hive::LocalMachine, u"System\\State\\DateTime", u"Time", "t1"));  // created
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(reg::SetBinary(Hive::LocalMachine, u"System\\State\\DateTime", u"Time", "t1"));  // same data
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(reg::SetBinary(Hive::LocalMachine, u"System\\State\\DateTime", u"TIME", "t2"));
  EXPECT_EQ(fired, 2);
  EXPECT_TRUE(reg::SetText(Hive::LocalMachine, u"System\\State\\DateTime", u"Other", u"x"));  // other value
  EXPECT_TRUE(reg::CreateKey(Hive::CurrentUser, u"System\\State\\DateTime"));
  EXPECT_TRUE(reg::SetBinary(Hive::CurrentUser, u"System\\State\\DateTime", u"Time", "x"));  // other hive
  EXPECT_EQ(fired, 2);
  EXPECT_TRUE(reg::DeleteValue(Hive::LocalMachine, u"System\\State\\DateTime", u"Time"));
  EXPECT_EQ(fired, 3);
  EXPECT_TRUE(reg::SetNumber(Hive::LocalMachine, u"System\\State\\DateTime", u"Time", 5));
  EXPECT_EQ(fired, 4);
  EXPECT_TRUE(reg::DeleteKey(Hive::LocalMachine, u"System\\State"));  // the key goes, the value with it
  EXPECT_EQ(fired, 5);
  reg::Unwatch(id);
  EXPECT_TRUE(reg::CreateKey(Hive::LocalMachine, u"System\\State\\DateTime"));
  EXPECT_TRUE(reg::SetNumber(Hive::LocalMachine, u"System\\State\\DateTime", u"Time", 6));
  EXPECT_EQ(fired, 5);
}

TEST_F(RegistryTest, CallbackMayUseTheRegistryAndUnwatchItself) {
  ASSERT_TRUE(reg::CreateKey(Hive::LocalMachine, u"System\\State\\ActiveSync"));
  std::optional<std::uint32_t> seen;
  int fired = 0;
  // The lambda captures id by reference, so inside the callback it sees the id that Watch
  // returned.
  reg::WatchId id = 0;
  id = reg::Watch(Hive::LocalMachine, u"System\\State\\ActiveSync", u"Synchronizing", [&] {
    ++fired;
    seen = reg::GetNumber(Hive::LocalMachine, u"System\\State\\ActiveSync", u"Synchronizing");
    reg::Unwatch(id);
  });
  EXPECT_TRUE(reg::SetNumber(Hive::LocalMachine, u"System\\State\\ActiveSync", u"Synchronizing", 1));
  EXPECT_TRUE(reg::SetNumber(Hive::LocalMachine, u"System\\State\\ActiveSync", u"Synchronizing", 0));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(seen, 1u);
}

TEST_F(RegistryTest, DamagedFileIsKeptAsideAndReplacedByAnEmptyRegistry) {
  // Each entry breaks the file format in a different way, and every one must be treated as
  // damaged.
  const std::string damaged[] = {
      "",                                                   // empty
      "garbage\n",                                          // no header
      "DaymireRegistry 1\n[HKEY_CURRENT_USER\\A]\n",        // cut short: no end line
      "DaymireRegistry 1\n\"v\"=number:1\nend\n",           // value outside a key
      "DaymireRegistry 1\n[HKEY_NOWHERE\\A]\nend\n",        // unknown hive
      "DaymireRegistry 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=number:123456789\nend\n",
      "DaymireRegistry 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=binary:0g\nend\n",
      "DaymireRegistry 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=text:\"open\nend\n",
      "DaymireRegistry 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=text:\"\\q\"\nend\n",
      "DaymireRegistry 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=text:\"\xff\"\nend\n",
      "DaymireRegistry 1\nend\n[HKEY_CURRENT_USER\\A]\n",
      "DaymireRegistry 1\n[HKEY_CURRENT_USER" + [] {  // nested too deep
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "\\k";
        return s;
      }() + "]\nend\n",
  };
  // Each case uses its own root, so the first registry call after SetRoot loads that damaged file.
  for (std::size_t i = 0; i < std::size(damaged); ++i) {
    SCOPED_TRACE(i);
    dmtest::TempDir root;
    plat::fs::SetRoot(root.str());
    root.Write("registry.dat", damaged[i]);
    // In case 0 an older ".corrupt" file already exists, so the damaged file is kept as
    // ".corrupt.2" and the older one is not overwritten.
    if (i == 0) root.Write("registry.dat.corrupt", "an older one");
    // After the damaged file is moved aside, the registry starts empty.
    EXPECT_TRUE(reg::SubKeys(Hive::CurrentUser, u"").empty());
    const std::string kept = i == 0 ? "registry.dat.corrupt.2" : "registry.dat.corrupt";
    EXPECT_EQ(root.Read(kept), damaged[i]);
    // The empty registry works and is written anew.
    EXPECT_TRUE(reg::CreateKey(Hive::CurrentUser, u"New"));
    reg::Reload();
    EXPECT_TRUE(reg::KeyExists(Hive::CurrentUser, u"New"));
    // Writing the new registry leaves the kept copy unchanged.
    EXPECT_EQ(root.Read(kept), damaged[i]);
  }
}

TEST_F(RegistryTest, FailedWriteIsUndone) {
  ASSERT_TRUE(reg::CreateKey(Hive::CurrentUser, u"K"));
  ASSERT_TRUE(reg::SetNumber(Hive::CurrentUser, u"K", u"v", 1));
  // Make the file unwritable: a folder takes the place of the temporary file's target.
  std::filesystem::remove(dir.path() / "registry.dat");
  std::filesystem::create_directory(dir.path() / "registry.dat");
  EXPECT_FALSE(reg::SetNumber(Hive::CurrentUser, u"K", u"v", 2));
  EXPECT_FALSE(reg::SetNumber(Hive::CurrentUser, u"K", u"w", 2));
  EXPECT_FALSE(reg::DeleteValue(Hive::CurrentUser, u"K", u"v"));
  EXPECT_FALSE(reg::CreateKey(Hive::CurrentUser, u"K\\Sub\\Deeper"));
  EXPECT_FALSE(reg::DeleteKey(Hive::CurrentUser, u"K"));
  EXPECT_EQ(reg::GetNumber(Hive::CurrentUser, u"K", u"v"), 1u);
  EXPECT_FALSE(reg::GetValue(Hive::CurrentUser, u"K", u"w"));
  EXPECT_TRUE(reg::SubKeys(Hive::CurrentUser, u"K").empty());
  EXPECT_TRUE(reg::KeyExists(Hive::CurrentUser, u"K"));
}

TEST_F(RegistryTest, BatchWritesOnce) {
  ASSERT_TRUE(reg::CreateKey(Hive::CurrentUser, u"K"));
  {
    reg::Batch batch;
    EXPECT_TRUE(reg::SetNumber(Hive::CurrentUser, u"K", u"a", 1));
    EXPECT_TRUE(reg::SetNumber(Hive::CurrentUser, u"K", u"b", 2));
    EXPECT_EQ(dir.Read("registry.dat").find("\"a\""), std::string::npos);  // not written yet
    EXPECT_TRUE(batch.Commit());
  }
  // Reload proves Commit reached the file.
  reg::Reload();
  EXPECT_EQ(reg::GetNumber(Hive::CurrentUser, u"K", u"b"), 2u);
}

TEST_F(RegistryTest, EachRootHasItsOwnRegistry) {
  ASSERT_TRUE(reg::CreateKey(Hive::CurrentUser, u"First"));
  dmtest::TempDir other;
  // Each root has its own registry, and switching back brings back the first one.
  plat::fs::SetRoot(other.str());
  EXPECT_FALSE(reg::KeyExists(Hive::CurrentUser, u"First"));
  plat::fs::SetRoot(dir.str());
  EXPECT_TRUE(reg::KeyExists(Hive::CurrentUser, u"First"));
}

TEST_F(RegistryTest, ConcurrentWritersAndWatchers) {
  ASSERT_TRUE(reg::CreateKey(Hive::CurrentUser, u"K"));
  std::atomic<int> fired{0};
  // Only v0 is watched. Thread 0 sets it to 1 through 25, each a new value, so exactly 25 calls
  // are expected.
  const auto id = reg::Watch(Hive::CurrentUser, u"K", u"v0", [&] { ++fired; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // Thread t writes only the value "v" followed by its own digit, so no two threads share a
      // value.
      const std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'0' + t));
      for (std::uint32_t i = 1; i <= 25; ++i) reg::SetNumber(Hive::CurrentUser, u"K", name, i);
    });
  }
  for (auto& th : threads) th.join();
  reg::Unwatch(id);
  // The counter is atomic because the callback runs on whichever writer thread made the change.
  EXPECT_EQ(fired, 25);
  reg::Reload();
  // After Reload every value holds its thread's last write, 25, so no concurrent write was lost.
  for (char16_t t = u'0'; t < u'4'; ++t) EXPECT_EQ(reg::GetNumber(Hive::CurrentUser, u"K", std::u16string(u"v") + t), 25u);
}

}  // namespace

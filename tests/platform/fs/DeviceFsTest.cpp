/*
 * Tests the device file layer, which maps backslash-separated device paths onto a host folder set
 * as the root. Each path component is matched without case against what exists on disk, an exact
 * match wins, and paths that could leave the root or hold forbidden characters are refused by
 * every operation. Writes replace files atomically: they keep permissions, follow symbolic links,
 * leave no side files and never tear under concurrent writers. The fixture points the root at a
 * fresh temporary folder before each test, and host files and stale side files are checked on
 * their own.
 */
#include "platform/fs/DeviceFs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Utf.h"
#include "support/TempDir.h"

namespace fs = plat::fs;
using namespace std::string_literals;

namespace {

class DeviceFsTest : public ::testing::Test {
 protected:
  // The root is set through a free function and RootIsSetAndCreated moves it elsewhere, so each
  // fixture test sets it again to its own temporary folder.
  void SetUp() override { fs::SetRoot(dir.str()); }
  // Builds the host path that a device path is expected to resolve to, for comparison with
  // ToLinuxPath and for direct host checks.
  std::string Disk(const std::string& rel) const { return (dir.path() / rel).string(); }
  dmtest::TempDir dir;
};

TEST_F(DeviceFsTest, RootIsSetAndCreated) {
  dmtest::TempDir other;
  const std::string nested = other.str() + "/a/b/";
  // The trailing slash is dropped from the stored root, and the missing folders a/b are created.
  fs::SetRoot(nested);
  EXPECT_EQ(fs::Root(), other.str() + "/a/b");
  EXPECT_TRUE(std::filesystem::is_directory(fs::Root()));
  EXPECT_EQ(fs::ToLinuxPath(u"\\x.dat"), other.str() + "/a/b/x.dat");
  EXPECT_EQ(fs::ProgramFilePath(), u"\\Program Files\\Daymire\\Daymire.exe");
}

TEST_F(DeviceFsTest, ExistingComponentsMatchWithoutCase) {
  dir.Write("Program Files/Daymire/daymire.dat", "x");
  // Existing components take their on-disk spelling; the request's case matters only for
  // components not found, which are kept as given.
  EXPECT_EQ(fs::ToLinuxPath(u"\\PROGRAM FILES\\daymire\\DAYMIRE.DAT"), Disk("Program Files/Daymire/daymire.dat"));
  // Missing components keep the case given, below the matched ones.
  EXPECT_EQ(fs::ToLinuxPath(u"\\program files\\DAYMIRE\\Themes\\Blue"), Disk("Program Files/Daymire/Themes/Blue"));
  // Forward slashes, doubled and missing leading separators are tolerated.
  EXPECT_EQ(fs::ToLinuxPath(u"program files//daymire/./Daymire.dat"), Disk("Program Files/Daymire/daymire.dat"));
  // Non-ASCII names fold too.
  dir.Write("Ärger/Ölfass.txt", "y");
  // Case folding also covers non-ASCII letters such as Ä and Ö, not only A to Z.
  EXPECT_EQ(fs::ReadFile(u"\\äRGER\\öLFASS.TXT"), "y");
  // An exact match wins over a different spelling.
  dir.Write("Case/ABC", "upper");
  dir.Write("Case/abc", "lower");
  // Both spellings exist here, so each request must pick the entry that matches exactly rather
  // than the first one that matches without case.
  EXPECT_EQ(fs::ReadFile(u"\\case\\abc"), "lower");
  EXPECT_EQ(fs::ReadFile(u"\\case\\ABC"), "upper");
}

TEST_F(DeviceFsTest, PathsLeavingTheRootAreRefused) {
  dmtest::TempDir outside;
  outside.Write("secret", "s");
  // Any ".." component is refused, even "\Program Files\..\x", which would stay inside the root;
  // so are drive letters, an embedded NUL, the wildcards * and ?, control characters and an
  // unpaired surrogate. The s suffix keeps the NUL inside the string instead of ending it there.
  const std::u16string refused[] = {
      u"\\..\\secret"s, u"\\a\\..\\..\\secret"s, u".."s, u"\\Program Files\\..\\x"s,
      u"C:\\Windows\\x"s, u"\\a\\b\0c"s, u"\\a*"s, u"\\what?"s, u"\\a\x01" u"b"s,
      u"\\bad\xD800surrogate"s,
  };
  for (const auto& p : refused) {
    SCOPED_TRACE(plat::ToUtf8(p));
    // An empty string is how ToLinuxPath reports a refused path; the other calls then fail or
    // return no value.
    EXPECT_EQ(fs::ToLinuxPath(p), "");
    EXPECT_FALSE(fs::FileExists(p));
    EXPECT_FALSE(fs::WriteFileAtomic(p, "x"));
    EXPECT_FALSE(fs::CreateDirectory(p));
    EXPECT_FALSE(fs::ReadFile(p).has_value());
  }
  // An absolute Linux path stays below the root.
  const std::string abs = outside.str() + "/secret";
  // A host absolute path is not taken as absolute: it is appended below the root, so the outside
  // file cannot be reached through it.
  EXPECT_EQ(fs::ToLinuxPath(plat::FromUtf8(abs)), dir.str() + abs);
  EXPECT_FALSE(fs::ReadFile(plat::FromUtf8(abs)).has_value());
  EXPECT_TRUE(fs::WriteFileAtomic(u"\\..\\..", "x") == false);
  // The outside file keeps its content after all the refused calls above.
  EXPECT_EQ(outside.Read("secret"), "s");
  // The root itself cannot be removed or written over.
  EXPECT_FALSE(fs::DeleteTree(u"\\"));
  EXPECT_FALSE(fs::WriteFileAtomic(u"\\", "x"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST_F(DeviceFsTest, AtomicWriteReplacesWholeFile) {
  ASSERT_TRUE(fs::CreateDirectory(u"\\Data"));
  // A 100000-byte file is replaced by a 5-byte one; a size of 5 afterwards shows that the replace
  // drops the old tail rather than writing over the start of it.
  EXPECT_TRUE(fs::WriteFileAtomic(u"\\data\\f.dat", std::string(100000, 'a')));
  EXPECT_TRUE(fs::WriteFileAtomic(u"\\DATA\\F.DAT", "short"));
  EXPECT_EQ(dir.Read("Data/f.dat"), "short");
  EXPECT_EQ(fs::FileSize(u"\\data\\f.dat"), 5u);
  EXPECT_TRUE(fs::WriteFileAtomic(u"\\data\\empty", ""));
  // An empty write gives an empty file that reads back as an empty string, not as no value.
  EXPECT_EQ(fs::ReadFile(u"\\data\\empty"), "");
  // No temporary file is left beside the target.
  EXPECT_EQ(fs::ListFolder(u"\\Data"), (std::vector<std::u16string>{u"empty", u"f.dat"}));
  // Counting the host folder directly checks for leftover temporary files independently of what
  // ListFolder returns.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "Data"), {}), 2);
}

TEST_F(DeviceFsTest, FailedAtomicWriteKeepsOldContent) {
  dir.Write("keep.dat", "old content");
  // A folder in the way of the target.
  std::filesystem::create_directory(dir.path() / "dir.dat");
  // A folder with the target's name makes the write fail, and the folder is left in place.
  EXPECT_FALSE(fs::WriteFileAtomic(u"\\dir.dat", "new"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "dir.dat"));
  // A missing folder is not created on the way.
  EXPECT_FALSE(fs::WriteFileAtomic(u"\\missing\\x.dat", "new"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
  // A read-only folder (not enforced for the superuser).
  if (geteuid() != 0) {
    ::chmod(dir.str().c_str(), 0555);
    EXPECT_FALSE(fs::WriteFileAtomic(u"\\keep.dat", "new"));
    ::chmod(dir.str().c_str(), 0755);
  }
  EXPECT_EQ(dir.Read("keep.dat"), "old content");
  // Only keep.dat and dir.dat remain, so none of the three failed writes left a file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST_F(DeviceFsTest, AtomicWriteGoesThroughSymbolicLinks) {
  namespace sfs = std::filesystem;
  dmtest::TempDir dotfiles;  // the link's target lives outside the root, as in a dotfiles repository
  dotfiles.Write("daymire.dat", "old");
  // The link points outside the root; the write must follow it rather than replace the link with a
  // plain file.
  sfs::create_symlink(dotfiles.path() / "daymire.dat", dir.path() / "daymire.dat");
  // A relative link to a link, and a link to a file not yet made.
  sfs::create_symlink("daymire.dat", dir.path() / "again.dat");
  sfs::create_symlink(dotfiles.path() / "later.dat", dir.path() / "later.dat");
  ASSERT_TRUE(fs::WriteFileAtomic(u"\\daymire.dat", "new"));
  // again.dat links to daymire.dat, which links into dotfiles, so this second write reaches the
  // same final file and "newer" replaces "new".
  ASSERT_TRUE(fs::WriteFileAtomic(u"\\again.dat", "newer"));
  // The link's target does not exist yet; the write creates it at the link's destination.
  ASSERT_TRUE(fs::WriteHostFileAtomic(Disk("later.dat"), "made"));
  for (const char* link : {"daymire.dat", "again.dat", "later.dat"}) EXPECT_TRUE(sfs::is_symlink(dir.path() / link));
  EXPECT_EQ(dotfiles.Read("daymire.dat"), "newer");
  EXPECT_EQ(dotfiles.Read("later.dat"), "made");
  // Nothing left aside in either folder.
  EXPECT_EQ(std::distance(sfs::directory_iterator(dotfiles.path()), {}), 2);
  EXPECT_EQ(std::distance(sfs::directory_iterator(dir.path()), {}), 3);
  // A loop of links is refused and stays as it is.
  sfs::create_symlink("b.dat", dir.path() / "a.dat");
  sfs::create_symlink("a.dat", dir.path() / "b.dat");
  std::string error;
  // a.dat and b.dat point at each other and have no final target; the write fails, and the error
  // text mentions the link.
  EXPECT_FALSE(fs::WriteHostFileAtomic(Disk("a.dat"), "x", &error));
  EXPECT_NE(error.find("link"), std::string::npos) << error;
  EXPECT_TRUE(sfs::is_symlink(dir.path() / "a.dat"));
}

TEST_F(DeviceFsTest, AtomicWriteKeepsPermissions) {
  dir.Write("p.dat", "a");
  ::chmod(Disk("p.dat").c_str(), 0600);
  ASSERT_TRUE(fs::WriteFileAtomic(u"\\p.dat", "b"));
  struct stat st;
  ASSERT_EQ(::stat(Disk("p.dat").c_str(), &st), 0);
  // The replacement keeps the 0600 mode of the file it replaced rather than getting a fresh file's
  // default mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DeviceFsTest, ListFolderFiltersWithPattern) {
  dir.Write("Icons/Set/a.ico", "");
  dir.Write("Icons/Set/B.ICO", "");
  dir.Write("Icons/Set/c.icon", "");
  dir.Write("Icons/Set/readme", "");
  std::filesystem::create_directory(dir.path() / "Icons/Set/Sub.ico");
  // The pattern matches folders as well as files and ignores case; c.icon does not match because
  // the name must end at ".ico". Results are ordered without regard to case, a.ico before B.ICO
  // before Sub.ico.
  EXPECT_EQ(fs::ListFolder(u"\\icons\\set", u"*.ico"), (std::vector<std::u16string>{u"a.ico", u"B.ICO", u"Sub.ico"}));
  EXPECT_EQ(fs::ListFiles(u"\\icons\\set", u"*.ico"), (std::vector<std::u16string>{u"a.ico", u"B.ICO"}));
  EXPECT_EQ(fs::ListSubfolders(u"\\icons\\set"), (std::vector<std::u16string>{u"Sub.ico"}));
  // "*.*" matches names without a dot too, such as readme, so it lists all five entries, just as
  // no pattern does.
  EXPECT_EQ(fs::ListFolder(u"\\icons\\set", u"*.*").size(), 5u);
  EXPECT_EQ(fs::ListFolder(u"\\icons\\set").size(), 5u);
  EXPECT_TRUE(fs::ListFolder(u"\\nowhere").empty());
  // A path naming a file lists as empty, the same as a missing folder.
  EXPECT_TRUE(fs::ListFolder(u"\\icons\\set\\a.ico").empty());
}

TEST(DeviceFsPattern, Matching) {
  struct Case { const char16_t* name; const char16_t* pattern; bool match; };
  // The star matches zero or more characters (".ico" fits "*.ico"), and "abcbc" against "*bc"
  // needs the star to take "abc" rather than stop at the first "bc". "?" needs exactly one
  // character, both ends are anchored ("abcd" fails "abc"), case is ignored even for Ä, and an
  // empty pattern matches nothing.
  const Case cases[] = {
      {u"a.ico", u"*.ico", true},     {u"A.ICO", u"*.ico", true},    {u"a.icon", u"*.ico", false},
      {u"ico", u"*.ico", false},      {u".ico", u"*.ico", true},     {u"noext", u"*.*", true},
      {u"abc", u"a?c", true},         {u"ac", u"a?c", false},        {u"abcbc", u"*bc", true},
      {u"x.a.b", u"*.b", true},       {u"Ärger", u"ä*", true},       {u"abc", u"", false},
      {u"abc", u"**c", true},         {u"abc", u"abc*", true},       {u"abcd", u"abc", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fs::MatchesPattern(c.name, c.pattern), c.match) << plat::ToUtf8(c.name) << " ~ " << plat::ToUtf8(c.pattern);
  }
}

TEST_F(DeviceFsTest, CopyMoveDelete) {
  dir.Write("A/one.txt", "1");
  dir.Write("A/two.txt", "2");
  ASSERT_TRUE(fs::CreateDirectory(u"\\B"));
  // The folder exists under another case, so the create fails; CreateDirectory makes a single
  // level only, while CreateDirectories also makes the missing parents.
  EXPECT_FALSE(fs::CreateDirectory(u"\\b"));  // exists, whatever the case
  EXPECT_FALSE(fs::CreateDirectory(u"\\X\\Y"));  // one level only
  EXPECT_TRUE(fs::CreateDirectories(u"\\X\\Y\\Z"));
  EXPECT_TRUE(fs::DirectoryExists(u"\\x\\y\\z"));

  // With true as the third argument an existing target makes the copy fail (next line); with false
  // it is overwritten.
  EXPECT_TRUE(fs::CopyFile(u"\\a\\one.txt", u"\\b\\copy.txt", true));
  EXPECT_FALSE(fs::CopyFile(u"\\a\\two.txt", u"\\B\\COPY.TXT", true));
  EXPECT_EQ(dir.Read("B/copy.txt"), "1");
  EXPECT_TRUE(fs::CopyFile(u"\\a\\two.txt", u"\\B\\COPY.TXT", false));
  EXPECT_EQ(dir.Read("B/copy.txt"), "2");
  EXPECT_FALSE(fs::CopyFile(u"\\a\\none.txt", u"\\b\\n.txt", false));
  // Copying a folder fails; CopyFile handles files only.
  EXPECT_FALSE(fs::CopyFile(u"\\a", u"\\b\\dir", false));

  EXPECT_TRUE(fs::MoveFile(u"\\a\\one.txt", u"\\b\\moved.txt"));
  EXPECT_FALSE(fs::FileExists(u"\\a\\one.txt"));
  EXPECT_EQ(fs::ReadFile(u"\\b\\moved.txt"), "1");
  // The target exists under another case, so the move fails and moved.txt keeps its content.
  EXPECT_FALSE(fs::MoveFile(u"\\a\\two.txt", u"\\b\\MOVED.txt"));  // target exists
  EXPECT_EQ(fs::ReadFile(u"\\b\\moved.txt"), "1");
  // A rename that changes only the case is a move onto the same entry, so it succeeds and leaves
  // one file under the new spelling.
  EXPECT_TRUE(fs::MoveFile(u"\\b\\moved.txt", u"\\b\\Moved.TXT"));  // change of case only
  EXPECT_EQ(fs::ListFiles(u"\\b", u"moved*"), (std::vector<std::u16string>{u"Moved.TXT"}));
  // A folder cannot be moved into itself.
  EXPECT_FALSE(fs::MoveFile(u"\\a", u"\\a\\inside"));
  EXPECT_TRUE(fs::MoveFile(u"\\a", u"\\x\\a2"));  // folders move too
  EXPECT_EQ(fs::ReadFile(u"\\X\\A2\\TWO.TXT"), "2");

  // AppendFile extends an existing file and creates a missing one, but fails on a folder.
  EXPECT_TRUE(fs::AppendFile(u"\\x\\a2\\two.txt", "34"));
  EXPECT_TRUE(fs::AppendFile(u"\\x\\a2\\new.txt", "n"));
  EXPECT_EQ(fs::ReadFile(u"\\x\\a2\\two.txt"), "234");
  EXPECT_FALSE(fs::AppendFile(u"\\x\\a2", "n"));

  EXPECT_FALSE(fs::DeleteFile(u"\\x\\a2"));  // a folder
  EXPECT_TRUE(fs::DeleteFile(u"\\X\\a2\\new.TXT"));
  // The second delete fails because the file is already gone; a delete that removes nothing counts
  // as failure, as DeleteTree shows below.
  EXPECT_FALSE(fs::DeleteFile(u"\\X\\a2\\new.TXT"));
  EXPECT_TRUE(fs::DeleteTree(u"\\x"));
  EXPECT_FALSE(fs::DirectoryExists(u"\\x"));
  EXPECT_FALSE(fs::DeleteTree(u"\\x"));
  // FileSize gives no value for a folder.
  EXPECT_FALSE(fs::FileSize(u"\\b").has_value());
}

TEST_F(DeviceFsTest, ConcurrentWritersNeverTearAFile) {
  // The two contents differ in both letter and length, so a read of a mixed or cut-short file
  // equals neither.
  const std::string a(50000, 'a'), b(70000, 'b');
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        if (t < 2) {
          fs::WriteFileAtomic(u"\\shared.dat", t == 0 ? a : b);
        } else if (auto got = fs::ReadFile(u"\\SHARED.DAT")) {
          if (*got != a && *got != b) torn = true;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(torn);
  // After 80 writes only shared.dat remains, so no temporary file was left behind.
  EXPECT_EQ(fs::ListFolder(u"\\").size(), 1u);
}

}  // namespace

namespace {

// Lists a host folder's names sorted, for comparison with an expected list.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Host files (exports) are written whole: a replaced file keeps its mode, a
// refused write says why and leaves the folder as it was.
TEST(HostFile, AtomicWriteReplacesWholeOrNotAtAll) {
  dmtest::TempDir dir;
  const std::string path = dir.str() + "/out.ics";
  std::string error;
  ASSERT_TRUE(fs::WriteHostFileAtomic(path, "one", &error)) << error;
  EXPECT_EQ(dir.Read("out.ics"), "one");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // The s suffix keeps the NUL, so nine bytes of content, binary included, must be written whole.
  ASSERT_TRUE(fs::WriteHostFileAtomic(path, "two\0bytes"s, &error)) << error;
  EXPECT_EQ(dir.Read("out.ics"), "two\0bytes"s);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Masking with 07777 also takes in the special bits, so the mode must be exactly 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  std::filesystem::create_directory(dir.path() / "sub");
  struct Refused {
    std::string path;
    const char* why;
  } refused[] = {
      {dir.str() + "/sub", "not a file"},
      {dir.str() + "/missing/x.ics", "no folder"},
      {dir.str() + "/", "no file name"},
      {"", "no file name"},
  };
  // Each refusal must name its reason in the error text, and must create nothing in the folder.
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.path);
    error.clear();
    EXPECT_FALSE(fs::WriteHostFileAtomic(r.path, "x", &error));
    EXPECT_NE(error.find(r.why), std::string::npos) << error;
  }
  // Only the earlier file and the sub folder exist, so none of the refused writes left anything
  // behind.
  EXPECT_EQ(Entries(dir.str()), (std::vector<std::string>{"out.ics", "sub"}));
  EXPECT_EQ(dir.Read("out.ics"), "two\0bytes"s);
}

}  // namespace

TEST_F(DeviceFsTest, StaleSideFilesOfOursAreRemovedAndNothingElse) {
  namespace sfs = std::filesystem;
  struct Case {
    const char* name;
    bool old;      // last written an hour before this process started
    bool removed;  // what RemoveStaleSideFiles does with it
  };
  // Only files whose names start with ".dmtmp-" and were last written before this process started
  // are removed; a fresh one may belong to a writer at work, and the prefix in the middle of a
  // name or without its dash does not count.
  const Case cases[] = {
      {".dmtmp-Ab12Cd", true, true},      // a write killed before its rename
      {".dmtmp-Zz99Yy", false, false},    // being filled by a writer right now
      {"daymire.dat", true, false},       // a real file
      {"x.dmtmp-Ab12Cd", true, false},    // only our prefix counts
      {".dmtmpAb12Cd", true, false},
  };
  // Backdates the old cases by an hour so they fall before the process start.
  const auto hourAgo = sfs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const Case& c : cases) {
    dir.Write("Program Files/Daymire/"s + c.name, "half");
    if (c.old) sfs::last_write_time(Disk("Program Files/Daymire/"s + c.name), hourAgo);
  }
  // A folder with the prefix is not a side file.
  sfs::create_directories(Disk("Program Files/Daymire/.dmtmp-folder"));
  sfs::last_write_time(Disk("Program Files/Daymire/.dmtmp-folder"), hourAgo);

  // Exactly one file qualifies: the old ".dmtmp-Ab12Cd".
  EXPECT_EQ(fs::RemoveStaleSideFiles(u"\\Program Files\\Daymire"), 1);
  for (const Case& c : cases) {
    EXPECT_EQ(sfs::exists(Disk("Program Files/Daymire/"s + c.name)), !c.removed) << c.name;
  }
  EXPECT_TRUE(sfs::is_directory(Disk("Program Files/Daymire/.dmtmp-folder")));
  // A missing folder removes nothing and reports 0.
  EXPECT_EQ(fs::RemoveStaleSideFiles(u"\\No Such Folder"), 0);
}

TEST_F(DeviceFsTest, RootProblemNamesWhatStandsInTheWay) {
  dir.Write("plain.txt", "x");
  // RootProblem returns an empty string for a usable root, making a missing one (next line), and
  // otherwise names what stands in the way.
  EXPECT_EQ(fs::RootProblem(dir.str()), "");
  EXPECT_EQ(fs::RootProblem(Disk("new/root")), "");
  EXPECT_TRUE(std::filesystem::is_directory(Disk("new/root")));
  EXPECT_EQ(fs::RootProblem(Disk("plain.txt")), "'" + Disk("plain.txt") + "' is not a folder");
  // A folder cannot be made below a plain file, and the message says so.
  EXPECT_NE(fs::RootProblem(Disk("plain.txt/below")).find("cannot make the folder"), std::string::npos);
}

/*
 * Maps device paths, separated by backslashes or slashes and matched without case, onto a host
 * folder, the root, and performs file operations there. Resolve turns each path into a host path,
 * reusing existing entries whose names differ only in case; the public operations that take device
 * paths go through it, so refused paths (with "..", forbidden characters or unpaired surrogates)
 * fail alike. Writes go through WriteAtomic: a temporary file with kTempPrefix in the target's
 * folder is synced and renamed into place, listings hide such files, and RemoveStaleSideFiles
 * clears those older than this process. The root is process-wide, set by SetRoot or defaulting on
 * first use.
 */
#include "platform/fs/DeviceFs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>

#include "platform/text/Utf.h"

namespace plat::fs {

namespace {

// Temporary files of WriteFileAtomic carry this prefix; listings leave them out.
constexpr const char kTempPrefix[] = ".dmtmp-";

// When this process started (near enough: when its libraries were initialised).
const timespec g_processStart = [] {
  // Taken during static initialisation; RemoveStaleSideFiles keeps temporary files newer than
  // this.
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return t;
}();

// Every root ever set stays alive, so the reference Root() hands out remains
// valid even when another thread sets a new root.
std::mutex g_rootMutex;
// std::list never moves its elements, so pointers into it stay valid as roots are appended;
// entries are never removed.
std::list<std::string> g_roots;
// Read without the lock on Root's fast path; release and acquire ordering make the string's
// contents visible along with the pointer.
std::atomic<const std::string*> g_root{nullptr};

// Relative folders become absolute against the working directory, and ".." and trailing slashes
// are removed: "a/../b/" run from /home gives "/home/b". When absolute fails the text is used as
// given.
std::string Normalise(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(folder, ec);
  if (ec) p = folder;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string DefaultRoot() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  // A relative XDG_DATA_HOME is ignored, just like an unset one.
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
      // The password database is consulted when HOME is missing or empty, and /tmp is used when
      // that fails too.
      const passwd* pw = getpwuid(getuid());
      home = pw != nullptr ? pw->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.local/share";
  }
  return Normalise(base + "/daymire/device");
}

// The caller holds g_rootMutex. A failure to create the folder is ignored here.
const std::string& InstallRootLocked(std::string folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  g_roots.push_back(std::move(folder));
  g_root.store(&g_roots.back(), std::memory_order_release);
  return g_roots.back();
}

// Control characters below 0x20 and the listed reserved characters refuse the whole path;
// separators never reach here because Split handles them first.
bool IsForbiddenUnit(char16_t c) {
  if (c < 0x20) return true;
  switch (c) {
    case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
      return true;
    default:
      return false;
  }
}

// A high surrogate must be directly followed by a low one, and a low one on its own is refused.
bool HasUnpairedSurrogate(std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return true;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// Splits a device path into its components; nullopt when the path is refused.
std::optional<std::vector<std::u16string>> Split(std::u16string_view path) {
  std::vector<std::u16string> parts;
  std::u16string cur;
  auto flush = [&]() -> bool {
    if (cur.empty() || cur == u".") {
      cur.clear();
      return true;
    }
    if (cur == u".." || HasUnpairedSurrogate(cur)) return false;
    parts.push_back(std::move(cur));
    cur.clear();
    return true;
  };
  for (char16_t c : path) {
    if (c == u'\\' || c == u'/') {
      if (!flush()) return std::nullopt;
    } else if (IsForbiddenUnit(c)) {
      return std::nullopt;
    } else {
      cur.push_back(c);
    }
  }
  if (!flush()) return std::nullopt;
  return parts;
}

// A depth of 0 means the root itself; operations that need a file or folder name refuse it.
struct Resolved {
  std::string path;         // the Linux path
  std::string parent;       // its folder
  std::size_t depth = 0;    // number of components below the root
};

// The opened flag tells an unreadable folder from an empty one; sorting the names bytewise makes
// the case-insensitive match in Resolve deterministic.
std::vector<std::string> EntryNames(const std::string& folder, bool* opened) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (opened != nullptr) *opened = dir != nullptr;
  if (dir == nullptr) return names;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<Resolved> Resolve(std::u16string_view devicePath) {
  auto parts = Split(devicePath);
  if (!parts) return std::nullopt;
  Resolved r;
  r.path = Root();
  r.parent = r.path;
  r.depth = parts->size();
  // Once one component is missing nothing below it can exist, so the remaining names are used as
  // given without listing folders.
  bool existing = true;  // the folder built so far exists on disk
  for (const std::u16string& part : *parts) {
    const std::string given = ToUtf8(part);
    r.parent = r.path;
    std::string next = r.path + "/" + given;
    if (existing) {
      struct stat st;
      // An exact-case name found by lstat is used directly, even when another entry differs only
      // in case; otherwise the first entry in sorted order that is equal without case wins.
      if (lstat(next.c_str(), &st) != 0) {
        bool opened = false;
        const auto names = EntryNames(r.path, &opened);
        bool found = false;
        for (const std::string& name : names) {
          if (EqualNoCase(FromUtf8(name), part)) {
            next = r.path + "/" + name;
            found = true;
            break;
          }
        }
        if (!found) existing = false;
      }
    }
    // With root /r holding folder "Docs", "\\docs\\New.txt" gives path /r/Docs/New.txt, parent
    // /r/Docs and depth 2.
    r.path = std::move(next);
  }
  return r;
}

// StatPath follows links; Exists uses lstat so that a dangling link still counts as present.
bool StatPath(const std::string& path, struct stat* st) { return ::stat(path.c_str(), st) == 0; }

bool IsDir(const std::string& path) {
  struct stat st;
  return StatPath(path, &st) && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return StatPath(path, &st) && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Retries on EINTR and after short writes until every byte is written.
bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Syncing the folder makes the rename itself durable; errors are ignored.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Renames without replacing an existing entry; false when `to` exists.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE checks and renames in one step; EINVAL or ENOSYS mean the flag is not
  // supported, and any other error, EEXIST among them, is a real failure.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link fails when the target exists.
  if (IsDir(from)) {
    if (Exists(to)) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
  }
  // link fails with EEXIST when `to` exists; once it succeeds, unlinking `from` completes the
  // move.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Where a symbolic link (or a chain of them) at target leads: the file a write
// replaces, so that the link stays a link. An empty path when target is no
// link or its chain cannot be followed (a loop, too long).
Resolved ThroughLinks(const Resolved& target) {
  Resolved out;
  std::string path = target.path;
  // At most 40 hops. Relative link text is taken from the link's own folder: /r/a/l holding "../b"
  // becomes /r/a/../b, normalised to /r/b.
  for (int hops = 0; hops < 40 && IsLink(path); ++hops) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    // A length equal to the buffer may be truncated text, so it is refused.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return Resolved{};
    std::string link(buffer, static_cast<std::size_t>(n));
    if (link.front() != '/') link = path.substr(0, path.rfind('/') + 1) + link;
    path = std::filesystem::path(link).lexically_normal().string();
  }
  // Empty when the target was no link, or when the chain still ends on a link after 40 hops.
  if (path == target.path || IsLink(path)) return Resolved{};
  const std::size_t slash = path.rfind('/');
  out.path = path;
  // A file directly under "/" keeps "/" as its parent.
  out.parent = slash == 0 ? "/" : path.substr(0, slash);
  // The depth is carried over so WriteAtomic's name check sees the linked file just as it saw the
  // original.
  out.depth = target.depth;
  return out;
}

bool WriteInPlace(const Resolved& target, std::string_view bytes, bool noReplace, std::string* error);

// Writes bytes beside the target, syncs, renames into place and syncs the
// folder. A symbolic link is written through: its target is replaced in the
// target's own folder and the link stays. On failure `error` (when given) says why.
bool WriteAtomic(const Resolved& target, std::string_view bytes, bool noReplace,
                 std::string* error = nullptr) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Depth 0 is the root folder, which cannot be written as a file.
  if (target.depth == 0) return fail("no file name");
  const Resolved linked = ThroughLinks(target);
  const Resolved& place = linked.path.empty() ? target : linked;
  // The target is a link but ThroughLinks found no end: a loop or an overly long chain is refused
  // rather than replacing the link with a file.
  if (linked.path.empty() && IsLink(target.path)) return fail(target.path + " is a link that leads nowhere");
  return WriteInPlace(place, bytes, noReplace, error);
}

bool WriteInPlace(const Resolved& target, std::string_view bytes, bool noReplace, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!IsDir(target.parent)) return fail("no folder " + target.parent);
  struct stat old;
  const bool hadOld = StatPath(target.path, &old);
  // A folder, device or other non-regular entry at the target is refused rather than replaced.
  if (hadOld && !S_ISREG(old.st_mode)) return fail(target.path + " is not a file");
  if (hadOld && noReplace) return fail(target.path + " exists");

  // The temporary file sits in the target's own folder, so the rename stays within one file
  // system.
  std::string tmp = target.parent + "/" + kTempPrefix + "XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return fail("cannot write in " + target.parent + ": " + std::strerror(errno));
  std::string why;
  // step keeps the errno text of the first failure only; later failures leave why as it is.
  auto step = [&](bool done, const char* what) {
    if (!done && why.empty()) why = std::string(what) + ": " + std::strerror(errno);
    return done;
  };
  // The existing file's permission bits are carried over; a new file gets 0644 instead of
  // mkostemp's 0600.
  bool ok = step(::fchmod(fd, hadOld ? (old.st_mode & 07777) : 0644) == 0, "cannot set the mode");
  ok = ok && step(WriteAll(fd, bytes), "write failed");
  ok = ok && step(::fsync(fd) == 0, "sync failed");
  // close runs even after an earlier failure so the descriptor is always released, and its result
  // joins ok.
  ok = step(::close(fd) == 0, "close failed") && ok;
  if (ok) {
    // noReplace, set by CopyFile's failIfExists, uses RenameNoReplace so that a file created after
    // the earlier stat check is still not replaced.
    ok = step(noReplace ? RenameNoReplace(tmp, target.path) : ::rename(tmp.c_str(), target.path.c_str()) == 0,
              "cannot rename into place");
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return fail(why);
  }
  SyncFolder(target.parent);
  return true;
}

std::optional<std::string> ReadResolved(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // fstat on the open descriptor checks the very file that will be read; only regular files are
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  // The size only sizes the reservation: the loop reads until end of file, so the bytes are
  // whatever the file holds while it is read.
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// ASCII letters fold directly; a lone surrogate half equals only itself; other units go to
// EqualNoCase.
bool FoldEqual(char16_t a, char16_t b) {
  if (a == b) return true;
  if (a < 0x80 && b < 0x80) {
    auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
    return lower(a) == lower(b);
  }
  if ((a >= 0xD800 && a <= 0xDFFF) || (b >= 0xD800 && b <= 0xDFFF)) return false;
  return EqualNoCase(std::u16string_view(&a, 1), std::u16string_view(&b, 1));
}

// kind 0 lists every entry, 1 folders only, 2 everything that is not a folder.
std::vector<std::u16string> List(std::u16string_view folder, std::u16string_view pattern, int kind) {
  std::vector<std::u16string> out;
  auto r = Resolve(folder);
  if (!r || !IsDir(r->path)) return out;
  for (const std::string& name : EntryNames(r->path, nullptr)) {
    if (name.compare(0, sizeof kTempPrefix - 1, kTempPrefix) == 0) continue;
    std::u16string wide = FromUtf8(name);
    // Names that are not valid UTF-8 change on the round trip and are left out, since no device
    // path could name them.
    if (ToUtf8(wide) != name) continue;  // not addressable by a device path
    if (!MatchesPattern(wide, pattern)) continue;
    if (kind != 0) {
      const bool dir = IsDir(r->path + "/" + name);
      if ((kind == 1) != dir) continue;
    }
    out.push_back(std::move(wide));
  }
  // Ordered without case, with names that differ only in case ordered by code units, so the order
  // is total.
  std::sort(out.begin(), out.end(), [](const std::u16string& a, const std::u16string& b) {
    const int c = CompareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  return out;
}

}  // namespace

void SetRoot(const std::string& linuxFolder) {
  std::string folder = Normalise(linuxFolder);
  std::lock_guard<std::mutex> lock(g_rootMutex);
  InstallRootLocked(std::move(folder));
}

const std::string& Root() {
  // Double-checked: the fast path takes no lock, and the second load under the lock keeps two
  // first callers from installing two defaults.
  if (const std::string* r = g_root.load(std::memory_order_acquire)) return *r;
  std::lock_guard<std::mutex> lock(g_rootMutex);
  if (const std::string* r = g_root.load(std::memory_order_acquire)) return *r;
  return InstallRootLocked(DefaultRoot());
}

std::u16string ProgramFilePath() { return u"\\Program Files\\Daymire\\Daymire.exe"; }

std::string ToLinuxPath(std::u16string_view devicePath) {
  auto r = Resolve(devicePath);
  return r ? r->path : std::string();
}

bool FileExists(std::u16string_view path) {
  auto r = Resolve(path);
  if (!r) return false;
  struct stat st;
  // Anything but a folder counts as a file here, unlike IsFile, which wants a regular file.
  return StatPath(r->path, &st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::u16string_view path) {
  auto r = Resolve(path);
  return r && IsDir(r->path);
}

bool CreateDirectory(std::u16string_view path) {
  auto r = Resolve(path);
  if (!r || r->depth == 0) return false;
  // Only one level: the parent must exist, and an existing entry makes mkdir fail.
  return ::mkdir(r->path.c_str(), 0755) == 0;
}

bool CreateDirectories(std::u16string_view path) {
  auto parts = Split(path);
  if (!parts) return false;
  std::u16string sofar;
  for (const auto& p : *parts) {
    sofar += u'\\';
    sofar += p;
    // Each prefix is made in turn, "\\a" then "\\a\\b"; a failed mkdir still counts when the
    // folder exists afterwards.
    if (!DirectoryExists(sofar) && !CreateDirectory(sofar)) return DirectoryExists(sofar);
  }
  return DirectoryExists(path);
}

bool DeleteFile(std::u16string_view path) {
  auto r = Resolve(path);
  if (!r || r->depth == 0) return false;
  struct stat st;
  // lstat is used so a link to a folder is removed as a link, while a real folder is refused.
  if (lstat(r->path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(r->path.c_str()) == 0;
}

bool DeleteTree(std::u16string_view path) {
  auto r = Resolve(path);
  // The root itself is never removed: it holds the registry and the store.
  if (!r || r->depth == 0 || !Exists(r->path)) return false;
  std::error_code ec;
  std::filesystem::remove_all(r->path, ec);
  return !ec && !Exists(r->path);
}

bool CopyFile(std::u16string_view from, std::u16string_view to, bool failIfExists) {
  auto src = Resolve(from);
  auto dst = Resolve(to);
  if (!src || !dst || dst->depth == 0) return false;
  // Copying a file onto itself changes nothing, so it succeeds unless failIfExists asks for a
  // missing target.
  if (src->path == dst->path) return !failIfExists && IsFile(src->path);
  auto bytes = ReadResolved(src->path);
  if (!bytes) return false;
  // failIfExists becomes noReplace, so an existing destination is kept.
  return WriteAtomic(*dst, *bytes, failIfExists);
}

bool MoveFile(std::u16string_view from, std::u16string_view to) {
  auto src = Resolve(from);
  auto dst = Resolve(to);
  if (!src || !dst || src->depth == 0 || dst->depth == 0) return false;
  if (!Exists(src->path) || !IsDir(dst->parent)) return false;
  // Resolve matched the destination onto the source's entry without case, so only the spelling of
  // the last name changes.
  if (src->path == dst->path) {
    // The same entry under another spelling: a change of case only.
    auto parts = Split(to);
    // The new name is the last component exactly as written in `to`.
    const std::string renamed = dst->parent + "/" + ToUtf8(parts->back());
    if (renamed == src->path) return true;
    if (::rename(src->path.c_str(), renamed.c_str()) != 0) return false;
    SyncFolder(dst->parent);
    return true;
  }
  // A folder cannot move into itself or below itself.
  if (dst->path.compare(0, src->path.size() + 1, src->path + "/") == 0) return false;
  // An existing destination is never replaced.
  if (!RenameNoReplace(src->path, dst->path)) return false;
  SyncFolder(dst->parent);
  // Both folders are synced when the entry leaves one for another.
  if (src->parent != dst->parent) SyncFolder(src->parent);
  return true;
}

std::optional<std::uint64_t> FileSize(std::u16string_view path) {
  auto r = Resolve(path);
  struct stat st;
  if (!r || !StatPath(r->path, &st) || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::string> ReadFile(std::u16string_view path) {
  auto r = Resolve(path);
  if (!r) return std::nullopt;
  return ReadResolved(r->path);
}

bool WriteFileAtomic(std::u16string_view path, std::string_view bytes) {
  auto r = Resolve(path);
  return r && WriteAtomic(*r, bytes, false);
}

bool WriteHostFileAtomic(const std::string& linuxPath, std::string_view bytes, std::string* error) {
  if (linuxPath.empty() || linuxPath.back() == '/') {
    if (error) *error = "no file name";
    return false;
  }
  Resolved target;
  target.path = linuxPath;
  const std::size_t slash = linuxPath.rfind('/');
  // The parent is "." for a bare name and "/" for a file directly under it: "/x" gives "/", "d/x"
  // gives "d".
  target.parent = slash == std::string::npos ? "." : slash == 0 ? "/" : linuxPath.substr(0, slash);
  // A depth of 1 passes WriteAtomic's name check; host paths are used as given, with no case
  // matching.
  target.depth = 1;
  return WriteAtomic(target, bytes, false, error);
}

bool AppendFile(std::u16string_view path, std::string_view bytes) {
  auto r = Resolve(path);
  if (!r || r->depth == 0 || !IsDir(r->parent)) return false;
  // The file is created with mode 0644 when missing, and O_APPEND places every write at its end.
  const int fd = ::open(r->path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st;
  // fstat refuses non-regular files such as FIFOs, and then nothing is written.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteAll(fd, bytes);
  ok = (::close(fd) == 0) && ok;
  return ok;
}

std::u16string KeepAside(std::u16string_view path) {
  // Tries "x.bad", "x.bad2" up to "x.bad99" and moves the file to the first free name; an empty
  // string when the move fails or every name is taken.
  for (int n = 1; n < 100; ++n) {
    std::u16string aside = std::u16string(path) + u".bad";
    if (n > 1) aside += FromUtf8(std::to_string(n));
    if (FileExists(aside)) continue;
    return MoveFile(path, aside) ? aside : std::u16string();
  }
  return {};
}

std::vector<FolderEntry> ListEntries(std::u16string_view folder, std::u16string_view pattern) {
  std::vector<FolderEntry> out;
  auto r = Resolve(folder);
  if (!r || !IsDir(r->path)) return out;
  for (const std::string& name : EntryNames(r->path, nullptr)) {
    if (name.compare(0, sizeof kTempPrefix - 1, kTempPrefix) == 0) continue;
    std::u16string wide = FromUtf8(name);
    if (ToUtf8(wide) != name) continue;  // not addressable by a device path
    if (!MatchesPattern(wide, pattern)) continue;
    out.push_back(FolderEntry{std::move(wide), IsDir(r->path + "/" + name)});
  }
  std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) {
    const int c = CompareNoCase(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return out;
}

std::vector<std::u16string> ListFolder(std::u16string_view folder, std::u16string_view pattern) {
  return List(folder, pattern, 0);
}

std::vector<std::u16string> ListSubfolders(std::u16string_view folder, std::u16string_view pattern) {
  return List(folder, pattern, 1);
}

std::vector<std::u16string> ListFiles(std::u16string_view folder, std::u16string_view pattern) {
  return List(folder, pattern, 2);
}

bool MatchesPattern(std::u16string_view name, std::u16string_view pattern) {
  // An empty pattern matches nothing; "*.*" matches every name, even one without a dot.
  if (pattern.empty()) return false;
  if (pattern == u"*.*") return true;
  // Wildcard matching with backtracking to the last '*': '?' takes any one unit and other units
  // match without case. For "*.TXT" against "a.b.txt", the star first takes nothing, fails, and is
  // retried from each later position until ".txt" lines up.
  std::size_t n = 0, p = 0;
  std::size_t starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || FoldEqual(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

int RemoveStaleSideFiles(std::u16string_view folder) {
  auto r = Resolve(folder);
  if (!r || !IsDir(r->path)) return 0;
  int removed = 0;
  for (const std::string& name : EntryNames(r->path, nullptr)) {
    if (name.compare(0, sizeof kTempPrefix - 1, kTempPrefix) != 0) continue;
    const std::string path = r->path + "/" + name;
    struct stat st;
    // Only regular files owned by this user are considered; links and other users' files with the
    // prefix are left alone.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
    // Compared to the nanosecond, so temporary files of writes made by this process are newer and
    // kept.
    const bool older = st.st_mtim.tv_sec < g_processStart.tv_sec ||
                       (st.st_mtim.tv_sec == g_processStart.tv_sec && st.st_mtim.tv_nsec < g_processStart.tv_nsec);
    if (older && ::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

std::string AccessProblem(std::u16string_view folder) {
  const std::string& root = Root();
  const std::string path = ToLinuxPath(folder);
  if (path.empty()) return {};
  // Checks each prefix from the root down: with root /r and path /r/a/b, /r and then /r/a; the
  // full path is checked after the loop. A missing part ends the search with no problem.
  for (std::size_t end = root.size(); end != std::string::npos; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    struct stat st;
    if (::stat(part.c_str(), &st) != 0) {
      if (errno == ENOENT) return {};
      return "'" + part + "': " + std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode) && ::access(part.c_str(), R_OK | X_OK) != 0) return "'" + part + "': " + std::strerror(errno);
  }
  // The final component matters only when it exists and is a folder that cannot be read or
  // entered.
  if (::access(path.c_str(), F_OK) == 0 && IsDir(path) && ::access(path.c_str(), R_OK | X_OK) != 0)
    return "'" + path + "': " + std::strerror(errno);
  return {};
}

std::string RootProblem(const std::string& linuxFolder) {
  struct stat st;
  // An existing folder is accepted and any other existing entry refused; a missing folder is
  // created with its parents and any error described.
  if (::stat(linuxFolder.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? "" : "'" + linuxFolder + "' is not a folder";
  }
  std::error_code ec;
  std::filesystem::create_directories(linuxFolder, ec);
  if (ec) return "cannot make the folder '" + linuxFolder + "': " + ec.message();
  return "";
}

}  // namespace plat::fs

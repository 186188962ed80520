/*
 * Reads and writes the sync state as tab-separated lines under a fixed header line. Load parses
 * into a separate object and moves it into place only once every line has parsed, so a damaged
 * file leaves the state empty. Save refuses account settings that hold a tab or line break, leaves
 * out collection and known lines whose fields hold one, and writes the whole file at once,
 * creating its folder first.
 */
#include "integration/sync/SyncState.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/fs/DeviceFs.h"

namespace {

// Splits on every tab, keeping empty fields: "a\t\tb" gives {"a", "", "b"}, and a line without a
// tab gives one field.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t tab = line.find('\t', at);
    out.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  return out;
}

// A value passes only if it holds no tab, line feed or carriage return, since any of them would
// break the line format that Load splits.
bool Clean(const std::string& value) {
  for (char c : value)
    if (c == '\t' || c == '\n' || c == '\r') return false;
  return true;
}

}  // namespace

std::u16string CSyncState::DefaultPath() {
  std::u16string program = plat::fs::ProgramFilePath();
  // With no backslash rfind gives npos, and npos + 1 wraps to 0, so the result is just "sync.dat".
  const std::size_t slash = program.rfind(u'\\');
  return program.substr(0, slash + 1) + u"sync.dat";
}

bool CSyncState::ReadPassword(const std::string& path, std::string& password, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "the password file " + path + " cannot be read";
    return false;
  }
  std::string line;
  // Only the first line is read; an empty file gives an empty password and still returns true.
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  password = line;
  return true;
}

bool CSyncState::Load(const std::u16string& path, std::string& error) {
  *this = CSyncState();
  if (!plat::fs::FileExists(path)) return true;
  const std::optional<std::string> bytes = plat::fs::ReadFile(path);
  if (!bytes) {
    error = "the sync state cannot be read";
    return false;
  }
  std::size_t at = 0;
  int number = 0;
  CSyncState read;
  while (at < bytes->size()) {
    std::size_t end = bytes->find('\n', at);
    if (end == std::string::npos) end = bytes->size();
    std::string line = bytes->substr(at, end - at);
    // After the last line this moves past the end, which ends the loop.
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are skipped but still counted, so the line number in an error matches the file's
    // own.
    if (line.empty()) continue;
    const std::vector<std::string> f = Fields(line);
    auto bad = [&] {
      error = "the sync state is damaged at line " + std::to_string(number);
      return false;
    };
    // The header must be exactly the two fields "daymire-sync" and "1".
    if (number == 1) {
      if (f.size() != 2 || f[0] != "daymire-sync" || f[1] != "1") return bad();
    } else if (f[0] == "url" && f.size() == 2) {
      read.url = f[1];
    } else if (f[0] == "user" && f.size() == 2) {
      read.user = f[1];
    } else if (f[0] == "password-file" && f.size() == 2) {
      read.passwordFile = f[1];
    } else if (f[0] == "principal" && f.size() == 2) {
      read.principal = f[1];
    } else if (f[0] == "collection" && (f.size() == 4 || f.size() == 5)) {
      // Files of the first release have no change number: every item is looked at.
      std::int64_t checked = -1;
      if (f.size() == 5) {
        const char* end = f[4].data() + f[4].size();
        const auto [ptr, ec] = std::from_chars(f[4].data(), end, checked);
        // The change number must be all digits (with an optional minus) and at least -1; "12x" or
        // "-2" makes the file damaged.
        if (ec != std::errc() || ptr != end || checked < -1) return bad();
      }
      // A second line for the same role replaces the first.
      read.collections[f[1]] = {f[2], f[3], checked};
    } else if (f[0] == "known" && (f.size() == 3 || f.size() == 4)) {
      // A three-field line stands for an unknown ETag and is kept as "".
      read.known[f[1]][f[2]] = f.size() == 4 ? f[3] : std::string();
    } else {
      return bad();
    }
  }
  *this = std::move(read);
  return true;
}

bool CSyncState::Save(const std::u16string& path, std::string& error) const {
  std::string out = "daymire-sync\t1\n";
  auto put = [&](const std::string& line) { out += line + "\n"; };
  // Unlike the collection and known lines below, a tab or break in an account setting fails the
  // whole save.
  for (const std::string* v : {&url, &user, &passwordFile, &principal})
    if (!Clean(*v)) {
      error = "the sync settings hold a tab or line break";
      return false;
    }
  put("url\t" + url);
  put("user\t" + user);
  put("password-file\t" + passwordFile);
  if (!principal.empty()) put("principal\t" + principal);
  for (const auto& [role, c] : collections)
    if (Clean(c.href) && Clean(c.token))
      put("collection\t" + role + "\t" + c.href + "\t" + c.token + "\t" + std::to_string(c.checkedChange));
  for (const auto& [collection, hrefs] : known)
    for (const auto& [h, etag] : hrefs)
      if (Clean(collection) && Clean(h) && Clean(etag)) put("known\t" + collection + "\t" + h + "\t" + etag);
  const std::size_t slash = path.rfind(u'\\');
  // A slash at position 0 names the root, which is not created.
  if (slash != std::u16string::npos && slash > 0) plat::fs::CreateDirectories(path.substr(0, slash));
  // On failure the error names no path, and the previous file is left as it was.
  if (!plat::fs::WriteFileAtomic(path, out)) {
    error = "the sync state cannot be written";
    return false;
  }
  return true;
}

/*
 * Parses language modules into tables of id to text, and reads shipped resource files from the
 * host folder. Parse first scans the whole buffer for malformed UTF-8 and NUL bytes, then splits
 * it into lines. It hands each line that is neither blank nor a comment to ParseLine, which
 * decodes the id and the escapes, and stores the text as UTF-16 through FromUtf8. The shipped
 * folder is a function-local static, worked out on the first call to ShippedDir or SetShippedDir.
 * ShippedFiles and ShippedThemes read whole files from below that folder and return them sorted by
 * name.
 */
#include "platform/resources/StringTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fs/DeviceFs.h"
#include "platform/resources/ShippedFolder.h"
#include "platform/text/Utf.h"

namespace plat::resources {

namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is not
// well formed (overlong forms, surrogates and values above U+10FFFF refused).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t n = 0;
  // lo and hi bound the second byte only. E0 needs at least A0, which refuses overlong three-byte
  // forms. ED allows at most 9F, which refuses surrogates, so "\xED\xA0\x80" fails. F0 needs at
  // least 90, and F4 allows at most 8F, which caps the value at U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the buffer counts as malformed.
  if (i + n > text.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

// Fail always returns false, so a caller can return its result directly.
bool Fail(std::string* error, std::size_t line, const std::string& why) {
  if (error) *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

bool ParseLine(std::string_view line, std::size_t lineNo, std::uint32_t& id, std::string& text,
               std::string* error) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return Fail(error, lineNo, "no tab between id and text");
  const std::string_view idText = line.substr(0, tab);
  // At most five digits keeps the value below 100000, so the accumulation cannot overflow. The
  // range is then checked separately: "70000" passes here and fails below.
  if (idText.empty() || idText.size() > 5 ||
      !std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return Fail(error, lineNo, "the id is not a number from 0 to 65535");
  }
  id = 0;
  for (char c : idText) id = id * 10 + static_cast<std::uint32_t>(c - '0');
  if (id > 65535) return Fail(error, lineNo, "the id is not a number from 0 to 65535");
  text.clear();
  // Only the first tab separates the id from the text. Any later tab is kept in the text as it
  // stands.
  const std::string_view raw = line.substr(tab + 1);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\\') {
      if (i + 1 >= raw.size()) return Fail(error, lineNo, "a backslash ends the text");
      switch (raw[++i]) {
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case '\\': text += '\\'; break;
        default: return Fail(error, lineNo, std::string("unknown escape \\") + raw[i]);
      }
    } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      return Fail(error, lineNo, "a control character in the text");
    } else {
      text += c;
    }
  }
  return true;
}

}  // namespace

std::optional<StringTable> StringTable::Parse(std::string_view utf8, std::string* error) {
  // A byte-order mark is skipped only at the very start.
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = Utf8SequenceLength(utf8, i);
    if (n == 0) {
      // The line number is one more than the count of line feeds before the bad byte.
      const std::size_t line = 1 + static_cast<std::size_t>(std::count(utf8.begin(), utf8.begin() + i, '\n'));
      Fail(error, line, "bytes that are not UTF-8");
      return std::nullopt;
    }
    // NUL is a well-formed one-byte sequence, so it needs a check of its own.
    if (utf8[i] == '\0') {
      const std::size_t line = 1 + static_cast<std::size_t>(std::count(utf8.begin(), utf8.begin() + i, '\n'));
      Fail(error, line, "a NUL character");
      return std::nullopt;
    }
    i += n;
  }

  StringTable table;
  std::size_t lineNo = 0;
  std::size_t start = 0;
  std::string text;
  // A last line without a line feed is still parsed, and a final line feed does not add an empty
  // line.
  while (start < utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::uint32_t id = 0;
    // text is reused across lines; ParseLine clears it before decoding.
    if (!ParseLine(line, lineNo, id, text, error)) return std::nullopt;
    // emplace reports false when the id is already present, which makes a repeated id fail.
    if (!table.texts_.emplace(id, FromUtf8(text)).second) {
      Fail(error, lineNo, "id " + std::to_string(id) + " appears twice");
      return std::nullopt;
    }
  }
  // A module that holds only comments or blank lines fails too.
  if (table.texts_.empty()) {
    if (error) *error = "the module holds no texts";
    return std::nullopt;
  }
  return table;
}

std::optional<StringTable> StringTable::Load(std::u16string_view devicePath, std::string* error) {
  const std::optional<std::string> bytes = fs::ReadFile(devicePath);
  if (!bytes) {
    if (error) *error = "cannot read " + ToUtf8(devicePath);
    return std::nullopt;
  }
  return Parse(*bytes, error);
}

const std::u16string* StringTable::Find(std::uint32_t id) const {
  const auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : &it->second;
}

std::vector<std::uint32_t> StringTable::Ids() const {
  std::vector<std::uint32_t> ids;
  ids.reserve(texts_.size());
  for (const auto& [id, text] : texts_) ids.push_back(id);
  // unordered_map iterates in no fixed order, hence the sort.
  std::sort(ids.begin(), ids.end());
  return ids;
}

namespace {
std::string& ShippedFolder() {
  // The search runs once, on first use. SetShippedDir overwrites the same string afterwards.
  static std::string folder = FindShippedFolder(RunningShippedFolderPlaces());
  return folder;
}
}  // namespace

const std::string& ShippedDir() { return ShippedFolder(); }

void SetShippedDir(const std::string& folder) { ShippedFolder() = folder; }

std::vector<ShippedFile> ShippedFiles(const std::string& subfolder, const std::string& extension) {
  namespace stdfs = std::filesystem;
  std::vector<ShippedFile> files;
  std::error_code ec;
  const stdfs::path folder = stdfs::path(ShippedDir()) / subfolder;
  // A missing folder sets ec, so the loop yields nothing. An error while iterating ends the loop,
  // and the files read so far are kept.
  for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    // The name must end in the extension. An empty extension matches every file, which
    // ShippedThemes relies on.
    if (name.size() < extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
      continue;
    std::ifstream in(it->path(), std::ios::binary);
    // Files that cannot be opened are skipped without a report.
    if (!in) continue;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files.push_back({it->path().filename().string(), bytes.str()});
  }
  // Directory order is unspecified, so the files are sorted by name.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

std::vector<ShippedFile> ShippedLanguageModules() { return ShippedFiles("lang", ".mui"); }

std::vector<ShippedFile> ShippedIcons() { return ShippedFiles("icons", ".ico"); }

std::vector<ShippedFile> ShippedThemes() {
  namespace stdfs = std::filesystem;
  std::vector<ShippedFile> files;
  std::error_code ec;
  const stdfs::path folder = stdfs::path(ShippedDir()) / "themes";
  for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_directory(ec)) continue;
    const std::string theme = it->path().filename().string();
    // Only files directly inside each theme folder are taken, because deeper folders fail the
    // regular-file test in ShippedFiles.
    for (ShippedFile& file : ShippedFiles("themes/" + theme, "")) {
      file.name = theme + "/" + file.name;
      files.push_back(std::move(file));
    }
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

}  // namespace plat::resources

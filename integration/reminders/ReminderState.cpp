/*
 * Reads and writes the reminder state as line-based text. FromText parses a header line, then
 * keyword lines, into the watermark, the done set and the snooze map. ToText writes them back in
 * the same form. Load and Save connect these to the file at the stored path. Load returns false
 * for a missing or unreadable file, and a wrong header leaves the current state as it was.
 */
#include "integration/reminders/ReminderState.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "platform/fs/DeviceFs.h"

namespace {
constexpr char kHeader[] = "daymire-reminders 1";

// Reads the whole file in 4096-byte chunks. ferror separates a read failure from the end of the
// file, and an empty file gives an empty string, which FromText rejects.
std::optional<std::string> ReadHostFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}
}  // namespace

bool CReminderState::FromText(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  // The state is cleared only once the header matches. After that, a repeated checked or snooze
  // line overwrites the earlier one, and an unknown or malformed line is skipped.
  if (!std::getline(in, line) || line != kHeader) return false;
  checked_.reset();
  done_.clear();
  snoozes_.clear();
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    long long id = 0, start = 0, until = 0;
    if (word == "checked" && fields >> start) {
      checked_ = start;
    } else if (word == "done" && fields >> id >> start && id > 0 && id <= 0xFFFFFFFFll) {
      // Ids are accepted only from 1 to 0xFFFFFFFF, which keeps them within the 32 bits that
      // ToText writes with PRIu32.
      done_.insert({static_cast<plat::store::ItemId>(id), start});
    } else if (word == "snooze" && fields >> id >> start >> until && id > 0 && id <= 0xFFFFFFFFll) {
      snoozes_[{static_cast<plat::store::ItemId>(id), start}] = until;
    }
  }
  return true;
}

std::string CReminderState::ToText() const {
  std::string out = std::string(kHeader) + "\n";
  char line[96];
  if (checked_) {
    std::snprintf(line, sizeof line, "checked %" PRId64 "\n", *checked_);
    out += line;
  }
  // With checked at 1,000,000, keepFrom is 827,200, so a done entry starting at 800,000 is not
  // written. With no watermark every entry is kept. Snoozes are written as they are.
  const std::int64_t keepFrom = checked_ ? *checked_ - kKeepSeconds : INT64_MIN;
  for (const ReminderKey& k : done_) {
    // A reminder is due at most the longest lead time before its start.
    if (k.start < keepFrom) continue;
    std::snprintf(line, sizeof line, "done %" PRIu32 " %" PRId64 "\n", k.id, k.start);
    out += line;
  }
  for (const auto& [k, until] : snoozes_) {
    std::snprintf(line, sizeof line, "snooze %" PRIu32 " %" PRId64 " %" PRId64 "\n", k.id, k.start, until);
    out += line;
  }
  return out;
}

bool CReminderState::Load() {
  const auto bytes = ReadHostFile(path_);
  return bytes && FromText(*bytes);
}

bool CReminderState::Save(std::string* error) {
  return plat::fs::WriteHostFileAtomic(path_, ToText(), error);
}

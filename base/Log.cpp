/*
 * Appends entries to a text log, reopening the file for each entry. LogText opens a CLogFile on
 * the default path, writes one entry and closes it. LogFormat and LogException format into bounded
 * buffers and then go through LogText. Write, under the program-wide lock, measures the file,
 * rotates it when needed, and appends. Open only stores the path and checks that the file can be
 * appended to; no handle is held, so Close only clears the flag. Every entry point catches
 * exceptions and returns false.
 */
#include "base/Log.h"

#include <cstdarg>
#include <mutex>

#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/CodePage.h"
#include "platform/text/Print.h"
#include "platform/time/Clock.h"

namespace {

// The program-wide log lock: constructed at the first entry, lives to the end.
std::mutex& LogLock() {
  // A function-local static, so the lock exists before its first use from any thread.
  static std::mutex lock;
  return lock;
}

std::string ToLogBytes(std::u16string_view line) {
  // The device's code page is read again at each conversion.
  return plat::ToCodePage(line, static_cast<unsigned>(plat::device::Current().codePage));
}

// Cuts text to at most max characters without splitting a surrogate pair.
void CutTo(std::u16string& text, std::size_t max) {
  if (text.size() <= max) return;
  std::size_t keep = max;
  // When the last kept unit is the high half of a surrogate pair, its low half would be lost, so
  // one unit fewer is kept.
  if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  text.resize(keep);
}

}  // namespace

std::u16string CLogFile::DefaultPath(std::u16string_view programFile) {
  const std::size_t slash = programFile.rfind(u'\\');
  // A path without a backslash puts the log in the root.
  if (slash == std::u16string_view::npos) return u"\\Quorvel.log";
  return std::u16string(programFile.substr(0, slash)) + u"\\Quorvel.log";
}

std::u16string CLogFile::DefaultPath() { return DefaultPath(plat::fs::ProgramFilePath()); }

std::u16string CLogFile::TimeStamp() {
  const plat::LocalTime now = plat::Clock::Now();
  char16_t buffer[64];
  plat::Print(buffer, 64, u"[%02d/%02d/%02d %02d:%02d:%02d]", now.month, now.day, now.year, now.hour,
              now.minute, now.second);
  return buffer;
}

bool CLogFile::Open(const char16_t* path) {
  try {
    Close();
    if (path) {
      path_ = path;
      CutTo(path_, 259);
    } else {
      path_ = DefaultPath();
    }
    // Created when missing; an empty append leaves an existing log unchanged.
    open_ = plat::fs::AppendFile(path_, "");
  } catch (...) {
    open_ = false;
  }
  return open_;
}

bool CLogFile::Write(const char16_t* text, bool withTimeStamp) {
  try {
    std::lock_guard<std::mutex> lock(LogLock());
    if (!open_) return false;
    const std::u16string stamp = TimeStamp();
    std::u16string line = withTimeStamp ? stamp + u"\t" : std::u16string();
    line += text ? text : u"";
    // The line end always survives the cut, so the next entry starts a line.
    CutTo(line, kLogLineMax - 2);
    line += u"\r\n";
    const std::string bytes = ToLogBytes(line);

    // A size that cannot be read counts as 0, so a missing file starts with the "log created"
    // line.
    std::uint64_t size = plat::fs::FileSize(path_).value_or(0);
    // A 32,700-byte file and a 61-byte entry give exactly 32,761, so the file is rotated. The size
    // is reset only when both the copy and the emptying succeed; otherwise the entry is appended
    // to the full file.
    if (size + bytes.size() >= kLogRotateSize) {
      if (plat::fs::CopyFile(path_, path_ + u".old", false) && plat::fs::WriteFileAtomic(path_, "")) size = 0;
    }
    // This also runs for an existing empty file. The header's result is ignored; only the entry's
    // result is returned.
    if (size == 0) plat::fs::AppendFile(path_, ToLogBytes(stamp + u"\tlog created.\r\n"));
    return plat::fs::AppendFile(path_, bytes);
  } catch (...) {
    return false;
  }
}

bool LogText(const char16_t* text) {
  try {
    CLogFile log;
    if (!log.Open()) return false;
    const bool written = log.Write(text, true);
    log.Close();
    return written;
  } catch (...) {
    return false;
  }
}

namespace {

bool LogFormatV(const char16_t* format, va_list args) {
  // The extra unit holds the terminator after the 4,095 characters.
  char16_t buffer[kLogLineMax + 1];
  plat::PrintV(buffer, kLogLineMax + 1, format, args);
  return LogText(buffer);
}

}  // namespace

bool LogFormat(const char16_t* format, ...) {
  if (!format) return false;
  try {
    va_list args;
    va_start(args, format);
    const bool written = LogFormatV(format, args);
    va_end(args);
    return written;
  } catch (...) {
    return false;
  }
}

bool LogException(std::uint32_t code, const char16_t* format, ...) {
  if (!format) return false;
  try {
    char16_t message[kLogLineMax + 1];
    va_list args;
    va_start(args, format);
    plat::PrintV(message, kLogLineMax + 1, format, args);
    va_end(args);
    char16_t codeText[64];
    // The cast prints codes with the top bit set as negative numbers: 0xFFFFFFFF prints as -1.
    plat::Print(codeText, 64, u"Exception Error: %d\r\n", static_cast<std::int32_t>(code));
    // The combined line goes through LogFormat, which again limits it to 4,095 characters.
    return LogFormat(u"[EXCEPTION] %s -- %s\r\n", message, codeText);
  } catch (...) {
    return false;
  }
}

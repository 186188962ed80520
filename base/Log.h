// The diagnostic log "Quorvel.log" beside the program file.
//
// Nothing is logged in normal operation: guarded operations log the failure
// codes they catch (LogException). The file is 8-bit text in the device's
// default code page, one entry per line:
//   "[MM/DD/YYYY HH:MM:SS]\t<text>\r\n"
// and an empty file begins with "[...]\tlog created.\r\n". When an entry would
// bring the file to 32,761 bytes or more, the file is first copied to
// "Quorvel.log.old" (replacing an older copy) and emptied.
//
// Any thread may log: one program-wide lock makes the size test, the rotation
// and the writes of one entry a single step. Every entry opens and closes the
// file again. Logging never throws and never shows anything.
#pragma once

#include <cstdint>
#include <string>

// The size at which the log is rotated, and the longest line in characters.
inline constexpr std::uint64_t kLogRotateSize = 32761;
inline constexpr std::size_t kLogLineMax = 4095;

class CLogFile {
 public:
  CLogFile() = default;
  ~CLogFile() { Close(); }
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  // Opens the file at path (at most 259 characters are used), or without a
  // path the default log path; the file is created when it does not exist.
  // False (and the file stays closed) when it cannot be opened.
  bool Open(const char16_t* path = nullptr);
  // Writes one entry: "<stamp>\t<text>\r\n", or "<text>\r\n" without stamp.
  // True when the entry line was written completely.
  bool Write(const char16_t* text, bool withTimeStamp = true);
  void Close() { open_ = false; }
  bool IsOpen() const { return open_; }
  const std::u16string& Path() const { return path_; }

  // The default path: the program file's folder + "\Quorvel.log"; with no
  // program file path, "\Quorvel.log" in the root.
  static std::u16string DefaultPath(std::u16string_view programFile);
  static std::u16string DefaultPath();
  // "[%02d/%02d/%02d %02d:%02d:%02d]" of the local month, day, year, hour,
  // minute and second.
  static std::u16string TimeStamp();

 private:
  bool open_ = false;
  std::u16string path_;
};

// Writes one entry to the default log. True when it was written whole.
bool LogText(const char16_t* text);
// Formats (plat::Print conversions; at most 4,095 characters) and logs.
bool LogFormat(const char16_t* format, ...);
// Logs "[EXCEPTION] <message> -- Exception Error: <code>\r\n" where message is
// format filled with the values; the code is written as a signed number.
// Typical use: LogException(code, u"%s\tFile:%s Line %d", u"Exception thrown.",
//                           u".\\Views\\CView_Contacts", __LINE__).
bool LogException(std::uint32_t code, const char16_t* format, ...);

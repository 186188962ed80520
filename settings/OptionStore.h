// The option store: options in the order they were added, read and written by
// key, backed by one UTF-16 file of "key=value" lines.
//
// File form: UTF-16LE with the byte-order mark; "Application=", "Version=" and
// "Device=" header lines when the store has an identity; then one line per
// option. Numbers are written "%d" of the 32-bit value, colours "00rrggbb",
// texts with their line breaks and awkward characters escaped (EscapeValue).
//
// Reading is forgiving: UTF-8 files (with or without a mark) and UTF-16 files
// without the mark are read too; a line without "=", an unknown key or a value
// that does not convert is skipped and its option keeps its default.
//
// A file that exists but could not be read whole, had lines that did not
// convert, is empty, is cut short (its last line has no line end: every line
// this store writes has one) or has no line this store recognises (random
// bytes), is never overwritten silently: the next Save first keeps the old file
// aside as "<name>.bad" (".bad2", ... when taken) and logs it.
//
// Another process may change the file while this store holds it (a tool that
// sets one option). Save never undoes such a change: when the file differs from
// what this store last read or wrote, every option this store did not change
// since then takes the file's value first, and only the options it changed
// keep its own. A file changed into something unreadable is kept aside instead.
//
// Not thread-safe: the store belongs to the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "settings/Option.h"

// Escapes a text value for one file line so that UnescapeValue gives it back
// exactly: CR+LF is "||" (the classic form), a lone CR "|~r", a lone LF "|~n",
// a NUL "|~0", blanks and tabs at either end "|~s" / "|~t", and a "|" that
// would otherwise start an escape "|~|".
std::u16string EscapeValue(std::u16string_view text);
std::u16string UnescapeValue(std::u16string_view text);

class COptionStore {
 public:
  using TextSource = std::function<std::u16string(int stringId)>;

  COptionStore();
  virtual ~COptionStore() = default;
  COptionStore(const COptionStore&) = delete;
  COptionStore& operator=(const COptionStore&) = delete;

  // The texts of string ids (labels, choices). Default: the program's LoadText.
  void SetTextSource(TextSource source) { texts_ = std::move(source); }
  void SetIdentity(std::optional<std::u16string> applicationName, std::optional<std::u16string> version);
  // The text of the "Device=" header line (the device description).
  void SetDeviceLine(std::u16string device) { device_ = std::move(device); }
  void SetPath(std::u16string_view path);
  const std::u16string& Path() const { return path_; }
  void SetWriteAll(unsigned bits) { writeAll_ = bits; }

  bool AddOption(COption* option);
  COption* FindByKey(std::u16string_view key) const;
  COption* FindById(int id) const;
  COption* OptionAt(int index) const;
  int Count() const { return static_cast<int>(options_.size()); }
  void ResetById(int id);

  // Every option back to its default, then the file over it. Returns `loaded`.
  bool Load();
  // Writes the file whole (or not at all). Returns whether it was written.
  bool Save();
  // Reads "key=value" lines from memory (UTF-16LE bytes, with or without the
  // mark, or UTF-8) without resetting first. Returns the number of lines whose
  // value was taken.
  int LoadFromText(std::string_view bytes);
  // The same from program text.
  int LoadFromText16(std::u16string_view text);
  // The file's bytes as Save writes them.
  std::string SaveToBytes() const;

  std::u16string NameText(int stringId) const;
  bool Loaded() const { return loaded_; }
  // The last Load found a file it could not take whole (kept aside on Save).
  bool Damaged() const { return damaged_; }
  // Lines of the last load that named an option but did not convert.
  int RejectedLines() const { return rejected_; }

  // The value line of one option as the file holds it ("" for none).
  static std::u16string FileValue(const COption& option);

  // Convenience for readers: the number / yes-no / colour / text of a key;
  // fallback when the key is unknown or of another kind.
  // THREADS: these readers, SetFromText, Load, LoadFromText*, ResetById and
  // SaveToBytes/Save take the store's values lock, so the views' load and
  // paint threads may read options while the window thread changes them. An
  // option object itself (FindByKey, OptionAt) is the window thread's alone.
  std::uint32_t Number(std::u16string_view key, std::uint32_t fallback = 0) const;
  bool YesNo(std::u16string_view key, bool fallback = false) const;
  std::u16string TextValue(std::u16string_view key) const;
  // Sets a value from its file text (escapes such as "||" read as in the file);
  // false, with the value unchanged, when the key is unknown or the text does not convert.
  bool SetFromText(std::u16string_view key, std::u16string_view value);

 protected:
  // For a subclass's own readers of option values from other threads: the
  // values lock, shared, for as long as the result lives.
  std::shared_lock<std::shared_mutex> ReadLock() const { return std::shared_lock(valuesLock_); }

 private:
  // The values lock is held (exclusively) by the callers of these three.
  // only: when given, the options that may take a value (others are skipped).
  int ParseLines(std::u16string_view text, const std::vector<COption*>* only = nullptr);
  // Whether text reads as a whole file of this store (see above).
  bool ReadsWhole(std::u16string_view text) const;
  // The file as last read or written (nullopt: there was none).
  void RememberBase(std::optional<std::string> bytes);
  // Before a save: the options this store did not change take the file's
  // values when another process changed it.
  void TakeInOutsideChanges();
  int LoadBytesLocked(std::string_view bytes);
  void ResetLocked(int id);
  bool KeepAside();

  mutable std::shared_mutex valuesLock_;
  TextSource texts_;
  std::u16string path_;
  int pathState_ = 0;
  unsigned writeAll_ = 0;
  std::vector<COption*> options_;
  std::optional<std::u16string> applicationName_;
  std::optional<std::u16string> version_;
  std::u16string device_;
  std::u16string basePath_;
  std::optional<std::string> baseBytes_;
  std::map<std::u16string, std::u16string> baseValues_;  // key -> file value
  bool loaded_ = false;
  bool damaged_ = false;
  int rejected_ = 0;
};

// The device registry: keys under three hives, each holding named values of
// type text, 32-bit number or binary.
//
// Key paths are backslash-separated ("SOFTWARE\\Microsoft\\Shell"; a leading
// backslash is allowed, empty components are skipped). Key and value names are
// compared without case and keep the case they were created with. Subkeys and
// values enumerate in the order they were created.
//
// The registry lives in the device root (plat::fs::Root()) as the file
// "registry.dat", loaded at first use and written whole (WriteFileAtomic)
// after every change, or once at the end of a Batch. When the root changes the
// registry of the new root is loaded at the next call. A file that cannot be
// read is kept aside as "registry.dat.corrupt" (or ".corrupt.2", ...), reported
// on stderr, and an empty registry takes its place.
//
// A change that cannot be written to the file is undone in memory and reported
// as a failure, so memory and file never disagree.
//
// Every function is safe to call from several threads at once. Watch callbacks
// run on the thread that made the change, after the registry's lock is
// released, so they may read and write the registry themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::registry {

enum class Hive { LocalMachine, CurrentUser, ClassesRoot };

enum class ValueType { Text, Number, Binary };

struct Value {
  ValueType type = ValueType::Text;
  std::u16string text;      // Text
  std::uint32_t number = 0;  // Number
  std::string binary;       // Binary: raw bytes

  static Value Text(std::u16string_view t);
  static Value Number(std::uint32_t n);
  static Value Binary(std::string_view bytes);
  friend bool operator==(const Value& a, const Value& b);
};

// u"HKEY_LOCAL_MACHINE", u"HKEY_CURRENT_USER", u"HKEY_CLASSES_ROOT".
std::u16string_view HiveName(Hive hive);
// The hive's full name or its short form (HKLM, HKCU, HKCR), without case.
std::optional<Hive> ParseHive(std::u16string_view name);

// Limits. Key names: 1 to 255 characters, no control characters. Value names:
// up to 255 characters (the empty name is the key's default value).
constexpr std::size_t kMaxNameLength = 255;
// Keys nest at most 64 levels below their hive.
constexpr std::size_t kMaxKeyDepth = 64;
// Text values up to 32767 characters, binary values up to 1 MB.
constexpr std::size_t kMaxTextLength = 32767;
constexpr std::size_t kMaxBinaryLength = 1 << 20;

// Keys. CreateKey makes every missing level and is true when the key exists
// afterwards. DeleteKey removes the key with its subkeys and values; a hive
// itself cannot be deleted.
bool CreateKey(Hive hive, std::u16string_view path);
bool KeyExists(Hive hive, std::u16string_view path);
bool DeleteKey(Hive hive, std::u16string_view path);
std::vector<std::u16string> SubKeys(Hive hive, std::u16string_view path);

// Values. Setting a value needs an existing key (CreateKey first); it fails
// for names or data over the limits.
bool SetValue(Hive hive, std::u16string_view key, std::u16string_view name, const Value& value);
bool SetText(Hive hive, std::u16string_view key, std::u16string_view name, std::u16string_view text);
bool SetNumber(Hive hive, std::u16string_view key, std::u16string_view name, std::uint32_t number);
bool SetBinary(Hive hive, std::u16string_view key, std::u16string_view name, std::string_view bytes);
std::optional<Value> GetValue(Hive hive, std::u16string_view key, std::u16string_view name);
// These answer nullopt also when the value has another type.
std::optional<std::u16string> GetText(Hive hive, std::u16string_view key, std::u16string_view name);
std::optional<std::uint32_t> GetNumber(Hive hive, std::u16string_view key, std::u16string_view name);
std::optional<std::string> GetBinary(Hive hive, std::u16string_view key, std::u16string_view name);
bool DeleteValue(Hive hive, std::u16string_view key, std::u16string_view name);
std::vector<std::u16string> ValueNames(Hive hive, std::u16string_view key);

// Writes the registry file now (after a failed write, for example). True when
// memory and file agree afterwards.
bool Flush();

// Forgets what is in memory; the next call loads the file again.
void Reload();

// Other processes write the same file (a tool, an import). When the file
// differs from what this process last read or wrote, memory takes the file's
// contents and the watches of the values that changed are called (on this
// thread). False when nothing was taken: the file is unchanged, cannot be
// read or is not a whole registry file, or this process holds changes of its
// own not yet written (a batch).
bool RefreshFromFile();

// While it lives, a thread watches the device root for writes of the
// registry file by other processes and calls RefreshFromFile for them, so
// Watch callbacks learn of other processes' changes too. The root is the one
// current when it was made.
class FileWatch {
 public:
  FileWatch();
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;
  bool Watching() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Holds back the file writes of the changes made while it lives (on any
// thread) and writes once when the last batch ends. Changes inside a batch are
// not undone when that write fails; Commit reports it.
class Batch {
 public:
  Batch();
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  // Ends the batch early; true when the registry was written (or no write was due).
  bool Commit();

 private:
  bool open_ = true;
};

// Change notification on one value (which need not exist yet). The callback
// runs once for each change of the value: created, set to different data or
// type, deleted (also with its key). Writing the same data again is no change.
// After Unwatch returns the callback does not run again; Unwatch may be
// called from inside the callback. Watch returns 0 (no watch) for an invalid
// key path or an empty callback.
using WatchId = std::uint64_t;
WatchId Watch(Hive hive, std::u16string_view key, std::u16string_view name, std::function<void()> callback);
void Unwatch(WatchId id);

}  // namespace plat::registry

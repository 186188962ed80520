/*
 * Keeps the registry as an in-memory tree of Node objects, one root per hive, and mirrors it to
 * one text file in the device root. Every public call locks the single leaked State, loads the
 * file on first use or after the root changes, edits the tree, then calls PersistLocked.
 * PersistLocked writes the whole tree at once or, inside a Batch, only marks it dirty; a failed
 * write is undone in memory. Value changes are gathered as Change records under the lock and
 * handed to Notify after it is released. RefreshFromFile takes in files written by others and
 * notifies what Differences reports.
 */
#include "platform/registry/Registry.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/fs/DeviceFs.h"
#include "platform/text/Utf.h"

// File format ("registry.dat"), one item per line:
//
//   DaymireRegistry 1
//   [HKEY_CURRENT_USER\Software\Microsoft\Shell]
//   "HasKeyboard"=number:00000001
//   "Open"=text:"\"\\Program Files\\Daymire\\Daymire.exe\""
//   "Blob"=binary:00ff10
//   end
//
// Every key is written, empty ones too, parents before children. Quoted texts
// are UTF-8 with the escapes \\ \" and \uXXXX (control characters and lone
// surrogates). The closing "end" line tells a whole file from a cut one.

namespace plat::registry {

namespace {

// The leading backslash makes this a path relative to the device root as the fs calls take it; the
// stderr messages drop it with substr(1).
constexpr const char16_t kFileName[] = u"\\registry.dat";
constexpr const char kHeader[] = "DaymireRegistry 1";

// One key: its name keeps the case it was created or read with, and both vectors keep creation
// order, which is also the order written to the file.
struct Node {
  std::u16string name;
  std::vector<std::unique_ptr<Node>> subkeys;
  std::vector<std::pair<std::u16string, Value>> values;
};

// One value that changed, for Notify: key holds the stored names of the levels below the hive, so
// watch matching never depends on the caller's spelling.
struct Change {
  Hive hive;
  std::vector<std::u16string> key;
  std::u16string name;
};

// All registry data; every field is read and written only with mu held.
struct State {
  std::mutex mu;
  bool loaded = false;
  // The fs::Root() the hives were loaded from; a different current root makes EnsureLoadedLocked
  // load again.
  std::string loadedRoot;
  bool fileBlocked = false;  // a damaged file could not be kept aside: never write over it
  // Indexed by the Hive enumerator cast to int: 0 LocalMachine, 1 CurrentUser, 2 ClassesRoot,
  // which is also the order Serialise writes them.
  Node hives[3];
  // Counts open Batch objects across all threads; while above zero PersistLocked only sets dirty.
  int batchDepth = 0;
  bool dirty = false;  // memory holds changes the file does not
  // RefreshFromFile compares the file on disk with this to tell another process's write from this
  // process's own.
  std::string fileText;  // the file as this process last read or wrote it
};

State& S() {
  static State* s = new State;  // never destroyed: callers may run during exit
  return *s;
}

// ---- names and paths -------------------------------------------------------

bool ValidKeyName(std::u16string_view n) {
  // Accepts 1 to kMaxNameLength UTF-16 units; a backslash cannot reach here because SplitKey
  // splits on it.
  if (n.empty() || n.size() > kMaxNameLength) return false;
  for (char16_t c : n) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// At most kMaxKeyDepth levels below a hive (one more in the file, which names
// the hive first); deeper paths are refused.
std::optional<std::vector<std::u16string>> SplitKey(std::u16string_view path, std::size_t maxParts = kMaxKeyDepth) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  // Using <= lets the last component, which has no trailing backslash, be taken when find returns
  // npos.
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view part = path.substr(start, end - start);
    if (!part.empty()) {
      // The depth check fires when a part arrives while maxParts are already held, so exactly
      // maxParts parts are allowed.
      if (!ValidKeyName(part) || parts.size() == maxParts) return std::nullopt;
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

// Linear, case-insensitive search that returns the first match; index, when given, receives its
// position for erase or insert.
Node* Child(Node* node, std::u16string_view name, std::size_t* index = nullptr) {
  for (std::size_t i = 0; i < node->subkeys.size(); ++i) {
    if (EqualNoCase(node->subkeys[i]->name, name)) {
      if (index != nullptr) *index = i;
      return node->subkeys[i].get();
    }
  }
  return nullptr;
}

std::optional<std::size_t> ValueIndex(const Node* node, std::u16string_view name) {
  for (std::size_t i = 0; i < node->values.size(); ++i) {
    if (EqualNoCase(node->values[i].first, name)) return i;
  }
  return std::nullopt;
}

// Lengths are counted in UTF-16 units for text and in bytes for binary; numbers always fit.
bool ValueFits(const Value& v) {
  switch (v.type) {
    case ValueType::Text: return v.text.size() <= kMaxTextLength;
    case ValueType::Number: return true;
    case ValueType::Binary: return v.binary.size() <= kMaxBinaryLength;
  }
  return false;
}

// ---- writing the file ------------------------------------------------------

void AppendQuoted(std::string& out, std::u16string_view text) {
  out += '"';
  std::u16string run;
  auto flushRun = [&] {
    out += ToUtf8(run);
    run.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      run += c;
      run += text[++i];
    } else if (c < 0x20 || c == 0x7F || high || low) {
      flushRun();
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    } else if (c == u'\\' || c == u'"') {
      flushRun();
      out += '\\';
      out += static_cast<char>(c);
    } else {
      run += c;
    }
  }
  flushRun();
  out += '"';
}

// Writes the header line even for a key without values, so empty keys survive a reload; recursion
// puts every parent before its children.
void WriteNode(std::string& out, const Node& node, const std::u16string& path) {
  out += '[';
  out += ToUtf8(path);
  out += "]\n";
  for (const auto& [name, v] : node.values) {
    AppendQuoted(out, name);
    switch (v.type) {
      case ValueType::Text:
        out += "=text:";
        AppendQuoted(out, v.text);
        break;
      case ValueType::Number: {
        char buf[32];
        // Always eight upper-case hex digits: 1 becomes 00000001, 0xFFFFFFFF becomes FFFFFFFF.
        std::snprintf(buf, sizeof buf, "=number:%08X", static_cast<unsigned>(v.number));
        out += buf;
        break;
      }
      case ValueType::Binary: {
        out += "=binary:";
        static const char kHex[] = "0123456789abcdef";
        // Two lower-case hex digits per byte, high nibble first: byte 0x1F becomes "1f".
        for (unsigned char b : v.binary) {
          out += kHex[b >> 4];
          out += kHex[b & 15];
        }
        break;
      }
    }
    out += '\n';
  }
  for (const auto& sub : node.subkeys) WriteNode(out, *sub, path + u'\\' + sub->name);
}

std::string Serialise(const State& s) {
  std::string out = kHeader;
  out += '\n';
  for (int h = 0; h < 3; ++h) WriteNode(out, s.hives[h], std::u16string(HiveName(static_cast<Hive>(h))));
  out += "end\n";
  return out;
}

// fileText and dirty change only after the atomic write succeeds, so after a failure the tree
// still counts as unwritten.
bool WriteLocked(State& s) {
  if (s.fileBlocked) return false;
  std::string text = Serialise(s);
  if (!fs::WriteFileAtomic(kFileName, text)) return false;
  s.fileText = std::move(text);
  s.dirty = false;
  return true;
}

// After a change: writes the file, or leaves it to the batch.
bool PersistLocked(State& s) {
  // Inside a batch this always reports success, so callers' rollback paths run only for unbatched
  // writes.
  if (s.batchDepth > 0) {
    s.dirty = true;
    return true;
  }
  return WriteLocked(s);
}

// ---- reading the file ------------------------------------------------------

struct Parser {
  // One file line without its newline; pos is the read position, advanced by Eat, Quoted and the
  // value branches.
  std::string_view line;
  std::size_t pos = 0;

  // substr clamps at the end of the line, so a token that runs past it simply does not match.
  bool Eat(std::string_view token) {
    if (line.substr(pos, token.size()) != token) return false;
    pos += token.size();
    return true;
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Reads a string written by AppendQuoted starting at pos; nullopt for a missing opening quote,
  // an unknown escape, bad hex, malformed UTF-8 or a missing closing quote.
  std::optional<std::u16string> Quoted() {
    if (!Eat("\"")) return std::nullopt;
    std::u16string out;
    std::string run;
    auto flushRun = [&]() -> bool {
      std::u16string wide = FromUtf8(run);
      // A UTF-8 to UTF-16 and back round trip that does not reproduce the bytes is taken as
      // malformed input.
      if (ToUtf8(wide) != run) return false;  // malformed UTF-8
      out += wide;
      run.clear();
      return true;
    };
    while (pos < line.size()) {
      const char c = line[pos++];
      if (c == '"') {
        if (!flushRun()) return std::nullopt;
        return out;
      }
      if (c != '\\') {
        run += c;
        continue;
      }
      if (pos >= line.size()) return std::nullopt;
      const char e = line[pos++];
      if (e == '\\' || e == '"') {
        run += e;
      } else if (e == 'u') {
        if (pos + 4 > line.size()) return std::nullopt;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
          const int d = HexDigit(line[pos++]);
          if (d < 0) return std::nullopt;
          v = v * 16 + static_cast<unsigned>(d);
        }
        // The pending UTF-8 run is converted before the escaped unit is appended, so the order of
        // characters is kept.
        if (!flushRun()) return std::nullopt;
        out += static_cast<char16_t>(v);
      } else {
        return std::nullopt;
      }
    }
    return std::nullopt;  // no closing quote
  }
};

// Parses the whole file into fresh hives; an error text when it is damaged.
std::optional<std::string> Parse(std::string_view text, Node (&hives)[3]) {
  std::size_t start = 0;
  int lineNo = 0;
  bool sawHeader = false, sawEnd = false;
  Node* current = nullptr;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Every line, the last one included, must end in a newline; text without a final newline
    // counts as cut short.
    if (end == std::string_view::npos) return "line " + std::to_string(lineNo + 1) + ": cut short";
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    // The end line must be last; anything after it, even a blank line, rejects the file.
    if (sawEnd) return where + "text after the end";
    if (!sawHeader) {
      if (line != kHeader) return where + "not a registry file";
      sawHeader = true;
      continue;
    }
    // Blank lines between entries are ignored.
    if (line.empty()) continue;
    if (line == "end") {
      sawEnd = true;
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']') return where + "bad key line";
      const std::u16string path = FromUtf8(line.substr(1, line.size() - 2));
      // The same round trip test as in Quoted rejects key paths that are not valid UTF-8.
      if (ToUtf8(path) != line.substr(1, line.size() - 2)) return where + "bad key name";
      // One extra part is allowed because the first part names the hive.
      auto parts = SplitKey(path, kMaxKeyDepth + 1);
      if (!parts || parts->empty()) return where + "bad key name";
      auto hive = ParseHive((*parts)[0]);
      if (!hive) return where + "unknown hive";
      current = &hives[static_cast<int>(*hive)];
      // Levels missing from the file are created here, so a child line may come without its parent
      // line.
      for (std::size_t i = 1; i < parts->size(); ++i) {
        Node* next = Child(current, (*parts)[i]);
        if (next == nullptr) {
          current->subkeys.push_back(std::make_unique<Node>());
          next = current->subkeys.back().get();
          next->name = (*parts)[i];
        }
        current = next;
      }
      continue;
    }
    if (current == nullptr) return where + "value outside a key";
    Parser p{line};
    auto name = p.Quoted();
    if (!name || name->size() > kMaxNameLength || !p.Eat("=")) return where + "bad value name";
    Value v;
    if (p.Eat("text:")) {
      auto t = p.Quoted();
      if (!t) return where + "bad text";
      v = Value::Text(*t);
    } else if (p.Eat("number:")) {
      const std::string_view digits = line.substr(p.pos);
      // One to eight hex digits, so the value never exceeds 32 bits; "1" and "00000001" both read
      // as 1.
      if (digits.empty() || digits.size() > 8) return where + "bad number";
      std::uint32_t n = 0;
      for (char c : digits) {
        const int d = Parser::HexDigit(c);
        if (d < 0) return where + "bad number";
        n = n * 16 + static_cast<std::uint32_t>(d);
      }
      v = Value::Number(n);
      p.pos = line.size();
    } else if (p.Eat("binary:")) {
      const std::string_view hex = line.substr(p.pos);
      // An even count of hex digits is required; an empty list gives a zero-length binary value.
      if (hex.size() % 2 != 0) return where + "bad binary";
      std::string bytes;
      for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = Parser::HexDigit(hex[i]), lo = Parser::HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return where + "bad binary";
        bytes += static_cast<char>(hi * 16 + lo);
      }
      v = Value::Binary(bytes);
      p.pos = line.size();
    } else {
      return where + "unknown value type";
    }
    if (p.pos != line.size()) return where + "text after the value";
    if (!ValueFits(v)) return where + "value too long";
    // When a name appears twice in one key, the later line replaces the earlier data and keeps the
    // first position.
    if (auto i = ValueIndex(current, *name)) {
      current->values[*i].second = std::move(v);
    } else {
      current->values.emplace_back(std::move(*name), std::move(v));
    }
  }
  if (!sawEnd) return std::string(sawHeader ? "cut short (no end line)" : "empty file");
  return std::nullopt;
}

void LoadLocked(State& s) {
  // Starts from empty hives and a clean state, so a missing file simply means an empty registry
  // with nothing written yet.
  for (auto& h : s.hives) h = Node{};
  s.dirty = false;
  s.fileBlocked = false;
  s.loaded = true;
  s.loadedRoot = fs::Root();
  s.fileText.clear();
  if (!fs::FileExists(kFileName)) return;
  auto text = fs::ReadFile(kFileName);
  std::optional<std::string> error = text ? Parse(*text, s.hives) : std::optional<std::string>("cannot be read");
  if (!error) {
    s.fileText = std::move(*text);
    return;
  }
  // The parse may have filled part of the tree, so it is emptied again before starting empty.
  for (auto& h : s.hives) h = Node{};
  // Keep the damaged file for inspection, under the first free name.
  std::u16string aside;
  // Tries registry.dat.corrupt, then .corrupt.2 up to .corrupt.999; the first free name gets one
  // move attempt, and a failed move ends the search.
  for (int n = 1; n < 1000; ++n) {
    std::u16string candidate = std::u16string(kFileName) + u".corrupt";
    if (n > 1) candidate += FromUtf8("." + std::to_string(n));
    if (fs::FileExists(candidate) || fs::DirectoryExists(candidate)) continue;
    if (fs::MoveFile(kFileName, candidate)) aside = candidate;
    break;
  }
  // With nowhere to keep the damaged file, fileBlocked makes every later write fail rather than
  // replace it.
  if (aside.empty()) {
    s.fileBlocked = true;
    std::fprintf(stderr, "registry: %s/registry.dat is damaged (%s) and could not be kept aside; "
                 "changes will not be saved\n", s.loadedRoot.c_str(), error->c_str());
  } else {
    std::fprintf(stderr, "registry: %s/registry.dat is damaged (%s); kept as %s, starting empty\n",
                 s.loadedRoot.c_str(), error->c_str(), ToUtf8(aside.substr(1)).c_str());
  }
}

void EnsureLoadedLocked(State& s) {
  // A root change loads the new root's file; the reset in LoadLocked also drops changes still held
  // by a batch.
  if (!s.loaded || s.loadedRoot != fs::Root()) LoadLocked(s);
}

// Finds a key; null when missing or the path is invalid.
Node* FindLocked(State& s, Hive hive, std::u16string_view path, std::vector<std::u16string>* canonical = nullptr) {
  auto parts = SplitKey(path);
  if (!parts) return nullptr;
  Node* node = &s.hives[static_cast<int>(hive)];
  for (const auto& p : *parts) {
    node = Child(node, p);
    if (node == nullptr) return nullptr;
    if (canonical != nullptr) canonical->push_back(node->name);
  }
  return node;
}

// ---- change notification ---------------------------------------------------

struct Watcher {
  WatchId id;
  Hive hive;
  std::vector<std::u16string> key;
  std::u16string name;
  std::function<void()> callback;
  // Recursive so Unwatch called from inside this watcher's own callback, on the same thread, does
  // not deadlock.
  std::recursive_mutex callMu;  // held while the callback runs
  bool alive = true;            // guarded by callMu
};

struct Watchers {
  std::mutex mu;
  WatchId nextId = 1;
  std::vector<std::shared_ptr<Watcher>> list;
};

Watchers& W() {
  static Watchers* w = new Watchers;
  return *w;
}

bool SameKey(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!EqualNoCase(a[i], b[i])) return false;
  }
  return true;
}

// Matches are collected under the watcher lock and called after releasing it, so callbacks may
// call Watch and Unwatch; a watcher matching several changes runs once for each.
void Notify(const std::vector<Change>& changes) {
  if (changes.empty()) return;
  std::vector<std::shared_ptr<Watcher>> hit;
  {
    Watchers& w = W();
    std::lock_guard<std::mutex> lock(w.mu);
    for (const Change& c : changes) {
      for (const auto& watcher : w.list) {
        if (watcher->hive == c.hive && EqualNoCase(watcher->name, c.name) && SameKey(watcher->key, c.key)) {
          hit.push_back(watcher);
        }
      }
    }
  }
  for (const auto& watcher : hit) {
    std::lock_guard<std::recursive_mutex> call(watcher->callMu);
    // alive is checked under callMu, so a watcher removed by Unwatch after being collected is
    // skipped.
    if (watcher->alive) watcher->callback();
  }
}

// Appends one Change per value in node and all its subkeys; key is used as a stack and is back to
// its starting contents on return.
void CollectValues(Hive hive, const Node& node, std::vector<std::u16string>& key, std::vector<Change>& out) {
  for (const auto& [name, v] : node.values) out.push_back({hive, key, name});
  for (const auto& sub : node.subkeys) {
    key.push_back(sub->name);
    CollectValues(hive, *sub, key, out);
    key.pop_back();
  }
}

// The value at a key path of a tree; null when the key or the value is missing.
const Value* FindValue(const Node (&hives)[3], const Change& at) {
  const Node* node = &hives[static_cast<int>(at.hive)];
  for (const auto& part : at.key) {
    node = Child(const_cast<Node*>(node), part);
    if (node == nullptr) return nullptr;
  }
  auto index = ValueIndex(node, at.name);
  return index ? &node->values[*index].second : nullptr;
}

// Every value that differs between two trees (present in one only, or with
// other data).
std::vector<Change> Differences(const Node (&before)[3], const Node (&after)[3]) {
  std::vector<Change> all;
  for (int h = 0; h < 3; ++h) {
    std::vector<std::u16string> key;
    CollectValues(static_cast<Hive>(h), before[h], key, all);
    CollectValues(static_cast<Hive>(h), after[h], key, all);
  }
  std::vector<Change> out;
  for (const Change& c : all) {
    const Value* a = FindValue(before, c);
    const Value* b = FindValue(after, c);
    // Example: a value only in before gives a non-null and b null and is listed; the same value
    // with equal data on both sides is dropped.
    if ((a == nullptr) != (b == nullptr) || (a && !(*a == *b))) {
      bool seen = false;
      // Both trees usually name the same value, so duplicates are dropped with the same
      // case-insensitive test Notify uses.
      for (const Change& o : out) seen = seen || (o.hive == c.hive && EqualNoCase(o.name, c.name) && SameKey(o.key, c.key));
      if (!seen) out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// ---- Value ------------------------------------------------------------------

Value Value::Text(std::u16string_view t) {
  Value v;
  v.type = ValueType::Text;
  v.text = t;
  return v;
}

Value Value::Number(std::uint32_t n) {
  Value v;
  v.type = ValueType::Number;
  v.number = n;
  return v;
}

Value Value::Binary(std::string_view bytes) {
  Value v;
  v.type = ValueType::Binary;
  v.binary = bytes;
  return v;
}

// Only the member that belongs to the type is compared; a Text and a Number are unequal whatever
// their fields hold.
bool operator==(const Value& a, const Value& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case ValueType::Text: return a.text == b.text;
    case ValueType::Number: return a.number == b.number;
    case ValueType::Binary: return a.binary == b.binary;
  }
  return false;
}

std::u16string_view HiveName(Hive hive) {
  switch (hive) {
    case Hive::LocalMachine: return u"HKEY_LOCAL_MACHINE";
    case Hive::CurrentUser: return u"HKEY_CURRENT_USER";
    case Hive::ClassesRoot: return u"HKEY_CLASSES_ROOT";
  }
  return u"";
}

// The full and short names are accepted without case; any other name, including an empty one,
// gives nullopt.
std::optional<Hive> ParseHive(std::u16string_view name) {
  if (EqualNoCase(name, u"HKEY_LOCAL_MACHINE") || EqualNoCase(name, u"HKLM")) return Hive::LocalMachine;
  if (EqualNoCase(name, u"HKEY_CURRENT_USER") || EqualNoCase(name, u"HKCU")) return Hive::CurrentUser;
  if (EqualNoCase(name, u"HKEY_CLASSES_ROOT") || EqualNoCase(name, u"HKCR")) return Hive::ClassesRoot;
  return std::nullopt;
}

// ---- keys -------------------------------------------------------------------

bool CreateKey(Hive hive, std::u16string_view path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  EnsureLoadedLocked(s);
  auto parts = SplitKey(path);
  if (!parts) return false;
  Node* node = &s.hives[static_cast<int>(hive)];
  // All new levels hang below the first one, the last subkey added to firstParent, so removing
  // that one entry undoes the whole creation when the write fails.
  Node* firstParent = nullptr;  // where the first new level was added
  for (const auto& p : *parts) {
    Node* next = Child(node, p);
    if (next == nullptr) {
      if (firstParent == nullptr) firstParent = node;
      node->subkeys.push_back(std::make_unique<Node>());
      next = node->subkeys.back().get();
      next->name = p;
    }
    node = next;
  }
  if (firstParent == nullptr) return true;
  if (PersistLocked(s)) return true;
  firstParent->subkeys.pop_back();
  return false;
}

bool KeyExists(Hive hive, std::u16string_view path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  EnsureLoadedLocked(s);
  return FindLocked(s, hive, path) != nullptr;
}

// The removed subtree's values become Change records only after the write succeeds, so watches see
// each of them deleted.
bool DeleteKey(Hive hive, std::u16string_view path) {
  std::vector<Change> changes;
  {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    EnsureLoadedLocked(s);
    auto parts = SplitKey(path);
    // An empty path would name the hive itself, which cannot be deleted.
    if (!parts || parts->empty()) return false;
    const std::u16string last = parts->back();
    parts->pop_back();
    std::vector<std::u16string> key;
    Node* parent = &s.hives[static_cast<int>(hive)];
    for (const auto& p : *parts) {
      parent = Child(parent, p);
      if (parent == nullptr) return false;
      key.push_back(parent->name);
    }
    std::size_t index = 0;
    if (Child(parent, last, &index) == nullptr) return false;
    std::unique_ptr<Node> removed = std::move(parent->subkeys[index]);
    parent->subkeys.erase(parent->subkeys.begin() + static_cast<std::ptrdiff_t>(index));
    if (!PersistLocked(s)) {
      // The key goes back to its old position, keeping the enumeration order unchanged after a
      // failed write.
      parent->subkeys.insert(parent->subkeys.begin() + static_cast<std::ptrdiff_t>(index), std::move(removed));
      return false;
    }
    key.push_back(removed->name);
    CollectValues(hive, *removed, key, changes);
  }
  Notify(changes);
  return true;
}

std::vector<std::u16string> SubKeys(Hive hive, std::u16string_view path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  EnsureLoadedLocked(s);
  std::vector<std::u16string> out;
  if (const Node* node = FindLocked(s, hive, path)) {
    for (const auto& sub : node->subkeys) out.push_back(sub->name);
  }
  return out;
}

// ---- values -----------------------------------------------------------------

bool SetValue(Hive hive, std::u16string_view key, std::u16string_view name, const Value& value) {
  if (name.size() > kMaxNameLength || !ValueFits(value)) return false;
  std::vector<Change> changes;
  {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    EnsureLoadedLocked(s);
    std::vector<std::u16string> canonical;
    Node* node = FindLocked(s, hive, key, &canonical);
    if (node == nullptr) return false;
    auto index = ValueIndex(node, name);
    if (index) {
      Value& slot = node->values[*index].second;
      // Writing equal data changes nothing: no write and no notification, and the result is true.
      if (slot == value) return true;
      Value old = std::move(slot);
      slot = value;
      if (!PersistLocked(s)) {
        node->values[*index].second = std::move(old);
        return false;
      }
      // The Change uses the stored value name, keeping the case of the first creation.
      changes.push_back({hive, std::move(canonical), node->values[*index].first});
    } else {
      node->values.emplace_back(std::u16string(name), value);
      if (!PersistLocked(s)) {
        node->values.pop_back();
        return false;
      }
      changes.push_back({hive, std::move(canonical), std::u16string(name)});
    }
  }
  Notify(changes);
  return true;
}

bool SetText(Hive hive, std::u16string_view key, std::u16string_view name, std::u16string_view text) {
  return SetValue(hive, key, name, Value::Text(text));
}

bool SetNumber(Hive hive, std::u16string_view key, std::u16string_view name, std::uint32_t number) {
  return SetValue(hive, key, name, Value::Number(number));
}

bool SetBinary(Hive hive, std::u16string_view key, std::u16string_view name, std::string_view bytes) {
  return SetValue(hive, key, name, Value::Binary(bytes));
}

// Answers a copy of the value, so the caller never holds a pointer into the locked tree.
std::optional<Value> GetValue(Hive hive, std::u16string_view key, std::u16string_view name) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  EnsureLoadedLocked(s);
  const Node* node = FindLocked(s, hive, key);
  if (node == nullptr) return std::nullopt;
  auto index = ValueIndex(node, name);
  if (!index) return std::nullopt;
  return node->values[*index].second;
}

std::optional<std::u16string> GetText(Hive hive, std::u16string_view key, std::u16string_view name) {
  auto v = GetValue(hive, key, name);
  if (!v || v->type != ValueType::Text) return std::nullopt;
  return std::move(v->text);
}

std::optional<std::uint32_t> GetNumber(Hive hive, std::u16string_view key, std::u16string_view name) {
  auto v = GetValue(hive, key, name);
  if (!v || v->type != ValueType::Number) return std::nullopt;
  return v->number;
}

std::optional<std::string> GetBinary(Hive hive, std::u16string_view key, std::u16string_view name) {
  auto v = GetValue(hive, key, name);
  if (!v || v->type != ValueType::Binary) return std::nullopt;
  return std::move(v->binary);
}

bool DeleteValue(Hive hive, std::u16string_view key, std::u16string_view name) {
  std::vector<Change> changes;
  {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    EnsureLoadedLocked(s);
    std::vector<std::u16string> canonical;
    Node* node = FindLocked(s, hive, key, &canonical);
    if (node == nullptr) return false;
    auto index = ValueIndex(node, name);
    if (!index) return false;
    const auto at = node->values.begin() + static_cast<std::ptrdiff_t>(*index);
    // The pair is moved out before erase so it can be reinserted at the same index if the write
    // fails.
    auto removed = std::move(*at);
    node->values.erase(at);
    if (!PersistLocked(s)) {
      node->values.insert(node->values.begin() + static_cast<std::ptrdiff_t>(*index), std::move(removed));
      return false;
    }
    changes.push_back({hive, std::move(canonical), std::move(removed.first)});
  }
  Notify(changes);
  return true;
}

std::vector<std::u16string> ValueNames(Hive hive, std::u16string_view key) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  EnsureLoadedLocked(s);
  std::vector<std::u16string> out;
  if (const Node* node = FindLocked(s, hive, key)) {
    for (const auto& v : node->values) out.push_back(v.first);
  }
  return out;
}

// ---- file control -------------------------------------------------------------

bool Flush() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  EnsureLoadedLocked(s);
  // Nothing to write when memory already matches the file; after a root change EnsureLoadedLocked
  // has loaded afresh and this is true.
  if (!s.dirty) return true;
  return WriteLocked(s);
}

bool RefreshFromFile() {
  std::vector<Change> changed;
  {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    // Refuses while this process holds unwritten changes or the file is blocked, so neither side's
    // data is overwritten.
    if (!s.loaded || s.loadedRoot != fs::Root() || s.dirty || s.fileBlocked) return false;
    auto text = fs::ReadFile(kFileName);
    // Equal text means the file is the one this process last read or wrote, so nothing is taken.
    if (!text || *text == s.fileText) return false;
    Node fresh[3];
    // Parse returns an error text on failure, so a non-empty result leaves memory as it was.
    if (Parse(*text, fresh)) return false;  // not a whole registry file: keep what is in memory
    changed = Differences(s.hives, fresh);
    for (int h = 0; h < 3; ++h) s.hives[h] = std::move(fresh[h]);
    s.fileText = std::move(*text);
  }
  Notify(changed);
  return true;
}

// Clearing dirty drops any unwritten changes; loaded false makes the next call run LoadLocked.
void Reload() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  s.loaded = false;
  s.dirty = false;
}

Batch::Batch() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  ++s.batchDepth;
}

// A batch never committed explicitly is committed when it goes out of scope, and that result is
// lost.
Batch::~Batch() { Commit(); }

bool Batch::Commit() {
  // open_ makes Commit count only once for this object, so the destructor's call after an explicit
  // Commit changes nothing.
  if (!open_) return true;
  open_ = false;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  // Only the last batch to end writes, and only when some change was held back.
  if (--s.batchDepth > 0 || !s.dirty) return true;
  if (!s.loaded || s.loadedRoot != fs::Root()) return false;  // the root changed under the batch
  return WriteLocked(s);
}

// ---- watches -------------------------------------------------------------------

WatchId Watch(Hive hive, std::u16string_view key, std::u16string_view name, std::function<void()> callback) {
  // The key is split and checked like any other path, but its names are stored as given; matching
  // in Notify ignores case.
  auto parts = SplitKey(key);
  if (!parts || !callback) return 0;
  auto watcher = std::make_shared<Watcher>();
  watcher->hive = hive;
  watcher->key = std::move(*parts);
  watcher->name = name;
  watcher->callback = std::move(callback);
  Watchers& w = W();
  std::lock_guard<std::mutex> lock(w.mu);
  // Ids start at 1 and only grow, so 0 stays free to mean no watch.
  watcher->id = w.nextId++;
  w.list.push_back(watcher);
  return watcher->id;
}

void Unwatch(WatchId id) {
  std::shared_ptr<Watcher> found;
  {
    Watchers& w = W();
    std::lock_guard<std::mutex> lock(w.mu);
    for (auto it = w.list.begin(); it != w.list.end(); ++it) {
      if ((*it)->id == id) {
        found = *it;
        w.list.erase(it);
        break;
      }
    }
  }
  if (!found) return;
  // Waits for a callback running on another thread; re-entrant on this one.
  std::lock_guard<std::recursive_mutex> call(found->callMu);
  found->alive = false;
}

}  // namespace plat::registry

// The version information the update server publishes: a text of "key=value"
// lines in three sections, each with the prefix of its keys: "Rel" (release),
// "Dev" (development build, never offered by itself) and "Usn" (offered where
// the device's package policy allows). Keys of a section: "Ver" (major.minor.
// build), "File" (the package's address), "Date" (MMDDYYYY), "Note" ("||"
// becomes a line break), "NoteURL", "Ena" (0: nothing offered), "Size" (the
// package's size in bytes) and "Hash" (the package's SHA-256, 64 hexadecimal
// digits). A package is offered for installation only with its size and hash.
//
// Values are checked when a section is derived: a version that is not three
// decimal numbers, a date that names no day (month 13, day 40), a size or
// "Ena" that is no number in range, or a hash of another form makes the
// section unsound, and nothing of it is offered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ProgramVersion {
  int major = 0;
  int minor = 0;
  int build = 0;
  friend auto operator<=>(const ProgramVersion&, const ProgramVersion&) = default;
};

// The running program's version (base/Version.h).
ProgramVersion CurrentProgramVersion();

class CVersionInfo {
 public:
  struct Section {
    std::u16string prefix;  // "Rel", "Dev", "Usn"
    std::u16string ver, file, date, note, noteUrl, hash, ena, size;  // as read
    // Derived by Derive().
    ProgramVersion version;
    int enabled = 0;
    bool enaSound = true;          // "Ena" was absent or a number in range
    std::uint64_t sizeBytes = 0;   // 0: none given
    double releaseDate = 0;        // OLE date; 0 when none was given
    std::vector<std::string> problems;  // why the section is unsound; empty when sound
    bool Sound() const { return problems.empty(); }
    // A package that can be checked: an address, a size and a hash.
    bool HasPackage() const { return !file.empty() && sizeBytes > 0 && !hash.empty(); }
  };

  CVersionInfo();

  // Reads the text (UTF-8; a byte-order mark is skipped). Keys are matched
  // without case; unknown keys and lines without "=" are skipped. False when
  // no line held a key of a section (an error page, a text of another kind).
  bool LoadFromText(std::string_view bytes);
  // Fills each section's derived values and problems. today: the date used
  // when a section gives none.
  void Derive(double today);

  const Section& Rel() const { return sections_[0]; }
  const Section& Dev() const { return sections_[1]; }
  const Section& Usn() const { return sections_[2]; }
  const Section* Find(std::u16string_view prefix) const;

 private:
  Section sections_[3];
};

// What the check finds, in the order it is decided.
enum class UpdateVerdict {
  kNotEnabled,  // the chosen section's "Ena" is 0
  kInvalid,     // the chosen section is unsound
  kUpToDate,    // the offered version is not newer
  kNoPackage,   // newer, but no package with size and hash is offered
  kOffer,       // newer, with a package that can be checked
};

struct UpdateDecision {
  UpdateVerdict verdict = UpdateVerdict::kNotEnabled;
  const CVersionInfo::Section* section = nullptr;
  bool majorUpgrade = false;  // the offered major is higher than the program's
};

// Chooses the section ("Usn" when the policy allows and its "Ena" is 1, else
// "Rel") and decides; versions compare as (major, minor, build).
UpdateDecision DecideUpdate(const CVersionInfo& info, bool policyAllows, ProgramVersion current);

// "not-enabled", "invalid", "up-to-date", "no-package", "offer".
const char* UpdateVerdictName(UpdateVerdict verdict);

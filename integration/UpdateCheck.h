// The update check: fetch the version information, decide, ask the user and
// start the package download; and, when the download has ended, the offer to
// hand the verified package to the desktop's installer. Also the program's
// other web operations: the package policy and opening a web page.
//
// The address of the version information lives in one place: the environment
// variable DAYMIRE_UPDATE_URL, else the registry text "UpdateUrl" under
// HKEY_CURRENT_USER "Software\Quorvel\Daymire", else the built-in address. An
// address without a scheme is taken as https.
//
// Threads: the user-interface thread (message boxes); the download runs on its
// own thread (integration/UpdateDownload.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/Message.h"
#include "integration/VersionInfo.h"
#include "platform/window/Window.h"

inline constexpr char kUpdateUrlVariable[] = "DAYMIRE_UPDATE_URL";
inline constexpr char16_t kUpdateUrlKey[] = u"Software\\Quorvel\\Daymire";
inline constexpr char16_t kUpdateUrlValue[] = u"UpdateUrl";
inline constexpr char kDefaultUpdateUrl[] = "https://updates.daymire.example/daymire/version.txt";
// The largest version information read (a longer text is not version information).
inline constexpr std::uint64_t kVersionTextLimit = 64 * 1024;

// The address of the version information (see above), with its scheme.
std::string UpdateInformationUrl();

// The package's address from a section's "File": an address of its own
// (https when it has no scheme), or one beginning with "/" or "./" taken
// relative to the version information's address. Empty when it is neither
// (another scheme, blanks).
std::string PackageUrl(std::u16string_view file, const std::string& informationUrl);

// Whether the device's package policy allows unsigned packages: the 32-bit
// value "00001006" under HKEY_LOCAL_MACHINE "Security\Policies\Policies";
// yes when the key or value is missing.
bool PackagePolicyAllows();

// Opens a web page with the desktop's browser: only an http or https address
// (one without a scheme gets http), handed on as one argument, never through a
// shell. False when refused or not started.
bool OpenWebPage(std::u16string_view address);

// The offer: string 19005 with "Daymire", a blank line, the installed version,
// the offered version with its release date in the short date format, the
// release notes.
std::u16string UpdateOfferText(const CVersionInfo::Section& section, ProgramVersion current);

// How a check ended, for the trace and the tests.
enum class UpdateCheckEnd {
  kDeclined,        // the first question was answered No
  kNoInformation,   // nothing could be fetched (19009)
  kNoKeys,          // the text holds no "key=value" line; nothing is said
  kNotEnabled,      // 19001 and 19008
  kInvalid,         // 19015
  kUpToDate,        // 19008
  kNoPackage,       // 19016
  kStopped,         // the user declined one of the three confirmations
  kBusy,            // a download runs already (19017)
  kDownloadStarted,
  kDownloadRefused, // the package's address could not be used (19016)
};
const char* UpdateCheckEndName(UpdateCheckEnd end);

// Runs the check with the owner's message boxes; the download, when started,
// tells notifyWindow with kMsgInstallUpdate at its end.
UpdateCheckEnd CheckForUpdates(MessageOwner owner, plat::ui::WindowId notifyWindow);

// The end of the download (kMsgInstallUpdate with success and size). With a
// verified package in place, asks 19012 and, on Yes, hands the package to the
// desktop's handler. True when it was handed on. A failed download shows
// 19013 unless it was cancelled.
bool OfferUpdateInstall(MessageOwner owner, std::uintptr_t success, std::intptr_t size);

// Told one line per step of a check or download ("update: ...").
void SetUpdateTrace(std::function<void(const std::string&)> trace);

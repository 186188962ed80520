/*
 * Runs the interactive update check on the user-interface thread: it fetches the version text,
 * lets DecideUpdate pick a verdict, asks the user up to three times and hands a request to the
 * shared CUpdateDownload. When the download's end message arrives, OfferUpdateInstall hashes the
 * package again and, on Yes, opens it through plat::handoff. Each step can report a line through
 * an optional trace callback, which SetUpdateTrace may replace from any thread. The address
 * helpers decide where the version text and the package are fetched from.
 */
#include "integration/UpdateCheck.h"

#include <cstdlib>
#include <mutex>

#include "base/CeString.h"
#include "base/DataFolders.h"
#include "base/Language.h"
#include "base/StringIds.h"
#include "base/Version.h"
#include "base/WindowMessages.h"
#include "integration/UpdateDownload.h"
#include "platform/controls/MessageBoxStyle.h"
#include "platform/digest/Sha256.h"
#include "platform/fs/DeviceFs.h"
#include "platform/handoff/Handoff.h"
#include "platform/locale/Locale.h"
#include "platform/net/WebClient.h"
#include "platform/registry/Registry.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace mb = plat::ui::mbstyle;
namespace answer = plat::ui::answer;

namespace {

// Guards only g_trace itself; the callback runs outside the lock.
std::mutex g_traceLock;
std::function<void(const std::string&)> g_trace;

void Trace(const std::string& line) {
  std::function<void(const std::string&)> trace;
  {
    std::lock_guard lock(g_traceLock);
    // Copied under the lock and called after it is released, so a slow callback, or one that calls
    // SetUpdateTrace, neither blocks other tracers nor deadlocks.
    trace = g_trace;
  }
  if (trace) trace("update: " + line);
}

int Ask(MessageOwner owner, const std::u16string& text, unsigned style) {
  return ShowMessageText(owner, text, kProgramTitle, style);
}

// Formats the localized string id with one string argument.
std::u16string Formatted(std::uint32_t id, const char16_t* value) {
  CeString s;
  s.Format(LoadText(id).c_str(), value);
  return s.c_str();
}

// An information box with only an OK button; every caller ignores its answer.
int Say(MessageOwner owner, std::uint32_t id) { return ShowMessage(owner, id, 0, mb::Ok | mb::IconInformation); }

std::u16string VersionString(ProgramVersion v) {
  return plat::PrintToString(u"%d.%d.%d", v.major, v.minor, v.build);
}

std::u16string ShortDateText(double date) {
  plat::LocalTime t;
  // A date that cannot be converted yields an empty string, which UpdateOfferText then leaves out.
  if (!plat::FromOleDate(date, t)) return {};
  auto info = plat::locale::Current();
  return plat::locale::FormatDatePicture(t, info->shortDate, *info);
}

}  // namespace

std::string UpdateInformationUrl() {
  std::string address;
  // Sources in order: a non-empty environment variable, a non-empty registry text, the built-in
  // address; an empty value at either level falls through to the next.
  if (const char* env = std::getenv(kUpdateUrlVariable); env && *env) {
    address = env;
  } else if (auto reg = plat::registry::GetText(plat::registry::Hive::CurrentUser, kUpdateUrlKey, kUpdateUrlValue);
             reg && !reg->empty()) {
    address = plat::ToUtf8(*reg);
  } else {
    address = kDefaultUpdateUrl;
  }
  return plat::net::NormaliseUrl(address);
}

std::string PackageUrl(std::u16string_view file, const std::string& informationUrl) {
  const std::string f = plat::ToUtf8(file);
  // An empty file name gives an empty address.
  if (f.empty()) return {};
  // A single leading slash means server-relative; "//" is not matched here and falls through to
  // NormaliseUrl unchanged.
  if (f[0] == '/' && (f.size() < 2 || f[1] != '/')) {
    // Relative to the server of the version information.
    const std::size_t sep = informationUrl.find("://");
    if (sep == std::string::npos) return {};
    const std::size_t pathStart = informationUrl.find('/', sep + 3);
    return plat::net::NormaliseUrl(informationUrl.substr(0, pathStart) + f);
  }
  if (f.rfind("./", 0) == 0) {
    std::string base = informationUrl.substr(0, informationUrl.find_first_of("?#"));
    base = base.substr(0, base.rfind('/') + 1);
    // Without any slash, rfind gives npos, npos + 1 is 0 and base becomes empty; a base without
    // "://" is refused.
    if (base.find("://") == std::string::npos) return {};
    return plat::net::NormaliseUrl(base + f.substr(2));
  }
  return plat::net::NormaliseUrl(f);
}

bool PackagePolicyAllows() {
  const auto value =
      plat::registry::GetNumber(plat::registry::Hive::LocalMachine, u"Security\\Policies\\Policies", u"00001006");
  // Only a value that exists and is zero refuses; a missing key or value counts as allowed.
  return !value || *value != 0;
}

bool OpenWebPage(std::u16string_view address) {
  const plat::handoff::Result r = plat::handoff::OpenWeb(address);
  // A reported outcome counts as success, just as a started one does.
  return r.outcome == plat::handoff::Outcome::kStarted || r.outcome == plat::handoff::Outcome::kReported;
}

std::u16string UpdateOfferText(const CVersionInfo::Section& section, ProgramVersion current) {
  std::u16string text = Formatted(kStrUpdateNewVersion, kProgramTitle);
  text += u"\n\n";
  text += LoadText(kStrUpdateInstalled).c_str();
  text += u" " + VersionString(current) + u"\n";
  text += LoadText(kStrUpdateAvailable).c_str();
  text += u" " + VersionString(section.version);
  const std::u16string date = ShortDateText(section.releaseDate);
  // The release date appears in parentheses only when ShortDateText produced one.
  if (!date.empty()) text += u" (" + date + u")";
  text += u"\n";
  text += LoadText(kStrUpdateNotes).c_str();
  text += u"\n" + section.note;
  return text;
}

const char* UpdateCheckEndName(UpdateCheckEnd end) {
  switch (end) {
    case UpdateCheckEnd::kDeclined: return "declined";
    case UpdateCheckEnd::kNoInformation: return "no-information";
    case UpdateCheckEnd::kNoKeys: return "no-keys";
    case UpdateCheckEnd::kNotEnabled: return "not-enabled";
    case UpdateCheckEnd::kInvalid: return "invalid";
    case UpdateCheckEnd::kUpToDate: return "up-to-date";
    case UpdateCheckEnd::kNoPackage: return "no-package";
    case UpdateCheckEnd::kStopped: return "stopped";
    case UpdateCheckEnd::kBusy: return "busy";
    case UpdateCheckEnd::kDownloadStarted: return "download-started";
    case UpdateCheckEnd::kDownloadRefused: return "download-refused";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

namespace {

UpdateCheckEnd Check(MessageOwner owner, plat::ui::WindowId notifyWindow) {
  if (Ask(owner, Formatted(kStrUpdateAsk, kProgramTitle), mb::YesNo | mb::IconQuestion) != answer::Yes)
    return UpdateCheckEnd::kDeclined;
  // Checked before any network traffic; Start checks again under its lock, so a download begun in
  // between still ends as kBusy.
  if (UpdateDownloads().IsRunning()) {
    Say(owner, kStrUpdateBusy);
    return UpdateCheckEnd::kBusy;
  }

  const std::string url = UpdateInformationUrl();
  plat::net::Request request;
  request.url = url;
  // Caps the body at kVersionTextLimit and bounds the fetch at 15 s to connect and 30 s overall.
  request.maxBodyBytes = kVersionTextLimit;
  request.connectTimeoutMs = 15000;
  request.totalTimeoutMs = 30000;
  const plat::net::Response r = plat::net::Perform(request);
  if (!r.Ok() || r.body.empty()) {
    // The trace shows the HTTP status when the transport succeeded and the error name otherwise,
    // with the URL passed through RedactUrl first.
    Trace("no information from " + plat::net::RedactUrl(url) + " (" +
          (r.error == plat::net::Error::kNone ? "status " + std::to_string(r.status)
                                               : std::string(plat::net::ErrorName(r.error))) + ")");
    Say(owner, kStrUpdateNoInformation);
    return UpdateCheckEnd::kNoInformation;
  }
  CVersionInfo info;
  // Text without version information ends as kNoKeys but shows the same message as a failed fetch.
  if (!info.LoadFromText(r.body)) {
    Trace("the answer holds no version information");
    Say(owner, kStrUpdateNoInformation);
    return UpdateCheckEnd::kNoKeys;
  }
  // Derive is given the current OLE time before DecideUpdate weighs the result against the running
  // version and the package policy.
  info.Derive(plat::Clock::NowOle());
  const ProgramVersion current = CurrentProgramVersion();
  const UpdateDecision d = DecideUpdate(info, PackagePolicyAllows(), current);
  const CVersionInfo::Section& s = *d.section;
  Trace(std::string(UpdateVerdictName(d.verdict)) + " (" + plat::ToUtf8(s.prefix) + " " +
        plat::ToUtf8(VersionString(s.version)) + ")");
  switch (d.verdict) {
    case UpdateVerdict::kNotEnabled:
      // Not enabled shows two boxes one after the other.
      Say(owner, kStrUpdateNoneNow);
      Say(owner, kStrUpdateLatest);
      return UpdateCheckEnd::kNotEnabled;
    case UpdateVerdict::kInvalid:
      // Each reason for the refusal goes only to the trace; the user sees one general message.
      for (const std::string& p : s.problems) Trace("refused: " + p);
      Say(owner, kStrUpdateInvalid);
      return UpdateCheckEnd::kInvalid;
    case UpdateVerdict::kUpToDate:
      Say(owner, kStrUpdateLatest);
      return UpdateCheckEnd::kUpToDate;
    case UpdateVerdict::kNoPackage:
      Say(owner, kStrUpdateNoPackage);
      return UpdateCheckEnd::kNoPackage;
    case UpdateVerdict::kOffer:
      break;
  }
  // A major upgrade adds a confirmation before the offer, making three questions in all; declining
  // any of them ends as kStopped.
  if (d.majorUpgrade && Ask(owner, LoadText(kStrUpdateMajor).c_str(), mb::OkCancel | mb::IconInformation) != answer::Ok)
    return UpdateCheckEnd::kStopped;
  if (Ask(owner, UpdateOfferText(s, current), mb::YesNo | mb::IconQuestion) != answer::Yes)
    return UpdateCheckEnd::kStopped;
  if (Ask(owner, LoadText(kStrUpdateConfirm).c_str(), mb::OkCancel | mb::IconInformation) != answer::Ok)
    return UpdateCheckEnd::kStopped;

  UpdateDownloadRequest download;
  // A relative file name is resolved against the response's effective URL when it has one, else
  // against the requested address.
  download.url = PackageUrl(s.file, r.effectiveUrl.empty() ? url : r.effectiveUrl);
  download.folder = DataFolders().FolderPath(CDataFolders::kUpdates).c_str();
  download.fileName = CDataFolders::UpdatePackageName();
  download.notifyWindow = notifyWindow;
  download.notifyMessage = kMsgInstallUpdate;
  // Size and digest come from the section; Start refuses a zero size or a digest that is not
  // SHA-256 hex.
  download.expectedSize = s.sizeBytes;
  download.expectedSha256 = plat::ToUtf8(s.hash);
  // kRefused leaves the switch and reaches the shared refusal message below.
  switch (UpdateDownloads().Start(download)) {
    case DownloadStart::kStarted:
      Trace("download started from " + plat::net::RedactUrl(download.url));
      return UpdateCheckEnd::kDownloadStarted;
    case DownloadStart::kBusy:
      Say(owner, kStrUpdateBusy);
      return UpdateCheckEnd::kBusy;
    case DownloadStart::kRefused:
      break;
  }
  Trace("the package's address cannot be used");
  Say(owner, kStrUpdateNoPackage);
  return UpdateCheckEnd::kDownloadRefused;
}

}  // namespace

UpdateCheckEnd CheckForUpdates(MessageOwner owner, plat::ui::WindowId notifyWindow) {
  // Every return path of Check gets exactly one closing trace line here.
  const UpdateCheckEnd end = Check(owner, notifyWindow);
  Trace(std::string("check ended: ") + UpdateCheckEndName(end));
  return end;
}

bool OfferUpdateInstall(MessageOwner owner, std::uintptr_t success, std::intptr_t size) {
  const UpdateDownloadState state = UpdateDownloads().State();
  // success and size come from the posted message, the rest from the shared state; any missing
  // part counts as a failed download.
  if (!success || size <= 0 || !state.complete || state.targetPath.empty()) {
    // A cancelled download is only traced; any other failure also tells the user.
    if (state.cancelRequested) {
      Trace("download cancelled");
    } else {
      Trace("download failed: " + (state.failure.empty() ? std::string("no package") : state.failure));
      Say(owner, kStrUpdateFailed);
    }
    return false;
  }
  // Checked again right before it is handed on: nothing unverified is opened.
  const std::string path = plat::fs::ToLinuxPath(state.targetPath);
  // The file is hashed from disk again and compared with the state's expected digest; an
  // unreadable or mismatching file is deleted.
  const auto digest = plat::digest::Sha256FileHex(path);
  if (!digest || !plat::digest::SameDigest(*digest, state.expectedSha256)) {
    plat::fs::DeleteFile(state.targetPath);
    Trace("the package changed after its download; removed");
    Say(owner, kStrUpdateFailed);
    return false;
  }
  Trace("package verified: " + std::to_string(state.bytesWritten) + " bytes");
  if (ShowMessage(owner, kStrUpdateInstallAsk, 0, mb::YesNo | mb::IconInformation) != answer::Yes) {
    Trace("install declined");
    return false;
  }
  const plat::handoff::Result r = plat::handoff::OpenFile(path);
  // Same success rule as in OpenWebPage.
  const bool handed = r.outcome == plat::handoff::Outcome::kStarted || r.outcome == plat::handoff::Outcome::kReported;
  Trace(handed ? "package handed to the installer" : "the installer could not be started: " + r.detail);
  return handed;
}

void SetUpdateTrace(std::function<void(const std::string&)> trace) {
  std::lock_guard lock(g_traceLock);
  // An empty function switches tracing off, because Trace tests it before calling.
  g_trace = std::move(trace);
}

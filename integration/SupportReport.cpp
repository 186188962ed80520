/*
 * Builds the text of the support mail and the prepared mail and hands both to
 * plat::handoff::ComposeMail. DeviceFacts gathers the device-side numbers into a SupportFacts, the
 * caller fills in the rest, and SupportBody turns them into localized lines. SendSupportMail also
 * writes that body to a file with CRLF line ends and attaches it. Both senders create the Outbox
 * folder and register it through plat::handoff::SetOutbox right before composing.
 */
#include "integration/SupportReport.h"

#include "base/Language.h"
#include "base/StringIds.h"
#include "base/Version.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace {

// Loads a localized string by id and copies it into a std::u16string, so results can be joined
// with +.
std::u16string T(std::uint32_t id) { return LoadText(id).c_str(); }

// Two indented lines, size then free, each formatted by CDeviceInfo::FormatSize; used for the
// store, the memory and each named storage card.
std::u16string SizeLines(std::uint64_t total, std::uint64_t free) {
  return plat::PrintToString(u"  %s: %s\n", T(kStrSupportSize).c_str(), CDeviceInfo::FormatSize(total).c_str()) +
         plat::PrintToString(u"  %s: %s\n", T(kStrSupportFree).c_str(), CDeviceInfo::FormatSize(free).c_str());
}

std::int64_t UnixNow() {
  // Subtracts the fixed offset from the clock's file time and divides by kFileTimePerSecond,
  // giving whole seconds (truncated) as the draft's timestamp.
  return static_cast<std::int64_t>((plat::Clock::NowFileTime() - 116444736000000000ull) / plat::kFileTimePerSecond);
}

// Counts UTF-16 code units; a string already within max is returned unchanged.
std::u16string Cut(std::u16string s, std::size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

}  // namespace

// Fills only the device line, store, memory, cards and the three language ids; programFolder, the
// counts, version and policyAllows keep their defaults for the caller to set.
SupportFacts DeviceFacts(const CDeviceInfo& device) {
  SupportFacts f;
  f.deviceLine = device.Description();
  // percent takes the load figure from both status calls and is then discarded.
  std::uint32_t percent = 0;
  device.StoreStatus(f.storeSize, f.storeFree, percent);
  device.MemoryStatus(f.memoryTotal, f.memoryFree, percent);
  device.StorageCards(f.cards);
  const plat::device::Profile& p = plat::device::Current();
  f.userLanguage = p.userLanguage;
  f.systemLanguage = p.systemLanguage;
  f.defaultLanguage = p.defaultLanguage;
  return f;
}

std::u16string SupportSubject() {
  return Cut(plat::PrintToString(u"%s %s", kProgramTitle, T(kStrSupportRequest).c_str()), 127);
}

std::u16string SupportBody(const SupportFacts& f) {
  std::u16string b;
  // The heading is followed by three empty lines, left for the user to describe the problem.
  b += T(kStrSupportProblem) + u":\n\n\n\n";
  b += T(kStrSupportDevice) + u":\n" + f.deviceLine.c_str() + u"\n";
  b += T(kStrSupportProgramFolder) + u":\n" + f.programFolder.c_str() + u"\n";
  b += T(kStrSupportStorage) + u":\n" + SizeLines(f.storeSize, f.storeFree);
  b += T(kStrSupportMemory) + u":\n" + SizeLines(f.memoryTotal, f.memoryFree);
  for (const auto& card : f.cards) {
    // A card without a name is skipped entirely, size lines included.
    if (card.name.IsEmpty()) continue;
    b += plat::PrintToString(u"%s (%s)\n", T(kStrSupportStorageCard).c_str(), card.name.c_str());
    b += SizeLines(card.totalBytes, card.freeBytes);
  }
  b += plat::PrintToString(u"%s\n%s: %d\n%s: %d\n%s: %d\n", T(kStrSupportItems).c_str(),
                           T(kStrSupportAppointments).c_str(), f.appointments, T(kStrSupportTasks).c_str(), f.tasks,
                           T(kStrSupportContacts).c_str(), f.contacts);
  b += T(kStrSupportVersion) + u": " + f.version.c_str() + plat::PrintToString(u" (%s)", kEditionCode);
  // %04x prints the id as four hex digits, e.g. 0x409 as 0409.
  b += plat::PrintToString(u"\n\n%s: %04x", T(kStrSupportLanguage).c_str(), f.userLanguage);
  // The system and default ids are appended only when either differs from the user id: user 0x407
  // with both others 0x409 gives 0407/0409/0409, while three equal ids print just one.
  if (f.userLanguage != f.systemLanguage || f.userLanguage != f.defaultLanguage)
    b += plat::PrintToString(u"/%04x/%04x", f.systemLanguage, f.defaultLanguage);
  b += plat::PrintToString(u" (%s)", T(kStrLanguageName).c_str());
  b += plat::PrintToString(u"\n\n%s: %d", T(kStrSupportPolicy).c_str(), f.policyAllows ? 1 : 0);
  b += plat::PrintToString(u"\n\n%s:\n%s\n\n", T(kStrSupportComments).c_str(), T(kStrSupportCommentsHint).c_str());
  return b;
}

std::u16string OutboxFolder() { return u"\\Outbox"; }

namespace {

void PrepareOutbox() {
  plat::fs::CreateDirectories(OutboxFolder());
  plat::handoff::SetOutbox(plat::fs::ToLinuxPath(OutboxFolder()));
}

}  // namespace

plat::handoff::Result SendSupportMail(const SupportFacts& facts, const std::u16string& reportFolder,
                                      const std::u16string& settingsFile) {
  plat::handoff::MailDraft draft;
  draft.to = kSupportAddress;
  draft.subject = SupportSubject();
  draft.body = SupportBody(facts);
  draft.unixTime = UnixNow();
  std::u16string report = reportFolder;
  // A separator is added only for a non-empty folder without a trailing backslash; an empty folder
  // leaves the bare file name.
  if (!report.empty() && report.back() != u'\\') report += u'\\';
  report += kSupportReportName;
  std::string crlf;
  // Only the attached file gets CRLF line ends, while draft.body keeps LF; in UTF-8 a '\n' byte
  // can only be a real newline, so converting byte by byte is exact.
  for (char c : plat::ToUtf8(draft.body)) {
    if (c == '\n') crlf += "\r\n";
    else crlf += c;
  }
  // The report is attached only when the write succeeded; a failed write still composes the mail
  // with its body.
  if (plat::fs::WriteFileAtomic(report, crlf)) draft.attachments.push_back(plat::fs::ToLinuxPath(report));
  // The settings file is attached only when a name is given and the file exists.
  if (!settingsFile.empty() && plat::fs::FileExists(settingsFile))
    draft.attachments.push_back(plat::fs::ToLinuxPath(settingsFile));
  PrepareOutbox();
  return plat::handoff::ComposeMail(draft);
}

plat::handoff::Result SendPreparedMail() {
  // draft.to stays empty; the subject is cut to 255 code units.
  plat::handoff::MailDraft draft;
  draft.subject = Cut(T(kStrTellAFriendSubject), 255);
  draft.body = T(kStrTellAFriendBody) + u"\n\n" + T(kStrTellAFriendWhere) + u"\n\n";
  draft.unixTime = UnixNow();
  PrepareOutbox();
  return plat::handoff::ComposeMail(draft);
}

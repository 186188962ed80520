// The support e-mail and the prepared ("tell a friend") e-mail of the About
// page: their subject, body and attachments, and composing them through the
// desktop's mail program (or, without a display, as message files in the
// device's Outbox folder).
//
// The report body: the problem description heading, the device line, the
// program folder, the object store, memory and storage cards, the item counts,
// the version, the language ids, the package policy and a comments heading.
// The report is also attached as a file, with the settings file beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "integration/DeviceInfo.h"
#include "platform/handoff/Handoff.h"

// The vendor's addresses.
inline constexpr char16_t kSupportAddress[] = u"support@daymire.example";
inline constexpr char16_t kVendorWebPage[] = u"https://www.daymire.example/mobile/";
inline constexpr char16_t kVendorNotice[] = u"\u00A9 Quorvel. All rights reserved.";
// The edition code shown after the version.
inline constexpr char16_t kEditionCode[] = u"QV";
// The report's file name beside the settings file.
inline constexpr char16_t kSupportReportName[] = u"supportreport.txt";

struct SupportFacts {
  CeString deviceLine;
  CeString programFolder;
  std::uint64_t storeSize = 0, storeFree = 0;
  std::uint64_t memoryTotal = 0, memoryFree = 0;
  std::vector<CDeviceInfo::StorageCardStatus> cards;
  int appointments = 0, tasks = 0, contacts = 0;
  CeString version;
  std::uint16_t userLanguage = 0x0409, systemLanguage = 0x0409, defaultLanguage = 0x0409;
  bool policyAllows = true;
};

// The device's part of the facts (the counts, version and folder are the caller's).
SupportFacts DeviceFacts(const CDeviceInfo& device);

std::u16string SupportSubject();
std::u16string SupportBody(const SupportFacts& facts);

// Writes the report file (whole) into folder (a device path) and composes the
// support mail with the report and, when it exists, the settings file
// attached. The result says where the mail went.
plat::handoff::Result SendSupportMail(const SupportFacts& facts, const std::u16string& reportFolder,
                                      const std::u16string& settingsFile);

// The prepared mail: no recipient, subject 28500, body 28501 and 28502.
plat::handoff::Result SendPreparedMail();

// The device's Outbox folder (a device path) where mails of a headless run go.
std::u16string OutboxFolder();

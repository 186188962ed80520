// A mail to compose: recipient, subject, body and attached files; and the
// complete Internet message (header fields, MIME multipart/mixed with the
// body as text and each attachment in base64) that stands for it where no
// desktop mail program takes it (the Outbox of a headless run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::handoff {

struct MailDraft {
  std::u16string to;       // one address; empty: no recipient
  std::u16string subject;
  std::u16string body;     // line feeds as "\n"
  std::vector<std::string> attachments;  // host paths; files that cannot be read are left out
  std::int64_t unixTime = 0;  // the message's date (seconds since 1970, UTC)
};

// Base64 of bytes in lines of 76 characters, each ended by CRLF.
std::string Base64Lines(const std::string& bytes);

// The whole message with CRLF line ends. boundary separates the parts (it must
// not occur in the body; callers pass a fresh one). Attachments that cannot
// be read are left out and named in skipped when given.
std::string MailMessageText(const MailDraft& draft, const std::string& boundary,
                            std::vector<std::string>* skipped = nullptr);

}  // namespace plat::handoff

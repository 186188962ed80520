// The desktop hand-off: placing a call, writing a mail, writing a text
// message and opening a web address are handed to the desktop's handler of a
// "tel:", "mailto:", "sms:" or web address.
//
// With a display (DISPLAY or WAYLAND_DISPLAY set) the address goes to
// "xdg-open", started with an argument vector (never through a shell; the
// whole address is one argument); without one, nothing is started and the
// request is only reported. Every request, started or not, is reported to the
// trace hook (SetTrace) so the program can write it to its log and trace; a
// test sink (SetSink) takes requests instead of the desktop.
//
// The address builders percent-encode what they are given: a mail address
// cannot add header fields or recipients ("&", "?", "," and "%" are encoded),
// a number cannot add parameters, and a web address must be http or https
// (one without a scheme gets "http://"; any other scheme is refused).
//
// Threads: every function may be called from any thread; the hooks are
// swapped under a lock and called outside it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/handoff/MailMessage.h"

namespace plat::handoff {

enum class Kind { Dial, Mail, Message, Web, File };

enum class Outcome {
  kStarted,   // the desktop's handler was started
  kReported,  // no display (or a sink): the request was only reported
  kRefused,   // nothing to hand on (an empty number, a web address of another scheme)
  kFailed,    // the handler could not be started
};

struct Result {
  Kind kind = Kind::Dial;
  Outcome outcome = Outcome::kRefused;
  std::string uri;     // the address handed on (empty when refused)
  std::string detail;  // why it failed or was refused
};

// "dial", "mail", "message", "web", "file"; "started", "reported", "refused", "failed".
const char* KindName(Kind kind);
const char* OutcomeName(Outcome outcome);

// Percent-encodes UTF-8 bytes of the text except ASCII letters, digits and
// the characters of keep.
std::string PercentEncode(std::u16string_view text, std::string_view keep);

// The addresses (empty when there is nothing to hand on).
std::string TelUri(std::u16string_view number);
std::string MailUri(std::u16string_view address);
std::string SmsUri(std::u16string_view number);
std::string WebUri(std::u16string_view address);

Result Dial(std::u16string_view number);
Result Mail(std::u16string_view address);
Result Message(std::u16string_view number);
Result OpenWeb(std::u16string_view address);

// Opens a host file (an absolute path) with the desktop's handler for its
// kind ("xdg-open PATH", the path one argument). Refused for a relative path
// or a path that is not a regular file.
Result OpenFile(const std::string& linuxPath);

// Composes a mail: with a display, "xdg-email" is started with the subject,
// the body, each attachment ("--attach FILE") and the recipient's "mailto:"
// address as arguments of their own; without one, the message is written
// whole (write aside, rename) as an Internet message file into the Outbox
// folder (SetOutbox), and Result::detail names that file.
Result ComposeMail(const MailDraft& draft);
// The host folder that takes the messages of a headless run.
void SetOutbox(const std::string& linuxFolder);

// Whether requests go to the desktop: a display is set in the environment and
// the program does not run headless (SetHeadless).
bool HasDisplay();
// A headless run (scripts, tours) only reports its requests, even where a
// display is set.
void SetHeadless(bool headless);

// The trace hook: told of every request with a line such as
// "handoff dial tel:%2B49170 reported". Empty: none.
using TraceHook = std::function<void(const Result&)>;
void SetTrace(TraceHook hook);
// The sink: when set, requests go to it and never to the desktop (tests).
void SetSink(TraceHook sink);
// The line a trace hook gets for a result.
std::string TraceLine(const Result& result);

}  // namespace plat::handoff

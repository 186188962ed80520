/*
 * Turns a MailDraft into a complete MIME multipart/mixed message with CRLF line ends: header
 * fields, a base64 text part for the body and one base64 part for each readable attachment. Header
 * values pass through HeaderText, which flattens line breaks and falls back to a UTF-8 encoded
 * word, and attachment names through FileName. Base64 does the encoding and Base64Lines cuts it
 * into 76-character lines for every part.
 */
#include "platform/handoff/MailMessage.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/text/Utf.h"

namespace plat::handoff {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Whole groups of three bytes become four characters; a remaining one or two bytes are handled
  // after the loop.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // The tail is padded with "=": "Ma" gives v = 0x4D6100, indices 19, 22 and 4, so "TWE="; a
  // single byte gives two characters and "==".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool PlainAscii(const std::string& s) {
  for (unsigned char c : s) {
    // Only printable ASCII 0x20..0x7E counts, so any UTF-8 multibyte text goes the encoded-word
    // path.
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

// A header value: as it stands when it is plain printable ASCII, else an
// encoded word. Line breaks never reach a header.
std::string HeaderText(std::u16string_view text) {
  std::string utf8 = plat::ToUtf8(text);
  for (char& c : utf8) {
    // Turning CR, LF and tab into blanks first means a value can never start a new header line.
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  if (PlainAscii(utf8)) return utf8;
  return "=?UTF-8?B?" + Base64(utf8) + "?=";
}

// A file name for Content-Disposition: the last path part with quotes,
// backslashes and control characters replaced.
std::string FileName(const std::string& path) {
  // Only the part after the last "/" is kept; each byte that is a control, non-ASCII, a quote or a
  // backslash becomes "_", so "/tmp/a\"b.pdf" gives "a_b.pdf".
  std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  for (char& c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') c = '_';
  }
  // A path ending in "/" leaves no name, and "attachment" is used instead.
  return name.empty() ? "attachment" : name;
}

std::string DateField(std::int64_t unixTime) {
  const std::time_t t = static_cast<std::time_t>(unixTime);
  std::tm tm{};
  // The time is broken down in UTC and the day and month names come from the tables below, so the
  // field does not depend on the time zone or locale.
  gmtime_r(&t, &tm);
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace

std::string Base64Lines(const std::string& bytes) {
  const std::string all = Base64(bytes);
  std::string out;
  // Empty input gives an empty string with no line end; 100 bytes give 136 characters, as one line
  // of 76 and one of 60.
  for (std::size_t i = 0; i < all.size(); i += 76) out += all.substr(i, 76) + "\r\n";
  return out;
}

std::string MailMessageText(const MailDraft& draft, const std::string& boundary, std::vector<std::string>* skipped) {
  std::string m;
  m += "Date: " + DateField(draft.unixTime) + "\r\n";
  m += "From: Daymire <daymire@localhost>\r\n";
  // With no recipient the To field is left out altogether.
  if (!draft.to.empty()) m += "To: " + HeaderText(draft.to) + "\r\n";
  m += "Subject: " + HeaderText(draft.subject) + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
  m += "\r\n";
  m += "This is a message in MIME format.\r\n";
  m += "--" + boundary + "\r\n";
  m += "Content-Type: text/plain; charset=UTF-8\r\n";
  m += "Content-Transfer-Encoding: base64\r\n\r\n";
  std::string body = plat::ToUtf8(draft.body);
  std::string crlf;
  // Every "\n" becomes CRLF and every "\r" is dropped, so "a\r\nb" stays one line break and a lone
  // "\r" simply disappears.
  for (char c : body) {
    if (c == '\n') crlf += "\r\n";
    else if (c != '\r') crlf += c;
  }
  m += Base64Lines(crlf);
  for (const std::string& path : draft.attachments) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable attachment gets no part at all; the caller learns of it only through skipped.
    if (!in.is_open()) {
      if (skipped) skipped->push_back(path);
      continue;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();  // an empty file sets the fail bit and is attached empty
    const std::string name = FileName(path);
    m += "--" + boundary + "\r\n";
    m += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
    m += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += Base64Lines(bytes.str());
  }
  // The closing delimiter ends the multipart body after the last part.
  m += "--" + boundary + "--\r\n";
  return m;
}

}  // namespace plat::handoff

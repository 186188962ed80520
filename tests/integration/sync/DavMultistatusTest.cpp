/*
 * Parses WebDAV multistatus bodies with CDavMultistatus and checks what sync relies on: hrefs
 * trimmed of surrounding space but still percent-encoded, properties found by namespace and name
 * only in propstats that succeeded, a response's own status, and the sync token. HrefKey turns an
 * href or full URL into a decoded path for matching. Bodies that are not a multistatus, have a
 * response without an href, or stop early make Parse fail with a non-empty error.
 */
#include <gtest/gtest.h>

#include "integration/sync/DavClient.h"
#include "integration/sync/DavMultistatus.h"

namespace {

TEST(DavMultistatusTest, ResponsesWithTheirPropertiesAndStatus) {
  const char body[] =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
      "<response><href> /anna/cal/a%20b.ics </href>"
      "<propstat><prop><getetag>\"e1\"</getetag><C:calendar-data>BEGIN:VCALENDAR</C:calendar-data></prop>"
      "<status>HTTP/1.1 200 OK</status></propstat>"
      "<propstat><prop><displayname/></prop><status>HTTP/1.1 404 Not Found</status></propstat></response>"
      "<response><href>/anna/cal/gone.ics</href><status>HTTP/1.1 404 Not Found</status></response>"
      "<sync-token>http://radicale.org/ns/sync/1234</sync-token></multistatus>";
  CDavMultistatus ms;
  std::string error;
  ASSERT_TRUE(ms.Parse(body, error)) << error;
  ASSERT_EQ(ms.Responses().size(), 2u);
  const DavResponse& a = ms.Responses()[0];
  // The spaces around the href text are trimmed, but %20 stays encoded.
  EXPECT_EQ(a.href, "/anna/cal/a%20b.ics");
  // HrefKey decodes %20 into a space.
  EXPECT_EQ(HrefKey(a.href), "/anna/cal/a b.ics");
  EXPECT_EQ(a.PropText(kDavNs, "getetag"), "\"e1\"");
  EXPECT_EQ(a.PropText(kCalDavNs, "calendar-data"), "BEGIN:VCALENDAR");
  // A property the server did not find is not there.
  EXPECT_EQ(a.Prop(kDavNs, "displayname"), nullptr);
  // This response has no propstat, so its status comes from its own status element.
  EXPECT_EQ(ms.Responses()[1].status, 404);
  EXPECT_EQ(ms.SyncToken(), "http://radicale.org/ns/sync/1234");
  // Scheme, host and port are dropped; %41 decodes to A and %2f to a slash.
  EXPECT_EQ(HrefKey("https://host:8443/x/%41%2f"), "/x/A/");

  // An HTML page, a response with no href, and a document cut off before its closing tags.
  for (const char* bad : {"<html><body>Login</body></html>",
                          "<multistatus xmlns=\"DAV:\"><response><status>HTTP/1.1 200 OK</status></response>"
                          "</multistatus>",
                          "<multistatus xmlns=\"DAV:\"><response>"}) {
    EXPECT_FALSE(ms.Parse(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace

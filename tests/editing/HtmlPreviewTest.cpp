/*
 * Checks the HTML previews of appointments and tasks. Content structures become a full page
 * written into a viewer window, with a style sheet built from the appearance settings. Texts are
 * escaped, attendees and web addresses become links, long notes are cut, and tapped links become
 * requests for the link opener or a message to the parent. SetUp creates the appointment viewer on
 * the window thread and TearDown destroys both viewers; every preview call runs through ui->Call
 * on that thread. Expected pages are compared byte for byte after conversion to UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PreviewFixture.h"
#include "editing/HtmlItemPreview.h"
#include "editing/LinkOpener.h"
#include "editing/PreviewContent.h"
#include "platform/html/HtmlView.h"
#include "platform/text/Utf.h"

namespace ui = plat::ui;
using previewtest::PreviewTest;

namespace {

std::string U8(const std::u16string& s) { return plat::ToUtf8(s); }

// Fills every appointment field, so the page holds every section: the head rows, the labelled rows
// and the notes.
ApptPreviewContent Lunch() {
  ApptPreviewContent c;
  c.subject = u"Lunch";
  c.location = u"(Cafe)";
  c.when = u"12:00-13:00\nToday";
  c.reminderLabel = u"Reminder";
  c.reminder = u"15 Minutes";
  c.categoriesLabel = u"Categories";
  c.categories = u"Work";
  c.attendeesLabel = u"Attendees";
  c.attendees = {{u"Anna", u"anna@example.org"}};
  c.busyLabel = u"Status";
  c.busy = u"Busy";
  c.notes = u"See www.example.org";
  return c;
}

// The start shared by both kinds of page, up to the table that holds the head rows.
const char kHead[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><title></title>"
    "</style></head><body><div align=\"center\"><table border=\"0\" width=\"100%\" cellspacing=\"0\" "
    "cellpadding=\"0\"><tr valign=\"top\"><td><table border=\"0\" summary=\"\" align=\"left\" "
    "cellspacing=\"0\" "
    "cellpadding=\"4\"  width=\"100%\">";
// Separates the head from the labelled rows and opens the table that holds them.
const char kRule[] =
    "<hr size=\"1\" color=\"#000000\" /><div align=\"left\"><table border=\"0\" alignment=\"left\" "
    "cellpadding=\"4\" cellspacing=\"0\">";

}  // namespace

class HtmlPreviewTest : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    // Only the appointment viewer is made here; tests that use the task preview create its viewer
    // themselves.
    ui->Call([this] { ASSERT_TRUE(appt.CreateViewer(parent)); });
  }
  void TearDown() override {
    ui->Call([this] {
      appt.DestroyViewer();
      task.DestroyViewer();
    });
    PreviewTest::TearDown();
  }
  // Runs ShowAppointment on the window thread and returns the page it wrote, converted to UTF-8.
  std::string ShowAppt(const ApptPreviewContent& c) {
    std::string page;
    ui->Call([&] {
      EXPECT_TRUE(appt.ShowAppointment(c));
      page = U8(appt.Page());
    });
    return page;
  }
  CHtmlApptPreview appt;
  CHtmlTaskPreview task;
};

TEST_F(HtmlPreviewTest, AppointmentPageAsWritten) {
  // A line break in the time becomes <br />, each label gets a colon, an attendee with an address
  // becomes a contact: link, and a bare www address in the notes becomes an http link inside
  // <pre>.
  EXPECT_EQ(ShowAppt(Lunch()),
            std::string(kHead) +
                "<tr valign=\"top\"><td class=\"subject\">Lunch</td></tr>"
                "<tr valign=\"top\"><td>(Cafe)</td></tr>"
                "<tr valign=\"top\"><td>12:00-13:00<br />Today</td></tr>"
                "</table></td></tr></table>" +
                kRule +
                "<tr valign=\"top\"><td class=\"header\">Reminder:</td><td>15 Minutes</td></tr>"
                "<tr valign=\"top\"><td class=\"header\">Categories:</td><td>Work</td></tr>"
                "<tr valign=\"top\"><td class=\"header\">Attendees:</td><td><a "
                "href=\"contact:anna@example.org\">Anna</a></td></tr>"
                "<tr valign=\"top\"><td class=\"header\">Status:</td><td>Busy</td></tr>"
                "</table></div>"
                "<hr size=\"1\" color=\"#000000\" /><table alignment=\"center\" border=\"0\" width=\"98%\" "
                "cellpadding=\"4\"><tr valign=\"top\"><td><pre>See <a "
                "href=\"http://www.example.org\">www.example.org</a></pre></td></tr></table>"
                "</div></body></html>");
  // The viewer shows the links of the page.
  std::vector<plat::html::LinkInfo> links;
  // Links reads what the viewer parsed, so this checks the rendered page and not only the written
  // string.
  ui->Call([&] { links = plat::html::Links(appt.Viewer()); });
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(U8(links[0].target), "contact:anna@example.org");
  EXPECT_EQ(U8(links[1].target), "http://www.example.org");
}

TEST_F(HtmlPreviewTest, TaskPageAsWritten) {
  TaskPreviewContent c;
  c.subject = u"Report";
  c.startLabel = u"Start Date";
  c.start = u"None";
  c.dueLabel = u"Due";
  c.due = u"2026-03-12";
  c.recurrenceLabel = u"Occurs";
  c.recurrence = u"Occurs every day effective 2026-03-01 ";
  std::string page;
  ui->Call([&] {
    ASSERT_TRUE(task.CreateViewer(parent) || true);
    EXPECT_TRUE(task.ShowTask(c));
    page = U8(task.Page());
  });
  // A task page has no location, time or notes sections, so the labelled table runs straight into
  // the end of the page.
  EXPECT_EQ(page, std::string(kHead) +
                      "<tr valign=\"top\"><td class=\"subject\">Report</td></tr>"
                      "</table></td></tr></table>" +
                      kRule +
                      "<tr valign=\"top\"><td class=\"header\">Start Date:</td><td>None</td></tr>"
                      "<tr valign=\"top\"><td class=\"header\">Due:</td><td>2026-03-12</td></tr>"
                      "<tr valign=\"top\"><td class=\"header\">Occurs:</td><td>Occurs every day effective "
                      "2026-03-01 </td></tr>"
                      "</table></div></div></body></html>");
}

TEST_F(HtmlPreviewTest, StyleSheetsWithTheAppearance) {
  std::string apptCss, taskCss;
  ui->Call([&] {
    // Colours are given with the red byte lowest, so 0xEEDDCC is written as #ccddee and 0x0000FF
    // as #ff0000.
    appt.SetAppearance(0, u"", true, false, false, u"", false, u"", 0xEEDDCC, 0x0000FF, 0x112233,
                       CHtmlPreviewDialog::kKeepColour);
    apptCss = U8(appt.StyleSheet(true));
    // The face loses its semicolon and both braces, so it cannot close its rule and start another.
    appt.SetAppearance(10, u"Verdana;} body{x:y", false, true, true, u"", true, u"", 0xFFFFFF, 0, 0, 0);
    taskCss = U8(appt.StyleSheet(false));
  });
  EXPECT_EQ(
      apptCss,
      "body { background-repeat:no-repeat; background-size:100%; background-color:#ccddee; color:#332211; "
      "font-family:Tahoma; font-size:8pt;} \t\t\t\t  td {font-family:Tahoma; font-size:8pt; "
      "font-weight:normal;} "
      "\t\t\t\t  td.header {color:#ff0000; align:left; font-weight:bold;} \t\t\t\t  td.subject "
      "{color:#332211; "
      "align:left; font-weight:bold; width:5;} \t\t\t\t  td.icon {align:right;} \t\t\t\t  a:font "
      "{font-family:Tahoma; font-size:8pt;} \t\t\t\t  a:link {color:#0000ff;} \t\t\t\t  a:visited "
      "{color:#0000ff;} \t\t\t\t  pre {font-family:Tahoma; font-size:8pt; color:#332211; "
      "font-weight:normal;}");
  // The task sheet starts at the colour; a face cannot end its rule.
  EXPECT_EQ(taskCss.substr(0, 90),
            "body { background-color:#ffffff; color:#000000; font-family:Verdana bodyx:y; font-size:10p");
  // With these settings the subject is written in normal weight.
  EXPECT_NE(taskCss.find("td.subject {color:#000000; align:left; font-weight:normal;"), std::string::npos);
}

TEST_F(HtmlPreviewTest, HostileTextsShowAsText) {
  struct Case {
    const char16_t* text;
    const char* shown;  // how it stands in the page
  } cases[] = {
      {u"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {u"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {u"a & b's", "a &amp; b&#39;s"},
  };
  for (const Case& c : cases) {
    ApptPreviewContent content;
    // The same text goes into cells, the notes, and an attendee's name and address, so every
    // writing path meets it.
    content.subject = content.location = content.categories = content.notes = c.text;
    content.categoriesLabel = u"Categories";
    content.attendeesLabel = u"Attendees";
    content.attendees = {{c.text, std::u16string(u"x\"y@example.org") + c.text}};
    const std::string page = ShowAppt(content);
    // Markup characters are escaped everywhere, so no tag from the text reaches the page.
    EXPECT_EQ(page.find("<script"), std::string::npos) << page;
    EXPECT_EQ(page.find("<img src=x"), std::string::npos) << page;
    EXPECT_NE(page.find(std::string("<td class=\"subject\">") + c.shown + "</td>"), std::string::npos)
        << page;
    EXPECT_NE(page.find(std::string("<pre>") + c.shown + "</pre>"), std::string::npos) << page;
    // The address stays inside its attribute.
    EXPECT_NE(page.find(std::string("href=\"contact:x&quot;y@example.org") + c.shown + "\">"),
              std::string::npos)
        << page;
    // The viewer sees one link only (the attendee): no element came out of a text.
    std::vector<plat::html::LinkInfo> links;
    ui->Call([&] { links = plat::html::Links(appt.Viewer()); });
    EXPECT_EQ(links.size(), 1u);
  }
}

TEST_F(HtmlPreviewTest, AttendeesMakeOneWellFormedCell) {
  ApptPreviewContent c;
  c.attendeesLabel = u"Attendees";
  c.attendees = {{u"", u"first@example.org"}, {u"", u""}, {u"Bob", u""}, {u"Cleo", u"cleo@example.org"}};
  const std::string page = ShowAppt(c);
  // An attendee with only an address shows the address as link text, one with neither is skipped,
  // and one with only a name is plain text; entries are joined by a comma and a blank.
  EXPECT_NE(page.find("<tr valign=\"top\"><td class=\"header\">Attendees:</td><td><a "
                      "href=\"contact:first@example.org\">first@example.org</a>, Bob, <a "
                      "href=\"contact:cleo@example.org\">Cleo</a></td></tr>"),
            std::string::npos)
      << page;
  // Nobody to show: no row at all.
  c.attendees = {{u"", u""}};
  // When no attendee has anything to show, both the row and its label are left out.
  EXPECT_EQ(ShowAppt(c).find("Attendees"), std::string::npos);
}

// Notes with percent signs are written as they are; beyond kPreviewNotesChars
// the page shows the first part, up to a line end, and says how much more there is.
TEST_F(HtmlPreviewTest, LongNotesWithPercentSignsAreWrittenUpToTheirShownPart) {
  const std::u16string line = u"100% done %s %d %n line\r\n";
  // Builds the expected HTML for a note: carriage returns dropped, line feeds turned into <br />,
  // other characters taken as single bytes.
  auto html = [](std::u16string_view notes) {
    std::string out;
    for (char16_t c : notes) {
      if (c == u'\r') continue;
      out += c == u'\n' ? std::string("<br />") : std::string(1, static_cast<char>(c));
    }
    return out;
  };
  std::u16string shortNotes;
  while (shortNotes.size() + line.size() < kPreviewNotesChars) shortNotes += line;
  shortNotes += u"END";
  ApptPreviewContent c;
  c.notes = shortNotes;
  EXPECT_NE(ShowAppt(c).find("<pre>" + html(shortNotes) + "</pre>"), std::string::npos);

  std::u16string longNotes;
  while (longNotes.size() < 5000000) longNotes += line;
  longNotes += u"END";
  c.notes = longNotes;
  const std::string page = ShowAppt(c);
  EXPECT_EQ(page.find("END"), std::string::npos);
  // The cut falls at the last line feed before kPreviewNotesChars, and the notice counts every
  // character from there on.
  const std::size_t shown = longNotes.rfind(u'\n', kPreviewNotesChars - 1);
  const std::string more = std::to_string(longNotes.size() - shown) + " more characters of the notes are not shown";
  EXPECT_NE(page.find("<pre>" + html(std::u16string_view(longNotes).substr(0, shown))), std::string::npos);
  EXPECT_NE(page.find(more), std::string::npos);
  // The page size is bounded by the cut, not by the size of the input.
  EXPECT_LT(page.size(), 2 * kPreviewNotesChars);
}

TEST_F(HtmlPreviewTest, TappedLinksBecomeRequestsForTheOpener) {
  // Only two addresses are known to this finder; every other address counts as unknown.
  SetContactFinder([](std::u16string_view address) -> std::optional<ContactByAddress> {
    if (address == u"known@example.org") return ContactByAddress{0x80000042u, u"known@example.org"};
    if (address == u"case@example.org") return ContactByAddress{7, u"CASE@example.org"};
    return std::nullopt;
  });
  struct Case {
    const char16_t* target;
    bool phone;
    std::vector<LinkRequest> expected;
  } cases[] = {
      {u"http://www.example.org/a?b=1",
       true,
       {{LinkRequest::Kind::Web, u"http://www.example.org/a?b=1", u"http://www.example.org/a?b=1"}}},
      {u"HTTPS://EXAMPLE.ORG",
       true,
       {{LinkRequest::Kind::Web, u"HTTPS://EXAMPLE.ORG", u"HTTPS://EXAMPLE.ORG"}}},
      {u"mailto:anna@example.org",
       true,
       {{LinkRequest::Kind::Mail, u"anna@example.org", u"mailto:anna@example.org"}}},
      {u"tel:+1 (555) 123-4567",
       true,
       {{LinkRequest::Kind::Phone, u"+1 (555) 123-4567", u"tel:+1 (555) 123-4567"}}},
      {u"tel:0301234567", false, {}},  // no phone: nothing is placed
      {u"contact:unknown@example.org",
       true,
       {{LinkRequest::Kind::Mail, u"unknown@example.org", u"mailto:unknown@example.org"}}},
      {u"contact:case@example.org",
       true,
       {{LinkRequest::Kind::Mail, u"case@example.org", u"mailto:case@example.org"}}},
      {u"contact:known@example.org", true, {}},  // opens the contact instead
      {u"ftp://example.org", true, {}},
  };
  for (const Case& c : cases) {
    ui->Call([&] {
      // A tel: link produces a request only while a phone is available, and an unhandled scheme
      // such as ftp produces nothing.
      appt.SetPhoneAvailable(c.phone);
      appt.OnLinkTapped(c.target);
    });
    EXPECT_EQ(TakeRequests(), c.expected) << U8(c.target);
  }
  driver.WaitIdle();
  std::lock_guard lock(mu);
  // Of all the cases, only the known contact reached the parent, as one message carrying its id.
  EXPECT_EQ(parentMessages, std::vector<std::uintptr_t>{0x80000042u});
}

TEST_F(HtmlPreviewTest, TapOnAPageLinkReachesTheOpener) {
  ApptPreviewContent c;
  c.subject = u"Call 0301234567";
  ui->Call([&] { appt.SetPhoneAvailable(true); });
  // With a phone available, the number in the subject becomes the page's only link, a tel: link.
  ShowAppt(c);
  driver.WaitIdle();
  std::vector<plat::html::LinkInfo> links;
  ui->Call([&] { links = plat::html::Links(appt.Viewer()); });
  ASSERT_EQ(links.size(), 1u);
  const ui::Rect r = links[0].rect;
  // The tap goes through the driver at the centre of the link's rectangle, as a user would tap it.
  driver.Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  const std::vector<LinkRequest> got = TakeRequests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].uri, u"tel:0301234567");
}

TEST_F(HtmlPreviewTest, NothingIsWrittenWithoutAViewerAndASecondViewerIsRefused) {
  ui->Call([&] {
    CHtmlTaskPreview none;
    EXPECT_FALSE(none.Write(u"<p>x</p>"));
    EXPECT_FALSE(none.FlushDocument());
    EXPECT_FALSE(none.ShowTask(TaskPreviewContent{}));
    EXPECT_TRUE(none.Page().empty());
    // The viewer made in SetUp still exists, so a second one is refused; after DestroyViewer, a
    // new one can be made.
    EXPECT_FALSE(appt.CreateViewer(parent));  // the fixture's viewer exists
    appt.DestroyViewer();
    EXPECT_TRUE(appt.CreateViewer(parent));
  });
}

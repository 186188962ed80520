/*
 * Builds the HTML preview pages of an appointment and of a task by writing fixed markup and item
 * text into a CHtmlPreviewDialog in one pass. The preview_page helpers write the shared pieces:
 * the head with style sheet and optional background picture, the subject row, the icon column, the
 * rule that opens the header table, label/value rows, the recurrence row and the notes block.
 * ShowAppointment and ShowTask call them in a set order, add their own rows and closing tags
 * between them, and return the result of FlushDocument. Each plain value is escaped or linkified
 * before it reaches the page.
 */
#include "editing/HtmlItemPreview.h"

#include <algorithm>

#include "base/Language.h"
#include "base/StringIds.h"
#include "editing/HtmlText.h"
#include "platform/text/Print.h"

namespace preview_page {

// The style sheet is added for the chosen page kind before any markup. The body, the centred div,
// the outer table with its row, and the inner head table are left open for the callers to close in
// order.
void WriteHead(CHtmlPreviewDialog& v, bool appointment) {
  v.ClearDocument();
  v.AddStyle(v.StyleSheet(appointment));
  v.Write(u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><title></title>");
  const PreviewAppearance& a = v.Appearance();
  if (!a.backgroundImage.empty()) {
    v.Write(
        u"</head><body background=\"file://%s\"><div align=\"center\"><table border=\"0\" width=\"100%%\" "
        u"cellspacing=\"0\" cellpadding=\"0\"><tr valign=\"top\">",
        {EscapeHtml(a.backgroundImage)});
  } else {
    v.Write(
        u"</style></head><body><div align=\"center\"><table border=\"0\" width=\"100%\" cellspacing=\"0\" "
        u"cellpadding=\"0\"><tr valign=\"top\">");
  }
  v.Write(
      u"<td><table border=\"0\" summary=\"\" align=\"left\" cellspacing=\"0\" cellpadding=\"4\"  "
      u"width=\"100%\">");
}

void WriteRow(CHtmlPreviewDialog& v, std::u16string_view label, std::u16string_view valueHtml) {
  v.Write(u"<tr valign=\"top\"><td class=\"header\">%s:</td>", {EscapeHtml(label)});
  v.Write(u"<td>%s</td></tr>", {valueHtml});
}

// An empty subject writes no row; the copy is needed because Linkify rewrites its argument in
// place.
void WriteSubject(CHtmlPreviewDialog& v, const std::u16string& subject) {
  if (subject.empty()) return;
  std::u16string html = subject;
  v.Linkify(html, true);
  v.Write(u"<tr valign=\"top\"><td class=\"subject\">%s</td></tr>", {html});
}

// The first path decides: an empty list or an empty first path writes no icon cell at all. Of
// seven paths only the first kPreviewMaxIcons (five) are looked at, and empty ones among them are
// skipped.
void WriteIcons(CHtmlPreviewDialog& v, const std::vector<std::u16string>& icons) {
  if (icons.empty() || icons[0].empty()) return;
  v.Write(u"<td><table border=\"0\" align=\"right\">");
  const std::size_t count = std::min<std::size_t>(icons.size(), kPreviewMaxIcons);
  for (std::size_t i = 0; i < count; ++i) {
    if (icons[i].empty()) continue;
    v.Write(u"<tr><td class=\"icon\"><img alt=\"icon\" src=\"file://%s\" align=\"right\"/></td></tr>",
            {EscapeHtml(icons[i])});
  }
  v.Write(u"</table></td>");
}

void WriteRule(CHtmlPreviewDialog& v) {
  v.Write(u"<hr size=\"1\" color=\"#%06x\" />", {HtmlColour(v.Appearance().text)});
  v.Write(u"<div align=\"left\"><table border=\"0\" alignment=\"left\" cellpadding=\"4\" cellspacing=\"0\">");
}

void WriteRecurrence(CHtmlPreviewDialog& v, std::u16string_view label, std::u16string_view recurrence) {
  // An empty text, or one that BreaksToHtml turns into nothing, writes no row.
  if (recurrence.empty()) return;
  const std::u16string html = BreaksToHtml(recurrence);
  if (!html.empty()) WriteRow(v, label, html);
}

constexpr char16_t kNotesCutText[] =
    u"%u more characters of the notes are not shown here; open the item to read them all.";

}  // namespace preview_page

// Notes of at most kPreviewNotesChars come back whole. Longer ones are cut at 32768, then moved
// back to the last line break at or after 29492 (32768 less a tenth), else to the last blank
// there, else left at 32768. A break at index 30000 gives the first 30000 characters, without the
// break.
std::u16string_view PreviewNotesPart(std::u16string_view notes) {
  if (notes.size() <= kPreviewNotesChars) return notes;
  std::size_t end = kPreviewNotesChars;
  // At the last line break of the part's last tenth, else at its last blank.
  const std::size_t lowest = end - end / 10;
  const std::size_t lineEnd = notes.rfind(u'\n', end - 1);
  const std::size_t blank = notes.rfind(u' ', end - 1);
  if (lineEnd != std::u16string_view::npos && lineEnd >= lowest)
    end = lineEnd;
  else if (blank != std::u16string_view::npos && blank >= lowest)
    end = blank;
  // A high surrogate as the last kept unit would lose its low half, so the result is one unit
  // shorter.
  if (end > 0 && notes[end - 1] >= 0xD800 && notes[end - 1] <= 0xDBFF) --end;  // a pair stays whole
  return notes.substr(0, end);
}

namespace preview_page {

void WriteNotes(CHtmlPreviewDialog& v, const std::u16string& notes, std::size_t leftOut) {
  if (notes.empty()) return;
  const std::u16string_view shown = PreviewNotesPart(notes);
  std::u16string html(shown);
  v.Linkify(html, true);
  // leftOut counts what the caller already left out; the part cut here is added. With 40000
  // characters passed, a cut at 30000 and 500 left out before, the note says 10500.
  leftOut += notes.size() - shown.size();
  if (leftOut > 0) {
    // The count is clamped to the largest 32-bit value because the format takes an unsigned %u.
    const unsigned rest = static_cast<unsigned>(std::min<std::size_t>(leftOut, 0xFFFFFFFFu));
    // The filled sentence is escaped because it joins HTML that Linkify already made, and the two
    // newlines set it apart inside the pre block.
    const std::u16string format(LoadText(kStrPreviewNotesCut, kNotesCutText).View());
    html += u"\n\n" + EscapeHtml(plat::PrintToString(format.c_str(), rest));
  }
  const PreviewAppearance& a = v.Appearance();
  // A notes picture becomes the table background; without one a rule in the text colour sets the
  // notes apart.
  if (!a.notesImage.empty()) {
    v.Write(
        u"<table background=\"file://%s\" alignment=\"center\" border=\"0\" width=\"98%%\" "
        u"cellpadding=\"4\">",
        {EscapeHtml(a.notesImage)});
  } else {
    v.Write(
        u"<hr size=\"1\" color=\"#%06x\" /><table alignment=\"center\" border=\"0\" width=\"98%%\" "
        u"cellpadding=\"4\">",
        {HtmlColour(a.text)});
  }
  v.Write(u"<tr valign=\"top\"><td><pre>%s</pre></td></tr>", {html});
  v.Write(u"</table>");
}

}  // namespace preview_page

using namespace preview_page;

bool CHtmlApptPreview::ShowAppointment(const ApptPreviewContent& c) {
  if (!viewer_) return false;
  EnableShrink(true);
  EnableClearType(true);
  WriteHead(*this, true);
  WriteSubject(*this, c.subject);
  // Location and time each get an unlabelled head row only when not empty; the location is
  // linkified, the time only has its line breaks made HTML.
  if (!c.location.empty()) {
    std::u16string html = c.location;
    Linkify(html, true);
    Write(u"<tr valign=\"top\"><td>%s</td></tr>", {html});
  }
  if (!c.when.empty()) Write(u"<tr valign=\"top\"><td>%s</td></tr>", {BreaksToHtml(c.when)});
  Write(u"</table></td>");
  WriteIcons(*this, c.icons);
  // The head row and its table end here (the inner table and its cell were
  // closed above; closing them twice would leave the page ill-formed).
  Write(u"</tr></table>");
  WriteRule(*this);
  if (!c.reminder.empty()) WriteRow(*this, c.reminderLabel, EscapeHtml(c.reminder));
  if (!c.categories.empty()) WriteRow(*this, c.categoriesLabel, EscapeHtml(c.categories));
  // Every attendee with a name or an address, in one cell: a nameless one
  // shows its address, so the cell is whole whoever comes first.
  bool opened = false;
  // A nameless attendee is shown by address, one with neither is skipped. With (no name, no
  // address), (Ann, a@x), (Bob, no address), the row opens at Ann as a contact link and Bob
  // follows after a comma as plain text; the row is closed only if it was opened.
  for (const PreviewAttendee& a : c.attendees) {
    const std::u16string& shown = a.name.empty() ? a.address : a.name;
    if (shown.empty()) continue;
    if (!opened) {
      Write(u"<tr valign=\"top\"><td class=\"header\">%s:</td><td>", {EscapeHtml(c.attendeesLabel)});
      opened = true;
    } else {
      Write(u", ");
    }
    if (!a.address.empty()) {
      Write(u"<a href=\"contact:%s\">%s</a>", {EscapeHtml(a.address), EscapeHtml(shown)});
    } else {
      Write(EscapeHtml(shown));
    }
  }
  if (opened) Write(u"</td></tr>");
  if (!c.busy.empty()) WriteRow(*this, c.busyLabel, EscapeHtml(c.busy));
  WriteRecurrence(*this, c.recurrenceLabel, c.recurrence);
  Write(u"</table>");
  Write(u"</div>");
  // Notes come after the header table and its div are closed, so their block stands outside the
  // header table.
  WriteNotes(*this, c.notes, c.notesLeftOut);
  Write(u"</div></body></html>");
  return FlushDocument();
}

// The appointment page's frame, with the task style sheet and without location, time or attendee
// rows.
bool CHtmlTaskPreview::ShowTask(const TaskPreviewContent& c) {
  if (!viewer_) return false;
  EnableShrink(true);
  EnableClearType(true);
  WriteHead(*this, false);
  WriteSubject(*this, c.subject);
  Write(u"</table></td>");
  WriteIcons(*this, c.icons);
  Write(u"</tr></table>");
  WriteRule(*this);
  // Rows in this fixed order; each with an empty value is skipped, and values are escaped but not
  // linkified.
  const std::pair<const std::u16string*, const std::u16string*> rows[] = {{&c.completedLabel, &c.completed},
                                                                          {&c.startLabel, &c.start},
                                                                          {&c.dueLabel, &c.due},
                                                                          {&c.categoriesLabel, &c.categories},
                                                                          {&c.reminderLabel, &c.reminder}};
  for (const auto& [label, value] : rows) {
    if (!value->empty()) WriteRow(*this, *label, EscapeHtml(*value));
  }
  WriteRecurrence(*this, c.recurrenceLabel, c.recurrence);
  Write(u"</table>");
  Write(u"</div>");
  WriteNotes(*this, c.notes, c.notesLeftOut);
  Write(u"</div></body></html>");
  return FlushDocument();
}

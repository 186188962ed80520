/*
 * Holds the preview's appearance, turns it into a CSS style sheet, and wraps the link finder for
 * the page writers. SetAppearance clamps the values and stores them in look_. StyleSheet later
 * reads look_, converting colours with HtmlColour and cleaning the face with CssFace. Linkify and
 * DetectLinks pass the phone_ setting on to the free link functions.
 */
#include "editing/HtmlPreviewDialog.h"

#include <exception>

#include "base/Log.h"
#include "editing/HtmlText.h"
#include "editing/LinkFinder.h"

namespace {

// A face name goes into the style sheet: characters that could end a value,
// a rule or the sheet are left out.
std::u16string CssFace(std::u16string_view face) {
  // Listed characters are dropped, not escaped: "Ta;homa" becomes "Tahoma", and a face made only
  // of such characters falls back to Tahoma.
  std::u16string out;
  for (char16_t c : face) {
    if (c == u';' || c == u'{' || c == u'}' || c == u'<' || c == u'>' || c == u'"' || c == u'\'' ||
        c == u'\\')
      continue;
    out += c;
  }
  return out.empty() ? std::u16string(u"Tahoma") : out;
}

}  // namespace

// Swaps the red and blue bytes and drops the top byte: the colour reference 0x00FF0000 (blue)
// becomes 0x0000FF, the order CSS uses.
std::uint32_t HtmlColour(std::uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

void CHtmlPreviewDialog::SetAppearance(int size, std::u16string_view face, bool headersBold, bool textBold,
                                       bool subjectNormal, std::u16string_view backgroundImage, bool tile,
                                       std::u16string_view notesImage, std::uint32_t background,
                                       std::uint32_t headers, std::uint32_t text, std::uint32_t links) {
  look_.size = size < 1 ? 8 : size;
  // Faces keep at most 128 units and picture paths 260; longer ones are truncated, not refused.
  look_.face = face.empty() ? std::u16string(u"Tahoma") : std::u16string(face.substr(0, 128));
  look_.headersBold = headersBold;
  look_.textBold = textBold;
  look_.subjectNormal = subjectNormal;
  look_.backgroundImage = std::u16string(backgroundImage.substr(0, 260));
  look_.tile = tile;
  look_.notesImage = std::u16string(notesImage.substr(0, 260));
  // kKeepColour has to be tested before masking, since masked to 24 bits it would read as white
  // 0xFFFFFF.
  if (background != kKeepColour) look_.background = background & 0xFFFFFF;
  if (headers != kKeepColour) look_.headers = headers & 0xFFFFFF;
  if (text != kKeepColour) look_.text = text & 0xFFFFFF;
  if (links != kKeepColour) look_.links = links & 0xFFFFFF;
}

void CHtmlPreviewDialog::SetAppearance(const PreviewAppearance& a) {
  SetAppearance(a.size, a.face, a.headersBold, a.textBold, a.subjectNormal, a.backgroundImage, a.tile,
                a.notesImage, a.background, a.headers, a.text, a.links);
}

bool CHtmlPreviewDialog::Linkify(std::u16string& text, bool withBreaks, int* found) const {
  int flags = 0;
  bool handled = false;
  // Any std::exception from the finder counts as a failure and is logged; flags start at zero, so
  // found is set either way.
  try {
    handled = ::Linkify(text, withBreaks, phone_, &flags);
  } catch (const std::exception&) {
    handled = false;
  }
  if (!handled)
    LogText(u"HTML Preview Control\\HtmlPreviewDialog: the link finder failed; text shown without links");
  if (found) *found = flags;
  return handled;
}

int CHtmlPreviewDialog::DetectLinks(std::u16string_view text) const { return ::DetectLinks(text, phone_); }

std::u16string CHtmlPreviewDialog::StyleSheet(bool appointment) const {
  const PreviewAppearance& a = look_;
  const std::u16string face = CssFace(a.face);
  const std::u16string_view textWeight = a.textBold ? u"bold" : u"normal";
  const std::u16string_view headerWeight = a.headersBold ? u"bold" : u"normal";
  // subjectNormal is inverted, so by default the subject is bold.
  const std::u16string_view subjectWeight = a.subjectNormal ? u"normal" : u"bold";
  const std::int64_t size = a.size;
  std::u16string css;
  // Only the appointment sheet sets background-repeat; without tiling it also stretches the
  // picture to the full width.
  if (appointment) {
    Fill(css, u"body { background-repeat:%s; %s ",
         {a.tile ? u"repeat" : u"no-repeat", a.tile ? u"" : u"background-size:100%;"});
  } else {
    css += u"body { ";
  }
  // The nineteen values follow placeholder order, so a new rule needs its values inserted at the
  // same place.
  Fill(css,
       u"background-color:#%06x; color:#%06x; font-family:%s; font-size:%dpt;} \t\t\t\t  "
       u"td {font-family:%s; font-size:%dpt; font-weight:%s;} \t\t\t\t  "
       u"td.header {color:#%06x; align:left; font-weight:%s;} \t\t\t\t  "
       u"td.subject {color:#%06x; align:left; font-weight:%s; width:5;} \t\t\t\t  "
       u"td.icon {align:right;} \t\t\t\t  "
       u"a:font {font-family:%s; font-size:%dpt;} \t\t\t\t  "
       u"a:link {color:#%06x;} \t\t\t\t  "
       u"a:visited {color:#%06x;} \t\t\t\t  "
       u"pre {font-family:%s; font-size:%dpt; color:#%06x; font-weight:%s;}",
       {HtmlColour(a.background), HtmlColour(a.text), face, size, face, size, textWeight,
        HtmlColour(a.headers), headerWeight, HtmlColour(a.text), subjectWeight, face, size,
        HtmlColour(a.links), HtmlColour(a.links), face, size, HtmlColour(a.text), textWeight});
  return css;
}

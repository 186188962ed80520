/*
 * Lays out and paints the Contacts view's list. ContactListStyleFrom builds the fonts and
 * empty-list texts from the options. Layout turns a client rectangle and a row count into
 * geometry_: an optional picture strip, at the left in landscape or at the top otherwise, and rows
 * two text lines high. Layout also keeps the scroll top and brings the selection into view.
 * Select, Scroll and HitTest work on that geometry, and HitTest returns -1 until Layout has run.
 * Paint draws only the visible rows through PaintRow, which draws the highlight, separator,
 * category icons, the name line and the detail line, with any search match shown inverted.
 */
#include "views/ContactListPainter.h"

#include <algorithm>

#include "base/FontSet.h"
#include "pim/CategoryRegistry.h"
#include "platform/gdi/Text.h"
#include "views/ContactPictureStrip.h"
#include "views/ViewResources.h"

namespace gdi = plat::gdi;
namespace tf = plat::gdi::TextFlags;

namespace {

// Labels longer than this are cut to 31 characters.
constexpr std::size_t kLabelMax = 31;

gdi::FontPtr FontOf(int size, bool bold, int dpi) {
  if (CFontSet* fonts = ItemFontSet()) {
    // A font from the shared font set is preferred; a font is created only when none is returned.
    if (gdi::FontPtr f = fonts->GetFont(size, bold ? 1 : 0)) return f;
  }
  gdi::FontDesc d;
  // Points are converted to pixels, with 36 rounding toward the nearest pixel. For example, size 9
  // at 96 dpi gives -(864 + 36) / 72 = -12.
  d.height = -(size * dpi + 36) / 72;
  d.weight = bold ? gdi::kFontWeightBold : gdi::kFontWeightNormal;
  return gdi::Font::Create(d);
}

}  // namespace

ContactListStyle ContactListStyleFrom(const CViewResources& res) {
  ContactListStyle s;
  const int size = static_cast<int>(res.Number(u"Contacts.TextSize", 9));
  s.nameFont = FontOf(size, res.YesNo(u"Contacts.TextBold", true), res.dpiY);
  s.infoFont = FontOf(size, false, res.dpiY);
  s.emptyText = res.Text(10205, u"No Items.");
  s.noMatchText = res.Text(10206, u"No matching contacts.");
  // Empty resource strings are replaced; the no-match text falls back to "No Items.", not its own
  // default.
  if (s.emptyText.empty()) s.emptyText = u"No Items.";
  if (s.noMatchText.empty()) s.noMatchText = u"No Items.";
  return s;
}

CContactListPainter::CContactListPainter(const CViewResources* res) : res_(res) {}

void CContactListPainter::SetStyle(ContactListStyle style) { style_ = std::move(style); }

void CContactListPainter::Layout(const gdi::Rect& client, int count, int stripPictures) {
  ContactListGeometry g;
  g.client = client;
  // A negative count is treated as an empty list.
  g.count = std::max(0, count);
  g.list = client;
  // Only a client wider than it is tall counts as landscape; a square client gets the strip on
  // top.
  const bool landscape = client.Width() > client.Height();
  if (stripPictures > 0) {
    const int t = CContactPictureStrip::Thickness(*res_);
    g.stripVertical = landscape;
    if (landscape) {
      g.strip = {client.left, client.top, client.left + t, client.bottom};
      g.list.left = g.strip.right;
    } else {
      g.strip = {client.left, client.top, client.right, client.top + t};
      g.list.top = g.strip.bottom;
    }
  }
  const int textHeight = style_.nameFont ? style_.nameFont->Metrics().height : 12;
  // A row holds two text lines, each with two scaled pixels of space: a 12-pixel font with
  // ScaleY(2) = 2 gives (12 + 2) * 2 = 28.
  g.rowHeight = std::max(8, (textHeight + res_->ScaleY(2)) * 2);
  // At least one row per page, even when the list is shorter than a row.
  g.rowsPerPage = std::max(1, g.list.Height() / g.rowHeight);
  // The previous scroll top is kept across relayouts and then clamped by KeepSelectionVisible.
  g.top = geometry_.top;
  geometry_ = g;
  // The selection is clamped into the new count; with no rows it becomes 0.
  selected_ = std::clamp(selected_, 0, std::max(0, g.count - 1));
  KeepSelectionVisible();
  laidOut_ = true;
}

void CContactListPainter::KeepSelectionVisible() {
  ContactListGeometry& g = geometry_;
  if (selected_ < g.top) g.top = selected_;
  if (selected_ >= g.top + g.rowsPerPage) g.top = selected_ - g.rowsPerPage + 1;
  // For example, with count 10, 4 rows per page, selection 7 and top 0, top becomes 7 - 4 + 1 = 4;
  // the clamp's maximum of 6 leaves it at 4.
  g.top = std::clamp(g.top, 0, std::max(0, g.count - g.rowsPerPage));
}

void CContactListPainter::Select(int index) {
  selected_ = std::clamp(index, 0, std::max(0, geometry_.count - 1));
  KeepSelectionVisible();
}

void CContactListPainter::Scroll(int firstRow) {
  // Scrolling leaves the selection alone, so the selected row may end up off screen.
  geometry_.top = std::clamp(firstRow, 0, std::max(0, geometry_.count - geometry_.rowsPerPage));
}

int CContactListPainter::HitTest(int x, int y, bool* onDetail) const {
  const ContactListGeometry& g = geometry_;
  if (onDetail) *onDetail = false;
  if (!laidOut_ || g.rowHeight <= 0 || !g.list.Contains(x, y)) return -1;
  const int index = g.top + (y - g.list.top) / g.rowHeight;
  if (index < 0 || index >= g.count) return -1;
  // A hit in the lower half of a row is on its second, detail line.
  if (onDetail) *onDetail = (y - g.list.top) % g.rowHeight >= g.rowHeight / 2;
  return index;
}

void CContactListPainter::SetExtraLabels(const std::uint32_t (&labelIds)[kContactExtraFields]) {
  std::copy(std::begin(labelIds), std::end(labelIds), labelIds_);
}

std::u16string CContactListPainter::Label(const ContactRow& row, const ContactMatch& match) const {
  std::u16string label;
  if (match.where == ContactMatch::Where::kExtra) {
    // Extra labels have an empty fallback, so a missing string gives no label at all.
    label = res_->Text(labelIds_[match.extraIndex], u"");
  } else if (row.field) {
    label = res_->Text(row.field->labelId, row.field->fallback);
    // The resource text may come back empty, in which case the short fallback label is used.
    if (label.empty()) label = row.field->fallback;
  }
  if (label.size() > kLabelMax) label.resize(kLabelMax);
  return label;
}

void CContactListPainter::PaintRow(gdi::Dc& dc, const CContactRows& rows, int index,
                                   const gdi::Rect& rect) const {
  const CViewResources& res = *res_;
  const gdi::ColorRef back = res.Colour(u"List.Bkgd");
  dc.FillRect(rect, back);
  const int inset = res.ScaleX(3);
  gdi::Rect r{rect.left + inset, rect.top, rect.right - inset, rect.bottom - 1};
  if (index == selected_) {
    const int half = res.ScaleX(3) / 2;
    // The highlight box is inset by half of ScaleX(3) inside the row.
    const gdi::Rect box{rect.left + half, rect.top + half, rect.right - half, rect.bottom - 1 - half};
    dc.FrameRect(box, res.Colour(u"List.HighlightBox"), 1);
    dc.FillRect({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1},
                res.Colour(u"List.HighlightBkgd"));
  }
  // The last row gets no separator line under it.
  if (index < geometry_.count - 1) {
    dc.SetPen({res.Colour(u"List.Separators"), 1, gdi::PenStyle::Dash});
    dc.Line(rect.left, rect.bottom - 1, rect.right, rect.bottom - 1);
  }
  const ContactRow& row = rows.Shown(index);
  const int pad = res.ScaleY(3);
  // The padded height is split evenly between the two lines; an odd pixel is left below them.
  const int half = (r.Height() - 2 * pad) / 2;
  gdi::Rect line1{r.left, r.top + pad, r.right, r.top + pad + half};
  gdi::Rect line2{r.left, line1.bottom, r.right, line1.bottom + half};
  dc.SetBkMode(gdi::BkMode::Transparent);

  // Category icons at the right of line 1.
  const int iconSize = std::max(4, line1.Height() - 2);
  const int iconGap = res.ScaleX(1) + 1;
  const CCategoryItems& cats = row.contact->categories;
  int right = line1.right;
  // At most three category icons are drawn; a contact with none gets one uncategorised icon. A
  // missing icon is skipped without leaving space.
  const int icons = std::min(3, cats.Count());
  for (int i = 0; i < std::max(icons, 1); ++i) {
    gdi::IconPtr icon = icons > 0 ? res.CategoryIconFor(cats.Name(i), iconSize)
                                  : res.SpecialIconFor(CCategoryRegistry::kSpecialUncategorised, iconSize);
    if (!icon) continue;
    right -= iconSize;
    dc.DrawIcon(*icon, right, line1.top + 1, iconSize, iconSize);
    right -= iconGap;
  }
  // The name line ends to the left of the drawn icons, so the name never overlaps them.
  line1.right = right;

  const ContactMatch match = rows.MatchOf(row);
  const gdi::ColorRef nameColour = res.Colour(u"Contacts.Name");
  const gdi::ColorRef infoColour = res.Colour(u"Contacts.Info");
  // This redraws the matched text in the background colour on a filled box. The box's x is the
  // width of the text before the match offset, it is cut at the line's right edge, and it is
  // skipped when empty.
  auto inverse = [&](const gdi::Rect& line, const std::u16string& text, const ContactMatch& m,
                     gdi::ColorRef colour) {
    const int x =
        line.left + dc.TextExtent(std::u16string_view(text).substr(0, static_cast<std::size_t>(m.offset))).cx;
    const int w = dc.TextExtent(m.text).cx;
    const gdi::Rect box{x, line.top, std::min(x + w, line.right), line.bottom};
    if (box.IsEmpty()) return;
    dc.FillRect(box, colour);
    dc.SetTextColor(back);
    dc.DrawText(m.text, box, tf::Left | tf::VCenter | tf::SingleLine);
  };

  dc.SelectFont(style_.nameFont);
  dc.SetTextColor(nameColour);
  const std::u16string name = row.contact ? row.name : std::u16string(u"<?>");
  dc.DrawText(name, line1, tf::Left | tf::VCenter | tf::SingleLine | tf::EndEllipsis);
  if (match.where == ContactMatch::Where::kName) inverse(line1, name, match, nameColour);

  dc.SelectFont(style_.infoFont);
  dc.SetTextColor(infoColour);
  const bool extra = match.where == ContactMatch::Where::kExtra;
  // An extra-field match shows that field's text in place of the row's usual detail.
  const std::u16string& detail = extra ? row.extra[match.extraIndex] : row.detail;
  const std::u16string label = Label(row, match);
  gdi::Rect textRect = line2;
  if (!label.empty()) {
    const int lw = dc.TextExtent(label).cx;
    dc.DrawText(label, line2, tf::Right | tf::VCenter | tf::SingleLine);
    // The detail stops four scaled pixels left of the label, and its width never goes negative.
    textRect.right = std::max(textRect.left, line2.right - lw - res.ScaleX(4));
  }
  dc.DrawText(detail, textRect, tf::Left | tf::VCenter | tf::SingleLine | tf::EndEllipsis);
  if (match.where == ContactMatch::Where::kDetail || extra) inverse(textRect, detail, match, infoColour);
}

void CContactListPainter::Paint(gdi::Dc& dc, const CContactRows& rows, const CContactPictureStrip* strip,
                                bool stripFocused) const {
  const CViewResources& res = *res_;
  const ContactListGeometry& g = geometry_;
  if (strip && !g.strip.IsEmpty()) strip->Paint(dc, res, stripFocused);
  if (g.count == 0) {
    // The empty list: the text centred, white around, black on top.
    dc.FillRect(g.list, res.Colour(u"List.Bkgd"));
    // A nonzero depth means a search is active, so the no-match text is shown instead of the
    // empty-list text.
    const std::u16string& text = rows.Depth() > 0 ? style_.noMatchText : style_.emptyText;
    const int margin = res.ScaleX(7);
    gdi::Rect box{g.list.left + margin, g.list.top + margin, g.list.right - margin, g.list.bottom - margin};
    dc.SelectFont(style_.infoFont);
    dc.SetBkMode(gdi::BkMode::Transparent);
    gdi::Rect measure = box;
    // CalcRect only measures the wrapped text's height into measure; nothing is drawn.
    dc.DrawText(text, measure, tf::Center | tf::WordBreak | tf::CalcRect);
    const int h = measure.Height();
    box.top = g.list.top + (g.list.Height() - h) / 2;
    box.bottom = box.top + h;
    dc.SetTextColor(gdi::kWhite);
    // The eight one-pixel offsets draw a white outline before the black text goes on top.
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx || dy)
          dc.DrawText(text, gdi::Rect{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy},
                      tf::Center | tf::WordBreak);
      }
    }
    dc.SetTextColor(gdi::kBlack);
    dc.DrawText(text, box, tf::Center | tf::WordBreak);
    return;
  }
  // The extra row paints a partly visible row at the bottom: with top 4, 6 rows per page and count
  // 20, rows 4 to 10 are drawn.
  const int last = std::min(g.count, g.top + g.rowsPerPage + 1);
  for (int i = g.top; i < last; ++i) {
    const int top = g.list.top + (i - g.top) * g.rowHeight;
    PaintRow(dc, rows, i, gdi::Rect{g.list.left, top, g.list.right, top + g.rowHeight});
  }
  const int bottom = g.list.top + (last - g.top) * g.rowHeight;
  // The space below the last row is filled with the background colour.
  if (bottom < g.list.bottom)
    dc.FillRect({g.list.left, bottom, g.list.right, g.list.bottom}, res.Colour(u"List.Bkgd"));
}

// CContactListPainter: lays out and paints the Contacts view: the picture
// strip (top, or left on a landscape screen), then two-line contact rows
// (name with category icons; the second line's text with its short label),
// the typed match drawn in inverse, and the empty-list text.
//
// Layout computes the geometry once (row height, areas, first visible row);
// Paint and the hit tests only read it.
//
// LOCK DISCIPLINE: plain data for one thread at a time; the Contacts view
// keeps it under its DataLock() together with the rows it paints.
#pragma once

#include <string>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "views/ContactRows.h"

struct CViewResources;
class CContactPictureStrip;

struct ContactListStyle {
  plat::gdi::FontPtr nameFont;
  plat::gdi::FontPtr infoFont;
  std::u16string emptyText;    // nothing typed
  std::u16string noMatchText;  // a sequence is typed
};

// The style the settings ask for ("Contacts.TextSize", "Contacts.TextBold").
ContactListStyle ContactListStyleFrom(const CViewResources& res);

struct ContactListGeometry {
  plat::gdi::Rect client{};
  plat::gdi::Rect list{};
  plat::gdi::Rect strip{};  // empty when the strip is hidden
  bool stripVertical = false;
  int rowHeight = 0;
  int rowsPerPage = 0;
  int count = 0;  // rows shown
  int top = 0;    // first visible row
};

class CContactListPainter {
 public:
  explicit CContactListPainter(const CViewResources* res);

  void SetStyle(ContactListStyle style);
  const ContactListStyle& Style() const { return style_; }
  // The string ids of the smart-search fields' labels.
  void SetExtraLabels(const std::uint32_t (&labelIds)[kContactExtraFields]);

  // Lays the view out for `count` rows in the client area; the strip takes
  // its room when stripPictures > 0 (landscape: at the left). Keeps the
  // selection (clamped) visible.
  void Layout(const plat::gdi::Rect& client, int count, int stripPictures);
  const ContactListGeometry& Geometry() const { return geometry_; }
  bool LaidOut() const { return laidOut_; }

  int Selected() const { return selected_; }
  void Select(int index);
  void Scroll(int firstRow);

  // The row under a point (-1), and whether the point is on its second line.
  int HitTest(int x, int y, bool* onDetail = nullptr) const;

  void Paint(plat::gdi::Dc& dc, const CContactRows& rows, const CContactPictureStrip* strip,
             bool stripFocused) const;
  // One row into its rectangle.
  void PaintRow(plat::gdi::Dc& dc, const CContactRows& rows, int index, const plat::gdi::Rect& rect) const;

 private:
  void KeepSelectionVisible();
  std::u16string Label(const ContactRow& row, const ContactMatch& match) const;

  const CViewResources* res_;
  ContactListStyle style_;
  ContactListGeometry geometry_;
  std::uint32_t labelIds_[kContactExtraFields] = {0, 0, 0};
  int selected_ = 0;
  bool laidOut_ = false;
};

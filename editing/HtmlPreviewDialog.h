// CHtmlPreviewDialog: the HTML viewer with the preview's appearance (colours,
// face, size, weights, background pictures), its style sheets and the link
// finder. CHtmlApptPreview and CHtmlTaskPreview (HtmlItemPreview.h) write the
// pages with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editing/HtmlViewer.h"

// Colours are colour references 0x00BBGGRR.
struct PreviewAppearance {
  int size = 8;  // points
  std::u16string face = u"Tahoma";
  bool headersBold = false;
  bool textBold = false;
  bool subjectNormal = false;
  std::u16string backgroundImage;  // device path, empty for none
  bool tile = false;
  std::u16string notesImage;  // device path, empty for none
  std::uint32_t background = 0xFFFFFF;
  std::uint32_t headers = 0xFF0000;
  std::uint32_t text = 0x000000;
  std::uint32_t links = 0xFF0000;
};

// A colour reference as 0xRRGGBB.
std::uint32_t HtmlColour(std::uint32_t colourRef);

class CHtmlPreviewDialog : public CHtmlViewer {
 public:
  static constexpr std::uint32_t kKeepColour = 0xFFFFFFFFu;

  CHtmlPreviewDialog() = default;
  ~CHtmlPreviewDialog() override = default;

  // A size below 1 becomes 8; an empty face "Tahoma"; a colour of
  // kKeepColour keeps the one set before.
  void SetAppearance(int size, std::u16string_view face, bool headersBold, bool textBold, bool subjectNormal,
                     std::u16string_view backgroundImage, bool tile, std::u16string_view notesImage,
                     std::uint32_t background, std::uint32_t headers, std::uint32_t text,
                     std::uint32_t links);
  void SetAppearance(const PreviewAppearance& a);
  const PreviewAppearance& Appearance() const { return look_; }

  // The plain text as HTML: escaped, links made, line breaks as "<br />" with
  // withBreaks. found gets the kinds of link found. Returns whether the text
  // was handled (a failing finder is logged and the text only escaped).
  bool Linkify(std::u16string& text, bool withBreaks, int* found = nullptr) const;
  // The kinds of link a text holds (phone numbers only with a phone).
  int DetectLinks(std::u16string_view text) const;

  // The style sheet of an appointment page (with the background's repeat and
  // size) or of a task page.
  std::u16string StyleSheet(bool appointment) const;

 protected:
  PreviewAppearance look_;
};

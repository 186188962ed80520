// Platform-internal: litehtml's drawing and measuring callbacks, answered
// through the gdi facility (a gdi::Dc is the drawing handle) and the image
// facility. One container serves one page.
#pragma once

#include <litehtml/litehtml.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"

namespace plat::html {

class Container : public litehtml::document_container {
 public:
  Container();
  ~Container();

  // The viewport the page is laid out in (pixels) and the screen's dots per inch.
  void SetViewport(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void SetDpi(int dpi) { dpi_ = dpi > 0 ? dpi : 96; }
  void SetClearType(bool on) { clearType_ = on; }
  void SetShrinkImages(bool on) { shrinkImages_ = on; }
  // The target of the link clicked last (empty when none); taking it clears it.
  std::string TakeClickedLink();
  // The Dc a draw of the page goes to (clips are set on it); null after the draw.
  void SetDrawingDc(gdi::Dc* dc) {
    dc_ = dc;
    clipDepths_.clear();
  }
  // Forgets loaded pictures and fonts of an earlier page.
  void Reset();

  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                 litehtml::font_style italic, unsigned int decoration,
                                 litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr font) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override;
  const litehtml::tchar_t* get_default_font_name() const override;
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                  bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                      litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                    const litehtml::position& draw_pos, bool root) override;
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool valid_x,
                bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag,
                                                    const litehtml::string_map& attributes,
                                                    const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
  // Words break at blanks, around each CJK ideograph, and after "/", "?", "&"
  // "=" and "@" so that long addresses wrap on a narrow screen, and after
  // every kLongWordChars characters of a run without any of these. A single
  // blank after a word is laid out with the word.
  static constexpr std::size_t kLongWordChars = 40;
  void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                  const std::function<void(const litehtml::tchar_t*)>& on_space) override;

 private:
  struct Picture {
    bool loaded = false;
    gdi::Bitmap bitmap;  // invalid when the file is missing or cannot be decoded
  };
  Picture& PictureFor(const std::string& src);
  const gdi::Font* FontOf(litehtml::uint_ptr font) const;

  int width_ = 240;
  int height_ = 320;
  int dpi_ = 96;
  bool clearType_ = false;
  bool shrinkImages_ = false;
  std::vector<gdi::FontPtr> fonts_;  // handle = index + 1
  // Widths of the words measured, per font (a page repeats its words).
  std::vector<std::unordered_map<std::string, int>> widths_;
  std::map<std::string, Picture> pictures_;
  std::vector<int> clipDepths_;  // Save depths of the clips set
  gdi::Dc* dc_ = nullptr;
  std::string clicked_;
  std::string defaultFace_ = "Tahoma";
};

// The shared litehtml context with the page defaults loaded (made once).
litehtml::context& SharedContext();

}  // namespace plat::html

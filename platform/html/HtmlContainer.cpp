/*
 * Implements the drawing and measuring callbacks litehtml asks of a document container, on top of
 * the program's gdi Dc, fonts and text measuring. Fonts are handed to litehtml as 1-based indices
 * into fonts_, with a per-font cache of measured widths in widths_ at the same index; pictures are
 * decoded once per source into pictures_. Clipping pushes saved Dc states onto clipDepths_, which
 * set_clip and del_clip keep paired. Reset clears pictures, clip states and the pending click, but
 * keeps fonts since litehtml holds their handles.
 */
#include "platform/html/HtmlContainer.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string_view>

#include "platform/html/MasterStyle.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/Picture.h"
#include "platform/text/Utf.h"

namespace plat::html {

namespace {

gdi::ColorRef ToColorRef(const litehtml::web_color& c) { return gdi::Rgb(c.red, c.green, c.blue); }

gdi::Rect ToRect(const litehtml::position& p) { return gdi::Rect::FromSize(p.x, p.y, p.width, p.height); }

std::string Trim(std::string s) {
  // Quotes are trimmed along with blanks so a quoted CSS face such as "'Foo Bar'" becomes Foo Bar.
  const char* blanks = " \t\r\n\"'";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

// The face to ask the font facility for: the first name of a CSS face list,
// with the generic families named by a face the facility maps.
std::u16string FaceOf(const char* list, const std::string& fallback) {
  std::string names = list ? list : "";
  // Only the first entry of the list is used: "\"Foo Bar\", serif" asks for Foo Bar, and the rest
  // is never tried.
  std::string first = Trim(names.substr(0, names.find(',')));
  std::string lower = first;
  // The generic names are compared case-insensitively, so "Sans-Serif" maps like "sans-serif".
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (first.empty() || lower == "sans-serif")
    first = fallback;
  else if (lower == "monospace")
    first = "Courier New";
  else if (lower == "serif")
    first = "Times New Roman";
  return FromUtf8(first);
}

// The device path of a picture source: "file://" taken off; other schemes
// are not read.
bool DevicePathOf(const std::string& src, std::u16string& out) {
  std::string path = src;
  const std::string scheme = "file://";
  if (path.compare(0, scheme.size(), scheme) == 0) {
    path.erase(0, scheme.size());
  } else if (path.find("://") != std::string::npos) {
    return false;
  }
  if (path.empty()) return false;
  out = FromUtf8(path);
  return true;
}

}  // namespace

litehtml::context& SharedContext() {
  // Built once on first use, with the master style sheet loaded, and never deleted, so it outlives
  // every document using it; the static local makes the first call's construction thread-safe.
  static litehtml::context* context = [] {
    auto* c = new litehtml::context;
    c->load_master_stylesheet(kMasterStyle);
    return c;
  }();
  return *context;
}

Container::Container() = default;
Container::~Container() = default;

std::string Container::TakeClickedLink() {
  std::string out;
  out.swap(clicked_);
  return out;
}

void Container::Reset() {
  pictures_.clear();
  clipDepths_.clear();
  clicked_.clear();
}

const gdi::Font* Container::FontOf(litehtml::uint_ptr font) const {
  const auto index = static_cast<std::size_t>(font);
  // Handle 0 and handles past the end give no font; a deleted font's slot holds null, which is
  // returned too.
  if (index == 0 || index > fonts_.size()) return nullptr;
  return fonts_[index - 1].get();
}

litehtml::uint_ptr Container::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                          litehtml::font_style italic, unsigned int decoration,
                                          litehtml::font_metrics* fm) {
  gdi::FontDesc desc;
  // The size is kept at least 1 before negation, so a zero or negative CSS size still yields a
  // usable font.
  desc.height = -std::max(1, size);
  desc.weight = weight > 0 ? weight : gdi::kFontWeightNormal;
  desc.italic = italic == litehtml::fontStyleItalic;
  desc.underline = (decoration & litehtml::font_decoration_underline) != 0;
  desc.strikeOut = (decoration & litehtml::font_decoration_linethrough) != 0;
  desc.quality = clearType_ ? gdi::kFontQualityClearType : gdi::kFontQualityAntialiased;
  desc.face = FaceOf(faceName, defaultFace_);
  gdi::FontPtr font = gdi::Font::Create(desc);
  // If the named face cannot be created, the empty face is tried once more before giving up.
  if (!font) {
    desc.face.clear();  // the system face
    font = gdi::Font::Create(desc);
  }
  // Returning 0 tells litehtml the font failed; 0 is never a valid handle because handles start at
  // 1.
  if (!font) return 0;
  if (fm) {
    const gdi::TextMetrics& m = font->Metrics();
    fm->ascent = m.ascent;
    fm->descent = m.descent;
    fm->height = m.height;
    // x_height is half the font's character height, at least 1.
    fm->x_height = std::max(1, font->CharHeight() / 2);
    // Blanks are drawn separately whenever they carry visible decoration or slant.
    fm->draw_spaces = desc.italic || desc.underline || desc.strikeOut;
  }
  fonts_.push_back(std::move(font));
  widths_.emplace_back();
  // The handle is the new size of fonts_, which is the slot's index plus one; widths_ grows
  // alongside so both share the index.
  return static_cast<litehtml::uint_ptr>(fonts_.size());
}

void Container::delete_font(litehtml::uint_ptr font) {
  const auto index = static_cast<std::size_t>(font);
  if (index > 0 && index <= fonts_.size()) {
    // The slot is emptied, not removed, so handles of later fonts keep pointing at their fonts.
    fonts_[index - 1].reset();
    widths_[index - 1].clear();
  }
}

int Container::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) {
  const gdi::Font* f = FontOf(font);
  if (!f || !text) return 0;
  // FontOf has checked the handle, so the matching widths_ slot exists.
  auto& known = widths_[static_cast<std::size_t>(font) - 1];
  if (auto it = known.find(text); it != known.end()) return it->second;
  const int width = gdi::MeasureText(*f, FromUtf8(text)).cx;
  // Each font's cache stops growing at 4096 entries; later texts are measured each time instead of
  // being stored.
  if (known.size() < 4096) known.emplace(text, width);
  return width;
}

void Container::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                          litehtml::web_color color, const litehtml::position& pos) {
  auto* dc = reinterpret_cast<gdi::Dc*>(hdc);
  const auto index = static_cast<std::size_t>(font);
  if (!dc || !text || index == 0 || index > fonts_.size() || !fonts_[index - 1]) return;
  const gdi::FontPtr& f = fonts_[index - 1];
  dc->SelectFont(f);
  dc->SetTextColor(ToColorRef(color));
  dc->SetBkMode(gdi::BkMode::Transparent);
  const gdi::TextMetrics& m = f->Metrics();
  // The text is placed so that its cell ends at the bottom of pos: bottom minus descent gives the
  // baseline, and minus ascent its top.
  dc->TextOut(pos.x, pos.bottom() - m.descent - m.ascent, FromUtf8(text));
}

// Rounds to the nearest pixel: 9 points at 96 dpi is (864 + 36) / 72 = 12, at 120 dpi (1080 + 36)
// / 72 = 15.
int Container::pt_to_px(int pt) const { return (pt * dpi_ + 36) / 72; }

int Container::get_default_font_size() const { return pt_to_px(9); }

const litehtml::tchar_t* Container::get_default_font_name() const { return defaultFace_.c_str(); }

void Container::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  auto* dc = reinterpret_cast<gdi::Dc*>(hdc);
  if (!dc || marker.pos.width <= 0) return;
  const gdi::ColorRef c = ToColorRef(marker.color);
  const gdi::Rect r = ToRect(marker.pos);
  // A circle marker is drawn as a framed square; every other marker type is a filled square.
  if (marker.marker_type == litehtml::list_style_type_circle) {
    dc->FrameRect(r, c);
  } else {
    dc->FillRect(r, c);
  }
}

Container::Picture& Container::PictureFor(const std::string& src) {
  // The entry is created on the first request for a source; loaded is set before decoding so a
  // failing source is tried only once and keeps an invalid bitmap.
  Picture& p = pictures_[src];
  if (p.loaded) return p;
  p.loaded = true;
  std::u16string path;
  imaging::ArgbImage image;
  if (DevicePathOf(src, path) && imaging::DecodePictureFile(path, image))
    p.bitmap = imaging::ToArgbBitmap(image);
  return p;
}

void Container::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t*, bool) {
  if (src) PictureFor(src);
}

void Container::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) {
  sz.width = sz.height = 0;
  if (!src) return;
  const Picture& p = PictureFor(src);
  if (!p.bitmap.Valid()) return;
  sz.width = p.bitmap.Width();
  sz.height = p.bitmap.Height();
  // Shrinking keeps the aspect ratio: 1200 x 800 in a 600-pixel view becomes 600 x 400; the
  // product is taken in long long so large pictures cannot overflow, and the height stays at least
  // 1.
  if (shrinkImages_ && width_ > 0 && sz.width > width_) {
    sz.height = std::max(1, static_cast<int>(static_cast<long long>(sz.height) * width_ / sz.width));
    sz.width = width_;
  }
}

void Container::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  auto* dc = reinterpret_cast<gdi::Dc*>(hdc);
  if (!dc) return;
  const gdi::Rect clip = ToRect(bg.clip_box);
  // The colour is painted only when its alpha is not zero, over the whole clip box.
  if (bg.color.alpha > 0) dc->FillRect(clip, ToColorRef(bg.color));
  if (bg.image.empty()) return;
  const Picture& p = PictureFor(bg.image);
  if (!p.bitmap.Valid() || bg.image_size.width <= 0 || bg.image_size.height <= 0) return;
  // The clip is narrowed to the box only for the picture and restored before returning.
  const int depth = dc->Save();
  dc->IntersectClip(clip);
  const int w = bg.image_size.width, h = bg.image_size.height;
  const gdi::Rect source{0, 0, p.bitmap.Width(), p.bitmap.Height()};
  auto draw = [&](int x, int y) {
    const gdi::Rect target = gdi::Rect::FromSize(x, y, w, h);
    // A picture drawn at its own size is copied directly; any other size is stretched from the
    // whole source.
    if (w == source.right && h == source.bottom)
      dc->Blit(target, p.bitmap, 0, 0);
    else
      dc->StretchBlit(target, p.bitmap, source);
  };
  const int x0 = bg.position_x, y0 = bg.position_y;
  const bool repeatX =
      bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
  const bool repeatY =
      bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
  // Tiles start left of and above the clip so that they line up with the origin.
  int startX = x0, startY = y0;
  // With x0 = 25, w = 10 and clip.left = 0 the start steps 25, 15, 5, -5, so tiles cover the left
  // edge and still line up with the origin.
  if (repeatX)
    while (startX > clip.left) startX -= w;
  if (repeatY)
    while (startY > clip.top) startY -= h;
  // Without repeating on an axis the condition holds only at the start, so the picture is drawn
  // once along it.
  for (int y = startY; repeatY ? y < clip.bottom : y == startY; y += h) {
    for (int x = startX; repeatX ? x < clip.right : x == startX; x += w) draw(x, y);
  }
  dc->Restore(depth);
}

void Container::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                             const litehtml::position& pos, bool) {
  auto* dc = reinterpret_cast<gdi::Dc*>(hdc);
  if (!dc) return;
  auto visible = [](const litehtml::border& b) {
    return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
  };
  const gdi::Rect r = ToRect(pos);
  // Each side is a solid strip whatever its style; top and bottom span the full width and left and
  // right the full height, so at the corners the later side paints over the earlier.
  if (visible(borders.top))
    dc->FillRect(gdi::Rect{r.left, r.top, r.right, r.top + borders.top.width}, ToColorRef(borders.top.color));
  if (visible(borders.bottom))
    dc->FillRect(gdi::Rect{r.left, r.bottom - borders.bottom.width, r.right, r.bottom},
                 ToColorRef(borders.bottom.color));
  if (visible(borders.left))
    dc->FillRect(gdi::Rect{r.left, r.top, r.left + borders.left.width, r.bottom},
                 ToColorRef(borders.left.color));
  if (visible(borders.right))
    dc->FillRect(gdi::Rect{r.right - borders.right.width, r.top, r.right, r.bottom},
                 ToColorRef(borders.right.color));
}

void Container::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) {
  // The link is only stored; the caller collects it with TakeClickedLink, which also clears it.
  clicked_ = url ? url : "";
}

void Container::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  if (text.empty()) return;
  std::u16string t = FromUtf8(text);
  // Only ASCII letters change case; other characters stay as they are.
  auto upper = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
  auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
  if (tt == litehtml::text_transform_uppercase) {
    for (char16_t& c : t) c = upper(c);
  } else if (tt == litehtml::text_transform_lowercase) {
    for (char16_t& c : t) c = lower(c);
  } else if (tt == litehtml::text_transform_capitalize) {
    // Capitalize changes only the first code unit of the whole text, not the start of each word.
    t[0] = upper(t[0]);
  }
  text = ToUtf8(t);
}

// Pages bring their style sheets along; nothing is fetched.
void Container::import_css(litehtml::tstring& text, const litehtml::tstring&, litehtml::tstring&) {
  text.clear();
}

void Container::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool valid_x,
                         bool valid_y) {
  if (!dc_) return;
  // The saved depth is recorded so del_clip can return to exactly the state before this clip.
  const int depth = dc_->Save();
  clipDepths_.push_back(depth);
  gdi::Rect r = ToRect(pos);
  // An axis litehtml marks as not valid is opened to plus or minus 2^28, so only the other axis
  // clips.
  if (!valid_x) r.left = -(1 << 28), r.right = 1 << 28;
  if (!valid_y) r.top = -(1 << 28), r.bottom = 1 << 28;
  dc_->IntersectClip(r);
}

void Container::del_clip() {
  // Without a matching set_clip there is nothing to restore.
  if (clipDepths_.empty()) return;
  if (dc_) dc_->Restore(clipDepths_.back());
  clipDepths_.pop_back();
}

void Container::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(0, 0, width_, height_);
}

std::shared_ptr<litehtml::element> Container::create_element(const litehtml::tchar_t*,
                                                             const litehtml::string_map&,
                                                             const std::shared_ptr<litehtml::document>&) {
  // No element of its own is created for any tag.
  return nullptr;
}

void Container::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  media.width = media.device_width = width_;
  media.height = media.device_height = height_;
  // Colour is reported as 8 bits per component with 256 palette entries, and the resolution as the
  // container's dpi.
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  media.resolution = dpi_;
}

void Container::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "en";
  culture.clear();
}

void Container::split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                           const std::function<void(const litehtml::tchar_t*)>& on_space) {
  if (!text) return;
  std::string word;
  std::size_t wordChars = 0;
  auto flush = [&] {
    if (!word.empty()) on_word(word.c_str());
    word.clear();
    wordChars = 0;
  };
  const std::string_view all(text);
  for (std::size_t i = 0; i < all.size();) {
    const unsigned char c = static_cast<unsigned char>(all[i]);
    // The byte length of a character is read from its lead byte: below 0x80 one, below 0xE0 two,
    // below 0xF0 three, else four.
    const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const std::string_view unit = all.substr(i, length);
    i += length;
    // A blank after a word goes with the word (half as many pieces to lay out).
    if (c == ' ' && !word.empty() && word.back() != ' ') {
      word += ' ';
      flush();
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      flush();
      const std::string blank(unit);
      on_space(blank.c_str());
      continue;
    }
    // The ideographs of the CJK block (U+4E00..U+9FCC) are words of their own.
    if (length == 3 && c >= 0xE4 && c <= 0xE9) {
      flush();
      word = std::string(unit);
      flush();
      continue;
    }
    word.append(unit);
    // A very long run without blanks (a pasted blob, a line of 500,000
    // characters) is laid out in pieces, so it wraps like text instead of
    // running off as one word wider than any drawing can hold.
    if (++wordChars >= kLongWordChars || c == '/' || c == '?' || c == '&' || c == '=' || c == '@') flush();
  }
  // Whatever is left after the last character is passed on as the final word.
  flush();
}

}  // namespace plat::html

/*
 * Builds Pango-backed Font objects with whole-pixel metrics from font descriptions, and maps face
 * names to families that fontconfig reports. Font::Create first looks in a process-wide cache of
 * weak pointers keyed by the raw description. On a miss, FontFactory::Make normalises the
 * description, resolves the face through ResolveFace and the sorted fontconfig catalogue, and
 * measures with the calling thread's Pango context. Each thread builds its own ThreadPango on its
 * first call to detail::ThreadContext, after fontconfig has been initialised once.
 */
#include "platform/gdi/Font.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/gdi/CairoAccess.h"
#include "platform/text/Utf.h"

namespace plat::gdi {
namespace {

constexpr const char* kDefaultFamily = "DejaVu Sans";
constexpr int kDefaultHeight = 12;
constexpr int kMaxFontHeight = 2000;

void InitFontconfigOnce() {
  static std::once_flag once;
  std::call_once(once, [] { FcInit(); });
}

// Only A-Z are folded, so bytes of non-ASCII UTF-8 characters stay as they are and such names
// compare case-sensitively.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Families fontconfig offers, in the order fontconfig lists them, read once.
const std::vector<std::string>& CatalogueUtf8() {
  static const std::vector<std::string> list = [] {
    InitFontconfigOnce();
    std::vector<std::string> names;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    if (set) {
      std::set<std::string> seen;
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        // A font may carry several family names; the first is its own.
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
          std::string name(reinterpret_cast<const char*>(family));
          if (seen.insert(name).second) names.push_back(name);
        }
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // The list is sorted by byte value, so fontconfig's own order is not kept; a family reported
    // by several fonts appears once.
    std::sort(names.begin(), names.end());
    return names;
  }();
  return list;
}

// One font map per thread and two contexts on it: greyscale antialiasing and
// the subpixel ("ClearType") rendering that fonts of that quality ask for.
// Both hint metrics the same way, so measuring does not depend on the quality.
struct ThreadPango {
  PangoFontMap* map = nullptr;
  PangoContext* contexts[2] = {nullptr, nullptr};
  ThreadPango() {
    InitFontconfigOnce();
    map = pango_cairo_font_map_new();
    for (int i = 0; i < 2; ++i) {
      contexts[i] = pango_font_map_create_context(map);
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
      cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
      cairo_font_options_set_antialias(options, i ? CAIRO_ANTIALIAS_SUBPIXEL : CAIRO_ANTIALIAS_GRAY);
      if (i) cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_RGB);
      pango_cairo_context_set_font_options(contexts[i], options);
      cairo_font_options_destroy(options);
      pango_context_set_language(contexts[i], pango_language_from_string("en"));
    }
  }
  ~ThreadPango() {
    for (PangoContext* c : contexts)
      if (c) g_object_unref(c);
    if (map) g_object_unref(map);
  }
};

using CacheKey = std::tuple<int, int, bool, bool, bool, int, std::u16string>;

// Entries hold weak_ptr, so the cache never keeps a font alive; an entry whose font was released
// stays until a sweep in Font::Create or until its key is stored again.
struct FontCache {
  std::mutex mutex;
  std::map<CacheKey, std::weak_ptr<const Font>> fonts;
};
FontCache& Cache() {
  static FontCache* cache = new FontCache();  // outlives every thread's fonts
  return *cache;
}

// Converts Pango units to pixels, rounding half away from zero, e.g. 12800 / 1024 = 12.5 gives 13.
int RoundPango(int units) { return static_cast<int>(std::lround(units / double(PANGO_SCALE))); }

}  // namespace

Font::Impl::~Impl() {
  if (desc) pango_font_description_free(desc);
}

Font::Font() = default;
Font::~Font() = default;

std::u16string SystemFontFace() { return u"DejaVu Sans"; }

FontDesc SystemFontDesc(int dpiY) {
  FontDesc d;
  // Nine points as a negative character height, truncated: 96 dpi gives -(864 / 72) = -12, 120 dpi
  // gives -(1080 / 72) = -15.
  d.height = -(dpiY * 9 / 72);
  d.weight = kFontWeightNormal;
  d.face = SystemFontFace();
  return d;
}

std::string ResolveFace(const std::u16string& face) {
  std::string name = ToUtf8(face);
  // Blanks around the name mean nothing.
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  // Lookups below are case-insensitive for ASCII only, and trimming removes spaces but not tabs.
  const std::string lower = LowerAscii(name);
  if (lower.empty() || lower == "system") return kDefaultFamily;
  // Faces of the device platform and common faces, mapped to installed families.
  static const std::pair<const char*, const char*> kMap[] = {
      {"tahoma", "DejaVu Sans"},       {"segoe", "DejaVu Sans"},
      {"arial", "DejaVu Sans"},        {"helvetica", "DejaVu Sans"},
      {"verdana", "DejaVu Sans"},      {"courier", "DejaVu Sans Mono"},
      {"lucida console", "DejaVu Sans Mono"}, {"monospace", "DejaVu Sans Mono"},
      {"times", "DejaVu Serif"},       {"georgia", "DejaVu Serif"},
      {"serif", "DejaVu Serif"},       {"sans", "DejaVu Sans"},
  };

  // An installed family wins over the table, matched case-insensitively and returned in
  // fontconfig's spelling, e.g. "dejavu serif" gives "DejaVu Serif".
  for (const std::string& family : CatalogueUtf8())
    if (LowerAscii(family) == lower) return family;
  // Next, the first table key that starts the lowered name decides: "Segoe UI" starts with "segoe"
  // and gives DejaVu Sans, and "Courier New" gives DejaVu Sans Mono.
  for (const auto& [prefix, family] : kMap)
    if (lower.rfind(prefix, 0) == 0) return family;
  return kDefaultFamily;
}

std::vector<std::u16string> InstalledFontFamilies() {
  std::vector<std::u16string> out;
  for (const std::string& name : CatalogueUtf8()) out.push_back(FromUtf8(name));
  return out;
}

struct FontFactory {
  static std::shared_ptr<Font> Make(const FontDesc& in) {
    FontDesc d = in;
    // A weight of 0 or below means normal, and any other weight is clamped to 100..1000, so 1200
    // becomes 1000.
    if (d.weight <= 0) d.weight = kFontWeightNormal;
    d.weight = std::clamp(d.weight, 100, 1000);
    if (d.face.empty()) d.face = SystemFontFace();
    if (d.height < -kMaxFontHeight || d.height > kMaxFontHeight) return nullptr;

    std::shared_ptr<Font> font(new Font());
    font->desc_ = d;
    font->family_ = ResolveFace(d.face);
    font->impl_ = std::make_unique<Font::Impl>();
    PangoFontDescription* pd = pango_font_description_new();
    font->impl_->desc = pd;
    pango_font_description_set_family(pd, font->family_.c_str());
    pango_font_description_set_weight(pd, static_cast<PangoWeight>(d.weight));
    pango_font_description_set_style(pd, d.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

    PangoContext* ctx = detail::ThreadContext();
    // metricsAt sets the absolute size to em pixels and reads the rounded ascent and descent; when
    // keep is given, the metrics object passes to the caller, who must unref it.
    auto metricsAt = [&](int em, int& ascent, int& descent, PangoFontMetrics** keep) {
      pango_font_description_set_absolute_size(pd, em * PANGO_SCALE);
      PangoFontMetrics* fm = pango_context_get_metrics(ctx, pd, nullptr);
      if (!fm) return false;
      ascent = RoundPango(pango_font_metrics_get_ascent(fm));
      descent = RoundPango(pango_font_metrics_get_descent(fm));
      if (keep) *keep = fm;
      else pango_font_metrics_unref(fm);
      return true;
    };

    // A negative height is the em itself and 0 gives 12; a positive height is a wanted cell
    // height, used first as a trial em.
    int em = d.height < 0 ? -d.height : (d.height == 0 ? kDefaultHeight : d.height);
    int ascent = 0, descent = 0;
    if (d.height > 0) {
      // Cell height asked for: scale the character height so ascent + descent fits.
      if (!metricsAt(em, ascent, descent, nullptr) || ascent + descent <= 0) return nullptr;
      // Scales the trial em by wanted over measured cell height: height 20 measuring 19 + 5 = 24
      // gives lround(20 * 20 / 24) = 17, and measuring again at 17 may give a cell slightly off
      // 20.
      em = std::max(1, static_cast<int>(std::lround(double(d.height) * em / (ascent + descent))));
    }
    em = std::max(em, 1);
    PangoFontMetrics* fm = nullptr;
    if (!metricsAt(em, ascent, descent, &fm)) return nullptr;

    TextMetrics& m = font->metrics_;
    m.ascent = ascent;
    m.descent = descent;
    m.height = ascent + descent;
    // The cell beyond the em: cell 20 with em 17 gives 3, and tighter metrics clamp to 0.
    m.internalLeading = std::max(0, m.height - em);
    const int lineHeight = RoundPango(pango_font_metrics_get_height(fm));
    // The extra gap between Pango's line height and the cell, or zero when the line height is no
    // larger.
    m.externalLeading = std::max(0, lineHeight - m.height);
    m.aveCharWidth = std::max(1, RoundPango(pango_font_metrics_get_approximate_char_width(fm)));
    m.weight = d.weight;
    pango_font_metrics_unref(fm);
    font->charHeight_ = em;

    // The widest capital gives a fair maximum character width.
    PangoLayout* layout = pango_layout_new(ctx);
    pango_layout_set_font_description(layout, pd);
    pango_layout_set_text(layout, "W", -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    m.maxCharWidth = std::max(w, m.aveCharWidth);
    return font;
  }
};

FontPtr Font::Create(const FontDesc& desc) {
  // The key is the description as given, not as Make normalises it, so weight 0 and weight 400 get
  // separate entries holding equal fonts.
  CacheKey key{desc.height, desc.weight, desc.italic, desc.underline, desc.strikeOut,
               desc.quality, desc.face};
  FontCache& cache = Cache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto it = cache.fonts.find(key);
    if (it != cache.fonts.end())
      if (FontPtr f = it->second.lock()) return f;
  }
  // Made outside the lock (it takes the longest); a race makes two equal fonts,
  // which is harmless.
  std::shared_ptr<Font> made = FontFactory::Make(desc);
  if (!made) return nullptr;
  std::lock_guard<std::mutex> lock(cache.mutex);
  // Past 512 keys, each insert sweeps out entries whose fonts are gone; live entries stay, so the
  // map can remain above 512.
  if (cache.fonts.size() > 512) {
    for (auto it = cache.fonts.begin(); it != cache.fonts.end();)
      it = it->second.expired() ? cache.fonts.erase(it) : std::next(it);
  }
  cache.fonts[key] = made;
  return made;
}

namespace detail {

PangoContext* ThreadContext(bool clearType) {
  // Built on the first call in each thread and destroyed at that thread's exit, which releases its
  // contexts and font map; clearType picks the subpixel context.
  thread_local ThreadPango pango;
  return pango.contexts[clearType ? 1 : 0];
}

}  // namespace detail
}  // namespace plat::gdi

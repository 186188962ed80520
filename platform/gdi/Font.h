// Fonts: created from a description, immutable afterwards, shared between
// threads by FontPtr.
//
// A description follows the program's habits: the height in pixels is
// negative for the character (em) height, as the program computes
// -(dpi * points / 72), and positive for the cell height (ascent + descent);
// 0 asks for the default of 12 pixels. Face names the program uses
// ("Tahoma", "Segoe UI", "Courier New", ...) map to installed families
// (DejaVu Sans by default, DejaVu Sans Mono for fixed-pitch faces, DejaVu
// Serif for serif faces); a face that fontconfig knows is used as it is.
//
// Threads: Font objects are immutable and may be used from any thread; the
// creation and the font catalogue are internally locked. Each thread gets its
// own Pango context for measuring and drawing.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace plat::gdi {

constexpr int kFontWeightNormal = 400;
constexpr int kFontWeightBold = 700;

// Rendering quality (values as the program states them).
constexpr int kFontQualityDefault = 0;
constexpr int kFontQualityAntialiased = 4;
constexpr int kFontQualityClearType = 6;

struct FontDesc {
  int height = 0;        // pixels; negative = character height, positive = cell height
  int weight = kFontWeightNormal;  // 100..900; 0 = normal
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int quality = kFontQualityDefault;
  std::u16string face;   // empty = the system face
  friend bool operator==(const FontDesc&, const FontDesc&) = default;
};

// Metrics in whole pixels. height = ascent + descent; internalLeading =
// height - character height; externalLeading = extra line gap the face asks
// for. Line height as the program counts it is height + externalLeading.
struct TextMetrics {
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = 0;
};

class Font;
using FontPtr = std::shared_ptr<const Font>;

class Font {
 public:
  // A font for the description, or null when none can be made. Equal
  // descriptions may share one object.
  static FontPtr Create(const FontDesc& desc);

  const FontDesc& Desc() const { return desc_; }
  const TextMetrics& Metrics() const { return metrics_; }
  // The installed family this font really uses ("DejaVu Sans").
  const std::string& Family() const { return family_; }
  // Character (em) height in pixels.
  int CharHeight() const { return charHeight_; }

  // Platform-internal (see CairoAccess.h).
  struct Impl;
  const Impl* impl() const { return impl_.get(); }

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

 private:
  Font();
  friend struct FontFactory;
  FontDesc desc_;
  TextMetrics metrics_;
  std::string family_;
  int charHeight_ = 0;
  std::unique_ptr<Impl> impl_;
};

// The system font's face name (the interface font face) and description at a
// vertical resolution: 9 points, normal weight.
std::u16string SystemFontFace();
FontDesc SystemFontDesc(int dpiY);

// The installed family a face name maps to (UTF-8, as fontconfig names it).
std::string ResolveFace(const std::u16string& face);

// Names of the installed font families, sorted and without duplicates.
std::vector<std::u16string> InstalledFontFamilies();

}  // namespace plat::gdi

/*
 * Keeps per font set a table of fonts indexed by point size minus 4 and by mapped style, each made
 * on first request while the set's mutex is held. SetFace and SetClearType do not rebuild
 * anything; they only mark the held entries stale. The next GetFont of a stale entry drops the old
 * font and makes a new one with the current face and quality. TitleFont is built once from the
 * system font description and kept. The device facts come from the device profile unless they have
 * been pinned. The two sets and the font list are separate function-local statics.
 */
#include "base/FontSet.h"

#include <algorithm>

#include "platform/device/Device.h"
#include "platform/text/Utf.h"

namespace {

struct StyleInfo {
  int weight;
  bool italic;
  bool strikeOut;
  bool underline;
};

// Gives the weight, italic, strike-out and underline of each style index after MapStyle. For
// example, 5 is bold italic and 8 is normal weight underlined.
constexpr StyleInfo kStyles[CFontSet::kStyleCount] = {
    {400, false, false, false},  // 0
    {700, false, false, false},  // 1
    {400, true, false, false},   // 2
    {400, false, true, false},   // 3
    {400, true, true, false},    // 4
    {700, true, false, false},   // 5
    {700, false, true, false},   // 6
    {700, true, true, false},    // 7
    {400, false, false, true},   // 8
    {700, false, false, true},   // 9
};

void CopyFace(char16_t (&out)[CFontSet::kFaceCapacity], std::u16string_view name) {
  // Copies at most kFaceCapacity - 1 (31) characters and always writes the terminator, so a longer
  // name is cut.
  const std::size_t n = std::min(name.size(), static_cast<std::size_t>(CFontSet::kFaceCapacity - 1));
  std::copy_n(name.data(), n, out);
  out[n] = 0;
}

bool IsEastAsian(std::uint16_t langId) {
  // The mask keeps the low ten bits, which hold the primary language; the sublanguage bits above
  // them are ignored.
  const int primary = langId & 0x3FF;
  return primary == 0x04 || primary == 0x11 || primary == 0x12;  // Chinese, Japanese, Korean
}

}  // namespace

CFontSet::CFontSet() {
  CopyFace(face_, plat::gdi::SystemFontFace());
  CopyFace(systemFace_, plat::gdi::SystemFontFace());
}

CFontSet::~CFontSet() = default;

int CFontSet::MapStyle(int style, bool eastAsian) {
  // Under East Asian facts the bold styles 1, 5, 6 and 7 become their normal-weight forms 0, 2, 3
  // and 4; 9 is not remapped.
  if (eastAsian) {
    switch (style) {
      case 1: style = 0; break;
      case 5: style = 2; break;
      case 6: style = 3; break;
      case 7: style = 4; break;
      default: break;
    }
  }
  // Style 20 is mapped after the East Asian step, so it stays bold even there: MapStyle(20, true)
  // gives 1. Any other style outside 0 to 9 gives -1.
  if (style == kStyleAlwaysBold) style = 1;
  return (style >= 0 && style < kStyleCount) ? style : -1;
}

void CFontSet::SetDeviceFacts(std::optional<DeviceFacts> facts) {
  std::lock_guard<std::mutex> lock(mutex_);
  pinnedFacts_ = facts;
}

CFontSet::DeviceFacts CFontSet::Facts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return FactsLocked();
}

CFontSet::DeviceFacts CFontSet::FactsLocked() const {
  // The caller must hold mutex_. A resolution of zero or less in the profile falls back to 96.
  if (pinnedFacts_) return *pinnedFacts_;
  const plat::device::Profile& p = plat::device::Current();
  DeviceFacts f;
  f.dpiX = p.dpiX > 0 ? p.dpiX : 96;
  f.dpiY = p.dpiY > 0 ? p.dpiY : 96;
  f.eastAsian = IsEastAsian(p.userLanguage);
  f.smartphone = p.IsSmartphone();
  return f;
}

plat::gdi::FontPtr CFontSet::GetFont(int size, int style, int* lineHeight, int* fontHeight) {
  // The outs are zeroed before any early return, so a null result always comes with zero heights.
  if (lineHeight) *lineHeight = 0;
  if (fontHeight) *fontHeight = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  const DeviceFacts facts = FactsLocked();
  style = MapStyle(style, facts.eastAsian);
  // The style is checked after mapping, which is why 20 is accepted.
  if (size < kMinSize || size > kMaxSize || style < 0) return nullptr;
  // Row index: size 4 is row 0 and size 12 is row 8.
  Entry& e = entries_[size - kMinSize][style];
  if (e.stale) {
    e.font.reset();  // painters still holding it keep it alive
    e.stale = false;
  }
  if (!e.font) {
    plat::gdi::FontDesc d;
    // The negative height asks for the character height in pixels. At 96 dpi, size 9 gives 96*9/72
    // = 12, so -12; integer division drops any fraction.
    d.height = -(facts.dpiY * size / 72);
    d.weight = kStyles[style].weight;
    d.italic = kStyles[style].italic;
    d.strikeOut = kStyles[style].strikeOut;
    d.underline = kStyles[style].underline;
    d.face = face_;
    d.quality = clearType_ ? plat::gdi::kFontQualityClearType : plat::gdi::kFontQualityDefault;
    e.font = plat::gdi::Font::Create(d);
    // When Create fails, the entry stays empty and the next call tries again.
    if (e.font) {
      const plat::gdi::TextMetrics& m = e.font->Metrics();
      e.lineHeight = m.height + m.internalLeading + m.externalLeading;
      e.fontHeight = m.height;
    }
  }
  if (lineHeight) *lineHeight = e.font ? e.lineHeight : 0;
  if (fontHeight) *fontHeight = e.font ? e.fontHeight : 0;
  return e.font;
}

// Only entries that hold a font are marked; empty entries are built fresh anyway.
void CFontSet::MarkStaleLocked() {
  for (auto& row : entries_)
    for (Entry& e : row)
      if (e.font) e.stale = true;
}

void CFontSet::SetFace(const char16_t* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty name reads the system face again and marks every entry stale, even when nothing
  // changed.
  if (!name || !*name) {
    CopyFace(systemFace_, plat::gdi::SystemFontFace());
    CopyFace(face_, systemFace_);
    MarkStaleLocked();
    return;
  }
  std::u16string_view wanted(name);
  // The name is cut to the stored length before comparing, so a long name that matches the stored,
  // already cut face counts as the same face.
  wanted = wanted.substr(0, kFaceCapacity - 1);
  if (plat::EqualNoCase(wanted, face_)) return;
  CopyFace(face_, wanted);
  MarkStaleLocked();
}

void CFontSet::SetClearType(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (on == clearType_) return;
  clearType_ = on;
  MarkStaleLocked();
}

plat::gdi::FontPtr CFontSet::TitleFont(int* fontHeight, int* lineHeight) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Built once and never marked stale. If Create fails, the result is null and the next call tries
  // again.
  if (!titleFont_) {
    const DeviceFacts facts = FactsLocked();
    plat::gdi::FontDesc d = plat::gdi::SystemFontDesc(facts.dpiY);
    if (facts.eastAsian) {
      d.weight = plat::gdi::kFontWeightNormal;
      // Height is dpiY/8 rounded: 96 dpi gives 12.
      d.height = -static_cast<int>(facts.dpiY / 8.0 + 0.5);
    } else {
      d.weight = plat::gdi::kFontWeightBold;
      // At 96 dpi, outside a smartphone, 8.5 points gives 96*8.5/72 = 11.33, cut to 11; at 192
      // dpi, 8 points gives 21.
      const double points = facts.smartphone ? 10.0 : (facts.dpiX < 192 ? 8.5 : 8.0);
      d.height = -static_cast<int>(facts.dpiY * points / 72.0);
    }
    titleFont_ = plat::gdi::Font::Create(d);
    if (titleFont_) {
      const plat::gdi::TextMetrics& m = titleFont_->Metrics();
      titleHeight_ = m.height;
      titleLineHeight_ = m.height + m.internalLeading + m.externalLeading;
    }
  }
  if (fontHeight) *fontHeight = titleFont_ ? titleHeight_ : 0;
  if (lineHeight) *lineHeight = titleFont_ ? titleLineHeight_ : 0;
  return titleFont_;
}

CeString CFontSet::Face() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CeString(face_);
}

CeString CFontSet::SystemFace() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CeString(systemFace_);
}

bool CFontSet::ClearType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clearType_;
}

CFontList::CFontList() {
  for (const std::u16string& name : plat::gdi::InstalledFontFamilies()) names_.emplace_back(name);
}

// The pointer points into names_ and stays valid while the list lives, which is for the whole run
// for InstalledFontList.
const char16_t* CFontList::FontName(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return names_[static_cast<std::size_t>(index)].c_str();
}

// Each set is a separate static with its own mutex, cache and face.
CFontSet* ItemFontSet() {
  static CFontSet set;
  return &set;
}

CFontSet* InterfaceFontSet() {
  static CFontSet set;
  return &set;
}

CFontList* InstalledFontList() {
  static CFontList list;
  return &list;
}

// Shared fonts: the item and interface font sets and the installed font list.
//
// A font set caches one font per point size (4 to 12) and style (0 to 9),
// made on first use at the device's vertical resolution. The item set follows
// the user's font choice ("App.Font"), the interface set keeps the system face;
// both follow "App.Cleartype".
//
// Lock discipline: every set has one mutex over its entries, face and flags.
// GetFont and TitleFont take it for the lookup (and the creation of a missing
// or stale entry); SetFace and SetClearType take it to mark entries stale. The
// fonts handed out are shared (FontPtr): a paint thread that still draws with
// a font the set has since replaced keeps it alive until it lets go, so
// replacing a stale entry never pulls a font from under a painter.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "base/CeString.h"
#include "platform/gdi/Font.h"

class CFontSet {
 public:
  static constexpr int kMinSize = 4;
  static constexpr int kMaxSize = 12;
  static constexpr int kStyleCount = 10;
  static constexpr int kStyleAlwaysBold = 20;
  static constexpr int kFaceCapacity = 32;  // characters, terminator included

  // The device facts a set needs. By default they are read from the device
  // profile each time a font is made; tests may pin them.
  struct DeviceFacts {
    int dpiX = 96;
    int dpiY = 96;
    bool eastAsian = false;   // Chinese, Japanese or Korean user interface
    bool smartphone = false;
  };

  CFontSet();
  ~CFontSet();
  CFontSet(const CFontSet&) = delete;
  CFontSet& operator=(const CFontSet&) = delete;

  // The cached font of a point size and style; null when the size is outside
  // 4 to 12, the style is unknown, or the font cannot be made. The entry's line
  // height (height + internal + external leading) and font height come back
  // through the optional outs.
  plat::gdi::FontPtr GetFont(int size, int style, int* lineHeight = nullptr, int* fontHeight = nullptr);

  // Null or empty: the system face becomes face and system face. A name that
  // differs (without case) from the face becomes the face. Both mark every
  // cached font stale; the same name again changes nothing.
  void SetFace(const char16_t* name);
  // A change of the flag marks every cached font stale.
  void SetClearType(bool on);

  // The bold title font of dialogs and previews, made once; unaffected by
  // SetFace and SetClearType.
  plat::gdi::FontPtr TitleFont(int* fontHeight = nullptr, int* lineHeight = nullptr);

  CeString Face() const;
  CeString SystemFace() const;
  bool ClearType() const;

  // The style after the East Asian mapping (bold is not used there) and the
  // always-bold style 20; -1 for an unknown style.
  static int MapStyle(int style, bool eastAsian);

  // Pins the device facts (tests); nullopt returns to the device profile.
  void SetDeviceFacts(std::optional<DeviceFacts> facts);
  DeviceFacts Facts() const;

 private:
  struct Entry {
    plat::gdi::FontPtr font;
    bool stale = false;
    int lineHeight = 0;
    int fontHeight = 0;
  };
  DeviceFacts FactsLocked() const;
  void MarkStaleLocked();

  mutable std::mutex mutex_;
  Entry entries_[kMaxSize - kMinSize + 1][kStyleCount];
  char16_t face_[kFaceCapacity];
  char16_t systemFace_[kFaceCapacity];
  bool clearType_ = false;
  plat::gdi::FontPtr titleFont_;
  int titleLineHeight_ = 0;
  int titleHeight_ = 0;
  std::optional<DeviceFacts> pinnedFacts_;
};

// The names of the installed font families, read once.
class CFontList {
 public:
  CFontList();
  int Count() const { return static_cast<int>(names_.size()); }
  // The name at that index, or null.
  const char16_t* FontName(int index) const;

 private:
  std::vector<CeString> names_;
};

// The process-wide instances.
CFontSet* ItemFontSet();
CFontSet* InterfaceFontSet();
CFontList* InstalledFontList();

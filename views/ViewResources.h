// What the drawing code of the views reads: the settings, the colour scheme,
// the image cache, the category registry, the language texts and the screen
// resolution.
//
// The application fills the process-wide set once at start-up, before any
// view thread runs, and leaves it alone afterwards; tests fill their own set
// and pass it to the painters. Every member may be absent: an absent settings
// store gives the option's fallback, an absent scheme black, an absent image
// cache no icons, an absent registry no category colours or icons.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pim/CategoryRegistry.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/Types.h"

class COptionStore;
class CColorScheme;
class CImageCache;

struct CViewResources {
  const COptionStore* settings = nullptr;
  const CColorScheme* colours = nullptr;
  CImageCache* images = nullptr;
  CCategoryRegistry* categories = nullptr;
  // Turns a category icon handed out by the registry into a drawable icon
  // (the registry's loader decides what it keeps); unset: no category icons.
  std::function<plat::gdi::IconPtr(const CategoryIcon&)> categoryIcon;
  // The text of a string id (default: LoadText with the fallback).
  std::function<std::u16string(std::uint32_t, const char16_t*)> text;
  int dpiX = 96;
  int dpiY = 96;

  // Readers with fallbacks.
  std::uint32_t Number(std::u16string_view key, std::uint32_t fallback = 0) const;
  bool YesNo(std::u16string_view key, bool fallback = false) const;
  std::u16string TextOption(std::u16string_view key) const;
  plat::gdi::ColorRef Colour(std::u16string_view key) const;
  std::u16string Text(std::uint32_t id, const char16_t* fallback) const;

  // Design pixels to device pixels (plat::gdi::ScaleForDpi).
  int ScaleX(int n) const;
  int ScaleY(int n) const;

  // The colour of the first of the names that has a colour in the registry;
  // false when none has (or there is no registry).
  bool CategoryColour(const CCategoryItemsBase& names, plat::gdi::ColorRef& out) const;
  // The drawable icon of a category at a size; null when it has none.
  plat::gdi::IconPtr CategoryIconFor(std::u16string_view name, int size) const;
  plat::gdi::IconPtr SpecialIconFor(int which, int size) const;
  bool SpecialColour(int which, plat::gdi::ColorRef& out) const;
};

// The process-wide set (see above).
CViewResources& ViewResources();

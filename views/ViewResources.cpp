/*
 * Readers over the shared resource set that fall back when a member is absent: a missing settings
 * store gives the caller's fallback, a missing scheme black, a missing text callback LoadText, and
 * a missing registry false or null. Colours from the scheme and the registry are masked to their
 * low 24 bits before use.
 */
#include "views/ViewResources.h"

#include "appearance/ColorScheme.h"
#include "base/Language.h"
#include "platform/gdi/Dpi.h"
#include "settings/OptionStore.h"

CViewResources& ViewResources() {
  // A function-local static: one instance, built on the first call, with thread-safe construction
  // since C++11.
  static CViewResources resources;
  return resources;
}

std::uint32_t CViewResources::Number(std::u16string_view key, std::uint32_t fallback) const {
  return settings ? settings->Number(key, fallback) : fallback;
}

bool CViewResources::YesNo(std::u16string_view key, bool fallback) const {
  return settings ? settings->YesNo(key, fallback) : fallback;
}

std::u16string CViewResources::TextOption(std::u16string_view key) const {
  return settings ? settings->TextValue(key) : std::u16string();
}

plat::gdi::ColorRef CViewResources::Colour(std::u16string_view key) const {
  // The mask keeps the three colour bytes and drops the top byte.
  return colours ? (colours->Colour(key) & 0xFFFFFFu) : plat::gdi::kBlack;
}

std::u16string CViewResources::Text(std::uint32_t id, const char16_t* fallback) const {
  // A set text callback replaces LoadText entirely.
  if (text) return text(id, fallback);
  CeString loaded = LoadText(id, fallback);
  return std::u16string(loaded.View());
}

int CViewResources::ScaleX(int n) const { return plat::gdi::ScaleForDpi(n, dpiX); }
int CViewResources::ScaleY(int n) const { return plat::gdi::ScaleForDpi(n, dpiY); }

// Names with no registry entry or with kNoColour are skipped; the first usable one wins, so
// ["Work", "Home"] with only Home coloured gives Home's colour.
bool CViewResources::CategoryColour(const CCategoryItemsBase& names, plat::gdi::ColorRef& out) const {
  if (!categories) return false;
  for (int i = 0; i < names.Count(); ++i) {
    const char16_t* name = names.Name(i);
    int index = -1;
    CategoryEntry entry;
    if (!name || !categories->Find(name, &index) || !categories->Entry(index, entry)) continue;
    if (entry.colour == kNoColour) continue;
    out = entry.colour & 0xFFFFFFu;
    return true;
  }
  return false;
}

plat::gdi::IconPtr CViewResources::CategoryIconFor(std::u16string_view name, int size) const {
  if (!categories || !categoryIcon) return nullptr;
  int index = -1;
  if (!categories->Find(name, &index)) return nullptr;
  // An empty icon from the registry gives null without calling the converter.
  CategoryIcon icon = categories->IconFor(index, size);
  return icon ? categoryIcon(icon) : nullptr;
}

plat::gdi::IconPtr CViewResources::SpecialIconFor(int which, int size) const {
  if (!categories || !categoryIcon) return nullptr;
  CategoryIcon icon = categories->SpecialIconFor(which, size);
  return icon ? categoryIcon(icon) : nullptr;
}

bool CViewResources::SpecialColour(int which, plat::gdi::ColorRef& out) const {
  CategoryEntry entry;
  // On false, out is left untouched.
  if (!categories || !categories->Special(which, entry) || entry.colour == kNoColour) return false;
  out = entry.colour & 0xFFFFFFu;
  return true;
}

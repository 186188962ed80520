/*
 * Loads and caches the program's icons per size class and its bitmaps, reads ".ico" files and
 * decodes pictures. An icon request goes through SizeClass to one slot of a CIconSlots.
 * LoadCachedIcon checks that slot under the one shared slot lock, loads outside the lock from a
 * file or from the module artwork, and stores the first result under the lock again. Bitmaps are
 * built on first request under the cache's own mutex and wrapped in one-image lists. DecodePicture
 * reads the bytes, and Convert sizes them with FitInside and draws them over white.
 */
#include "appearance/ImageCache.h"

#include <array>
#include <cstdint>

#include "base/Log.h"
#include "platform/fs/DeviceFs.h"
#include "platform/imaging/Ico.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/Picture.h"
#include "settings/SettingsStore.h"

using plat::gdi::IconPtr;

namespace {

struct IconEntry {
  int resource;
  const char16_t* name;
};

// The array order is the cache's icon index: IconIndex searches the names and Icon uses the
// resource. Entries 1 and 21 share resource 232, and entries 2 and 20 share 231, but each index
// has its own slots, so each is loaded on its own.
constexpr std::array<IconEntry, CImageCache::kIconCount> kIcons = {{
    {272, u""},          {232, u"task1"},     {231, u"task0"},      {247, u"tasklow"},
    {246, u"taskhi"},    {240, u"reminder"},  {241, u"reminder2"},  {236, u"private"},
    {237, u"personal"},  {238, u"confidential"}, {235, u"recur"},   {244, u"recurend"},
    {230, u"note"},      {243, u"conflict"},  {242, u"attendees"},  {245, u"link"},
    {248, u"event"},     {239, u"phone"},     {234, u"web"},        {233, u"mail"},
    {231, u"checkbox"},  {232, u"checkboxX"}, {250, u"mday1"},      {252, u"mday2"},
    {251, u"mday3"},     {253, u"check"},     {271, u"filter"},     {286, u"node1"},
    {287, u"node0"},     {254, u"allday"},    {255, u"morning"},    {256, u"evening"},
    {275, u"task"},      {214, u"calendar"},  {276, u"appointment"}, {282, u"arrowleft"},
    {281, u"arrowright"}, {283, u"arrowup"},  {284, u"arrowdown"},  {285, u"gototoday"},
    {200, u"clock"},
}};

struct BitmapInfo {
  int resource;           // 0: none
  bool transparentGreen;  // pure green is transparent
};
// Index 4 has no resource, so it only shows when the no-items source names a picture file that
// decodes.
constexpr BitmapInfo kBitmaps[CImageCache::kBitmapCount] = {
    {300, false}, {301, true}, {303, true}, {302, true}, {0, false}};

constexpr plat::gdi::ColorRef kPureGreen = plat::gdi::Rgb(0, 255, 0);

// One lock for every set of icon slots (the cache's and the category store's):
// slots are only looked at and filled under it; loading runs outside.
std::mutex& SlotMutex() {
  // A function-local static is built on its first call, so the lock exists before any caller uses
  // it, whichever file that caller is in.
  static std::mutex m;
  return m;
}

std::u16string NoItemsFromSettings() {
  CSettingsStore* settings = CurrentSettings();
  // With no current settings the path is empty, and Bitmap falls back to the entry's resource.
  return settings ? settings->TextValue(u"App.ImgNoItems") : std::u16string();
}

void LogPictureFailure(const char16_t* what, const std::string& why) {
  LogFormat(u"Picture %s not loaded: %hs", what, why.c_str());
}

}  // namespace

// ---- Size classes and icon slots --------------------------------------------

int SizeClass(int requested, int* slot) {
  static constexpr struct { int from, size, slot; } kTable[] = {
      {64, 64, 6}, {44, 44, 5}, {32, 32, 4}, {22, 22, 3}, {16, 16, 2}, {12, 12, 1}, {9, 9, 0}};
  // The rows run from the largest threshold down, so the first row the request reaches is its
  // class. A request of 20 passes 64, 44, 32 and 22 and stops at 16, giving size 16 and slot 2.
  for (const auto& row : kTable)
    if (requested >= row.from) {
      if (slot) *slot = row.slot;
      return row.size;
    }
  // Any request below 9, including zero and negative values, lands in the 7-pixel class.
  if (slot) *slot = 7;
  return 7;
}

IconPtr LoadCachedIcon(CIconSlots& slots, const char16_t* path, int resourceId, int requested,
                       int* classSize) {
  int slot = 0;
  const int size = SizeClass(requested, &slot);
  const int loadSize = slot == 7 ? 9 : size;
  {
    // The lock covers only the look-up and is not held while loading. Two threads may therefore
    // load the same slot at once, and the store below keeps whichever finishes first.
    std::lock_guard<std::mutex> lock(SlotMutex());
    if (slots.slot[slot]) {
      if (classSize) *classSize = size;
      return slots.slot[slot];
    }
  }
  IconPtr icon;
  if (path)
    LoadIconFile(path, loadSize, 0, true, &icon);
  else
    icon = ModuleIcon(resourceId, loadSize);
  if (!icon) return nullptr;
  if (slot == 7) {
    IconPtr small = icon->Scaled(7, 7);
    if (!small) {  // keep the 9-pixel icon for this call only
      // The caller is told the unshrunk icon's width, so drawing advances by the width actually
      // drawn.
      if (classSize) *classSize = icon->Width();
      return icon;
    }
    icon = std::move(small);
  }
  std::lock_guard<std::mutex> lock(SlotMutex());
  if (!slots.slot[slot]) slots.slot[slot] = icon;  // another thread may have been first
  if (classSize) *classSize = size;
  // The slot's content is returned instead of the local icon, so every caller gets the same stored
  // icon. A slower thread's own load is dropped when its local goes out of scope.
  return slots.slot[slot];
}

void ReleaseIconSlots(CIconSlots& slots) {
  std::lock_guard<std::mutex> lock(SlotMutex());
  for (IconPtr& icon : slots.slot) icon.reset();
}

int LoadIconFile(const char16_t* path, int size, int bits, bool otherDepth, IconPtr* icon) {
  // The output is emptied first, so every failing return leaves it null.
  if (icon) icon->reset();
  // A path shorter than five characters, the length of a one-letter name plus ".ico", counts as
  // bad arguments.
  if (!path || std::char_traits<char16_t>::length(path) < 5 || !icon) return kIconFileBadArgs;
  std::optional<std::string> bytes = plat::fs::ReadFile(path);
  if (!bytes || bytes->empty()) {
    LogFormat(u"Icon file %s cannot be read", path);
    return kIconFileCannotRead;
  }
  plat::imaging::ArgbImage image;
  std::string why;
  const plat::imaging::IcoResult result = plat::imaging::ReadIco(*bytes, size, bits, otherDepth, image, &why);
  const int code = static_cast<int>(result);
  if (result == plat::imaging::IcoResult::NoSuchSize) return code;  // an ordinary case: nothing logged
  if (result != plat::imaging::IcoResult::Ok) {
    LogFormat(u"Icon file %s refused (code %d): %hs", path, code, why.c_str());
    return code;
  }
  *icon = plat::imaging::ToIcon(image);
  if (!*icon) {
    LogFormat(u"Icon file %s: the icon cannot be made", path);
    return kIconFileCannotCreate;
  }
  return kIconFileOk;
}

// ---- Pictures ---------------------------------------------------------------

namespace {

// Computes a*b/c in 64 bits, rounded half away from zero: MulDiv(400, 50, 100) is 200 and
// MulDiv(-5, 1, 2) is -3. A zero divisor gives -1, which FitInside treats as not fitting.
int MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return -1;
  const std::int64_t n = a * b;
  const std::int64_t q = ((n < 0 ? -n : n) + (c < 0 ? -c : c) / 2) / (c < 0 ? -c : c);
  return static_cast<int>(((n < 0) != (c < 0)) ? -q : q);
}

bool Convert(std::string_view bytes, bool fromFile, int boxWidth, int boxHeight, CPicture& out,
             const char16_t* what) {
  // The output is reset first, so a failure leaves no bitmap and zero sizes.
  out = CPicture{};
  std::string why;
  int w = 0, h = 0;
  if (!plat::imaging::PictureSize(bytes, w, h, &why)) {
    LogPictureFailure(what, why);
    return false;
  }
  const bool box = boxWidth > 0 && boxHeight > 0;
  plat::gdi::Size size{w, h};
  if (fromFile) {
    // Only the file form can skip conversion. With a zero box side, a picture of positive size
    // never fits: it keeps its own size and is still decoded into a bitmap.
    if (w <= boxWidth && h <= boxHeight) {  // fits: nothing to convert
      out.width = w;
      out.height = h;
      return true;
    }
    if (box) size = FitInside(boxWidth, boxHeight, w, h);
  } else if (box) {
    size = FitInside(boxWidth, boxHeight, w, h);
  }
  // This rejects a picture with a zero side, and a fit whose rounding leaves a side at zero.
  if (size.cx <= 0 || size.cy <= 0) {
    LogPictureFailure(what, "no room to fit the picture");
    return false;
  }
  plat::imaging::ArgbImage image;
  if (!plat::imaging::DecodePicture(bytes, image, &why, size.cx, size.cy)) {
    LogPictureFailure(what, why);
    return false;
  }
  // Transparent parts of the decoded image are flattened onto white.
  auto bitmap = std::make_shared<plat::gdi::Bitmap>(plat::imaging::ToRgbBitmap(image, plat::gdi::kWhite));
  if (!bitmap->Valid()) {
    LogPictureFailure(what, "no memory for the bitmap");
    return false;
  }
  out.bitmap = std::move(bitmap);
  out.width = size.cx;
  out.height = size.cy;
  return true;
}

}  // namespace

plat::gdi::Size FitInside(int bw, int bh, int w, int h) {
  // A zero or negative picture side gives a zero size, which Convert rejects.
  if (w <= 0 || h <= 0) return {};
  // Full box height is tried first. For a 100x50 box and a 400x100 picture, 400*50/100 = 200 is
  // wider than 100. The width is then fixed instead, and 100*100/400 gives 100 x 25.
  const int fitted = MulDiv(w, bh, h);
  if (fitted >= 0 && fitted <= bw) return {fitted, bh};
  return {bw, MulDiv(h, bw, w)};
}

bool DecodePicture(const char16_t* path, int boxWidth, int boxHeight, CPicture& out) {
  out = CPicture{};
  // A null or empty path fails without a log entry.
  if (!path || !*path) return false;
  std::optional<std::string> bytes = plat::fs::ReadFile(path);
  if (!bytes) {
    LogPictureFailure(path, "the file cannot be read");
    return false;
  }
  return Convert(*bytes, true, boxWidth, boxHeight, out, path);
}

bool DecodePicture(std::string_view data, int boxWidth, int boxHeight, CPicture& out) {
  return Convert(data, false, boxWidth, boxHeight, out, u"data");
}

// ---- The cache --------------------------------------------------------------

std::shared_ptr<const plat::gdi::ImageList> CImageCache::Bitmap(int index, int* width, int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (index < 0 || index >= kBitmapCount) return nullptr;
  // Unlike icons, a bitmap is built while the cache's mutex is held. Concurrent Bitmap,
  // ReleaseBitmap and LoadedCount calls wait until it is done.
  std::lock_guard<std::mutex> lock(mutex_);
  BitmapEntry& entry = bitmaps_[index];
  if (!entry.list) {
    plat::gdi::Bitmap bitmap;
    if (index == 4) {
      // A source set with SetNoItemsPathSource replaces the settings look-up. It is read under the
      // same lock that SetNoItemsPathSource takes.
      const std::u16string path = noItemsSource_ ? noItemsSource_() : NoItemsFromSettings();
      if (!path.empty()) {
        plat::imaging::ArgbImage image;
        std::string why;
        if (plat::imaging::DecodePictureFile(path, image, &why))
          bitmap = plat::imaging::ToRgbBitmap(image, plat::gdi::kWhite);
        else
          LogPictureFailure(path.c_str(), why);
      }
    }
    // If the picture fails or no path is given, the entry falls back to its resource. Index 4 has
    // none, so the entry stays empty and is tried again on the next call.
    if (!bitmap.Valid() && kBitmaps[index].resource) bitmap = ModuleBitmap(kBitmaps[index].resource);
    if (!bitmap.Valid()) return nullptr;
    std::optional<plat::gdi::ColorRef> key;
    if (kBitmaps[index].transparentGreen) key = kPureGreen;
    // The list's image size is the whole bitmap, so it holds exactly one image. Pure green becomes
    // the transparent colour for entries 1 to 3.
    auto list = std::make_shared<plat::gdi::ImageList>(bitmap.Width(), bitmap.Height(), key);
    if (list->Add(bitmap) < 0) return nullptr;
    entry.list = std::move(list);
    entry.width = entry.list->ImageWidth();
    entry.height = entry.list->ImageHeight();
  }
  if (width) *width = entry.width;
  if (height) *height = entry.height;
  return entry.list;
}

void CImageCache::ReleaseBitmap(int index) {
  if (index < 0 || index >= kBitmapCount) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Holders of the old list keep it alive through their shared pointers, and the next Bitmap call
  // builds it anew.
  bitmaps_[index] = BitmapEntry{};
}

IconPtr CImageCache::Icon(int index, int requested, int* classSize) {
  if (index < 0 || index >= kIconCount) return nullptr;
  // Module icons pass no path, so LoadCachedIcon draws the artwork for the table's resource.
  return LoadCachedIcon(icons_[index], nullptr, kIcons[index].resource, requested, classSize);
}

bool CImageCache::DrawIcon(int index, int requested, plat::gdi::Dc& dc, int& x, int y, int lineHeight,
                           bool centre) {
  int size = 0;
  IconPtr icon = Icon(index, requested, &size);
  return DrawIconHandle(icon, size, dc, x, y, lineHeight, centre);
}

bool CImageCache::DrawIconHandle(const IconPtr& icon, int width, plat::gdi::Dc& dc, int& x, int y,
                                 int lineHeight, bool centre) {
  if (!icon) return false;
  // On a 20-pixel line a 16-pixel icon gets offset 2. On a 12-pixel line the offset is -2, and the
  // icon is drawn at y.
  const int offset = (lineHeight - width) / 2;
  dc.DrawIcon(*icon, x, centre && offset >= 0 ? y + offset : y);
  // x advances whether or not the icon is centred, so repeated calls lay icons out left to right.
  x += width;
  return true;
}

void CImageCache::ReleaseAll() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Bitmaps are cleared under the cache's mutex first, and the icon slots after it under the
    // slot lock.
    for (BitmapEntry& entry : bitmaps_) entry = BitmapEntry{};
  }
  for (CIconSlots& slots : icons_) ReleaseIconSlots(slots);
}

int CImageCache::LoadedCount() const {
  int n = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const BitmapEntry& entry : bitmaps_) n += entry.list ? 1 : 0;
  }
  // The two locks are taken in turn, not together, so the total can mix states from before and
  // after a concurrent load or release.
  std::lock_guard<std::mutex> lock(SlotMutex());
  for (const CIconSlots& slots : icons_)
    for (const IconPtr& icon : slots.slot) n += icon ? 1 : 0;
  return n;
}

void CImageCache::SetNoItemsPathSource(std::u16string (*source)()) {
  std::lock_guard<std::mutex> lock(mutex_);
  noItemsSource_ = source;
}

int CImageCache::IconIndex(std::u16string_view name) {
  // An empty name is refused before the loop, so index 0, whose name is empty, is never found by
  // name.
  if (name.empty()) return -1;
  for (int i = 0; i < kIconCount; ++i)
    if (name == kIcons[i].name) return i;
  return -1;
}

const char16_t* CImageCache::IconName(int index) {
  return index >= 0 && index < kIconCount ? kIcons[index].name : nullptr;
}

int CImageCache::IconResource(int index) {
  return index >= 0 && index < kIconCount ? kIcons[index].resource : 0;
}

int CImageCache::BitmapResource(int index) {
  return index >= 0 && index < kBitmapCount ? kBitmaps[index].resource : 0;
}

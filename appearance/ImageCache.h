// The image cache: the program's 41 icons in eight size classes and its five
// bitmaps, loaded on first use and released on the low-memory message; the
// program's icon-file reader and picture decoder.
//
// Icons are addressed by index 0 to 40 (IconIndex maps the names other code
// uses: "reminder", "recur", "taskhi" ...). A request for a pixel size is
// answered with the icon of its size class:
//
//   requested  <=8  9-11  12-15  16-21  22-31  32-43  44-63  >=64
//   class        7     9     12     16     22     32     44    64
//   slot         7     0      1      2      3      4      5     6
//
// The 7-pixel class is the 9-pixel icon shrunk. Icons and bitmaps of the
// program module are its built-in artwork (ImageCacheArt.cpp); icons of
// categories and icon sets come from ".ico" files.
//
// Threads: every operation may be called from any thread (the views' paint
// threads draw icons while the user-interface thread may release them). Icons
// and bitmaps are handed out as shared pointers, so a released image stays
// alive for a drawer that still holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Icon.h"

// ---- Size classes and icon slots --------------------------------------------

constexpr int kIconSlotCount = 8;
// Eight icon handles, one per size class, empty until loaded.
struct CIconSlots {
  plat::gdi::IconPtr slot[kIconSlotCount];
};

// The class size of a requested size and (optional) its slot; a request of 8
// or less gives 7 and slot 7.
int SizeClass(int requested, int* slot = nullptr);

// The cached icon of `slots` for the requested size, loaded when the slot is
// empty: from the icon file at `path` when given (exactly the load size, any
// depth), otherwise the module's icon `resourceId`. A 7-pixel request loads
// the 9-pixel image and shrinks it. Null when nothing could be loaded.
// Thread-safe; the slots may be shared by several threads.
plat::gdi::IconPtr LoadCachedIcon(CIconSlots& slots, const char16_t* path, int resourceId,
                                  int requested, int* classSize = nullptr);
// Empties every slot.
void ReleaseIconSlots(CIconSlots& slots);

// Result codes of LoadIconFile.
enum : int {
  kIconFileOk = 0,
  kIconFileCannotRead = 1,
  kIconFileOutside = 2,
  kIconFileNoSize = 3,
  kIconFileBadArgs = 4,
  kIconFileNotIcon = 5,
  kIconFileNoImages = 6,
  kIconFileCannotCreate = 7,
};
// Reads the icon of exactly `size` pixels from a ".ico" file (a device path):
// bits 0 takes any depth; with otherDepth a missing depth falls back to the
// deepest image of the size. Failures other than a missing size are logged.
int LoadIconFile(const char16_t* path, int size, int bits, bool otherDepth, plat::gdi::IconPtr* icon);

// ---- Module artwork ---------------------------------------------------------

// The module's icon `resourceId` drawn at size x size (null for an unknown id
// or a size outside 1 to 256).
plat::gdi::IconPtr ModuleIcon(int resourceId, int size);
// The module's bitmap `resourceId` (300 to 303); invalid for an unknown id.
plat::gdi::Bitmap ModuleBitmap(int resourceId);
// Every icon resource id the module draws, ascending (for tools).
const int* ModuleIconIds(int* count);

// ---- Pictures ---------------------------------------------------------------

struct CPicture {
  std::shared_ptr<plat::gdi::Bitmap> bitmap;  // null when no conversion was needed
  int width = 0;
  int height = 0;
};
// The size that fits a picture of w x h into the box bw x bh keeping its
// shape (enlarging as well as reducing).
plat::gdi::Size FitInside(int bw, int bh, int w, int h);
// Decodes a picture file (bmp, jpg, gif, png). When it fits the box it is
// left as it is: success without a bitmap, the size filled in. Otherwise it is
// fitted into the box and drawn over white into a new bitmap. False (and a log
// entry) when the file cannot be read or decoded or has a zero side.
bool DecodePicture(const char16_t* path, int boxWidth, int boxHeight, CPicture& out);
// The same for picture data (contact pictures): with a box (both sides > 0)
// it is always fitted into it; without one it keeps its own size.
bool DecodePicture(std::string_view data, int boxWidth, int boxHeight, CPicture& out);

// ---- The cache --------------------------------------------------------------

class CImageCache {
 public:
  static constexpr int kIconCount = 41;
  static constexpr int kBitmapCount = 5;

  CImageCache() = default;
  CImageCache(const CImageCache&) = delete;
  CImageCache& operator=(const CImageCache&) = delete;

  // A bitmap entry as a one-image list; null for a bad index or when it cannot
  // be loaded. Entries 1 to 3 have pure green transparent.
  std::shared_ptr<const plat::gdi::ImageList> Bitmap(int index, int* width = nullptr,
                                                     int* height = nullptr);
  void ReleaseBitmap(int index);

  plat::gdi::IconPtr Icon(int index, int requested, int* classSize = nullptr);
  // Draws the icon at (x, y), or vertically centred on the line when `centre`
  // is set and the line is at least as high as the icon; x advances by the
  // class size. True when an icon was drawn.
  bool DrawIcon(int index, int requested, plat::gdi::Dc& dc, int& x, int y, int lineHeight,
                bool centre);
  static bool DrawIconHandle(const plat::gdi::IconPtr& icon, int width, plat::gdi::Dc& dc, int& x,
                             int y, int lineHeight, bool centre);

  // Drops every loaded bitmap and icon (the low-memory message).
  void ReleaseAll();

  // How many images are loaded now (icons in all slots plus bitmaps).
  int LoadedCount() const;

  // The source of the no-items picture's path (default: the "App.ImgNoItems"
  // option of the current settings).
  void SetNoItemsPathSource(std::u16string (*source)());

  // The icon table.
  static int IconIndex(std::u16string_view name);     // -1 for an unknown name
  static const char16_t* IconName(int index);         // u"" for 0, null outside
  static int IconResource(int index);                 // 0 outside
  static int BitmapResource(int index);               // 0 for none / outside

 private:
  struct BitmapEntry {
    std::shared_ptr<const plat::gdi::ImageList> list;
    int width = 0;
    int height = 0;
  };
  mutable std::mutex mutex_;
  BitmapEntry bitmaps_[kBitmapCount];
  CIconSlots icons_[kIconCount];
  std::u16string (*noItemsSource_)() = nullptr;
};

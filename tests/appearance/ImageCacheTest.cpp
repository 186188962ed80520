/*
 * Checks the image cache: how requested pixel sizes fall into fixed size classes, how icons are
 * found by name or index and kept one per class until released, how built-in bitmaps and a
 * no-items picture from a path source are loaded, and how icon files and pictures are read and
 * fitted into a box. Most tests use CImageCache directly. The ImageCacheFiles fixture points the
 * device file system at a temporary folder, so icon and picture files can be written there and
 * read back. Drawing is checked by reading back pixels, and the last test draws from several
 * threads while another thread keeps releasing everything.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "appearance/ImageCache.h"
#include "base/Log.h"
#include "platform/fs/DeviceFs.h"
#include "platform/gdi/Gdi.h"
#include "platform/imaging/Ico.h"
#include "platform/imaging/Picture.h"
#include "support/TempDir.h"

namespace img = plat::imaging;

namespace {

// Returns true as soon as any pixel has nonzero alpha, so a blank icon is one that is fully
// transparent.
bool HasInk(const plat::gdi::Icon& icon) {
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x)
      if (icon.Image().GetAlpha(x, y) > 0) return true;
  return false;
}

img::ArgbImage Solid(int w, int h, std::uint32_t argb) { return img::MakeImage(w, h, argb); }

class ImageCacheFiles : public ::testing::Test {
 protected:
  // Points device paths at the temporary folder. The log folder has to exist because
  // LoadIconFileFailures reads the log afterwards.
  void SetUp() override {
    plat::fs::SetRoot(dir.str());
    const std::u16string log = CLogFile::DefaultPath();
    plat::fs::CreateDirectories(log.substr(0, log.rfind(u'\\')));  // the program folder holds the log
  }
  // Writes a device file "\<name>" and returns its device path.
  std::u16string Put(const std::string& name, const std::string& bytes) {
    dir.Write(name, bytes);
    // Widens the ASCII name char by char behind a leading backslash. Forward slashes in the name
    // are kept as written.
    return u"\\" + std::u16string(name.begin(), name.end());
  }
  dmtest::TempDir dir;
};

}  // namespace

// Each request maps to the largest class not above it, and the slot index comes back through the
// pointer. For example, 43 gives 32 in slot 4, and 100 is capped at 64 in slot 6. Requests below 9
// give 7, which is kept in slot 7 after the others.
TEST(ImageCache, SizeClasses) {
  const struct { int requested, size, slot; } table[] = {
      {1, 7, 7},   {8, 7, 7},   {9, 9, 0},   {11, 9, 0},  {12, 12, 1}, {15, 12, 1},
      {16, 16, 2}, {21, 16, 2}, {22, 22, 3}, {31, 22, 3}, {32, 32, 4}, {43, 32, 4},
      {44, 44, 5}, {63, 44, 5}, {64, 64, 6}, {100, 64, 6}};
  for (const auto& row : table) {
    int slot = -1;
    EXPECT_EQ(SizeClass(row.requested, &slot), row.size) << row.requested;
    EXPECT_EQ(slot, row.slot) << row.requested;
  }
}

// Names map to indices, and an unknown or empty name gives -1. Index 40 (clock) has a name, while
// 41 has none.
TEST(ImageCache, IconTableByNameAndIndex) {
  EXPECT_EQ(CImageCache::IconIndex(u"reminder"), 5);
  EXPECT_EQ(CImageCache::IconIndex(u"taskhi"), 4);
  EXPECT_EQ(CImageCache::IconIndex(u"recur"), 10);
  EXPECT_EQ(CImageCache::IconIndex(u"clock"), 40);
  EXPECT_EQ(CImageCache::IconIndex(u"nosuch"), -1);
  EXPECT_EQ(CImageCache::IconIndex(u""), -1);
  // Two resources serve two names each.
  EXPECT_EQ(CImageCache::IconResource(CImageCache::IconIndex(u"task0")),
            CImageCache::IconResource(CImageCache::IconIndex(u"checkbox")));
  EXPECT_EQ(CImageCache::IconResource(CImageCache::IconIndex(u"task1")),
            CImageCache::IconResource(CImageCache::IconIndex(u"checkboxX")));
  EXPECT_EQ(CImageCache::IconName(41), nullptr);
}

// Every icon loads at every class, square and exactly the class size, and only index 0 draws
// nothing. The out-of-range indices -1 and 41 give an empty pointer.
TEST(ImageCache, EveryIconAtEverySizeClass) {
  CImageCache cache;
  for (int i = 0; i < CImageCache::kIconCount; ++i) {
    for (int requested : {8, 9, 12, 16, 22, 32, 44, 64}) {
      SCOPED_TRACE(std::to_string(i) + " at " + std::to_string(requested));
      int size = 0;
      plat::gdi::IconPtr icon = cache.Icon(i, requested, &size);
      ASSERT_TRUE(icon);
      EXPECT_EQ(size, SizeClass(requested));
      EXPECT_EQ(icon->Width(), size);
      EXPECT_EQ(icon->Height(), size);
      EXPECT_EQ(HasInk(*icon), i != 0);  // icon 0 is the blank
    }
  }
  EXPECT_FALSE(cache.Icon(-1, 16));
  EXPECT_FALSE(cache.Icon(41, 16));
}

// Requests of 16, 20 and 21 share the 16 class, so the same object comes back, while 22 starts a
// new class. After icons in the 16, 22 and 64 classes plus bitmap 0, four entries are loaded.
// ReleaseAll drops only the cache's own references: the held icon a still reports its width, and
// the next request builds a new object.
TEST(ImageCache, OneSlotPerClassAndReleaseReloads) {
  CImageCache cache;
  plat::gdi::IconPtr a = cache.Icon(5, 16);
  EXPECT_EQ(cache.Icon(5, 20).get(), a.get());
  EXPECT_EQ(cache.Icon(5, 21).get(), a.get());
  EXPECT_NE(cache.Icon(5, 22).get(), a.get());
  int size = 0;
  EXPECT_EQ(cache.Icon(5, 100, &size)->Width(), 64);
  EXPECT_EQ(size, 64);
  ASSERT_TRUE(cache.Bitmap(0));
  EXPECT_EQ(cache.LoadedCount(), 4);

  cache.ReleaseAll();
  EXPECT_EQ(cache.LoadedCount(), 0);
  EXPECT_EQ(a->Width(), 16);  // a drawer's reference stays valid
  plat::gdi::IconPtr b = cache.Icon(5, 16);
  ASSERT_TRUE(b);
  EXPECT_NE(b.get(), a.get());
  EXPECT_EQ(b->Width(), 16);
  EXPECT_TRUE(HasInk(*b));
  EXPECT_EQ(cache.LoadedCount(), 1);
}

// Bitmaps 0 to 3 are built in. Index 4 is the no-items picture, whose path comes from the source,
// so an empty path gives nothing; index 5 is out of range. The corner alpha shows that green
// became transparent in bitmaps 1 to 3, while bitmap 0 keeps an opaque corner. Requiring more than
// a quarter of the pixels to be opaque catches an image that was cleared entirely.
TEST(ImageCache, BitmapsAndTheirTransparentGreen) {
  CImageCache cache;
  cache.SetNoItemsPathSource([] { return std::u16string(); });
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    int w = 0, h = 0;
    auto list = cache.Bitmap(i, &w, &h);
    ASSERT_TRUE(list);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    plat::gdi::IconPtr image = list->Image(0);
    ASSERT_TRUE(image);
    // Entries 1 to 3 are drawn on pure green, which must not show.
    EXPECT_EQ(image->Image().GetAlpha(0, 0), i == 0 ? 255 : 0);
    int opaque = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) opaque += image->Image().GetAlpha(x, y) == 255;
    EXPECT_GT(opaque, w * h / 4);
  }
  EXPECT_FALSE(cache.Bitmap(4));  // no no-items picture chosen
  EXPECT_FALSE(cache.Bitmap(5));
}

TEST_F(ImageCacheFiles, NoItemsPictureIsReadAgainAfterRelease) {
  // path is static so that the captureless lambda given as the path source can read it and see
  // later reassignments.
  static std::u16string path;
  path = Put("noitems.png", img::EncodePng(Solid(30, 20, 0xFF336699u)));
  CImageCache cache;
  cache.SetNoItemsPathSource([] { return path; });
  int w = 0, h = 0;
  ASSERT_TRUE(cache.Bitmap(4, &w, &h));
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 20);
  // Changing the source's path does not reload a picture that is already loaded. Only
  // ReleaseBitmap(4) makes the next call read the new path.
  path = Put("other.gif", img::EncodeGif(Solid(8, 6, 0xFF000000u)));
  cache.Bitmap(4, &w, &h);
  EXPECT_EQ(w, 30);  // still the loaded one
  cache.ReleaseBitmap(4);
  ASSERT_TRUE(cache.Bitmap(4, &w, &h));
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 6);
  path = Put("broken.jpg", "not a jpeg");
  cache.ReleaseBitmap(4);
  // A picture that does not decode fails, and the width is set back to 0.
  EXPECT_FALSE(cache.Bitmap(4, &w, &h));
  EXPECT_EQ(w, 0);
}

// One file holds an image of every class from 9 to 64, so each request picks the image of its own
// class, and the middle of the first row has the file's colour. ReleaseIconSlots empties the
// slots, and slot 2 is the 16 class.
TEST_F(ImageCacheFiles, IconSetFilesAtTheirSizes) {
  std::vector<img::IcoImage> images;
  for (int size : {9, 12, 16, 22, 32, 44, 64})
    images.push_back({Solid(size, size, 0xFF20A040u), size < 32 ? 8 : 32, size >= 44});
  const std::u16string set = Put("Icons/Home/house.ico", img::WriteIco(images));
  CIconSlots slots;
  for (int requested : {8, 9, 12, 16, 22, 32, 44, 64}) {
    int size = 0;
    plat::gdi::IconPtr icon = LoadCachedIcon(slots, set.c_str(), 0, requested, &size);
    ASSERT_TRUE(icon) << requested;
    EXPECT_EQ(size, SizeClass(requested));
    EXPECT_EQ(icon->Width(), size);
    EXPECT_EQ(plat::gdi::FromPixel(icon->Image().Pixels()[icon->Width() / 2]), plat::gdi::Rgb(0x20, 0xA0, 0x40));
  }
  ReleaseIconSlots(slots);
  EXPECT_FALSE(slots.slot[2]);

  // Only 32-pixel images: nothing at 16, and the slot stays empty.
  const std::u16string big = Put("Icons/big.ico", img::WriteIco({{Solid(32, 32, 0xFF0000FFu), 32, false}}));
  plat::gdi::IconPtr icon;
  // The file holds only a 32 image, so a request at 16 gives kIconFileNoSize and leaves the out
  // pointer and the cached slot empty, while a request at 32 succeeds.
  EXPECT_EQ(LoadIconFile(big.c_str(), 16, 0, true, &icon), kIconFileNoSize);
  EXPECT_FALSE(icon);
  EXPECT_FALSE(LoadCachedIcon(slots, big.c_str(), 0, 16));
  EXPECT_EQ(LoadIconFile(big.c_str(), 32, 0, true, &icon), kIconFileOk);
  EXPECT_TRUE(icon);
}

// The argument checks come first: a null path, a path not ending in .ico or a null out pointer
// gives kIconFileBadArgs. A missing or empty file cannot be read, and a text file is not an icon.
// An icon cut 10 bytes short gives kIconFileOutside, and the out pointer stays empty.
TEST_F(ImageCacheFiles, LoadIconFileFailures) {
  plat::gdi::IconPtr icon;
  EXPECT_EQ(LoadIconFile(nullptr, 16, 0, true, &icon), kIconFileBadArgs);
  EXPECT_EQ(LoadIconFile(u"\\a", 16, 0, true, &icon), kIconFileBadArgs);
  EXPECT_EQ(LoadIconFile(u"\\a.ico", 16, 0, true, nullptr), kIconFileBadArgs);
  EXPECT_EQ(LoadIconFile(u"\\missing.ico", 16, 0, true, &icon), kIconFileCannotRead);
  EXPECT_EQ(LoadIconFile(Put("empty.ico", "").c_str(), 16, 0, true, &icon), kIconFileCannotRead);
  EXPECT_EQ(LoadIconFile(Put("text.ico", "hello world").c_str(), 16, 0, true, &icon), kIconFileNotIcon);
  std::string cut = img::WriteIco({{Solid(16, 16, 0xFFFFFFFFu), 24, false}});
  cut.resize(cut.size() - 10);
  EXPECT_EQ(LoadIconFile(Put("cut.ico", cut).c_str(), 16, 0, true, &icon), kIconFileOutside);
  EXPECT_FALSE(icon);
  // Broken files leave a log entry naming the file.
  const std::optional<std::string> log = plat::fs::ReadFile(CLogFile::DefaultPath());
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("cut.ico refused (code 2)"), std::string::npos) << *log;
}

// On success DrawIcon adds the icon size to x, so 2 + 16 = 18. On a 36-pixel line the icon is
// centred with its top at (36 - 16) / 2 = 10, so rows 0 to 9 stay white.
TEST(ImageCache, DrawIconAdvancesAndCentres) {
  CImageCache cache;
  plat::gdi::Bitmap target(100, 40);
  plat::gdi::Dc dc(target);
  dc.FillRect(plat::gdi::Rect::FromSize(0, 0, 100, 40), plat::gdi::kWhite);
  int x = 2;
  ASSERT_TRUE(cache.DrawIcon(CImageCache::IconIndex(u"taskhi"), 16, dc, x, 0, 36, true));
  EXPECT_EQ(x, 18);
  // Centred on a 36-pixel line: rows 0 to 9 stay white; the red "!" lies below.
  bool inkAbove = false, inkInside = false;
  for (int yy = 0; yy < 40; ++yy)
    for (int xx = 2; xx < 18; ++xx)
      if (target.GetPixel(xx, yy) != plat::gdi::kWhite) (yy < 10 ? inkAbove : inkInside) = true;
  EXPECT_FALSE(inkAbove);
  EXPECT_TRUE(inkInside);
  // A line lower than the icon: drawn at y itself.
  ASSERT_TRUE(cache.DrawIcon(CImageCache::IconIndex(u"taskhi"), 16, dc, x, 0, 10, true));
  EXPECT_EQ(x, 34);
  EXPECT_FALSE(CImageCache::DrawIconHandle(nullptr, 16, dc, x, 0, 10, true));
  EXPECT_EQ(x, 34);
}

// Width and height are scaled by one factor until the picture meets the box on one side, and small
// pictures grow as well. For example, 200x100 in 240x240 gives 240x120, and 100x200 in 240x320
// gives 160x320. A zero side yields an empty size.
TEST(ImageCache, FitInside) {
  EXPECT_EQ(FitInside(240, 240, 200, 100), (plat::gdi::Size{240, 120}));
  EXPECT_EQ(FitInside(320, 320, 640, 480), (plat::gdi::Size{320, 240}));
  EXPECT_EQ(FitInside(240, 320, 100, 200), (plat::gdi::Size{160, 320}));
  EXPECT_EQ(FitInside(240, 320, 0, 200), (plat::gdi::Size{}));
}

// From a file, a picture that already fits is not copied: bitmap stays empty, and width and height
// carry the picture's own size. A larger picture is scaled into the box, so 640x480 in 320x320
// gives 320x240.
TEST_F(ImageCacheFiles, DecodePictureFromFileAndData) {
  const std::string small = img::EncodeJpeg(Solid(200, 100, 0xFF808080u));
  const std::u16string smallPath = Put("Images/beach.photo.jpg", small);
  CPicture picture;
  ASSERT_TRUE(DecodePicture(smallPath.c_str(), 240, 240, picture));
  EXPECT_FALSE(picture.bitmap);  // fits: left unchanged
  EXPECT_EQ(picture.width, 200);
  EXPECT_EQ(picture.height, 100);

  const std::u16string bigPath = Put("Images/big.bmp", img::EncodeBmp(Solid(640, 480, 0xFF102030u)));
  ASSERT_TRUE(DecodePicture(bigPath.c_str(), 320, 320, picture));
  ASSERT_TRUE(picture.bitmap);
  EXPECT_EQ(picture.bitmap->Width(), 320);
  EXPECT_EQ(picture.bitmap->Height(), 240);

  // Data from memory is decoded and fitted even when it is smaller than the box, and a 0 by 0 box
  // keeps its own size. A failed decode leaves no bitmap in the reused CPicture.
  ASSERT_TRUE(DecodePicture(std::string_view(small), 240, 240, picture));  // a stream is fitted
  ASSERT_TRUE(picture.bitmap);
  EXPECT_EQ(picture.width, 240);
  EXPECT_EQ(picture.height, 120);
  ASSERT_TRUE(DecodePicture(std::string_view(small), 0, 0, picture));  // no box: its own size
  EXPECT_EQ(picture.bitmap->Width(), 200);

  EXPECT_FALSE(DecodePicture(Put("Images/bad.gif", "GIF89a\x10").c_str(), 240, 240, picture));
  EXPECT_FALSE(picture.bitmap);
  EXPECT_FALSE(DecodePicture(u"\\Images\\none.bmp", 240, 240, picture));
}

// Three threads each draw 200 icons at sizes 9, 16, 23, 30 and 37 and load bitmaps, while a fourth
// thread releases everything in a loop. All 600 draws must succeed, so a release between lookup
// and drawing must not leave a painter without its icon.
TEST(ImageCache, PaintThreadsAndLowMemory) {
  CImageCache cache;
  std::atomic<bool> stop{false};
  std::atomic<int> drawn{0};
  std::vector<std::thread> painters;
  for (int t = 0; t < 3; ++t)
    painters.emplace_back([&, t] {
      plat::gdi::Bitmap target(64, 64);
      plat::gdi::Dc dc(target);
      for (int n = 0; n < 200; ++n) {
        int x = 0;
        if (cache.DrawIcon((n + t) % CImageCache::kIconCount, 9 + (n % 5) * 7, dc, x, 0, 0, false)) ++drawn;
        cache.Bitmap(n % 4);
      }
    });
  std::thread releaser([&] {
    while (!stop) cache.ReleaseAll();
  });
  for (auto& p : painters) p.join();
  stop = true;
  releaser.join();
  EXPECT_EQ(drawn.load(), 600);
}

// dmtool images: the image cache's icons and bitmaps, icon files and pictures.
//
//   images list                  one line per icon: index, name, resource id;
//                                then one per bitmap: "bitmap", index, resource, WxH
//   images sheet FILE.png [FIRST COUNT]
//                                every icon at every size class (and the
//                                bitmaps) on one contact sheet for a reviewer;
//                                the 16-pixel icon also enlarged four times;
//                                optionally only COUNT rows from FIRST
//   images ico RESOURCE FILE     the module icon as an ".ico" file (9 to 64 pixels)
//   images iconset DIR           the program's own icon set: one ".ico" per
//                                category icon in a host folder
//   images appicon DIR           the program's mark as the desktop's icon:
//                                DIR/NxN/apps/daymire.png, N from 16 to 256
//   images read FILE SIZE        reads an ".ico" (host path) at SIZE: the result
//                                code and, on success, the size
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "appearance/ImageCache.h"
#include "platform/gdi/Gdi.h"
#include "platform/imaging/Ico.h"
#include "platform/imaging/Image.h"
#include "platform/text/Utf.h"
#include "tools/dmtool/Subcommand.h"

namespace {

using plat::gdi::Rgb;

constexpr int kLoadSizes[] = {9, 12, 16, 22, 32, 44, 64};

// The program's mark (module icon 100) and the sizes the desktop's icon
// themes look for.
constexpr int kMarkResource = 100;
constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icons of the program's own icon set and their file names.
constexpr struct { int resource; const char* file; } kIconSet[] = {
    {240, "reminder"}, {236, "private"},  {237, "personal"}, {238, "confidential"},
    {239, "phone"},    {234, "web"},      {233, "mail"},     {248, "event"},
    {275, "task"},     {214, "calendar"}, {276, "appointment"}, {200, "clock"},
    {230, "note"},     {242, "attendees"}, {245, "link"},    {246, "important"},
    {253, "done"},     {215, "search"},   {213, "contacts"}, {273, "picture"},
};

std::string IcoOf(int resource) {
  std::vector<plat::imaging::IcoImage> images;
  for (int size : kLoadSizes) {
    plat::gdi::IconPtr icon = ModuleIcon(resource, size);
    if (!icon) return {};
    plat::imaging::IcoImage image;
    image.image = plat::imaging::FromBitmap(icon->Image());
    image.bitCount = 32;
    image.png = size >= 32;  // small images as bitmaps, large ones as PNG
    images.push_back(std::move(image));
  }
  return plat::imaging::WriteIco(images);
}

bool WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int List() {
  for (int i = 0; i < CImageCache::kIconCount; ++i)
    std::printf("%d\t%s\t%d\n", i, plat::ToUtf8(CImageCache::IconName(i)).c_str(), CImageCache::IconResource(i));
  CImageCache cache;
  for (int i = 0; i < CImageCache::kBitmapCount; ++i) {
    int w = 0, h = 0;
    cache.Bitmap(i, &w, &h);
    std::printf("bitmap\t%d\t%d\t%dx%d\n", i, CImageCache::BitmapResource(i), w, h);
  }
  return 0;
}

int Sheet(const std::string& path, int first, int count) {
  constexpr int kSizes[] = {7, 9, 12, 16, 22, 32, 44, 64};
  constexpr int kLabel = 110, kCell = 72, kRow = 70, kDark = 2;  // the last columns on a dark ground
  int extraCount = 0;
  const int* ids = ModuleIconIds(&extraCount);
  std::vector<int> others;  // module icons outside the table (title icons)
  for (int k = 0; k < extraCount; ++k) {
    bool inTable = false;
    for (int i = 0; i < CImageCache::kIconCount; ++i) inTable |= CImageCache::IconResource(i) == ids[k];
    if (!inTable) others.push_back(ids[k]);
  }
  const int total = CImageCache::kIconCount + static_cast<int>(others.size());
  first = std::clamp(first, 0, total);
  const int rows = std::clamp(count, 0, total - first);
  const int cols = static_cast<int>(std::size(kSizes)) + kDark;
  constexpr int kZoom = 4;  // the 16-pixel icon enlarged, pixel by pixel
  CImageCache cache;
  int bitmapsHeight = 0, bitmapsWidth = 0;
  for (int i = 0; i < 4; ++i) {
    int w = 0, h = 0;
    cache.Bitmap(i, &w, &h);
    bitmapsWidth += w + 16;
    bitmapsHeight = std::max(bitmapsHeight, h);
  }
  const int width = std::max(kLabel + cols * kCell + 16 * kZoom + 8, bitmapsWidth + 16);
  const int height = 24 + rows * kRow + bitmapsHeight + 32;
  plat::gdi::Bitmap sheet(width, height);
  plat::gdi::Dc dc(sheet);
  dc.FillRect(plat::gdi::Rect::FromSize(0, 0, width, height), plat::gdi::kWhite);
  dc.SetBkMode(plat::gdi::BkMode::Transparent);
  for (int c = 0; c < cols; ++c) {
    const int size = c < static_cast<int>(std::size(kSizes)) ? kSizes[c] : (c == cols - 2 ? 16 : 32);
    if (c >= static_cast<int>(std::size(kSizes)))
      dc.FillRect(plat::gdi::Rect::FromSize(kLabel + c * kCell, 0, kCell, 24 + rows * kRow), Rgb(60, 64, 76));
    dc.SetTextColor(c >= static_cast<int>(std::size(kSizes)) ? plat::gdi::kWhite : plat::gdi::kBlack);
    dc.TextOut(kLabel + c * kCell + 4, 4, plat::FromUtf8(std::to_string(size)));
  }
  for (int row = 0; row < rows; ++row) {
    const int r = first + row;
    const int y = 24 + row * kRow;
    const bool table = r < CImageCache::kIconCount;
    std::u16string label = table ? plat::FromUtf8(std::to_string(r)) + u" " + CImageCache::IconName(r)
                                 : u"res " + plat::FromUtf8(std::to_string(others[r - CImageCache::kIconCount]));
    dc.SetTextColor(plat::gdi::kBlack);
    dc.TextOut(4, y + 4, label);
    if (r % 2 == 0) dc.FillRect(plat::gdi::Rect::FromSize(0, y + kRow - 1, kLabel + 8 * kCell, 1), Rgb(230, 230, 236));
    for (int c = 0; c < cols; ++c) {
      const int size = c < static_cast<int>(std::size(kSizes)) ? kSizes[c] : (c == cols - 2 ? 16 : 32);
      int cls = size;
      plat::gdi::IconPtr icon = table ? cache.Icon(r, size, &cls)
                                      : (size == 7 ? ModuleIcon(others[r - CImageCache::kIconCount], 9)
                                                         ->Scaled(7, 7)
                                                   : ModuleIcon(others[r - CImageCache::kIconCount], size));
      if (icon) dc.DrawIcon(*icon, kLabel + c * kCell + 4, y + 4);
      if (icon && c == 3)
        dc.StretchBlit(plat::gdi::Rect::FromSize(kLabel + cols * kCell + 4, y + 2, 16 * kZoom, 16 * kZoom),
                       icon->Image(), plat::gdi::Rect::FromSize(0, 0, 16, 16));
    }
  }
  int x = 8;
  const int by = 24 + rows * kRow + 16;
  for (int i = 0; i < 4; ++i) {
    int w = 0, h = 0;
    auto list = cache.Bitmap(i, &w, &h);
    if (list) list->Draw(dc, 0, x, by);
    x += w + 16;
  }
  if (!sheet.WritePng(path)) {
    std::fprintf(stderr, "dmtool: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("sheet: %s\nicons: %d\nsizes: %zu\n", path.c_str(), rows, std::size(kSizes));
  return 0;
}

int RunImages(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  if (args.empty()) return dmtool::UsageError("images needs list, sheet, ico, iconset, appicon or read");
  const std::string& verb = args[0];
  if (verb == "list" && args.size() == 1) return List();
  if (verb == "sheet" && args.size() == 2) return Sheet(args[1], 0, 1000);
  if (verb == "sheet" && args.size() == 4) return Sheet(args[1], std::atoi(args[2].c_str()), std::atoi(args[3].c_str()));
  if (verb == "ico" && args.size() == 3) {
    const std::string bytes = IcoOf(std::atoi(args[1].c_str()));
    if (bytes.empty()) return dmtool::UsageError("no module icon " + args[1]);
    if (!WriteHostFile(args[2], bytes)) return 1;
    std::printf("ico: %s\nbytes: %zu\n", args[2].c_str(), bytes.size());
    return 0;
  }
  if (verb == "iconset" && args.size() == 2) {
    for (const auto& entry : kIconSet) {
      const std::string path = args[1] + "/" + entry.file + ".ico";
      const std::string bytes = IcoOf(entry.resource);
      if (bytes.empty() || !WriteHostFile(path, bytes)) {
        std::fprintf(stderr, "dmtool: cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("%s\t%zu\n", path.c_str(), bytes.size());
    }
    return 0;
  }
  if (verb == "appicon" && args.size() == 2) {
    for (int size : kAppIconSizes) {
      const std::string folder = args[1] + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
      const std::string path = folder + "/daymire.png";
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      plat::gdi::IconPtr icon = ModuleIcon(kMarkResource, size);
      if (!icon || !icon->Image().WritePng(path)) {
        std::fprintf(stderr, "dmtool: cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("%s\n", path.c_str());
    }
    return 0;
  }
  if (verb == "read" && args.size() == 3) {
    std::ifstream in(args[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plat::imaging::ArgbImage image;
    std::string why;
    const auto result = plat::imaging::ReadIco(bytes, std::atoi(args[2].c_str()), 0, true, image, &why);
    std::printf("result: %d\n", static_cast<int>(result));
    if (result == plat::imaging::IcoResult::Ok) std::printf("size: %dx%d\n", image.width, image.height);
    else std::printf("reason: %s\n", why.c_str());
    return result == plat::imaging::IcoResult::Ok ? 0 : 1;
  }
  return dmtool::UsageError("images: unknown or incomplete command");
}

}  // namespace

DMTOOL_SUBJECT("images",
               "list | sheet FILE.png [FIRST COUNT] | ico RESOURCE FILE.ico | iconset DIR | appicon DIR | "
               "read FILE.ico SIZE: "
               "the program's icons, bitmaps and icon files",
               RunImages);

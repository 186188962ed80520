#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/imaging/Ico.h"
#include "platform/imaging/Picture.h"

namespace img = plat::imaging;
using img::IcoResult;

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// A size x size image: quarters red, blue, white, black; the top-left pixel transparent.
img::ArgbImage Quarters(int size) {
  img::ArgbImage im = img::MakeImage(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      im.pixels[y * size + x] = y < size / 2 ? (x < size / 2 ? kRed : kBlue) : (x < size / 2 ? kWhite : kBlack);
  im.pixels[0] = 0;
  return im;
}

std::string OneImageIco(int size, int bits, bool png = false) {
  return img::WriteIco({{Quarters(size), bits, png}});
}

void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}
void Put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
constexpr std::size_t kImage = 6 + 16;  // the first image's offset in a one-image file

}  // namespace

TEST(Ico, RoundTripsEveryDepthAndPng) {
  for (int bits : {1, 4, 8, 16, 24, 32, 0 /* PNG */}) {
    SCOPED_TRACE(bits);
    const bool png = bits == 0;
    // 1 bit per pixel keeps two colours: use only red and blue there.
    img::ArgbImage source = Quarters(16);
    if (bits == 1)
      for (auto& p : source.pixels)
        if (p == kWhite || p == kBlack) p = kBlue;
    const std::string file = img::WriteIco({{source, png ? 32 : bits, png}});
    ASSERT_FALSE(file.empty());
    img::ArgbImage out;
    std::string why;
    ASSERT_EQ(img::ReadIco(file, 16, 0, false, out, &why), IcoResult::Ok) << why;
    ASSERT_EQ(out.width, 16);
    ASSERT_EQ(out.height, 16);
    EXPECT_EQ(out.pixels, source.pixels);
  }
}

TEST(Ico, ChoosesExactSizeAndDepth) {
  const std::string file = img::WriteIco({{Quarters(32), 32, false},
                                          {Quarters(16), 4, false},
                                          {Quarters(16), 32, true},
                                          {Quarters(16), 24, false}});
  std::vector<img::IcoEntry> entries;
  ASSERT_EQ(img::ReadIcoDirectory(file, entries), IcoResult::Ok);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[2].png, true);
  EXPECT_EQ(img::ChooseIcoEntry(entries, 16, 0, false), 1);    // any depth: the first of the size
  EXPECT_EQ(img::ChooseIcoEntry(entries, 16, 24, false), 3);   // exact depth
  EXPECT_EQ(img::ChooseIcoEntry(entries, 16, 8, false), -1);   // depth missing, no fallback
  EXPECT_EQ(img::ChooseIcoEntry(entries, 16, 8, true), 2);     // fallback: deepest of the size
  EXPECT_EQ(img::ChooseIcoEntry(entries, 22, 0, true), -1);    // never scaled

  // A file holding only 32 x 32 images gives nothing at 16.
  img::ArgbImage out;
  EXPECT_EQ(img::ReadIco(OneImageIco(32, 32), 16, 0, true, out), IcoResult::NoSuchSize);
  EXPECT_TRUE(out.Empty());
}

TEST(Ico, OnlyTheFirstTwentyEntriesCount) {
  std::vector<img::IcoImage> images(20, img::IcoImage{Quarters(9), 32, false});
  images.push_back({Quarters(16), 32, false});
  const std::string file = img::WriteIco(images);
  img::ArgbImage out;
  EXPECT_EQ(img::ReadIco(file, 9, 0, false, out), IcoResult::Ok);
  EXPECT_EQ(img::ReadIco(file, 16, 0, false, out), IcoResult::NoSuchSize);
}

TEST(Ico, BrokenFilesAreRefused) {
  const std::string bmp = OneImageIco(16, 8);
  const std::string png = OneImageIco(16, 32, true);
  struct Case {
    const char* name;
    std::function<std::string()> make;
    IcoResult expected;
  };
  const std::vector<Case> cases = {
      {"empty", [] { return std::string(); }, IcoResult::CannotRead},
      {"short header", [] { return std::string("\0\0\1", 3); }, IcoResult::NotIcon},
      {"reserved word", [&] { auto f = bmp; Put16(f, 0, 1); return f; }, IcoResult::NotIcon},
      {"cursor type", [&] { auto f = bmp; Put16(f, 2, 2); return f; }, IcoResult::NotIcon},
      {"no images", [&] { auto f = bmp; Put16(f, 4, 0); return f; }, IcoResult::NoImages},
      {"directory cut", [&] { auto f = bmp; Put16(f, 4, 9); return f.substr(0, 30); }, IcoResult::OutsideFile},
      {"offset past end", [&] { auto f = bmp; Put32(f, 6 + 12, 0xFFFFFFF0u); return f; }, IcoResult::OutsideFile},
      {"byte count past end", [&] { auto f = bmp; Put32(f, 6 + 8, 0x7FFFFFFFu); return f; }, IcoResult::OutsideFile},
      {"header size huge", [&] { auto f = bmp; Put32(f, kImage, 0xFFFFFFFFu); return f; }, IcoResult::OutsideFile},
      {"header size small", [&] { auto f = bmp; Put32(f, kImage, 12); return f; }, IcoResult::CannotCreate},
      {"zero width", [&] { auto f = bmp; Put32(f, kImage + 4, 0); return f; }, IcoResult::CannotCreate},
      {"negative width", [&] { auto f = bmp; Put32(f, kImage + 4, 0xFFFFFFF0u); return f; }, IcoResult::CannotCreate},
      {"huge width", [&] { auto f = bmp; Put32(f, kImage + 4, 100000); return f; }, IcoResult::CannotCreate},
      {"huge height", [&] { auto f = bmp; Put32(f, kImage + 8, 0x7FFFFFFEu); return f; }, IcoResult::NoSuchSize},
      {"bad depth", [&] { auto f = bmp; Put16(f, kImage + 14, 7); return f; }, IcoResult::CannotCreate},
      {"compressed", [&] { auto f = bmp; Put32(f, kImage + 16, 1); return f; }, IcoResult::CannotCreate},
      {"colour table too big", [&] { auto f = bmp; Put32(f, kImage + 32, 300); return f; }, IcoResult::CannotCreate},
      {"wider than its data", [&] { auto f = bmp; Put32(f, kImage + 4, 200); return f; }, IcoResult::OutsideFile},
      {"mask cut", [&] { auto f = bmp; Put32(f, 6 + 8, static_cast<std::uint32_t>(f.size() - kImage - 1)); return f.substr(0, f.size() - 1); }, IcoResult::OutsideFile},
      {"png damaged", [&] { auto f = png; for (std::size_t i = kImage + 40; i < f.size(); ++i) f[i] = 0x5A; return f; }, IcoResult::CannotCreate},
      {"png cut", [&] { auto f = png; Put32(f, 6 + 8, 30); return f.substr(0, kImage + 30); }, IcoResult::CannotCreate},
      {"png claims 70000 pixels", [&] { auto f = png; f[kImage + 16] = 0; f[kImage + 17] = 1; f[kImage + 18] = 0x11; f[kImage + 19] = 0x70;
                                         f[kImage + 20] = 0; f[kImage + 21] = 0; f[kImage + 22] = 0; f[kImage + 23] = 16; return f; }, IcoResult::CannotCreate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = c.make();
    img::ArgbImage out;
    std::string why;
    EXPECT_EQ(img::ReadIco(file, 16, 0, true, out, &why), c.expected) << why;
    EXPECT_TRUE(out.Empty());
    if (c.expected != IcoResult::NoSuchSize) {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(Ico, EveryTruncationIsRefusedCleanly) {
  // Under the sanitizers this also proves that nothing is read past the end.
  for (int size : {12, 16}) {
    const std::string file = OneImageIco(size, size == 12 ? 4 : 32, size == 16);
    for (std::size_t n = 0; n < file.size(); ++n) {
      img::ArgbImage out;
      const IcoResult r = img::ReadIco(std::string_view(file).substr(0, n), size, 0, true, out);
      EXPECT_NE(r, IcoResult::Ok) << n;
      EXPECT_TRUE(out.Empty());
    }
  }
}


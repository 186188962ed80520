#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gdi/Bitmap.h"
#include "platform/imaging/Picture.h"

namespace img = plat::imaging;

namespace {

// 6 x 4: left half red, right half blue.
img::ArgbImage Halves() {
  img::ArgbImage im = img::MakeImage(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) im.pixels[y * 6 + x] = x < 3 ? 0xFFFF0000u : 0xFF0000FFu;
  return im;
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
  return true;
}

}  // namespace

TEST(Picture, DecodesBmpJpgGifPng) {
  const img::ArgbImage source = Halves();
  struct Case { const char* name; std::string bytes; int tolerance; };
  const Case cases[] = {{"bmp", img::EncodeBmp(source), 0},
                        {"bmp32", img::EncodeBmp(source, 32), 0},
                        {"png", img::EncodePng(source), 0},
                        {"gif", img::EncodeGif(source), 0},
                        {"jpg", img::EncodeJpeg(source, 100), 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    int w = 0, h = 0;
    ASSERT_TRUE(img::PictureSize(c.bytes, w, h));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    img::ArgbImage out;
    std::string why;
    ASSERT_TRUE(img::DecodePicture(c.bytes, out, &why)) << why;
    ASSERT_EQ(out.width, 6);
    ASSERT_EQ(out.height, 4);
    EXPECT_TRUE(Near(out.At(0, 0), 0xFFFF0000u, c.tolerance)) << std::hex << out.At(0, 0);
    EXPECT_TRUE(Near(out.At(5, 3), 0xFF0000FFu, c.tolerance)) << std::hex << out.At(5, 3);
  }
}

TEST(Picture, ScalesOnTheWayAndConverts) {
  img::ArgbImage out;
  ASSERT_TRUE(img::DecodePicture(img::EncodePng(Halves()), out, nullptr, 12, 8));
  EXPECT_EQ(out.width, 12);
  EXPECT_EQ(out.height, 8);
  EXPECT_TRUE(Near(out.At(0, 0), 0xFFFF0000u, 8));

  img::ArgbImage half = img::MakeImage(2, 1, 0x80FF0000u);  // half-transparent red
  plat::gdi::Bitmap rgb = img::ToRgbBitmap(half, plat::gdi::kWhite);
  const plat::gdi::ColorRef c = rgb.GetPixel(0, 0);
  EXPECT_EQ(plat::gdi::RedOf(c), 255);
  EXPECT_NEAR(plat::gdi::GreenOf(c), 127, 2);
  const img::ArgbImage back = img::FromBitmap(img::ToArgbBitmap(half));
  EXPECT_TRUE(Near(back.At(1, 0), 0x80FF0000u, 2));
}

TEST(Picture, BrokenPicturesAreRefused) {
  const std::string png = img::EncodePng(Halves());
  std::string huge = png;  // IHDR claims 100000 x 100000
  for (int k : {16, 20}) { huge[k] = 0; huge[k + 1] = 0x01; huge[k + 2] = char(0x86); huge[k + 3] = char(0xA0); }
  std::string zero = img::EncodeBmp(Halves());
  zero[18] = zero[19] = zero[20] = zero[21] = 0;  // width 0
  struct Case { const char* name; std::string bytes; };
  const Case cases[] = {{"empty", ""},
                        {"text", "this is not a picture at all, just some words"},
                        {"cut png", png.substr(0, png.size() / 2)},
                        {"cut gif", img::EncodeGif(Halves()).substr(0, 40)},
                        {"huge png", huge},
                        {"zero-width bmp", zero}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    img::ArgbImage out;
    std::string why;
    EXPECT_FALSE(img::DecodePicture(c.bytes, out, &why));
    EXPECT_TRUE(out.Empty());
    EXPECT_FALSE(why.empty());
  }
  int w = 1, h = 1;
  EXPECT_FALSE(img::PictureSize("garbage", w, h));
  EXPECT_EQ(w, 0);
}

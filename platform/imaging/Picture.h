// Picture decoding: bmp, jpg, gif (first frame) and png, from memory or from a
// device file, backed by gdk-pixbuf.
//
// The decoder looks at the picture's header first and refuses pictures with a
// side of zero, a side above kMaxPictureSide or more than kMaxPicturePixels
// pixels before any pixel memory is taken. Damaged data gives no image and a
// reason, never a partial one.
//
// Threads: every function may be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/imaging/Image.h"

namespace plat::imaging {

constexpr int kMaxPictureSide = 16384;
constexpr std::int64_t kMaxPicturePixels = 40'000'000;

// The picture's width and height from its header, without decoding the pixels.
bool PictureSize(std::string_view bytes, int& width, int& height, std::string* why = nullptr);

// Decodes the picture; with width and height > 0 it is scaled to that size
// (smoothly) on the way.
bool DecodePicture(std::string_view bytes, ArgbImage& out, std::string* why = nullptr,
                   int width = 0, int height = 0);

// The same for a device file ("\Program Files\Daymire\Images\x.jpg").
bool DecodePictureFile(std::u16string_view devicePath, ArgbImage& out, std::string* why = nullptr,
                       int width = 0, int height = 0);

// Encoders for generated files (tools, tests, bitmap files): PNG and JPEG
// through the decoder's library, BMP (24 or 32 bits, uncompressed, 3780 pixels
// per metre) and a one-frame GIF of at most 256 colours, our own. Empty on failure.
std::string EncodePng(const ArgbImage& image);
std::string EncodeJpeg(const ArgbImage& image, int quality = 90);
std::string EncodeBmp(const ArgbImage& image, int bitCount = 24);
std::string EncodeGif(const ArgbImage& image);

}  // namespace plat::imaging

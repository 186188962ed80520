// Icon files (".ico"): our own bounds-checked reader, and a writer.
//
// An icon file is a 6-byte header (reserved 0, type 1, image count), a
// directory of 16-byte entries (width, height, colours, reserved, planes, bit
// count, byte count, offset) and the images. Each image is either a PNG file
// or a device-independent bitmap: a BITMAPINFOHEADER whose height is twice the
// icon's height, a colour table for 8 bits per pixel or less, the colour rows
// (bottom-up, rows padded to 4 bytes) and a 1-bit AND mask of the same rows
// (a set bit is transparent).
//
// The reader takes the file as bytes and never reads outside them: every
// offset, size and row count is checked against the file before use; images
// with a side of zero or above 256 pixels, unknown depths or compressions are
// refused. Only the first kIcoMaxEntries directory entries are looked at.
//
// The result codes are those the program reports for an icon file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/imaging/Image.h"

namespace plat::imaging {

enum class IcoResult : int {
  Ok = 0,
  CannotRead = 1,     // the file cannot be opened or read, or is empty
  OutsideFile = 2,    // an image (or the directory) lies outside the file; out of memory
  NoSuchSize = 3,     // no image of the requested size (and depth)
  BadArguments = 4,   // no path, a path shorter than 5 characters, or no output
  NotIcon = 5,        // reserved word not 0 or type not 1
  NoImages = 6,       // the directory is empty
  CannotCreate = 7,   // the image cannot be made (depth, compression, dimensions, bad PNG)
};

constexpr int kIcoMaxEntries = 20;
constexpr int kIcoMaxSide = 256;

struct IcoEntry {
  int width = 0;       // from the image's own header
  int size = 0;        // the icon's height: half the bitmap height, or the PNG height
  int bitCount = 0;    // bits per pixel (32 for PNG images)
  bool png = false;
  std::uint32_t offset = 0;
  std::uint32_t bytes = 0;
};

// Reads the header and the first entries. On success `entries` holds one entry
// per image read. `why` (optional) receives a short reason on failure.
IcoResult ReadIcoDirectory(std::string_view file, std::vector<IcoEntry>& entries,
                           std::string* why = nullptr);

// The entry to use for a size: the first of that size and depth (any depth for
// bits 0); when the size exists but not the depth, with otherDepth the one of
// that size with the most bits per pixel. -1 when none.
int ChooseIcoEntry(const std::vector<IcoEntry>& entries, int size, int bits, bool otherDepth);

// Decodes one entry of the file.
IcoResult DecodeIcoEntry(std::string_view file, const IcoEntry& entry, ArgbImage& out,
                         std::string* why = nullptr);

// The whole read: directory, choice, decoding. Icons are never scaled.
IcoResult ReadIco(std::string_view file, int size, int bits, bool otherDepth, ArgbImage& out,
                  std::string* why = nullptr);

// Writing (tools, tests, icon sets). Each image is stored as a bitmap of the
// given depth (1, 4, 8, 16, 24 or 32; at 8 bits or less with a colour table of
// the image's colours, the nearest kept colour standing in when there are more)
// or as PNG. Pixels with alpha below 128 are transparent in the AND mask.
struct IcoImage {
  ArgbImage image;
  int bitCount = 32;
  bool png = false;
};
// The file bytes; empty when an image is empty, too large or of a bad depth.
std::string WriteIco(const std::vector<IcoImage>& images);

const char* IcoResultName(IcoResult result);

}  // namespace plat::imaging

/*
 * Reads and writes icon files held in memory as bytes. Reading parses the 6-byte header and the
 * 16-byte directory records into IcoEntry values, and ChooseIcoEntry picks one by size and bit
 * depth. DecodeIcoEntry then turns that entry into an ArgbImage, either through DecodePicture for
 * embedded PNG data or through an uncompressed bitmap decoder that applies the AND mask. Every
 * offset is checked with Inside before any read. Writing encodes each image as PNG or as a bitmap
 * with colour table, colour rows and mask, then puts the header and a directory in front whose
 * offsets follow the blobs in order.
 */
#include "platform/imaging/Ico.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/imaging/Picture.h"

namespace plat::imaging {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Little-endian reads; callers have checked the range.
std::uint16_t U16(std::string_view b, std::uint64_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t U32(std::string_view b, std::uint64_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
// Big-endian, used only for the width and height in a PNG's IHDR.
std::uint32_t U32BE(std::string_view b, std::uint64_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// [at, at + length) lies inside the file. 64-bit sums cannot overflow here.
bool Inside(std::string_view file, std::uint64_t at, std::uint64_t length) {
  // The test compares against file.size() - at instead of computing at + length, and checks at
  // first so that subtraction cannot wrap. For example, size 100, at 90 and length 20 fails
  // because 20 > 10.
  return at <= file.size() && length <= file.size() - at;
}

// why may be null. Returning r lets callers write return Fail(...) in one step.
IcoResult Fail(IcoResult r, std::string* why, const char* text) {
  if (why) *why = text;
  return r;
}

bool IsPngAt(std::string_view file, std::uint64_t at) {
  return Inside(file, at, 8) && std::memcmp(file.data() + at, kPngSignature, 8) == 0;
}

// The bitmap layout of one BMP entry, all checked against the file.
struct BmpLayout {
  // palette, pixels and mask are absolute file offsets; colors is the number of palette entries.
  // Both strides are row lengths padded to a multiple of 4 bytes.
  int width = 0, height = 0, bits = 0;
  std::uint64_t palette = 0, colors = 0, pixels = 0, mask = 0;  // offsets
  std::uint64_t colorStride = 0, maskStride = 0;
};

// Reads the bitmap info header at the entry's offset. A header longer than 40 bytes is skipped,
// and the colour table starts after it. The stored height covers both colour and mask rows, so it
// is halved. Bit depth, compression and table size are checked, and then the table, the colour
// rows and the mask must each lie inside the file.
IcoResult Layout(std::string_view file, const IcoEntry& e, BmpLayout& l, std::string* why) {
  const std::uint64_t at = e.offset;
  if (!Inside(file, at, 40)) return Fail(IcoResult::OutsideFile, why, "bitmap header outside the file");
  const std::uint32_t headerSize = U32(file, at);
  if (headerSize < 40) return Fail(IcoResult::CannotCreate, why, "bitmap header too small");
  if (!Inside(file, at, headerSize)) return Fail(IcoResult::OutsideFile, why, "bitmap header outside the file");
  const auto w = static_cast<std::int32_t>(U32(file, at + 4));
  const auto h2 = static_cast<std::int32_t>(U32(file, at + 8));
  const int bits = U16(file, at + 14);
  const std::uint32_t compression = U32(file, at + 16);
  const std::uint32_t clrUsed = U32(file, at + 32);
  // h2 <= 1 is rejected so at least one row remains after halving; h2=64 gives 32 rows.
  if (w <= 0 || h2 <= 1 || w > kIcoMaxSide || h2 / 2 > kIcoMaxSide)
    return Fail(IcoResult::CannotCreate, why, "zero or oversized image");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Fail(IcoResult::CannotCreate, why, "unsupported bits per pixel");
  if (compression != 0) return Fail(IcoResult::CannotCreate, why, "compressed bitmap");
  std::uint64_t paletteCount = 0;
  if (bits <= 8) {
    // At 8 bits or fewer, a clrUsed of 0 means a full table: 8 bits gives 256 entries, or 1024
    // bytes.
    const std::uint32_t full = 1u << bits;
    if (clrUsed > full) return Fail(IcoResult::CannotCreate, why, "colour table too large");
    paletteCount = clrUsed ? clrUsed : full;
  } else if (clrUsed > 256) {
    return Fail(IcoResult::CannotCreate, why, "colour table too large");
  } else {
    // Deeper images may still carry a table of up to 256 entries; its bytes are only stepped over
    // to find the pixels.
    paletteCount = clrUsed;  // an optional table that is skipped
  }
  l.width = w;
  l.height = h2 / 2;
  l.bits = bits;
  l.palette = at + headerSize;
  l.colors = paletteCount;
  l.pixels = l.palette + paletteCount * 4;
  // Each row is rounded up to whole 32-bit words. For example, w=5 at 24 bits is (120+31)/32 = 4
  // words, or 16 bytes, and its 1-bit mask row is 4 bytes.
  l.colorStride = ((static_cast<std::uint64_t>(w) * bits + 31) / 32) * 4;
  l.maskStride = ((static_cast<std::uint64_t>(w) + 31) / 32) * 4;
  // The mask rows follow the colour rows directly.
  l.mask = l.pixels + l.colorStride * l.height;
  if (!Inside(file, l.palette, paletteCount * 4)) return Fail(IcoResult::OutsideFile, why, "colour table outside the file");
  if (!Inside(file, l.pixels, l.colorStride * l.height)) return Fail(IcoResult::OutsideFile, why, "pixels outside the file");
  if (!Inside(file, l.mask, l.maskStride * l.height)) return Fail(IcoResult::OutsideFile, why, "mask outside the file");
  return IcoResult::Ok;
}

// Rows are stored bottom-up. A first pass turns every pixel into 0xAARRGGBB, and a second pass
// applies the AND mask unless the image is 32-bit with some nonzero alpha.
IcoResult DecodeBmp(std::string_view file, const IcoEntry& e, ArgbImage& out, std::string* why) {
  BmpLayout l;
  if (IcoResult r = Layout(file, e, l, why); r != IcoResult::Ok) return r;
  ArgbImage img = MakeImage(l.width, l.height);
  if (img.Empty()) return Fail(IcoResult::OutsideFile, why, "out of memory");
  auto paletteColor = [&](std::uint32_t index) -> std::uint32_t {
    // An index past the table gives opaque black; for example, clrUsed=2 at 8 bits with a pixel
    // index of 5.
    if (index >= l.colors) return 0xFF000000u;  // an index past the table is black
    // Table entries are stored blue, green, red, unused; they are reassembled here as opaque RGB.
    const std::uint64_t p = l.palette + index * 4ull;
    return 0xFF000000u | (static_cast<std::uint32_t>(static_cast<unsigned char>(file[p + 2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(file[p + 1])) << 8) |
           static_cast<unsigned char>(file[p]);
  };
  bool anyAlpha = false;
  for (int row = 0; row < l.height; ++row) {
    const int y = l.height - 1 - row;  // bottom-up
    const std::uint64_t r = l.pixels + row * l.colorStride;
    for (int x = 0; x < l.width; ++x) {
      std::uint32_t p = 0;
      switch (l.bits) {
        // One-bit pixels are read most significant bit first, so x=0 reads bit 7. Four-bit pixels
        // take the high nibble for even x.
        case 1: p = paletteColor((static_cast<unsigned char>(file[r + x / 8]) >> (7 - x % 8)) & 1); break;
        case 4: p = paletteColor((static_cast<unsigned char>(file[r + x / 2]) >> (x % 2 ? 0 : 4)) & 0xF); break;
        case 8: p = paletteColor(static_cast<unsigned char>(file[r + x])); break;
        case 16: {
          const std::uint32_t v = U16(file, r + x * 2ull);
          const std::uint32_t rr = (v >> 11) & 0x1F, gg = (v >> 5) & 0x3F, bb = v & 0x1F;
          // Read as 5-6-5, and each channel is widened by copying its top bits into the low bits,
          // so red 31 becomes (31<<3)|(31>>2) = 255.
          p = 0xFF000000u | (((rr << 3) | (rr >> 2)) << 16) | (((gg << 2) | (gg >> 4)) << 8) | ((bb << 3) | (bb >> 2));
          break;
        }
        case 24: {
          const std::uint64_t q = r + x * 3ull;
          // The bytes are stored blue, green, red.
          p = 0xFF000000u | (static_cast<std::uint32_t>(static_cast<unsigned char>(file[q + 2])) << 16) |
              (static_cast<std::uint32_t>(static_cast<unsigned char>(file[q + 1])) << 8) |
              static_cast<unsigned char>(file[q]);
          break;
        }
        case 32:
          p = U32(file, r + x * 4ull);
          // A single nonzero alpha byte in the image is enough to use the alpha channel for the
          // whole image.
          if (p >> 24) anyAlpha = true;
          break;
      }
      img.pixels[static_cast<std::size_t>(y) * l.width + x] = p;
    }
  }
  // 32-bit images with an alpha channel use it; all others (and 32-bit images
  // whose alpha is all zero) take transparency from the AND mask.
  const bool useAlpha = l.bits == 32 && anyAlpha;
  for (int row = 0; row < l.height; ++row) {
    const int y = l.height - 1 - row;
    const std::uint64_t m = l.mask + row * l.maskStride;
    for (int x = 0; x < l.width; ++x) {
      std::uint32_t& p = img.pixels[static_cast<std::size_t>(y) * l.width + x];
      if (useAlpha) continue;
      const bool transparent = (static_cast<unsigned char>(file[m + x / 8]) >> (7 - x % 8)) & 1;
      // A set mask bit clears the whole pixel to 0. Otherwise alpha is forced to 255, which also
      // makes a 32-bit image whose alpha is all zero opaque.
      p = transparent ? 0u : (p | 0xFF000000u);
    }
  }
  out = std::move(img);
  return IcoResult::Ok;
}

// Checks that the data lies in the file and that the IHDR sizes stored in the entry are in range,
// then decodes with DecodePicture. The decoder's own reason is dropped, and the decoded size must
// match the entry, where e.size holds the PNG's height.
IcoResult DecodePng(std::string_view file, const IcoEntry& e, ArgbImage& out, std::string* why) {
  if (!Inside(file, e.offset, e.bytes)) return Fail(IcoResult::OutsideFile, why, "PNG image outside the file");
  if (e.width <= 0 || e.size <= 0 || e.width > kIcoMaxSide || e.size > kIcoMaxSide)
    return Fail(IcoResult::CannotCreate, why, "zero or oversized image");
  ArgbImage img;
  std::string reason;
  if (!DecodePicture(file.substr(e.offset, e.bytes), img, &reason))
    return Fail(IcoResult::CannotCreate, why, "damaged PNG image");
  if (img.height != e.size || img.width != e.width)
    return Fail(IcoResult::CannotCreate, why, "PNG image size differs from its header");
  out = std::move(img);
  return IcoResult::Ok;
}

}  // namespace

// Requires reserved 0 and type 1. The count is capped at kIcoMaxEntries, and any further records
// are ignored. Sizes and depths are read from each image's own header instead of the directory
// bytes. If an entry fails, the whole read fails, and entries keeps only the entries read before
// it.
IcoResult ReadIcoDirectory(std::string_view file, std::vector<IcoEntry>& entries, std::string* why) {
  entries.clear();
  // An empty input is reported as CannotRead, not as NotIcon.
  if (file.empty()) return Fail(IcoResult::CannotRead, why, "empty file");
  if (file.size() < 6) return Fail(IcoResult::NotIcon, why, "too short for an icon header");
  if (U16(file, 0) != 0 || U16(file, 2) != 1) return Fail(IcoResult::NotIcon, why, "not an icon file");
  const int count = std::min<int>(U16(file, 4), kIcoMaxEntries);
  if (count == 0) return Fail(IcoResult::NoImages, why, "no images");
  if (!Inside(file, 6, 16ull * count)) return Fail(IcoResult::OutsideFile, why, "directory outside the file");
  for (int i = 0; i < count; ++i) {
    const std::uint64_t d = 6 + 16ull * i;
    IcoEntry e;
    e.bytes = U32(file, d + 8);
    e.offset = U32(file, d + 12);
    if (!Inside(file, e.offset, e.bytes)) return Fail(IcoResult::OutsideFile, why, "image outside the file");
    if (IsPngAt(file, e.offset)) {
      // Signature, IHDR length and type, width, height, bit depth, colour type.
      if (!Inside(file, e.offset, 26) || e.bytes < 26)
        return Fail(IcoResult::OutsideFile, why, "PNG header outside the image");
      // Width sits at offset 16 and height at 20, just after the IHDR length and type.
      const std::uint32_t w = U32BE(file, e.offset + 16), h = U32BE(file, e.offset + 20);
      e.png = true;
      // Values above INT_MAX become 0, which DecodePng then rejects as a zero size.
      e.width = w > 0x7FFFFFFFu ? 0 : static_cast<int>(w);
      e.size = h > 0x7FFFFFFFu ? 0 : static_cast<int>(h);
      // A PNG entry is always reported as 32 bits, whatever the PNG's own depth.
      e.bitCount = 32;
    } else {
      if (!Inside(file, e.offset, 40)) return Fail(IcoResult::OutsideFile, why, "bitmap header outside the file");
      e.width = static_cast<std::int32_t>(U32(file, e.offset + 4));
      // A bitmap entry's size is its header height halved, and its bitCount comes from that
      // header.
      e.size = static_cast<std::int32_t>(U32(file, e.offset + 8)) / 2;
      e.bitCount = U16(file, e.offset + 14);
    }
    entries.push_back(e);
  }
  return IcoResult::Ok;
}

// Returns the first entry of exactly size that matches bits, or any depth when bits is 0.
// Otherwise, with otherDepth, it returns the deepest entry of that size, and the earlier one wins
// a tie. For example, entries of size 32 at 8 and 24 bits with a request for 32 bits give the
// 24-bit entry. A result of -1 means none.
int ChooseIcoEntry(const std::vector<IcoEntry>& entries, int size, int bits, bool otherDepth) {
  if (size <= 0) return -1;
  int best = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IcoEntry& e = entries[i];
    if (e.size != size) continue;
    if (bits == 0 || e.bitCount == bits) return static_cast<int>(i);
    if (otherDepth && (best < 0 || e.bitCount > entries[best].bitCount)) best = static_cast<int>(i);
  }
  return best;
}

IcoResult DecodeIcoEntry(std::string_view file, const IcoEntry& entry, ArgbImage& out, std::string* why) {
  // out is cleared first, so a failed decode leaves an empty image.
  out = ArgbImage{};
  return entry.png ? DecodePng(file, entry, out, why) : DecodeBmp(file, entry, out, why);
}

IcoResult ReadIco(std::string_view file, int size, int bits, bool otherDepth, ArgbImage& out,
                  std::string* why) {
  out = ArgbImage{};
  std::vector<IcoEntry> entries;
  if (IcoResult r = ReadIcoDirectory(file, entries, why); r != IcoResult::Ok) return r;
  const int chosen = ChooseIcoEntry(entries, size, bits, otherDepth);
  // This also covers a size of zero or less, for which the chooser returns -1.
  if (chosen < 0) return Fail(IcoResult::NoSuchSize, why, "no image of the requested size");
  return DecodeIcoEntry(file, entries[chosen], out, why);
}

const char* IcoResultName(IcoResult result) {
  switch (result) {
    case IcoResult::Ok: return "ok";
    case IcoResult::CannotRead: return "cannot read";
    case IcoResult::OutsideFile: return "outside the file";
    case IcoResult::NoSuchSize: return "no image of the size";
    case IcoResult::BadArguments: return "bad arguments";
    case IcoResult::NotIcon: return "not an icon file";
    case IcoResult::NoImages: return "no images";
    case IcoResult::CannotCreate: return "cannot create the image";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

// ---- Writing ----------------------------------------------------------------

namespace {

// Little-endian writers; Put32 writes the low half first.
void Put16(std::string& s, std::uint32_t v) { s.push_back(char(v & 0xFF)); s.push_back(char((v >> 8) & 0xFF)); }
void Put32(std::string& s, std::uint32_t v) { Put16(s, v & 0xFFFF); Put16(s, v >> 16); }

// A colour table of at most `limit` colours for the opaque pixels, and each
// pixel's index (nearest colour when the image has more).
std::vector<std::uint32_t> MakePalette(const ArgbImage& img, int limit, std::vector<int>& index) {
  std::vector<std::uint32_t> palette;
  std::map<std::uint32_t, int> seen;
  index.assign(img.pixels.size(), 0);
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    const std::uint32_t p = img.pixels[i];
    if ((p >> 24) < 128) continue;
    const std::uint32_t c = p & 0xFFFFFF;
    auto it = seen.find(c);
    if (it != seen.end()) { index[i] = it->second; continue; }
    if (static_cast<int>(palette.size()) < limit) {
      seen[c] = static_cast<int>(palette.size());
      index[i] = static_cast<int>(palette.size());
      palette.push_back(c);
      continue;
    }
    int best = 0;
    long bestD = -1;
    for (std::size_t k = 0; k < palette.size(); ++k) {
      const long dr = long((c >> 16) & 0xFF) - long((palette[k] >> 16) & 0xFF);
      const long dg = long((c >> 8) & 0xFF) - long((palette[k] >> 8) & 0xFF);
      const long db = long(c & 0xFF) - long(palette[k] & 0xFF);
      const long d = dr * dr + dg * dg + db * db;
      // The strict < keeps the lower index when two distances tie.
      if (bestD < 0 || d < bestD) { bestD = d; best = static_cast<int>(k); }
    }
    index[i] = best;
  }
  if (palette.empty()) palette.push_back(0);
  palette.resize(static_cast<std::size_t>(limit), 0);
  return palette;
}

// Writes a 40-byte bitmap header with the height doubled, then a colour table for 8 bits or fewer,
// the colour rows bottom-up, and the mask rows bottom-up.
std::string BmpImage(const IcoImage& in) {
  const ArgbImage& img = in.image;
  const int bits = in.bitCount, w = img.width, h = img.height;
  std::string s;
  Put32(s, 40); Put32(s, w); Put32(s, h * 2); Put16(s, 1); Put16(s, bits);
  Put32(s, 0);
  const std::uint32_t colorStride = ((w * bits + 31) / 32) * 4, maskStride = ((w + 31) / 32) * 4;
  // The image size field counts both row kinds. For example, w=16 at 4 bits gives colorStride 8
  // and maskStride 4, so 12*h bytes.
  Put32(s, (colorStride + maskStride) * h);
  Put32(s, 0); Put32(s, 0); Put32(s, 0); Put32(s, 0);
  std::vector<int> index;
  if (bits <= 8) {
    for (std::uint32_t c : MakePalette(img, 1 << bits, index)) {
      s.push_back(char(c & 0xFF)); s.push_back(char((c >> 8) & 0xFF)); s.push_back(char((c >> 16) & 0xFF)); s.push_back(0);
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    std::string row(colorStride, '\0');
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      std::uint32_t p = img.pixels[i];
      // Below 32 bits, pixels with alpha under 128 are written as 0, and the mask marks them
      // transparent.
      if (bits != 32 && (p >> 24) < 128) p = 0;
      switch (bits) {
        case 1: row[x / 8] = char(row[x / 8] | (index[i] << (7 - x % 8))); break;
        case 4: row[x / 2] = char(row[x / 2] | (index[i] << (x % 2 ? 0 : 4))); break;
        case 8: row[x] = char(index[i]); break;
        case 16: {
          // Packs the top 5, 6 and 5 bits of red, green and blue, so white gives 0xFFFF.
          const std::uint32_t v = (((p >> 16) & 0xF8) << 8) | (((p >> 8) & 0xFC) << 3) | ((p & 0xF8) >> 3);
          row[x * 2] = char(v & 0xFF); row[x * 2 + 1] = char(v >> 8);
          break;
        }
        case 24: row[x * 3] = char(p & 0xFF); row[x * 3 + 1] = char((p >> 8) & 0xFF); row[x * 3 + 2] = char((p >> 16) & 0xFF); break;
        // 32-bit pixels keep their alpha, written as blue, green, red, alpha.
        case 32: for (int k = 0; k < 4; ++k) row[x * 4 + k] = char((p >> (8 * k)) & 0xFF); break;
      }
    }
    s += row;
  }
  for (int y = h - 1; y >= 0; --y) {
    std::string row(maskStride, '\0');
    for (int x = 0; x < w; ++x)
      if ((img.pixels[static_cast<std::size_t>(y) * w + x] >> 24) < 128) row[x / 8] = char(row[x / 8] | (1 << (7 - x % 8)));
    s += row;
  }
  return s;
}

}  // namespace

// Returns an empty string on any refusal: no images, more than 65535 images, an empty or oversized
// image, a pixel count that does not match, an unsupported depth, or a failed encoding. Image data
// starts after the 6-byte header and 16 bytes per entry, and each offset advances by the previous
// blob's size.
std::string WriteIco(const std::vector<IcoImage>& images) {
  if (images.empty() || images.size() > 0xFFFF) return {};
  std::vector<std::string> blobs;
  for (const IcoImage& in : images) {
    const ArgbImage& img = in.image;
    if (img.Empty() || img.width > kIcoMaxSide || img.height > kIcoMaxSide ||
        img.pixels.size() != static_cast<std::size_t>(img.width) * img.height)
      return {};
    std::string blob;
    if (in.png) {
      blob = EncodePng(img);
    } else {
      const int b = in.bitCount;
      if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) return {};
      blob = BmpImage(in);
    }
    if (blob.empty()) return {};
    blobs.push_back(std::move(blob));
  }
  std::string s;
  Put16(s, 0); Put16(s, 1); Put16(s, static_cast<std::uint32_t>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const ArgbImage& img = images[i].image;
    // Sides of 256 or more are written as 0.
    s.push_back(char(img.width >= 256 ? 0 : img.width));
    s.push_back(char(img.height >= 256 ? 0 : img.height));
    const int bits = images[i].png ? 32 : images[i].bitCount;
    // The colour count byte is 2 for 1 bit and 16 for 4 bits, and 0 otherwise.
    s.push_back(char(bits <= 4 ? (1 << bits) : 0));
    s.push_back(0);
    Put16(s, 1);
    Put16(s, bits);
    Put32(s, static_cast<std::uint32_t>(blobs[i].size()));
    Put32(s, offset);
    offset += static_cast<std::uint32_t>(blobs[i].size());
  }
  for (const std::string& b : blobs) s += b;
  return s;
}

}  // namespace plat::imaging

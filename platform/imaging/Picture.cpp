/*
 * Decodes pictures through gdk-pixbuf's incremental loader while keeping oversized pictures from
 * claiming pixel memory, and encodes PNG and JPEG through pixbuf saving and BMP and GIF by hand. A
 * decode goes RunLoader, then FromPixbuf, then Scaled when a size is asked for; PictureSize runs
 * the same loader in size-only mode and takes no pixels. RunLoader refuses a too-large size twice:
 * first from the raw header bytes, then from the loader's size-prepared signal, which records its
 * findings in a SizeWatch that the loop reads after each piece. Failures leave a reason in the
 * optional `why` string.
 */
#include "platform/imaging/Picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>

#include "platform/fs/DeviceFs.h"

namespace plat::imaging {
namespace {

// Always returns false so callers can write return Fail(why, ...).
bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// The size in the header of the formats whose decoders take pixel memory
// before they report the size (bmp, gif) and of png; false for others.
bool HeaderSize(std::string_view b, std::int64_t& w, std::int64_t& h) {
  // Reads one byte unsigned, widened to 64 bits so the shifted fields below cannot overflow.
  auto u8 = [&](std::size_t i) { return static_cast<std::int64_t>(static_cast<unsigned char>(b[i])); };
  if (b.size() >= 10 && b.substr(0, 3) == "GIF") {
    // GIF logical screen size, little-endian 16-bit: bytes 0x40 0x01 give 320.
    w = u8(6) | (u8(7) << 8);
    h = u8(8) | (u8(9) << 8);
    return true;
  }
  if (b.size() >= 26 && b.substr(0, 2) == "BM") {
    // BMP width and height are signed 32-bit little-endian fields; a negative height stands for
    // top-down rows.
    w = static_cast<std::int32_t>(static_cast<std::uint32_t>(u8(18) | (u8(19) << 8) | (u8(20) << 16) | (u8(21) << 24)));
    h = static_cast<std::int32_t>(static_cast<std::uint32_t>(u8(22) | (u8(23) << 8) | (u8(24) << 16) | (u8(25) << 24)));
    if (h < 0) h = -h;  // top-down rows
    return true;
  }
  // Bytes 1 to 3 of the PNG signature; width and height are the big-endian IHDR fields.
  if (b.size() >= 24 && b.substr(1, 3) == "PNG") {
    w = (u8(16) << 24) | (u8(17) << 16) | (u8(18) << 8) | u8(19);
    h = (u8(20) << 24) | (u8(21) << 16) | (u8(22) << 8) | u8(23);
    return true;
  }
  return false;
}

bool SizeAllowed(std::int64_t w, std::int64_t h) {
  // The 64-bit product cannot overflow for any int sides, so the pixel limit holds even when each
  // side alone passes.
  return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPicturePixels;
}

// Watches the header: records the size and, for a picture that is too large
// or empty, asks for a zero size, which makes every loader stop before it
// takes pixel memory.
struct SizeWatch {
  int width = 0;
  int height = 0;
  bool refused = false;
  bool sizeOnly = false;
};

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* watch = static_cast<SizeWatch*>(data);
  watch->width = width;
  watch->height = height;
  // A refused size is recorded before shrinking, so the caller can report the real dimensions.
  if (!SizeAllowed(width, height)) {
    watch->refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  } else if (watch->sizeOnly) {
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
}

// Runs the loader over the bytes in small pieces so that it stops soon after
// a refused header. Returns the loaded pixbuf (a new reference) or null.
GdkPixbuf* RunLoader(std::string_view bytes, SizeWatch& watch, std::string* why) {
  if (bytes.empty()) { Fail(why, "empty picture"); return nullptr; }
  std::int64_t hw = 0, hh = 0;
  // Formats whose header this code reads are refused before a loader is even created.
  if (HeaderSize(bytes, hw, hh) && !SizeAllowed(hw, hh)) {
    watch.refused = true;
    // Clamped so a 64-bit header value fits the int fields of the watch.
    watch.width = static_cast<int>(std::clamp<std::int64_t>(hw, INT32_MIN, INT32_MAX));
    watch.height = static_cast<int>(std::clamp<std::int64_t>(hh, INT32_MIN, INT32_MAX));
    Fail(why, "picture of " + std::to_string(hw) + " x " + std::to_string(hh) + " refused");
    return nullptr;
  }
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &watch);
  GError* error = nullptr;
  bool ok = true;
  constexpr std::size_t kPiece = 4096;
  for (std::size_t at = 0; at < bytes.size() && ok; at += kPiece) {
    const std::size_t n = std::min(kPiece, bytes.size() - at);
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), n, &error);
    // Stops feeding once the watch has refused the picture, or in size-only mode once a width has
    // arrived.
    if (watch.refused || (watch.sizeOnly && watch.width > 0)) ok = false;
  }
  GError* closeError = nullptr;
  // A close error is only asked for when every write succeeded, so an abandoned load adds no
  // second message.
  const bool closed = gdk_pixbuf_loader_close(loader, ok ? &closeError : nullptr);
  GdkPixbuf* pixbuf = nullptr;
  if (ok && closed && !watch.sizeOnly) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns its pixbuf, so it is referenced before the loader is released.
    if (pixbuf) g_object_ref(pixbuf);
  }
  // In size-only mode no reason is set here; PictureSize words its own.
  if (!pixbuf && !watch.sizeOnly) {
    // The refusal wins over loader errors, then the write error, then the close error.
    if (watch.refused)
      Fail(why, "picture of " + std::to_string(watch.width) + " x " + std::to_string(watch.height) + " refused");
    else if (error)
      Fail(why, error->message);
    else if (closeError)
      Fail(why, closeError->message);
    else
      Fail(why, "picture cannot be decoded");
  }
  if (error) g_error_free(error);
  if (closeError) g_error_free(closeError);
  g_object_unref(loader);
  return pixbuf;
}

ArgbImage FromPixbuf(GdkPixbuf* pixbuf) {
  ArgbImage out;
  // Only 8-bit RGB pixbufs are read; anything else gives an empty image, reported by DecodePicture
  // as an unsupported layout.
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return out;
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  // Three channels without alpha, four with it; any other combination is refused.
  if ((alpha && channels != 4) || (!alpha && channels != 3)) return out;
  out = MakeImage(w, h);
  if (out.Empty()) return out;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* base = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < h; ++y) {
    // Rows are addressed through the row stride, which may be padded past w * channels.
    const guchar* row = base + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      const guchar* s = row + x * channels;
      // Pixbufs without alpha become fully opaque pixels.
      const std::uint32_t a = alpha ? s[3] : 255;
      out.pixels[static_cast<std::size_t>(y) * w + x] =
          (a << 24) | (std::uint32_t(s[0]) << 16) | (std::uint32_t(s[1]) << 8) | s[2];
    }
  }
  return out;
}

GdkPixbuf* ToPixbuf(const ArgbImage& image) {
  if (image.Empty()) return nullptr;
  // Returns a new reference that the caller must release.
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
  if (!pb) return nullptr;
  const int stride = gdk_pixbuf_get_rowstride(pb);
  guchar* base = gdk_pixbuf_get_pixels(pb);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      guchar* d = base + static_cast<std::ptrdiff_t>(y) * stride + x * 4;
      d[0] = (p >> 16) & 0xFF; d[1] = (p >> 8) & 0xFF; d[2] = p & 0xFF; d[3] = p >> 24;
    }
  return pb;
}

std::string SavePixbuf(const ArgbImage& image, const char* type, const char* key, const char* value,
                       bool opaque) {
  // Copied so the compositing below leaves the caller's image untouched.
  ArgbImage src = image;
  if (opaque)  // JPEG has no alpha: composite over white
    for (std::uint32_t& p : src.pixels) {
      const std::uint32_t a = p >> 24;
      std::uint32_t q = 0xFF000000u;
      // Blends over white per channel: a red pixel 0x80FF0000 becomes 0xFFFF7F7F.
      for (int sh = 0; sh <= 16; sh += 8) q |= ((((p >> sh) & 0xFF) * a + 255 * (255 - a) + 127) / 255) << sh;
      p = q;
    }
  GdkPixbuf* pb = ToPixbuf(src);
  if (!pb) return {};
  GdkPixbuf* saved = pb;
  if (opaque) {
    saved = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, src.width, src.height);
    // The pixels are already opaque, so compositing at full alpha into this alpha-less pixbuf only
    // drops the alpha channel.
    if (saved) gdk_pixbuf_composite_color(pb, saved, 0, 0, src.width, src.height, 0, 0, 1, 1,
                                          GDK_INTERP_NEAREST, 255, 0, 0, 8, 0xFFFFFF, 0xFFFFFF);
    g_object_unref(pb);
    if (!saved) return {};
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  // At most one option pair is passed; the variadic list is closed by nullptr.
  const gboolean ok = key ? gdk_pixbuf_save_to_buffer(saved, &buffer, &size, type, &error, key, value, nullptr)
                          : gdk_pixbuf_save_to_buffer(saved, &buffer, &size, type, &error, nullptr);
  g_object_unref(saved);
  std::string out;
  // Any failure yields an empty string, which the encoders return as their failure.
  if (ok && buffer) out.assign(buffer, size);
  g_free(buffer);
  if (error) g_error_free(error);
  return out;
}

// Little-endian writers for the BMP and GIF headers; Put32 writes the low half first.
void Put16(std::string& s, std::uint32_t v) { s.push_back(char(v & 0xFF)); s.push_back(char((v >> 8) & 0xFF)); }
void Put32(std::string& s, std::uint32_t v) { Put16(s, v & 0xFFFF); Put16(s, v >> 16); }

}  // namespace

bool PictureSize(std::string_view bytes, int& width, int& height, std::string* why) {
  width = height = 0;
  SizeWatch watch;
  watch.sizeOnly = true;
  std::string reason;
  // The reason is caught locally so a refusal can be reported even when the caller passes no
  // `why`.
  RunLoader(bytes, watch, &reason);
  if (watch.refused) return Fail(why, reason.empty() ? "picture refused" : reason);
  // A loader that never reported a size means the bytes are not a picture it knows.
  if (watch.width <= 0 || watch.height <= 0) return Fail(why, "not a picture, or an empty one");
  width = watch.width;
  height = watch.height;
  return true;
}

bool DecodePicture(std::string_view bytes, ArgbImage& out, std::string* why, int width, int height) {
  out = ArgbImage{};
  SizeWatch watch;
  GdkPixbuf* pixbuf = RunLoader(bytes, watch, why);
  if (!pixbuf) return false;
  ArgbImage image = FromPixbuf(pixbuf);
  g_object_unref(pixbuf);
  if (image.Empty()) return Fail(why, "unsupported pixel layout");
  // Scaling happens only when both requested sides are positive and differ from the decoded size.
  if (width > 0 && height > 0 && (width != image.width || height != image.height)) {
    image = Scaled(image, width, height);
    if (image.Empty()) return Fail(why, "picture cannot be scaled");
  }
  out = std::move(image);
  return true;
}

bool DecodePictureFile(std::u16string_view devicePath, ArgbImage& out, std::string* why, int width,
                       int height) {
  out = ArgbImage{};
  // A failed read and an empty file differ: an empty file reaches RunLoader and is reported there
  // as an empty picture.
  std::optional<std::string> bytes = fs::ReadFile(devicePath);
  if (!bytes) return Fail(why, "file cannot be read");
  return DecodePicture(*bytes, out, why, width, height);
}

std::string EncodePng(const ArgbImage& image) { return SavePixbuf(image, "png", nullptr, nullptr, false); }

std::string EncodeJpeg(const ArgbImage& image, int quality) {
  // Quality is clamped to 1..100: 0 becomes 1, 150 becomes 100.
  const std::string q = std::to_string(std::clamp(quality, 1, 100));
  return SavePixbuf(image, "jpeg", "quality", q.c_str(), true);
}

std::string EncodeBmp(const ArgbImage& image, int bitCount) {
  if (image.Empty() || (bitCount != 24 && bitCount != 32)) return {};
  // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12
  // bytes.
  const std::uint32_t stride = ((static_cast<std::uint32_t>(image.width) * bitCount + 31) / 32) * 4;
  const std::uint64_t dataSize = static_cast<std::uint64_t>(stride) * image.height;
  // Keeps the total within the 32-bit size fields of the header.
  if (dataSize > 0x7FFFFFFFull) return {};
  std::string s;
  s += "BM";
  // 54 is the 14-byte file header plus the 40-byte BITMAPINFOHEADER before the pixel rows.
  Put32(s, static_cast<std::uint32_t>(54 + dataSize));
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40); Put32(s, image.width); Put32(s, image.height); Put16(s, 1); Put16(s, bitCount);
  Put32(s, 0); Put32(s, static_cast<std::uint32_t>(dataSize)); Put32(s, 3780); Put32(s, 3780); Put32(s, 0); Put32(s, 0);
  // A positive height marks bottom-up rows, so the last image row is written first.
  for (int y = image.height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      const int n = bitCount / 8;
      // Low byte first gives blue, green, red and, at 32 bits, alpha; 24 bits drops the alpha
      // byte.
      for (int k = 0; k < n; ++k) row[x * n + k] = char((p >> (8 * k)) & 0xFF);
    }
    s += row;
  }
  return s;
}

std::string EncodeGif(const ArgbImage& image) {
  // GIF sides are 16-bit fields.
  if (image.Empty() || image.width > 0xFFFF || image.height > 0xFFFF) return {};
  // A colour table of the image's colours (at most 256; further colours take the last entry).
  std::map<std::uint32_t, int> index;
  std::vector<std::uint32_t> table;
  std::vector<int> codes(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // Alpha is ignored; only the RGB value picks a table entry.
    const std::uint32_t c = image.pixels[i] & 0xFFFFFF;
    auto it = index.find(c);
    if (it == index.end()) {
      if (table.size() < 256) {
        it = index.emplace(c, static_cast<int>(table.size())).first;
        table.push_back(c);
      } else {
        codes[i] = 255;
        continue;
      }
    }
    codes[i] = it->second;
  }
  // Padded with black so the table always has exactly 256 entries.
  table.resize(256, 0);
  std::string s = "GIF89a";
  Put16(s, image.width); Put16(s, image.height);
  // Flags: a global table is present, with size 2 to the power of 7 + 1 = 256 entries.
  s.push_back(char(0xF7));  // global table of 256 entries
  // Background colour index and aspect ratio, both zero.
  s.push_back(0); s.push_back(0);
  for (std::uint32_t c : table) { s.push_back(char((c >> 16) & 0xFF)); s.push_back(char((c >> 8) & 0xFF)); s.push_back(char(c & 0xFF)); }
  // Image descriptor at 0, 0 covering the whole image, with no local colour table.
  s.push_back(','); Put16(s, 0); Put16(s, 0); Put16(s, image.width); Put16(s, image.height); s.push_back(0);
  // LZW with 9-bit codes only: a clear code before the table would grow to 10 bits.
  s.push_back(8);
  std::string data;
  std::uint32_t acc = 0;
  int accBits = 0;
  auto emit = [&](std::uint32_t code) {
    // Codes are packed least-significant bit first, 9 bits each, and whole bytes are flushed as
    // they fill.
    acc |= code << accBits;
    accBits += 9;
    while (accBits >= 8) { data.push_back(char(acc & 0xFF)); acc >>= 8; accBits -= 8; }
  };
  constexpr std::uint32_t kClear = 256, kEnd = 257;
  int sinceClear = 0;
  emit(kClear);
  for (int c : codes) {
    // After a clear the next free code is 258; the 254 codes since it add 253 entries, reaching
    // 511, the last 9-bit code.
    if (sinceClear == 254) { emit(kClear); sinceClear = 0; }
    emit(static_cast<std::uint32_t>(c));
    ++sinceClear;
  }
  emit(kEnd);
  // The final partial byte holds the remaining bits of the end code.
  if (accBits > 0) data.push_back(char(acc & 0xFF));
  // Data goes out in sub-blocks of at most 255 bytes, each preceded by its length.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    s.push_back(char(n));
    s.append(data, at, n);
  }
  // A zero-length block ends the image data, and ';' ends the file.
  s.push_back(0);
  s.push_back(';');
  return s;
}

}  // namespace plat::imaging

// How the HTML viewer cuts a page's text into words: any bytes (a note pasted
// into an item), split again after every kLongWordChars characters of a run
// without blanks. The pieces and blanks put together give the text back, and
// no piece is longer than the limit allows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/html/HtmlContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string cut = text.substr(0, text.find('\0'));
  plat::html::Container container;
  std::string back;
  container.split_text(
      cut.c_str(),
      [&](const char* word) {
        const std::string piece(word);
        // A piece holds at most kLongWordChars characters of at most 4 bytes, and a blank.
        if (piece.size() > plat::html::Container::kLongWordChars * 4 + 1) __builtin_trap();
        back += piece;
      },
      [&](const char* blank) { back += blank; });
  if (back != cut) __builtin_trap();
  return 0;
}

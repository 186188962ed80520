// Bytes in the device's code pages <-> UTF-16 program text.
//
// Code pages are the device's numbers: 1252 (western, the default), 1250,
// 1251, 1253-1258 and 874 (single-byte), 932, 936, 949, 950 (East Asian,
// double-byte) and 65001 (UTF-8). Any other number is read as 1252.
// A character the page cannot hold is written as '?'; bytes that are not valid
// in the page read as '?'. All functions are thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace plat {

constexpr unsigned kCodePageWestern = 1252;
constexpr unsigned kCodePageUtf8 = 65001;

std::string ToCodePage(std::u16string_view text, unsigned codePage);
std::u16string FromCodePage(std::string_view bytes, unsigned codePage);

// The page a number stands for: itself when supported, else 1252.
unsigned EffectiveCodePage(unsigned codePage);
bool IsCodePageSupported(unsigned codePage);
// Whether characters of the page may take more than one byte (932, 936, 949,
// 950, 65001).
bool IsMultiByteCodePage(unsigned codePage);

// The device's default ("ANSI") code page, 1252 until the device profile sets
// another (an East Asian device uses its page). Unknown numbers become 1252.
unsigned AnsiCodePage();
void SetAnsiCodePage(unsigned codePage);

}  // namespace plat

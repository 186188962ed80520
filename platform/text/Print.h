// The formatted print the program uses for every text it builds.
//
// Conversions: %d %i %u %x %X %o %c %s %S %f %e %g %p %%, with the flags
// '-', '0', '+', ' ', '#', a width and a precision (both may be '*'), and the
// length modifiers h, l, ll, z and I64.
//   %s  takes const char16_t* (null prints "(null)")
//   %S  and %hs take const char* (UTF-8)
//   %c  takes a char16_t (promoted to int)
// The result is cut to fit the caller's capacity and always terminated.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace plat {

// Writes at most capacity - 1 characters and a terminator into buffer.
// Returns the number of characters written (without terminator); when the
// result had to be cut, the cut length. capacity 0 writes nothing and returns 0.
int PrintV(char16_t* buffer, std::size_t capacity, const char16_t* format, va_list args);
int Print(char16_t* buffer, std::size_t capacity, const char16_t* format, ...);

// The whole result, uncut.
std::u16string PrintToStringV(const char16_t* format, va_list args);
std::u16string PrintToString(const char16_t* format, ...);

}  // namespace plat

// Sanitizer settings shared by every test program.

// Pango, fontconfig, cairo and harfbuzz synchronise their own helper threads
// ("[pango] FcFontSetMatch") with glib's futex-based locks, which the thread
// sanitizer cannot see; it then reports their handovers as races. Those
// reports concern the libraries' internals only and are silenced here, for
// every test program (the test build adds this file to each of them).
#if defined(__SANITIZE_THREAD__)
#define DM_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DM_TSAN 1
#endif
#endif
#ifdef DM_TSAN
#include <cstdlib>
// glib's slice allocator hands freed blocks (Pango's layout lines among them)
// from one thread to another through magazines of its own, which the thread
// sanitizer cannot see either: it then reports our reading of a fresh layout
// as a race with the thread that used the block before. Plain malloc, which
// it does see, is asked for before glib starts.
namespace {
const int kGlibSlicesFromMalloc = (setenv("G_SLICE", "always-malloc", 1), 0);
}  // namespace
extern "C" const char* __tsan_default_suppressions() {
  return "race:libglib-2.0.so\n"
         "race:libgobject-2.0.so\n"
         "race:libgio-2.0.so\n"
         "race:libpango-1.0.so\n"
         "race:libpangoft2-1.0.so\n"
         "race:libpangocairo-1.0.so\n"
         "race:libfontconfig.so\n"
         "race:libcairo.so\n"
         "race:libharfbuzz.so\n"
         "race:libfreetype.so\n"
         "race:libpixman-1.so\n";
}
#endif

// fontconfig keeps a few bytes of its parsed configuration for the life of the
// process; the leak checker reports them at exit.
#if defined(__SANITIZE_ADDRESS__)
#define DM_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DM_LSAN 1
#endif
#endif
#ifdef DM_LSAN
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

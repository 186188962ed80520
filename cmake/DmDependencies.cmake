# Every outside library comes from Debian's packages (scripts/setup).
# Only platform/ links them; program folders link platform facilities.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(DEP_ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(DEP_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(DEP_ICAL REQUIRED IMPORTED_TARGET libical)
pkg_check_modules(DEP_CAIRO REQUIRED IMPORTED_TARGET cairo pangocairo pango fontconfig)
pkg_check_modules(DEP_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(DEP_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(DEP_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(DEP_GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(DEP_XML REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(DEP_CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(DEP_CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
find_package(litehtml QUIET)

if(DM_TESTS)
  find_package(GTest REQUIRED)
endif()
if(DM_BENCH)
  find_package(benchmark REQUIRED)
endif()

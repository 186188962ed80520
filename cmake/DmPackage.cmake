# The Debian package, made by CPack's DEB generator from this build tree
# (scripts/package): the files of DmInstall.cmake under /usr, stripped, with
# the Depends of the shared libraries the programs link (dpkg-shlibdeps).
#
# The package's version is the program's (DM_VERSION_TEXT, DmVersion.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME daymire)
set(CPACK_PACKAGE_VERSION ${DM_VERSION_TEXT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "The Daymire developers <maintainers@daymire.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calendar, tasks and contacts for small screens")
# The synopsis above, then the long description (CPack indents its lines).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Daymire keeps appointments, tasks and contacts and shows them in views
made for a small touch screen or a phone's keypad: Agenda, Today, Week,
Month, Tasks, Contacts and Search. It imports and exports iCalendar and
vCard files, syncs with a CalDAV and CardDAV server and shows reminders
on the desktop.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.daymire.example)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs use beside the libraries they link: the runtime list of
# scripts/setup (fonts, the desktop's handlers).
file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/setup runtime_line REGEX "^runtime=\\(")
string(REGEX REPLACE "^runtime=\\((.*)\\)$" "\\1" runtime_packages "${runtime_line}")
string(REPLACE " " ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${runtime_packages}")
if(NOT CPACK_DEBIAN_PACKAGE_DEPENDS)
  message(FATAL_ERROR "scripts/setup has no runtime=(...) line")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/setup)
include(CPack)

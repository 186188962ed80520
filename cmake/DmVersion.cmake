# DM_VERSION_TEXT: the program's version as it prints it ("1.00.3688"), read
# from its one home, base/Version.h. The package, debian/changelog's latest
# entry, the AppStream releases and the manual pages carry it (the test
# package_versions compares them).
file(STRINGS ${CMAKE_SOURCE_DIR}/base/Version.h version_lines REGEX "kVersion(Major|Minor|Build) = [0-9]+;")
foreach(line ${version_lines})
  string(REGEX MATCH "kVersion(Major|Minor|Build) = ([0-9]+);" found "${line}")
  set(version_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
string(LENGTH "${version_Minor}" minor_length)
if(minor_length LESS 2)
  set(version_Minor "0${version_Minor}")
endif()
set(DM_VERSION_TEXT "${version_Major}.${version_Minor}.${version_Build}")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/base/Version.h)

# What `cmake --install` puts where (the Filesystem Hierarchy Standard and the
# XDG folders), under the prefix:
#   bin/daymire, bin/daymire-reminders    the program and its reminder service
#   bin/daymire-dmtool                    the developer's tool (dmtool in the build
#                                         tree), prefixed so it cannot clash
#   libexec/daymire/dmtool-full           the developer's tool with every subject,
#                                         which daymire-dmtool runs for the subjects
#                                         that paint (tools/dmtool/CMakeLists.txt)
#   lib/<triplet>/daymire/daymire-net.so  the web client's transport on libcurl,
#                                         loaded on the first request
#   share/daymire/lang, icons, themes     what the program copies into a device
#   share/daymire/daymire-reminders.desktop
#                                         the reminder service's autostart entry as
#                                         a template (the program writes each user's)
#   share/applications/daymire.desktop    the desktop's menu entry
#   share/metainfo/                       the AppStream description
#   share/icons/hicolor/NxN/apps/daymire.png
#                                         the program's mark, 16 to 256 pixels, drawn
#                                         by `dmtool images appicon` while building
#   share/man/man1/                       a manual page for each program
#   share/doc/daymire/                    the copyright file and the changelog
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(DM_METAINFO_ID example.daymire.Daymire)

install(TARGETS daymire daymire-reminders dmtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS dmtool-full RUNTIME DESTINATION ${DM_PRIVATE_DIR})
install(TARGETS daymire-net LIBRARY DESTINATION ${DM_MODULE_DIR})
install(CODE "file(RENAME \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/dmtool\"
                         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/daymire-dmtool\")")

install(DIRECTORY ${DM_RESOURCE_DIR}/lang ${DM_RESOURCE_DIR}/icons ${DM_RESOURCE_DIR}/themes
        DESTINATION ${DM_DATA_DIR} PATTERN README.md EXCLUDE)
install(FILES ${DM_RESOURCE_DIR}/desktop/daymire-reminders.desktop DESTINATION ${DM_DATA_DIR})
install(FILES ${DM_RESOURCE_DIR}/desktop/daymire.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${DM_RESOURCE_DIR}/desktop/daymire.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME ${DM_METAINFO_ID}.metainfo.xml)

# Made while building: the icons, and the manual pages and the changelog
# compressed as Debian's policy wants them (gzip -9n: no name, no time).
set(generated ${CMAKE_BINARY_DIR}/install)
set(icons ${generated}/hicolor)
add_custom_command(OUTPUT ${icons}/256x256/apps/daymire.png
  COMMAND dmtool images appicon ${icons} > /dev/null
  DEPENDS dmtool VERBATIM)
set(compressed ${icons}/256x256/apps/daymire.png)
set(pages daymire.1 daymire-reminders.1 daymire-dmtool.1)
foreach(file ${pages} changelog)
  if(file STREQUAL "changelog")
    set(from ${CMAKE_SOURCE_DIR}/debian/changelog)
  else()
    set(from ${DM_RESOURCE_DIR}/man/${file})
  endif()
  add_custom_command(OUTPUT ${generated}/${file}.gz
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${from} ${generated}/${file}.gz
    DEPENDS ${from} VERBATIM)
  list(APPEND compressed ${generated}/${file}.gz)
  if(NOT file STREQUAL "changelog")
    install(FILES ${generated}/${file}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
add_custom_target(daymire_install_files ALL DEPENDS ${compressed})
install(DIRECTORY ${icons} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${generated}/changelog.gz ${CMAKE_SOURCE_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/daymire)

# What `cmake --install` puts where (GNUInstallDirs), in two components that
# scripts/package.sh makes a Debian package of each:
#   player: lectorio and lectorio-tool, the modules they load at run time in
#           a private library folder, Ruffle, the desktop entry, the icons,
#           the AppStream metadata and the course index's MIME type
#   server: lectorio-course-server, its systemd unit and settings file
# The programs find their modules and Ruffle relative to their own folder
# (src/platform/CMakeLists.txt), so the installed tree can be moved as a whole
# (a staging folder, `dpkg -x` into a scratch root) and still work.
set(packaging "${PROJECT_SOURCE_DIR}/packaging")

install(TARGETS lectorio lectorio-tool RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT player)
set(lectorio_modules lectorio-media lectorio-walk)
if(TARGET lectorio-webplayer)
  list(APPEND lectorio_modules lectorio-webplayer)
endif()
install(TARGETS ${lectorio_modules} LIBRARY DESTINATION "${LECTORIO_INSTALL_MODULEDIR}" COMPONENT player)
if(LECTORIO_HAVE_WEBENGINE AND EXISTS "${LECTORIO_RUFFLE_DIR}/ruffle.js")
  # the package as npm ships it, without the source maps (for its developers)
  install(DIRECTORY "${LECTORIO_RUFFLE_DIR}/" DESTINATION "${LECTORIO_INSTALL_DATADIR}/ruffle" COMPONENT player
          PATTERN "*.map" EXCLUDE PATTERN ".package-sha256" EXCLUDE PATTERN "LICENSE_*" EXCLUDE
          PATTERN "README.md" EXCLUDE)
endif()

install(TARGETS lectorio-course-server RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT server)

# Desktop integration.
install(FILES "${packaging}/lectorio.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT player)
install(FILES "${packaging}/org.lectorio.Lectorio.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT player)
install(FILES "${packaging}/lectorio-course.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages" COMPONENT player)
install(FILES "${packaging}/icons/lectorio.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        COMPONENT player)
foreach(size 16 32 48 64 128 256)
  install(FILES "${packaging}/icons/lectorio-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME lectorio.png COMPONENT player)
endforeach()
# (scripts/package.sh adds a screenshot of the demo course's catalogue,
# which the AppStream metadata shows, at share/lectorio/screenshots.)

# The course server as a system service.
# (/etc when the prefix is /usr, as GNUInstallDirs says)
configure_file("${packaging}/lectorio-course-server.service.in" "${PROJECT_BINARY_DIR}/lectorio-course-server.service"
               @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/lectorio-course-server.service" DESTINATION "lib/systemd/system" COMPONENT server)
install(FILES "${packaging}/lectorio-course-server.default" DESTINATION "${CMAKE_INSTALL_FULL_SYSCONFDIR}/default"
        RENAME lectorio-course-server COMPONENT server)

# Manual pages, made at build time from each program's --help and the
# page's own text (packaging/man/*.in).
set(man_pages "")
foreach(entry lectorio:player lectorio-tool:player lectorio-course-server:server)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 program)
  list(GET entry 1 component)
  set(page "${PROJECT_BINARY_DIR}/man/${program}.1")
  add_custom_command(OUTPUT "${page}"
      COMMAND "${CMAKE_COMMAND}" -DPROGRAM=$<TARGET_FILE:${program}> -DTEMPLATE=${packaging}/man/${program}.1.in
              -DOUTPUT=${page} -DVERSION=${PROJECT_VERSION} -P "${packaging}/man/MakeManPage.cmake"
      DEPENDS ${program} "${packaging}/man/${program}.1.in" "${packaging}/man/MakeManPage.cmake"
      COMMENT "Manual page of ${program}" VERBATIM)
  list(APPEND man_pages "${page}")
  install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT ${component})
endforeach()
add_custom_target(man-pages ALL DEPENDS ${man_pages})

# The libraries the programs open by name at run time instead of linking
# them (cmake/Soname.cmake), one a line, for the packages' dependencies.
get_property(runtime_libraries GLOBAL PROPERTY LECTORIO_RUNTIME_LIBRARIES)
list(REMOVE_DUPLICATES runtime_libraries)
string(REPLACE ";" "\n" runtime_libraries "${runtime_libraries}")
file(WRITE "${PROJECT_BINARY_DIR}/runtime-libraries.txt" "${runtime_libraries}\n")

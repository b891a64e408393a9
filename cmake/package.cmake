# Installation layout and the Debian package.
#
# `cmake --install` puts the programs in bin/ (each with its own install
# rule), the manual pages in share/man/man1/ (gzip-compressed) and the
# README, the examples, the copyright file and the changelog in
# share/doc/doorman/. `cpack -G DEB` in the build directory turns that tree
# into doorman_<version>_<arch>.deb; the version is the project's.
include(GNUInstallDirs)

set(DOORMAN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/doorman)
find_program(GZIP_PROGRAM gzip REQUIRED)

# Manual pages, and the changelog, are installed compressed as Debian wants
# them; -n leaves the name and time out so the package is reproducible.
function(doorman_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

# A page is installed with its program: a build without libansilove has
# no doorman-preview, and so no page for it.
set(DOORMAN_MAN_PAGES doorman doorman-check doorman-preview)
set(DOORMAN_GZIPPED)
foreach(page ${DOORMAN_MAN_PAGES})
  if(NOT TARGET ${page})
    continue()
  endif()
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz)
  doorman_gzip(${PROJECT_SOURCE_DIR}/man/${page}.1 ${gz})
  list(APPEND DOORMAN_GZIPPED ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man)
# The changelog carries the project's version, as the package does.
configure_file(packaging/changelog.in changelog @ONLY)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
doorman_gzip(${CMAKE_CURRENT_BINARY_DIR}/changelog ${changelog_gz})
list(APPEND DOORMAN_GZIPPED ${changelog_gz})
add_custom_target(doorman_docs ALL DEPENDS ${DOORMAN_GZIPPED})

install(FILES README.md packaging/copyright ${changelog_gz}
  DESTINATION ${DOORMAN_DOC_DIR})
install(DIRECTORY examples/ DESTINATION ${DOORMAN_DOC_DIR}/examples
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(DIRECTORY examples/hosts/ DESTINATION ${DOORMAN_DOC_DIR}/examples/hosts FILES_MATCHING PATTERN "*.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME doorman)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "doorman developers <maintainers@users.noreply.c-seed-a09ac555.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "display door for bulletin-board systems")
# CPack puts the summary first and indents each line of this by one blank.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"doorman is a door that a bulletin-board host starts for one caller on one
node. It reads the host's drop file and user file, picks the caller's own
display screen (RIP, ANSI or plain), fills in the caller's name, alias and
subscription date, turns colour codes into ANSI colours, sends the screen
to the caller over the serial line, holds at the screen's pauses and
returns to the board. The door itself prints nothing and always exits
with status 0.
.
doorman-preview draws the screen that a caller would see as a PNG image,
with libansilove, from the same command line and environment.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

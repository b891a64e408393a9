# Installation layout and the two Debian packages.
#
# `cmake --install` puts the programs in bin/ (each with its own install
# rule), the manual pages in share/man/man1/ (gzip-compressed) and the
# README, the examples, the copyright file and the changelog in
# share/doc/<package>/. Every rule names its component, and each component
# is a package: `doorman` (the door, doorman-check, their pages, the README
# and the examples) and `preview` (doorman-preview and its page), which
# alone links libansilove and the picture libraries under it. `cpack -G DEB`
# in the build directory makes doorman_<version>_<arch>.deb and
# doorman-preview_<version>_<arch>.deb; the version is the project's.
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

# A page is installed with its program, in its program's package: a build
# without libansilove has no doorman-preview, and so no page for it.
set(DOORMAN_MAN_PAGES doorman doorman-check doorman-preview)
set(DOORMAN_PAGE_COMPONENT_doorman doorman)
set(DOORMAN_PAGE_COMPONENT_doorman-check doorman)
set(DOORMAN_PAGE_COMPONENT_doorman-preview preview)
set(DOORMAN_GZIPPED)
foreach(page ${DOORMAN_MAN_PAGES})
  if(NOT TARGET ${page})
    continue()
  endif()
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz)
  doorman_gzip(${PROJECT_SOURCE_DIR}/man/${page}.1 ${gz})
  list(APPEND DOORMAN_GZIPPED ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT ${DOORMAN_PAGE_COMPONENT_${page}})
endforeach()
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man)
# The changelog carries the project's version, as the packages do.
configure_file(packaging/changelog.in changelog @ONLY)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
doorman_gzip(${CMAKE_CURRENT_BINARY_DIR}/changelog ${changelog_gz})
list(APPEND DOORMAN_GZIPPED ${changelog_gz})
add_custom_target(doorman_docs ALL DEPENDS ${DOORMAN_GZIPPED})

# Each package has its own documentation directory, with the copyright
# file and the changelog that Debian asks of every package.
install(FILES README.md packaging/copyright ${changelog_gz}
  DESTINATION ${DOORMAN_DOC_DIR} COMPONENT doorman)
if(TARGET doorman-preview)
  install(FILES packaging/copyright ${changelog_gz}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/doorman-preview
    COMPONENT preview)
endif()

# Every file under examples/, in any subdirectory, goes to the door's
# package at the same place under examples/, but examples/windows/, which
# is the Windows zip's (cmake/package-win32.cmake). A file that starts with
# "#!" is a script for the sysop to run and is installed executable; the
# rest are read-only data. Their mode comes from this rule, not from the
# checkout, so the package is the same whatever the clone's umask.
file(GLOB_RECURSE DOORMAN_EXAMPLES CONFIGURE_DEPENDS
  RELATIVE ${PROJECT_SOURCE_DIR}/examples ${PROJECT_SOURCE_DIR}/examples/*)
list(FILTER DOORMAN_EXAMPLES EXCLUDE REGEX "^windows/")
foreach(example ${DOORMAN_EXAMPLES})
  set(source ${PROJECT_SOURCE_DIR}/examples/${example})
  get_filename_component(subdir ${example} DIRECTORY)
  file(READ ${source} start LIMIT 2 HEX)
  set(kind FILES)
  if(start STREQUAL "2321")
    set(kind PROGRAMS)
  endif()
  install(${kind} ${source}
    DESTINATION ${DOORMAN_DOC_DIR}/examples/${subdir} COMPONENT doorman)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME doorman)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "doorman developers <maintainers@users.noreply.c-seed-a09ac555.example>")
set(CPACK_DEBIAN_DOORMAN_PACKAGE_NAME doorman)
set(CPACK_DEBIAN_PREVIEW_PACKAGE_NAME doorman-preview)
# The preview tells the check's words and runs the door's rules, so it
# wants the door's package of its own version beside it.
set(CPACK_COMPONENT_PREVIEW_DEPENDS doorman)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PREVIEW_PACKAGE_SOURCE doorman)
# Each description's first line is the package's summary; CPack indents
# each further line by one blank.
set(CPACK_DEBIAN_DOORMAN_DESCRIPTION
"display door for bulletin-board systems
doorman is a door that a bulletin-board host starts for one caller on one
node. It reads the host's drop file and user file, picks the caller's own
display screen (RIP, ANSI or plain), fills in the caller's name, alias and
subscription date, turns colour codes into ANSI colours, sends the screen
to the caller over the serial line, holds at the screen's pauses and
returns to the board. The door itself prints nothing and always exits
with status 0.
.
doorman-check tells what the door would do for a setup, and why.
.
The doorman-preview package draws the caller's screen as a picture.")
set(CPACK_DEBIAN_PREVIEW_DESCRIPTION
"picture of the screen that doorman sends a caller
doorman-preview takes the doorman door's command line and environment and
draws the screen that the caller would see as a PNG image, with
libansilove. The bytes are made by the door's own logic, without a caller:
nothing is written and no line is opened.
.
It is packaged apart from the door, so that the door needs no picture
libraries.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross-build's packages are for its target, in their names and fields;
# dpkg-shlibdeps, which CPack runs, then reads the target's libraries.
if(CMAKE_CROSSCOMPILING)
  execute_process(
    COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE DOORMAN_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET RESULT_VARIABLE arch_status)
  if(arch_status EQUAL 0 AND DOORMAN_DEB_ARCH)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DOORMAN_DEB_ARCH})
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_target.cmake)
    file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
      "set(ENV{DEB_HOST_ARCH} ${DOORMAN_DEB_ARCH})\n")
  else()
    message(WARNING "dpkg-architecture (dpkg-dev) does not name the Debian "
      "architecture of ${CMAKE_LIBRARY_ARCHITECTURE}: the packages would be "
      "for no known architecture")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE unknown-${CMAKE_LIBRARY_ARCHITECTURE})
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

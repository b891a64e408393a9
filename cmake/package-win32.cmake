# The Windows zip: a door folder as a sysop unzips it.
#
#   doorman-<version>-win64/
#     doorman.exe, doorman-check.exe   static: no DLL beside them
#     door32.cmd                       the wrapper that sets the door's
#                                      line and DOOR32.SYS
#     README.txt, LICENSE.txt
#     examples/BBS/, examples/DISPLAY/ the bundled example, as it is
#     examples/hosts/                  the Windows hosts' entries
#
# The text files get CR LF line ends, as Windows tools expect of them
# (cmd.exe misreads a batch file without them). `cpack -G ZIP` in the build
# directory makes doorman-<version>-win64.zip of exactly this layout, the
# one component "zip"; the version is the project's.
if(NOT TARGET doorman OR NOT TARGET doorman-check)
  return()
endif()

set(DOORMAN_ZIP_TEXT ${CMAKE_CURRENT_BINARY_DIR}/zip-text)

# `source` as a text file with CR LF line ends, at `relative` in the zip.
function(doorman_zip_text source relative)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${DOORMAN_ZIP_TEXT}/${relative} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  get_filename_component(directory ${relative} DIRECTORY)
  install(FILES ${DOORMAN_ZIP_TEXT}/${relative} DESTINATION ./${directory}
    COMPONENT zip)
endfunction()

install(TARGETS doorman doorman-check RUNTIME DESTINATION . COMPONENT zip)
doorman_zip_text(${PROJECT_SOURCE_DIR}/README.md README.txt)
doorman_zip_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
doorman_zip_text(${PROJECT_SOURCE_DIR}/examples/windows/door32.cmd door32.cmd)
file(GLOB_RECURSE DOORMAN_WINDOWS_HOSTS CONFIGURE_DEPENDS
  RELATIVE ${PROJECT_SOURCE_DIR}/examples/windows/hosts
  ${PROJECT_SOURCE_DIR}/examples/windows/hosts/*)
foreach(entry ${DOORMAN_WINDOWS_HOSTS})
  doorman_zip_text(${PROJECT_SOURCE_DIR}/examples/windows/hosts/${entry}
    examples/hosts/${entry})
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/BBS
  ${PROJECT_SOURCE_DIR}/examples/DISPLAY
  DESTINATION examples COMPONENT zip)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME doorman)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME doorman-${PROJECT_VERSION}-win64)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL zip)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# Unzipped into a folder of its own (Explorer's "Extract All" makes one,
# named after the zip), the files are that folder's: no folder inside.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)

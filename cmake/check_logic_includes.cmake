# Fails when a source of the door's logic (door/, macro/) includes anything
# but the C++ standard library and the logic's own headers: the logic
# reaches the operating system only through the interfaces in door/io/.
# Run as: cmake -DROOT=<src> -DSTAMP=<file> -P check_logic_includes.cmake
set(allowed
  algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv
  chrono cinttypes climits cmath compare concepts cstddef cstdint cstdio
  cstdlib cstring ctime cwchar deque exception functional initializer_list
  iomanip ios iosfwd istream iterator limits list map memory new numbers
  numeric optional ostream queue random ranges ratio set span sstream stack
  stdexcept string string_view system_error tuple type_traits typeinfo
  unordered_map unordered_set utility variant vector)
file(GLOB_RECURSE sources "${ROOT}/door/*" "${ROOT}/macro/*")
set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "<([^>]+)>")
      list(FIND allowed "${CMAKE_MATCH_1}" at)
      if(at EQUAL -1)
        string(APPEND faults "\n  ${source}: <${CMAKE_MATCH_1}> is not the standard library")
      endif()
    elseif(line MATCHES "\"([^\"]+)\"")
      if(NOT CMAKE_MATCH_1 MATCHES "^(door|macro)/")
        string(APPEND faults "\n  ${source}: \"${CMAKE_MATCH_1}\" is outside the door's logic")
      endif()
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "The door's logic must not reach the operating system "
    "or the Linux adapters directly; use the interfaces in door/io/:${faults}")
endif()
file(TOUCH "${STAMP}")

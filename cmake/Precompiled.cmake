# Precompiled headers for the programs beside the layers (the tests, the benchmarks).
#
# Each of their files reads a test or benchmark framework and most read the same standard
# and JSON headers; parsed once per program instead of once per file, their compile takes
# about a third less. Only outside headers go in: a change to a header of the game still
# rebuilds just the files that include it. A file that forgets an include of its own still
# fails where the headers are not precompiled (under a compiler cache, below).

# A compiler cache takes every file built on a precompiled header for one it cannot keep,
# and on a machine that builds again and again it saves far more: with one in use, the
# headers are parsed file by file as before.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(truckload_pch_default OFF)
else()
  set(truckload_pch_default ON)
endif()
option(TRUCKLOAD_PCH "Precompile the outside headers of the tests and benchmarks (off under a compiler cache)"
  ${truckload_pch_default})

# truckload_precompile(<target> <header>...): <header>s (with their <>) come first, then
# the common set.
function(truckload_precompile target)
  if(NOT TRUCKLOAD_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN}
    <nlohmann/json.hpp> <glm/glm.hpp>
    <algorithm> <chrono> <cmath> <cstdlib> <filesystem> <fstream> <functional> <map> <memory>
    <optional> <random> <set> <sstream> <string> <vector>)
  # g++ 12 reads its own library headers back from a precompiled header without the mark
  # that keeps their warnings quiet, and then takes the copy of a short string's buffer
  # in a moved string (`std::string(dir) + "/name"`) for a write out of bounds: a false
  # alarm, raised on three correct lines that warn nowhere without the precompiled header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
endfunction()

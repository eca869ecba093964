# lectorio_runtime_library(<out-var> <cache-var> <library-file> <what>): the
# name by which the programs open a shared library at run time instead of
# linking it: the cache variable <cache-var> when set, else the SONAME of the
# library file the build found.
# file(READ_ELF) of the CMake versions this build accepts reads no SONAME:
# the toolchain's readelf does.
function(lectorio_runtime_library out cache_var file what)
  set(${cache_var} "" CACHE STRING
      "Name by which the programs open ${what} at run time (empty: the SONAME of the ${what} found)")
  mark_as_advanced(${cache_var})
  set(name "${${cache_var}}")
  if(NOT name)
    get_filename_component(file "${file}" REALPATH)
    if(NOT CMAKE_READELF)
      message(FATAL_ERROR "readelf is needed to read the SONAME of ${file} (or set ${cache_var})")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "${CMAKE_READELF}" -d "${file}"
                    OUTPUT_VARIABLE dynamic ERROR_VARIABLE readelf_error RESULT_VARIABLE readelf_result)
    if(dynamic MATCHES "\\(SONAME\\)[^\n]*\\[([^]\n]+)\\]")
      set(name "${CMAKE_MATCH_1}")
    else()
      message(FATAL_ERROR "No SONAME in ${file} (a shared ${what} is needed, or set ${cache_var}): ${readelf_error}")
    endif()
  endif()
  message(STATUS "${what} is opened at run time as ${name}")
  # the packages depend on them by name (cmake/Install.cmake)
  set_property(GLOBAL APPEND PROPERTY LECTORIO_RUNTIME_LIBRARIES "${name}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

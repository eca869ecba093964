# lectorio_soname(<out-var> <library-file> <what>): the SONAME of a shared
# library, by which the programs open it at run time instead of linking it.
# file(READ_ELF) of the CMake versions this build accepts reads no SONAME:
# the toolchain's readelf does.
function(lectorio_soname out file what)
  get_filename_component(file "${file}" REALPATH)
  if(NOT CMAKE_READELF)
    message(FATAL_ERROR "readelf is needed to read the SONAME of ${file} (${what})")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "${CMAKE_READELF}" -d "${file}"
                  OUTPUT_VARIABLE dynamic ERROR_VARIABLE readelf_error RESULT_VARIABLE readelf_result)
  if(dynamic MATCHES "\\(SONAME\\)[^\n]*\\[([^]\n]+)\\]")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    message(FATAL_ERROR "No SONAME in ${file} (a shared library is needed for ${what}): ${readelf_error}")
  endif()
endfunction()

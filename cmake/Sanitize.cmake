# The sanitizer build (-DLECTORIO_SANITIZE=ON, run by scripts/test.sh --sanitize):
# every source of the project compiled with AddressSanitizer and
# UndefinedBehaviorSanitizer, undefined behaviour fatal.
#
# Reports do not go to the terminal but into <build>/sanitizer-reports, one
# file per process, so that a report from a program a test starts (the player,
# the tool, the course server) is kept even when the test swallows the
# child's output; scripts/test.sh --sanitize fails the run when the folder is
# not empty after the tests.
#
# Leaks are checked in the executables that are free of Qt: Qt, fontconfig and
# the window system keep allocations until the process ends, which would
# bury ours. Each executable finds out from its link dependencies which kind
# it is (lectorio_sanitize_executables, called at the end of the top-level
# list), and gets its defaults compiled in (cmake/sanitize/Defaults.cpp), so
# that children started with an environment of their own keep them.
set(LECTORIO_SANITIZER_REPORTS "${PROJECT_BINARY_DIR}/sanitizer-reports")
file(MAKE_DIRECTORY "${LECTORIO_SANITIZER_REPORTS}")

add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # gcc's shared UBSan runtime keeps options of its own: linked in, it reads
  # the log path it is given.
  add_link_options(-static-libubsan)
endif()

# TRUE in out_var when target (or anything it links, at any depth) is Qt.
function(lectorio_links_qt target out_var)
  set(seen "${ARGN}")
  set(result FALSE)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(libs ${target} LINK_LIBRARIES)
  endif()
  if(libs)
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(lib MATCHES "^Qt6?::")
        set(result TRUE)
        break()
      endif()
      if(TARGET ${lib} AND NOT lib IN_LIST seen)
        list(APPEND seen ${lib})
        lectorio_links_qt(${lib} sub ${seen})
        if(sub)
          set(result TRUE)
          break()
        endif()
      endif()
    endforeach()
  endif()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

function(lectorio_collect_executables dir out_var)
  set(found "")
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lectorio_collect_executables("${sub}" sub_found)
    list(APPEND found ${sub_found})
  endforeach()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# Gives every executable of the build its sanitizer defaults.
function(lectorio_sanitize_executables)
  lectorio_collect_executables("${PROJECT_SOURCE_DIR}" executables)
  set(leak_checked "")
  foreach(exe IN LISTS executables)
    lectorio_links_qt(${exe} uses_qt)
    if(uses_qt)
      set(leaks 0)
    else()
      set(leaks 1)
      list(APPEND leak_checked ${exe})
    endif()
    # Programs that load the web player: the web engine deletes some of its
    # own objects with the size of another type (its code is not ours and
    # not instrumented), so that check is off in them alone.
    get_target_property(web_host ${exe} LECTORIO_WEB_PLAYER_HOST)
    if(web_host)
      target_compile_definitions(${exe} PRIVATE LECTORIO_SANITIZE_WEB_HOST=1)
    endif()
    target_sources(${exe} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/sanitize/Defaults.cpp")
    target_compile_definitions(${exe} PRIVATE
        LECTORIO_SANITIZE_DETECT_LEAKS=${leaks}
        LECTORIO_SANITIZER_REPORTS="${LECTORIO_SANITIZER_REPORTS}"
        LECTORIO_SANITIZER_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/cmake/sanitize/ubsan.supp")
  endforeach()
  list(JOIN leak_checked ", " shown)
  message(STATUS "Sanitizer build: leaks checked in ${shown}")
endfunction()

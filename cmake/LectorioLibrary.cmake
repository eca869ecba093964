# One static library per source folder: lectorio_<folder>, built from every
# .cpp file of the folder, with the folder's parent (src/) on the include path.
function(lectorio_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(lectorio_${name} STATIC ${sources})
  target_include_directories(lectorio_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(lectorio_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# One GoogleTest executable per test folder, from every .cpp file in it;
# each test case becomes its own CTest test.
# With QT, the suite runs under a QApplication on the offscreen platform.
function(lectorio_test_suite name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()  # a folder whose tests are still to be written
  endif()
  if(ARG_QT)
    add_executable(test_${name} ${sources} "${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp")
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest Qt6::Widgets Qt6::Test)
    lectorio_module_host(test_${name})  # scenes it builds may make media players
  else()
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  endif()
  target_include_directories(test_${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(test_${name} PRIVATE
      LECTORIO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      LECTORIO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "LECTORIO_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
endfunction()

# A part of the program kept in a module of its own, loaded when first needed:
# its SOURCES leave the folder's library lectorio_<library> and make the
# module <module>.so, linked with DEPS only (it takes the rest from the
# program, which exports it); the LOADER source of the library is told the
# module's file as the definition DEFINE.
function(lectorio_module module)
  cmake_parse_arguments(ARG "" "LIBRARY;LOADER;DEFINE" "SOURCES;DEPS" ${ARGN})
  get_target_property(sources lectorio_${ARG_LIBRARY} SOURCES)
  foreach(source ${ARG_SOURCES})
    list(FILTER sources EXCLUDE REGEX "/${source}$")
  endforeach()
  set_property(TARGET lectorio_${ARG_LIBRARY} PROPERTY SOURCES ${sources})
  add_library(${module} MODULE ${ARG_SOURCES})
  target_include_directories(${module} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${module} PRIVATE ${ARG_DEPS})
  set_target_properties(${module} PROPERTIES PREFIX "")
  set_source_files_properties(${ARG_LOADER} PROPERTIES
      COMPILE_DEFINITIONS "${ARG_DEFINE}=\"$<TARGET_FILE:${module}>\"")
endfunction()

# A program that loads the program's modules (the media player's, made by
# CreateMediaPlayer): it exports its symbols, which a module takes from it,
# and has the modules built.
function(lectorio_module_host target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(${target} lectorio-media)
endfunction()

# A program that also makes Flash players on a screen: the web player's
# module too.
function(lectorio_web_player_host target)
  lectorio_module_host(${target})
  set_target_properties(${target} PROPERTIES LECTORIO_WEB_PLAYER_HOST ON)
  if(TARGET lectorio-webplayer)
    add_dependencies(${target} lectorio-webplayer)
  endif()
endfunction()

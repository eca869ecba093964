# cmake -DPROGRAM=... -DTEMPLATE=....1.in -DOUTPUT=....1 -DVERSION=... -P MakeManPage.cmake
# Writes a manual page from its template, with the program's own --help text
# (as it prints it, in a no-fill block) in place of @HELP@.
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help ended with ${status}: ${errors}")
endif()
# roff: backslashes, minus signs, and lines that would read as requests
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n$" "" HELP "${help}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)

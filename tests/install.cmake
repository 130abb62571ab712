# Installs the build into a scratch prefix and runs the installed programs there.
# Arguments: BUILD_DIR (the build folder), PREFIX (a scratch prefix, emptied first).
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

foreach(program orv orvc)
  if(NOT EXISTS "${PREFIX}/bin/${program}")
    message(FATAL_ERROR "${program} was not installed to ${PREFIX}/bin")
  endif()
endforeach()

file(WRITE "${PREFIX}/work/init.orv" "var greeting = \"Hi\";\nfunc add(a, b) {\n}\n")
execute_process(COMMAND "${PREFIX}/bin/orvc" init.orv -o init.sqf
  WORKING_DIRECTORY "${PREFIX}/work" RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed orvc failed (${status}): ${err}")
endif()
file(READ "${PREFIX}/work/init.sqf" sqf)
set(expected "greeting = \"Hi\";\nadd = {\na = _this select 0;\nb = _this select 1;\n};\n\n")
if(NOT sqf STREQUAL expected)
  message(FATAL_ERROR "the installed orvc wrote:\n${sqf}\nexpected:\n${expected}")
endif()
file(REMOVE_RECURSE "${PREFIX}")

# Compares the dynamic symbols that LIBRARY defines with the driver's exports.
#   cmake -DNM=nm -DLIBRARY=libkbdnordic.so -P check_exports.cmake

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

set(found "")
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.+)$")
    list(APPEND found "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
  endif()
endforeach()
list(SORT found)

set(expected
  "T KeybdDriverEntry"
  "T KeybdDriverGetInfo"
  "T KeybdDriverInitStates"
  "T KeybdDriverInitializeEx"
  "T KeybdDriverPowerHandler"
  "T KeybdDriverSetMode"
  "T KeybdDriverVKeyToUnicode")
list(SORT expected)

if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " found_text "${found}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "${LIBRARY} defines\n  ${found_text}\nbut should define\n  ${expected_text}")
endif()

# Fails when LIBRARY imports an allocation, exception or RTTI symbol.
#   cmake -DNM=nm -DLIBRARY=libkbdnordic.so -P check_imports.cmake

execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

# Each pattern matches a whole symbol name.
set(forbidden
  # allocation: the C allocator and every operator new and delete
  "malloc" "calloc" "realloc" "free" "aligned_alloc" "posix_memalign" "memalign"
  "_Znw.*" "_Zna.*" "_Zdl.*" "_Zda.*"
  # exceptions
  "__cxa_throw" "__cxa_rethrow" "__cxa_allocate_exception" "__cxa_free_exception"
  "__cxa_begin_catch" "__cxa_end_catch" "_Unwind_Resume" "__gxx_personality_v0"
  "_ZSt9terminatev"
  # run-time type information
  "_ZTI.*" "_ZTS.*" "__dynamic_cast" "__cxa_bad_cast" "__cxa_bad_typeid")

set(found "")
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^ *[A-Za-z] ([^ @]+)")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  foreach(pattern IN LISTS forbidden)
    if(name MATCHES "^${pattern}$")
      list(APPEND found "${name}")
      break()
    endif()
  endforeach()
endforeach()

if(found)
  list(REMOVE_DUPLICATES found)
  string(REPLACE ";" "\n  " found_text "${found}")
  message(FATAL_ERROR "${LIBRARY} imports\n  ${found_text}")
endif()

# The debug variant of the ARM DLLs, in bin/debug/: the same DLLs with every
# system call they make logged to the system's debug output
# (debug/call_log.cpp), for the team at the device, whose log reads beside
# kbdsim's trace of the same scenario. Each wrapper of call_log.cpp takes the
# place of its call at the link (--wrap), so that the device layer's code is
# the release DLLs' own. They import OutputDebugStringW beyond what the
# release DLLs import (debug/debug_output.def); the release DLLs' table
# check refuses it there.
set(debug_definition ${CMAKE_CURRENT_SOURCE_DIR}/debug/debug_output.def)
set(call_log_source ${CMAKE_CURRENT_SOURCE_DIR}/debug/call_log.cpp)
set(KBD_DEBUG_DLL_DIR ${KBD_DLL_DIR}/debug)

set(debug_thunks ${CMAKE_CURRENT_BINARY_DIR}/debug_imports.s)
add_custom_command(OUTPUT ${debug_thunks}
  COMMAND ${Python3_EXECUTABLE} ${converter} thunks ${import_definition_options}
          --import-def ${debug_definition} --out ${debug_thunks}
  DEPENDS ${import_definitions} ${debug_definition} ${converter_sources}
  COMMENT "Import thunks of the debug variant"
  VERBATIM)
add_library(kbdimports_debug OBJECT ${debug_thunks})
target_compile_options(kbdimports_debug PRIVATE ${KBD_DEVICE_ARCH_FLAGS})

add_library(kbdcall_log OBJECT ${call_log_source})
target_compile_options(kbdcall_log PRIVATE ${device_flags} ${KBD_DEVICE_API_FLAGS})

# The calls logged: those call_log.cpp has a wrapper for.
file(STRINGS ${call_log_source} wrapper_lines REGEX "__wrap_[A-Za-z]+\\(")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${call_log_source})
set(wrap_options "")
foreach(line IN LISTS wrapper_lines)
  string(REGEX MATCH "__wrap_([A-Za-z]+)\\(" found "${line}")
  list(APPEND wrap_options -Wl,--wrap=${CMAKE_MATCH_1})
endforeach()
list(REMOVE_DUPLICATES wrap_options)

foreach(name IN LISTS KBD_DEVICE_DRIVERS)
  set(objects $<TARGET_OBJECTS:kbddriver_objects> $<TARGET_OBJECTS:kbddevice>
      $<TARGET_OBJECTS:kbdruntime> $<TARGET_OBJECTS:kbdimports_debug>
      $<TARGET_OBJECTS:${name}_layout> $<TARGET_OBJECTS:kbdcall_log>)
  add_device_image(${name}_debug_image ${name} ${KBD_DLL_BASE} ${KBD_DEBUG_DLL_DIR} ${objects})
  target_link_options(${name}_debug_image PRIVATE ${wrap_options})
  convert_device_image(${name}_debug_image ${name} ${KBD_DEBUG_DLL_DIR} IMPORTS ${debug_definition})
  add_custom_target(${name}_debug ALL DEPENDS ${KBD_DEBUG_DLL_DIR}/${name}.dll)
  dll_tables_check(check ${name} DIRECTORY ${KBD_DEBUG_DLL_DIR} IMPORTS ${debug_definition})
  add_test(NAME ${name}_debug_dll_tables COMMAND ${check})
endforeach()

# The table and header check itself: a DLL built like a driver but with
# stray exports and imports and with every header fault the check knows must
# fail it, and the messages must name each fault and what it must be instead.
add_device_driver(kbdstray ${CMAKE_SOURCE_DIR}/layouts/nordic.cpp stray_import.cpp)
target_link_libraries(kbdstray PRIVATE kernel32)
# Later options win: a desktop subsystem and version, the desktop's
# characteristics flags and the C-convention entry point. The linker keeps a
# DLL's relocations whatever it is told, so they are taken out after the link.
# The DLL is not stripped, so it ships its debugging information and symbols,
# and stray_import.cpp is built with unwind tables.
target_link_options(kbdstray PRIVATE -Wl,--entry,_StrayEntry -Wl,--subsystem,windows:4.0
                    -Wl,--major-os-version,4 -Wl,--dynamicbase -Wl,--nxcompat)
add_custom_command(TARGET kbdstray POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --remove-section=.reloc $<TARGET_FILE:kbdstray> VERBATIM)

dll_tables_check(check kbdstray)


expect_common_check_messages()
expect_check_message(debug_information "carries debugging information \\([^)]*\\.debug_info")
expect_check_message(symbols "carries [0-9]+ COFF symbols; the shipped DLL must carry none")
expect_check_message(unused_section "has a section \\.eh_frame, which the driver does not use")
expect_check_message(entry_return
  "entry point returns with ret; it must pop its 12 bytes of arguments \\(ret \\$0xc\\)")

# The machine, on a good DLL checked against another machine.
list(GET KBD_DEVICE_DRIVERS 0 good_driver)
dll_tables_check(good_check ${good_driver})
list(TRANSFORM good_check REPLACE "^${KBD_DEVICE_MACHINE}$" arm OUTPUT_VARIABLE other_machine_check)
add_test(NAME device_check_names_machine COMMAND ${other_machine_check})
set_tests_properties(device_check_names_machine PROPERTIES PASS_REGULAR_EXPRESSION
  "is built for the machine i386; it must be built for arm")

# The x86 DLLs through the same loader and cases, as a 32-bit x86 Linux
# process: the test program as a project of its own, built by the host's
# compiler with -m32 (Debian's g++-12-multilib). The DLL calls the
# stand-ins with a stack aligned to 4 bytes, as the system keeps it, so they
# realign theirs.
include(ExternalProject)
set(cases_x86_dir ${CMAKE_CURRENT_BINARY_DIR}/dll_cases_x86)
ExternalProject_Add(dll_cases_x86
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/dll_cases
  BINARY_DIR ${cases_x86_dir}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=g++ "-DCMAKE_CXX_FLAGS=-m32 -mstackrealign"
             -DCMAKE_BUILD_TYPE=RelWithDebInfo
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${cases_x86_dir}/dll_cases)
foreach(name IN LISTS KBD_DEVICE_DRIVERS)
  string(REGEX REPLACE "^kbd" "" layout ${name})
  add_test(NAME ${name}_dll_cases_x86
    COMMAND ${cases_x86_dir}/dll_cases ${layout} ${KBD_DLL_DIR}/${name}.dll ${KBD_LOAD_BASE})
endforeach()

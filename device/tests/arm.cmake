# The checks of the ARM DLLs beyond the table check of their build, and the
# DLLs loaded and called under qemu-arm.
set(check_instructions ${CMAKE_SOURCE_DIR}/device/check_instructions.py)
set(check_relocations ${CMAKE_SOURCE_DIR}/device/check_relocations.py)
set(check_frames ${CMAKE_SOURCE_DIR}/device/check_stack_frames.py)
# A base far from the preferred one, for the second link.
set(KBD_OTHER_BASE 0x30A40000)

foreach(name IN LISTS KBD_DEVICE_DRIVERS)
  string(REGEX REPLACE "^kbd" "" layout ${name})
  set(dll ${KBD_DLL_DIR}/${name}.dll)
  device_driver_objects(objects ${name})

  # The instruction set: nothing beyond ARMv4, no address of the Linux
  # helper page.
  add_test(NAME ${name}_armv4_instructions
    COMMAND ${KBD_PE_PYTHON} ${check_instructions} --objdump ${CMAKE_OBJDUMP}
            --elf ${KBD_DLL_DIR}/${name}.elf ${dll})

  # The relocations: the same objects linked at another base differ in the
  # words the base relocations name and nowhere else.
  set(rebased ${CMAKE_CURRENT_BINARY_DIR}/rebased)
  add_device_image(${name}_rebased_image ${name} ${KBD_OTHER_BASE} ${rebased} ${objects})
  convert_device_image(${name}_rebased_image ${name} ${rebased})
  # Two builds of the same objects give the same bytes: a second link at
  # the same base, in another folder.
  set(again ${CMAKE_CURRENT_BINARY_DIR}/again)
  add_device_image(${name}_again_image ${name} ${KBD_DLL_BASE} ${again} ${objects})
  convert_device_image(${name}_again_image ${name} ${again})
  add_custom_target(${name}_second_links ALL DEPENDS ${rebased}/${name}.dll ${again}/${name}.dll)
  add_test(NAME ${name}_relocations
    COMMAND ${KBD_PE_PYTHON} ${check_relocations} ${dll} ${rebased}/${name}.dll)
  add_test(NAME ${name}_same_bytes
    COMMAND ${CMAKE_COMMAND} -E compare_files ${dll} ${again}/${name}.dll)

  # Loaded away from its base and called: with Debian's C library, and on
  # an ARMv4 core (-cpu sa1110) by the freestanding build, where an
  # instruction beyond ARMv4 stops it.
  add_test(NAME ${name}_dll_cases COMMAND dll_cases ${layout} ${dll} ${KBD_LOAD_BASE})
  add_test(NAME ${name}_dll_cases_armv4
    COMMAND qemu-arm -cpu sa1110 $<TARGET_FILE:dll_cases_armv4> ${layout} ${dll} ${KBD_LOAD_BASE})
endforeach()
add_subdirectory(dll_cases)

# No frame of the DLLs' code is 4 KiB or more.
add_test(NAME device_stack_frames
  COMMAND ${Python3_EXECUTABLE} ${check_frames} --limit 4096 ${CMAKE_BINARY_DIR}/device/CMakeFiles)

# ---------------------------------------------------------------- the checks' own tests
# The table check on a DLL with faults on purpose: a stray export and
# import and an entry point of its own (stray_import.cpp, bad_dll.def,
# kernel32.def) from the converter, then every header fault planted in the
# file (plant_header_faults.py). The messages are the x86 DLL's, with the
# sections the planting adds.
add_library(kbdstray_layout OBJECT ${CMAKE_SOURCE_DIR}/layouts/nordic.cpp)
target_compile_options(kbdstray_layout PRIVATE ${device_flags})
device_driver_objects(stray_objects kbdstray)
set(stray_thunks ${CMAKE_CURRENT_BINARY_DIR}/stray_imports.s)
add_custom_command(OUTPUT ${stray_thunks}
  COMMAND ${Python3_EXECUTABLE} ${converter} thunks
          --import-def ${CMAKE_CURRENT_SOURCE_DIR}/kernel32.def --out ${stray_thunks}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/kernel32.def ${converter_sources}
  VERBATIM)
add_device_image(kbdstray_image kbdstray ${KBD_DLL_BASE} ${KBD_DLL_DIR} ${stray_objects}
                 stray_import.cpp ${stray_thunks})
target_compile_options(kbdstray_image PRIVATE ${KBD_DEVICE_API_FLAGS})
set(unplanted ${CMAKE_CURRENT_BINARY_DIR}/unplanted/kbdstray.dll)
convert_device_image(kbdstray_image kbdstray ${KBD_DLL_DIR} EXPORTS ${CMAKE_CURRENT_SOURCE_DIR}/bad_dll.def
                     IMPORTS ${CMAKE_CURRENT_SOURCE_DIR}/kernel32.def ENTRY StrayEntry
                     OUTPUT ${unplanted})
add_custom_command(OUTPUT ${KBD_DLL_DIR}/kbdstray.dll
  COMMAND ${KBD_PE_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/plant_header_faults.py ${unplanted}
          ${KBD_DLL_DIR}/kbdstray.dll
  DEPENDS ${unplanted} ${CMAKE_CURRENT_SOURCE_DIR}/plant_header_faults.py
  VERBATIM)
add_custom_target(kbdstray ALL DEPENDS ${KBD_DLL_DIR}/kbdstray.dll)
dll_tables_check(check kbdstray)

expect_common_check_messages()
expect_check_message(checksum "checksum is 0x[0-9a-f]+; it must be 0x[0-9a-f]+")
expect_check_message(debug_information "carries debugging information \\([^)]*\\.debug\\$S")
expect_check_message(symbols "carries [0-9]+ COFF symbols; the shipped DLL must carry none")
expect_check_message(unused_section "has a section \\.pdata, which the driver does not use")

# The machine, on a good DLL checked against another machine.
list(GET KBD_DEVICE_DRIVERS 0 good_driver)
dll_tables_check(good_check ${good_driver})
list(TRANSFORM good_check REPLACE "^${KBD_DEVICE_MACHINE}$" i386 OUTPUT_VARIABLE other_machine_check)
add_test(NAME device_check_names_machine COMMAND ${other_machine_check})
set_tests_properties(device_check_names_machine PROPERTIES PASS_REGULAR_EXPRESSION
  "is built for the machine arm; it must be built for i386")

# The converter's refusals: a driver's objects linked with one fault of
# converter_faults.cpp each; the converter must fail, naming the fault and
# the object.
function(expect_refusal number test flags pattern)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/refusal_${test})
  add_device_image(refusal_${test}_image kbdfault ${KBD_DLL_BASE} ${folder} ${stray_objects}
                   converter_faults.cpp)
  target_compile_definitions(refusal_${test}_image PRIVATE KBD_CONVERTER_FAULT=${number})
  target_compile_options(refusal_${test}_image PRIVATE ${flags})
  set_target_properties(refusal_${test}_image PROPERTIES EXCLUDE_FROM_ALL OFF)
  add_test(NAME device_converter_refuses_${test}
    COMMAND ${Python3_EXECUTABLE} ${converter} convert --elf $<TARGET_FILE:refusal_${test}_image>
            --map ${folder}/kbdfault.dll.map --exports ${exports_definition}
            ${import_definition_options} --entry ${KBD_DEVICE_ENTRY_SYMBOL}
            --subsystem ${KBD_DEVICE_SUBSYSTEM} --system-version ${KBD_DEVICE_SYSTEM_VERSION}
            --out ${folder}/kbdfault.dll)
  set_tests_properties(device_converter_refuses_${test} PROPERTIES PASS_REGULAR_EXPRESSION
    "${pattern}")
endfunction()

set(fault_object "[^\n]*converter_faults.cpp.o")
expect_refusal(1 constructors ""
  "section \\.init_array holds constructors [^\n]*; from ${fault_object}")
expect_refusal(2 tls "" "section \\.tbss holds thread-local storage; from ${fault_object}")
expect_refusal(3 unwind_tables "-funwind-tables"
  "section \\.ARM\\.exidx holds unwind tables; from ${fault_object}")
expect_refusal(4 got "-fPIC" "section \\.got holds a GOT")
expect_refusal(5 absolute_relocation ""
  "R_ARM_MOVW_ABS_NC of converterFaultTarget at 0x[0-9a-f]+ in \\.text, from ${fault_object} is an absolute relocation that no base relocation can redo")
expect_refusal(6 undefined_symbol "" "the symbol ConverterFaultMissing is undefined")

# What the driver's ARMv4 objects need beyond the platform: the helpers of
# device/runtime_helpers.txt only, each from where the list says: the DLLs'
# own (device/arm/) or the core library's .def file.
set(driver_objects $<TARGET_OBJECTS:kbddriver_objects>)
foreach(name IN LISTS KBD_DEVICE_DRIVERS)
  list(APPEND driver_objects $<TARGET_OBJECTS:${name}_layout>)
endforeach()
add_test(NAME device_runtime_helpers
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/size/check_runtime_helpers.py
          --nm ${CMAKE_NM} --helpers ${CMAKE_SOURCE_DIR}/device/runtime_helpers.txt
          --platform ${CMAKE_SOURCE_DIR}/platform --core-def ${CMAKE_SOURCE_DIR}/device/coredll.def
          --runtime $<TARGET_OBJECTS:kbdruntime> -- ${driver_objects}
  COMMAND_EXPAND_LISTS)

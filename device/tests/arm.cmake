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

# The ARM DLLs loaded and called under qemu-arm: by the test program with
# Debian's C library, and by its freestanding build on an ARMv4 core
# (-cpu sa1110), where an instruction beyond ARMv4 stops it.
add_subdirectory(dll_cases)
foreach(name IN LISTS KBD_DEVICE_DRIVERS)
  string(REGEX REPLACE "^kbd" "" layout ${name})
  set(dll ${KBD_DLL_DIR}/${name}.dll)
  add_test(NAME ${name}_dll_cases COMMAND dll_cases ${layout} ${dll} ${KBD_LOAD_BASE})
  add_test(NAME ${name}_dll_cases_armv4
    COMMAND qemu-arm -cpu sa1110 $<TARGET_FILE:dll_cases_armv4> ${layout} ${dll} ${KBD_LOAD_BASE})
endforeach()

# How the DLLs for the handheld's ARM core are made. Debian's ELF linker
# links the objects, with the import thunks that the converter writes from
# the .def files and the run-time helpers of this folder, at a fixed base
# (arm/dll.ld) with every relocation kept; the converter (pe/elf_to_pe.py)
# makes the PE DLL of that image, refusing anything the handheld's loader
# could not relocate. The linked image NAME.elf stays beside the DLL with its
# symbols and debugging information.

enable_language(ASM)

set(converter ${CMAKE_CURRENT_SOURCE_DIR}/pe/elf_to_pe.py)
file(GLOB converter_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pe/*.py)
set(linker_script ${CMAKE_CURRENT_SOURCE_DIR}/arm/dll.ld)
# The DLLs' preferred base, as the system's DLLs have it.
set(KBD_DLL_BASE 0x10000000)

# The import thunks and IAT slots of every function of the .def files.
set(thunks ${CMAKE_CURRENT_BINARY_DIR}/imports.s)
add_custom_command(OUTPUT ${thunks}
  COMMAND ${Python3_EXECUTABLE} ${converter} thunks ${import_definition_options} --out ${thunks}
  DEPENDS ${import_definitions} ${converter_sources}
  COMMENT "Import thunks from the .def files"
  VERBATIM)
add_library(kbdimports OBJECT ${thunks})
target_compile_options(kbdimports PRIVATE ${KBD_DEVICE_ARCH_FLAGS})

# The run-time helpers the compiler calls, written for the system.
add_library(kbdruntime OBJECT arm/division.cpp arm/atomics.cpp)
target_compile_options(kbdruntime PRIVATE ${device_flags})

# The objects of one driver DLL, by its name (kbdnordic): all but its
# layout's are the same for every DLL.
function(device_driver_objects out name)
  set(${out} $<TARGET_OBJECTS:kbddriver_objects> $<TARGET_OBJECTS:kbddevice>
      $<TARGET_OBJECTS:kbdruntime> $<TARGET_OBJECTS:kbdimports>
      $<TARGET_OBJECTS:${name}_layout> PARENT_SCOPE)
endfunction()

# One link of a DLL's image at a base, into a folder: DIRECTORY/NAME.elf and
# its map DIRECTORY/NAME.dll.map. Link warnings are errors (a wchar_t width
# that differs between objects is one).
function(add_device_image target name base directory)
  add_executable(${target} ${ARGN})
  target_compile_options(${target} PRIVATE ${device_flags})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX ".elf"
    RUNTIME_OUTPUT_DIRECTORY ${directory} LINKER_LANGUAGE CXX LINK_DEPENDS ${linker_script})
  target_link_options(${target} PRIVATE -nostdlib -static -no-pie -Wl,--emit-relocs
    -Wl,-T,${linker_script} -Wl,--defsym=__image_base=${base}
    -Wl,-Map,${directory}/${name}.dll.map -Wl,--cref -Wl,--build-id=none -Wl,--fatal-warnings)
endfunction()

# The PE DLL of a linked image DIRECTORY/NAME.elf: DIRECTORY/NAME.dll, or
# the OUTPUT given, exporting what the exports' .def file (or the one given
# after EXPORTS) lists, importing from the .def files' DLLs (and those after
# IMPORTS), entered at the driver's entry point (or ENTRY).
function(convert_device_image target name directory)
  cmake_parse_arguments(PARSE_ARGV 3 convert "" "EXPORTS;ENTRY;OUTPUT" "IMPORTS")
  set(exports ${exports_definition})
  if(convert_EXPORTS)
    set(exports ${convert_EXPORTS})
  endif()
  set(entry ${KBD_DEVICE_ENTRY_SYMBOL})
  if(convert_ENTRY)
    set(entry ${convert_ENTRY})
  endif()
  set(dll ${directory}/${name}.dll)
  if(convert_OUTPUT)
    set(dll ${convert_OUTPUT})
  endif()
  set(imports ${import_definition_options})
  foreach(definition IN LISTS convert_IMPORTS)
    list(APPEND imports --import-def ${definition})
  endforeach()
  add_custom_command(OUTPUT ${dll}
    COMMAND ${Python3_EXECUTABLE} ${converter} convert --elf $<TARGET_FILE:${target}>
            --map ${directory}/${name}.dll.map --exports ${exports} ${imports}
            --entry ${entry} --subsystem ${KBD_DEVICE_SUBSYSTEM}
            --system-version ${KBD_DEVICE_SYSTEM_VERSION} --out ${dll}
    DEPENDS ${target} ${converter_sources} ${exports} ${import_definitions} ${convert_IMPORTS}
    COMMENT "Converting ${name}.elf into a DLL"
    VERBATIM)
endfunction()

# A driver DLL: the driver's objects, the layout's, this layer's, the
# helpers', the thunks' and any extra sources, linked at the preferred base.
function(add_device_driver name layout_source)
  add_library(${name}_layout OBJECT ${layout_source})
  target_compile_options(${name}_layout PRIVATE ${device_flags})
  device_driver_objects(objects ${name})
  add_device_image(${name}_image ${name} ${KBD_DLL_BASE} ${KBD_DLL_DIR} ${objects} ${ARGN})
  convert_device_image(${name}_image ${name} ${KBD_DLL_DIR})
  add_custom_target(${name} ALL DEPENDS ${KBD_DLL_DIR}/${name}.dll)
endfunction()

# The table check runs after each conversion: a DLL that fails it fails the
# build (a stamp records the DLL that passed).
function(check_after_link name)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.dll.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${ARGN}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${KBD_DLL_DIR}/${name}.dll ${check_tables} ${converter_sources}
    VERBATIM)
  add_custom_target(${name}_checked ALL DEPENDS ${stamp})
endfunction()

# How the x86 stand-in's DLLs are linked: MinGW-w64's linker makes the PE
# image itself, against import libraries made from the .def files, and the
# DLL ships stripped.

# ---------------------------------------------------------------- import libraries
# Made with dlltool from the project's own definitions of the two DLLs.
function(add_import_library name)
  set(definition ${CMAKE_CURRENT_SOURCE_DIR}/${name}.def)
  set(library ${CMAKE_CURRENT_BINARY_DIR}/lib${name}.a)
  add_custom_command(OUTPUT ${library}
    COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${definition} --output-lib ${library}
    DEPENDS ${definition}
    COMMENT "Import library for ${name}.dll"
    VERBATIM)
  add_custom_target(${name}_import_library DEPENDS ${library})
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${library})
  add_dependencies(${name} ${name}_import_library)
endfunction()

add_import_library(coredll)
add_import_library(QZlib)

# The headers the handheld's loader takes, as MinGW-w64's linker is told them.
set(device_image_options
  -Wl,--subsystem,${KBD_DEVICE_SUBSYSTEM_NAME}:${KBD_DEVICE_SYSTEM_VERSION}
  -Wl,--major-os-version,${system_major} -Wl,--minor-os-version,${system_minor}
  -Wl,--disable-dynamicbase -Wl,--disable-nxcompat -Wl,--disable-tsaware
  -Wl,--enable-reloc-section)

# A driver DLL: the driver's objects, the layout's, this layer's and any
# extra sources, linked with nothing but the import libraries. The entry point
# is the library's own KeybdDriverEntry; the .def file names it undecorated,
# as the other exports, and the linker finds the x86 decorated name for it.
function(add_device_driver name layout_source)
  add_library(${name}_layout OBJECT ${layout_source})
  target_compile_options(${name}_layout PRIVATE ${device_flags})

  add_library(${name} SHARED $<TARGET_OBJECTS:kbddriver_objects> $<TARGET_OBJECTS:kbddevice>
              $<TARGET_OBJECTS:${name}_layout> ${ARGN} ${exports_definition})
  target_link_libraries(${name} PRIVATE coredll QZlib)
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_options(${name} PRIVATE -nostdlib -Wl,--entry,${KBD_DEVICE_ENTRY_SYMBOL}
                      -Wl,--enable-stdcall-fixup ${device_image_options}
                      -Wl,-Map,$<TARGET_FILE:${name}>.map -Wl,--cref -Wl,--no-demangle)
endfunction()

# The DLL as it is shipped: its debugging information and symbols go to
# NAME.dll.debug beside it, which the stripped DLL names in a debug link for
# a debugger to find.
function(strip_device_driver name)
  set(dll $<TARGET_FILE:${name}>)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${dll} ${dll}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${dll}.debug ${dll}
    VERBATIM)
endfunction()

# The table check runs after each link: a DLL that fails it fails its build.
function(check_after_link name)
  strip_device_driver(${name})
  add_custom_command(TARGET ${name} POST_BUILD COMMAND ${ARGN} VERBATIM)
endfunction()

/* The layout of a driver DLL for the handheld's ARM core, linked at the
   fixed base __image_base (given with --defsym) with its relocations kept.
   device/pe/elf_to_pe.py turns each output section into the PE section of
   the same name: code, constants, data with its zero-filled tail, and the
   import address table, each on pages of its own. Any other section that
   reaches the image is refused there. */
ENTRY(KeybdDriverEntry)

SECTIONS
{
  /* The first page holds the PE headers. */
  . = __image_base + 0x1000;
  .text : { *(.text.imports) *(.text .text.*) }
  . = ALIGN(0x1000);
  .rdata : { *(.rodata .rodata.*) }
  . = ALIGN(0x1000);
  .data : { *(.data .data.*) }
  .bss : { *(.bss .bss.*) *(COMMON) }
  . = ALIGN(0x1000);
  .idata : { *(.idata.iat) }

  /DISCARD/ : { *(.comment) *(.note .note.*) }
}

"""The DLL's imports, made from the module-definition files of the DLLs it
calls: before the link, the ARM thunk of every function and its slot in the
import address table (IAT), as assembly; after it, the rest of the import
directory around the linked IAT.

A call of CreateEventW lands on the thunk of that name, which jumps through
the IAT slot __imp_CreateEventW; the system's loader fills the slot with the
function's address. Each DLL's slots are consecutive and end with a zero
word, in the order of its .def file."""

import struct

IAT_SECTION = ".idata.iat"
THUNK_SECTION = ".text.imports"
ORDINAL_FLAG = 0x80000000
DESCRIPTOR_SIZE = 20


def slot_symbol(name):
    return f"__imp_{name}"


def thunk_assembly(defs):
    """The thunks and the IAT slots of every function of the .def files."""
    out = ["@ Made by device/pe/elf_to_pe.py from " +
           ", ".join(d.library for d in defs) + "; do not edit.",
           "@ Each thunk loads its IAT slot's address and jumps through the slot:",
           "@ ARM state, no interworking, nothing beyond ARMv4.",
           "\t.syntax unified", "\t.arm",
           f"\t.section {THUNK_SECTION}, \"ax\", %progbits", "\t.balign 4"]
    for d in defs:
        for e in d.entries:
            out += [f"\t.globl {e.name}", f"\t.type {e.name}, %function", f"{e.name}:",
                    "\tldr ip, 1f", "\tldr pc, [ip]", f"1:\t.word {slot_symbol(e.name)}",
                    f"\t.size {e.name}, . - {e.name}"]
    out += [f"\t.section {IAT_SECTION}, \"aw\", %progbits", "\t.balign 4"]
    for d in defs:
        out.append(f"@ {d.library}")
        for e in d.entries:
            out += [f"\t.globl {slot_symbol(e.name)}", f"{slot_symbol(e.name)}:", "\t.word 0"]
        out.append("\t.word 0")
    # The thunks need no executable stack.
    out.append("\t.section .note.GNU-stack, \"\", %progbits")
    return "\n".join(out) + "\n"


def iat_layout(defs):
    """(library, entry, offset of its slot from the IAT's start) for every
    import, and the IAT's size."""
    slots = []
    offset = 0
    for d in defs:
        for e in d.entries:
            slots.append((d.library, e, offset))
            offset += 4
        offset += 4
    return slots, offset


class ImportDirectory:
    """The whole .idata section: the linked IAT, then the import descriptors,
    the lookup tables, the hint/name entries and the DLL names."""

    def __init__(self, defs, iat_rva, iat_size):
        slots, size = iat_layout(defs)
        if size != iat_size:
            raise ValueError(f"the linked IAT has {iat_size} bytes; the .def files make "
                             f"{size}")
        self.iat_rva = iat_rva
        self.iat_size = iat_size
        self.directory_rva = iat_rva + iat_size
        directory_size = (len(defs) + 1) * DESCRIPTOR_SIZE
        lookup_rva = self.directory_rva + directory_size
        names_rva = lookup_rva + iat_size
        # Hint/name entries, then the DLL names.
        names = bytearray()
        entry_values = {}
        for d in defs:
            for e in d.entries:
                if e.by_ordinal:
                    entry_values[(d.library, e.name)] = ORDINAL_FLAG | e.ordinal
                else:
                    entry_values[(d.library, e.name)] = names_rva + len(names)
                    names += struct.pack("<H", 0) + e.name.encode() + b"\0"
                    if len(names) % 2:
                        names += b"\0"
        library_names = {}
        for d in defs:
            library_names[d.library] = names_rva + len(names)
            names += d.library.encode() + b"\0"
        while len(names) % 4:
            names += b"\0"

        table = bytearray(iat_size)
        for library, e, offset in slots:
            struct.pack_into("<I", table, offset, entry_values[(library, e.name)])
        descriptors = bytearray()
        offset = 0
        for d in defs:
            descriptors += struct.pack("<IIIII", lookup_rva + offset, 0, 0,
                                       library_names[d.library], iat_rva + offset)
            offset += (len(d.entries) + 1) * 4
        descriptors += bytes(DESCRIPTOR_SIZE)
        self.directory_size = len(descriptors)
        # The IAT holds the lookup table's values until the loader binds it.
        self.data = bytes(table) + bytes(descriptors) + bytes(table) + bytes(names)

#!/usr/bin/env python3
"""Makes a driver DLL for the handheld's ARM core from the ELF image that
arm-linux-gnueabi-ld linked at a fixed base with its relocations kept
(--emit-relocs), and makes the import thunks that such a link needs.

    elf_to_pe.py thunks --import-def coredll.def --import-def QZlib.def --out imports.s
    elf_to_pe.py convert --elf kbdnordic.elf --map kbdnordic.elf.map \\
        --exports kbddriver.def --import-def coredll.def --import-def QZlib.def \\
        --entry KeybdDriverEntry --subsystem 9 --system-version 3.0 --out kbdnordic.dll

The image's sections become the PE sections .text, .rdata, .data (with .bss
as its zero-filled tail) and .idata, at the addresses they were linked at;
the converter adds .edata and .reloc. Every R_ARM_ABS32 of the image gets a
HIGHLOW base relocation. Anything that the handheld's loader could not
relocate or the DLL must not carry is refused, naming the symbol or section
and the object it came from: any other absolute relocation, a GOT,
constructors, thread-local storage, unwind tables, Thumb code, an undefined
symbol.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from base_relocations import relocation_blocks  # noqa: E402
from def_file import DefFile, read_defs  # noqa: E402
from elf_file import SHF_TLS, SHN_ABS, SHN_UNDEF, SHT_RELA, ElfError, ElfFile  # noqa: E402
from export_table import export_directory  # noqa: E402
from import_table import ImportDirectory, iat_layout, slot_symbol, thunk_assembly  # noqa: E402
from link_map import LinkMap, cross_references, shown  # noqa: E402
from pe_image import (BASE_RELOCATION_DIRECTORY, CODE, DISCARDABLE, EXECUTE,  # noqa: E402
                      EXPORT_DIRECTORY, IAT_DIRECTORY, IMPORT_DIRECTORY, INITIALIZED_DATA,
                      MACHINE_ARM, READ, SECTION_ALIGNMENT, WRITE, PeSection, align,
                      write_image)

IMAGE_BASE_SYMBOL = "__image_base"

# The image's sections, in the order the linker script lays them out, and the
# PE section each one goes to.
PE_SECTIONS = {
    ".text": (".text", CODE | EXECUTE | READ),
    ".rdata": (".rdata", INITIALIZED_DATA | READ),
    ".data": (".data", INITIALIZED_DATA | READ | WRITE),
    ".idata": (".idata", INITIALIZED_DATA | READ | WRITE),
}
ZERO_FILLED = {".bss": ".data"}

# Sections the DLL must not have, by what they are.
REFUSED_SECTIONS = (
    ((".init_array", ".fini_array", ".ctors", ".dtors", ".preinit_array"),
     "constructors (static initialisation that runs before the entry point)"),
    ((".tdata", ".tbss"), "thread-local storage"),
    ((".ARM.exidx", ".ARM.extab", ".eh_frame", ".eh_frame_hdr", ".gcc_except_table"),
     "unwind tables"),
    ((".got", ".got.plt", ".plt", ".rel.plt", ".rel.dyn", ".dynamic", ".dynsym", ".interp"),
     "a GOT or dynamic linking data (position-independent code)"),
)

R_ARM_ABS32 = 2
# Relocations that the link resolved once and for all: relative to the place
# they patch, so correct wherever the image is loaded.
RELATIVE_RELOCATIONS = {0: "R_ARM_NONE", 1: "R_ARM_PC24", 3: "R_ARM_REL32", 28: "R_ARM_CALL",
                        29: "R_ARM_JUMP24", 40: "R_ARM_V4BX", 42: "R_ARM_PREL31"}
# Named for the messages.
OTHER_RELOCATIONS = {5: "R_ARM_ABS16", 6: "R_ARM_ABS12", 8: "R_ARM_ABS8", 24: "R_ARM_GOTOFF32",
                     25: "R_ARM_BASE_PREL", 26: "R_ARM_GOT_BREL", 38: "R_ARM_TARGET1",
                     41: "R_ARM_TARGET2", 43: "R_ARM_MOVW_ABS_NC", 44: "R_ARM_MOVT_ABS",
                     55: "R_ARM_ABS32_NOI", 96: "R_ARM_GOT_PREL", 104: "R_ARM_TLS_GD32",
                     105: "R_ARM_TLS_LDM32", 107: "R_ARM_TLS_IE32", 108: "R_ARM_TLS_LE32"}
GOT_RELOCATIONS = {24, 25, 26, 96}
TLS_RELOCATIONS = {17, 18, 19, 104, 105, 106, 107, 108}
STT_SECTION = 3
STT_FUNC = 2


class Refusal(Exception):
    pass


def refused_kind(section):
    if section.flags & SHF_TLS:
        return "thread-local storage"
    for names, what in REFUSED_SECTIONS:
        if any(section.name == n or section.name.startswith(n + ".") for n in names):
            return what
    return None


def check_sections(elf, link_map):
    faults = []
    for s in elf.sections:
        if not s.allocated or s.size == 0:
            continue
        what = refused_kind(s)
        if what is None and s.name not in PE_SECTIONS and s.name not in ZERO_FILLED:
            what = "a section the DLL has no place for"
        if what:
            faults.append(f"section {s.name} holds {what}; from "
                          f"{shown(link_map.objects_of(s.name))}")
    for s in elf.sections:
        if s.kind == SHT_RELA:
            faults.append(f"section {s.name} holds RELA relocations, which ARM links do not make")
    return faults


def symbol_shown(elf, symbol):
    if symbol.kind == STT_SECTION:
        return f"section {elf.sections[symbol.section].name}"
    return symbol.name or "(no symbol)"


def base_relocations(elf, link_map, base):
    """The RVA of every word that holds an address of the image, and the
    faults: relocations that no base relocation can redo."""
    rvas = []
    faults = []
    for target, r in elf.relocations():
        if not target.allocated:
            continue
        where = f"at {r.offset:#x} in {target.name}, from {shown([link_map.object_at(r.offset)])}"
        if r.kind == R_ARM_ABS32:
            if r.symbol.section == SHN_UNDEF and r.symbol.name:
                faults.append(f"the absolute word {where} names the undefined symbol "
                              f"{r.symbol.name}")
            elif r.symbol.section != SHN_ABS:
                rvas.append(r.offset - base)
        elif r.kind in RELATIVE_RELOCATIONS:
            continue
        else:
            name = OTHER_RELOCATIONS.get(r.kind, f"relocation type {r.kind}")
            if r.kind in GOT_RELOCATIONS:
                what = "a GOT reference"
            elif r.kind in TLS_RELOCATIONS:
                what = "a thread-local storage reference"
            else:
                what = "an absolute relocation that no base relocation can redo"
            faults.append(f"{name} of {symbol_shown(elf, r.symbol)} {where} is {what}")
    return rvas, faults


def check_symbols(elf, refs):
    faults = []
    for sym in elf.symbols:
        if sym.section == SHN_UNDEF and sym.name:
            users = refs.get(sym.name, [])[1:] or refs.get(sym.name, [])
            faults.append(f"the symbol {sym.name} is undefined; used by {shown(users)}")
        if sym.kind == STT_FUNC and sym.value & 1:
            faults.append(f"the function {sym.name} is Thumb code; the DLL is ARM state only")
        if sym.name == "$t" or sym.name.startswith("$t."):
            faults.append(f"Thumb code at {sym.value:#x}; the DLL is ARM state only")
    return faults


def pe_sections(elf, base, defs):
    """The PE sections made of the image's own, in address order, and the
    import directory."""
    sections = []
    imports = None
    for name, (pe_name, characteristics) in PE_SECTIONS.items():
        s = elf.section(name)
        if s is None or s.size == 0:
            continue
        if s.address % SECTION_ALIGNMENT:
            raise Refusal(f"section {name} is linked at {s.address:#x}, not at a page boundary")
        data = s.data
        virtual_size = s.size
        for zero_name, into in ZERO_FILLED.items():
            zero = elf.section(zero_name)
            if into == name and zero is not None and zero.size:
                if zero.address < s.address + s.size:
                    raise Refusal(f"section {zero_name} overlaps {name}")
                virtual_size = zero.address + zero.size - s.address
                # Only .data's bytes are in the file; the rest is zero fill.
        if name == ".idata":
            imports = ImportDirectory(defs, s.address - base, s.size)
            data = imports.data
            virtual_size = len(data)
        sections.append(PeSection(pe_name, s.address - base, virtual_size, data,
                                  characteristics))
    zero = elf.section(".bss")
    if zero is not None and zero.size and not any(p.name == ".data" for p in sections):
        sections.append(PeSection(".data", zero.address - base, zero.size, b"",
                                  INITIALIZED_DATA | READ | WRITE))
        sections.sort(key=lambda p: p.rva)
    for earlier, later in zip(sections, sections[1:]):
        if earlier.rva + earlier.virtual_size > later.rva:
            raise Refusal(f"section {earlier.name} runs into {later.name}")
    if imports is None:
        raise Refusal("the image has no .idata section: the import thunks were not linked")
    return sections, imports


def check_import_slots(elf, defs, imports, base):
    """The linked IAT slots must be where the .def files put them."""
    slots, _ = iat_layout(defs)
    faults = []
    for library, entry, offset in slots:
        sym = elf.symbol(slot_symbol(entry.name))
        expected = imports.iat_rva + offset
        if sym is None or sym.value - base != expected:
            faults.append(f"the IAT slot of {entry.name} ({library}) is not where the .def files "
                          f"put it")
    return faults


def exported(elf, exports, base):
    entries = []
    faults = []
    for e in exports.entries:
        sym = elf.symbol(e.name)
        if sym is None or sym.section in (SHN_UNDEF, SHN_ABS):
            faults.append(f"the export {e.name} of {os.path.basename(exports.path)} is not "
                          f"defined")
            continue
        entries.append((e.name, sym.value - base))
    return entries, faults


def convert(args):
    elf = ElfFile(args.elf)
    link_map = LinkMap(args.map)
    refs = cross_references(args.map)
    defs = read_defs(args.import_def)
    exports = DefFile(args.exports)
    base_symbol = elf.symbol(IMAGE_BASE_SYMBOL)
    if base_symbol is None:
        raise Refusal(f"the image has no {IMAGE_BASE_SYMBOL}: it was not linked with the "
                      f"DLL's linker script")
    base = base_symbol.value

    faults = check_sections(elf, link_map) + check_symbols(elf, refs)
    rvas, relocation_faults = base_relocations(elf, link_map, base)
    faults += relocation_faults
    if faults:
        raise Refusal("\n".join(faults))

    sections, imports = pe_sections(elf, base, defs)
    faults += check_import_slots(elf, defs, imports, base)
    entries, export_faults = exported(elf, exports, base)
    faults += export_faults
    entry = elf.symbol(args.entry)
    if entry is None or entry.section in (SHN_UNDEF, SHN_ABS):
        faults.append(f"the entry point {args.entry} is not defined")
    if faults:
        raise Refusal("\n".join(faults))

    dll_name = os.path.basename(args.out)
    end = align(sections[-1].rva + sections[-1].virtual_size, SECTION_ALIGNMENT)
    edata = export_directory(dll_name, entries, end)
    sections.append(PeSection(".edata", end, len(edata), edata, INITIALIZED_DATA | READ))
    end = align(end + len(edata), SECTION_ALIGNMENT)
    relocations = relocation_blocks(rvas)
    sections.append(PeSection(".reloc", end, len(relocations), relocations,
                              INITIALIZED_DATA | READ | DISCARDABLE))

    major, minor = (int(x) for x in args.system_version.split("."))
    directories = {
        EXPORT_DIRECTORY: (sections[-2].rva, len(edata)),
        IMPORT_DIRECTORY: (imports.directory_rva, imports.directory_size),
        BASE_RELOCATION_DIRECTORY: (end, len(relocations)),
        IAT_DIRECTORY: (imports.iat_rva, imports.iat_size),
    }
    image = write_image(machine=MACHINE_ARM, image_base=base, sections=sections,
                        entry_rva=entry.value - base, directories=directories,
                        subsystem=args.subsystem, system_version=(major, minor))
    with open(args.out, "wb") as f:
        f.write(image)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    thunks = commands.add_parser("thunks", help="the import thunks and IAT slots, as assembly")
    thunks.add_argument("--import-def", action="append", required=True, metavar="DEF")
    thunks.add_argument("--out", required=True)
    conv = commands.add_parser("convert", help="the DLL from the linked image")
    conv.add_argument("--elf", required=True)
    conv.add_argument("--map", help="the link map, with --cref, to name objects")
    conv.add_argument("--exports", required=True, metavar="DEF")
    conv.add_argument("--import-def", action="append", required=True, metavar="DEF")
    conv.add_argument("--entry", required=True)
    conv.add_argument("--subsystem", required=True, type=int)
    conv.add_argument("--system-version", required=True, help="MAJOR.MINOR")
    conv.add_argument("--out", required=True)
    args = parser.parse_args()

    if args.command == "thunks":
        text = thunk_assembly(read_defs(args.import_def))
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
        return 0
    name = os.path.basename(args.out)
    try:
        convert(args)
    except (Refusal, ElfError, ValueError) as refusal:
        if os.path.exists(args.out):
            os.remove(args.out)
        for line in str(refusal).splitlines():
            print(f"error: {name}: {line}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

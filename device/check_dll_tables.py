#!/usr/bin/env python3
"""Checks a driver DLL's tables and headers, as a PE reader sees them.

The headers and tables are read with Debian's pefile, which knows every PE
machine; no binutils target for the DLL's machine is needed (objdump only
disassembles the x86 entry point).

The DLL must export exactly the keyboard-driver interface's entry point and
six functions, by name, as the exports' .def file lists them, with the entry
point as the image's entry point, and import from the DLLs of the import
.def files only, each function as its .def file lists it: by ordinal where
it gives one, by name otherwise (--all-imports: every function listed).
Every stray symbol is named together with the objects that pulled it in,
read from the link map's cross references (ld -Map FILE --cref).

Its headers must be what the handheld's loader takes: the machine, the
subsystem and the subsystem and OS versions given, no DllCharacteristics
flag, a right checksum, base relocations (HIGHLOW words inside the image),
no TLS directory, no debugging information or symbols, no section the
driver does not use, and on x86 an entry point that pops its 12 bytes of
arguments as a WINAPI function does.

    check_dll_tables.py --interface keyboard_driver.h --exports-def kbddriver.def \\
        --import-def coredll.def --import-def QZlib.def --map kbdnordic.dll.map \\
        --machine i386 --subsystem 9 --system-version 3.0 [--objdump OBJDUMP] kbdnordic.dll
"""

import argparse
import os
import re
import struct
import subprocess
import sys

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "pe"))

from base_relocations import HIGHLOW  # noqa: E402
from def_file import DefFile, read_defs  # noqa: E402
from link_map import cross_references  # noqa: E402

MACHINES = {0x14C: "i386", 0x1C0: "arm"}
# The sections a driver DLL may carry: code, data, constants, the export and
# import tables, the base relocations, and the link to the separate debugging
# information (discardable, like the relocations).
ALLOWED_SECTIONS = (".text", ".data", ".rdata", ".bss", ".edata", ".idata", ".reloc",
                    ".gnu_debuglink")
SUBSYSTEM_NAMES = {1: "native", 2: "Windows GUI", 3: "Windows CUI", 9: "Windows CE GUI"}
# The bytes of arguments that the loader passes to a DLL's entry point:
# (instance, reason, reserved).
ENTRY_ARGUMENT_BYTES = 12
IMAGE_FILE_RELOCS_STRIPPED = 0x0001
DIRECTORY_DEBUG = 6
DIRECTORY_TLS = 9
DIRECTORY_BASERELOC = 5


def interface_names(header):
    """The entry point's name and the six export names the header gives."""
    text = open(header, encoding="utf-8").read()
    exports = re.search(r"kKeybdDriverExportNames\[\]\s*=\s*\{(.*?)\};", text, re.S)
    entry = re.search(r'kKeybdDriverEntryName\s*=\s*"(\w+)"', text)
    if not exports or not entry:
        sys.exit(f"{header}: the export names are not where they were expected")
    return entry.group(1), re.findall(r'"(\w+)"', exports.group(1))


def bare(symbol):
    """A linker symbol as the DLL tables name it: without the import
    prefix, the C compiler's leading underscore and the x86 argument size."""
    symbol = re.sub(r"^__imp_", "", symbol)
    symbol = re.sub(r"^_", "", symbol)
    return re.sub(r"@\d+$", "", symbol)


def referrers(refs, name):
    """The files that refer to the imported name: who pulled it in."""
    found = []
    for symbol, files in refs.items():
        if bare(symbol) == name:
            found += [f for f in files[1:] if f not in found]
    return found


def definers(refs, name):
    for symbol, files in refs.items():
        if bare(symbol) == bare(name):
            return files[:1]
    return []


def shown(files):
    return ", ".join(files) if files else "no object in the link map"


def text(value):
    return value.decode("ascii", "replace") if isinstance(value, bytes) else value


def section_names(pe, data):
    """The sections' names, long ones (/N) looked up in the COFF string
    table as the linker writes them."""
    table = pe.FILE_HEADER.PointerToSymbolTable + 18 * pe.FILE_HEADER.NumberOfSymbols
    names = []
    for s in pe.sections:
        name = s.Name.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/") and name[1:].isdigit() and pe.FILE_HEADER.PointerToSymbolTable:
            start = table + int(name[1:])
            end = data.find(b"\0", start)
            if 0 <= start < len(data) and end > start:
                name = data[start:end].decode("ascii", "replace")
        names.append(name)
    return names


def exports_of(pe):
    """name -> RVA (an export by ordinal alone is named by its ordinal)."""
    exports = {}
    for e in getattr(pe, "DIRECTORY_ENTRY_EXPORT", None) and pe.DIRECTORY_ENTRY_EXPORT.symbols or []:
        exports[text(e.name) if e.name else f"<ordinal {e.ordinal}>"] = e.address
    return exports


def imports_of(pe):
    """DLL -> [(name or None, ordinal or None)]."""
    imports = {}
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        members = imports.setdefault(text(entry.dll), [])
        for i in entry.imports:
            members.append((None, i.ordinal) if i.import_by_ordinal else (text(i.name), None))
    return imports


def directory(pe, index):
    d = pe.OPTIONAL_HEADER.DATA_DIRECTORY[index]
    return d.VirtualAddress, d.Size


def relocation_faults(pe, name):
    """Every base relocation must be a HIGHLOW of a word that lies in the
    image and holds an address of the image."""
    faults = []
    start = pe.OPTIONAL_HEADER.ImageBase
    end = start + pe.OPTIONAL_HEADER.SizeOfImage
    for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", []):
        for entry in block.entries:
            if entry.type == 0:
                continue
            if entry.type != HIGHLOW:
                faults.append(f"{name} has a base relocation of type {entry.type} at RVA "
                              f"{entry.rva:#x}; the handheld's loader applies HIGHLOW (3) ones")
                continue
            try:
                (word,) = struct.unpack("<I", pe.get_data(entry.rva, 4))
            except pefile.PEFormatError:
                word = None
            if word is None or not start <= word <= end:
                shown_word = "nothing" if word is None else f"{word:#x}"
                faults.append(f"{name}'s base relocation at RVA {entry.rva:#x} names a word that "
                              f"holds {shown_word}, not an address of the image")
    return faults


def entry_return(objdump, dll, address):
    """The first return instruction from the entry point on, as objdump
    writes it ("ret" or "ret    $0xc"); None when there is none near."""
    out = subprocess.run([objdump, "-d", f"--start-address={address:#x}",
                          f"--stop-address={address + 256:#x}", dll],
                         check=True, capture_output=True, text=True).stdout
    m = re.search(r"\t(ret\s*(?:\$0x[0-9a-fA-F]+)?)\s*$", out, re.M)
    return re.sub(r"\s+", " ", m.group(1)) if m else None


def header_faults(args, pe, data, dll):
    """Everything in the DLL's headers that the handheld's loader would
    refuse, or that the shipped DLL must not carry."""
    faults = []
    name = os.path.basename(dll)
    optional = pe.OPTIONAL_HEADER

    machine = MACHINES.get(pe.FILE_HEADER.Machine, f"{pe.FILE_HEADER.Machine:#x}")
    if machine != args.machine:
        faults.append(f"{name} is built for the machine {machine}; it must be built for "
                      f"{args.machine}")

    subsystem = optional.Subsystem
    if subsystem != args.subsystem:
        faults.append(f"{name}'s subsystem is {subsystem} "
                      f"({SUBSYSTEM_NAMES.get(subsystem, 'unknown')}); it must be "
                      f"{args.subsystem} ({SUBSYSTEM_NAMES.get(args.subsystem, 'unknown')})")
    for what, major, minor in (("subsystem version", optional.MajorSubsystemVersion,
                                optional.MinorSubsystemVersion),
                               ("OS version", optional.MajorOperatingSystemVersion,
                                optional.MinorOperatingSystemVersion)):
        found = f"{major}.{minor}"
        if found != args.system_version:
            faults.append(f"{name}'s {what} is {found}; it must be {args.system_version}, the "
                          f"system's own (its loader refuses a higher one)")

    characteristics = optional.DllCharacteristics
    if characteristics != 0:
        flags = [flag.replace("IMAGE_DLLCHARACTERISTICS_", "")
                 for flag, value in pefile.dll_characteristics if characteristics & value]
        faults.append(f"{name}'s DllCharacteristics are {characteristics:#06x} "
                      f"({', '.join(flags) or 'unnamed flags'}); they must be 0: the system "
                      f"predates every one of them")

    if optional.CheckSum != pe.generate_checksum():
        faults.append(f"{name}'s checksum is {optional.CheckSum:#x}; it must be "
                      f"{pe.generate_checksum():#x}")

    if directory(pe, DIRECTORY_BASERELOC)[1] == 0 or \
            pe.FILE_HEADER.Characteristics & IMAGE_FILE_RELOCS_STRIPPED:
        faults.append(f"{name} has no base relocations; it must keep them, as the system "
                      f"loads a DLL wherever its process has room")
    else:
        faults += relocation_faults(pe, name)
    if directory(pe, DIRECTORY_TLS)[1] != 0:
        faults.append(f"{name} has a TLS directory; it must have none")

    sections = section_names(pe, data)
    debug = [s for s in sections if s.startswith((".debug", ".zdebug", ".stab"))]
    if debug or directory(pe, DIRECTORY_DEBUG)[1] != 0:
        faults.append(f"{name} carries debugging information "
                      f"({', '.join(debug) or 'a debug directory'}); the shipped DLL must "
                      f"carry none: it goes to the separate debug file")
    symbols = pe.FILE_HEADER.NumberOfSymbols
    if symbols:
        faults.append(f"{name} carries {symbols} COFF symbols; the shipped DLL must carry none: "
                      f"they go to the separate debug file")
    for section in sections:
        if section not in ALLOWED_SECTIONS and section not in debug:
            faults.append(f"{name} has a section {section}, which the driver does not use; "
                          f"its sections must be among {', '.join(ALLOWED_SECTIONS)}")

    if args.machine == "i386" and machine == "i386" and args.objdump:
        address = optional.ImageBase + optional.AddressOfEntryPoint
        found = entry_return(args.objdump, dll, address)
        expected = f"ret ${ENTRY_ARGUMENT_BYTES:#x}"
        if found != expected:
            faults.append(f"{name}'s entry point returns with {found or 'no return found'}; it "
                          f"must pop its {ENTRY_ARGUMENT_BYTES} bytes of arguments ({expected}), "
                          f"as the loader calls it: declare it WINAPI")
    return faults


def import_faults(args, imports, refs, dll):
    """Imports from the .def files' DLLs only, each function as its file
    lists it; with --all-imports, every function listed."""
    faults = []
    defs = {d.library.lower(): d for d in read_defs(args.import_def)}
    stray = False
    for imported, members in sorted(imports.items()):
        listed = defs.get(imported.lower())
        if listed is None:
            for member, ordinal in members or [("<nothing>", None)]:
                stray = True
                member = member or f"ordinal {ordinal}"
                faults.append(f"{dll} imports {member} from {imported}, pulled in by "
                              f"{shown(referrers(refs, member))}")
            continue
        for member, ordinal in members:
            if member is not None:
                entry = next((e for e in listed.entries if e.name == member), None)
                if entry is None:
                    faults.append(f"{dll} imports {member} from {imported}, which "
                                  f"{os.path.basename(listed.path)} does not list; pulled in by "
                                  f"{shown(referrers(refs, member))}")
                elif entry.by_ordinal:
                    faults.append(f"{dll} imports {member} from {imported} by name; "
                                  f"{os.path.basename(listed.path)} gives it ordinal "
                                  f"{entry.ordinal}")
            else:
                entry = next((e for e in listed.entries if e.ordinal == ordinal), None)
                if entry is None:
                    faults.append(f"{dll} imports ordinal {ordinal} from {imported}, which "
                                  f"{os.path.basename(listed.path)} does not list")
    if args.all_imports:
        for library, listed in defs.items():
            found = {(m or f"#{o}") for m, o in next(
                (ms for d, ms in imports.items() if d.lower() == library), [])}
            for e in listed.entries:
                key = f"#{e.ordinal}" if e.by_ordinal else e.name
                if key not in found:
                    faults.append(f"{dll} does not import {e.name} from {listed.library}, which "
                                  f"{os.path.basename(listed.path)} lists")
    return faults, stray, sorted(defs[k].library for k in defs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", help="disassembles the x86 entry point")
    parser.add_argument("--interface", required=True, help="platform/keyboard_driver.h")
    parser.add_argument("--exports-def", required=True, help="device/kbddriver.def")
    parser.add_argument("--import-def", action="append", required=True, metavar="DEF")
    parser.add_argument("--all-imports", action="store_true",
                        help="every function of the import .def files must be imported")
    parser.add_argument("--map", required=True, help="the DLL's link map, with --cref")
    parser.add_argument("--machine", required=True, help="i386 or arm")
    parser.add_argument("--subsystem", required=True, type=int)
    parser.add_argument("--system-version", required=True, help="MAJOR.MINOR")
    parser.add_argument("dll")
    args = parser.parse_args()

    entry_name, export_names = interface_names(args.interface)
    data = open(args.dll, "rb").read()
    pe = pefile.PE(data=data)
    exports = exports_of(pe)
    imports = imports_of(pe)
    entry = pe.OPTIONAL_HEADER.AddressOfEntryPoint
    refs = cross_references(args.map)
    dll = os.path.basename(args.dll)
    faults = []

    expected = [entry_name] + export_names
    listed = DefFile(args.exports_def).names()
    if sorted(listed) != sorted(expected):
        faults.append(f"{os.path.basename(args.exports_def)} lists {', '.join(listed)}; the "
                      f"interface's exports are {', '.join(expected)}")
    for name in expected:
        if name not in exports:
            faults.append(f"{dll} does not export {name}")
    for name in sorted(set(exports) - set(expected)):
        faults.append(f"{dll} exports {name}, which is no part of the driver interface; "
                      f"defined in {shown(definers(refs, name))}")
    if entry_name in exports and exports[entry_name] != entry:
        faults.append(f"{dll}'s entry point is at RVA {entry:#x}, not at {entry_name} "
                      f"({exports[entry_name]:#x})")

    more, stray_imports, allowed = import_faults(args, imports, refs, dll)
    faults += more
    faults += header_faults(args, pe, data, args.dll)

    if faults:
        for fault in faults:
            print(f"error: {fault}", file=sys.stderr)
        if stray_imports:
            print(f"(the driver may import from {', '.join(allowed)} only)", file=sys.stderr)
        return 1
    subsystem = SUBSYSTEM_NAMES.get(args.subsystem, str(args.subsystem))
    print(f"{dll}: exports {entry_name} (the entry point) and the {len(export_names)} driver "
          f"functions; imports from {', '.join(sorted(imports))} as their .def files list; "
          f"{args.machine}, {subsystem} {args.system_version}, relocatable, stripped")
    return 0


if __name__ == "__main__":
    sys.exit(main())

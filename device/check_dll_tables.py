#!/usr/bin/env python3
"""Checks a driver DLL's tables and headers, as objdump shows them.

The DLL must export exactly the keyboard-driver interface's entry point and
six functions, by name, with the entry point as the image's entry point, and
import from the allowed DLLs only. Every stray symbol is named together with
the objects that pulled it in, read from the link map's cross references
(ld -Map FILE --cref).

Its headers must be what the handheld's loader takes: the machine, the
subsystem and the subsystem and OS versions given, no DllCharacteristics
flag, base relocations, no TLS directory, no debugging information or
symbols, no section the driver does not use, and on x86 an entry point that
pops its 12 bytes of arguments as a WINAPI function does.

    check_dll_tables.py --objdump OBJDUMP --interface keyboard_driver.h \\
        --map kbdnordic.dll.map --allow-import coredll.dll ... \\
        --machine i386 --subsystem 9 --system-version 3.0 kbdnordic.dll
"""

import argparse
import os
import re
import subprocess
import sys


def interface_names(header):
    """The entry point's name and the six export names the header gives."""
    text = open(header, encoding="utf-8").read()
    exports = re.search(r"kKeybdDriverExportNames\[\]\s*=\s*\{(.*?)\};", text, re.S)
    entry = re.search(r'kKeybdDriverEntryName\s*=\s*"(\w+)"', text)
    if not exports or not entry:
        sys.exit(f"{header}: the export names are not where they were expected")
    return entry.group(1), re.findall(r'"(\w+)"', exports.group(1))


def parse_tables(dump):
    """The entry point's RVA, the exports (name -> RVA, or None for an export
    by ordinal alone), and the imports (DLL -> member names)."""
    entry = int(re.search(r"^AddressOfEntryPoint\s+([0-9a-fA-F]+)", dump, re.M).group(1), 16)

    addresses = {}  # ordinal index -> RVA
    names = {}  # ordinal index -> name
    section = None
    for line in dump.splitlines():
        if line.startswith("Export Address Table"):
            section = "addresses"
        elif line.startswith("[Ordinal/Name Pointer] Table"):
            section = "names"
        elif not line.strip():
            section = None
        elif section == "addresses":
            m = re.match(r"\s*\[\s*(\d+)\]\s+\+base\[\s*\d+\]\s+([0-9a-fA-F]+)", line)
            if m:
                addresses[int(m.group(1))] = int(m.group(2), 16)
        elif section == "names":
            m = re.match(r"\s*\[\s*(\d+)\]\s+(?:\+base\[\s*\d+\]\s+[0-9a-fA-F]+\s+)?(\S+)", line)
            if m:
                names[int(m.group(1))] = m.group(2)
    exports = {}
    for index, rva in addresses.items():
        exports[names.get(index, f"<ordinal index {index}>")] = rva

    # Each DLL's block: "DLL Name: X", a heading, then one line per member,
    # "<tab>vma<tab>hint-or-ordinal name", where an import by ordinal alone
    # has the name <none>.
    imports = {}
    dll = None
    for line in dump.splitlines():
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            dll = m.group(1)
            imports[dll] = []
            continue
        m = re.match(r"\t[0-9a-fA-F]+\t\s*(\d+)\s+(\S+)", line)
        if dll and m:
            member = m.group(2)
            imports[dll].append(f"ordinal {m.group(1)}" if member == "<none>" else member)
        elif line.startswith("There is an export table"):
            dll = None
    return entry, exports, imports


def cross_references(map_text):
    """Symbol -> [defining file, referring files...] from the map's table."""
    refs = {}
    start = map_text.find("Cross Reference Table")
    if start < 0:
        return refs
    symbol = None
    for line in map_text[start:].splitlines()[1:]:
        if not line.strip() or line.startswith("Symbol "):
            continue
        m = re.match(r"(\S+)\s+(\S.*)$", line)
        if m:
            symbol = m.group(1)
            refs[symbol] = [m.group(2).strip()]
        elif symbol:
            refs[symbol].append(line.strip())
    return refs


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


# The sections a driver DLL may carry: code, data, constants, the export and
# import tables, the base relocations, and the link to the separate debugging
# information (discardable, like the relocations).
ALLOWED_SECTIONS = (".text", ".data", ".rdata", ".bss", ".edata", ".idata", ".reloc",
                    ".gnu_debuglink")
SUBSYSTEM_NAMES = {1: "native", 2: "Windows GUI", 3: "Windows CUI", 9: "Windows CE GUI"}
# The bytes of arguments that the loader passes to a DLL's entry point:
# (instance, reason, reserved).
ENTRY_ARGUMENT_BYTES = 12


def header_fields(dump):
    """The optional header's fields by name, as numbers, and the names of
    the DllCharacteristics flags that objdump lists under them."""
    fields = {}
    flags = []
    in_flags = False
    for line in dump.splitlines():
        m = re.match(r"^(\w+)\s+([0-9a-fA-F]+)\b", line)
        if m and m.group(1) not in fields:
            fields[m.group(1)] = int(m.group(2), 16)
            in_flags = m.group(1) == "DllCharacteristics"
        elif in_flags and re.match(r"^\s+[A-Z_]+$", line):
            flags.append(line.strip())
        else:
            in_flags = False
    return fields, flags


def data_directory(dump, index):
    """The RVA and size of one entry of the data directory."""
    m = re.search(rf"^Entry {index:x} ([0-9a-fA-F]+) ([0-9a-fA-F]+)", dump, re.M)
    return (int(m.group(1), 16), int(m.group(2), 16)) if m else (0, 0)


def section_names(objdump, dll):
    out = subprocess.run([objdump, "-h", dll], check=True, capture_output=True, text=True).stdout
    return re.findall(r"^\s*\d+\s+(\S+)\s+[0-9a-fA-F]{8}\s", out, re.M)


def symbol_count(objdump, dll):
    out = subprocess.run([objdump, "-t", dll], check=True, capture_output=True, text=True).stdout
    return len(re.findall(r"^\[\s*\d+\]", out, re.M))


def entry_return(objdump, dll, address):
    """The first return instruction from the entry point on, as objdump
    writes it ("ret" or "ret    $0xc"); None when there is none near."""
    out = subprocess.run([objdump, "-d", f"--start-address={address:#x}",
                          f"--stop-address={address + 256:#x}", dll],
                         check=True, capture_output=True, text=True).stdout
    m = re.search(r"\t(ret\s*(?:\$0x[0-9a-fA-F]+)?)\s*$", out, re.M)
    return re.sub(r"\s+", " ", m.group(1)) if m else None


def version(fields, major, minor):
    return f"{fields.get(major, 0)}.{fields.get(minor, 0)}"


def header_faults(args, dump, dll):
    """Everything in the DLL's headers that the handheld's loader would
    refuse, or that the shipped DLL must not carry."""
    faults = []
    name = os.path.basename(dll)
    fields, flags = header_fields(dump)

    m = re.search(r"file format pei-(\S+)", dump)
    machine = m.group(1) if m else "unknown"
    if machine != args.machine:
        faults.append(f"{name} is built for the machine {machine}; it must be built for "
                      f"{args.machine}")

    subsystem = fields.get("Subsystem")
    if subsystem != args.subsystem:
        faults.append(f"{name}'s subsystem is {subsystem} "
                      f"({SUBSYSTEM_NAMES.get(subsystem, 'unknown')}); it must be "
                      f"{args.subsystem} ({SUBSYSTEM_NAMES.get(args.subsystem, 'unknown')})")
    for what, major, minor in (("subsystem version", "MajorSubsystemVersion",
                                "MinorSubsystemVersion"),
                               ("OS version", "MajorOSystemVersion", "MinorOSystemVersion")):
        found = version(fields, major, minor)
        if found != args.system_version:
            faults.append(f"{name}'s {what} is {found}; it must be {args.system_version}, the "
                          f"system's own (its loader refuses a higher one)")

    characteristics = fields.get("DllCharacteristics", 0)
    if characteristics != 0:
        faults.append(f"{name}'s DllCharacteristics are {characteristics:#06x} "
                      f"({', '.join(flags) or 'unnamed flags'}); they must be 0: the system "
                      f"predates every one of them")

    if data_directory(dump, 5)[1] == 0 or re.search(r"^\s+relocations stripped$", dump, re.M):
        faults.append(f"{name} has no base relocations; it must keep them, as the system "
                      f"loads a DLL wherever its process has room")
    if data_directory(dump, 9)[1] != 0:
        faults.append(f"{name} has a TLS directory; it must have none")

    sections = section_names(args.objdump, dll)
    debug = [s for s in sections if s.startswith((".debug", ".zdebug", ".stab"))]
    if debug or data_directory(dump, 6)[1] != 0:
        faults.append(f"{name} carries debugging information "
                      f"({', '.join(debug) or 'a debug directory'}); the shipped DLL must "
                      f"carry none: it goes to the separate debug file")
    symbols = symbol_count(args.objdump, dll)
    if symbols:
        faults.append(f"{name} carries {symbols} COFF symbols; the shipped DLL must carry none: "
                      f"they go to the separate debug file")
    for section in sections:
        if section not in ALLOWED_SECTIONS and section not in debug:
            faults.append(f"{name} has a section {section}, which the driver does not use; "
                          f"its sections must be among {', '.join(ALLOWED_SECTIONS)}")

    if args.machine == "i386":
        address = fields.get("ImageBase", 0) + fields.get("AddressOfEntryPoint", 0)
        found = entry_return(args.objdump, dll, address)
        expected = f"ret ${ENTRY_ARGUMENT_BYTES:#x}"
        if found != expected:
            faults.append(f"{name}'s entry point returns with {found or 'no return found'}; it "
                          f"must pop its {ENTRY_ARGUMENT_BYTES} bytes of arguments ({expected}), "
                          f"as the loader calls it: declare it WINAPI")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--interface", required=True, help="platform/keyboard_driver.h")
    parser.add_argument("--map", required=True, help="the DLL's link map, with --cref")
    parser.add_argument("--allow-import", action="append", default=[], metavar="DLL")
    parser.add_argument("--machine", required=True, help="as objdump names it: i386")
    parser.add_argument("--subsystem", required=True, type=int)
    parser.add_argument("--system-version", required=True, help="MAJOR.MINOR")
    parser.add_argument("dll")
    args = parser.parse_args()

    entry_name, export_names = interface_names(args.interface)
    dump = subprocess.run([args.objdump, "-p", args.dll], check=True, capture_output=True,
                          text=True).stdout
    entry, exports, imports = parse_tables(dump)
    refs = cross_references(open(args.map, encoding="utf-8", errors="replace").read())
    dll = os.path.basename(args.dll)
    faults = []

    expected = [entry_name] + export_names
    for name in expected:
        if name not in exports:
            faults.append(f"{dll} does not export {name}")
    for name in sorted(set(exports) - set(expected)):
        faults.append(f"{dll} exports {name}, which is no part of the driver interface; "
                      f"defined in {shown(definers(refs, name))}")
    if entry_name in exports and exports[entry_name] != entry:
        faults.append(f"{dll}'s entry point is at RVA {entry:#x}, not at {entry_name} "
                      f"({exports[entry_name]:#x})")

    allowed = {name.lower() for name in args.allow_import}
    stray_imports = False
    for imported, members in sorted(imports.items()):
        if imported.lower() in allowed:
            continue
        for member in members or ["<nothing>"]:
            stray_imports = True
            faults.append(f"{dll} imports {member} from {imported}, pulled in by "
                          f"{shown(referrers(refs, member))}")

    faults += header_faults(args, dump, args.dll)

    if faults:
        for fault in faults:
            print(f"error: {fault}", file=sys.stderr)
        if stray_imports:
            print(f"(the driver may import from {', '.join(args.allow_import)} only)",
                  file=sys.stderr)
        return 1
    subsystem = SUBSYSTEM_NAMES.get(args.subsystem, str(args.subsystem))
    print(f"{dll}: exports {entry_name} (the entry point) and the {len(export_names)} driver "
          f"functions; imports from {', '.join(sorted(imports))}; {args.machine}, "
          f"{subsystem} {args.system_version}, relocatable, stripped")
    return 0


if __name__ == "__main__":
    sys.exit(main())

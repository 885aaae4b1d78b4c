#!/usr/bin/env python3
"""Checks a driver DLL's export and import tables, as objdump -p shows them.

The DLL must export exactly the keyboard-driver interface's entry point and
six functions, by name, with the entry point as the image's entry point, and
import from the allowed DLLs only. Every stray symbol is named together with
the objects that pulled it in, read from the link map's cross references
(ld -Map FILE --cref).

    check_dll_tables.py --objdump OBJDUMP --interface keyboard_driver.h \\
        --map kbdnordic.dll.map --allow-import coredll.dll ... kbdnordic.dll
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--interface", required=True, help="platform/keyboard_driver.h")
    parser.add_argument("--map", required=True, help="the DLL's link map, with --cref")
    parser.add_argument("--allow-import", action="append", default=[], metavar="DLL")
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
    for imported, members in sorted(imports.items()):
        if imported.lower() in allowed:
            continue
        for member in members or ["<nothing>"]:
            faults.append(f"{dll} imports {member} from {imported}, pulled in by "
                          f"{shown(referrers(refs, member))}")

    if faults:
        for fault in faults:
            print(f"error: {fault}", file=sys.stderr)
        print(f"(the driver may import from {', '.join(args.allow_import)} only)", file=sys.stderr)
        return 1
    print(f"{dll}: exports {entry_name} (the entry point) and the {len(export_names)} driver "
          f"functions; imports from {', '.join(sorted(imports))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

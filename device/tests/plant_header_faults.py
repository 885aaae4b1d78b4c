#!/usr/bin/env python3
"""Writes a copy of a DLL with every header fault that the table check
knows, for the check's own test on a machine whose linker cannot be told to
make them (the ARM DLLs are made by the converter, which makes none): a
desktop subsystem and version 4.0, the desktop's DllCharacteristics flags,
no base relocations, a TLS directory, COFF symbols, a debugging section
(.debug$S) and an unwind-table section (.pdata), and the checksum of the file as it was.

    plant_header_faults.py IN.dll OUT.dll
"""

import struct
import sys

import pefile

SUBSYSTEM_WINDOWS_GUI = 2
DYNAMIC_BASE_NX_COMPAT = 0x0140
SECTION_CHARACTERISTICS = 0x42000040


def main():
    source, target = sys.argv[1:3]
    pe = pefile.PE(source)
    o = pe.OPTIONAL_HEADER
    o.Subsystem = SUBSYSTEM_WINDOWS_GUI
    o.MajorSubsystemVersion, o.MinorSubsystemVersion = 4, 0
    o.MajorOperatingSystemVersion, o.MinorOperatingSystemVersion = 4, 0
    o.DllCharacteristics = DYNAMIC_BASE_NX_COMPAT
    o.DATA_DIRECTORY[5].VirtualAddress = o.DATA_DIRECTORY[5].Size = 0
    o.DATA_DIRECTORY[9].VirtualAddress, o.DATA_DIRECTORY[9].Size = pe.sections[1].VirtualAddress, 24
    pe.FILE_HEADER.NumberOfSymbols = 3
    data = bytearray(pe.write())

    # Two more sections, after the image's end, with nothing in the file.
    table = pe.sections[-1].get_file_offset() + 40
    end = o.SizeOfImage
    for i, name in enumerate((b".debug$S", b".pdata")):
        header = struct.pack("<8sIIIIIIHHI", name[:8], 0x10, end + 0x1000 * i, 0, 0, 0, 0, 0, 0,
                             SECTION_CHARACTERISTICS)
        data[table + 40 * i:table + 40 * (i + 1)] = header
    count_offset = pe.FILE_HEADER.get_file_offset() + 2
    struct.pack_into("<H", data, count_offset, len(pe.sections) + 2)
    struct.pack_into("<I", data, o.get_file_offset() + 56, end + 0x2000)
    with open(target, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())

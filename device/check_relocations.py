#!/usr/bin/env python3
"""Checks a DLL's base relocations against a second link of the same
objects at another base: the two DLLs must differ exactly in the words that
the base relocations name, each by the distance between the two bases, and
in the headers' image base and checksum; every other byte must be the same.
A word that holds an address but has no base relocation (one the converter
missed, or one the linker made without a relocation) differs unnamed; a
base relocation of a word that holds no address stays the same.

    check_relocations.py kbdnordic.dll rebased/kbdnordic.dll
"""

import argparse
import os
import struct
import sys

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "pe"))

from base_relocations import parse_blocks  # noqa: E402


def named_rvas(pe):
    rva, size = (pe.OPTIONAL_HEADER.DATA_DIRECTORY[5].VirtualAddress,
                 pe.OPTIONAL_HEADER.DATA_DIRECTORY[5].Size)
    return set(parse_blocks(pe.get_data(rva, size))) if size else set()


def header_offsets(pe):
    """The file offsets of the two header fields that depend on the base."""
    optional = pe.OPTIONAL_HEADER.get_file_offset()
    return {optional + 28: "the image base", optional + 64: "the checksum"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dll")
    parser.add_argument("rebased", help="the same objects linked at another base")
    args = parser.parse_args()
    name = os.path.basename(args.dll)
    first, second = open(args.dll, "rb").read(), open(args.rebased, "rb").read()
    pe_first, pe_second = pefile.PE(data=first), pefile.PE(data=second)
    delta = (pe_second.OPTIONAL_HEADER.ImageBase - pe_first.OPTIONAL_HEADER.ImageBase) & 0xFFFFFFFF
    faults = []
    if delta == 0:
        faults.append("the second link is at the same base")
    if len(first) != len(second):
        faults.append(f"the two links differ in size ({len(first)} and {len(second)} bytes)")
    named = named_rvas(pe_first)
    if named != named_rvas(pe_second):
        faults.append("the two links' base relocations differ")

    # Every differing byte: in a header field that holds the base, or in a
    # named word.
    skip = set()
    for offset in header_offsets(pe_first):
        skip |= set(range(offset, offset + 4))
    moved = 0
    for rva in sorted(named):
        offset = pe_first.get_offset_from_rva(rva)
        a, b = (struct.unpack_from("<I", data, offset)[0] for data in (first, second))
        if (b - a) & 0xFFFFFFFF != delta:
            faults.append(f"the word at RVA {rva:#x} has a base relocation but moves by "
                          f"{(b - a) & 0xFFFFFFFF:#x}, not by {delta:#x}: it holds no address "
                          f"of the image")
        moved += 1
        skip |= set(range(offset, offset + 4))
    for offset in range(min(len(first), len(second))):
        if first[offset] != second[offset] and offset not in skip:
            start = offset & ~3
            rva = pe_first.get_rva_from_offset(start)
            where = f"RVA {rva:#x}" if rva is not None else f"file offset {start:#x}"
            faults.append(f"the word at {where} ({first[start:start + 4].hex()} and "
                          f"{second[start:start + 4].hex()}) differs between the two links but "
                          f"has no base relocation: the loader would leave it unrelocated")
            skip |= set(range(start, start + 4))
    for fault in faults[:20]:
        print(f"error: {name}: {fault}", file=sys.stderr)
    if faults:
        return 1
    print(f"{name}: linked at two bases {delta:#x} apart, the two differ in the {moved} words "
          f"its base relocations name and nowhere else")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""The base relocation table: one IMAGE_REL_BASED_HIGHLOW entry for every
32-bit word that holds an address of the image, in blocks of one 4 KiB page
each."""

import struct

HIGHLOW = 3
ABSOLUTE = 0  # padding


def relocation_blocks(rvas):
    data = bytearray()
    pages = {}
    for rva in sorted(set(rvas)):
        pages.setdefault(rva & ~0xFFF, []).append(rva & 0xFFF)
    for page, offsets in sorted(pages.items()):
        entries = [HIGHLOW << 12 | o for o in offsets]
        if len(entries) % 2:
            entries.append(ABSOLUTE << 12)
        data += struct.pack("<II", page, 8 + 2 * len(entries))
        data += b"".join(struct.pack("<H", e) for e in entries)
    return bytes(data)


def parse_blocks(data):
    """The RVAs that a base relocation table names, for the checks."""
    rvas = []
    offset = 0
    while offset + 8 <= len(data):
        page, size = struct.unpack_from("<II", data, offset)
        if size < 8:
            break
        for i in range(offset + 8, offset + size, 2):
            (entry,) = struct.unpack_from("<H", data, i)
            if entry >> 12 == HIGHLOW:
                rvas.append(page + (entry & 0xFFF))
        offset += size
    return rvas

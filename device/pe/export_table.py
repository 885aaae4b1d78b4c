"""The export directory: the functions of the exports' .def file, by name,
with ordinals from 1 in the file's order."""

import struct

DIRECTORY_SIZE = 40


def export_directory(dll_name, entries, rva):
    """The .edata section at rva for entries [(name, function RVA)]: the
    directory, the address table, the name pointers (sorted, as the loader
    searches them) with their ordinals, and the names."""
    count = len(entries)
    functions_rva = rva + DIRECTORY_SIZE
    names_rva = functions_rva + 4 * count
    ordinals_rva = names_rva + 4 * count
    strings_rva = ordinals_rva + 2 * count
    strings = bytearray(dll_name.encode() + b"\0")
    by_name = sorted(range(count), key=lambda i: entries[i][0].encode())
    name_pointers = []
    for i in by_name:
        name_pointers.append(strings_rva + len(strings))
        strings += entries[i][0].encode() + b"\0"
    data = struct.pack("<IIHHIIIIIII", 0, 0, 0, 0, strings_rva, 1, count, count, functions_rva,
                       names_rva, ordinals_rva)
    data += b"".join(struct.pack("<I", function) for _, function in entries)
    data += b"".join(struct.pack("<I", p) for p in name_pointers)
    data += b"".join(struct.pack("<H", i) for i in by_name)
    data += bytes(strings)
    return data
